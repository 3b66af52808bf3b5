#include "corvanta/ui/error/minimum_size_field_error.h"

#include "corvanta/core/model/value.h"
#include "corvanta/core/text/text.h"

namespace corvanta {

bool MinimumSizeFieldError::isValid() const {
  // Compared as 64-bit so that a text longer than 2^31 units cannot wrap into range.
  const auto length = static_cast<std::int64_t>(value_ ? text::utf16Length(*value_) : 0);
  return length >= minimumSize_;
}

std::string MinimumSizeFieldError::qualifiedName() const { return qualified("MinimumSizeFieldError"); }

std::string MinimumSizeFieldError::toString() const {
  return std::move(RecordText("MinimumSizeFieldError")
                       .field("value", shown(value_))
                       .field("minimumSize", minimumSize_))
      .str();
}

std::int32_t MinimumSizeFieldError::hashCode() const noexcept { return hashFields(value_, minimumSize_); }

}  // namespace corvanta
