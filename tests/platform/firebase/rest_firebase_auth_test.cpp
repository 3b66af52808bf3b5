/*
 * Tests RestFirebaseAuth against a ScriptedTransport that records each request and replays queued
 * answers, so every test lays out the server's answers in the order the client asks for them. The
 * first part covers the request bodies and URLs, how answers become AuthServiceError codes, when
 * the ID token is refreshed, and how malformed or oversized answers are refused without keeping
 * anything. KeptSessionTest then gives each client a folder in a temporary home and checks the
 * session file kept there: its modes, the last-signed-in-user rule between clients, damaged or
 * foreign files, lock-guarded scratch copies, and falling back to memory when the folder cannot be
 * made.
 */
#include "corvanta/platform/firebase/rest_firebase_auth.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "corvanta/core/coroutines/run_blocking.h"
#include "corvanta/platform/firebase/auth_service_error.h"
#include "data/core/database/temp_home.h"

namespace corvanta {
namespace {

using Json = nlohmann::json;

// A transport that records each request and answers the queued responses in order.
class ScriptedTransport final : public HttpTransport {
 public:
  // Answers are consumed first in, first out, one per request.
  void answer(long status, std::string body) { answers_.push_back({status, {}, std::move(body)}); }
  std::vector<TransportRequest> requests;

  Task<TransportResponse> send(TransportRequest request) override {
    requests.push_back(request);
    if (answers_.empty()) {
      ADD_FAILURE() << "unexpected request to " << request.url;
      return respond(TransportResponse{});
    }
    TransportResponse response = answers_.front();
    answers_.pop_front();
    return respond(std::move(response));
  }

 private:
  static Task<TransportResponse> respond(TransportResponse response) {
    // Status 0 stands for no answer at all: the request fails with a transport failure saying
    // "Connection refused" instead of returning a response.
    if (response.status == 0) throw TransportException(TransportException::Kind::Failure, "Connection refused");
    co_return response;
  }
  std::deque<TransportResponse> answers_;
};

// expiresIn is a JSON string here; the refresh tests also send it as a number and in malformed
// forms.
const std::string kSession =
    R"({"localId":"uid-1","idToken":"id-1","refreshToken":"refresh-1","expiresIn":"3600"})";
const std::string kLookup = R"({"users":[{"localId":"uid-1","email":"a@b.io","emailVerified":true}]})";

class RestFirebaseAuthTest : public ::testing::Test {
 protected:
  // The URLs point at port 1 on the local host; nothing is sent there, since every request goes to
  // the scripted transport.
  RestFirebaseAuth authWithKey(std::string key) {
    FirebaseAuthSettings settings;
    settings.apiKey = std::move(key);
    settings.identityToolkitUrl = "http://127.0.0.1:1/itk";
    settings.secureTokenUrl = "http://127.0.0.1:1/st";
    return RestFirebaseAuth(settings, transport);
  }
  // The service error a call ends with; fails the test when it succeeds or fails otherwise.
  template <class T>
  AuthServiceError failureOf(Task<T> task) {
    // A success falls through to ADD_FAILURE; any other exception type leaves this function and
    // fails the test that way.
    try {
      runBlocking(std::move(task));
    } catch (const AuthServiceError& e) {
      return e;
    }
    ADD_FAILURE() << "no service error";
    // A placeholder so callers still get a value after the failure has been recorded.
    return authServiceError(0, "");
  }

  // Declared before auth: members are initialized in declaration order, so authWithKey must
  // already find the transport set.
  std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
  RestFirebaseAuth auth = authWithKey("key");
};

TEST_F(RestFirebaseAuthTest, SignInPostsJsonThenLooksTheAccountUp) {
  // Signing in takes two requests, the password sign-in and then the account look-up with the new
  // ID token, so two answers are queued.
  transport->answer(200, kSession);
  transport->answer(200, kLookup);
  auto user = runBlocking(auth.signIn("a@b.io", "pw"));
  ASSERT_EQ(transport->requests.size(), 2u);
  EXPECT_EQ(transport->requests[0].url, "http://127.0.0.1:1/itk/accounts:signInWithPassword?key=key");
  EXPECT_EQ(transport->requests[0].method, "POST");
  EXPECT_EQ(transport->requests[0].headers, (std::vector<HttpHeader>{{"Content-Type", "application/json"}}));
  EXPECT_EQ(Json::parse(transport->requests[0].body),
            (Json{{"email", "a@b.io"}, {"password", "pw"}, {"returnSecureToken", true}}));
  EXPECT_EQ(transport->requests[1].url, "http://127.0.0.1:1/itk/accounts:lookup?key=key");
  EXPECT_EQ(Json::parse(transport->requests[1].body), (Json{{"idToken", "id-1"}}));
  // The user signIn returns and currentUser() are the same object.
  EXPECT_EQ(auth.currentUser(), user);
  EXPECT_EQ(user->email(), "a@b.io");
  EXPECT_TRUE(user->isEmailVerified());
}

TEST_F(RestFirebaseAuthTest, TextsOfAnyKindReachTheServiceAsCorrectJsonAndTheKeyIsEscapedInTheUrl) {
  auto keyed = authWithKey("k&y=1/ ?#");
  const std::string email = "q\"b\\s\n\t\x01@x.io";
  const std::string password = "p\"w\\\x7f\xff\xc3";  // ends in malformed UTF-8
  transport->answer(400, R"({"error":{"code":400,"message":"INVALID_EMAIL"}})");
  (void)failureOf(keyed.createUser(email, password));
  const auto& request = transport->requests.at(0);
  // Each reserved character of the key is percent-encoded, e.g. "&" becomes %26 and a space %20,
  // so the key cannot add or cut query parameters.
  EXPECT_EQ(request.url, "http://127.0.0.1:1/itk/accounts:signUp?key=k%26y%3D1%2F%20%3F%23");
  const Json body = Json::parse(request.body);  // throws on a broken body
  EXPECT_EQ(body["email"], email);
  // The control characters in the email are escaped in the JSON, 0x7f is kept, and each malformed
  // byte (0xff and the lone 0xc3 at the end) becomes U+FFFD, encoded EF BF BD.
  EXPECT_EQ(body["password"], "p\"w\\\x7f\xEF\xBF\xBD\xEF\xBF\xBD");
  // The credentials only ever travel in the body: the email's "@" never shows up in the URL.
  EXPECT_EQ(request.url.find('@'), std::string::npos);
}

struct AnswerCase {
  std::string name;
  long status;
  std::string body;
  int code;
  std::string description;
};
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class RestFirebaseAuthAnswerTest : public RestFirebaseAuthTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(RestFirebaseAuthAnswerTest, AnswerBecomesTheServiceError) {
  transport->answer(GetParam().status, GetParam().body);
  // Anonymous sign-in is used because one answer is enough to end the call.
  const auto error = failureOf(auth.signInAnonymously());
  EXPECT_EQ(error.domain(), "FIRAuthErrorDomain");
  EXPECT_EQ(error.code(), GetParam().code);
  EXPECT_EQ(error.description(), GetParam().description);
  EXPECT_EQ(auth.currentUser(), nullptr);
}

// An HTTP error answer takes its code from the message, or from the "keyInvalid" reason; an answer
// without a message, a body that is not a JSON object, or a token that is missing or not a string
// all give 17999; a failed transport gives 17020 with the transport's text.
INSTANTIATE_TEST_SUITE_P(
    Answers, RestFirebaseAuthAnswerTest,
    ::testing::Values(
        AnswerCase{"ServerMessage", 400, R"({"error":{"code":400,"message":"WEAK_PASSWORD : too short"}})", 17026,
                   "WEAK_PASSWORD : too short"},
        AnswerCase{"BadApiKey", 400,
                   R"({"error":{"message":"API key not valid.","errors":[{"reason":"keyInvalid"}]}})", 17023,
                   "API key not valid."},
        AnswerCase{"HtmlError", 502, "<html>bad gateway</html>", 17999,
                   "Firebase Authentication answered HTTP 502 without an error message"},
        AnswerCase{"ErrorWithoutMessage", 400, R"({"error":{"code":400}})", 17999,
                   "Firebase Authentication answered HTTP 400 without an error message"},
        AnswerCase{"NotJson", 200, "not json", 17999,
                   "Firebase Authentication answered with a body that is not a JSON object"},
        AnswerCase{"JsonArray", 200, "[1,2]", 17999,
                   "Firebase Authentication answered with a body that is not a JSON object"},
        AnswerCase{"MissingToken", 200, R"({"localId":"u","refreshToken":"r"})", 17999,
                   "Firebase Authentication's answer lacks \"idToken\""},
        AnswerCase{"TokenOfWrongType", 200, R"({"localId":"u","idToken":5,"refreshToken":"r"})", 17999,
                   "Firebase Authentication's answer lacks \"idToken\""},
        AnswerCase{"NoAnswerAtAll", 0, "", 17020, "Connection refused"}),
    [](const auto& param) { return param.param.name; });

// The sign-in answer succeeded, yet the empty look-up ends the call, and the session is not kept.
TEST_F(RestFirebaseAuthTest, LookupWithoutUserIsTheInternalErrorAndSignsNobodyIn) {
  transport->answer(200, kSession);
  transport->answer(200, R"({"users":[]})");
  EXPECT_EQ(failureOf(auth.signInAnonymously()).code(), 17999);
  EXPECT_EQ(auth.currentUser(), nullptr);
}

// Both checks happen before sending: an empty key gives 17023, an empty password 17009, and no
// request is made.
TEST_F(RestFirebaseAuthTest, RequestsNeedAnApiKeyAndSignInAPassword) {
  auto keyless = authWithKey("");
  EXPECT_EQ(failureOf(keyless.signInAnonymously()).code(), 17023);
  EXPECT_EQ(failureOf(auth.signIn("a@b.io", "")).code(), 17009);
  EXPECT_TRUE(transport->requests.empty());
}

TEST_F(RestFirebaseAuthTest, TokenIsHeldUntilFiveMinutesBeforeItsEndThenRefreshed) {
  struct Case {
    std::string expiresIn;  // the JSON value of "expiresIn"; empty leaves it out
    bool forced;
    bool refreshes;
  };
  // Counts the clock cannot hold, negative, malformed and absurd ones all count as expired.
  for (const auto& c : {Case{R"("3600")", false, false}, Case{"3600", false, false}, Case{R"("3600")", true, true},
                        Case{R"("290")", false, true}, Case{R"("soon")", false, true}, Case{"", false, true},
                        Case{R"("86400")", false, false}, Case{R"("86401")", false, true},
                        Case{R"("99999999999")", false, true}, Case{R"("9223372036854775807")", false, true},
                        Case{"9223372036854775807", false, true}, Case{"18446744073709551615", false, true},
                        Case{"1e300", false, true}, Case{"3600.5", false, true}, Case{R"("-3600")", false, true},
                        Case{"-3600", false, true}, Case{R"("3600abc")", false, true}, Case{R"(" 3600")", false, true},
                        Case{"null", false, true}, Case{R"({"s":3600})", false, true}}) {
    // The same client signs in again on every pass; clearing the record lets the request counts
    // start from zero.
    transport->requests.clear();
    transport->answer(200, R"({"localId":"u","idToken":"id-1","refreshToken":"r-1")" +
                               (c.expiresIn.empty() ? "" : R"(,"expiresIn":)" + c.expiresIn) + "}");
    transport->answer(200, kLookup);
    auto user = runBlocking(auth.signInAnonymously());
    if (c.refreshes) {
      // A refresh answer uses snake_case fields, unlike the sign-in answer; it is queued only when
      // a refresh is expected, so no answer is left over.
      transport->answer(200, R"({"id_token":"id-2","refresh_token":"r-2","expires_in":"3600","user_id":"u"})");
    }
    EXPECT_EQ(runBlocking(user->getIdToken(c.forced)), c.refreshes ? "id-2" : "id-1") << c.expiresIn;
    ASSERT_EQ(transport->requests.size(), c.refreshes ? 3u : 2u) << c.expiresIn;
    if (c.refreshes) {
      // Refreshes go to the secure-token URL with the same key, sending the refresh token from the
      // sign-in.
      EXPECT_EQ(transport->requests[2].url, "http://127.0.0.1:1/st/token?key=key");
      EXPECT_EQ(Json::parse(transport->requests[2].body),
                (Json{{"grant_type", "refresh_token"}, {"refresh_token", "r-1"}}));
      // The refreshed token is held from now on.
      EXPECT_EQ(runBlocking(user->getIdToken(false)), "id-2");
      EXPECT_EQ(transport->requests.size(), 3u);
    }
  }
}

// Answers no real service gives: each is refused as the internal error before anything of it is
// kept, and nobody becomes the current user.
TEST_F(RestFirebaseAuthTest, HostileSignInAnswersAreRefusedAndKeepNothing) {
  // 8 MiB per value; overBound is one byte past kMaxTokenBytes, the smallest size that must be
  // refused.
  const std::string huge(8 * 1024 * 1024, 'x');
  const std::string overBound(RestFirebaseAuth::kMaxTokenBytes + 1, 't');
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  struct Case {
    std::string name;
    std::string session;  // the sign-in answer
    std::string lookup;   // the look-up answer, when the sign-in answer passes
  };
  // Cases with an empty lookup are refused at the sign-in answer, so the look-up is never sent;
  // the rest pass it with kSession and are refused at the look-up.
  const std::vector<Case> cases = {
      {"Truncated", R"({"localId":"u","idToken":"i)", ""},
      {"NotUtf8", "{\"localId\":\"u\xff\",\"idToken\":\"i\",\"refreshToken\":\"r\"}", ""},
      {"DeeplyNested", deep, ""},
      {"Empty", "", ""},
      {"MissingUser", R"({"idToken":"i","refreshToken":"r","expiresIn":"3600"})", ""},
      {"MissingRefreshToken", R"({"localId":"u","idToken":"i","expiresIn":"3600"})", ""},
      {"UserOfWrongType", R"({"localId":7,"idToken":"i","refreshToken":"r"})", ""},
      {"RefreshTokenOfWrongType", R"({"localId":"u","idToken":"i","refreshToken":{"a":1}})", ""},
      {"EmptyToken", R"({"localId":"u","idToken":"","refreshToken":"r"})", ""},
      {"HugeIdToken", R"({"localId":"u","idToken":")" + huge + R"(","refreshToken":"r"})", ""},
      {"IdTokenOverTheBound", R"({"localId":"u","idToken":")" + overBound + R"(","refreshToken":"r"})", ""},
      {"HugeRefreshToken", R"({"localId":"u","idToken":"i","refreshToken":")" + huge + R"("})", ""},
      {"HugeUserId", R"({"localId":")" + huge + R"(","idToken":"i","refreshToken":"r"})", ""},
      {"LookupNotJson", kSession, "<html>"},
      {"LookupUsersNotAnArray", kSession, R"({"users":{"email":"a@b.io"}})"},
      {"LookupUserNotAnObject", kSession, R"({"users":[5]})"},
      {"LookupHugeEmail", kSession, R"({"users":[{"localId":"u","email":")" + huge + R"("}]})"},
  };
  for (const auto& c : cases) {
    transport->requests.clear();
    transport->answer(200, c.session);
    if (!c.lookup.empty()) transport->answer(200, c.lookup);
    const auto error = failureOf(auth.signInAnonymously());
    EXPECT_EQ(error.code(), 17999) << c.name;
    // However large the answer, the description stays within 200 bytes.
    EXPECT_LE(error.description().size(), 200u) << c.name;
    EXPECT_EQ(auth.currentUser(), nullptr) << c.name;
    EXPECT_EQ(transport->requests.size(), c.lookup.empty() ? 1u : 2u) << c.name;
  }
}

TEST_F(RestFirebaseAuthTest, OddButHarmlessAccountFieldsAreReadAsAbsent) {
  transport->answer(200, kSession);
  // Fields of the wrong type in the look-up do not end the sign-in: the email reads as absent and
  // the verified flag as false.
  transport->answer(200, R"({"users":[{"localId":"uid-1","email":17,"emailVerified":"yes"}]})");
  auto user = runBlocking(auth.signInAnonymously());
  EXPECT_EQ(user->email(), std::nullopt);
  EXPECT_FALSE(user->isEmailVerified());
}

TEST_F(RestFirebaseAuthTest, HugeErrorMessageIsCutToABoundedDescription) {
  // An 8 MiB message: the code still comes from the text before the colon (17009), while the
  // description is cut to at most 1024 bytes.
  transport->answer(400, R"({"error":{"code":400,"message":"INVALID_PASSWORD : )" + std::string(8 << 20, 'm') +
                             R"("}})");
  const auto error = failureOf(auth.signIn("a@b.io", "pw"));
  EXPECT_EQ(error.code(), 17009);
  EXPECT_LE(error.description().size(), 1024u);
  EXPECT_TRUE(error.description().starts_with("INVALID_PASSWORD : mmm"));
}

// A refresh answered with a token past the bound fails and leaves the held tokens as they were.
TEST_F(RestFirebaseAuthTest, RefreshAnsweredWithAnOversizedTokenKeepsTheHeldTokens) {
  transport->answer(200, kSession);
  transport->answer(200, kLookup);
  auto user = runBlocking(auth.signInAnonymously());
  const std::string overBound(RestFirebaseAuth::kMaxTokenBytes + 1, 't');
  transport->answer(200, R"({"id_token":")" + overBound + R"(","refresh_token":"r-2","expires_in":"3600"})");
  transport->answer(200, R"({"id_token":"id-2","refresh_token":")" + overBound + R"(","expires_in":"3600"})");
  // The first forced refresh meets the oversized ID token, the second the oversized refresh token;
  // each uses up one queued answer and fails with 17999.
  EXPECT_EQ(failureOf(user->getIdToken(true)).code(), 17999);
  EXPECT_EQ(failureOf(user->getIdToken(true)).code(), 17999);
  EXPECT_EQ(runBlocking(user->getIdToken(false)), "id-1");
  transport->answer(200, R"({"id_token":"id-3","refresh_token":"r-3","expires_in":"3600"})");
  EXPECT_EQ(runBlocking(user->getIdToken(true)), "id-3");
  // The next refresh still sends "refresh-1", so neither failed refresh stored anything of its
  // answer.
  EXPECT_EQ(Json::parse(transport->requests.back().body)["refresh_token"], "refresh-1");
}

// ---- the session kept across launches ----------------------------------------------------------

class KeptSessionTest : public RestFirebaseAuthTest {
 protected:
  std::unique_ptr<RestFirebaseAuth> client(std::string key = "key") {
    FirebaseAuthSettings settings;
    settings.apiKey = std::move(key);
    settings.identityToolkitUrl = "http://127.0.0.1:1/itk";
    settings.secureTokenUrl = "http://127.0.0.1:1/st";
    // The third argument gives the client the folder it keeps its session in; every client of a
    // test shares that folder and the scripted transport.
    return std::make_unique<RestFirebaseAuth>(settings, transport, directory);
  }
  std::shared_ptr<FirebaseUser> signIn(RestFirebaseAuth& auth, const std::string& uid, const std::string& token) {
    // Tokens are named after the token argument, e.g. "1" gives id-1 and refresh-1, and the email
    // is the uid followed by "@b.io".
    transport->answer(200, R"({"localId":")" + uid + R"(","idToken":"id-)" + token + R"(","refreshToken":"refresh-)" +
                               token + R"(","expiresIn":"3600"})");
    transport->answer(200, R"({"users":[{"localId":")" + uid + R"(","email":")" + uid + R"(@b.io","emailVerified":true}]})");
    return runBlocking(auth.signInAnonymously());
  }
  std::string fileText() {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void writeFile(const std::string& bytes, mode_t mode = 0600) {
    // Removing the file first means a link or pipe left at the path is replaced, not written
    // through.
    std::filesystem::remove(file);
    std::ofstream(file) << bytes;
    ::chmod(file.c_str(), mode);
  }
  static mode_t modeOf(const std::string& path) {
    struct stat st {};
    // lstat reports a link's own mode rather than its target's; only the permission bits are
    // returned.
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
  }
  // The refresh token a fresh client sends for the kept user; empty when it finds nobody.
  std::string keptRefreshToken() {
    // A new client reads only the file, so the refresh token it sends is the one that was kept.
    auto restarted = client();
    auto user = restarted->currentUser();
    // No answer is queued when nobody is found, so nothing is left over for later requests.
    if (!user) return "";
    transport->answer(200, R"({"id_token":"id-x","refresh_token":"refresh-x","expires_in":"3600"})");
    runBlocking(user->getIdToken(true));
    return Json::parse(transport->requests.back().body)["refresh_token"];
  }

  // Declared before directory and file, which are built from it in that order.
  testing::TempHome home;
  std::string directory = home / "data/firebase-auth";
  std::string file = directory + "/current_user.json";
};

TEST_F(KeptSessionTest, SignedInUserSurvivesARestartAndFollowsItsRefreshes) {
  signIn(*client(), "u1", "1");
  // The file is owner-only, and so are its folder and the "data" folder above it.
  EXPECT_EQ(modeOf(file), 0600u);
  EXPECT_EQ(modeOf(directory), 0700u);
  EXPECT_EQ(modeOf(home / "data"), 0700u);

  auto restarted = client();
  const std::size_t sent = transport->requests.size();
  auto user = restarted->currentUser();
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->uid(), "u1");
  EXPECT_EQ(user->email(), "u1@b.io");
  EXPECT_TRUE(user->isEmailVerified());
  // The kept ID token is still good: handed out without a request.
  EXPECT_EQ(runBlocking(user->getIdToken(false)), "id-1");
  EXPECT_EQ(transport->requests.size(), sent);
  // A refresh is kept too: the next launch refreshes with the refresh token the service gave last.
  transport->answer(200, R"({"id_token":"id-2","refresh_token":"refresh-2","expires_in":"3600"})");
  EXPECT_EQ(runBlocking(user->getIdToken(true)), "id-2");
  EXPECT_EQ(Json::parse(transport->requests.back().body)["refresh_token"], "refresh-1");
  EXPECT_EQ(keptRefreshToken(), "refresh-2");
  // A refresh that keeps the refresh token leaves the file as it is.
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  transport->answer(200, R"({"id_token":"id-3","refresh_token":"refresh-2","expires_in":"3600"})");
  EXPECT_EQ(runBlocking(user->getIdToken(true)), "id-3");
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  // The same inode shows no new file took the old one's place.
  EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST_F(KeptSessionTest, TheFileAlwaysHoldsTheUserSignedInLast) {
  auto auth = client();
  auto first = signIn(*auth, "u1", "1");
  // The second sign-in on the same client makes u2 the kept user.
  signIn(*auth, "u2", "2");
  // The earlier user's refresh is not the session's any more and must not come back with it.
  transport->answer(200, R"({"id_token":"id-1b","refresh_token":"refresh-1b","expires_in":"3600"})");
  // This refresh of u1 brings a new refresh token, but the file is not written back to u1.
  runBlocking(first->getIdToken(true));
  auto restarted = client();
  ASSERT_NE(restarted->currentUser(), nullptr);
  EXPECT_EQ(restarted->currentUser()->uid(), "u2");
  EXPECT_EQ(keptRefreshToken(), "refresh-2");

  // A sign-in before anything asked for the current user wins over the kept one.
  auto another = client();
  // The kept u2 is never read here: this client's own sign-in decides its current user.
  signIn(*another, "u3", "3");
  EXPECT_EQ(another->currentUser()->uid(), "u3");
}

TEST_F(KeptSessionTest, ASessionOfAnotherProjectOrServiceIsNobodys) {
  signIn(*client("key"), "u1", "1");
  // The kept session was made under another API key, so this client reads nobody.
  EXPECT_EQ(client("other-key")->currentUser(), nullptr);
  EXPECT_NE(client("key")->currentUser(), nullptr);
  // The API key itself is not kept in the file.
  EXPECT_EQ(fileText().find("\"key\""), std::string::npos);
}

TEST_F(KeptSessionTest, DamagedFilesReadAsNobodyAndTheNextSignInReplacesThem) {
  signIn(*client(), "u1", "1");
  const Json sound = Json::parse(fileText());
  // Returns the sound file with one field changed; a discarded JSON value instead removes the
  // field.
  auto with = [&sound](const char* field, Json value) {
    Json changed = sound;
    if (value.is_discarded()) {
      changed.erase(field);
    } else {
      changed[field] = std::move(value);
    }
    return changed.dump();
  };
  const Json missing = Json(Json::value_t::discarded);
  const std::string text = sound.dump();
  // Each case breaks one thing: the JSON itself, a field's type, a token past kMaxTokenBytes, the
  // "version" or a missing "service"; every one must read as nobody, not as an error.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Empty", ""},
      {"Truncated", text.substr(0, text.size() / 2)},
      {"Garbage", "\x89PNG\r\n\x1a\n\xff\xfe garbage"},
      {"Array", "[]"},
      {"DeeplyNested", std::string(50000, '[') + std::string(50000, ']')},
      {"UserIdOfWrongType", with("uid", 7)},
      {"EmptyUserId", with("uid", "")},
      {"VerifiedFlagOfWrongType", with("emailVerified", "yes")},
      {"EmailOfWrongType", with("email", 5)},
      {"NoRefreshToken", with("refreshToken", missing)},
      {"RefreshTokenOfWrongType", with("refreshToken", Json::array({"a"}))},
      {"OversizedRefreshToken", with("refreshToken", std::string(RestFirebaseAuth::kMaxTokenBytes + 1, 'r'))},
      {"OversizedIdToken", with("idToken", std::string(RestFirebaseAuth::kMaxTokenBytes + 1, 'i'))},
      {"ExpiryOfWrongType", with("idTokenExpiresAt", "soon")},
      {"OtherVersion", with("version", 2)},
      {"NoService", with("service", missing)},
  };
  for (const auto& [name, bytes] : cases) {
    writeFile(bytes);
    EXPECT_EQ(client()->currentUser(), nullptr) << name;
  }
  auto auth = client();
  ASSERT_EQ(auth->currentUser(), nullptr);
  // The sign-in writes a sound file over the last damaged one, which the following clients then
  // read.
  signIn(*auth, "u2", "2");
  ASSERT_NE(client()->currentUser(), nullptr);
  EXPECT_EQ(client()->currentUser()->uid(), "u2");
}

TEST_F(KeptSessionTest, KeptTokenLifetimesOfAnyKindAreBoundedAndAnOldOneIsRefreshed) {
  signIn(*client(), "u1", "1");
  const Json sound = Json::parse(fileText());
  const long long now = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  struct Case {
    Json expiresAt;
    std::string idToken;
    bool refreshes;
  };
  // idTokenExpiresAt is read in seconds since the epoch. now + 3000 is held, while now + 100 is
  // inside the 300-second margin and refreshes. A past time, an empty token, 253402300799,
  // unsigned and signed extremes and negatives all refresh, whereas 7258118400 is held.
  for (const auto& c : {Case{now + 3000, "id-1", false}, Case{now + 100, "id-1", true}, Case{now - 10, "id-1", true},
                        Case{now + 3000, "", true}, Case{7258118400LL, "id-1", false}, Case{253402300799LL, "id-1", true},
                        Case{Json(18446744073709551615ull), "id-1", true}, Case{-5, "id-1", true},
                        Case{Json(std::numeric_limits<long long>::min()), "id-1", true}}) {
    // The file is rewritten on each pass and read by a new client, so every case starts from the
    // same sound session.
    Json changed = sound;
    changed["idTokenExpiresAt"] = c.expiresAt;
    changed["idToken"] = c.idToken;
    writeFile(changed.dump());
    auto user = client()->currentUser();
    ASSERT_NE(user, nullptr) << c.expiresAt;
    if (c.refreshes) transport->answer(200, R"({"id_token":"id-2","refresh_token":"refresh-2","expires_in":"3600"})");
    EXPECT_EQ(runBlocking(user->getIdToken(false)), c.refreshes ? "id-2" : "id-1") << c.expiresAt;
  }
}

// Only a regular file of this user that nobody else may read, in a folder nobody else may enter,
// is trusted; the next sign-in puts the owner-only form back.
TEST_F(KeptSessionTest, OnlyAnOwnerOnlyFileInAnOwnerOnlyFolderIsTrusted) {
  signIn(*client(), "u1", "1");
  const std::string text = fileText();
  const std::string outside = home / "outside.json";
  // A copy of the session outside the folder, used as the link's target.
  std::ofstream(outside) << text;
  ::chmod(outside.c_str(), 0600);

  struct Case {
    std::string name;
    std::function<void()> arrange;
  };
  const std::vector<Case> cases = {
      {"FileReadableByOthers", [&] { writeFile(text, 0644); }},
      {"FileWritableByGroup", [&] { writeFile(text, 0620); }},
      {"FolderOpenToOthers", [&] { writeFile(text), ::chmod(directory.c_str(), 0755); }},
      {"FileIsALink",
       [&] {
         std::filesystem::remove(file);
         std::filesystem::create_symlink(outside, file);
       }},
      {"FileIsAPipe",
       [&] {
         std::filesystem::remove(file);
         ::mkfifo(file.c_str(), 0600);
       }},
  };
  // Each case is refused, then a sign-in restores a regular file with mode 0600 in a folder with
  // mode 0700, which the next client accepts again.
  for (const auto& c : cases) {
    c.arrange();
    EXPECT_EQ(client()->currentUser(), nullptr) << c.name;
    signIn(*client(), "u1", "1");
    EXPECT_EQ(modeOf(file), 0600u) << c.name;
    EXPECT_EQ(modeOf(directory), 0700u) << c.name;
    EXPECT_NE(client()->currentUser(), nullptr) << c.name;
  }
  // The link was replaced, never written through.
  std::ifstream in(outside);
  std::stringstream kept;
  kept << in.rdbuf();
  // The target still holds the text it was given, so the sign-in put a new file at the path.
  EXPECT_EQ(kept.str(), text);
}

// Two clients on one folder stand for two processes of the app sharing a home.
TEST_F(KeptSessionTest, ARefreshNeverUndoesAnotherClientsSignInNorASignOut) {
  auto first = client();
  auto firstUser = signIn(*first, "u1", "1");
  signIn(*client(), "u2", "2");
  // The first client's refresh brings a new refresh token: the file stays the later sign-in's.
  transport->answer(200, R"({"id_token":"id-1b","refresh_token":"refresh-1b","expires_in":"3600"})");
  runBlocking(firstUser->getIdToken(true));
  // The later sign-in's refresh token is still the kept one.
  EXPECT_EQ(keptRefreshToken(), "refresh-2");

  // Deleting the file signs out on this machine; a refresh of a running client does not undo it.
  auto running = client();
  auto user = running->currentUser();
  ASSERT_NE(user, nullptr);
  // Deleting the file ends the session for every client that reads it later.
  ASSERT_TRUE(std::filesystem::remove(file));
  transport->answer(200, R"({"id_token":"id-2b","refresh_token":"refresh-2b","expires_in":"3600"})");
  runBlocking(user->getIdToken(true));
  // The refresh of the running client does not write the file back.
  EXPECT_FALSE(std::filesystem::exists(file));
}

// Counts the runs of the write passed to whileCurrentUserKept.
Task<void> recordWrite(std::shared_ptr<int> writes) {
  ++*writes;
  co_return;
}

// A write that goes with a sign-in (its token saved in the settings) runs only while the kept
// session names the client's own user, so the later of two sign-ins wins both files.
TEST_F(KeptSessionTest, ASignInsOwnWriteRunsOnlyWhileTheKeptSessionIsItsUser) {
  auto earlier = client();
  auto later = client();
  auto writes = std::make_shared<int>(0);
  auto write = [writes] { return recordWrite(writes); };
  signIn(*earlier, "u1", "1");
  // whileCurrentUserKept reports whether the write ran. It ran for the earlier client while u1 was
  // kept, is skipped once u2's sign-in replaces the file, and runs for the later client, which
  // makes two runs.
  EXPECT_TRUE(runBlocking(earlier->whileCurrentUserKept(write)));
  signIn(*later, "u2", "2");
  EXPECT_FALSE(runBlocking(earlier->whileCurrentUserKept(write)));
  EXPECT_TRUE(runBlocking(later->whileCurrentUserKept(write)));
  EXPECT_EQ(*writes, 2);
  // Without a kept file, as after a failed write, there is nobody else to win: it runs.
  ASSERT_TRUE(std::filesystem::remove(file));
  // With no file there is no kept user to check against, so the write runs: three runs in all.
  EXPECT_TRUE(runBlocking(earlier->whileCurrentUserKept(write)));
  EXPECT_EQ(*writes, 3);
}

// A write killed or cut short by the process's exit leaves its scratch file, a working copy of
// the session: the next read removes it, unless a write (another process's) holds the lock.
TEST_F(KeptSessionTest, ScratchCopiesLeftByInterruptedWritesGoAtTheNextRead) {
  signIn(*client(), "u1", "1");
  const std::string copy = fileText();
  // Two scratch files, each a full copy of the session, as an interrupted write leaves them.
  const std::vector<std::string> scratch = {file + ".tmp", file + ".tmp-4242-0"};
  auto plant = [&] {
    for (const auto& path : scratch) {
      std::ofstream(path) << copy;
      ::chmod(path.c_str(), 0600);
    }
  };
  plant();
  {
    // Another process's write in progress: its scratch file stays.
    const int lock = ::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    // The session is still read while the lock is held; only the scratch files are left alone.
    ASSERT_NE(client()->currentUser(), nullptr);
    for (const auto& path : scratch) EXPECT_TRUE(std::filesystem::exists(path)) << path;
    ::close(lock);
  }
  auto restarted = client();
  ASSERT_NE(restarted->currentUser(), nullptr);
  EXPECT_EQ(restarted->currentUser()->uid(), "u1");
  // Without the lock, the next read removes both scratch files.
  for (const auto& path : scratch) EXPECT_FALSE(std::filesystem::exists(path)) << path;
  // A sign-in's write replaces a stale scratch file and leaves none.
  plant();
  // The sign-in's own write leaves no scratch file and keeps u2's refresh token.
  signIn(*client(), "u2", "2");
  for (const auto& path : scratch) EXPECT_FALSE(std::filesystem::exists(path)) << path;
  EXPECT_EQ(keptRefreshToken(), "refresh-2");
}

// Nothing to keep the session in: it lives in memory, as before.
TEST_F(KeptSessionTest, AFolderThatCannotBeMadeLeavesTheSessionInMemory) {
  std::filesystem::create_directories(home / "data");
  // A regular file at the folder's path means the folder cannot be made.
  std::ofstream(home / "data/firebase-auth") << "a file where the folder belongs";
  auto auth = client();
  signIn(*auth, "u1", "1");
  // The sign-in still works and keeps its user in memory.
  EXPECT_EQ(auth->currentUser()->uid(), "u1");
  // A new client finds nothing, since the session was never written to disk.
  EXPECT_EQ(client()->currentUser(), nullptr);
}

}  // namespace
}  // namespace corvanta
