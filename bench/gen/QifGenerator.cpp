/*
 * Builds a deterministic QIF text. It starts with an auto-switch account list declaring three
 * accounts. Records then follow in runs of 5000 per account, each run under its own account
 * header, until the text reaches the target size. A seeded linear congruential generator chooses
 * each record's date, payee, amount, memo reference, check number, cleared flag and whether it is
 * split, so the same seed always gives the same text. Small helpers append CR LF lines and signed
 * two-decimal amounts.
 */
#include "bench/gen/QifGenerator.h"

#include <cstdio>

namespace tessaline::benchgen {

namespace {

// A small linear congruential generator: the same numbers on every platform.
class Rng {
  public:
    // The seed is scattered by a multiply, then 1 is added. Seed 1 starts at state 2654435762 and
    // seed 0 at state 1.
    explicit Rng(uint32_t seed) : FState(seed * 2654435761u + 1) {}
    uint32_t Next() {
        FState = FState * 1664525u + 1013904223u;
        // Drops the low 8 bits, which cycle fastest in a power-of-two-modulus generator, and
        // returns a value below 2^24.
        return FState >> 8;
    }
    // Returns a value in [0, n); n must be nonzero.
    uint32_t Below(uint32_t n) { return Next() % n; }

  private:
    uint32_t FState;
};

constexpr const char* kPayees[] = {"ACME Water",         "Corner Grocery",        "Fuel Stop 42",
                                   "City Power & Light", "Paycheck Employer Inc", "Coffee House",
                                   "Online Books",       "Hardware Depot"};
constexpr const char* kCategories[] = {"Food:Groceries", "Auto:Fuel", "Utilities:Water", "Utilities:Power",
                                       "Salary",         "Dining",    "Books",           "Home:Repair"};
// Each entry pairs an account name with the type that is written both as its T field and after
// "!Type:".
constexpr const char* kAccounts[][2] = {
    {"Everyday Checking", "Bank"}, {"Travel Visa", "CCard"}, {"Household Cash", "Cash"}};
constexpr int kRecordsPerAccountRun = 5000;

void Line(std::string& out, const char* text) {
    out += text;
    out += "\r\n";
}

// Sign and magnitude are formatted separately, so -5 cents prints as "T-0.05" and 123456 as
// "T1234.56".
void Amount(std::string& out, char tag, long cents) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%c%s%ld.%02ld\r\n", tag, cents < 0 ? "-" : "",
                  (cents < 0 ? -cents : cents) / 100, (cents < 0 ? -cents : cents) % 100);
    out += buf;
}

// Opens an account's block: an !Account record naming it, then the !Type header its records
// follow.
void AccountHeader(std::string& out, int account) {
    Line(out, "!Account");
    out += "N";
    Line(out, kAccounts[account][0]);
    out += "T";
    Line(out, kAccounts[account][1]);
    Line(out, "^");
    out += "!Type:";
    Line(out, kAccounts[account][1]);
}

}  // namespace

std::string GenerateQif(size_t targetBytes, uint32_t seed) {
    Rng rng(seed);
    std::string out;
    out.reserve(targetBytes + 1024);

    // AutoSwitch brackets the list, declaring all three accounts before any record.
    Line(out, "!Option:AutoSwitch");
    Line(out, "!Account");
    for (const auto& account : kAccounts) {
        out += "N";
        Line(out, account[0]);
        out += "T";
        Line(out, account[1]);
        Line(out, "^");
    }
    Line(out, "!Clear:AutoSwitch");

    int account = 0, inRun = 0, record = 0;
    AccountHeader(out, account);
    char buf[96];
    // The loop stops after the first record that reaches the target, so the text passes it by less
    // than one record. If the header alone already exceeds the target, no record is written.
    while (out.size() < targetBytes) {
        // After 5000 records the account cycles 0, 1, 2, 0..., and each switch writes a new
        // header.
        if (inRun == kRecordsPerAccountRun) {
            account = (account + 1) % 3;
            inRun = 0;
            AccountHeader(out, account);
        }
        ++inRun;
        ++record;
        const int day = 1 + static_cast<int>(rng.Below(28)), month = 1 + static_cast<int>(rng.Below(12));
        // Month first, then day, with years 2010 to 2024, for example "D03/17/2015".
        std::snprintf(buf, sizeof buf, "D%02d/%02d/20%02d\r\n", month, day,
                      10 + static_cast<int>(rng.Below(15)));
        out += buf;
        const int payee = static_cast<int>(rng.Below(8));
        // Amounts run from 1.00 to 2500.99. Only payee 4 is income; every other payee's amount is
        // made negative.
        long cents = 100 + static_cast<long>(rng.Below(250000));
        if (payee != 4) cents = -cents;
        Amount(out, 'T', cents);
        out += "P";
        Line(out, kPayees[payee]);
        std::snprintf(buf, sizeof buf, "MInvoice %d: ref %u\r\n", record, rng.Below(1000000));
        out += buf;
        // About one record in four gets a check number, 1000 + record % 9000, so numbers stay in
        // 1000 to 9999.
        if (rng.Below(4) == 0) {
            std::snprintf(buf, sizeof buf, "N%d\r\n", 1000 + record % 9000);
            out += buf;
        }
        // One record in three is marked "*" and the rest "X".
        Line(out, rng.Below(3) == 0 ? "C*" : "CX");
        if (rng.Below(5) == 0) {  // split in two or three parts
            out += "L--Split--\r\n";
            const int parts = 2 + static_cast<int>(rng.Below(2));
            long left = cents;
            for (int p = 0; p < parts; ++p) {
                // Each part except the last takes half of what is left, and the last takes the
                // rest, so the parts sum to the total. For example, -1001 cents in three parts
                // gives -500, -250 and -251.
                const long share = p + 1 == parts ? left : left / 2;
                left -= share;
                out += "S";
                Line(out, kCategories[rng.Below(8)]);
                std::snprintf(buf, sizeof buf, "Epart %d\r\n", p + 1);
                out += buf;
                Amount(out, '$', share);
            }
        } else {
            // An unsplit record takes the category at its payee's index, so a payee always has the
            // same category.
            out += "L";
            Line(out, kCategories[payee]);
        }
        Line(out, "^");
    }
    return out;
}

}  // namespace tessaline::benchgen
