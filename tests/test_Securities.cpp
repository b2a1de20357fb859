// The securities registry, the transactions' exchange with it, and categories.
#include <string>

#include "EngineFixture.h"

using namespace tessaline;

namespace {

// Before anything is registered, both transaction lookups and the account's populate leave the
// name, identifier, type and touched flag as they were, and neither of them creates the registry.
TEST_F(EngineTest, RegistryExistsOnlyAfterFirstRegistration) {
    EXPECT_FALSE(SecuritiesExist());
    TParsedTransaction t;
    t.SetSecurityName("Acme");
    t.SetSecurityID("123");
    t.SetSecurityType("CUSIP");
    t.SetNotTouched();
    t.PopulateSecurityByName();
    t.PopulateSecurityById();
    TParsedAccount* a = new TParsedAccount("f");
    a->PopulateSecurities();
    EXPECT_FALSE(SecuritiesExist());
    EXPECT_EQ(t.SecurityID(), "123");
    EXPECT_EQ(t.SecurityType(), "CUSIP");
    EXPECT_FALSE(t.isTouched());
}

// Each entry's ID is its position, counted from 0 when it is registered by identifier and from 1
// when it is registered by name. So Acme gets "0" here; after the restart, Acme gets "1", Beta at
// position 1 gets "1", and Gamma at position 2 gets "3".
TEST_F(EngineTest, FirstIdDependsOnRegistrationForm) {
    RegisterSecurityLookup("123", "CUSIP", "Acme", "ACM");
    EXPECT_EQ(Securities().At(0)->ID, "0");
    // Stopping and starting again empties the registry, so At(0) below is a fresh entry.
    ParsedTransactionStop();
    ParsedTransactionStart();
    RegisterSecurityLookupByName("Acme", "ACM", "Stock");
    EXPECT_EQ(Securities().At(0)->ID, "1");
    RegisterSecurityLookup("9", "CUSIP", "Beta", "");
    EXPECT_EQ(Securities().At(1)->ID, "1");  // position from 0
    RegisterSecurityLookupByName("Gamma", "", "");
    EXPECT_EQ(Securities().At(2)->ID, "3");  // position from 1
}

// The key is the type in upper case, then a colon, then the identifier. An empty type becomes
// "INTERNAL", both in the key and in the stored TypeID, and "cusip" is keyed as "CUSIP:123" but
// stored as given.
TEST_F(EngineTest, RegisterByIdentifierKeysAndLastWins) {
    RegisterSecurityLookup("123", "", "Acme", "ACM");
    TSecurityRegistry& reg = Securities();
    ASSERT_EQ(reg.Count(), 1u);
    EXPECT_EQ(reg.KeyAt(0), "INTERNAL:123");
    EXPECT_EQ(reg.At(0)->TypeID, "INTERNAL");

    RegisterSecurityLookup("123", "cusip", "Acme Corp", "ACM");
    ASSERT_EQ(reg.Count(), 2u);
    EXPECT_EQ(reg.KeyAt(1), "CUSIP:123");
    EXPECT_EQ(reg.At(1)->TypeID, "cusip");

    // A matching key overwrites the name and ticker even with empty values, but the first TypeID
    // stays.
    RegisterSecurityLookup("123", "CUSIP", "", "");  // same key: no new entry
    ASSERT_EQ(reg.Count(), 2u);
    EXPECT_EQ(reg.At(1)->Name, "");
    EXPECT_EQ(reg.At(1)->Ticker, "");
    EXPECT_EQ(reg.At(1)->TypeID, "cusip");
}

// The account's populate looks up each of its transactions by a key made from its type exactly as
// set. An empty type therefore never reaches the "INTERNAL:123" entry, and a transaction without
// an identifier is left alone.
TEST_F(EngineTest, PopulateByIdentifierUsesTypeAsGiven) {
    RegisterSecurityLookup("123", "", "Internal one", "INT");
    RegisterSecurityLookup("123", "cusip", "Acme", "ACM");
    TParsedAccount* a = new TParsedAccount("f");
    auto* noType = new TParsedTransaction(a);
    noType->SetSecurityID("123");  // looks up ":123": no entry
    noType->SetSecurityName("kept");
    auto* cusip = new TParsedTransaction(a);
    cusip->SetSecurityID("123");
    cusip->SetSecurityType("Cusip");  // keys compare without regard to case
    cusip->SetTicker("OLD");
    auto* noId = new TParsedTransaction(a);
    noId->SetSecurityName("kept too");
    cusip->SetNotTouched();

    a->PopulateSecurities();
    EXPECT_EQ(noType->SecurityName(), "kept");
    EXPECT_EQ(cusip->SecurityName(), "Acme");
    EXPECT_EQ(cusip->Ticker(), "ACM");
    // Filling from the registry goes around the setters, so the touched flag stays cleared.
    EXPECT_FALSE(cusip->isTouched());
    EXPECT_EQ(noId->SecurityName(), "kept too");
}

// Names are keyed trimmed and in upper case, so both calls hit one entry. The second call leaves
// the name "ACME FUND", keeps "ACMF" because its ticker is empty, and replaces "Mutual Fund" with
// its empty type.
TEST_F(EngineTest, RegisterByNameKeepsTickerAndTakesLatestType) {
    RegisterSecurityLookupByName("  Acme Fund ", "ACMF", "Mutual Fund");
    RegisterSecurityLookupByName("ACME FUND", "", "");
    TSecurityRegistry& reg = Securities();
    ASSERT_EQ(reg.Count(), 1u);
    EXPECT_EQ(reg.KeyAt(0), "ACME FUND");
    EXPECT_EQ(reg.At(0)->Name, "ACME FUND");
    EXPECT_EQ(reg.At(0)->Ticker, "ACMF");
    EXPECT_EQ(reg.At(0)->TypeID, "");

    RegisterSecurityLookupByName("", "X", "Stock");  // the empty key is a key like any other
    EXPECT_EQ(reg.Count(), 2u);
    EXPECT_EQ(reg.KeyAt(1), "");
}

// Case folding in keys covers non-ASCII letters too. The entry is the first registered by name, so
// its ID is "1".
TEST_F(EngineTest, LookupsIgnoreCaseBeyondAscii) {
    RegisterSecurityLookupByName("\xC3\xA9toile", "ETL", "Stock");  // "étoile"
    TParsedTransaction t;
    t.SetSecurityName("\xC3\x89TOILE");  // "ÉTOILE"
    t.PopulateSecurityByName();
    EXPECT_EQ(t.SecurityID(), "1");
    EXPECT_EQ(t.Ticker(), "ETL");
}

// Registering from a transaction keys its trimmed name and writes the ID and type back through the
// setters. A new entry gets "1" and "INTERNAL".
TEST_F(EngineTest, TransactionRegistersItsSecurityByName) {
    TParsedTransaction a;
    a.SetSecurityName("Acme");
    a.SetTicker("ACM");
    a.SetNotTouched();
    a.RegisterSecurityByName();
    EXPECT_EQ(a.SecurityID(), "1");
    EXPECT_EQ(a.SecurityType(), "INTERNAL");
    EXPECT_TRUE(a.isTouched());  // through the setters
    EXPECT_EQ(Securities().At(0)->Ticker, "ACM");

    TParsedTransaction b;  // no ticker: takes the registry's
    b.SetSecurityName(" acme ");
    b.RegisterSecurityByName();
    EXPECT_EQ(b.Ticker(), "ACM");
    EXPECT_EQ(b.SecurityID(), "1");

    // Unlike a direct by-name registration, this path keeps the first name in the registry and
    // only takes the transaction's ticker.
    TParsedTransaction c;  // a ticker: the registry takes it, the name stays
    c.SetSecurityName("ACME");
    c.SetTicker("ACX");
    c.RegisterSecurityByName();
    EXPECT_EQ(Securities().At(0)->Ticker, "ACX");
    EXPECT_EQ(Securities().At(0)->Name, "Acme");

    // A name that is blank after trimming registers nothing and changes no field.
    TParsedTransaction d;  // blank name: nothing happens
    d.SetSecurityName("  ");
    d.SetNotTouched();
    d.RegisterSecurityByName();
    EXPECT_FALSE(d.isTouched());
    EXPECT_EQ(Securities().Count(), 1u);
}

// A name match copies the ID, type and ticker without marking the transaction touched, and an
// unknown name keeps the ID it already had.
TEST_F(EngineTest, PopulateByNameFillsOrLeavesAlone) {
    RegisterSecurityLookupByName("Acme", "ACM", "Stock");
    TParsedTransaction found;
    found.SetSecurityName("acme");
    found.SetNotTouched();
    found.PopulateSecurityByName();
    EXPECT_EQ(found.SecurityID(), "1");
    EXPECT_EQ(found.SecurityType(), "Stock");
    EXPECT_EQ(found.Ticker(), "ACM");
    EXPECT_FALSE(found.isTouched());

    TParsedTransaction unknown;
    unknown.SetSecurityName("Other");
    unknown.SetSecurityID("55");
    unknown.PopulateSecurityByName();
    EXPECT_EQ(unknown.SecurityID(), "55");

    // No name: the identifier and type a reader gave must survive.
    TParsedTransaction unnamed;
    unnamed.SetSecurityID("123");
    unnamed.SetSecurityType("CUSIP");
    unnamed.PopulateSecurityByName();
    EXPECT_EQ(unnamed.SecurityID(), "123");
    EXPECT_EQ(unnamed.SecurityType(), "CUSIP");
}

// 2000 entries registered by identifier, so entry 1999 has ID "1999". A lookup with the type in
// lower case still finds it, and "CUSIP:2000" was never registered.
TEST_F(EngineTest, ManySecuritiesStayFindableInOrder) {
    for (int i = 0; i < 2000; ++i) {
        const std::string id = std::to_string(i);
        RegisterSecurityLookup(id, "CUSIP", std::string("S").append(id), "");
    }
    TSecurityRegistry& reg = Securities();
    ASSERT_EQ(reg.Count(), 2000u);
    EXPECT_EQ(reg.Find("cusip:1999"), reg.At(1999));
    EXPECT_EQ(reg.At(1999)->ID, "1999");
    EXPECT_EQ(reg.Find("CUSIP:2000"), nullptr);
}

// A new category has type "E", an empty schedule and name, no tax and a budget of 0.
TEST_F(EngineTest, NewCategoryDefaults) {
    TParsedCategory c;
    EXPECT_EQ(c.CategoryType(), "E");
    EXPECT_EQ(c.TaxSchedule(), "");
    EXPECT_EQ(c.Name(), "");
    EXPECT_FALSE(c.Tax());
    EXPECT_EQ(c.Budget(), 0);
    c.SetCategoryType("I");
    c.SetTaxSchedule("Schedule C");
    c.SetRow(4);
    EXPECT_EQ(c.CategoryType(), "I");
    EXPECT_EQ(c.TaxSchedule(), "Schedule C");
    EXPECT_EQ(c.Row(), 4);
}

}  // namespace
