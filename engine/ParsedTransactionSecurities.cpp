// The process-wide securities registry and the transactions' exchange with it.
#include <unordered_map>
#include <utility>

#include "engine/ParsedTransaction.h"
#include "engine/ParsedTransactionInternal.h"
#include "platform/Text.h"

namespace tessaline {

namespace {

TSecurityRegistry* gSecurities = nullptr;

// Name keys: the name upper-cased (ASCII) and trimmed.
std::string NameKey(std::string_view name) {
    return platform::Trim(platform::UpperAscii(name));
}

}  // namespace

// Entries in registration order; the index maps each case-folded key to its first entry,
// so a look-up costs O(1) however many securities the statements define.
struct TSecurityRegistry::Impl {
    std::vector<std::pair<std::string, std::unique_ptr<TSecurity>>> entries;
    std::unordered_map<std::string, size_t> index;
};

TSecurityRegistry::TSecurityRegistry() : FImpl(std::make_unique<Impl>()) {}
TSecurityRegistry::~TSecurityRegistry() = default;

TSecurity* TSecurityRegistry::Find(const std::string& key) const {
    auto it = FImpl->index.find(platform::FoldCase(key));
    return it == FImpl->index.end() ? nullptr : FImpl->entries[it->second].second.get();
}

TSecurity* TSecurityRegistry::Add(const std::string& key) {
    FImpl->index.emplace(platform::FoldCase(key), FImpl->entries.size());  // first entry wins
    FImpl->entries.emplace_back(key, std::make_unique<TSecurity>());
    return FImpl->entries.back().second.get();
}

size_t TSecurityRegistry::Count() const {
    return FImpl->entries.size();
}
const std::string& TSecurityRegistry::KeyAt(size_t i) const {
    return FImpl->entries.at(i).first;
}
TSecurity* TSecurityRegistry::At(size_t i) const {
    return FImpl->entries.at(i).second.get();
}

TSecurityRegistry& Securities() {
    if (!gSecurities) gSecurities = new TSecurityRegistry();
    return *gSecurities;
}

bool SecuritiesExist() {
    return gSecurities != nullptr;
}

void RegisterSecurityLookup(const std::string& AId, const std::string& AIdType, const std::string& AName,
                            const std::string& ATicker) {
    const std::string type = AIdType.empty() ? std::string("INTERNAL") : AIdType;
    const std::string key = platform::UpperAscii(type) + ":" + AId;
    TSecurityRegistry& reg = Securities();
    TSecurity* s = reg.Find(key);
    if (!s) {
        const std::string id = platform::IntToStr(static_cast<long long>(reg.Count()));  // counted from 0
        s = reg.Add(key);
        s->ID = id;
        s->TypeID = type;
    }
    s->Name = AName;
    s->Ticker = ATicker;
}

void RegisterSecurityLookupByName(const std::string& AName, const std::string& ATicker,
                                  const std::string& AType) {
    TSecurityRegistry& reg = Securities();
    const std::string key = NameKey(AName);
    TSecurity* s = reg.Find(key);
    if (!s) {
        s = reg.Add(key);
        s->ID = platform::IntToStr(static_cast<long long>(reg.Count()));  // counted from 1
    }
    s->Name = AName;
    if (!ATicker.empty()) s->Ticker = ATicker;
    s->TypeID = AType;
}

void TParsedTransaction::RegisterSecurityByName() {
    const std::string key = NameKey(SecurityName());
    if (key.empty()) return;
    TSecurityRegistry& reg = Securities();
    TSecurity* s = reg.Find(key);
    if (!s) {
        s = reg.Add(key);
        s->ID = platform::IntToStr(static_cast<long long>(reg.Count()));
        s->TypeID = "INTERNAL";
        s->Name = SecurityName();
        if (!Ticker().empty()) s->Ticker = Ticker();
    } else if (!Ticker().empty()) {
        s->Ticker = Ticker();
    } else {
        SetTicker(s->Ticker);
    }
    SetSecurityID(s->ID);
    SetSecurityType(s->TypeID);
}

void TParsedTransaction::PopulateSecurityById() {
    if (!SecuritiesExist() || SecurityID().empty()) return;
    std::string key(SecurityType());
    key.append(":").append(SecurityID());
    const TSecurity* s = Securities().Find(key);
    if (!s) return;
    Side()->SecurityName = s->Name;  // the identifier lives there
    Side()->Ticker = s->Ticker;
}

void TParsedTransaction::PopulateSecurityByName() {
    // Without a name there is nothing to look up, and the identifier a reader gave the
    // transaction must survive.
    if (!SecuritiesExist() || SecurityName().empty()) return;
    const TSecurity* s = Securities().Find(NameKey(SecurityName()));
    if (!s) return;
    Side()->SecurityID = s->ID;  // the name lives there
    Side()->SecurityType = s->TypeID;
    Side()->Ticker = s->Ticker;
}

namespace model_detail {

void FreeSecurities() {
    delete gSecurities;
    gSecurities = nullptr;
}

}  // namespace model_detail
}  // namespace tessaline
