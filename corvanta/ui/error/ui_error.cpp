/*
 * Holds the UiError helpers every rule shares: the dotted qualified name, and shown(), which masks
 * the input only when the rule carries the secret mark.
 */
#include "corvanta/ui/error/ui_error.h"

#include "corvanta/core/text/masked_secret.h"

namespace corvanta {

std::string UiError::qualified(const char* typeName) {
  return std::string("com.ostrelvane.corvanta.sdk.ui.error.") + typeName;
}

std::string UiError::qualifiedName() const { return qualified("UiError"); }

std::optional<std::string> UiError::shown(const std::optional<std::string>& input) const {
  return secretInput_ ? maskedSecret(input) : input;
}

std::string UiError::shown(const std::string& input) const { return *shown(std::optional<std::string>(input)); }

}  // namespace corvanta
