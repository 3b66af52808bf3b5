/*
 * Tests UserDataSourceImpl against the real profile cache, through a scripted backend and a
 * wrapper of the cache that can fail any one operation. getUser is checked for when it writes or
 * skips writing the answered profile, when a failed request falls back to the cached row, and
 * which errors it wraps in NoSessionException or passes on as they are. registerUser and
 * updateUser are checked to call the backend first and pass every failure up. The fixture's
 * signedIn field feeds the source's account lookup, and tests change it, even mid-request, to
 * decide whose cached row may be answered.
 */
#include "corvanta/data/user/datasource/user_data_source_impl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "corvanta/core/coroutines/run_blocking.h"
#include "corvanta/data/core/database/sql_errors.h"
#include "corvanta/data/core/json/json_exceptions.h"
#include "corvanta/data/core/network/http_transport.h"
#include "corvanta/models/error/no_session_exception.h"
#include "corvanta/models/error/server_response_exception.h"
#include "corvanta/models/mappers/profile_mappers.h"
#include "data/fake_data_sources.h"
#include "data/user/profile_cache.h"

namespace corvanta {
namespace {

using ::testing::ElementsAre;
using testing::profileOf;
using testing::sampleResponse;

// The backend: answers its scripted response or fails with its scripted error.
class FakeUserApi final : public UserApi {
 public:
  // Returned for every call until the test changes it; error, when set, wins over it.
  UserResponse answer = sampleResponse();
  std::exception_ptr error;
  std::vector<std::string> calls;
  std::function<void()> whileSending;  // runs while the request is out, before its outcome

  Task<UserResponse> getUser() override { return reply("GET"); }
  Task<UserResponse> registerUser() override { return reply("POST"); }
  Task<UserResponse> updateUser(User user) override { return reply("PUT " + user.email()); }

 private:
  // The call is recorded before whileSending and the error, so calls lists failed requests too;
  // whileSending lets a test change state after the request began but before it fails.
  Task<UserResponse> reply(std::string call) {
    calls.push_back(std::move(call));
    if (whileSending) whileSending();
    if (error) std::rethrow_exception(error);
    co_return answer;
  }
};

// The real cache, with a failure scripted for any one of its operations.
class FailingDao final : public UserDao {
 public:
  explicit FailingDao(std::shared_ptr<UserDao> inner) : inner_(std::move(inner)) {}
  // Names one operation to fail: "read", "insert", "delete", "update" or "write"; insert and
  // insertAlone share "insert", and the empty default matches none.
  std::string failing;
  std::exception_ptr error = makeError<SqliteException>(10, std::string("disk I/O error"));

  Task<void> deleteProfile(std::string email) override {
    check("delete");
    return inner_->deleteProfile(std::move(email));
  }
  Task<std::optional<Profile>> getProfileByEmail(std::optional<std::string> email) override {
    check("read");
    return inner_->getProfileByEmail(std::move(email));
  }
  Task<Profile> insert(Profile profile) override {
    check("insert");
    return inner_->insert(std::move(profile));
  }
  Task<void> updateProfile(Profile profile) override {
    check("update");
    return inner_->updateProfile(std::move(profile));
  }
  Task<void> keepOnly(Profile profile) override {
    check("write");
    return inner_->keepOnly(std::move(profile));
  }
  Task<Profile> insertAlone(Profile profile) override {
    check("insert");
    return inner_->insertAlone(std::move(profile));
  }

 private:
  // The overrides are not coroutines, so the error leaves the call itself before the real cache is
  // touched.
  void check(const std::string& operation) {
    if (operation == failing) std::rethrow_exception(error);
  }
  std::shared_ptr<UserDao> inner_;
};

class UserDataSourceImplTest : public ::testing::Test {
 protected:
  // Writes through the real cache, past FailingDao, so setup never hits a scripted failure.
  void cacheRow(const Profile& profile) { runBlocking(cache.dao->insert(profile)); }

  // Runs getUser and answers the error it raised (null when it answered).
  std::exception_ptr getUserError() {
    try {
      runBlocking(source.getUser());
      return nullptr;
    } catch (...) {
      return std::current_exception();
    }
  }

  // The cause carried by a NoSessionException.
  static std::exception_ptr causeOfNoSession(const std::exception_ptr& error) {
    const auto* noSession = dynamic_cast<const NoSessionException*>(asThrowable(error));
    if (!noSession) {
      ADD_FAILURE() << "not a NoSessionException: " << errorText(error);
      return nullptr;
    }
    return noSession->cause();
  }

  testing::ProfileCache cache;
  std::shared_ptr<FakeUserApi> api = std::make_shared<FakeUserApi>();
  // Declared after cache, whose dao it wraps; members are built in declaration order.
  std::shared_ptr<FailingDao> dao = std::make_shared<FailingDao>(cache.dao);
  const Profile answered = toProfile(sampleResponse());
  // The account signed in now, as the gateway tells it; the answered profile's by default.
  std::optional<std::string> signedIn = answered.email();
  // Reads signedIn on each call, so a test can change the signed-in account between or during
  // calls.
  UserDataSourceImpl source{dao, api, [this] { return signedIn; }};
};

TEST_F(UserDataSourceImplTest, EmptyCacheStoresTheAnsweredProfileAndAnswersTheResponseAsReceived) {
  // Expects the response unchanged, one row built from it and a single GET.
  EXPECT_EQ(runBlocking(source.getUser()), sampleResponse());
  EXPECT_THAT(cache.rows(), ElementsAre(answered));
  EXPECT_THAT(api->calls, ElementsAre("GET"));
}

TEST_F(UserDataSourceImplTest, EqualCachedRowIsNotRewritten) {
  cacheRow(answered);
  // Compares the cache's change count before and after; an equal row must cost no write.
  const int before = cache.changes();
  EXPECT_EQ(runBlocking(source.getUser()), sampleResponse());
  EXPECT_EQ(cache.changes(), before);
}

TEST_F(UserDataSourceImplTest, CachedRowDifferingInAnyOneFieldIsRewrittenWithTheAnswer) {
  const std::vector<std::pair<std::string, Profile>> cases = {
      {"name", answered.copy(answered.email(), "Other", true, answered.profilePicture(), answered.pushId(),
                             answered.type())},
      {"absent name", answered.copy(answered.email(), std::nullopt, true, answered.profilePicture(),
                                    answered.pushId(), answered.type())},
      {"notifications", answered.copy(answered.email(), answered.name(), false, answered.profilePicture(),
                                      answered.pushId(), answered.type())},
      {"picture", answered.copy(answered.email(), answered.name(), true, std::string("old.png"), answered.pushId(),
                                answered.type())},
      {"push identifier", answered.copy(answered.email(), answered.name(), true, answered.profilePicture(),
                                        std::nullopt, answered.type())},
      {"type", answered.copy(answered.email(), answered.name(), true, answered.profilePicture(), answered.pushId(),
                             LocalType::REGULAR)},
  };
  for (const auto& [field, stale] : cases) {
    SCOPED_TRACE(field);
    // Removes the previous case's row first, so the stale row is the only one and still carries
    // the answered e-mail.
    runBlocking(cache.dao->deleteProfile(answered.email()));
    cacheRow(stale);
    const int before = cache.changes();
    EXPECT_EQ(runBlocking(source.getUser()), sampleResponse());
    EXPECT_THAT(cache.rows(), ElementsAre(answered));
    // One change is expected for each differing field, whichever it is.
    EXPECT_EQ(cache.changes() - before, 1);
  }
}

TEST_F(UserDataSourceImplTest, AnotherAccountsCachedRowIsReplacedSoTheOfflineAnswerIsTheLastAnsweredProfile) {
  // One row of another account and one of the answered e-mail with an older name; both must give
  // way to the single answered row.
  cacheRow(profileOf("earlier@example.com"));
  cacheRow(profileOf(answered.email(), "Registered earlier"));

  EXPECT_EQ(runBlocking(source.getUser()), sampleResponse());
  EXPECT_THAT(cache.rows(), ElementsAre(answered));

  api->error = makeError<TransportException>(TransportException::Kind::Failure, std::string("connection reset"));
  // With the backend down, the answer is built from the cached row by toUserRemote, not the
  // earlier full response.
  EXPECT_EQ(runBlocking(source.getUser()), toUserRemote(answered));
}

// Who is signed in when the backend cannot be reached, with the cached row of ada@example.com.
struct OwnerCase {
  std::string name;
  std::optional<std::string> signedInBefore;  // when the read begins
  std::optional<std::string> signedInAfter;   // by the time the request fails
  // Whether the test expects the cached profile back or a NoSessionException.
  bool cachedAnswer;
};

TEST_F(UserDataSourceImplTest, OfflineAnswerIsTheCachedProfileOnlyForTheAccountItBelongsTo) {
  const std::string owner = answered.email();
  // Only an exact e-mail match keeps the fallback: a longer e-mail with the same ending, an empty
  // text, no account, or a change of account during the request all get no cached answer.
  const std::vector<OwnerCase> cases = {
      {"its own account", owner, owner, true},
      {"another account", "bob@example.com", "bob@example.com", false},
      {"an account whose e-mail ends like the row's", "x" + owner, "x" + owner, false},
      {"an anonymous user or nobody", std::nullopt, std::nullopt, false},
      {"an account without an e-mail text", "", "", false},
      {"its own account until another signed in meanwhile", owner, "bob@example.com", false},
  };
  cacheRow(answered);
  api->error = makeError<TransportException>(TransportException::Kind::Failure, std::string("connection reset"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    signedIn = c.signedInBefore;
    // Swaps the signed-in account while the request is out, so the last case expects the account
    // as it stands after the failure to decide.
    api->whileSending = [this, after = c.signedInAfter] { signedIn = after; };

    if (c.cachedAnswer) {
      EXPECT_EQ(runBlocking(source.getUser()), toUserRemote(answered));
    } else {
      // As with nothing cached: no session, the transport failure as its cause.
      EXPECT_EQ(asThrowable(causeOfNoSession(getUserError())), asThrowable(api->error));
    }
    // The row stays in every case; an account mismatch refuses the answer but does not clear the
    // cache.
    EXPECT_THAT(cache.rows(), ElementsAre(answered));
  }
}

// What getUser makes of each failure of its request.
struct GuardCase {
  std::string name;
  // A factory, so each case builds its own exception object when it runs.
  std::function<std::exception_ptr()> error;
  bool cached;
  // CachedAnswer: the row comes back; NoSessionWithCause: a NoSessionException wrapping the error;
  // Unchanged: the error itself is raised.
  enum { CachedAnswer, NoSessionWithCause, Unchanged } outcome;
};

TEST_F(UserDataSourceImplTest, GuardAnswersTheCacheOnlyForTransportErrorsAndWrapsEveryOtherException) {
  // Transport and plain I/O errors fall back to the row when one exists; with nothing cached the
  // same time-out is wrapped; status, decoding, token and cancellation errors are wrapped even
  // with a row; NotImplementedError passes through as it is.
  const std::vector<GuardCase> cases = {
      {"time-out, cached", [] { return makeError<TransportException>(TransportException::Kind::Timeout, std::string("timed out")); },
       true, GuardCase::CachedAnswer},
      {"dropped connection, cached",
       [] { return makeError<TransportException>(TransportException::Kind::Failure, std::string("reset")); }, true,
       GuardCase::CachedAnswer},
      {"plain I/O error, cached", [] { return makeError<IOException>(std::string("end of input")); }, true,
       GuardCase::CachedAnswer},
      {"time-out, nothing cached",
       [] { return makeError<TransportException>(TransportException::Kind::Timeout, std::string("timed out")); },
       false, GuardCase::NoSessionWithCause},
      {"status 401, cached", [] { return makeError<ServerResponseException>(401, ErrorResponse(401, "expired")); },
       true, GuardCase::NoSessionWithCause},
      {"body not a UserResponse, cached",
       [] { return makeError<json::JsonConvertException>(makeError<json::JsonDecodingException>(0, "x", "$")); }, true,
       GuardCase::NoSessionWithCause},
      {"token fetch failed, cached", [] { return makeError<NoSessionException>(); }, true,
       GuardCase::NoSessionWithCause},
      {"cancelled, cached", [] { return makeError<CancellationException>(std::string("cancelled")); }, true,
       GuardCase::NoSessionWithCause},
      {"not implemented, cached", [] { return makeError<NotImplementedError>(); }, true, GuardCase::Unchanged},
  };
  // Optional fields left empty; signedIn is set to this row's e-mail so every case with a row
  // passes the owner check.
  const Profile cachedRow("cached@example.com", std::nullopt, false, std::nullopt, std::nullopt, LocalType::PREMIUM);
  signedIn = cachedRow.email();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears through the real cache so each case starts from no rows.
    for (const Profile& row : cache.rows()) runBlocking(cache.dao->deleteProfile(row.email()));
    if (c.cached) cacheRow(cachedRow);
    api->error = c.error();

    if (c.outcome == GuardCase::CachedAnswer) {
      const UserResponse offline = runBlocking(source.getUser());
      EXPECT_EQ(offline, toUserRemote(cachedRow));
      // Expects the parts the row cannot supply, the id and the upload and read URLs, to be empty.
      EXPECT_EQ(offline.user().id(), std::nullopt);
      EXPECT_EQ(offline.readUrl(), "");
      EXPECT_EQ(offline.postUrl(), PostUrl(Fields("", "", "", ""), ""));
    } else {
      const std::exception_ptr error = getUserError();
      // For Unchanged the raised error itself must be the backend's; otherwise its NoSession cause
      // must be.
      const std::exception_ptr expected =
          c.outcome == GuardCase::Unchanged ? error : causeOfNoSession(error);
      EXPECT_EQ(asThrowable(expected), asThrowable(api->error));
    }
    // The cache is never written on a failed request.
    if (c.cached) {
      EXPECT_THAT(cache.rows(), ElementsAre(cachedRow));
    } else {
      EXPECT_TRUE(cache.rows().empty());
    }
  }
}

TEST_F(UserDataSourceImplTest, FailedCacheReadPassesUpUnchangedBeforeAnyRequest) {
  dao->failing = "read";
  // Expects the very SqliteException object, not a wrapper, and no backend call.
  EXPECT_EQ(asThrowable(getUserError()), asThrowable(dao->error));
  EXPECT_TRUE(api->calls.empty());
}

TEST_F(UserDataSourceImplTest, FailedCacheWriteAfterTheAnswerBecomesNoSession) {
  const std::vector<std::pair<std::string, std::optional<Profile>>> cases = {
      {"empty cache", std::nullopt},
      {"stale row", answered.copy(answered.email(), "Stale", true, std::nullopt, std::nullopt, LocalType::PREMIUM)},
      {"another account's row", profileOf("earlier@example.com")},
  };
  for (const auto& [name, row] : cases) {
    SCOPED_TRACE(name);
    for (const Profile& r : cache.rows()) runBlocking(cache.dao->deleteProfile(r.email()));
    if (row) cacheRow(*row);
    // "write" is keepOnly, so every starting state, an empty cache included, is expected to store
    // the answer through keepOnly.
    dao->failing = "write";
    EXPECT_EQ(asThrowable(causeOfNoSession(getUserError())), asThrowable(dao->error));
  }
}

TEST_F(UserDataSourceImplTest, RegisterUserPostsThenInsertsAndCatchesNothing) {
  EXPECT_EQ(runBlocking(source.registerUser()), sampleResponse());
  EXPECT_THAT(cache.rows(), ElementsAre(answered));

  // The e-mail has a row already: the backend registered, then the insert fails as it is.
  EXPECT_THROW(runBlocking(source.registerUser()), SqliteException);
  // Both POSTs reached the backend: the failure came from the cache's own refusal, not FailingDao,
  // whose failing name is still empty.
  EXPECT_THAT(api->calls, ElementsAre("POST", "POST"));

  api->error = makeError<TransportException>(TransportException::Kind::Timeout, std::string("timed out"));
  EXPECT_THROW(runBlocking(source.registerUser()), TransportException);
  // A failed request leaves the cache as it was.
  EXPECT_THAT(cache.rows(), ElementsAre(answered));
}

TEST_F(UserDataSourceImplTest, RegistrationReplacesOtherAccountsRowsAndARefusedInsertRemovesNothing) {
  const Profile earlier = profileOf("earlier@example.com");
  cacheRow(earlier);
  EXPECT_EQ(runBlocking(source.registerUser()), sampleResponse());
  EXPECT_THAT(cache.rows(), ElementsAre(answered));

  // A cache that holds another account's row and one of the answered e-mail: the insert is refused
  // and the other row stays with it.
  runBlocking(cache.dao->deleteProfile(answered.email()));
  cacheRow(earlier);
  cacheRow(profileOf(answered.email(), "Registered earlier"));
  const std::vector<Profile> before = cache.rows();
  EXPECT_THROW(runBlocking(source.registerUser()), SqliteException);
  // Equal rows before and after: clearing other accounts' rows happens only together with a
  // successful insert.
  EXPECT_EQ(cache.rows(), before);
}

TEST_F(UserDataSourceImplTest, UpdateUserPutsThenUpdatesTheAnsweredRowAndCatchesNothing) {
  cacheRow(answered.copy(answered.email(), "Before", false, std::nullopt, std::nullopt, LocalType::REGULAR));
  // The sent user differs from the answer, so the expected row shows the cache takes the
  // response's profile, not the one sent.
  const User sent("ada@example.com", false, std::nullopt, "Ada", "");

  EXPECT_EQ(runBlocking(source.updateUser(sent)), sampleResponse());
  EXPECT_THAT(api->calls, ElementsAre("PUT ada@example.com"));
  EXPECT_THAT(cache.rows(), ElementsAre(answered));

  api->error = makeError<ServerResponseException>(500, ErrorResponse(500, "down"));
  // A server error passes up unwrapped.
  EXPECT_THROW(runBlocking(source.updateUser(sent)), ServerResponseException);
  dao->failing = "update";
  api->error = nullptr;
  // A failed cache update after a successful PUT also passes up as it is, leaving the row from the
  // previous call.
  EXPECT_THROW(runBlocking(source.updateUser(sent)), SqliteException);
  EXPECT_THAT(cache.rows(), ElementsAre(answered));
}

}  // namespace
}  // namespace corvanta
