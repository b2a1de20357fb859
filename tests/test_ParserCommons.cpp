#include <gtest/gtest.h>

#include "engine/ParserCommons.h"
#include "tests/QIFReaderFixture.h"

namespace tessaline {
namespace {

using ParserCommonsTest = ReaderEngineTest;

struct PayeeCase {
    const char* name;
    const char* memo;
    const char* payee;
};

TEST_F(ParserCommonsTest, CleanupMemoForPayee) {
    const PayeeCase cases[] = {
        {"LeadingPhrase", "BILL PAYMENT TO ACME WATER", "ACME WATER"},
        {"PhraseIgnoresCase", "bill payment to Acme", "Acme"},
        {"LongerPhraseWins", "BILL PAYMENT VIA FASTER PAYMENT TO J SMITH", "J SMITH"},
        {"PhraseInsideKeepsBlanks", "CREDIT CARD PAYMENT TO BANK", "CREDIT  BANK"},
        {"EveryOccurrence", "Direct Debit to A direct debit to B", "A  B"},
        {"HashBecomesBlank", "ACME #1234", "ACME  1234"},
        {"CaretsRemoved", "^ACME^ STORE^", "ACME STORE"},
        {"LeadingDate", "12/31/2019 ACME STORE", "ACME STORE"},
        {"ShortFirstWordIsNoDate", "1/2/19 ACME", "1/2/19 ACME"},
        {"TrailingDate", "ACME STORE 12/31/2019", "ACME STORE"},
        {"TrailingNoDate", "ACME STORE WAREHOUSES", "ACME STORE WAREHOUSES"},
        {"BothDates", "12/31/2019 ACME STORE 01/02/2020", "ACME STORE"},
        {"TrailingDateAfterNonAscii", "Caf\xC3\xA9 Rouge 12/31/2019", "Caf\xC3\xA9 Rouge"},
        {"Empty", "", ""},
        // Nothing left after the phrase: the trailing-date test has no character to look at.
        {"OnlyPhrase", "DEBIT CARD PURCHASE AT", ""},
        {"OnlyPhraseAndBlanks", "  Online Bill Payment,   ", ""},
        {"ShortPayeeLongMemo", "BILL PAYMENT TO 12/31/2019", "12/31/2019"},
        // The leading-date cut keeps the blank after it; that blank is then the one ten
        // characters before the end, so the rest is taken as a trailing date and cut away.
        {"LeadingDateThenElevenCharacters", "12/31/2019  01/02/2020", ""},
        // Shorter still: the test looks at the first character and the whole payee.
        {"LeadingDateThenShortDate", "12/31/2019  1/2/2019", ""},
        {"ShortPayeeStartingWithText", "12/31/2019 A 1/2/2019", "A 1/2/2019"},
    };
    for (const PayeeCase& c : cases) {
        std::string payee = "previous";
        CleanupMemoForPayee(c.memo, payee);
        EXPECT_EQ(payee, c.payee) << c.name;
    }
}

struct RemapCase {
    const char* name;
    uint8_t payeeAs, memoAs, checkAs, categoryAs;
    const char *payee, *memo, *checkNum, *category;
    bool touched;
};

TEST_F(ParserCommonsTest, RemapTransaction) {
    // Every case starts from payee ACME, memo INV 77, check 1001, category Food.
    const RemapCase cases[] = {
        {"KeepAll", 0, 0, 0, 0, "ACME", "INV 77", "1001", "Food", false},
        {"SwapPayeeMemo", 2, 3, 0, 0, "INV 77", "ACME", "1001", "Food", true},
        {"CheckEmptiedCategoryFromCheck", 0, 0, 5, 1, "ACME", "INV 77", "", "1001", true},
        {"PayeeFromCategoryCheckFromPayee", 4, 0, 3, 0, "Food", "INV 77", "ACME", "Food", true},
        {"CategoryFromMemo", 0, 0, 0, 2, "ACME", "INV 77", "1001", "INV 77", true},
        {"SelectorAboveFiveKeeps", 9, 6, 255, 0, "ACME", "INV 77", "1001", "Food", false},
        {"SelfSelectorsRunSetters", 3, 2, 1, 4, "ACME", "INV 77", "1001", "Food", true},
    };
    for (const RemapCase& c : cases) {
        TParsedTransaction T;
        T.FPayee = "ACME";
        T.FMemo = "INV 77";
        T.SetCheckNum("1001");
        T.FRawCategory = "Food";
        T.SetNotTouched();  // as written directly: untouched
        RemapTransaction(&T, c.payeeAs, c.memoAs, c.checkAs, c.categoryAs);
        EXPECT_EQ(T.Payee(), c.payee) << c.name;
        EXPECT_EQ(T.Memo(), c.memo) << c.name;
        EXPECT_EQ(T.CheckNum(), c.checkNum) << c.name;
        EXPECT_EQ(T.RawCategory(), c.category) << c.name;
        EXPECT_EQ(T.isTouched(), c.touched) << c.name;
    }
}

TEST_F(ParserCommonsTest, RemapKeepsSetterSideEffects) {
    TParsedTransaction T;
    T.FMemo = "INV 77";
    T.FRawCategory = "Food";
    RemapTransaction(&T, 2, 2, 0, 4);
    EXPECT_EQ(T.MappedPayee(), "INV 77");  // payee setter
    EXPECT_TRUE(T.HasMemo());              // memo setter
    EXPECT_TRUE(T.HasCategory());          // category setter
    EXPECT_EQ(T.RawJustCategory(), "Food");
}

}  // namespace
}  // namespace tessaline
