// Accounts: identity and labels, type codes, running balances, earliest and latest
// dates, the global list, and who frees what.
#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/Clock.h"
#include "platform/Locale.h"

using namespace tessaline;

namespace {

using tessaline::PrintTo;  // table rows print as their names

// A transaction that records its destruction.
struct Probe : TParsedTransaction {
    // Passing A to the base constructor puts the probe in A's list, as any transaction made this
    // way is. The log is not owned and must outlive every probe that writes to it.
    Probe(TParsedAccount* A, int id, std::vector<int>* log) : TParsedTransaction(A), id(id), log(log) {}
    // The id is pushed before the base destructor runs, so the log records the order in which
    // transactions are freed, whoever frees them.
    ~Probe() override { log->push_back(id); }
    int id;
    std::vector<int>* log;
};

// A list ID is "A", the number of accounts alive at the moment of creation, a dash and the tick.
// With a, b and c alive, c gets A3. After a is freed two remain, so d is again the third and also
// gets A3: IDs are not unique over time.
TEST_F(EngineTest, ListIdCountsLiveAccountsAndTick) {
    platform::SetFixedTick(1234);
    TParsedAccount* a = new TParsedAccount("a");
    EXPECT_EQ(a->ListID(), "A1-1234");
    new TParsedAccount("b");
    TParsedAccount* c = new TParsedAccount("c");
    EXPECT_EQ(c->ListID(), "A3-1234");
    delete a;
    EXPECT_EQ((new TParsedAccount("d"))->ListID(), "A3-1234");
    // The tick is unfixed again so that later tests read the real clock.
    platform::SetFixedTick(std::nullopt);
}

// The equality with {a} also shows that the fixture starts each test with no registered accounts
// and that the constructor registers the new one.
TEST_F(EngineTest, NewAccountIsEmptyAndRegistered) {
    TParsedAccount* a = new TParsedAccount("file.ofx");
    EXPECT_EQ(a->FileName(), "file.ofx");
    EXPECT_EQ(a->ParentAccount(), nullptr);
    EXPECT_EQ(a->AccountType(), 0);
    EXPECT_EQ(a->Balance(), 0);
    EXPECT_FALSE(a->HasTransactions());
    EXPECT_EQ(a->MinDate(), 0);
    EXPECT_EQ(a->MaxDate(), 0);
    EXPECT_EQ(a->AccountLabel(), "Default");
    EXPECT_EQ(Accounts(), (std::vector<TParsedAccount*>{a}));
}

// One row of the label rule; name is what RowName() prints for the row.
struct LabelCase {
    const char* name;
    const char *accountName, *id, *rawType;
    const char* label;
};

// The label takes "name:id" when both are set, otherwise the id, then the name, then the raw type,
// and "Default" when all three are empty.
const LabelCase kLabelCases[] = {
    {"NameAndId", "Main", "123", "CHECKING", "Main:123"},
    {"IdOnly", "", "123", "CHECKING", "123"},
    {"NameOnly", "Main", "", "CHECKING", "Main"},
    {"RawTypeOnly", "", "", "CHECKING", "CHECKING"},
    {"Nothing", "", "", "", "Default"},
};

class AccountLabelRule : public EngineTest, public ::testing::WithParamInterface<LabelCase> {};

// Both the static GetAccountLabel and the instance AccountLabel are checked against the same row,
// so the two must follow one rule.
TEST_P(AccountLabelRule, Label) {
    const LabelCase& c = GetParam();
    EXPECT_EQ(TParsedAccount::GetAccountLabel(c.accountName, c.id, c.rawType), c.label);
    TParsedAccount* a = new TParsedAccount("f");
    a->SetAccountName(c.accountName);
    a->SetAccountID(c.id);
    // A sub-account ID is set in every row, and no expected label contains it.
    a->SetSubAccountID("SUB");  // takes no part
    a->SetAccountRawType(c.rawType);
    EXPECT_EQ(a->AccountLabel(), c.label);
}

INSTANTIATE_TEST_SUITE_P(Labels, AccountLabelRule, ::testing::ValuesIn(kLabelCases), RowName());

// One row of the ID rule: the inputs, then the expected GetAccountID and QBJAccountName.
struct IdCase {
    const char* name;
    const char *accountName, *id, *subId;
    const char *accountId, *qbj;
};

// The rows give these rules. GetAccountID joins the ID and sub-ID with "-" only when both are set
// and differ, and "123"/"123" collapses to "123". A sub-ID alone is used as is. QBJAccountName
// upper-cases the name and adds "#" and the plain ID when both exist. It ignores the sub-ID, so
// "SubOnly" gives "".
const IdCase kIdCases[] = {
    {"IdOnly", "", "123", "", "123", "123"},
    {"SubEqualsId", "", "123", "123", "123", "123"},
    {"SubOnly", "", "", "77", "77", ""},
    {"BothDiffer", "Main", "123", "77", "123-77", "MAIN#123"},
    {"NameOnly", "Main acct", "", "", "", "MAIN ACCT"},
    {"Nothing", "", "", "", "", ""},
};

class AccountIdRule : public EngineTest, public ::testing::WithParamInterface<IdCase> {};

TEST_P(AccountIdRule, JoinedIdAndQbjName) {
    const IdCase& c = GetParam();
    TParsedAccount* a = new TParsedAccount("f");
    a->SetAccountName(c.accountName);
    a->SetAccountID(c.id);
    a->SetSubAccountID(c.subId);
    EXPECT_EQ(a->GetAccountID(), c.accountId);
    EXPECT_EQ(a->QBJAccountName(), c.qbj);
}

INSTANTIATE_TEST_SUITE_P(Ids, AccountIdRule, ::testing::ValuesIn(kIdCases), RowName());

// FinalAccountType gives the target raw type when one is set, otherwise the raw type, otherwise an
// empty string.
TEST_F(EngineTest, FinalAccountTypePrefersTarget) {
    TParsedAccount* a = new TParsedAccount("f");
    EXPECT_EQ(a->FinalAccountType(), "");
    a->SetAccountRawType("CHECKING");
    EXPECT_EQ(a->FinalAccountType(), "CHECKING");
    a->SetTargetAccountRawType("CCard");
    EXPECT_EQ(a->FinalAccountType(), "CCard");
}

// One row of the type rule: raw text and the code expected from it.
struct TypeCase {
    const char* name;
    const char* raw;
    uint8_t code;
};

// Matching ignores case for ASCII: "debit", "cash" and "creditcard" match in lower case. Where
// text holds two keywords, "VISA CASH" gives 3, not 2, and "SAVING DEBIT" gives 1, not 8, so those
// checks come first. "CREDIT" alone matches nothing ("Line of credit" gives 0), while
// "CREDITUNION" and "CREDITLINE" get their own codes. The last row holds non-ASCII bytes and must
// yield 0.
const TypeCase kTypeCases[] = {
    {"Empty", "", 0},
    {"CreditCardMixedCase", "Credit Card", 2},
    {"Checking", "Checking", 1},
    {"Chequing", "CHEQUING", 1},
    {"Debit", "debit", 1},
    {"CreditUnion", "CREDITUNION", 1},
    {"LineOfCreditHasNoKeyword", "Line of credit", 0},
    {"CreditLine", "CREDITLINE", 7},
    {"Savings", "SAVINGS", 8},
    {"MoneyMarket", "MONEYMRKT", 0},
    {"Investment", "Investment", 4},
    {"Invst", "INVSTMT", 4},
    {"Cash", "cash", 3},
    {"CashBeforeVisa", "VISA CASH", 3},
    {"DebitBeforeSaving", "SAVING DEBIT", 1},
    {"Mastercard", "MasterCard", 2},
    {"AmericanExpress", "American Express", 2},
    {"CCard", "CCARD", 2},
    {"CreditcardOneWord", "creditcard", 2},
    {"NonAsciiNotUpperCased", "\xC3\xA9pargne", 0},
};

class AccountTypeRule : public EngineTest, public ::testing::WithParamInterface<TypeCase> {};

// Only the static mapping is exercised here; no account object is needed.
TEST_P(AccountTypeRule, CodeFromRawType) {
    EXPECT_EQ(TParsedAccount::GetAccountType(GetParam().raw), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Types, AccountTypeRule, ::testing::ValuesIn(kTypeCases), RowName());

// One walk: fromBeginning picks the direction, backwards flips the sign of each amount, and first
// and second are the expected transaction balances.
struct BalanceCase {
    const char* name;
    bool fromBeginning, backwards;
    double first, second;
};

// Trace, start 100, t1 +10, t2 -5. Forward: t1 = 100, t2 = 100 + 10 = 110, or 100 - 10 = 90 when
// backwards. Reverse: t2 = 100 and t1 = 100 - (-5) = 105, or 100 + (-5) = 95 when backwards. So
// the walk's first transaction takes the account balance, and each next one steps by the amount of
// the one before it.
const BalanceCase kBalanceCases[] = {
    {"ForwardAdding", true, false, 100, 110},
    {"ForwardBackwards", true, true, 100, 90},
    {"ReverseWalk", false, false, 105, 100},
    {"ReverseWalkBackwards", false, true, 95, 100},
};

class BalanceRule : public EngineTest, public ::testing::WithParamInterface<BalanceCase> {};

TEST_P(BalanceRule, RunningBalances) {
    const BalanceCase& c = GetParam();
    TParsedAccount* a = new TParsedAccount("f");
    a->SetRawBalance("100");
    auto* t1 = new TParsedTransaction(a);
    auto* t2 = new TParsedTransaction(a);
    t1->SetAmountIn(10);
    t2->SetAmountOut(5);
    // t1 is cleared first so that the final isTouched check shows ApplyBalance marks the
    // transactions it sets.
    t1->SetNotTouched();
    a->ApplyBalance(c.fromBeginning, c.backwards);
    // The account's own balance is the parsed raw text and is not altered by the walk.
    EXPECT_EQ(a->Balance(), 100);
    EXPECT_EQ(t1->Balance(), c.first);
    EXPECT_EQ(t2->Balance(), c.second);
    EXPECT_TRUE(t1->isTouched());
}

INSTANTIATE_TEST_SUITE_P(Walks, BalanceRule, ::testing::ValuesIn(kBalanceCases), RowName());

// The raw balance is parsed on each ApplyBalance, under the locale current at that call. Text that
// does not parse leaves the previous balance in place, and the walk starts from it.
TEST_F(EngineTest, BalanceStartsFromRawTextInCurrentLocale) {
    TParsedAccount* a = new TParsedAccount("f");
    auto* t = new TParsedTransaction(a);
    t->SetAmountOut(0.5);
    a->SetBalance(7);

    // With text that does not parse, the earlier SetBalance(7) survives and t starts from 7.
    a->SetRawBalance("not a number");
    a->ApplyBalance(true, false);
    EXPECT_EQ(a->Balance(), 7);  // kept, and walked from
    EXPECT_EQ(t->Balance(), 7);

    // A copy of the English locale with the two separators swapped, so "1234,5" reads as 1234.5.
    platform::LocaleInfo comma = platform::EnglishLocale();
    comma.DecimalSeparator = ",";
    comma.ThousandSeparator = ".";
    platform::SetLocale(comma);
    a->SetRawBalance("1234,5");
    a->ApplyBalance(true, false);
    EXPECT_EQ(a->Balance(), 1234.5);
    a->SetRawBalance("99.25");  // not a number under this locale
    a->ApplyBalance(true, false);
    EXPECT_EQ(a->Balance(), 1234.5);
    platform::SetLocale(platform::EnglishLocale());
    // The raw text "99.25" is still stored, so reparsing it under English gives 99.25 without a
    // new SetRawBalance.
    a->ApplyBalance(true, false);  // read again at this moment
    EXPECT_EQ(a->Balance(), 99.25);

    // An account with no transactions still takes the parsed balance, here on a reverse,
    // sign-flipped walk.
    TParsedAccount* empty = new TParsedAccount("g");
    empty->SetRawBalance("-3.5");
    empty->ApplyBalance(false, true);
    EXPECT_EQ(empty->Balance(), -3.5);
}

// Date 0 means "no date" throughout. Dates count whether set before or after the transaction joins
// the account.
TEST_F(EngineTest, DatesFollowAddsAndRemovals) {
    TParsedAccount* a = new TParsedAccount("f");
    auto* t = new TParsedTransaction(a);
    EXPECT_EQ(a->MinDate(), 0);
    t->SetDate(45010);  // set after adding
    EXPECT_EQ(a->MinDate(), 45010);
    EXPECT_EQ(a->MaxDate(), 45010);

    auto* u = new TParsedTransaction(a);  // no date yet: nothing disturbed
    EXPECT_EQ(a->MinDate(), 45010);
    u->SetDate(45000);
    auto* v = new TParsedTransaction(a);
    v->SetDate(45020);
    EXPECT_EQ(a->MinDate(), 45000);
    EXPECT_EQ(a->MaxDate(), 45020);

    // Removing u, the earliest, leaves t and v, so a full refresh gives min 45010. Removing v then
    // leaves only t, so max drops to 45010.
    delete u;  // refresh over the rest
    EXPECT_EQ(a->MinDate(), 45010);
    delete v;
    EXPECT_EQ(a->MaxDate(), 45010);
    // With no transaction left there is nothing to refresh over, so min and max keep their last
    // values and do not return to 0.
    delete t;  // the last one: dates stay
    EXPECT_EQ(a->MinDate(), 45010);
    EXPECT_EQ(a->MaxDate(), 45010);
    EXPECT_FALSE(a->HasTransactions());
}

// The account's dates must equal, after every step, those of the plain rule: extend on
// add and on a date change, refresh fully on a removal that leaves transactions.
TEST_F(EngineTest, DatesMatchFullRefreshRuleUnderRandomOperations) {
    // A plain model of the account's date rule, kept beside the real account and compared with it.
    struct Reference {
        std::vector<TParsedTransaction*> list;
        double mn = 0, mx = 0;
        // 0 is skipped as "no date", and mn == 0 means no minimum yet, so the first real date sets
        // it.
        void Extend(double d) {
            if (d == 0) return;
            // Extend only widens the range; a later date change never narrows it.
            if (d < mn || mn == 0) mn = d;
            if (d > mx) mx = d;
        }
        // T is always taken from list by the caller, so the find succeeds. An empty list keeps the
        // old dates, as the account does.
        void Remove(TParsedTransaction* T) {
            list.erase(std::find(list.begin(), list.end(), T));
            if (list.empty()) return;
            mn = mx = 0;
            for (auto* x : list) Extend(x->Date());
        }
    } ref;
    TParsedAccount* a = new TParsedAccount("f");
    TParsedAccount* other = new TParsedAccount("g");
    // A fixed seed makes every run replay the same 6000 operations.
    std::mt19937 rng(12345);
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    for (int step = 0; step < 6000; ++step) {
        const size_t op = pick(10);
        // About a quarter of the dates are 0; the others fall in 45000..45039.
        const double date = pick(4) == 0 ? 0 : 45000 + static_cast<double>(pick(40));
        // Adds take 4 of the 10 op values in the first half and 2 in the second. An empty list
        // always forces an add.
        const size_t addOps = step < 3000 ? 4 : 2;  // grow, then drain often to empty
        if (op < addOps || ref.list.empty()) {
            auto* T = new TParsedTransaction(a);
            ref.list.push_back(T);
            // Only even ops set a date, so some transactions join with none and Extend(0) changes
            // nothing.
            if (op % 2 == 0) T->SetDate(date);
            ref.Extend(T->Date());
        } else if (op < 6) {
            TParsedTransaction* T = ref.list[pick(ref.list.size())];
            T->SetDate(date);
            ref.Extend(date);
        } else if (op < 8) {
            TParsedTransaction* T = ref.list[pick(ref.list.size())];
            ref.Remove(T);
            delete T;
        } else if (op < 9) {
            TParsedTransaction* T = ref.list[pick(ref.list.size())];
            ref.Remove(T);
            T->SwitchAccount(other);
        } else {
            // Read the dates only now and then, so refreshes owed pile up between reads.
            ASSERT_EQ(a->MinDate(), ref.mn) << "step " << step;
            ASSERT_EQ(a->MaxDate(), ref.mx) << "step " << step;
            // The list must keep insertion order with the removed entries gone.
            ASSERT_EQ(a->Transactions(), ref.list) << "step " << step;
        }
    }
    EXPECT_EQ(a->MinDate(), ref.mn);
    EXPECT_EQ(a->MaxDate(), ref.mx);
}

// Adding a transaction already listed, or a null, changes nothing, and removing null changes
// nothing, so the count stays 10.
TEST_F(EngineTest, ListKeepsOrderAcrossRemovalsAndIgnoresDuplicates) {
    TParsedAccount* a = new TParsedAccount("f");
    std::vector<TParsedTransaction*> ts;
    for (int i = 0; i < 10; ++i) ts.push_back(new TParsedTransaction(a));
    a->AddTransaction(ts[3]);  // already listed: ignored
    a->AddTransaction(nullptr);
    a->RemoveTransaction(nullptr);
    EXPECT_EQ(a->TransactionCount(), 10u);

    delete ts[0];
    delete ts[5];
    // RemoveTransaction only unlists: the transaction still names a as its account.
    a->RemoveTransaction(ts[9]);  // leaves the list, keeps its account
    EXPECT_EQ(ts[9]->Account(), a);
    a->RemoveTransaction(ts[9]);  // absent: nothing
    EXPECT_EQ(a->Transactions(),
              (std::vector<TParsedTransaction*>{ts[1], ts[2], ts[3], ts[4], ts[6], ts[7], ts[8]}));
    // New transactions go to the end, after the seven left, for a count of 8.
    auto* late = new TParsedTransaction(a);
    EXPECT_EQ(a->Transactions().back(), late);
    EXPECT_EQ(a->TransactionCount(), 8u);
    // Deleting a transaction that is no longer listed must not touch the account's list.
    delete ts[9];  // not listed any more: frees only itself
    EXPECT_EQ(a->TransactionCount(), 8u);
}

// Each delete takes T out of the list during the loop. The test requires all 50 to be freed and
// the list to end empty.
TEST_F(EngineTest, FreeingWhileIteratingTheListIsSafe) {
    TParsedAccount* a = new TParsedAccount("f");
    for (int i = 0; i < 50; ++i) new TParsedTransaction(a);
    for (TParsedTransaction* T : a->Transactions()) delete T;
    EXPECT_FALSE(a->HasTransactions());
    EXPECT_TRUE(a->Transactions().empty());
}

// A snapshot walks the list as it stood when it was made, whatever the walk does to the
// account's list on the way (the OFX reader's delivery, where the host may move
// transactions); snapshots inside snapshots keep their own moments.
struct SnapshotCase {
    // Row name and the action run after each element is read: the first account, a second account,
    // the transactions as created, and the index just read.
    const char* name;
    std::function<void(TParsedAccount*, TParsedAccount*, std::vector<TParsedTransaction*>&, size_t)> step;
};
// Each row changes a's list in a different way during the walk.
const SnapshotCase kSnapshotCases[] = {
    {"NoChange", [](TParsedAccount*, TParsedAccount*, std::vector<TParsedTransaction*>&, size_t) {}},
    {"NextOneMovedOut",
     [](TParsedAccount* a, TParsedAccount*, std::vector<TParsedTransaction*>& ts, size_t i) {
         // The next element leaves the list before it is reached, yet the snapshot must still
         // yield it.
         if (i + 1 < ts.size()) a->RemoveTransaction(ts[i + 1]);
     }},
    {"EachMovedToAnotherAccount", [](TParsedAccount*, TParsedAccount* b, std::vector<TParsedTransaction*>& ts,
                                     size_t i) { ts[i]->SwitchAccount(b); }},
    {"NewOnesAddedAndTheListCompacted",
     [](TParsedAccount* a, TParsedAccount*, std::vector<TParsedTransaction*>& ts, size_t i) {
         // The current element leaves and a new one is added, then Transactions() is read. Neither
         // the added one nor any compaction may show in the outer walk.
         a->RemoveTransaction(ts[i]);
         new TParsedTransaction(a);
         (void)a->Transactions();
     }},
    {"InnerSnapshotOfTheChangedList",
     [](TParsedAccount* a, TParsedAccount*, std::vector<TParsedTransaction*>& ts, size_t i) {
         // An inner snapshot taken mid-walk sees the list after this removal. The add that follows
         // must show in neither snapshot.
         a->RemoveTransaction(ts[i]);
         const std::vector<TParsedTransaction*> before = a->Transactions();
         const TTransactionSnapshot inner(*a);
         new TParsedTransaction(a);
         std::vector<TParsedTransaction*> walked;
         for (size_t k = 0; k < inner.size(); ++k) walked.push_back(inner[k]);
         EXPECT_EQ(walked, before);
     }},
};

class SnapshotWalk : public EngineTest, public ::testing::WithParamInterface<SnapshotCase> {};

// The outer snapshot is made over all six and held for the whole loop. Its size is fixed at 6
// whatever the steps do.
TEST_P(SnapshotWalk, SeesTheListAsItStood) {
    TParsedAccount* a = new TParsedAccount("a");
    TParsedAccount* b = new TParsedAccount("b");
    std::vector<TParsedTransaction*> ts;
    for (int i = 0; i < 6; ++i) ts.push_back(new TParsedTransaction(a));
    std::vector<TParsedTransaction*> seen;
    {
        const TTransactionSnapshot items(*a);
        ASSERT_EQ(items.size(), ts.size());
        for (size_t i = 0; i < items.size(); ++i) {
            seen.push_back(items[i]);
            GetParam().step(a, b, ts, i);
        }
    }
    // Every row must yield the six transactions in creation order.
    EXPECT_EQ(seen, ts);
}

INSTANTIATE_TEST_SUITE_P(Rows, SnapshotWalk, ::testing::ValuesIn(kSnapshotCases), RowName());

// Adding t to b takes it out of a's list and sets its account to b.
TEST_F(EngineTest, AddingATransactionListedElsewhereMovesIt) {
    // A transaction stays in one list, so freeing it never leaves a dangling entry.
    TParsedAccount* a = new TParsedAccount("a");
    TParsedAccount* b = new TParsedAccount("b");
    auto* t = new TParsedTransaction(a);
    b->AddTransaction(t);
    EXPECT_EQ(t->Account(), b);
    EXPECT_FALSE(a->HasTransactions());
    delete t;
    EXPECT_FALSE(b->HasTransactions());
}

// Destroying an account frees its listed transactions last first, then calls each view notify. A
// handler added twice runs twice, and an empty one is skipped.
TEST_F(EngineTest, DestroyingAccountFreesLastFirstThenNotifies) {
    std::vector<int> log;
    TParsedAccount* a = new TParsedAccount("f");
    TParsedAccount* keep = new TParsedAccount("g");
    for (int i = 1; i <= 3; ++i) new Probe(a, i, &log);
    void* sender = nullptr;
    int calls = 0;
    // The starting values would fail the checks if the handler never ran.
    size_t listedSeen = 99;
    bool stillRegistered = true;
    auto handler = [&](void* s) {
        ++calls;
        sender = s;
        // The handler dereferences the account during destruction, so the list must still be a
        // valid object, already empty.
        listedSeen = static_cast<TParsedAccount*>(s)->Transactions().size();
        // By the time handlers run, the account has already left the global list.
        stillRegistered = std::find(Accounts().begin(), Accounts().end(), s) != Accounts().end();
        log.push_back(100);
    };
    a->AddViewNotify(handler);
    a->AddViewNotify(handler);         // added twice: called twice
    a->AddViewNotify(TNotifyEvent());  // empty: skipped
    delete a;
    EXPECT_EQ(log, (std::vector<int>{3, 2, 1, 100, 100}));
    EXPECT_EQ(calls, 2);
    // Only the pointer values are compared here; a is not dereferenced after the delete.
    EXPECT_EQ(sender, static_cast<void*>(a));
    EXPECT_EQ(listedSeen, 0u);  // the handler reads a valid, empty list
    EXPECT_FALSE(stillRegistered);
    EXPECT_EQ(Accounts(), (std::vector<TParsedAccount*>{keep}));
}

// One row: the transaction dates, whether the last one is freed first, and the dates a handler
// reads during destruction.
struct DyingDatesCase {
    const char* name;
    std::vector<double> dates;  // of the listed transactions, in list order
    bool removeLastFirst;       // a removal before destruction (a refresh owed)
    double min, max;            // as a destruction handler reads them
};

// Freeing the transactions refreshes the dates after each removal that leaves some
// behind, so the first transaction's date is what remains; one alone changes nothing.
const DyingDatesCase kDyingDatesCases[] = {
    {"ThreeKeepFirstDate", {45010, 45000, 45020}, false, 45010, 45010},
    {"FirstWithoutDateEmpties", {0, 45000, 45020}, false, 0, 0},
    {"OneKeepsItsDates", {45010}, false, 45010, 45010},
    {"OneLeftAfterRemovalRefreshed", {45010, 45030}, true, 45010, 45010},
    {"NoneKeepsDates", {}, false, 0, 0},
};

class DyingAccountDates : public EngineTest, public ::testing::WithParamInterface<DyingDatesCase> {};

TEST_P(DyingAccountDates, HandlerSeesDatesAfterFreeing) {
    const DyingDatesCase& c = GetParam();
    TParsedAccount* a = new TParsedAccount("f");
    std::vector<TParsedTransaction*> ts;
    for (double d : c.dates) {
        ts.push_back(new TParsedTransaction(a));
        ts.back()->SetDate(d);
    }
    if (c.removeLastFirst) delete ts.back();
    // -1 marks "handler not run", since 0 is a valid expected value.
    double mn = -1, mx = -1;
    a->AddViewNotify([&](void* s) {
        mn = static_cast<TParsedAccount*>(s)->MinDate();
        mx = static_cast<TParsedAccount*>(s)->MaxDate();
    });
    delete a;
    EXPECT_EQ(mn, c.min);
    EXPECT_EQ(mx, c.max);
}

INSTANTIATE_TEST_SUITE_P(Rows, DyingAccountDates, ::testing::ValuesIn(kDyingDatesCases), RowName());

// Probes 1, 3 and 5 are freed by their owner in that order, and the account then frees 6, 4 and 2,
// last first.
TEST_F(EngineTest, TransactionsFreedByOwnerLeaveAccountForCleanup) {
    std::vector<int> log;
    TParsedAccount* a = new TParsedAccount("f");
    std::vector<TParsedTransaction*> owned;
    for (int i = 1; i <= 6; ++i) owned.push_back(new Probe(a, i, &log));
    // The window frees what it received, in list order; the account frees the rest.
    delete owned[0];
    delete owned[2];
    delete owned[4];
    delete a;
    EXPECT_EQ(log, (std::vector<int>{1, 3, 5, 6, 4, 2}));
}

// One row: dates, which transactions go into the owner's list to be freed, and the account's dates
// after.
struct FreeAllCase {
    const char* name;
    std::vector<double> dates;  // of the listed transactions, in list order
    std::vector<bool> freed;    // which of them the owner's list holds
    double min, max;            // the account's dates afterwards
};

// Freeing a list at once leaves each account the dates that freeing it one by one, last
// first, leaves: the extremes of what is left, or the first freed one's date.
const FreeAllCase kFreeAllCases[] = {
    {"AllFreedKeepFirstDate", {45010, 45000, 45020}, {true, true, true}, 45010, 45010},
    {"FirstWithoutDateEmpties", {0, 45000, 45020}, {true, true, true}, 0, 0},
    {"OneFreedAloneKeepsDates", {45010, 45030}, {false, true}, 45010, 45010},
    {"OnlyOneListedKeepsDates", {45010}, {true}, 45010, 45010},
    {"SomeLeftGiveTheirExtremes", {45010, 45000, 45020, 45030}, {false, true, false, true}, 45010, 45020},
    {"LeftWithoutDatesEmpties", {0, 45000, 45020}, {false, true, true}, 0, 0},
};

class FreeAllDates : public EngineTest, public ::testing::WithParamInterface<FreeAllCase> {};

TEST_P(FreeAllDates, AccountDatesAfterwards) {
    const FreeAllCase& c = GetParam();
    TParsedAccount* a = new TParsedAccount("f");
    // The owner holds the freed ones through unique_ptr; FreeTransactions must free them and empty
    // the vector.
    std::vector<std::unique_ptr<TParsedTransaction>> owned;
    std::vector<TParsedTransaction*> kept;
    for (size_t i = 0; i < c.dates.size(); ++i) {
        auto* T = new TParsedTransaction(a);
        T->SetDate(c.dates[i]);
        if (c.freed[i])
            owned.emplace_back(T);
        else
            kept.push_back(T);
    }
    FreeTransactions(owned);
    EXPECT_TRUE(owned.empty());
    EXPECT_EQ(a->MinDate(), c.min);
    EXPECT_EQ(a->MaxDate(), c.max);
    // Transactions not handed over stay listed, in their original order.
    EXPECT_EQ(a->Transactions(), kept);
}

INSTANTIATE_TEST_SUITE_P(Rows, FreeAllDates, ::testing::ValuesIn(kFreeAllCases), RowName());

// One row of bulk moves: the source dates, indexes moved in order, the source's expected dates,
// and an optional later date for the first transaction.
struct MoveAllCase {
    const char* name;
    std::vector<double> dates;  // of the source's transactions, in list order
    std::vector<int> moves;     // which of them move to the target, in this order
    double min, max;            // the source's dates afterwards
    double redate = 0;          // a later date for the first one, before the moves (0: none)
};

// Moving in bulk leaves the source the dates that moving one by one leaves: the extremes of
// what stays, or the date of the last one out when two or more left it empty.
const MoveAllCase kMoveAllCases[] = {
    {"SomeStayGiveTheirExtremes", {45010, 45000, 45020, 45030}, {1, 3}, 45010, 45020},
    {"AllLeaveKeepTheLastOnesDate", {45010, 45000, 45020}, {2, 0, 1}, 45000, 45000},
    {"LastOutWithoutDateEmpties", {45010, 0, 45020}, {0, 2, 1}, 0, 0},
    {"OneLeavesAloneKeepsDates", {45010}, {0}, 45010, 45020, 45020},
    {"StayingWithoutDatesEmpty", {0, 45000}, {1}, 0, 0},
};

class MoveAllDates : public EngineTest, public ::testing::WithParamInterface<MoveAllCase> {};

TEST_P(MoveAllDates, SourceDatesAfterwards) {
    const MoveAllCase& c = GetParam();
    TParsedAccount* source = new TParsedAccount("f");
    TParsedAccount* target = new TParsedAccount("g");
    // With one transaction already in the target, moved ones must land after index 0 in move
    // order.
    new TParsedTransaction(target);  // the target's own, without a date
    std::vector<TParsedTransaction*> ts;
    for (double d : c.dates) {
        ts.push_back(new TParsedTransaction(source));
        ts.back()->SetDate(d);
    }
    if (c.redate != 0) ts[0]->SetDate(c.redate);  // the kept dates only widen
    {
        // No Settle is called. The checks after the block rely on the moves being complete once
        // moves goes out of scope.
        TAccountMoves moves;
        for (int i : c.moves) moves.Switch(ts[static_cast<size_t>(i)], target);
    }
    EXPECT_EQ(source->MinDate(), c.min);
    EXPECT_EQ(source->MaxDate(), c.max);
    ASSERT_EQ(target->TransactionCount(), c.moves.size() + 1);
    for (size_t k = 0; k < c.moves.size(); ++k) {
        TParsedTransaction* T = ts[static_cast<size_t>(c.moves[k])];
        EXPECT_EQ(target->Transactions()[k + 1], T);
        EXPECT_EQ(T->Account(), target);
        // Every moved transaction is marked touched.
        EXPECT_TRUE(T->isTouched());
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, MoveAllDates, ::testing::ValuesIn(kMoveAllCases), RowName());

// Bulk moves end in the state of the same moves made one by one with SwitchAccount: lists,
// accounts and dates, also when an account receives after it lost some, and for
// transactions that name an account without being listed there.
TEST_F(EngineTest, BulkMovesEndAsMovesOneByOne) {
    // Two identical worlds: world 0 moves one by one, world 1 through TAccountMoves. Then lists,
    // dates, owners and touched flags are compared.
    constexpr size_t kAccounts = 3;
    struct World {
        std::vector<TParsedAccount*> accounts;
        std::vector<TParsedTransaction*> ts;
    };
    std::mt19937 rng(777);
    auto pick = [&rng](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    for (int round = 0; round < 2000; ++round) {
        // One to twelve transactions over three accounts, so accounts often empty.
        const size_t count = 1 + pick(12);  // small, so accounts often run empty
        // Both worlds start alike: transactions spread over the accounts, some unlisted.
        std::vector<size_t> home(count);
        std::vector<double> dates(count);
        std::vector<bool> unlisted(count);
        for (size_t i = 0; i < count; ++i) {
            home[i] = pick(kAccounts);
            dates[i] = pick(5) == 0 ? 0 : 45000 + static_cast<double>(pick(30));
            // About one in ten transactions is taken out of its home list but still names that
            // account.
            unlisted[i] = pick(10) == 0;
        }
        std::vector<std::pair<size_t, size_t>> plan;  // (transaction, account)
        // The plan may move a transaction several times, or to the account it is already in.
        for (size_t n = pick(3 * count); n > 0; --n) plan.emplace_back(pick(count), pick(kAccounts));
        World worlds[2];
        for (World& w : worlds) {
            for (size_t a = 0; a < kAccounts; ++a) w.accounts.push_back(new TParsedAccount("f"));
            for (size_t i = 0; i < count; ++i) {
                auto* T = new TParsedTransaction(w.accounts[home[i]]);
                T->SetDate(dates[i]);
                w.ts.push_back(T);
            }
            for (size_t i = 0; i < count; ++i)
                if (unlisted[i]) w.accounts[home[i]]->RemoveTransaction(w.ts[i]);
        }
        // Each step applies at once with SwitchAccount.
        for (auto [t, a] : plan) worlds[0].ts[t]->SwitchAccount(worlds[0].accounts[a]);
        TAccountMoves moves;
        for (auto [t, a] : plan) moves.Switch(worlds[1].ts[t], worlds[1].accounts[a]);
        // Here Settle is called explicitly, while moves is still alive, before the comparison.
        moves.Settle();
        for (size_t a = 0; a < kAccounts; ++a) {
            const TParsedAccount& one = *worlds[0].accounts[a];
            const TParsedAccount& bulk = *worlds[1].accounts[a];
            ASSERT_EQ(one.MinDate(), bulk.MinDate()) << "round " << round << " account " << a;
            ASSERT_EQ(one.MaxDate(), bulk.MaxDate()) << "round " << round << " account " << a;
            // Pointers differ between worlds, so lists are compared as indexes into each world's
            // ts.
            std::vector<size_t> listedOne, listedBulk;
            for (const TParsedTransaction* T : one.Transactions())
                listedOne.push_back(static_cast<size_t>(
                    std::find(worlds[0].ts.begin(), worlds[0].ts.end(), T) - worlds[0].ts.begin()));
            for (const TParsedTransaction* T : bulk.Transactions())
                listedBulk.push_back(static_cast<size_t>(
                    std::find(worlds[1].ts.begin(), worlds[1].ts.end(), T) - worlds[1].ts.begin()));
            ASSERT_EQ(listedOne, listedBulk) << "round " << round << " account " << a;
        }
        for (size_t i = 0; i < count; ++i) {
            const auto at = [&](const World& w) {
                return std::find(w.accounts.begin(), w.accounts.end(), w.ts[i]->Account()) -
                       w.accounts.begin();
            };
            ASSERT_EQ(at(worlds[0]), at(worlds[1])) << "round " << round << " transaction " << i;
            // Touched flags must match too, so bulk moves mark exactly the transactions that
            // single moves mark.
            ASSERT_EQ(worlds[0].ts[i]->isTouched(), worlds[1].ts[i]->isTouched());
        }
        for (World& w : worlds) {  // unlisted ones belong to no list: free each
            for (TParsedTransaction* T : w.ts) delete T;
            // Accounts are freed after their transactions, whose deletion has already taken them
            // out of every list.
            for (TParsedAccount* A : w.accounts) delete A;
        }
    }
}

// Transaction 1 has two split parts. Part 3 is also in the owner's list. Each of the three must be
// freed once, and the log is sorted because the order is not part of the rule.
TEST_F(EngineTest, FreeingAListTakesTheSplitPartsAlongOnce) {
    std::vector<int> log;
    TParsedAccount* a = new TParsedAccount("f");
    TParsedAccount* b = new TParsedAccount("g");
    std::vector<std::unique_ptr<TParsedTransaction>> owned;
    owned.emplace_back(new Probe(a, 1, &log));
    owned[0]->AddSplitTransaction(new Probe(a, 2, &log));
    auto* listedToo = new Probe(b, 3, &log);  // a part the list also holds
    owned[0]->AddSplitTransaction(listedToo);
    owned.emplace_back(listedToo);
    // A transaction of a's that is not in the owner's list survives, so a keeps one.
    new TParsedTransaction(a);  // not in the list: stays
    FreeTransactions(owned);
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(a->TransactionCount(), 1u);
    EXPECT_FALSE(b->HasTransactions());
}

// Stop frees accounts last first. Each frees its transactions before its notify runs: b gives 20
// then 2, and a gives 10 then 1. It also clears the registered securities.
TEST_F(EngineTest, StopFreesAccountsLastFirstAndRestartIsClean) {
    std::vector<int> log;
    TParsedAccount* a = new TParsedAccount("a");
    TParsedAccount* b = new TParsedAccount("b");
    a->AddViewNotify([&](void*) { log.push_back(1); });
    b->AddViewNotify([&](void*) { log.push_back(2); });
    new Probe(a, 10, &log);
    new Probe(b, 20, &log);
    RegisterSecurityLookup("1", "CUSIP", "X", "X");
    ParsedTransactionStop();
    EXPECT_EQ(log, (std::vector<int>{20, 2, 10, 1}));
    EXPECT_TRUE(Accounts().empty());
    EXPECT_FALSE(SecuritiesExist());

    ParsedTransactionStart();
    new TParsedTransaction(new TParsedAccount("c"));
    // A second start with no stop between must free the account and transaction the first run
    // left.
    ParsedTransactionStart();  // restarting frees what the previous run left
    EXPECT_TRUE(Accounts().empty());
}

// A parent whose name equals the account's own name resolves to the account itself.
TEST_F(EngineTest, AssignParentAccountMayBeSelf) {
    TParsedAccount* a = new TParsedAccount("f");
    a->SetAccountName("Brokerage");
    EXPECT_EQ(a->AssignParentAccount("Brokerage", "x"), a);
    EXPECT_EQ(a->ParentAccount(), a);
    // A new name creates a second account with the given file name and makes it the parent, giving
    // two accounts.
    TParsedAccount* p = a->AssignParentAccount("Other", "p.ofx");
    EXPECT_EQ(a->ParentAccount(), p);
    EXPECT_EQ(p->FileName(), "p.ofx");
    EXPECT_EQ(Accounts().size(), 2u);
}

}  // namespace
