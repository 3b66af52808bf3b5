#include "corvanta/ui/error/maximum_size_field_error.h"

#include "corvanta/core/model/value.h"
#include "corvanta/core/text/text.h"

namespace corvanta {

bool MaximumSizeFieldError::isValid() const {
  // Compared as 64-bit so that a text longer than 2^31 units cannot wrap into range.
  const auto length = static_cast<std::int64_t>(value_ ? text::utf16Length(*value_) : 0);
  return length <= maxValue_;
}

std::string MaximumSizeFieldError::qualifiedName() const { return qualified("MaximumSizeFieldError"); }

std::string MaximumSizeFieldError::toString() const {
  return std::move(
             RecordText("MaximumSizeFieldError").field("value", shown(value_)).field("maxValue", maxValue_))
      .str();
}

std::int32_t MaximumSizeFieldError::hashCode() const noexcept { return hashFields(value_, maxValue_); }

}  // namespace corvanta
