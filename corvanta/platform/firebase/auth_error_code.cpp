/*
 * Turns an error answer of Firebase Authentication into a numeric code of the Auth error domain. A
 * fixed table pairs the service's message names with codes, and several names share one code. The
 * reason "keyInvalid" is checked first and wins over any message. Otherwise the table is searched
 * in a line, and a name it lacks gives the internal error.
 */
#include "corvanta/platform/firebase/auth_error_code.h"

#include <array>
#include <utility>

#include "corvanta/core/text/blank.h"

namespace corvanta {
namespace {

// The size in the type must equal the number of rows. The names are all distinct, so the order of
// the rows does not change any result.
constexpr std::array<std::pair<std::string_view, int>, 31> kCodes{{
    {"INVALID_LOGIN_CREDENTIALS", kAuthInvalidCredential},
    {"INVALID_IDP_RESPONSE", kAuthInvalidCredential},
    {"INVALID_PENDING_TOKEN", kAuthInvalidCredential},
    {"USER_DISABLED", kAuthUserDisabled},
    {"OPERATION_NOT_ALLOWED", kAuthOperationNotAllowed},
    {"PASSWORD_LOGIN_DISABLED", kAuthOperationNotAllowed},
    {"EMAIL_EXISTS", kAuthEmailAlreadyInUse},
    {"INVALID_EMAIL", kAuthInvalidEmail},
    {"INVALID_IDENTIFIER", kAuthInvalidEmail},
    {"INVALID_PASSWORD", kAuthWrongPassword},
    {"TOO_MANY_ATTEMPTS_TRY_LATER", kAuthTooManyRequests},
    {"EMAIL_NOT_FOUND", kAuthUserNotFound},
    {"USER_NOT_FOUND", kAuthUserNotFound},
    {"CREDENTIAL_TOO_OLD_LOGIN_AGAIN", kAuthRequiresRecentLogin},
    {"INVALID_ID_TOKEN", kAuthInvalidUserToken},
    {"TOKEN_EXPIRED", kAuthUserTokenExpired},
    {"FEDERATED_USER_ID_ALREADY_LINKED", kAuthCredentialAlreadyInUse},
    {"WEAK_PASSWORD", kAuthWeakPassword},
    {"EXPIRED_OOB_CODE", kAuthExpiredActionCode},
    {"INVALID_OOB_CODE", kAuthInvalidActionCode},
    {"MISSING_EMAIL", kAuthMissingEmail},
    {"QUOTA_EXCEEDED", kAuthQuotaExceeded},
    {"INVALID_PROVIDER_ID", kAuthInvalidProviderId},
    {"MISSING_MFA_PENDING_CREDENTIAL", kAuthMissingMultiFactorSession},
    {"MISSING_MFA_ENROLLMENT_ID", kAuthMissingMultiFactorInfo},
    {"INVALID_MFA_PENDING_CREDENTIAL", kAuthInvalidMultiFactorSession},
    {"MFA_ENROLLMENT_NOT_FOUND", kAuthMultiFactorInfoNotFound},
    {"ADMIN_ONLY_OPERATION", kAuthAdminRestrictedOperation},
    {"UNVERIFIED_EMAIL", kAuthUnverifiedEmail},
    {"SECOND_FACTOR_EXISTS", kAuthSecondFactorAlreadyEnrolled},
    {"SECOND_FACTOR_LIMIT_EXCEEDED", kAuthMaximumSecondFactorCountExceeded},
}};

}  // namespace

int authErrorCodeOf(std::string_view message, std::string_view reason) {
  if (reason == "keyInvalid") return kAuthInvalidApiKey;
  // Only the text before the first colon counts, trimmed of blanks: "WEAK_PASSWORD : Password
  // should be at least 6 characters" gives "WEAK_PASSWORD", which is kAuthWeakPassword. A message
  // without a colon is taken whole. Matching is exact and case-sensitive.
  const std::string_view name = text::trimBlanks(message.substr(0, message.find(':')));
  for (const auto& [serverMessage, code] : kCodes) {
    if (serverMessage == name) return code;
  }
  // This covers an empty message and any name not in the table.
  return kAuthInternalError;
}

}  // namespace corvanta
