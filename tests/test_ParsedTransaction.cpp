// Transactions: the touched rule, amounts, price, splits, derived texts, values taken
// from the account, and account membership.
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "EngineFixture.h"

using namespace tessaline;

namespace {

using tessaline::PrintTo;  // table rows print as their names

using Setter = std::function<void(TParsedTransaction&)>;

// One row of the touched table: a setter call and whether that call alone must leave the
// transaction touched. The values passed do not matter: SetMemo with an empty text and the boolean
// setters given false are still expected to touch.
struct TouchCase {
    const char* name;
    Setter set;
    bool touches;
};

// Every setter touches except the raw investment action, the raw tag and SetNotTouched. Those
// three rows expect the flag to stay clear on a fresh transaction.
const TouchCase kTouchCases[] = {
    {"Row", [](TParsedTransaction& t) { t.SetRow(1); }, true},
    {"Id", [](TParsedTransaction& t) { t.SetId(1); }, true},
    {"RawDate", [](TParsedTransaction& t) { t.SetRawDate("x"); }, true},
    {"Date", [](TParsedTransaction& t) { t.SetDate(45000); }, true},
    {"SettleDate", [](TParsedTransaction& t) { t.SetSettleDate(1); }, true},
    {"TradeDate", [](TParsedTransaction& t) { t.SetTradeDate(1); }, true},
    {"InitiatedDate", [](TParsedTransaction& t) { t.SetInitiatedDate(1); }, true},
    {"TransactionType", [](TParsedTransaction& t) { t.SetTransactionType(1); }, true},
    {"AmountIn", [](TParsedTransaction& t) { t.SetAmountIn(1); }, true},
    {"AmountOut", [](TParsedTransaction& t) { t.SetAmountOut(1); }, true},
    {"Amount", [](TParsedTransaction& t) { t.SetAmount(1); }, true},
    {"Category", [](TParsedTransaction& t) { t.SetCategory(1); }, true},
    {"RawCategory", [](TParsedTransaction& t) { t.SetRawCategory("x"); }, true},
    {"RawClass", [](TParsedTransaction& t) { t.SetRawClass("x"); }, true},
    {"ParentClass", [](TParsedTransaction& t) { t.SetParentClass("x"); }, true},
    {"IIFType", [](TParsedTransaction& t) { t.SetIIFType("x"); }, true},
    {"Memo", [](TParsedTransaction& t) { t.SetMemo(""); }, true},
    {"Payee", [](TParsedTransaction& t) { t.SetPayee("x"); }, true},
    {"NameType", [](TParsedTransaction& t) { t.SetNameType("x"); }, true},
    {"Reference", [](TParsedTransaction& t) { t.SetReference("x"); }, true},
    {"Reference2", [](TParsedTransaction& t) { t.SetReference2("x"); }, true},
    {"CheckNum", [](TParsedTransaction& t) { t.SetCheckNum("x"); }, true},
    {"TransType", [](TParsedTransaction& t) { t.SetTransType("x"); }, true},
    {"AlreadyAdded", [](TParsedTransaction& t) { t.SetAlreadyAdded(1); }, true},
    {"Address", [](TParsedTransaction& t) { t.SetAddress("x"); }, true},
    {"Cleared", [](TParsedTransaction& t) { t.SetCleared("x"); }, true},
    {"Reimbursed", [](TParsedTransaction& t) { t.SetReimbursed("x"); }, true},
    {"InvestmentAction", [](TParsedTransaction& t) { t.SetInvestmentAction("x"); }, true},
    {"SecurityName", [](TParsedTransaction& t) { t.SetSecurityName("x"); }, true},
    {"SecurityID", [](TParsedTransaction& t) { t.SetSecurityID("x"); }, true},
    {"Ticker", [](TParsedTransaction& t) { t.SetTicker("x"); }, true},
    {"SecurityType", [](TParsedTransaction& t) { t.SetSecurityType("x"); }, true},
    {"Price", [](TParsedTransaction& t) { t.SetPrice(1); }, true},
    {"Quantity", [](TParsedTransaction& t) { t.SetQuantity(1); }, true},
    {"Commission", [](TParsedTransaction& t) { t.SetCommission(1); }, true},
    {"AmountTransferred", [](TParsedTransaction& t) { t.SetAmountTransferred(1); }, true},
    {"SplitPart", [](TParsedTransaction& t) { t.SetSplitPart(false); }, true},
    {"SplitParent", [](TParsedTransaction& t) { t.SetSplitParent(false); }, true},
    {"SplitAmount", [](TParsedTransaction& t) { t.SetSplitAmount(1); }, true},
    {"Fees", [](TParsedTransaction& t) { t.SetFees(1); }, true},
    {"Markup", [](TParsedTransaction& t) { t.SetMarkup(1); }, true},
    {"OptionSellType", [](TParsedTransaction& t) { t.SetOptionSellType("x"); }, true},
    {"OptionBuyType", [](TParsedTransaction& t) { t.SetOptionBuyType("x"); }, true},
    {"IsAdjustment", [](TParsedTransaction& t) { t.SetIsAdjustment(false); }, true},
    {"Entry", [](TParsedTransaction& t) { t.SetEntry("x"); }, true},
    {"Billable", [](TParsedTransaction& t) { t.SetBillable(false); }, true},
    {"MappedPayee", [](TParsedTransaction& t) { t.SetMappedPayee("x"); }, true},
    {"InvItem", [](TParsedTransaction& t) { t.SetInvItem("x"); }, true},
    {"Balance", [](TParsedTransaction& t) { t.SetBalance(1); }, true},
    {"SetTouched", [](TParsedTransaction& t) { t.SetTouched(); }, true},
    {"RawInvestmentAction", [](TParsedTransaction& t) { t.SetRawInvestmentAction("BUYMF"); }, false},
    {"RawTag", [](TParsedTransaction& t) { t.SetRawTag("tag"); }, false},
    {"SetNotTouched", [](TParsedTransaction& t) { t.SetNotTouched(); }, false},
};

// Joins the engine fixture with the row parameter, so each table row runs as its own test against
// a started engine.
class TouchedRule : public EngineTest, public ::testing::WithParamInterface<TouchCase> {};

TEST_P(TouchedRule, SetterMarksTouchedUnlessRaw) {
    // The account and transaction are made with new and are not deleted in the test body, as in
    // most tests in this file.
    TParsedAccount* A = new TParsedAccount("f.ofx");
    TParsedTransaction* t = new TParsedTransaction(A);
    // A transaction made on an account starts untouched. Without this the later check could not
    // tell a setter that touches from one that does not.
    ASSERT_FALSE(t->isTouched());
    GetParam().set(*t);
    EXPECT_EQ(t->isTouched(), GetParam().touches);
    // GetTouched and isTouched must read the same flag in every row.
    EXPECT_EQ(t->GetTouched(), t->isTouched());
}

INSTANTIATE_TEST_SUITE_P(AllSetters, TouchedRule, ::testing::ValuesIn(kTouchCases), RowName());

TEST_F(EngineTest, ConstructorsAndTouchedFlag) {
    // A default-constructed transaction has no account, is not touched, and reports no amount,
    // memo or category.
    TParsedTransaction plain;
    EXPECT_FALSE(plain.isTouched());
    EXPECT_EQ(plain.Account(), nullptr);
    EXPECT_FALSE(plain.HasAmount() || plain.HasMemo() || plain.HasCategory());

    // Constructing from a label and a file name finds or makes an account for that label (see
    // AssignAccountLabel). Unlike the account constructor, this leaves the transaction touched.
    TParsedTransaction* byLabel = new TParsedTransaction("Checking", "a.qif");
    EXPECT_TRUE(byLabel->isTouched());
    ASSERT_NE(byLabel->Account(), nullptr);
    EXPECT_EQ(byLabel->GetFileName(), "a.qif");

    byLabel->SetNotTouched();
    EXPECT_FALSE(byLabel->isTouched());
    // An empty memo still counts: HasMemo tracks that the memo was set, not whether its text is
    // empty.
    byLabel->SetMemo("");
    EXPECT_TRUE(byLabel->isTouched());
    EXPECT_TRUE(byLabel->HasMemo());
    EXPECT_TRUE(byLabel->HasCategoryOrMemo());
}

// One amount row: the setter calls and the expected money in, money out and signed amount.
struct AmountCase {
    const char* name;
    Setter set;
    double in, out, amount;
};

// SetAmount splits a signed value by sign: -12.5 gives in 0 and out 12.5. Separate sides are both
// kept, so BothSides reads 5 - 3 = 2. A later SetAmount replaces both sides: after in 5 and out 3,
// SetAmount(-1) leaves in 0 and out 1. For -0.0 both sides must read as a positive 0.
const AmountCase kAmountCases[] = {
    {"SignedNegative", [](TParsedTransaction& t) { t.SetAmount(-12.5); }, 0, 12.5, -12.5},
    {"SignedPositive", [](TParsedTransaction& t) { t.SetAmount(7.25); }, 7.25, 0, 7.25},
    {"SignedZero", [](TParsedTransaction& t) { t.SetAmount(0); }, 0, 0, 0},
    {"SignedNegativeZero", [](TParsedTransaction& t) { t.SetAmount(-0.0); }, 0, 0, 0},
    {"BothSides",
     [](TParsedTransaction& t) {
         t.SetAmountOut(3);
         t.SetAmountIn(5);
     },
     5, 3, 2},
    {"SignedClearsBothSides",
     [](TParsedTransaction& t) {
         t.SetAmountIn(5);
         t.SetAmountOut(3);
         t.SetAmount(-1);
     },
     0, 1, -1},
};

class AmountRule : public EngineTest, public ::testing::WithParamInterface<AmountCase> {};

// The signed amount read back is money in minus money out in every row.
TEST_P(AmountRule, SidesAndSignedAmount) {
    TParsedTransaction t;
    GetParam().set(t);
    EXPECT_EQ(t.AmountIn(), GetParam().in);
    EXPECT_EQ(t.AmountOut(), GetParam().out);
    EXPECT_EQ(t.Amount(), GetParam().amount);
    // A zero side must never be -0, which a writer would print as "-0.00".
    EXPECT_FALSE(std::signbit(t.AmountIn()));
    EXPECT_FALSE(std::signbit(t.AmountOut()));
    // HasAmount is true even for the zero rows, because it records that an amount was set.
    EXPECT_TRUE(t.HasAmount());
}

INSTANTIATE_TEST_SUITE_P(Amounts, AmountRule, ::testing::ValuesIn(kAmountCases), RowName());

// One price row: the values set on the transaction and the price Price() must return.
struct PriceCase {
    const char* name;
    double price, quantity, in, out, commission, fees;
    double expected;
};

// A stored non-zero price is returned as is. Otherwise the amount is divided by the quantity and
// rounded to four decimals: 100 / 3 = 33.3333. Halfway quotients go to the even last digit: 1/800
// = 0.00125 gives 0.0012, 3/800 gives 0.0038 and 5/800 gives 0.0062. The commission comes off
// first: (105 - 5) / 4 = 25. Fees are not used: 10 / 2 = 5. A zero quantity or zero amount gives
// 0.
const PriceCase kPriceCases[] = {
    {"StoredPriceWins", 2.5, 3, 100, 0, 0, 0, 2.5},
    {"DerivedFourDecimals", 0, 3, 100, 0, 0, 0, 33.3333},
    {"NoQuantity", 0, 0, 100, 0, 0, 0, 0},
    {"NoAmount", 0, 3, 0, 0, 0, 0, 0},
    {"HalfwayGoesToEvenDown", 0, 800, 1, 0, 0, 0, 0.0012},
    {"HalfwayGoesToEvenUp", 0, 800, 3, 0, 0, 0, 0.0038},
    {"HalfwayGoesToEvenDownAgain", 0, 800, 0, 5, 0, 0, 0.0062},
    {"CommissionSubtracted", 0, 4, 0, 105, 5, 0, 25},
    {"NegativeQuantityCountsAbsolute", 0, -4, 0, 105, -5, 0, 25},
    {"FeesIgnored", 0, 2, 10, 0, 0, 3, 5},
};

class PriceRule : public EngineTest, public ::testing::WithParamInterface<PriceCase> {};

// All six values are set on every row, including zeros, so a stored zero price must still fall
// back to the derived one.
TEST_P(PriceRule, StoredOrDerived) {
    const PriceCase& c = GetParam();
    TParsedTransaction t;
    t.SetPrice(c.price);
    t.SetQuantity(c.quantity);
    t.SetAmountIn(c.in);
    t.SetAmountOut(c.out);
    t.SetCommission(c.commission);
    t.SetFees(c.fees);
    EXPECT_DOUBLE_EQ(t.Price(), c.expected);
    // GetPrice must return the same value as Price, stored or derived.
    EXPECT_EQ(t.GetPrice(), t.Price());
}

INSTANTIATE_TEST_SUITE_P(Prices, PriceRule, ::testing::ValuesIn(kPriceCases), RowName());

TEST_F(EngineTest, SplitAmountDependsOnRole) {
    // Both the amount -40 and a stored split amount -15 are set, so each role's answer shows which
    // of them SplitAmount reads.
    TParsedTransaction t;
    t.SetAmount(-40);
    t.SetSplitAmount(-15);
    EXPECT_EQ(t.SplitAmount(), -40);  // plain: the amount
    t.SetSplitPart(true);
    EXPECT_EQ(t.SplitAmount(), -15);  // part: the stored value
    t.SetSplitParent(true);
    EXPECT_EQ(t.SplitAmount(), 0);  // parent wins even when also a part
}

TEST_F(EngineTest, SplitListsPartsWithoutOwningThem) {
    // Three transactions on one account. The parts get a split amount and a category, so the
    // parent's per-index getters have values to return.
    TParsedAccount* A = new TParsedAccount("f.qif");
    auto* parent = new TParsedTransaction(A);
    auto* p1 = new TParsedTransaction(A);
    auto* p2 = new TParsedTransaction(A);
    p1->SetSplitAmount(-10);
    p1->SetRawCategory("Food");
    p2->SetSplitAmount(-5);
    p2->SetRawCategory("Fuel");

    EXPECT_TRUE(parent->Split().empty());
    // A null part is refused with -1 and must not turn the parent into a split parent.
    EXPECT_EQ(parent->AddSplitTransaction(nullptr), -1);
    EXPECT_FALSE(parent->SplitParent());
    // Each accepted part returns its index in the split list (0, then 1). Adding marks the parent
    // as split parent and the part as split part, and touches both.
    EXPECT_EQ(parent->AddSplitTransaction(p1), 0);
    EXPECT_EQ(parent->AddSplitTransaction(p2), 1);
    EXPECT_TRUE(parent->SplitParent() && parent->isTouched());
    EXPECT_TRUE(p1->SplitPart() && p1->isTouched());
    EXPECT_EQ(p1->Account(), A);  // the part's account is not changed

    EXPECT_EQ(parent->GetSplitAmounts(0), -10);
    EXPECT_EQ(parent->GetSplitAmounts(1), -5);
    // Indexes outside the list, negative or past the end, read as amount 0 and category "".
    EXPECT_EQ(parent->GetSplitAmounts(-1), 0);
    EXPECT_EQ(parent->GetSplitAmounts(2), 0);
    EXPECT_EQ(parent->GetSplitCategory(1), "Fuel");
    EXPECT_EQ(parent->GetSplitCategory(2), "");

    // Deleting the parent drops it from the account's list of three, leaving p1 and p2. The parts
    // themselves are not freed with it.
    delete parent;  // the parts stay alive and listed
    ASSERT_EQ(A->Transactions().size(), 2u);
    EXPECT_EQ(A->Transactions()[0], p1);
    EXPECT_EQ(p2->SplitAmount(), -5);
}

// A list that outgrows its first room keeps every part in order.
TEST_F(EngineTest, SplitListKeepsManyPartsInOrder) {
    TParsedAccount* A = new TParsedAccount("f.qif");
    auto* parent = new TParsedTransaction(A);
    std::vector<TParsedTransaction*> parts;
    // Nineteen parts are added one by one, and each must get the next index in turn.
    for (int i = 0; i < 19; ++i) {
        parts.push_back(new TParsedTransaction(A));
        EXPECT_EQ(parent->AddSplitTransaction(parts.back()), i);
    }
    // Split() converts to a std::vector, so the whole list is compared with the order the parts
    // were added in.
    EXPECT_EQ(static_cast<std::vector<TParsedTransaction*>>(parent->Split()), parts);
    EXPECT_EQ(parent->Split()[18], parts[18]);
    // Clearing the list through Split() must leave it empty, with begin equal to end.
    parent->Split().clear();
    EXPECT_TRUE(parent->Split().empty());
    EXPECT_EQ(parent->Split().begin(), parent->Split().end());
}

// A transaction's values live in blocks made as they are needed (a split part keeps its
// amount in the transaction itself). Whatever the order the values come in, every value set
// reads back after each later step, also once it has moved to a bigger block.
struct GrowthStep {
    // One growth step: a label for failure messages, the setter, and a check that the value it set
    // still reads back.
    const char* what;
    Setter set;
    std::function<bool(const TParsedTransaction&)> holds;
};
const GrowthStep kGrowthSteps[] = {
    {"split amount", [](TParsedTransaction& t) { t.SetSplitAmount(-2.5); },
     [](const TParsedTransaction& t) { return t.SplitAmount() == -2.5; }},
    {"balance", [](TParsedTransaction& t) { t.SetBalance(7); },
     [](const TParsedTransaction& t) { return t.Balance() == 7; }},
    {"money in", [](TParsedTransaction& t) { t.SetAmountIn(3); },
     [](const TParsedTransaction& t) { return t.AmountIn() == 3; }},
    {"negative zero out", [](TParsedTransaction& t) { t.SetAmountOut(-0.0); },
     [](const TParsedTransaction& t) { return std::signbit(t.AmountOut()) && t.HasAmount(); }},
    {"row", [](TParsedTransaction& t) { t.SetRow(4); },
     [](const TParsedTransaction& t) { return t.Row() == 4; }},
    {"reference", [](TParsedTransaction& t) { t.SetReference("FIT 20240105"); },
     [](const TParsedTransaction& t) { return t.Reference() == "FIT 20240105"; }},
    {"address", [](TParsedTransaction& t) { t.SetAddress("1 Main St"); },
     [](const TParsedTransaction& t) { return t.Address() == "1 Main St"; }},
    {"cleared", [](TParsedTransaction& t) { t.SetCleared("X"); },
     [](const TParsedTransaction& t) { return t.Cleared() == "X"; }},
    {"action", [](TParsedTransaction& t) { t.SetInvestmentAction("BUYSTOCK"); },
     [](const TParsedTransaction& t) { return t.InvestmentAction() == "BUYSTOCK"; }},
    {"payee", [](TParsedTransaction& t) { t.SetPayee("Corner Grocery"); },
     [](const TParsedTransaction& t) {
         // Setting the payee also sets the mapped payee to the same text.
         return t.Payee() == "Corner Grocery" && t.MappedPayee() == "Corner Grocery";
     }},
};

struct GrowthCase {
    const char* name;
    // Each order lists all ten steps once, so every value is set exactly once per run.
    std::vector<int> order;  // indexes into kGrowthSteps
};
// Each row starts with a different kind of value, so the storage grows along a different path.
const GrowthCase kGrowthCases[] = {
    {"PartThenBalanceThenRecord", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {"SideBlockFirst", {6, 0, 1, 8, 7, 2, 3, 4, 5, 9}},
    {"RecordFirst", {2, 5, 4, 3, 7, 8, 0, 1, 6, 9}},
    {"BalanceThenSideThenRecord", {1, 6, 0, 9, 5, 2, 3, 8, 7, 4}},
    {"ActionBeforeCleared", {8, 7, 0, 1, 2, 3, 4, 5, 6, 9}},
};

class StorageGrowth : public EngineTest, public ::testing::WithParamInterface<GrowthCase> {};

TEST_P(StorageGrowth, EveryValueSetReadsBack) {
    TParsedTransaction t;
    // Marked as a split part first, so SplitAmount returns the stored -2.5 rather than the amount.
    t.SetSplitPart(true);
    std::vector<int> done;
    for (int step : GetParam().order) {
        kGrowthSteps[step].set(t);
        done.push_back(step);
        // After each step every value set so far is checked again. A value lost when storage moves
        // is reported together with the step that moved it.
        for (int d : done)
            EXPECT_TRUE(kGrowthSteps[d].holds(t))
                << kGrowthSteps[d].what << " after " << kGrowthSteps[step].what;
    }
    // The final amount is money in 3 minus money out -0, which is 3, and the split amount is still
    // the stored one.
    EXPECT_EQ(t.SplitAmount(), -2.5);
    EXPECT_EQ(t.Amount(), 3);
}

INSTANTIATE_TEST_SUITE_P(Orders, StorageGrowth, ::testing::ValuesIn(kGrowthCases), RowName());

// An ordinary record keeps its values in a small block; a value it has no room for moves
// them all into the full one. Each row sets the values of a bank record, then one more:
// every value reads back, the record's and the one added.
struct RecordStep {
    const char* name;
    Setter set;
    std::function<bool(const TParsedTransaction&)> holds;
    // The record starts with money out 12.5 (amount -12.5), so rows that touch money give values
    // such as 4 - 12.5 = -8.5.
    double amount;  // AmountIn - AmountOut after the step
    // The record's balance is 100. Only a row that sets its own balance expects another value.
    double balance = 100;
    // Marks rows that set the cleared mark themselves, so the old mark "R" is not expected
    // afterwards.
    bool setsCleared = false;
};
// MoneyOutAgain replaces 12.5 with 2, giving 0 - 2 = -2. A zero money in leaves money out alone
// (-12.5). A negative-zero money in keeps its sign. A split amount is set only after the part
// flag, so the stored value reads back. BalanceAgain expects the 0 it sets, with no negative sign.
const RecordStep kRecordSteps[] = {
    {"Nothing", [](TParsedTransaction&) {}, [](const TParsedTransaction&) { return true; }, -12.5},
    {"ClearedBesideTheReference", [](TParsedTransaction& t) { t.SetCleared("X"); },
     [](const TParsedTransaction& t) { return t.Cleared() == "X" && t.InvestmentAction().empty(); }, -12.5,
     100, true},
    {"ActionBesideTheReference", [](TParsedTransaction& t) { t.SetInvestmentAction("BUY"); },
     [](const TParsedTransaction& t) { return t.InvestmentAction() == "BUY"; }, -12.5},
    {"MoneyInBesideMoneyOut", [](TParsedTransaction& t) { t.SetAmountIn(4); },
     [](const TParsedTransaction& t) { return t.AmountIn() == 4; }, -8.5},
    {"ZeroMoneyInLeavesMoneyOut", [](TParsedTransaction& t) { t.SetAmountIn(0); },
     [](const TParsedTransaction& t) { return t.AmountIn() == 0 && !std::signbit(t.AmountIn()); }, -12.5},
    {"NegativeZeroMoneyIn", [](TParsedTransaction& t) { t.SetAmountIn(-0.0); },
     [](const TParsedTransaction& t) { return std::signbit(t.AmountIn()); }, -12.5},
    {"MoneyOutAgain", [](TParsedTransaction& t) { t.SetAmountOut(2); },
     [](const TParsedTransaction& t) { return t.AmountIn() == 0; }, -2},
    {"SplitAmountOfAPart",
     [](TParsedTransaction& t) {
         t.SetSplitPart(true);
         t.SetSplitAmount(-2);
     },
     [](const TParsedTransaction& t) { return t.SplitAmount() == -2; }, -12.5},
    {"ZeroSplitAmountOfAPart",
     [](TParsedTransaction& t) {
         t.SetSplitPart(true);
         t.SetSplitAmount(0);
     },
     [](const TParsedTransaction& t) { return t.SplitAmount() == 0 && !std::signbit(t.SplitAmount()); },
     -12.5},
    {"SideBlock", [](TParsedTransaction& t) { t.SetAddress("1 Main St"); },
     [](const TParsedTransaction& t) { return t.Address() == "1 Main St"; }, -12.5},
    {"SplitParts",
     [](TParsedTransaction& t) {
         // The part is made on t's own account and is not deleted here.
         auto* part = new TParsedTransaction(t.Account());
         part->SetSplitAmount(-5);
         t.AddSplitTransaction(part);
     },
     [](const TParsedTransaction& t) {
         return t.GetSplit().size() == 1 && t.GetSplit()[0]->SplitAmount() == -5;
     },
     -12.5},
    {"SplitPartsThenSideBlock",
     [](TParsedTransaction& t) {
         t.AddSplitTransaction(new TParsedTransaction(t.Account()));
         t.SetAddress("1 Main St");
     },
     [](const TParsedTransaction& t) { return t.GetSplit().size() == 1 && t.Address() == "1 Main St"; },
     -12.5},
    {"BalanceAgain", [](TParsedTransaction& t) { t.SetBalance(0); },
     [](const TParsedTransaction& t) { return !std::signbit(t.Balance()); }, -12.5, 0},
};

class RecordGrowth : public EngineTest, public ::testing::WithParamInterface<RecordStep> {};

TEST_P(RecordGrowth, RecordValuesReadBackAfterAnyOther) {
    const RecordStep& step = GetParam();
    TParsedAccount* A = new TParsedAccount("f.ofx");
    // Each step runs on two records that differ only in whether a cleared mark comes before the
    // check number and reference. This way the step meets both fill orders of the record.
    for (bool clearedFirst : {false, true}) {
        SCOPED_TRACE(clearedFirst ? "cleared mark first" : "reference first");
        // A fresh transaction each round. The first round's record is not deleted.
        auto* t = new TParsedTransaction(A);
        t->SetAmountOut(12.5);
        if (clearedFirst) t->SetCleared("R");
        t->SetCheckNum("1042");
        t->SetReference("FIT 20240105");
        t->SetTransType("DEBIT");
        t->SetRow(7);
        t->SetBalance(100);
        step.set(*t);
        EXPECT_TRUE(step.holds(*t));
        EXPECT_EQ(t->Amount(), step.amount);
        EXPECT_EQ(t->CheckNum(), "1042");
        EXPECT_EQ(t->Reference(), "FIT 20240105");
        EXPECT_EQ(t->TransType(), "DEBIT");
        EXPECT_EQ(t->Row(), 7);
        EXPECT_EQ(t->Balance(), step.balance);
        // The old mark "R" must survive only when the row's step does not set a cleared mark of
        // its own.
        if (clearedFirst && !step.setsCleared) {
            EXPECT_EQ(t->Cleared(), "R");
        }
        // Money out is 12.5, or 2 after MoneyOutAgain, and must never read as -0.
        EXPECT_FALSE(std::signbit(t->AmountOut()));
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, RecordGrowth, ::testing::ValuesIn(kRecordSteps), RowName());

// The cleared mark and the investment action share one field: the one set second waits in
// the side block, and emptying either never brings back an old value of the other.
struct SharedTextCase {
    const char* name;
    // The values are applied in order; 'C' calls SetCleared, anything else calls
    // SetInvestmentAction.
    std::vector<std::pair<char, const char*>> sets;  // 'C' cleared, 'A' action
    const char* cleared;
    const char* action;
};
// ClearedEmptiedThenAction: X is emptied, BUY is set, then c, so both read their last value.
// ActionMovesIntoTheFreedField: after X, OLD, empty, NEW and empty, both read "", so neither old
// value comes back. EmptyTakesNoField: an empty action is set first, and X and SELL still both
// read back.
const SharedTextCase kSharedTextCases[] = {
    {"ClearedThenAction", {{'C', "X"}, {'A', "BUY"}}, "X", "BUY"},
    {"ActionThenCleared", {{'A', "BUY"}, {'C', "*"}}, "*", "BUY"},
    {"ClearedEmptiedThenAction", {{'C', "X"}, {'C', ""}, {'A', "BUY"}, {'C', "c"}}, "c", "BUY"},
    {"ActionMovesIntoTheFreedField", {{'C', "X"}, {'A', "OLD"}, {'C', ""}, {'A', "NEW"}, {'A', ""}}, "", ""},
    {"ClearedAgainInItsField", {{'C', "X"}, {'A', "BUY"}, {'C', "R"}}, "R", "BUY"},
    {"EmptyTakesNoField", {{'A', ""}, {'C', "X"}, {'A', "SELL"}}, "X", "SELL"},
};

class SharedText : public EngineTest, public ::testing::WithParamInterface<SharedTextCase> {};

TEST_P(SharedText, EachTextKeepsItsLastValue) {
    const SharedTextCase& c = GetParam();
    TParsedTransaction t;
    for (const auto& [which, value] : c.sets) {
        if (which == 'C')
            t.SetCleared(value);
        else
            t.SetInvestmentAction(value);
    }
    EXPECT_EQ(t.Cleared(), c.cleared);
    EXPECT_EQ(t.InvestmentAction(), c.action);
}

INSTANTIATE_TEST_SUITE_P(Rows, SharedText, ::testing::ValuesIn(kSharedTextCases), RowName());

TEST_F(EngineTest, DateSetsInitiatedDateOnceAndExtendsAccountDates) {
    // SetDate sets the initiated date only while none is set. The first date 45000 stays when
    // 45010 follows.
    TParsedAccount* A = new TParsedAccount("f.ofx");
    auto* t = new TParsedTransaction(A);
    t->SetDate(45000);
    EXPECT_EQ(t->InitiatedDate(), 45000);
    t->SetDate(45010);
    EXPECT_EQ(t->InitiatedDate(), 45000);
    // The old date stays counted until a refresh.
    EXPECT_EQ(A->MinDate(), 45000);
    EXPECT_EQ(A->MaxDate(), 45010);
}

// Settle, trade and initiated dates equal to the posted date keep their value when the
// posted date changes afterwards; 0 stays 0, -0 stays -0, except that an initiated date
// of 0 takes the new posted date.
struct OtherDatesCase {
    // posted is the first date, other is the settle, trade and initiated value, and laterPosted is
    // the date set afterwards.
    const char* name;
    double posted, other, laterPosted;
};
// ZeroWhilePostedIsZero leaves settle and trade at 0, and the initiated date takes 45010.
// MinusZero keeps -0 in settle and trade. Since -0.0 == 0 holds, its initiated date is expected to
// take the later posted 0 with a positive sign.
const OtherDatesCase kOtherDatesCases[] = {
    {"SameAsPosted", 45000, 45000, 45010},  {"Different", 45000, 44990, 45010},
    {"ZeroWhilePostedIsZero", 0, 0, 45010}, {"ZeroBesidePosted", 45000, 0, 45010},
    {"MinusZero", 45000, -0.0, 0},          {"PostedMovesToIt", 45000, 45010, 45010},
};

class OtherDates : public EngineTest, public ::testing::WithParamInterface<OtherDatesCase> {};

TEST_P(OtherDates, KeepTheirValueWhenThePostedDateMoves) {
    const OtherDatesCase& c = GetParam();
    // Each row runs twice; setting a ticker first makes the dates be set with the side block
    // already present.
    for (bool withSideBlock : {false, true}) {
        TParsedTransaction t;
        if (withSideBlock) t.SetTicker("SIDE");
        t.SetDate(c.posted);
        t.SetSettleDate(c.other);
        t.SetTradeDate(c.other);
        t.SetInitiatedDate(c.other);
        t.SetDate(c.laterPosted);
        // The zero test also matches -0.0, so a negative-zero initiated date expects the later
        // posted date.
        const double initiated = c.other == 0 ? c.laterPosted : c.other;
        for (auto [got, want] : {std::pair{t.SettleDate(), c.other}, std::pair{t.TradeDate(), c.other},
                                 std::pair{t.InitiatedDate(), initiated}}) {
            EXPECT_EQ(got, want) << withSideBlock;
            // Equality treats 0 and -0 as equal, so the sign is compared separately.
            EXPECT_EQ(std::signbit(got), std::signbit(want)) << withSideBlock;
        }
        EXPECT_EQ(t.Date(), c.laterPosted);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, OtherDates, ::testing::ValuesIn(kOtherDatesCases), RowName());

TEST_F(EngineTest, FieldCopiesMadeBySetters) {
    TParsedTransaction t;
    // The payee is copied into the mapped payee. Changing the mapped payee afterwards leaves the
    // payee unchanged.
    t.SetPayee("ACME");
    EXPECT_EQ(t.MappedPayee(), "ACME");
    t.SetMappedPayee("Acme Inc");
    EXPECT_EQ(t.Payee(), "ACME");
    // SetRawCategory also fills the plain category and makes HasCategory true.
    t.SetRawCategory("Food:Groceries");
    EXPECT_EQ(t.RawJustCategory(), "Food:Groceries");
    EXPECT_TRUE(t.HasCategory());
}

struct TextCase {
    const char* name;
    const char *payee, *memo, *ref2, *rawClass, *rawTag;
    // The expected description, notes, notes without category and class-or-tag text for the five
    // inputs.
    const char *description, *notes, *notesWithoutCategory, *classTag;
};

// Description is the payee, or the memo when there is no payee. Notes are the memo, plus a space
// and the second reference when it is set: "groceries R2". Notes without category are "payee:
// memo", or whichever of the two is set. In NotesTrimControls the tab and \r\n are gone from the
// notes, giving "memo  ref", while the description keeps the raw memo. A class wins over a tag.
const TextCase kTextCases[] = {
    {"PayeeAndMemo", "ACME", "groceries", "", "", "", "ACME", "groceries", "ACME: groceries", ""},
    {"PayeeOnly", "ACME", "", "", "", "", "ACME", "", "ACME", ""},
    {"MemoOnly", "", "groceries", "R2", "", "", "groceries", "groceries R2", "groceries", ""},
    {"Neither", "", "", "", "", "", "", "", "", ""},
    {"NotesTrimControls", "", "\t memo ", "ref\r\n", "", "", "\t memo ", "memo  ref", "\t memo ", ""},
    {"ReferenceOnlyNotes", "", "", "R2", "", "", "", "R2", "", ""},
    {"ClassWins", "", "", "", "Biz", "Tag1", "", "", "", "Biz"},
    {"TagWhenNoClass", "", "", "", "", "Tag1", "", "", "", "Tag1"},
};

class TextRule : public EngineTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(TextRule, DerivedTexts) {
    const TextCase& c = GetParam();
    TParsedTransaction t;
    t.SetPayee(c.payee);
    t.SetMemo(c.memo);
    t.SetReference2(c.ref2);
    t.SetRawClass(c.rawClass);
    // SetRawTag does not touch the transaction (see the touched table), but the tag still feeds
    // GetClassTag.
    t.SetRawTag(c.rawTag);
    EXPECT_EQ(t.GetDescription(), c.description);
    // For these rows the original description equals the derived one.
    EXPECT_EQ(t.GetDescriptionOriginal(), c.description);
    EXPECT_EQ(t.GetNotes(), c.notes);
    EXPECT_EQ(t.GetNotesWithoutCategory(), c.notesWithoutCategory);
    EXPECT_EQ(t.GetClassTag(), c.classTag);
}

INSTANTIATE_TEST_SUITE_P(Texts, TextRule, ::testing::ValuesIn(kTextCases), RowName());

struct StoredTextCase {
    const char* name;
    std::string first, second;      // assigned in turn; a "second" of "" with a slice takes a piece
    size_t sliceFrom, sliceLength;  // of the first value instead, read back from the field
};

// Longer than the inline bytes, so a memo set from it takes stored room rather than inline room.
const std::string kLong = "a memo long enough to leave the inline bytes";
// The rows cover every move between empty, inline and stored text, in both directions. A slice of
// the memo's own bytes is set back into it: 30 bytes from index 2 stay stored, and 4 bytes from
// index 9 go inline. Embedded NUL bytes are kept by giving an explicit length of 9. A 300000-byte
// text gets a block of its own.
const StoredTextCase kStoredTextCases[] = {
    {"EmptyStaysEmpty", "", "", 0, 0},
    {"InlineToInline", "abc", "xyz1234", 0, 0},
    {"InlineToStored", "abc", kLong, 0, 0},
    {"StoredToShorterStored", kLong, "a shorter stored memo", 0, 0},
    {"StoredToLongerStored", "a shorter stored memo", kLong, 0, 0},
    {"StoredToInline", kLong, "1234567", 0, 0},
    {"StoredToEmpty", kLong, "", 0, 0},
    {"SliceOfItselfStored", kLong, "", 2, 30},
    {"SliceOfItselfInline", "abcdefg", "", 1, 3},
    {"StoredSliceGoesInline", kLong, "", 9, 4},
    {"EmbeddedNulKept", std::string("a\0b\0c\0d\0e", 9), std::string("\0", 1), 0, 0},
    {"BigTextOwnBlock", std::string(300000, 'm'), "after", 0, 0},
};

class StoredText : public EngineTest, public ::testing::WithParamInterface<StoredTextCase> {};

// A field keeps exactly the bytes last given, also when they come from the field itself,
// and never disturbs its neighbours' texts.
TEST_P(StoredText, KeepsTheLastValue) {
    const StoredTextCase& c = GetParam();
    TParsedTransaction t;
    // The memo sits between two long neighbours, so any write past its own room would show in
    // their values.
    t.SetPayee(kLong + " (payee)");
    t.SetMemo(c.first);
    t.SetReference(kLong + " (reference)");
    EXPECT_EQ(t.Memo(), c.first);
    const bool slice = c.sliceLength > 0;
    const std::string expected = slice ? c.first.substr(c.sliceFrom, c.sliceLength) : c.second;
    // The argument points into the memo's own storage, which the setter must read before it
    // replaces the value.
    if (slice)
        t.SetMemo(t.Memo().substr(c.sliceFrom, c.sliceLength));
    else
        t.SetMemo(c.second);
    EXPECT_EQ(t.Memo(), expected);
    EXPECT_EQ(t.Payee(), kLong + " (payee)");
    EXPECT_EQ(t.Reference(), kLong + " (reference)");
    // FMemo is assigned directly; the memo getter must then read the directly assigned value, the
    // same storage the setter uses.
    t.FMemo = c.first;  // written directly: the same storage
    EXPECT_EQ(t.Memo(), c.first);
}

INSTANTIATE_TEST_SUITE_P(Rows, StoredText, ::testing::ValuesIn(kStoredTextCases), RowName());

// A stored text is never written again, so another field takes it where it lies (a split
// part and its parent share their date text), and a new value gets room of its own.
TEST_F(EngineTest, StoredTextsAreSharedNotCopied) {
    auto* A = new TParsedAccount("shared.qif");
    auto* parent = new TParsedTransaction(A);
    const std::string date = "12/18/2020 (as the file wrote it)";
    parent->SetRawDate(date);
    auto* part = new TParsedTransaction(A);
    // The part's raw date is set from the parent's stored text. The equal data pointers below show
    // that no copy was made.
    part->SetRawDate(parent->RawDate());
    // A substring of a stored text is also taken where it lies: the memo points at the start of
    // the parent's date.
    part->SetMemo(parent->RawDate().substr(0, 10));
    EXPECT_EQ(part->RawDate().data(), parent->RawDate().data());
    EXPECT_EQ(part->Memo().data(), parent->RawDate().data());
    parent->SetRawDate("01/02/2021 (shorter)");  // not written over the shared one
    EXPECT_EQ(part->RawDate(), date);
    EXPECT_EQ(part->Memo(), "12/18/2020");
    EXPECT_EQ(parent->RawDate(), "01/02/2021 (shorter)");

    // A short text met again (a payee of many records) is kept once; a long one each time.
    std::string payee = "Corner Grocery #12";
    parent->SetPayee(payee);
    part->SetPayee(std::string(payee));
    EXPECT_EQ(part->Payee().data(), parent->Payee().data());
    payee[0] = 'c';
    EXPECT_EQ(parent->Payee(), "Corner Grocery #12");
    // A 100-byte memo set twice gets two separate copies.
    const std::string memo(100, 'm');
    parent->SetMemo(memo);
    part->SetMemo(std::string(memo));
    EXPECT_NE(part->Memo().data(), parent->Memo().data());
    EXPECT_EQ(part->Memo(), memo);
}

// Texts live until the last transaction goes: freeing others leaves them readable, and a
// model emptied and filled again starts with fresh texts.
TEST_F(EngineTest, TextsStayUntilTheLastTransactionGoes) {
    auto* A = new TParsedAccount("texts.ofx");
    std::vector<std::unique_ptr<TParsedTransaction>> owned;
    // Four thousand transactions with distinct memos, so many texts are stored before anything is
    // freed.
    for (int i = 0; i < 4000; ++i) {
        owned.emplace_back(new TParsedTransaction(A));
        owned.back()->SetMemo("memo number " + std::to_string(i) + " of a long statement");
    }
    // The last one is released before the others are freed, so its memo must still read back
    // afterwards.
    TParsedTransaction* last = owned.back().release();
    FreeTransactions(owned);
    EXPECT_EQ(last->Memo(), "memo number 3999 of a long statement");
    delete last;
    // With every transaction gone, a new memo is stored afresh and must read back whole.
    auto* again = new TParsedTransaction(A);
    again->SetMemo("memo of the next statement, stored afresh");
    EXPECT_EQ(again->Memo(), "memo of the next statement, stored afresh");
}

// Texts that lie in the kept statement are referred to there: they read the same after the
// loader lets the statement go, a later text never writes into it, and the statement goes
// with the last transaction, or at once when no text refers to it.
TEST_F(EngineTest, TextsReferredToInTheKeptStatement) {
    const std::string original = "MEMO FROM THE STATEMENT|payee of the record|20240105120000";
    auto statement = std::make_shared<std::string>(original);
    std::weak_ptr<std::string> watch = statement;
    const std::string_view text = *statement;
    // While the statement is kept, texts set from views into it refer to it instead of being
    // copied. It stays alive as long as such a text exists.
    KeepSourceText(statement, text);
    auto* A = new TParsedAccount("kept.ofx");
    auto* t = new TParsedTransaction(A);
    // 23 characters give the memo, 19 from index 24 give the payee, and the rest from index 44
    // gives the raw date.
    t->SetMemo(text.substr(0, 23));
    t->SetPayee(text.substr(24, 19));
    t->SetRawDate(text.substr(44));
    auto* part = new TParsedTransaction(A);
    // The part shares t's date text, so the part also refers to the statement.
    part->SetRawDate(t->RawDate());
    EndSourceText();
    statement.reset();
    // The loader's own reference is gone, so only the kept texts hold the statement now.
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(t->Memo(), "MEMO FROM THE STATEMENT");
    EXPECT_EQ(t->Payee(), "payee of the record");
    EXPECT_EQ(part->RawDate(), "20240105120000");
    t->SetMemo("a shorter memo");  // fits the old text's length: still not written over it
    EXPECT_EQ(t->Memo(), "a shorter memo");
    EXPECT_EQ(*watch.lock(), original);
    // Deleting the part does not free the statement, because t still refers to it.
    delete part;
    EXPECT_FALSE(watch.expired());
    // Deleting the last transaction that refers to it frees the statement.
    delete t;
    EXPECT_TRUE(watch.expired());

    auto unused = std::make_shared<std::string>(original);
    std::weak_ptr<std::string> unusedWatch = unused;
    KeepSourceText(unused, *unused);
    // A transaction exists, but no text refers to the statement, so the statement goes as soon as
    // the caller lets it go.
    new TParsedTransaction(A);
    EndSourceText();
    unused.reset();
    EXPECT_TRUE(unusedWatch.expired());
}

TEST_F(EngineTest, AccountValuesWithoutAccountAreEmpty) {
    // With no account, every account value reads as an empty text or 0.
    TParsedTransaction t;
    EXPECT_EQ(t.GetAccountName(), "");
    EXPECT_EQ(t.GetAccountID(), "");
    EXPECT_EQ(t.GetBankID(), "");
    EXPECT_EQ(t.GetBranchID(), "");
    EXPECT_EQ(t.GetAccountRawType(), "");
    EXPECT_EQ(t.GetAccountType(), 0);
    EXPECT_EQ(t.GetCurrency(), "");
    EXPECT_EQ(t.GetIntuBID(), "");
    EXPECT_EQ(t.GetFinancialOrganization(), "");
    EXPECT_EQ(t.GetFinancialOrganizationID(), "");
    EXPECT_EQ(t.GetFileName(), "");
    EXPECT_EQ(t.GetAccountBalance(), 0);
    EXPECT_EQ(t.GetParentAccountName(), "");
    EXPECT_EQ(t.GetParentAccountID(), "");
    EXPECT_EQ(t.GetParentAccountType(), "");
}

TEST_F(EngineTest, AccountValuesComeFromAccountAndParent) {
    TParsedAccount* A = new TParsedAccount("stmt.ofx");
    // Every value is set on the account, and the transaction's getters must hand them through.
    A->SetAccountName("Main");
    A->SetAccountID("123");
    A->SetSubAccountID("9");
    A->SetBankID("B1");
    A->SetBranchID("BR");
    A->SetAccountRawType("CHECKING");
    A->SetAccountType(1);
    A->SetCurrency("USD");
    A->SetIntuBID("77");
    A->SetFinancialOrganization("Bank");
    A->SetFinancialOrganizationID("BK");
    A->SetBalance(12.5);
    auto* t = new TParsedTransaction(A);
    EXPECT_EQ(t->GetAccountName(), "Main");
    // The account ID joins the ID and sub-account ID with a dash: "123" and "9" give "123-9".
    EXPECT_EQ(t->GetAccountID(), "123-9");
    EXPECT_EQ(t->GetBankID(), "B1");
    EXPECT_EQ(t->GetBranchID(), "BR");
    EXPECT_EQ(t->GetAccountRawType(), "CHECKING");
    EXPECT_EQ(t->GetAccountType(), 1);
    EXPECT_EQ(t->GetCurrency(), "USD");
    EXPECT_EQ(t->GetIntuBID(), "77");
    EXPECT_EQ(t->GetFinancialOrganization(), "Bank");
    EXPECT_EQ(t->GetFinancialOrganizationID(), "BK");
    EXPECT_EQ(t->GetFileName(), "stmt.ofx");
    EXPECT_EQ(t->GetAccountBalance(), 12.5);
    // No parent account is assigned yet, so the parent name is empty.
    EXPECT_EQ(t->GetParentAccountName(), "");

    // The parent comes from AssignParentAccount with a label and file. Its values are then read
    // through the transaction.
    TParsedAccount* P = A->AssignParentAccount("Parent", "p.ofx");
    P->SetAccountID("P1");
    P->SetSubAccountID("S");  // not joined for the parent
    P->SetAccountRawType("INVESTMENT");
    EXPECT_EQ(t->GetParentAccountName(), "Parent");
    // The parent's sub-account ID "S" is not appended: the parent ID reads "P1".
    EXPECT_EQ(t->GetParentAccountID(), "P1");
    EXPECT_EQ(t->GetParentAccountType(), "INVESTMENT");
}

TEST_F(EngineTest, SwitchAccountMovesTouchesAndIgnoresNull) {
    TParsedAccount* A = new TParsedAccount("a");
    TParsedAccount* B = new TParsedAccount("b");
    auto* t = new TParsedTransaction(A);
    auto* u = new TParsedTransaction(A);

    // A null account returns null, does not touch, and leaves the account unchanged.
    EXPECT_EQ(t->SwitchAccount(nullptr), nullptr);
    EXPECT_FALSE(t->isTouched());
    EXPECT_EQ(t->Account(), A);

    EXPECT_EQ(t->SwitchAccount(A), A);  // own account: touched, no list change
    EXPECT_TRUE(t->isTouched());
    // Switching to its own account keeps the list and its order {t, u}.
    EXPECT_EQ(A->Transactions(), (std::vector<TParsedTransaction*>{t, u}));

    // Moving to B removes t from A's list and adds it to B's.
    EXPECT_EQ(t->SwitchAccount(B), B);
    EXPECT_EQ(t->Account(), B);
    EXPECT_EQ(A->Transactions(), (std::vector<TParsedTransaction*>{u}));
    EXPECT_EQ(B->Transactions(), (std::vector<TParsedTransaction*>{t}));
}

TEST_F(EngineTest, SwitchToNamedAccountAfterRemovalChangesNoList) {
    // RemoveTransaction keeps the transaction's account; that account is still the
    // current one, so switching or assigning to it touches and lists nothing.
    TParsedAccount* A = new TParsedAccount("a");
    A->SetAccountName("Main");
    auto* t = new TParsedTransaction(A);
    auto* u = new TParsedTransaction(A);
    // t leaves A's list but still names A as its account.
    A->RemoveTransaction(t);
    ASSERT_EQ(t->Account(), A);
    t->SetNotTouched();

    // Switching to A touches t but does not list it again: A still holds only u.
    EXPECT_EQ(t->SwitchAccount(A), A);
    EXPECT_TRUE(t->isTouched());
    EXPECT_EQ(A->Transactions(), (std::vector<TParsedTransaction*>{u}));

    t->SetNotTouched();
    // "Main" matches A's account name, so A is returned without being listed again.
    EXPECT_EQ(t->AssignAccount("Main", "x"), A);
    EXPECT_TRUE(t->isTouched());
    EXPECT_EQ(A->Transactions(), (std::vector<TParsedTransaction*>{u}));
    EXPECT_EQ(t->Account(), A);

    // Another account is a change: the transaction is listed there.
    TParsedAccount* B = new TParsedAccount("b");
    EXPECT_EQ(t->SwitchAccount(B), B);
    EXPECT_EQ(B->Transactions(), (std::vector<TParsedTransaction*>{t}));
    EXPECT_EQ(A->Transactions(), (std::vector<TParsedTransaction*>{u}));
}

TEST_F(EngineTest, AssignAccountMatchesLabelExactly) {
    TParsedAccount* A = new TParsedAccount("a");
    A->SetAccountName("Main");
    A->SetAccountID("1");
    auto* t = new TParsedTransaction();
    // The label "Main:1" is name and ID joined by a colon and matches A.
    EXPECT_EQ(t->AssignAccount("Main:1", "x"), A);
    EXPECT_EQ(t->Account(), A);
    EXPECT_TRUE(t->isTouched());

    // Letter case counts: a new account is made, and the transaction moves there.
    TParsedAccount* B = t->AssignAccount("main:1", "x");
    EXPECT_NE(B, A);
    EXPECT_EQ(A->TransactionCount(), 0u);
    EXPECT_EQ(B->Transactions(), (std::vector<TParsedTransaction*>{t}));
    EXPECT_EQ(B->FileName(), "x");
    // The case-different label made one new account, for two in all.
    EXPECT_EQ(Accounts().size(), 2u);
}

struct AssignLabelCase {
    const char* name;
    const char* label;
    const char* expectedLabel;
};

// A created account carries the searched label, so the next search finds it.
const AssignLabelCase kAssignLabelCases[] = {
    {"Name", "Checking", "Checking"},
    {"NameAndId", "Visa:4321", "Visa:4321"},
    {"Default", "Default", "Default"},
};

class AssignAccountLabel : public EngineTest, public ::testing::WithParamInterface<AssignLabelCase> {};

TEST_P(AssignAccountLabel, SecondSearchFindsCreatedAccount) {
    const AssignLabelCase& c = GetParam();
    // The first transaction makes the account; the second must find that same account, not make
    // another.
    auto* t1 = new TParsedTransaction(c.label, "f.qif");
    auto* t2 = new TParsedTransaction(c.label, "f.qif");
    EXPECT_EQ(t1->Account(), t2->Account());
    EXPECT_EQ(Accounts().size(), 1u);
    EXPECT_EQ(t1->Account()->AccountLabel(), c.expectedLabel);
    EXPECT_EQ(t1->Account()->TransactionCount(), 2u);

    TParsedAccount* owner = new TParsedAccount("o");
    // A parent search with the same label finds the created account as well.
    EXPECT_EQ(owner->AssignParentAccount(c.label, "p"), t1->Account());
    EXPECT_EQ(owner->ParentAccount(), t1->Account());
}

INSTANTIATE_TEST_SUITE_P(Labels, AssignAccountLabel, ::testing::ValuesIn(kAssignLabelCases), RowName());

TEST_F(EngineTest, DestroyButKeepAccountLeavesDatesAndNoDanglingEntry) {
    TParsedAccount* A = new TParsedAccount("a");
    auto* t = new TParsedTransaction(A);
    auto* u = new TParsedTransaction(A);
    t->SetDate(45000);
    u->SetDate(45005);
    // Removes u from A's list, but the dates u added stay in A's range.
    u->DestroyButKeepAccount();
    EXPECT_EQ(A->MinDate(), 45000);
    EXPECT_EQ(A->MaxDate(), 45005);  // the account's dates were not refreshed
    EXPECT_EQ(A->Transactions(), (std::vector<TParsedTransaction*>{t}));
    // Stopping the engine frees t once and never reaches u again (ASan checks).
}

}  // namespace

// Outside the unnamed namespace, unlike the tests above.
TEST_F(EngineTest, ValuesFewTransactionsCarryReadEmptyUntilSet) {
    TParsedTransaction t;
    EXPECT_EQ(t.SecurityName(), "");
    EXPECT_EQ(t.Quantity(), 0);
    EXPECT_EQ(t.MappedPayee(), "");
    // Unlike the amount sides set by SetAmount, a quantity of -0.0 keeps its negative sign.
    t.SetQuantity(-0.0);  // a negative zero is kept: it prints as "-0.00"
    EXPECT_TRUE(std::signbit(t.Quantity()));
    t.SetPayee("ACME");
    EXPECT_EQ(t.MappedPayee(), "ACME");  // follows the payee
    t.SetMappedPayee("Acme Stores");
    t.SetPayee("ACME 2");
    EXPECT_EQ(t.MappedPayee(), "ACME 2");  // a new payee resets the mapping
    t.SetMappedPayee("Acme Stores");
    // A direct write to FPayee bypasses the setter and leaves the mapped payee alone.
    t.FPayee = "written directly";
    EXPECT_EQ(t.MappedPayee(), "Acme Stores");
    // The direct write does not fill the plain category. Only SetRawCategory does.
    t.FRawCategory = "Food";  // written directly: the plain category stays unset
    EXPECT_EQ(t.RawJustCategory(), "");
    t.SetRawCategory("Rent");
    EXPECT_EQ(t.RawJustCategory(), "Rent");
}

// Transactions come from pooled chunks: many of them, freed in any order and made again,
// keep their own values, and stopping the model frees what is left (the sanitizer build
// reports any leak or use after free).
TEST_F(EngineTest, ManyTransactionsFreedAndMadeAgainKeepTheirValues) {
    auto* A = new TParsedAccount("pool.ofx");
    std::vector<TParsedTransaction*> ts;
    // Each transaction gets its row and a long payee. Multiples of 3 also get a security name, and
    // multiples of 5 get one split part worth i.
    auto make = [&](int i) {
        auto* T = new TParsedTransaction(A);
        T->SetRow(i);
        T->SetPayee("payee " + std::to_string(i) + " with a text too long for the inline buffer");
        if (i % 3 == 0) T->SetSecurityName("security " + std::to_string(i));
        if (i % 5 == 0) {
            auto* part = new TParsedTransaction(A);
            part->SetSplitAmount(i);
            T->AddSplitTransaction(part);
        }
        return T;
    };
    for (int i = 0; i < 3000; ++i) ts.push_back(make(i));
    // Every even index is deleted, freeing half the transactions in an order spread across the
    // pool.
    for (size_t i = 0; i < ts.size(); i += 2) {
        delete ts[i];
        ts[i] = nullptr;
    }
    // Remade with their old index, so every slot expects the same values as before.
    for (size_t i = 0; i < ts.size(); i += 2) ts[i] = make(static_cast<int>(i));
    for (size_t i = 0; i < ts.size(); ++i) {
        const int row = static_cast<int>(i);
        ASSERT_EQ(ts[i]->Row(), row);
        ASSERT_EQ(ts[i]->Payee(),
                  "payee " + std::to_string(i) + " with a text too long for the inline buffer");
        ASSERT_EQ(ts[i]->SecurityName(), i % 3 == 0 ? "security " + std::to_string(i) : "");
        // Remade even multiples of 5 got a new part. Odd multiples of 5 keep their original part.
        ASSERT_EQ(ts[i]->Split().size(), i % 5 == 0 ? 1u : 0u);
        if (i % 5 == 0) {
            ASSERT_EQ(ts[i]->GetSplitAmounts(0), row);
        }
    }
    // 3000 transactions and 600 parts, plus 300 parts of the remade ones (a freed parent
    // leaves its parts to the account).
    EXPECT_EQ(A->TransactionCount(), 3900u);
    // ts.back() is index 2999, which is odd, so it survived the earlier deletes. It leaves the
    // account without being freed here.
    ts.back()->DestroyButKeepAccount();
    auto* loose = new TParsedTransaction();  // outlives the model: its slot stays valid
    loose->SetSecurityName("kept");
    // Stopping the model with loose still alive; its security name must read back after the stop.
    ParsedTransactionStop();
    EXPECT_EQ(loose->SecurityName(), "kept");
    delete loose;
    ParsedTransactionStart();
    // After the restart an account is made again, because the old one was freed with the account
    // list.
    A = new TParsedAccount("again.ofx");  // the account list freed the first one
    TParsedTransaction* fresh = make(10);
    EXPECT_EQ(fresh->Row(), 10);
    // 10 is not a multiple of 3, so no security name is set. It is a multiple of 5, so one part is
    // added.
    EXPECT_EQ(fresh->SecurityName(), "");
    EXPECT_EQ(fresh->Split().size(), 1u);
}
