// Account mapping without widgets: merging accounts that carry the same label and one
// mapping row per account (label, name edit, type choice). The window turns each row into
// a label, an edit and a combo box; rows are only ever appended until Clear().
//
// Stored defaults are remembered per row position N ("DefaultAccountName" + N,
// "DefaultAccountType" + N) through injected read and write functions, so a caller without
// a settings store reads every default as absent.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/core/TransactionList.h"
#include "engine/ParsedTransaction.h"

namespace tessaline {

// (key, default) -> stored text, or the default when the key is absent.
using TSettingsReader = std::function<std::string(const std::string& key, const std::string& def)>;
// (key, value): stores the text.
using TSettingsWriter = std::function<void(const std::string& key, const std::string& value)>;

// The items of a row's type choice, in the order shown.
inline constexpr std::array<const char*, 4> AccountTypeItems = {"Bank", "CCard", "Cash", "Invst"};

struct TAccountMappingRow {
    TParsedAccount* Account = nullptr;
    std::string LabelText;    // the account's label when the row was made
    std::string EditText;     // the name shown in the edit
    int TypeItemIndex = 0;    // index into AccountTypeItems, -1 when nothing is chosen
    bool NameTyped = false;   // EditText is what the user typed
    bool TypeChosen = false;  // TypeItemIndex is what the user chose
};

class TAccountMapping {
  public:
    explicit TAccountMapping(TSettingsReader reader = {}, TSettingsWriter writer = {});

    // Merges the accounts of `transactions` by label (letter case ignored): each transaction
    // moves into the account that first showed its label. Then makes a row for every account
    // left, in order of first appearance; accounts that already have a row keep it.
    void UpdateAccountMapping(const TTransactionList& transactions);
    // Makes the row for A unless A already has one.
    void AddAccountMapping(TParsedAccount* A);

    // The user chose item `itemIndex` (-1: none) in row `row`'s type choice.
    void AccountTypeMappingChange(int row, int itemIndex);
    // The user changed row `row`'s name edit to `text`.
    void edQIFAccountMappingChange(int row, const std::string& text);

    // Forgets every row (the accounts stay as they are). The next row is row 0 again.
    void Clear();

    // While it lives, a row made for an account whose label (letter case ignored) is that of
    // a row when it started takes that row's typed name and chosen type, as if the user had
    // given them again (nothing is stored). Rows with the same label match in row order.
    // For reading the same files again, where new accounts replace the old ones.
    class TKeptChoices {
      public:
        explicit TKeptChoices(TAccountMapping& mapping);
        ~TKeptChoices();
        TKeptChoices(const TKeptChoices&) = delete;
        TKeptChoices& operator=(const TKeptChoices&) = delete;

      private:
        TAccountMapping& FMapping;
    };

    const std::vector<TAccountMappingRow>& Rows() const { return FRows; }
    // The accounts with a row, in row order.
    std::vector<TParsedAccount*> MappedAccounts() const;

  private:
    std::string ReadSetting(const std::string& key, const std::string& def) const;
    void WriteSetting(const std::string& key, const std::string& value) const;

    // Gives `row` (of account A) the choices kept for its label, if any.
    void TakeKeptChoice(TAccountMappingRow& row, TParsedAccount* A);

    TSettingsReader FReader;
    TSettingsWriter FWriter;
    std::vector<TAccountMappingRow> FRows;
    // Folded label -> the rows of that label with a typed name or chosen type, in row order.
    std::unordered_map<std::string, std::deque<TAccountMappingRow>> FKept;
    std::unordered_set<const TParsedAccount*> FMapped;
};

// The name a row generates for a nameless account of type code `accountType` in row `row`:
// Checking, Checking1, CreditCard2, Cash3, Investments4 ...
std::string GeneratedAccountName(uint8_t accountType, size_t row);

}  // namespace tessaline
