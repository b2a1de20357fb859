// Shared between the files of the model module only.
#pragma once

#include <string>

namespace tessaline {

class TParsedAccount;

namespace model_detail {

// The first live account whose label equals `label` exactly; otherwise a new account
// for `fileName` that carries the label, so the next search finds it.
TParsedAccount* FindOrCreateAccount(const std::string& label, const std::string& fileName);

// Frees the securities registry (module stop).
void FreeSecurities();

}  // namespace model_detail
}  // namespace tessaline
