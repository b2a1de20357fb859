/*
 * Generates deterministic OFX statements of about a requested size. The statement is either SGML
 * with one tag per line or XML on a single line, and covers either a bank account or an investment
 * account. A Writer accumulates all text and applies the style: whether leaves get closing tags
 * and whether tags end in a newline. Header writes the file header and sign-on block; then bank or
 * investment transactions are appended until the text nears the target, followed by the closing
 * aggregates and, for investment, the security list. A 64-bit LCG with a fixed start picks every
 * varying field, so a given size and style always give the same text.
 */
#include "bench/gen/StatementGenerator.h"

#include <cstdint>
#include <cstdio>
#include <fstream>

namespace tessaline {

namespace {

// Appends OFX markup to one growing string. In SGML mode every tag and leaf ends with a newline
// and leaves stay unclosed; in XML mode no newline is added and leaves get a closing tag, so the
// document stays on one line.
class Writer {
  public:
    explicit Writer(bool xml) : FXml(xml) {}
    void Open(const char* tag) { Raw("<", tag, ">"); }
    void Close(const char* tag) { Raw("</", tag, ">"); }
    // XML gives "<NAME>x</NAME>"; SGML gives "<NAME>x" followed by a newline.
    void Leaf(const char* tag, const std::string& value) {
        FOut += '<';
        FOut += tag;
        FOut += '>';
        FOut += value;
        if (FXml) {
            FOut += "</";
            FOut += tag;
            FOut += '>';
        } else {
            FOut += '\n';
        }
    }
    // Appends text as it is, with no newline even in SGML mode, so header text must carry its own
    // line ends.
    void Text(const std::string& s) { FOut += s; }
    // Mutable access lets the caller reserve space, check the size while generating and move the
    // text out.
    std::string& Out() { return FOut; }

  private:
    void Raw(const char* a, const char* tag, const char* b) {
        FOut += a;
        FOut += tag;
        FOut += b;
        if (!FXml) FOut += '\n';
    }
    bool FXml;
    std::string FOut;
};

// A small fixed generator: the same statement on every platform.
class Lcg {
  public:
    // One 64-bit LCG step; returns bits 33 to 63, a value below 2^31.
    uint32_t Next() {
        FState = FState * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(FState >> 33);
    }
    uint32_t Below(uint32_t n) { return Next() % n; }

  private:
    // The fixed start means every new Lcg yields the same sequence.
    uint64_t FState = 0x7e55a11e;
};

// Sign and magnitude are formatted separately: -1505 cents gives "-15.05" and 7 gives "0.07".
std::string Money(int64_t cents) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%lld.%02lld", cents < 0 ? "-" : "",
                  static_cast<long long>((cents < 0 ? -cents : cents) / 100),
                  static_cast<long long>((cents < 0 ? -cents : cents) % 100));
    return buf;
}

std::string Date(int index) {
    // Walks through the days of 2000-2027, one transaction every few hours.
    const int day = index / 4;
    // There are four transactions a day, 28-day months and 336-day years, wrapping after 28 years.
    // For example, index 1400 is day 350: year 2001, month 1, day 15.
    const int year = 2000 + (day / 336) % 28, month = 1 + (day / 28) % 12, dom = 1 + day % 28;
    char buf[40];
    // The hour is 0, 6, 12 or 18 by index % 4. Index 1400 gives hour 0, minute 20, second 20, so
    // "20010115002020.000[-5:EST]".
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d.000[-5:EST]", year, month, dom, (index % 4) * 6,
                  index % 60, (index * 7) % 60);
    return buf;
}

// One payee carries an already escaped ampersand and one holds non-ASCII bytes, so readers meet
// both.
const char* const kPayees[] = {"GROCERY OUTLET #4411",      "Shell Oil 5744 &amp; Co", "AMAZON MKTPLACE PMTS",
                               "City of Springfield Water", "Payroll ACME Corp",       "Transfer to savings",
                               "Caf\xC3\xA9 du Coin",       "ATM WITHDRAWAL 0042"};
const char* const kTypes[] = {"DEBIT", "CREDIT", "POS", "ATM", "CHECK", "XFER", "DIRECTDEP", "PAYMENT"};

struct Security {
    const char* cusip;
    const char* name;
    const char* ticker;
};
const Security kSecurities[] = {{"037833100", "Apple Inc", "AAPL"},
                                {"594918104", "Microsoft Corp", "MSFT"},
                                {"922908363", "Vanguard 500 Index Admiral", "VFIAX"},
                                {"912828YK0", "US Treasury Note 1.5%", "T"}};

// XML gets a processing-instruction header, and SGML gets colon-separated header lines ending in a
// blank line. Both are followed by the same sign-on block with a fixed server date.
void Header(Writer& w, bool xml) {
    if (xml)
        w.Text(
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?><?OFX OFXHEADER=\"200\" "
            "VERSION=\"220\" "
            "SECURITY=\"NONE\" OLDFILEUID=\"NONE\" NEWFILEUID=\"NONE\"?>");
    else
        w.Text(
            "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\nCHARSET:1252\n"
            "COMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n");
    w.Open("OFX");
    w.Open("SIGNONMSGSRSV1");
    w.Open("SONRS");
    w.Open("STATUS");
    w.Leaf("CODE", "0");
    w.Leaf("SEVERITY", "INFO");
    w.Close("STATUS");
    w.Leaf("DTSERVER", "20240131120000.000[-5:EST]");
    w.Leaf("LANGUAGE", "ENG");
    w.Open("FI");
    w.Leaf("ORG", "Tessaline Test Bank");
    w.Leaf("FID", "10898");
    w.Close("FI");
    w.Close("SONRS");
    w.Close("SIGNONMSGSRSV1");
}

void BankTransaction(Writer& w, Lcg& rng, int i) {
    // Amounts run from -3500.00 to 1499.99, so about 70% are negative.
    const int64_t cents = static_cast<int64_t>(rng.Below(500000)) - 350000;
    w.Open("STMTTRN");
    w.Leaf("TRNTYPE", kTypes[rng.Below(8)]);
    w.Leaf("DTPOSTED", Date(i));
    w.Leaf("TRNAMT", Money(cents));
    // FITID is unique per index: "2024" followed by 1000000 + i.
    w.Leaf("FITID", "2024" + std::to_string(1000000 + i));
    // Every tenth transaction gets a check number, 1000 + i % 9000.
    if (i % 10 == 0) w.Leaf("CHECKNUM", std::to_string(1000 + i % 9000));
    w.Leaf("NAME", kPayees[rng.Below(8)]);
    w.Leaf("MEMO", "Ref " + std::to_string(rng.Next() % 100000) + " card 4417");
    w.Close("STMTTRN");
}

void InvestmentTransaction(Writer& w, Lcg& rng, int i) {
    // The random draws happen in a fixed order per transaction; changing that order changes every
    // later transaction in the statement.
    const Security& s = kSecurities[rng.Below(4)];
    const int kind = static_cast<int>(rng.Below(4));
    // Kinds 0 and 1 nest INVBUY or INVSELL inside the outer aggregate and add BUYTYPE or SELLTYPE
    // after it. Kinds 2 and 3 put their fields directly in the outer aggregate.
    const char* agg = kind == 0 ? "BUYSTOCK" : kind == 1 ? "SELLSTOCK" : kind == 2 ? "INCOME" : "REINVEST";
    const int64_t units = 1 + rng.Below(500);
    const int64_t priceCents = 1000 + rng.Below(40000);
    // Units 1 to 500 at prices 10.00 to 409.99 give totals up to 20,499,500 cents; 3 units at
    // 12.50 make 3750.
    const int64_t total = units * priceCents;
    w.Open(agg);
    if (kind <= 1) w.Open(kind == 0 ? "INVBUY" : "INVSELL");
    w.Open("INVTRAN");
    w.Leaf("FITID", "INV" + std::to_string(5000000 + i));
    w.Leaf("DTTRADE", Date(i));
    w.Leaf("DTSETTLE", Date(i + 8));
    w.Leaf("MEMO", std::string(agg) + " " + s.ticker);
    w.Close("INVTRAN");
    w.Open("SECID");
    w.Leaf("UNIQUEID", s.cusip);
    w.Leaf("UNIQUEIDTYPE", "CUSIP");
    w.Close("SECID");
    if (kind == 2) {
        w.Leaf("INCOMETYPE", "DIV");
        // The dividend is the trade value divided by 100, in cents: a trade value of 3750 prints
        // as "0.37".
        w.Leaf("TOTAL", Money(total / 100));
    } else {
        // Sells carry negative units.
        w.Leaf("UNITS", std::to_string(kind == 1 ? -units : units));
        w.Leaf("UNITPRICE", Money(priceCents));
        w.Leaf("COMMISSION", "4.95");
        w.Leaf("FEES", "0.05");
        // Buys and reinvestments are negative and sells positive, each 500 cents lower, which
        // equals COMMISSION plus FEES. For example, 3750 bought gives "-42.50" and 3750 sold gives
        // "32.50".
        w.Leaf("TOTAL", Money(kind == 0 || kind == 3 ? -total - 500 : total - 500));
    }
    w.Leaf("SUBACCTSEC", "CASH");
    w.Leaf("SUBACCTFUND", "CASH");
    if (kind <= 1) w.Close(kind == 0 ? "INVBUY" : "INVSELL");
    if (kind == 0) w.Leaf("BUYTYPE", "BUY");
    if (kind == 1) w.Leaf("SELLTYPE", "SELL");
    w.Close(agg);
}

}  // namespace

// The style decides both the markup (SGML or XML) and the statement kind (bank or investment).
std::string GenerateOfxStatement(size_t targetBytes, OfxStyle style) {
    const bool xml = style == OfxStyle::XmlBank || style == OfxStyle::XmlInvestment;
    const bool invest = style == OfxStyle::SgmlInvestment || style == OfxStyle::XmlInvestment;
    Writer w(xml);
    // Growth up to the target plus 4096 bytes needs no reallocation of the buffer.
    w.Out().reserve(targetBytes + 4096);
    Header(w, xml);
    // A fresh generator per call means equal arguments give equal text.
    Lcg rng;
    // Transactions stop once the text plus 1500 bytes reaches the target. That leaves room for the
    // closing aggregates and the security list, so the result lands near targetBytes.
    const size_t tailRoom = 1500;
    if (!invest) {
        w.Open("BANKMSGSRSV1");
        w.Open("STMTTRNRS");
        w.Leaf("TRNUID", "1001");
        w.Open("STMTRS");
        w.Leaf("CURDEF", "USD");
        w.Open("BANKACCTFROM");
        w.Leaf("BANKID", "121000248");
        w.Leaf("ACCTID", "3000123456");
        w.Leaf("ACCTTYPE", "CHECKING");
        w.Close("BANKACCTFROM");
        w.Open("BANKTRANLIST");
        w.Leaf("DTSTART", "20000101");
        w.Leaf("DTEND", "20271231");
        // If the header plus 1500 bytes already reaches the target, no transaction is written.
        for (int i = 0; w.Out().size() + tailRoom < targetBytes; ++i) BankTransaction(w, rng, i);
        w.Close("BANKTRANLIST");
        w.Open("LEDGERBAL");
        w.Leaf("BALAMT", "12345.67");
        w.Leaf("DTASOF", "20240131");
        w.Close("LEDGERBAL");
        w.Close("STMTRS");
        w.Close("STMTTRNRS");
        w.Close("BANKMSGSRSV1");
    } else {
        w.Open("INVSTMTMSGSRSV1");
        w.Open("INVSTMTTRNRS");
        w.Leaf("TRNUID", "1002");
        w.Open("INVSTMTRS");
        w.Leaf("DTASOF", "20240131");
        w.Leaf("CURDEF", "USD");
        w.Open("INVACCTFROM");
        w.Leaf("BROKERID", "broker.example");
        w.Leaf("ACCTID", "X0001234");
        w.Close("INVACCTFROM");
        w.Open("INVTRANLIST");
        w.Leaf("DTSTART", "20000101");
        w.Leaf("DTEND", "20271231");
        for (int i = 0; w.Out().size() + tailRoom < targetBytes; ++i) InvestmentTransaction(w, rng, i);
        w.Close("INVTRANLIST");
        w.Close("INVSTMTRS");
        w.Close("INVSTMTTRNRS");
        w.Close("INVSTMTMSGSRSV1");
        w.Open("SECLISTMSGSRSV1");
        w.Open("SECLIST");
        // The security list describes each of the four securities the transactions name by CUSIP.
        for (const Security& s : kSecurities) {
            w.Open("STOCKINFO");
            w.Open("SECINFO");
            w.Open("SECID");
            w.Leaf("UNIQUEID", s.cusip);
            w.Leaf("UNIQUEIDTYPE", "CUSIP");
            w.Close("SECID");
            w.Leaf("SECNAME", s.name);
            w.Leaf("TICKER", s.ticker);
            w.Close("SECINFO");
            w.Close("STOCKINFO");
        }
        w.Close("SECLIST");
        w.Close("SECLISTMSGSRSV1");
    }
    w.Close("OFX");
    // Moves the buffer out of the Writer instead of copying the whole document.
    return std::move(w.Out());
}

// Binary mode keeps the SGML LF line ends unchanged. Returns false if the file cannot be opened or
// the stream has failed after the write and flush.
bool WriteOfxStatement(const std::string& path, size_t targetBytes, OfxStyle style) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    const std::string text = GenerateOfxStatement(targetBytes, style);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(out.flush());
}

}  // namespace tessaline
