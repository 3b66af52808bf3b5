#pragma once
// The Firebase Authentication error domain and its numeric codes, and the code the service's
// answer stands for.
#include <string_view>

namespace corvanta {

// The domain text every error of the authentication client carries.
inline constexpr std::string_view kAuthErrorDomain = "FIRAuthErrorDomain";

// The codes this client reports (the Auth error domain's own numbers).
enum AuthErrorCode : int {
  kAuthInvalidCredential = 17004,
  kAuthUserDisabled = 17005,
  kAuthOperationNotAllowed = 17006,
  kAuthEmailAlreadyInUse = 17007,
  kAuthInvalidEmail = 17008,
  kAuthWrongPassword = 17009,
  kAuthTooManyRequests = 17010,
  kAuthUserNotFound = 17011,
  kAuthRequiresRecentLogin = 17014,
  kAuthInvalidUserToken = 17017,
  kAuthNetworkError = 17020,
  kAuthUserTokenExpired = 17021,
  kAuthInvalidApiKey = 17023,
  kAuthCredentialAlreadyInUse = 17025,
  kAuthWeakPassword = 17026,
  kAuthExpiredActionCode = 17029,
  kAuthInvalidActionCode = 17030,
  kAuthMissingEmail = 17034,
  kAuthQuotaExceeded = 17052,
  kAuthInvalidProviderId = 17071,
  kAuthMissingMultiFactorSession = 17081,
  kAuthMissingMultiFactorInfo = 17082,
  kAuthInvalidMultiFactorSession = 17083,
  kAuthMultiFactorInfoNotFound = 17084,
  kAuthAdminRestrictedOperation = 17085,
  kAuthUnverifiedEmail = 17086,
  kAuthSecondFactorAlreadyEnrolled = 17087,
  kAuthMaximumSecondFactorCountExceeded = 17088,
  kAuthInternalError = 17999,
};

// The code of an error answer: `message` is the service's error message (only the text before its
// first colon counts), `reason` the reason of its first detail ("keyInvalid" for a bad API key).
// Anything not known is the internal error.
int authErrorCodeOf(std::string_view message, std::string_view reason = {});

}  // namespace corvanta
