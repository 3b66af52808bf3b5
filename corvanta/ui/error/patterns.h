#pragma once
// The two expressions of the form rules, character for character (each backslash is one
// backslash character). They are compiled afresh on every check; see regex_match.h.
#include <string_view>

namespace corvanta {

inline constexpr std::string_view EMAIL_PATTERN =
    R"([a-zA-Z0-9\+\.\_\%\-\+]{1,256}\@[a-zA-Z0-9][a-zA-Z0-9\-]{0,64}(\.[a-zA-Z0-9][a-zA-Z0-9\-]{0,25})+)";

inline constexpr std::string_view PASSWORD_PATTERN =
    R"(^(?=.*[0-9])(?=.*[a-z])(?=.*[A-Z])(?=.*[!@#$%^&*()]).{8,}$)";

}  // namespace corvanta
