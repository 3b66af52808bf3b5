#pragma once
// Record fields compare their texts by UTF-16 code units; an absent text equals only an absent one
// (never the empty text, nor the four letters "null").
#include <optional>
#include <string>

#include "corvanta/core/text/text.h"

namespace corvanta {

inline bool sameText(const std::string& a, const std::string& b) { return text::equals(a, b); }

inline bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (!a || !b) return !a && !b;
  return text::equals(*a, *b);
}

}  // namespace corvanta
