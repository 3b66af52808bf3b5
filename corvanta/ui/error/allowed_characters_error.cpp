/*
 * Checks the held value, trimmed of blanks, against the allowedChars expression as a whole; the
 * text and hash are built from the same two fields that equality compares.
 */
#include "corvanta/ui/error/allowed_characters_error.h"

#include "corvanta/core/model/value.h"
#include "corvanta/core/text/blank.h"
#include "corvanta/ui/error/regex_match.h"

namespace corvanta {

bool AllowedCharactersError::isValid() const {
  // An absent value is matched as an empty view, so an expression that accepts empty text also
  // accepts an absent value.
  return ui::matchesWholeText(allowedChars_, value_ ? text::trimBlanks(*value_) : std::string_view());
}

std::string AllowedCharactersError::qualifiedName() const { return qualified("AllowedCharactersError"); }

std::string AllowedCharactersError::toString() const {
  return std::move(RecordText("AllowedCharactersError")
                       .field("value", shown(value_))
                       .field("allowedChars", allowedChars_))
      .str();
}

std::int32_t AllowedCharactersError::hashCode() const noexcept { return hashFields(value_, allowedChars_); }

}  // namespace corvanta
