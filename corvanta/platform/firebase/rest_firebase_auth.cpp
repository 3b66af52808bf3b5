#include "corvanta/platform/firebase/rest_firebase_auth.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <mutex>
#include <utility>

#include <nlohmann/json.hpp>

#include "corvanta/core/coroutines/single_flight.h"
#include "corvanta/core/error/throwable.h"
#include "corvanta/core/text/text.h"
#include "corvanta/platform/firebase/auth_error_code.h"
#include "corvanta/platform/firebase/auth_service_error.h"

namespace corvanta {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

struct RestFirebaseAuth::Core {
  Core(FirebaseAuthSettings s, std::shared_ptr<HttpTransport> t, std::optional<SessionFile> f)
      : settings(std::move(s)), transport(std::move(t)), sessionFile(std::move(f)) {}

  const FirebaseAuthSettings settings;
  const std::shared_ptr<HttpTransport> transport;
  const std::optional<SessionFile> sessionFile;

  mutable std::mutex mutex;
  std::shared_ptr<FirebaseUser> current;
  bool sessionRead = false;
};

namespace {

using Core = RestFirebaseAuth::Core;

// A token with less than this left is refreshed before it is handed out.
constexpr auto kTokenRefreshMargin = std::chrono::minutes(5);
// The service's ID tokens live one hour; a lifetime past a day is none it gives, and such counts
// (up to 2^63 seconds) would overflow the clock's arithmetic.
constexpr long long kMaxTokenLifetimeSeconds = 24 * 60 * 60;
constexpr std::size_t kMaxIdentityBytes = kMaxAuthIdentityBytes;
// Error messages of the service are one line; a longer one is cut before it becomes an error's text.
constexpr std::size_t kMaxMessageBytes = 1024;

// RFC 3986 percent-encoding of everything but the unreserved characters.
std::string percentEncoded(std::string_view value) {
  std::string out;
  for (unsigned char c : value) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      out += escaped;
    }
  }
  return out;
}

// Texts go into request bodies well-formed: the JSON writer refuses malformed UTF-8, and quotes,
// backslashes and control characters are escaped by it.
std::string bodyText(std::string_view value) { return text::wellFormed(value); }

AuthServiceError internalError(std::string description) {
  return authServiceError(kAuthInternalError, std::move(description));
}

std::string endpoint(const Core& core, const std::string& base, const std::string& name) {
  if (core.settings.invalidSetting) throw internalError(*core.settings.invalidSetting);
  if (core.settings.apiKey.empty()) {
    throw authServiceError(kAuthInvalidApiKey,
                           "No Firebase API key is configured (set CORVANTA_FIREBASE_API_KEY)");
  }
  return base + "/" + name + "?key=" + percentEncoded(core.settings.apiKey);
}

// The error an answer outside 2xx stands for.
AuthServiceError errorOfAnswer(const TransportResponse& response) {
  const Json body = Json::parse(response.body, nullptr, false);
  if (body.is_object() && body.contains("error") && body["error"].is_object()) {
    const Json& error = body["error"];
    if (error.contains("message") && error["message"].is_string()) {
      std::string reason;
      if (error.contains("errors") && error["errors"].is_array() && !error["errors"].empty() &&
          error["errors"][0].is_object() && error["errors"][0].value("reason", Json()).is_string()) {
        reason = error["errors"][0]["reason"].get<std::string>();
      }
      std::string message = error["message"].get<std::string>();
      if (message.size() > kMaxMessageBytes) message = text::wellFormed(std::string_view(message).substr(0, kMaxMessageBytes));
      return authServiceError(authErrorCodeOf(message, reason), message);
    }
  }
  return internalError("Firebase Authentication answered HTTP " + std::to_string(response.status) +
                       " without an error message");
}

Task<TransportResponse> exchange(std::shared_ptr<HttpTransport> transport, TransportRequest request) {
  std::exception_ptr failure;
  try {
    co_return co_await transport->send(std::move(request));
  } catch (const TransportException& e) {
    // No answer at all (refused, reset, timed out): the service's network error.
    failure = std::make_exception_ptr(authServiceError(kAuthNetworkError, e.message().value_or("Network error")));
  }
  std::rethrow_exception(failure);
}

// POSTs a JSON body and answers the JSON object of a 2xx answer. The completion of the transfer
// resumes this task on the awaiting task's dispatcher; nothing here moves it elsewhere.
Task<Json> post(std::shared_ptr<Core> core, std::string url, Json body) {
  TransportRequest request;
  request.method = "POST";
  request.url = std::move(url);
  request.headers = {{"Content-Type", "application/json"}};
  request.body = body.dump();
  Task<TransportResponse> sending = exchange(core->transport, std::move(request));
  TransportResponse response = co_await std::move(sending);
  if (response.status < 200 || response.status > 299) throw errorOfAnswer(response);
  Json answer = Json::parse(response.body, nullptr, false);
  if (!answer.is_object()) throw internalError("Firebase Authentication answered with a body that is not a JSON object");
  co_return answer;
}

// A text field of the answer, present, not empty and at most `limit` bytes; anything else is the
// internal error, raised before anything of the answer is kept.
std::string requiredText(const Json& answer, const char* field, std::size_t limit) {
  auto found = answer.find(field);
  if (found == answer.end() || !found->is_string() || found->get_ref<const std::string&>().empty()) {
    throw internalError(std::string("Firebase Authentication's answer lacks \"") + field + "\"");
  }
  if (found->get_ref<const std::string&>().size() > limit) {
    throw internalError(std::string("Firebase Authentication's answer has a \"") + field + "\" longer than " +
                        std::to_string(limit) + " bytes");
  }
  return found->get<std::string>();
}

// "3600" (the service sends seconds as text) or a number. A missing, negative, malformed or
// absurd value (past a day) counts as expired, so the next unforced fetch refreshes.
Clock::time_point expiryOf(const Json& answer, const char* field) {
  long long seconds = 0;
  if (auto found = answer.find(field); found != answer.end()) {
    if (found->is_number_unsigned()) {
      const auto value = found->get<std::uint64_t>();
      if (value <= static_cast<std::uint64_t>(kMaxTokenLifetimeSeconds)) seconds = static_cast<long long>(value);
    } else if (found->is_string()) {
      const std::string& digits = found->get_ref<const std::string&>();
      // At most six digits: anything longer is past a day already and could overflow the sum.
      if (!digits.empty() && digits.size() <= 6 &&
          digits.find_first_not_of("0123456789") == std::string::npos) {
        const long long value = std::stoll(digits);
        if (value <= kMaxTokenLifetimeSeconds) seconds = value;
      }
    }
  }
  return Clock::now() + std::chrono::seconds(seconds);
}

class RestFirebaseUser;
Task<void> keepIfCurrent(std::shared_ptr<Core> core, const RestFirebaseUser* user);

class RestFirebaseUser final : public FirebaseUser, public std::enable_shared_from_this<RestFirebaseUser> {
 public:
  struct Tokens {
    std::string idToken;
    std::string refreshToken;
    Clock::time_point expiresAt;
  };

  RestFirebaseUser(std::shared_ptr<Core> core, std::string uid, std::optional<std::string> email, bool emailVerified,
                   Tokens tokens)
      : core_(std::move(core)),
        uid_(std::move(uid)),
        email_(std::move(email)),
        emailVerified_(emailVerified),
        tokens_(std::move(tokens)) {}

  std::string uid() const override { return uid_; }
  std::optional<std::string> email() const override { return email_; }
  bool isEmailVerified() const override { return emailVerified_; }
  Task<std::optional<std::string>> getIdToken(bool forceRefresh) override {
    return fetchToken(shared_from_this(), forceRefresh);
  }
  Task<void> sendEmailVerification() override { return sendVerification(shared_from_this()); }

  KeptSession kept() const {
    std::lock_guard lock(mutex_);
    const auto left = tokens_.expiresAt - Clock::now();
    return KeptSession{uid_, email_, emailVerified_, tokens_.refreshToken, tokens_.idToken,
                       std::chrono::time_point_cast<std::chrono::system_clock::duration>(
                           std::chrono::system_clock::now() + left)};
  }

 private:
  static Task<std::optional<std::string>> fetchToken(std::shared_ptr<RestFirebaseUser> self, bool forceRefresh) {
    {
      std::lock_guard lock(self->mutex_);
      if (!forceRefresh && self->tokens_.expiresAt - Clock::now() > kTokenRefreshMargin) {
        co_return self->tokens_.idToken;
      }
    }
    // A refresh already in flight answers this caller too: while the service is slow or hangs,
    // callers wait for that one request instead of sending one each.
    auto refresh = [self] { return refreshTokens(self); };
    co_return co_await self->refreshes_.join(refresh);
  }

  // One request to the token service; its answer replaces the held tokens.
  static Task<std::string> refreshTokens(std::shared_ptr<RestFirebaseUser> self) {
    std::string refreshToken;
    {
      std::lock_guard lock(self->mutex_);
      refreshToken = self->tokens_.refreshToken;
    }
    Json body = {{"grant_type", "refresh_token"}, {"refresh_token", refreshToken}};
    std::string url = endpoint(*self->core_, self->core_->settings.secureTokenUrl, "token");
    Task<Json> refreshing = post(self->core_, std::move(url), std::move(body));
    Json answer = co_await std::move(refreshing);
    Tokens fresh{requiredText(answer, "id_token", RestFirebaseAuth::kMaxTokenBytes),
                 requiredText(answer, "refresh_token", RestFirebaseAuth::kMaxTokenBytes),
                 expiryOf(answer, "expires_in")};
    std::string idToken = fresh.idToken;
    bool rotated;
    {
      std::lock_guard lock(self->mutex_);
      rotated = fresh.refreshToken != self->tokens_.refreshToken;
      self->tokens_ = std::move(fresh);
    }
    // The kept session changes with the refresh token. A new ID token alone is not written: every
    // backend request forces a refresh, and the kept ID token stays valid with its own expiry.
    if (rotated) {
      Task<void> keeping = keepIfCurrent(self->core_, self.get());
      co_await std::move(keeping);
    }
    co_return idToken;
  }

  static Task<void> sendVerification(std::shared_ptr<RestFirebaseUser> self) {
    Task<std::optional<std::string>> fetching = fetchToken(self, false);
    std::optional<std::string> idToken = co_await std::move(fetching);
    Json body = {{"requestType", "VERIFY_EMAIL"}, {"idToken", idToken.value_or("")}};
    std::string url = endpoint(*self->core_, self->core_->settings.identityToolkitUrl, "accounts:sendOobCode");
    Task<Json> sending = post(self->core_, std::move(url), std::move(body));
    co_await std::move(sending);
  }

  const std::shared_ptr<Core> core_;
  const std::string uid_;
  const std::optional<std::string> email_;
  const bool emailVerified_;
  mutable std::mutex mutex_;
  Tokens tokens_;
  SingleFlight<std::string> refreshes_;  // the one refresh of this user in flight
};

// The writers' lock of the kept session; absent without a file, or when the folder cannot be
// locked (nothing can be written there either). Every change of the file takes it before it
// reads the state it writes, so the changes reach the file in the order they were made.
Task<std::optional<SessionFile::Lock>> lockSession(std::shared_ptr<Core> core) {
  if (!core->sessionFile) co_return std::nullopt;
  std::optional<SessionFile::Lock> held;
  try {
    Task<SessionFile::Lock> locking = core->sessionFile->lock();
    held.emplace(co_await std::move(locking));
  } catch (const IOException&) {
    // Left absent: the caller keeps nothing.
  }
  co_return held;
}

// Writes the session, the lock held. A file that cannot be written is removed, so that a later
// launch finds nobody rather than a user signed in before.
void keep(const Core& core, const KeptSession& session, const std::optional<SessionFile::Lock>& held) {
  if (!core.sessionFile) return;
  try {
    if (held) {
      core.sessionFile->write(session, *held);
      return;
    }
  } catch (...) {
  }
  core.sessionFile->remove();
}

// The user becomes the current user, in memory and in the file. The lock comes first, so a
// sign-in cancelled while it waits changes neither.
Task<void> switchTo(std::shared_ptr<Core> core, std::shared_ptr<RestFirebaseUser> user) {
  Task<std::optional<SessionFile::Lock>> locking = lockSession(core);
  std::optional<SessionFile::Lock> held = co_await std::move(locking);
  KeptSession session;
  {
    std::lock_guard lock(core->mutex);
    core->sessionRead = true;
    core->current = user;
    session = user->kept();
  }
  keep(*core, session, held);
}

// After a refresh: the file follows the current user's new tokens while it names that user.
Task<void> keepIfCurrent(std::shared_ptr<Core> core, const RestFirebaseUser* user) {
  Task<std::optional<SessionFile::Lock>> locking = lockSession(core);
  std::optional<SessionFile::Lock> held = co_await std::move(locking);
  if (!held) co_return;
  KeptSession session;
  {
    std::lock_guard lock(core->mutex);
    if (core->current.get() != user) co_return;
    session = user->kept();
  }
  // Another process's later sign-in, or a sign-out by deleting the file, is not undone.
  std::optional<KeptSession> kept = core->sessionFile->read();
  if (!kept || kept->uid != session.uid) co_return;
  keep(*core, session, held);
}

// A durable write of the current user's sign-in, ordered with the session's writes.
Task<bool> runWhileKept(std::shared_ptr<Core> core, std::function<Task<void>()> write) {
  Task<std::optional<SessionFile::Lock>> locking = lockSession(core);
  std::optional<SessionFile::Lock> held = co_await std::move(locking);
  if (held) {
    std::shared_ptr<FirebaseUser> current;
    {
      std::lock_guard lock(core->mutex);
      current = core->current;
    }
    // A file gone (its write failed, or the user deleted it) leaves nobody else to win.
    std::optional<KeptSession> kept = core->sessionFile->read();
    if (current && kept && kept->uid != current->uid()) co_return false;
  }
  Task<void> writing = write();
  co_await std::move(writing);
  co_return true;
}

std::shared_ptr<FirebaseUser> userOfKept(const std::shared_ptr<Core>& core, KeptSession kept) {
  // The time left on the kept token, within what the service gives; none without a token.
  auto left = kept.idTokenExpiresAt - std::chrono::system_clock::now();
  if (kept.idToken.empty() || left < std::chrono::system_clock::duration::zero()) {
    left = std::chrono::system_clock::duration::zero();
  }
  left = std::min<std::chrono::system_clock::duration>(left, std::chrono::seconds(kMaxTokenLifetimeSeconds));
  RestFirebaseUser::Tokens tokens{std::move(kept.idToken), std::move(kept.refreshToken),
                                  Clock::now() + std::chrono::duration_cast<Clock::duration>(left)};
  return std::make_shared<RestFirebaseUser>(core, std::move(kept.uid), std::move(kept.email), kept.emailVerified,
                                            std::move(tokens));
}

// The service names its project by the API key; a session of other bases or another key is not
// this client's. Only a digest is kept, not the key.
std::string serviceOf(const FirebaseAuthSettings& settings) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (const std::string* part : {&settings.apiKey, &settings.identityToolkitUrl, &settings.secureTokenUrl}) {
    for (unsigned char c : *part + '\n') {
      hash ^= c;
      hash *= 1099511628211ull;
    }
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// One sign-up or sign-in call, then the account look-up; the user becomes the current user.
Task<std::shared_ptr<FirebaseUser>> signInWith(std::shared_ptr<Core> core, std::string call, Json body) {
  std::string url = endpoint(*core, core->settings.identityToolkitUrl, "accounts:" + call);
  Task<Json> signingIn = post(core, std::move(url), std::move(body));
  Json session = co_await std::move(signingIn);
  RestFirebaseUser::Tokens tokens{requiredText(session, "idToken", RestFirebaseAuth::kMaxTokenBytes),
                                  requiredText(session, "refreshToken", RestFirebaseAuth::kMaxTokenBytes),
                                  expiryOf(session, "expiresIn")};
  std::string uid = requiredText(session, "localId", kMaxIdentityBytes);

  Json lookupBody = {{"idToken", tokens.idToken}};
  std::string lookupUrl = endpoint(*core, core->settings.identityToolkitUrl, "accounts:lookup");
  Task<Json> lookingUp = post(core, std::move(lookupUrl), std::move(lookupBody));
  Json lookup = co_await std::move(lookingUp);
  auto users = lookup.find("users");
  if (users == lookup.end() || !users->is_array() || users->empty() || !(*users)[0].is_object()) {
    throw internalError("Firebase Authentication's account look-up answered no user");
  }
  const Json& account = (*users)[0];
  std::optional<std::string> email;
  if (auto found = account.find("email"); found != account.end() && found->is_string()) {
    if (found->get_ref<const std::string&>().size() > kMaxIdentityBytes) {
      throw internalError("Firebase Authentication's account look-up answered an e-mail address longer than " +
                          std::to_string(kMaxIdentityBytes) + " bytes");
    }
    email = found->get<std::string>();
  }
  bool verified = false;
  if (auto found = account.find("emailVerified"); found != account.end() && found->is_boolean()) verified = found->get<bool>();

  auto user = std::make_shared<RestFirebaseUser>(core, std::move(uid), std::move(email), verified, std::move(tokens));
  Task<void> switching = switchTo(core, user);
  co_await std::move(switching);
  co_return user;
}

Task<std::shared_ptr<FirebaseUser>> refusedPassword() {
  throw authServiceError(kAuthWrongPassword, "INVALID_PASSWORD : the password is empty");
  co_return nullptr;
}

Task<void> sendReset(std::shared_ptr<Core> core, std::string email) {
  Json body = {{"requestType", "PASSWORD_RESET"}, {"email", bodyText(email)}};
  std::string url = endpoint(*core, core->settings.identityToolkitUrl, "accounts:sendOobCode");
  Task<Json> sending = post(core, std::move(url), std::move(body));
  co_await std::move(sending);
}

}  // namespace

RestFirebaseAuth::RestFirebaseAuth(FirebaseAuthSettings settings, std::shared_ptr<HttpTransport> transport,
                                   std::optional<std::string> sessionDirectory) {
  std::optional<SessionFile> sessionFile;
  if (sessionDirectory) sessionFile.emplace(std::move(*sessionDirectory), serviceOf(settings));
  core_ = std::make_shared<Core>(std::move(settings), std::move(transport), std::move(sessionFile));
}

RestFirebaseAuth::~RestFirebaseAuth() {
  std::lock_guard lock(core_->mutex);
  core_->current.reset();
}

std::shared_ptr<FirebaseUser> RestFirebaseAuth::currentUser() const {
  std::lock_guard lock(core_->mutex);
  if (!core_->sessionRead) {
    // The kept session is read once, when it is first needed; a sign-in before that wins over it.
    core_->sessionRead = true;
    if (core_->sessionFile) {
      if (auto kept = core_->sessionFile->read()) core_->current = userOfKept(core_, std::move(*kept));
    }
  }
  return core_->current;
}

Task<std::shared_ptr<FirebaseUser>> RestFirebaseAuth::createUser(std::string email, std::string password) {
  Json body = {{"email", bodyText(email)}, {"password", bodyText(password)}, {"returnSecureToken", true}};
  return signInWith(core_, "signUp", std::move(body));
}

Task<std::shared_ptr<FirebaseUser>> RestFirebaseAuth::signIn(std::string email, std::string password) {
  // The service's own client refuses an empty password before any request.
  if (password.empty()) return refusedPassword();
  Json body = {{"email", bodyText(email)}, {"password", bodyText(password)}, {"returnSecureToken", true}};
  return signInWith(core_, "signInWithPassword", std::move(body));
}

Task<std::shared_ptr<FirebaseUser>> RestFirebaseAuth::signInAnonymously() {
  Json body = {{"returnSecureToken", true}};
  return signInWith(core_, "signUp", std::move(body));
}

Task<std::shared_ptr<FirebaseUser>> RestFirebaseAuth::signInWithCredential(FirebaseCredential credential) {
  // Facebook hands out access tokens, the other providers ID tokens.
  const char* tokenField = credential.providerId == "facebook.com" ? "access_token" : "id_token";
  std::string postBody = "providerId=" + percentEncoded(bodyText(credential.providerId)) + "&" + tokenField + "=" +
                         percentEncoded(bodyText(credential.token));
  Json body = {{"postBody", postBody},
               {"requestUri", "http://localhost"},
               {"returnSecureToken", true},
               {"returnIdpCredential", true}};
  return signInWith(core_, "signInWithIdp", std::move(body));
}

Task<void> RestFirebaseAuth::sendPasswordReset(std::string email) { return sendReset(core_, std::move(email)); }

Task<bool> RestFirebaseAuth::whileCurrentUserKept(std::function<Task<void>()> write) {
  return runWhileKept(core_, std::move(write));
}

}  // namespace corvanta
