// Moving the merchant out of a generic bank payee, and the sign check of the amount.
#include <string>

#include "EngineFixture.h"

using namespace tessaline;

namespace {

using tessaline::PrintTo;  // table rows print as their names

// A row of the memo table: payee and memo are written straight into the fields, newPayee and
// newMemo are what EnhanceMemo must leave in them, and name labels the row in test output.
struct MemoCase {
    const char* name;
    const char *payee, *memo;
    const char *newPayee, *newMemo;
};

// When the payee is a generic bank phrase, or starts with one, it gives way to the memo; letter
// case and some punctuation are ignored in this check, but a hyphen is not. If the payee only
// starts with the phrase, the memo also gets a blank and the old payee after it. If only the memo
// starts with a phrase, the payee goes in front of it with a blank, even when the payee is empty.
// Equal texts are only collapsed. Runs of blanks shrink to one, but the ends are not trimmed.
const MemoCase kMemoCases[] = {
    {"GenericPayeeTakesMemo", "DEBIT PURCHASE", "ACME STORE", "ACME STORE", "ACME STORE"},
    {"HyphenKeptSoNoMatch", "Debit-Card Purchase", "ACME", "Debit-Card Purchase", "ACME"},
    {"GenericPayeePunctuationRemoved", "POS. Purchase:", "ACME", "ACME", "ACME"},
    {"PayeeStartsGeneric", "POS PURCHASE 0423 ACME", "ACME  STORE", "ACME STORE",
     "ACME STORE POS PURCHASE 0423 ACME"},
    {"MemoStartsGeneric", "ACME", "BILL PAYMENT 55", "ACME", "ACME BILL PAYMENT 55"},
    {"EmptyPayeeGenericMemo", "", "BILL PAYMENT", "", " BILL PAYMENT"},
    {"PayeeStartsGenericEmptyMemo", "POS  PURCHASE  X", "", "POS PURCHASE X", ""},
    // Mended: an empty memo never erases the payee.
    {"GenericPayeeEmptyMemoKept", "DEBIT PURCHASE", "", "DEBIT PURCHASE", ""},
    {"GenericInsideNotAtStart", "ACME Debit Purchase", "x", "ACME Debit Purchase", "x"},
    {"SameTextsOnlyCollapse", "BILL  PAYMENT 1", "BILL  PAYMENT 1", "BILL PAYMENT 1", "BILL PAYMENT 1"},
    {"NothingGeneric", "  ACME   ", "groceries", " ACME ", "groceries"},
    {"BothEmpty", "", "", "", ""},
};

class EnhanceMemoRule : public EngineTest, public ::testing::WithParamInterface<MemoCase> {};

TEST_P(EnhanceMemoRule, PayeeAndMemo) {
    const MemoCase& c = GetParam();
    TParsedTransaction t;
    t.FPayee = c.payee;
    t.FMemo = c.memo;
    t.EnhanceMemo();
    EXPECT_EQ(t.Payee(), c.newPayee);
    EXPECT_EQ(t.Memo(), c.newMemo);
    EXPECT_FALSE(t.isTouched());  // the fields are written directly
    // HasMemo stays false even where EnhanceMemo leaves a non-empty memo, so its direct writes do
    // not mark the memo as set.
    EXPECT_FALSE(t.HasMemo());
}

INSTANTIATE_TEST_SUITE_P(Rules, EnhanceMemoRule, ::testing::ValuesIn(kMemoCases), RowName());

// The mapped payee follows a payee that EnhanceMemo replaces only while it still holds the payee's
// own text. A name set by a mapping is kept, and when nothing moves, the mapped payee still reads
// the payee.
TEST_F(EngineTest, EnhanceMemoKeepsMappedPayeeInStep) {
    TParsedTransaction mirrored;  // mapped payee still the bank's phrase: follows the payee
    mirrored.SetPayee("DEBIT PURCHASE");
    mirrored.SetMemo("ACME STORE");
    // The setters mark the row touched; clearing that first lets the check below show that
    // EnhanceMemo itself leaves the row unmarked.
    mirrored.SetNotTouched();
    mirrored.EnhanceMemo();
    EXPECT_EQ(mirrored.Payee(), "ACME STORE");
    EXPECT_EQ(mirrored.MappedPayee(), "ACME STORE");
    EXPECT_FALSE(mirrored.isTouched());

    TParsedTransaction mapped;  // a mapping chose its own name: kept
    mapped.SetPayee("DEBIT PURCHASE");
    mapped.SetMappedPayee("Acme Inc");
    mapped.SetMemo("ACME STORE");
    mapped.EnhanceMemo();
    EXPECT_EQ(mapped.MappedPayee(), "Acme Inc");

    TParsedTransaction unchanged;
    unchanged.SetPayee("ACME");
    unchanged.SetMemo("BILL PAYMENT 55");
    unchanged.EnhanceMemo();
    EXPECT_EQ(unchanged.MappedPayee(), "ACME");
}

// expected is NeedReverse's answer for the row: 1, -1 or 0.
struct ReverseCase {
    const char* name;
    const char *payee, *memo;
    double amount;
    int expected;
};

// Merchant names decide only for nonzero amounts of size below 200, giving 1 for money in and -1
// for money out; 199.99 still counts, -200 does not. A card-payment phrase gives the opposite
// signs and outranks a merchant. Memo and payee are read joined, memo first, so memo PAYMENT with
// payee THANK YOU reads as the phrase, while a hyphen inside the phrase blocks it.
const ReverseCase kReverseCases[] = {
    {"MerchantMoneyIn", "Starbucks #12", "", 4.50, 1},
    {"MerchantMoneyOut", "Starbucks #12", "", -4.50, -1},
    {"MerchantLargeAmount", "Starbucks #12", "", -250, 0},
    {"MerchantJustBelowLimit", "SHELL OIL", "", 199.99, 1},
    {"MerchantAtLimit", "SHELL OIL", "", -200, 0},
    {"MerchantInMemo", "", "mc donalds", -8, -1},
    {"MerchantZeroAmount", "EXXON", "", 0, 0},
    {"CardPaymentMoneyOut", "", "PAYMENT THANK YOU", -100, 1},
    {"CardPaymentMoneyIn", "", "PAYMENT THANK YOU", 100, -1},
    {"CardPaymentZero", "", "PAYMENT THANK YOU", 0, 0},
    {"CardPaymentHyphenNoMatch", "", "PAYMENT - THANK YOU", -100, 0},
    {"CardPaymentOverridesMerchant", "SHELL", "PAYMENT THANK YOU", 50, -1},
    {"MemoThenPayeeJoined", "THANK YOU", "PAYMENT", -20, 1},
    {"NoEvidence", "ACME", "groceries", -20, 0},
    {"EmptyTexts", "", "", -20, 0},
};

class NeedReverseRule : public EngineTest, public ::testing::WithParamInterface<ReverseCase> {};

TEST_P(NeedReverseRule, SignEvidence) {
    const ReverseCase& c = GetParam();
    TParsedTransaction t;
    t.SetPayee(c.payee);
    t.SetMemo(c.memo);
    t.SetAmount(c.amount);
    EXPECT_EQ(t.NeedReverse(), c.expected);
    EXPECT_EQ(t.Payee(), c.payee);  // changes nothing
}

INSTANTIATE_TEST_SUITE_P(Rules, NeedReverseRule, ::testing::ValuesIn(kReverseCases), RowName());

}  // namespace
