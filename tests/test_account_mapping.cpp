// Merging accounts by label and the mapping rows: names, types, stored defaults and the
// two change rules.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ConversionTestSupport.h"
#include "app/core/AccountMapping.h"
#include "app/core/TransactionList.h"

namespace tessaline {
namespace {

using Settings = std::map<std::string, std::string>;

class AccountMappingTest : public testing_support::ConversionTest<> {
  protected:
    void TearDown() override {
        list_.Clear();  // the transactions go before the engine frees their accounts
        ConversionTest::TearDown();
    }

    // An account (kept by the global account list) with `count` transactions in list_.
    TParsedAccount* Account(const std::string& name, const std::string& id, uint8_t type, int count = 1) {
        auto* A = new TParsedAccount("statement.ofx");
        A->SetAccountName(name);
        A->SetAccountID(id);
        A->SetAccountType(type);
        for (int i = 0; i < count; ++i) list_.Add(new TParsedTransaction(A));
        return A;
    }

    TAccountMapping Mapping() {
        return TAccountMapping(
            [this](const std::string& key, const std::string& def) {
                auto it = stored_.find(key);
                return it == stored_.end() ? def : it->second;
            },
            [this](const std::string& key, const std::string& value) { written_.emplace_back(key, value); });
    }

    TTransactionList list_;
    Settings stored_;
    std::vector<std::pair<std::string, std::string>> written_;
};

TEST_F(AccountMappingTest, SameLabelMergesIntoTheFirstAccountIgnoringCase) {
    TParsedAccount* first = Account("Everyday", "123", 1, 2);
    TParsedAccount* other = Account("Visa", "9", 2, 1);
    TParsedAccount* second = Account("Everyday", "123", 1, 2);  // a second statement of the same account
    TParsedAccount* upper = Account("EVERYDAY", "123", 1, 1);
    TParsedAccount* accented = Account("\xC3\xA9pargne", "", 8, 1);       // "épargne"
    TParsedAccount* accentedUpper = Account("\xC3\x89PARGNE", "", 8, 1);  // "ÉPARGNE"

    TAccountMapping mapping = Mapping();
    mapping.UpdateAccountMapping(list_);

    EXPECT_EQ(mapping.MappedAccounts(), (std::vector<TParsedAccount*>{first, other, accented}));
    EXPECT_EQ(first->TransactionCount(), 5u);
    EXPECT_FALSE(second->HasTransactions());
    EXPECT_FALSE(upper->HasTransactions());
    EXPECT_FALSE(accentedUpper->HasTransactions());
    EXPECT_EQ(accented->TransactionCount(), 2u);
    for (size_t i = 0; i < list_.Count(); ++i) EXPECT_NE(list_[i]->GetAccount(), second) << i;
    EXPECT_TRUE(written_.empty());  // making rows stores nothing
}

TEST_F(AccountMappingTest, RowsForNamelessAccountsGetGeneratedNames) {
    struct Row {
        const char* Name;
        const char* Id;
        uint8_t Type;
        const char* Label;
        const char* Edit;
        const char* TypeItem;
    };
    const Row rows[] = {
        {"", "11", 1, "11", "Checking", "Bank"},      {"", "22", 0, "22", "Checking1", "Bank"},
        {"", "33", 2, "33", "CreditCard2", "CCard"},  {"", "44", 3, "44", "Cash3", "Cash"},
        {"", "55", 4, "55", "Investments4", "Invst"}, {"Savings", "66", 8, "Savings:66", "Savings", "Bank"},
    };
    std::vector<TParsedAccount*> accounts;
    for (const auto& r : rows) accounts.push_back(Account(r.Name, r.Id, r.Type));

    TAccountMapping mapping = Mapping();
    mapping.UpdateAccountMapping(list_);
    ASSERT_EQ(mapping.Rows().size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].Edit);
        const TAccountMappingRow& row = mapping.Rows()[i];
        EXPECT_EQ(row.Account, accounts[i]);
        EXPECT_EQ(row.LabelText, rows[i].Label);
        EXPECT_EQ(row.EditText, rows[i].Edit);
        EXPECT_STREQ(AccountTypeItems[static_cast<size_t>(row.TypeItemIndex)], rows[i].TypeItem);
        EXPECT_EQ(accounts[i]->AccountName(), rows[i].Edit);
        EXPECT_EQ(accounts[i]->TargetAccountRawType(), rows[i].TypeItem);
        // Only a generated name becomes the target name; an own name leaves it empty.
        EXPECT_EQ(accounts[i]->TargetAccountName(), std::string(rows[i].Name).empty() ? rows[i].Edit : "");
    }
}

TEST_F(AccountMappingTest, StoredNamesAndTypesFillRowsByPosition) {
    stored_ = {
        {"DefaultAccountName0", "  Joint account "},
        {"DefaultAccountType1", "cash"},   // compared without regard to case
        {"DefaultAccountType2", "Oth A"},  // no such item: Bank
        {"DefaultAccountType3", "Cash"},   // a card's type code decides
        {"DefaultAccountName3", "Stored card"},
    };
    TParsedAccount* nameless = Account("", "100", 1);
    TParsedAccount* bank = Account("Bank", "200", 1);
    TParsedAccount* other = Account("Other", "300", 0);
    TParsedAccount* card = Account("", "400", 2);

    TAccountMapping mapping = Mapping();
    mapping.UpdateAccountMapping(list_);
    ASSERT_EQ(mapping.Rows().size(), 4u);

    EXPECT_EQ(mapping.Rows()[0].LabelText, "100");  // the label as it was before the name was set
    EXPECT_EQ(mapping.Rows()[0].EditText, "  Joint account ");
    EXPECT_EQ(nameless->AccountName(), "  Joint account ");
    EXPECT_EQ(nameless->TargetAccountName(), "");
    EXPECT_EQ(nameless->TargetAccountRawType(), "Bank");
    EXPECT_EQ(bank->TargetAccountRawType(), "Cash");
    EXPECT_EQ(other->TargetAccountRawType(), "Bank");
    EXPECT_EQ(card->TargetAccountRawType(), "CCard");
    EXPECT_EQ(card->AccountName(), "Stored card");
    EXPECT_TRUE(written_.empty());
}

TEST_F(AccountMappingTest, GeneratedNameChangesTheLabelForLaterFiles) {
    TParsedAccount* first = Account("", "123", 1);
    TAccountMapping mapping = Mapping();
    mapping.UpdateAccountMapping(list_);
    EXPECT_EQ(first->AccountLabel(), "Checking:123");

    // A later file of the same load: same ID, no name, so another label and a row of its own.
    TParsedAccount* later = Account("", "123", 1);
    mapping.UpdateAccountMapping(list_);
    ASSERT_EQ(mapping.Rows().size(), 2u);
    EXPECT_EQ(mapping.Rows()[1].Account, later);
    EXPECT_EQ(mapping.Rows()[1].EditText, "Checking1");
    EXPECT_EQ(first->TransactionCount(), 1u);

    mapping.Clear();  // the next load starts at row 0 again
    mapping.AddAccountMapping(Account("", "999", 2));
    EXPECT_EQ(mapping.Rows()[0].EditText, "CreditCard");
}

TEST_F(AccountMappingTest, LaterFileMergesIntoTheEarlierAccountAndRowsStay) {
    TParsedAccount* first = Account("Everyday", "1", 1, 2);
    TAccountMapping mapping = Mapping();
    mapping.UpdateAccountMapping(list_);
    ASSERT_EQ(mapping.Rows().size(), 1u);

    // The next file of the same load: the same account in other letter case, and a new one.
    TParsedAccount* again = Account("EVERYDAY", "1", 1, 3);
    TParsedAccount* card = Account("Visa", "2", 2, 1);
    mapping.UpdateAccountMapping(list_);

    EXPECT_EQ(mapping.MappedAccounts(), (std::vector<TParsedAccount*>{first, card}));
    EXPECT_EQ(first->TransactionCount(), 5u);
    EXPECT_FALSE(again->HasTransactions());
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(list_[i]->GetAccount(), first) << i;
    EXPECT_EQ(mapping.Rows()[0].EditText, "Everyday");
    EXPECT_EQ(mapping.Rows()[1].EditText, "Visa");
    EXPECT_TRUE(written_.empty());
}

TEST_F(AccountMappingTest, TypedNameIsTrimmedForTheOutputAndStoredAsTyped) {
    TParsedAccount* A = Account("Everyday", "1", 1);
    TAccountMapping mapping = Mapping();
    mapping.UpdateAccountMapping(list_);

    mapping.edQIFAccountMappingChange(0, "  House \t");
    EXPECT_EQ(A->TargetAccountName(), "House");
    EXPECT_EQ(mapping.Rows()[0].EditText, "  House \t");
    mapping.AccountTypeMappingChange(0, 2);
    EXPECT_EQ(A->TargetAccountRawType(), "Cash");
    EXPECT_EQ(mapping.Rows()[0].TypeItemIndex, 2);
    EXPECT_EQ(written_, (std::vector<std::pair<std::string, std::string>>{
                            {"DefaultAccountName0", "  House \t"}, {"DefaultAccountType0", "Cash"}}));
}

// Reading the same files again (new accounts, same labels) keeps what the user typed and
// chose in the rows, labels compared without letter case; rows that share a label match in
// row order; an account with another label starts afresh; nothing is stored.
TEST_F(AccountMappingTest, KeptChoicesGoToTheRowsOfAccountsThatComeBack) {
    TAccountMapping mapping = Mapping();
    auto load = [&](const std::string& cardName, const std::string& otherName) {
        list_.Clear();
        mapping.Clear();
        Account(cardName, "9", 2);
        Account("Everyday", "1", 1);
        Account("", "123", 1);
        mapping.UpdateAccountMapping(list_);
        // A second file: its nameless account is kept apart by the first one's generated name.
        Account("", "123", 1);
        Account(otherName, "7", 1);
        mapping.UpdateAccountMapping(list_);
        EXPECT_EQ(mapping.Rows().size(), 5u);
    };
    load("Visa", "Savings");
    ASSERT_EQ(mapping.Rows()[2].LabelText, mapping.Rows()[3].LabelText);
    mapping.edQIFAccountMappingChange(0, " My Visa ");
    mapping.AccountTypeMappingChange(1, 2);
    mapping.edQIFAccountMappingChange(2, "First");
    mapping.edQIFAccountMappingChange(3, "Second");
    mapping.AccountTypeMappingChange(3, 3);
    mapping.AccountTypeMappingChange(4, 2);
    written_.clear();

    struct Expected {
        const char* Edit;
        int TypeItem;
        const char* TargetName;
        const char* TargetType;
    };
    auto check = [&](const std::vector<Expected>& expected) {
        ASSERT_EQ(mapping.Rows().size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            const TAccountMappingRow& row = mapping.Rows()[i];
            EXPECT_EQ(row.EditText, expected[i].Edit);
            EXPECT_EQ(row.TypeItemIndex, expected[i].TypeItem);
            EXPECT_EQ(row.Account->TargetAccountName(), expected[i].TargetName);
            EXPECT_EQ(row.Account->TargetAccountRawType(), expected[i].TargetType);
        }
    };
    {
        const TAccountMapping::TKeptChoices kept(mapping);
        load("VISA", "Holiday");
        check({{" My Visa ", 1, "My Visa", "CCard"},
               {"Everyday", 2, "", "Cash"},
               {"First", 0, "First", "Bank"},
               {"Second", 3, "Second", "Invst"},
               {"Holiday", 0, "", "Bank"}});
        EXPECT_TRUE(written_.empty());
    }
    // Once the reload is over, a load starts from the accounts and the stored defaults again.
    load("Visa", "Savings");
    check({{"Visa", 1, "", "CCard"},
           {"Everyday", 0, "", "Bank"},
           {"Checking2", 0, "Checking2", "Bank"},
           {"Checking3", 0, "Checking3", "Bank"},
           {"Savings", 0, "", "Bank"}});
}

TEST_F(AccountMappingTest, ChangesOutsideTheRowsOrWithoutChoiceChangeNothing) {
    TParsedAccount* A = Account("Everyday", "1", 1);
    TAccountMapping mapping = Mapping();
    mapping.UpdateAccountMapping(list_);

    struct TypeChange {
        const char* Name;
        int Row;
        int Item;
    };
    const TypeChange typeChanges[] = {
        {"RowPastTheEnd", 1, 1}, {"NegativeRow", -1, 1}, {"NoItemChosen", 0, -1}, {"NoSuchItem", 0, 4}};
    for (const auto& c : typeChanges) {
        SCOPED_TRACE(c.Name);
        mapping.AccountTypeMappingChange(c.Row, c.Item);
    }
    for (int row : {1, -1, 1000}) mapping.edQIFAccountMappingChange(row, "Renamed");

    EXPECT_EQ(A->TargetAccountRawType(), "Bank");
    EXPECT_EQ(A->TargetAccountName(), "");
    EXPECT_EQ(mapping.Rows()[0].EditText, "Everyday");
    EXPECT_EQ(mapping.Rows()[0].TypeItemIndex, 0);
    EXPECT_TRUE(written_.empty());
}

}  // namespace
}  // namespace tessaline
