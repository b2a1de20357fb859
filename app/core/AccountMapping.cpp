/*
 * Builds the mapping rows for the accounts of the read transactions. UpdateAccountMapping first
 * merges accounts whose case-folded labels match by moving transactions into the first such
 * account through TAccountMoves, then calls AddAccountMapping for each distinct account in
 * first-appearance order. A row's type and name come from the account's own type code and name,
 * then from settings stored per row position through FReader, then from generated defaults. The
 * change handlers apply the user's edits to the account and store them through FWriter. While a
 * TKeptChoices lives, FKept holds earlier rows' choices by label, and new rows consume them in
 * order.
 */
#include "app/core/AccountMapping.h"

#include <unordered_map>
#include <utility>

#include "platform/Text.h"

namespace tessaline {

namespace {

// Position of "Bank" in AccountTypeItems, used when a stored type matches no item.
constexpr int BankItem = 0;

// Type codes that fix a row's type choice; any other code takes the stored default.
struct TFixedType {
    uint8_t Code;
    int Item;
    const char* GeneratedName;
};
// Item is an index into AccountTypeItems: code 2 maps to "CCard", 3 to "Cash" and 4 to "Invst".
constexpr std::array<TFixedType, 3> FixedTypes = {{
    {2, 1, "CreditCard"},
    {3, 2, "Cash"},
    {4, 3, "Investments"},
}};
constexpr const char* DefaultGeneratedName = "Checking";

const TFixedType* FixedTypeFor(uint8_t code) {
    for (const auto& f : FixedTypes)
        if (f.Code == code) return &f;
    return nullptr;
}

// The match ignores letter case; -1 when the text is no item, for example a stored value that was
// edited by hand.
int TypeItemByText(const std::string& text) {
    for (size_t i = 0; i < AccountTypeItems.size(); ++i)
        if (platform::SameTextUnicode(text, AccountTypeItems[i])) return static_cast<int>(i);
    return -1;
}

// RowKey("DefaultAccountName", 3) gives "DefaultAccountName3".
std::string RowKey(const char* prefix, size_t row) {
    return prefix + platform::IntToStr(static_cast<long long>(row));
}

}  // namespace

std::string GeneratedAccountName(uint8_t accountType, size_t row) {
    const TFixedType* fixed = FixedTypeFor(accountType);
    std::string name = fixed ? fixed->GeneratedName : DefaultGeneratedName;
    // Row 0 gets no number: code 2 in row 0 gives "CreditCard", and code 9 in row 4 gives
    // "Checking4".
    if (row > 0) name += platform::IntToStr(static_cast<long long>(row));
    return name;
}

TAccountMapping::TAccountMapping(TSettingsReader reader, TSettingsWriter writer)
    : FReader(std::move(reader)), FWriter(std::move(writer)) {}

std::string TAccountMapping::ReadSetting(const std::string& key, const std::string& def) const {
    // With no reader installed, every stored default reads as absent.
    return FReader ? FReader(key, def) : def;
}

void TAccountMapping::WriteSetting(const std::string& key, const std::string& value) const {
    if (FWriter) FWriter(key, value);
}

void TAccountMapping::UpdateAccountMapping(const TTransactionList& transactions) {
    // Label (folded) -> the account that showed it first; `order` keeps first appearance.
    std::unordered_map<std::string, TParsedAccount*> byLabel;
    std::vector<TParsedAccount*> order;
    // Each account's target. Consecutive transactions mostly share an account: resolve
    // each account once per run.
    std::unordered_map<TParsedAccount*, TParsedAccount*> targetOf;
    // Consecutive transactions usually share an account, so a repeat of the previous account skips
    // the hash lookups.
    TParsedAccount* lastAccount = nullptr;
    TParsedAccount* lastTarget = nullptr;
    bool anyMoves = false;
    for (const auto& item : transactions) {
        TParsedAccount* A = item->GetAccount();
        if (A == nullptr || A == lastAccount) continue;
        // try_emplace keeps the first account seen for a label, so it->second is the merge target;
        // for the first account it is the account itself.
        auto [it, inserted] = byLabel.try_emplace(platform::FoldCase(A->AccountLabel()), A);
        if (inserted) order.push_back(A);
        lastAccount = A;
        targetOf.emplace(A, it->second);
        // A second pass is needed only if some account's label matched an earlier, different
        // account.
        anyMoves = anyMoves || it->second != A;
    }
    if (anyMoves) {
        lastAccount = lastTarget = nullptr;
        TAccountMoves moves;  // the accounts left settle their dates once
        for (const auto& item : transactions) {
            TParsedTransaction* T = item.get();
            TParsedAccount* A = T->GetAccount();
            if (A == nullptr) continue;
            if (A != lastAccount) {
                lastAccount = A;
                // at() always finds the account, because the first pass recorded every non-null
                // account and skipped only repeats of one already recorded.
                lastTarget = targetOf.at(A);
            }
            if (lastTarget != A) moves.Switch(T, lastTarget);
        }
        // Settle runs once, after every transaction has been switched.
        moves.Settle();
    }
    // Only the first account of each label gets a row; merged-away accounts get none, and accounts
    // that already have a row keep it.
    for (TParsedAccount* A : order) AddAccountMapping(A);
}

void TAccountMapping::AddAccountMapping(TParsedAccount* A) {
    // FMapped stops duplicates; a null account is ignored.
    if (A == nullptr || !FMapped.insert(A).second) return;
    // N, the new row's position, keys the stored defaults and numbers generated names.
    const size_t N = FRows.size();
    TAccountMappingRow row;
    row.Account = A;
    row.LabelText = A->AccountLabel();  // before a generated name changes the label

    // Type choice: fixed by the account's type code, else the stored default for this row.
    if (const TFixedType* fixed = FixedTypeFor(A->FAccountType)) {
        row.TypeItemIndex = fixed->Item;
    } else {
        // Without a stored type the default is "Bank"; stored text that matches no item also falls
        // back to BankItem.
        row.TypeItemIndex = TypeItemByText(ReadSetting(RowKey("DefaultAccountType", N), "Bank"));
        if (row.TypeItemIndex < 0) row.TypeItemIndex = BankItem;
    }
    A->FTargetAccountRawType = AccountTypeItems[static_cast<size_t>(row.TypeItemIndex)];

    // Name: the account's own, else the stored one for this row, else a generated one.
    if (A->FAccountName.empty()) A->FAccountName = ReadSetting(RowKey("DefaultAccountName", N), "");
    // Only a generated name is copied into the target name here. Kept choices or the user's edit
    // set it otherwise.
    if (A->FAccountName.empty()) {
        row.EditText = GeneratedAccountName(A->FAccountType, N);
        A->FAccountName = row.EditText;
        A->FTargetAccountName = row.EditText;
    } else {
        row.EditText = A->FAccountName;
    }
    // FKept is empty unless a TKeptChoices is alive, so normally this is skipped.
    if (!FKept.empty()) TakeKeptChoice(row, A);
    FRows.push_back(std::move(row));
}

void TAccountMapping::TakeKeptChoice(TAccountMappingRow& row, TParsedAccount* A) {
    auto it = FKept.find(platform::FoldCase(row.LabelText));
    if (it == FKept.end()) return;
    // The front entry is consumed, so rows with the same label match in row order. The label is
    // erased once its deque is empty, so later rows with that label get nothing.
    const TAccountMappingRow kept = std::move(it->second.front());
    it->second.pop_front();
    if (it->second.empty()) FKept.erase(it);
    // Only the parts the user gave are taken. The edit keeps the typed text, and the target name
    // gets it trimmed.
    if (kept.NameTyped) {
        row.EditText = kept.EditText;
        row.NameTyped = true;
        A->FTargetAccountName = platform::Trim(kept.EditText);
    }
    if (kept.TypeChosen) {
        row.TypeItemIndex = kept.TypeItemIndex;
        row.TypeChosen = true;
        A->FTargetAccountRawType = AccountTypeItems[static_cast<size_t>(kept.TypeItemIndex)];
    }
}

// Copies the rows that have a typed name or a chosen type. The rows themselves stay, and the
// caller is expected to clear them before reading again.
TAccountMapping::TKeptChoices::TKeptChoices(TAccountMapping& mapping) : FMapping(mapping) {
    FMapping.FKept.clear();
    for (const TAccountMappingRow& row : FMapping.FRows)
        if (row.NameTyped || row.TypeChosen) FMapping.FKept[platform::FoldCase(row.LabelText)].push_back(row);
}

TAccountMapping::TKeptChoices::~TKeptChoices() {
    // Cleared so rows made after the scope ends take no choices.
    FMapping.FKept.clear();
}

void TAccountMapping::AccountTypeMappingChange(int row, int itemIndex) {
    if (row < 0 || static_cast<size_t>(row) >= FRows.size()) return;
    // Nothing chosen (or no such item): keep the account's type as it is.
    if (itemIndex < 0 || static_cast<size_t>(itemIndex) >= AccountTypeItems.size()) return;
    TAccountMappingRow& r = FRows[static_cast<size_t>(row)];
    // The item is stored untrimmed, while the account gets the trimmed text.
    const std::string item = AccountTypeItems[static_cast<size_t>(itemIndex)];
    r.TypeItemIndex = itemIndex;
    r.TypeChosen = true;
    r.Account->FTargetAccountRawType = platform::Trim(item);
    // Stored by row position, so the next row made at this position defaults to this type.
    WriteSetting(RowKey("DefaultAccountType", static_cast<size_t>(row)), item);
}

void TAccountMapping::edQIFAccountMappingChange(int row, const std::string& text) {
    if (row < 0 || static_cast<size_t>(row) >= FRows.size()) return;
    TAccountMappingRow& r = FRows[static_cast<size_t>(row)];
    r.EditText = text;
    r.NameTyped = true;
    r.Account->FTargetAccountName = platform::Trim(text);
    // The setting keeps the text as typed, untrimmed.
    WriteSetting(RowKey("DefaultAccountName", static_cast<size_t>(row)), text);
}

void TAccountMapping::Clear() {
    FRows.clear();
    // FMapped is cleared too, so the same accounts can get rows again, starting from row 0; FKept
    // is untouched.
    FMapped.clear();
}

std::vector<TParsedAccount*> TAccountMapping::MappedAccounts() const {
    std::vector<TParsedAccount*> accounts;
    accounts.reserve(FRows.size());
    for (const auto& r : FRows) accounts.push_back(r.Account);
    return accounts;
}

}  // namespace tessaline
