/*
 * Checks the e-mail against EMAIL_PATTERN, trimming blanks only for the match; the text and hash
 * use the held e-mail untrimmed.
 */
#include "corvanta/ui/error/invalid_email_error.h"

#include "corvanta/core/model/value.h"
#include "corvanta/core/text/blank.h"
#include "corvanta/ui/error/patterns.h"
#include "corvanta/ui/error/regex_match.h"

namespace corvanta {

bool InvalidEmailError::isValid() const {
  // An absent e-mail is matched as empty text, so its result depends on what the pattern accepts
  // for empty input.
  return ui::matchesWholeText(EMAIL_PATTERN, email_ ? text::trimBlanks(*email_) : std::string_view());
}

std::string InvalidEmailError::qualifiedName() const { return qualified("InvalidEmailError"); }

std::string InvalidEmailError::toString() const {
  return std::move(RecordText("InvalidEmailError").field("email", email_)).str();
}

std::int32_t InvalidEmailError::hashCode() const noexcept { return hashFields(email_); }

}  // namespace corvanta
