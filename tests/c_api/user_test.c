/* The user data layer's protocols from C: a host's own implementation called through the
 * exported members, its answers converted both ways, and a misbehaving host refused without
 * ending the process. */
#include <CVSDK/CVSDK.h>

#include <pthread.h>
#include <stdatomic.h>

#include "c_check.h"
#include "host_answers.h"

/* ---- a host profile cache that answers when the test says ------------------------------------ */

static void daoDelete(void *context, const char *email, CVSDKObject *block) {
  /* Each DAO function hands only its name, block and e-mail or profile to hostCallTake; the tests
     then answer through call.block when they choose. */
  hostCallTake(context, "deleteProfile", block, NULL, email, NULL);
}
static void daoGet(void *context, const char *email, CVSDKObject *block) {
  hostCallTake(context, "getProfileByEmail", block, NULL, email, NULL);
}
static void daoInsert(void *context, CVSDKObject *profile, CVSDKObject *block) {
  hostCallTake(context, "insert", block, profile, NULL, NULL);
}
static void daoUpdate(void *context, CVSDKObject *profile, CVSDKObject *block) {
  hostCallTake(context, "updateProfile", block, profile, NULL, NULL);
}

/* Counted on whichever thread lets go of the host object last. */
static atomic_int destroyed;
/* The destroy function in the DAO table; the first test expects it to have run once after its own
   release of the DAO. */
static void countDestroy(void *context) {
  (void)context;
  atomic_fetch_add(&destroyed, 1);
}

static CVSDKObject *newHostDao(HostCall *call) {
  /* Fields in order: table size, the HostCall as context, the destroy function, then delete, get,
     insert and update. The HostCall must outlive the DAO. */
  CVSDKUserDaoFunctions functions = {
      sizeof(CVSDKUserDaoFunctions), call, countDestroy, daoDelete, daoGet, daoInsert, daoUpdate};
  return CVSDKUserDao_initWithFunctions(&functions);
}

/* Only the e-mail varies; the other fields are fixed, and the caller owns the profile. */
static CVSDKObject *newProfile(const char *email) {
  return CVSDKProfile_initWithEmail_name_notificationsEnabled_profilePicture_pushId_type(
      email, "Ada", true, NULL, "push-1", CVSDKLocalType_regular());
}

static CVSDKObject *newResponse(const char *email) {
  /* Builds the fields, then the post URL around them, then the user and the response. The three
     intermediates are released once the response exists, so the caller holds only the response. */
  CVSDKObject *fields = CVSDKFields_initWithAwsAccessKeyId_key_policy_signature("AKIA", "key", "policy", "sig");
  CVSDKObject *postUrl = CVSDKPostUrl_initWithFields_url(fields, "https://upload.test/");
  CVSDKObject *user = CVSDKUser_initWithEmail_enableNotifications_id_name_profilePicture_pushId_userType(
      email, true, NULL, "Ada", "pic.png", NULL, CVSDKRemoteType_premium());
  CVSDKObject *response = CVSDKUserResponse_initWithPostUrl_readUrl_user(postUrl, "https://read.test/", user);
  CVSDKBase_release(user);
  CVSDKBase_release(postUrl);
  CVSDKBase_release(fields);
  return response;
}

/* Block and result handed to a second thread, so the host's answer comes from outside the calling
   thread. */
typedef struct {
  CVSDKObject *block;
  CVSDKObject *result;
} LateAnswer;

static void *answerFromThread(void *argument) {
  /* Answers the block with the result and no error, on whichever thread runs this. */
  LateAnswer *late = argument;
  CVSDKBlock_invokeWithResult_error(late->block, late->result, NULL);
  return NULL;
}

/* Drives each of the four DAO members through a host that answers later, checks what reaches the
   host and what the handler then gets, and checks that the DAO's destroy function runs once. */
static void test_dao_calls_reach_the_host_and_its_answers_come_back(void) {
  HostCall call = {0};
  /* Reset because `destroyed` is a global shared by every DAO made in this run. */
  atomic_store(&destroyed, 0);
  CVSDKObject *dao = newHostDao(&call);
  CHECK(dao != NULL);
  CHECK(CVSDKBase_conformsToProtocol(dao, CVSDKUserDao_protocol()));
  CVSDKObject *profile = newProfile("ada@example.com");

  /* insert: the host gets the record and answers it from a thread of its own. */
  Outcome inserted;
  outcomeInit(&inserted);
  /* The host function has run by the time this returns, so call already names "insert" while the
     handler still waits. */
  CVSDKUserDao_insertProfile_completionHandler(dao, profile, recordResult, &inserted);
  CHECK_TEXT(call.function, "insert");
  CHECK(CVSDKBase_isEqual(call.argument, profile));
  CHECK(outcomeCalls(&inserted) == 0); /* waits for the host */
  LateAnswer late = {call.block, profile};
  pthread_t thread;
  /* The join shows only that the invoke returned, so the handler is awaited separately below. */
  pthread_create(&thread, NULL, answerFromThread, &late);
  pthread_join(thread, NULL);
  awaitOutcome(&inserted);
  CHECK(inserted.error == NULL);
  CHECK(CVSDKBase_isEqual(inserted.result, profile));
  outcomeFree(&inserted);

  /* getProfileByEmail: NULL e-mail and NULL row both mean absent. */
  Outcome first;
  outcomeInit(&first);
  CVSDKUserDao_getProfileByEmailEmail_completionHandler(dao, NULL, recordResult, &first);
  /* A NULL e-mail reaches the host as textWasNull rather than as text. */
  CHECK(call.textWasNull);
  /* Answering no result and no error gives the handler NULL for both, which stands for an absent
     profile. */
  CVSDKBlock_invokeWithResult_error(call.block, NULL, NULL);
  awaitOutcome(&first);
  CHECK(first.result == NULL && first.error == NULL);
  outcomeFree(&first);

  Outcome byEmail;
  outcomeInit(&byEmail);
  CVSDKUserDao_getProfileByEmailEmail_completionHandler(dao, "ada@example.com", recordResult, &byEmail);
  CHECK(!call.textWasNull);
  CHECK_TEXT(call.text, "ada@example.com");
  CVSDKBlock_invokeWithResult_error(call.block, profile, NULL);
  awaitOutcome(&byEmail);
  CHECK(CVSDKBase_isEqual(byEmail.result, profile));
  outcomeFree(&byEmail);

  /* The two operations without a result answer through an error-only block. */
  Outcome deleted;
  outcomeInit(&deleted);
  CVSDKUserDao_deleteProfileEmail_completionHandler(dao, "ada@example.com", recordError, &deleted);
  CHECK_TEXT(call.function, "deleteProfile");
  CHECK_TEXT(call.text, "ada@example.com");
  CVSDKBlock_invokeWithError(call.block, NULL);
  awaitOutcome(&deleted);
  CHECK(deleted.error == NULL);
  outcomeFree(&deleted);

  Outcome updated;
  outcomeInit(&updated);
  CVSDKUserDao_updateProfileProfile_completionHandler(dao, profile, recordError, &updated);
  CHECK_TEXT(call.function, "updateProfile");
  CHECK(CVSDKBase_isEqual(call.argument, profile));
  CVSDKBlock_invokeWithError(call.block, NULL);
  awaitOutcome(&updated);
  CHECK(updated.error == NULL);
  outcomeFree(&updated);

  CVSDKBase_release(profile);
  /* Reset before the release; the destroy count must be one once the DAO's release returns. */
  hostCallReset(&call);
  CVSDKBase_release(dao);
  CHECK(atomic_load(&destroyed) == 1);
}

/* Both error directions are checked by pointer identity, not by equality. */
static void test_host_errors_come_back_by_the_inbound_rule(void) {
  HostCall call = {0};
  CVSDKObject *dao = newHostDao(&call);
  CVSDKObject *profile = newProfile("ada@example.com");

  /* A library error that the host hands back is the library's error object again. */
  CVSDKObject *exception = NULL;
  /* libraryError answers an error carrying an exception and hands that exception out through
     `exception`; the test releases both at the end. */
  CVSDKObject *carried = libraryError("cache full", &exception);
  Outcome a;
  outcomeInit(&a);
  CVSDKUserDao_insertProfile_completionHandler(dao, profile, recordResult, &a);
  CVSDKBlock_invokeWithResult_error(call.block, NULL, carried);
  awaitOutcome(&a);
  CHECK(a.result == NULL);
  CHECK(a.error != NULL && CVSDKError_sdkException(a.error) == exception);
  outcomeFree(&a);

  /* The host's own error goes back out as the very same object. */
  CVSDKObject *own = CVSDKError_initWithDomain_code_userInfo("host.cache", 7, NULL);
  Outcome b;
  outcomeInit(&b);
  CVSDKUserDao_deleteProfileEmail_completionHandler(dao, "ada@example.com", recordError, &b);
  CVSDKBlock_invokeWithError(call.block, own);
  awaitOutcome(&b);
  CHECK(b.error == own);
  outcomeFree(&b);

  CVSDKBase_release(own);
  CVSDKBase_release(carried);
  CVSDKBase_release(exception);
  CVSDKBase_release(profile);
  hostCallReset(&call);
  CVSDKBase_release(dao);
}

/* Answers the DAO's block in ways that break its contract. Each one must be refused with a report,
   fail the operation, or be ignored, and none ends the process. */
static void test_misbehaving_host_is_refused_and_reported_never_fatal(void) {
  HostCall call = {0};
  CVSDKObject *dao = newHostDao(&call);
  CVSDKObject *profile = newProfile("ada@example.com");
  CVSDKObject *exception = NULL;
  CVSDKObject *carried = libraryError("late", &exception);
  /* Counter reset and handler installed for this test only; setting a NULL handler at the end
     removes it before later tests. */
  atomic_store(&failureReports, 0);
  CVSDKBase_setFailureHandler_context(countFailureReport, NULL);

  Outcome a;
  outcomeInit(&a);
  CVSDKUserDao_insertProfile_completionHandler(dao, profile, recordResult, &a);
  /* A result and an error together: refused and reported; the block still waits for an answer. */
  CVSDKBlock_invokeWithResult_error(call.block, profile, carried);
  /* Exactly one report, the block unused and the handler not yet run, so a valid answer can still
     follow. */
  CHECK(atomic_load(&failureReports) == 1);
  CHECK(!CVSDKBlock_isUsed(call.block));
  CHECK(outcomeCalls(&a) == 0);
  /* No result and no error where a profile is required: the operation fails. */
  CVSDKBlock_invokeWithResult_error(call.block, NULL, NULL);
  awaitOutcome(&a);
  CHECK(a.result == NULL);
  CHECK(a.error != NULL && CVSDKBase_isKindOfClass(CVSDKError_sdkException(a.error), CVSDKException_class()));
  /* A second answer changes nothing: the handler was called once. */
  CVSDKBlock_invokeWithResult_error(call.block, profile, NULL);
  CHECK(outcomeCalls(&a) == 1);
  outcomeFree(&a);

  /* A result of the wrong class fails the operation too. */
  Outcome wrong;
  outcomeInit(&wrong);
  /* getProfileByEmail with a NULL e-mail, answered with a string where a profile belongs. */
  CVSDKUserDao_getProfileByEmailEmail_completionHandler(dao, NULL, recordResult, &wrong);
  CVSDKObject *text = CVSDKString_initWithUTF8String("not a profile");
  CVSDKBlock_invokeWithResult_error(call.block, text, NULL);
  awaitOutcome(&wrong);
  CHECK(wrong.result == NULL && wrong.error != NULL);
  outcomeFree(&wrong);
  CVSDKBase_release(text);

  CVSDKBase_setFailureHandler_context(NULL, NULL);
  CVSDKBase_release(carried);
  CVSDKBase_release(exception);
  CVSDKBase_release(profile);
  hostCallReset(&call);
  CVSDKBase_release(dao);
}

/* Calls the members wrongly and checks where each failure goes: to the operation's handler when
   one is given, otherwise to the failure handler. */
static void test_invalid_calls_fail_through_their_own_channel(void) {
  atomic_store(&failureReports, 0);
  CVSDKBase_setFailureHandler_context(countFailureReport, NULL);

  /* A receiver of another kind, or none, fails the operation through its handler. */
  CVSDKObject *profile = newProfile("ada@example.com");
  Outcome a;
  outcomeInit(&a);
  CVSDKUserDao_insertProfile_completionHandler(profile, profile, recordResult, &a);
  /* The handler has already run when the call returns, which is why no awaitOutcome is needed
     here. */
  CHECK(outcomeCalls(&a) == 1 && a.error != NULL && a.result == NULL);
  outcomeFree(&a);
  Outcome b;
  outcomeInit(&b);
  /* A NULL receiver also fails through the handler at once. */
  CVSDKUserRepository_getUserWithCompletionHandler(NULL, recordResult, &b);
  CHECK(outcomeCalls(&b) == 1 && b.error != NULL);
  outcomeFree(&b);

  /* Without a completion handler, or with an incomplete function table: the failure handler. */
  HostCall call = {0};
  CVSDKObject *dao = newHostDao(&call);
  /* No handler: the failure is counted and the host function is never reached. */
  CVSDKUserDao_deleteProfileEmail_completionHandler(dao, "ada@example.com", NULL, NULL);
  CHECK(atomic_load(&failureReports) == 1);
  CHECK(call.calls == 0);
  CHECK(CVSDKUserDao_initWithFunctions(NULL) == NULL);
  CVSDKUserDaoFunctions incomplete = {sizeof(CVSDKUserDaoFunctions), &call, NULL, daoDelete, daoGet, NULL, daoUpdate};
  CHECK(CVSDKUserDao_initWithFunctions(&incomplete) == NULL);
  /* The NULL table and the table without insert add one report each, from one to three. */
  CHECK(atomic_load(&failureReports) == 3);

  CVSDKBase_setFailureHandler_context(NULL, NULL);
  hostCallReset(&call);
  CVSDKBase_release(dao);
  CVSDKBase_release(profile);
}

/* ---- the three protocols that answer a record: API, data source, repository ------------------- */

static void hostGetUser(void *context, CVSDKObject *block) { hostCallTake(context, "getUser", block, NULL, NULL, NULL); }
/* Host functions shared by all three record protocols; only updateUser passes an argument, the
   user record. */
static void hostRegisterUser(void *context, CVSDKObject *block) {
  hostCallTake(context, "registerUser", block, NULL, NULL, NULL);
}
static void hostUpdateUser(void *context, CVSDKObject *user, CVSDKObject *block) {
  hostCallTake(context, "updateUser", block, user, NULL, NULL);
}
static void hostUpdateUserPhoto(void *context, CVSDKObject *block) {
  hostCallTake(context, "updateUserPhoto", block, NULL, NULL, NULL);
}

/* One signature for every member under test, so the case table can call them alike; members that
   take no user ignore it. */
typedef void (*Member)(CVSDKObject *self, CVSDKObject *user, CVSDKCompletionHandler handler, void *context);

static void apiGet(CVSDKObject *s, CVSDKObject *u, CVSDKCompletionHandler h, void *c) {
  (void)u;
  CVSDKUserApi_getUserWithCompletionHandler(s, h, c);
}
static void apiRegister(CVSDKObject *s, CVSDKObject *u, CVSDKCompletionHandler h, void *c) {
  (void)u;
  CVSDKUserApi_registerUserWithCompletionHandler(s, h, c);
}
static void apiUpdate(CVSDKObject *s, CVSDKObject *u, CVSDKCompletionHandler h, void *c) {
  CVSDKUserApi_updateUserUser_completionHandler(s, u, h, c);
}
static void sourceGet(CVSDKObject *s, CVSDKObject *u, CVSDKCompletionHandler h, void *c) {
  (void)u;
  CVSDKUserDataSource_getUserWithCompletionHandler(s, h, c);
}
static void sourceRegister(CVSDKObject *s, CVSDKObject *u, CVSDKCompletionHandler h, void *c) {
  (void)u;
  CVSDKUserDataSource_registerUserWithCompletionHandler(s, h, c);
}
static void sourceUpdate(CVSDKObject *s, CVSDKObject *u, CVSDKCompletionHandler h, void *c) {
  CVSDKUserDataSource_updateUserUser_completionHandler(s, u, h, c);
}
static void repoGet(CVSDKObject *s, CVSDKObject *u, CVSDKCompletionHandler h, void *c) {
  (void)u;
  CVSDKUserRepository_getUserWithCompletionHandler(s, h, c);
}
static void repoUpdate(CVSDKObject *s, CVSDKObject *u, CVSDKCompletionHandler h, void *c) {
  CVSDKUserRepository_updateUserUser_completionHandler(s, u, h, c);
}
static void repoPhoto(CVSDKObject *s, CVSDKObject *u, CVSDKCompletionHandler h, void *c) {
  (void)u;
  CVSDKUserRepository_updateUserPhotoWithCompletionHandler(s, h, c);
}

/* Builds an API, a data source and a repository on one HostCall. Each member runs once with a
   valid answer and once with the other protocol's record type. */
static void test_record_protocols_pass_arguments_and_results_both_ways(void) {
  HostCall call = {0};
  /* All three tables share `call`, so it holds the latest host call of any object; the repository
     table lists update before photo. */
  CVSDKUserApiFunctions apiFunctions = {
      sizeof(CVSDKUserApiFunctions), &call, NULL, hostGetUser, hostRegisterUser, hostUpdateUser};
  CVSDKUserDataSourceFunctions sourceFunctions = {
      sizeof(CVSDKUserDataSourceFunctions), &call, NULL, hostGetUser, hostRegisterUser, hostUpdateUser};
  CVSDKUserRepositoryFunctions repoFunctions = {
      sizeof(CVSDKUserRepositoryFunctions), &call, NULL, hostGetUser, hostUpdateUser, hostUpdateUserPhoto};
  CVSDKObject *api = CVSDKUserApi_initWithFunctions(&apiFunctions);
  CVSDKObject *source = CVSDKUserDataSource_initWithFunctions(&sourceFunctions);
  CVSDKObject *repo = CVSDKUserRepository_initWithFunctions(&repoFunctions);
  CHECK(CVSDKBase_conformsToProtocol(api, CVSDKUserApi_protocol()));
  CHECK(CVSDKBase_conformsToProtocol(source, CVSDKUserDataSource_protocol()));
  CHECK(CVSDKBase_conformsToProtocol(repo, CVSDKUserRepository_protocol()));

  CVSDKObject *response = newResponse("ada@example.com");
  /* The UI record that repository members answer; API and data source members answer the response
     record instead. */
  CVSDKObject *shown = CVSDKUserUi_initWithName_email_notificationsEnabled_pictureData_type_pushId_isEmailVerified(
      "Ada", "ada@example.com", true, NULL, CVSDKType_premium(), NULL, true);
  CVSDKObject *user = CVSDKUser_initWithEmail_enableNotifications_id_name_profilePicture_pushId_userType(
      "ada@example.com", false, NULL, "Ada", "", NULL, NULL);

  const struct {
    const char *name;
    CVSDKObject *self;
    Member member;
    const char *hostFunction;
    bool takesUser;
    CVSDKObject *result;
  } cases[] = {
      {"api get", api, apiGet, "getUser", false, response},
      {"api register", api, apiRegister, "registerUser", false, response},
      {"api update", api, apiUpdate, "updateUser", true, response},
      {"source get", source, sourceGet, "getUser", false, response},
      {"source register", source, sourceRegister, "registerUser", false, response},
      {"source update", source, sourceUpdate, "updateUser", true, response},
      {"repository get", repo, repoGet, "getUser", false, shown},
      {"repository update", repo, repoUpdate, "updateUser", true, shown},
      {"repository photo", repo, repoPhoto, "updateUserPhoto", false, shown},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    /* Names the case on stderr so that a failing check inside the loop can be placed. */
    fprintf(stderr, "  case %s\n", cases[i].name);
    Outcome a;
    outcomeInit(&a);
    cases[i].member(cases[i].self, user, recordResult, &a);
    CHECK_TEXT(call.function, cases[i].hostFunction);
    /* Members that take a user must pass it through; the others must leave the argument NULL. */
    CHECK(cases[i].takesUser ? CVSDKBase_isEqual(call.argument, user) : call.argument == NULL);
    CVSDKBlock_invokeWithResult_error(call.block, cases[i].result, NULL);
    awaitOutcome(&a);
    CHECK(a.error == NULL && CVSDKBase_isEqual(a.result, cases[i].result));
    outcomeFree(&a);

    /* A record of the other protocol's kind is not a valid answer. */
    Outcome wrong;
    outcomeInit(&wrong);
    cases[i].member(cases[i].self, user, recordResult, &wrong);
    /* Swaps the record type: a response where a UI record is expected, and the reverse. */
    CVSDKBlock_invokeWithResult_error(call.block, cases[i].result == response ? shown : response, NULL);
    awaitOutcome(&wrong);
    CHECK(wrong.result == NULL && wrong.error != NULL);
    outcomeFree(&wrong);
  }

  CVSDKBase_release(user);
  CVSDKBase_release(shown);
  CVSDKBase_release(response);
  /* The HostCall is reset before the three objects are released. */
  hostCallReset(&call);
  CVSDKBase_release(repo);
  CVSDKBase_release(source);
  CVSDKBase_release(api);
}

int main(void) {
  /* No failure handler is installed here; the two tests that need one set and clear their own. */
  RUN(test_dao_calls_reach_the_host_and_its_answers_come_back);
  RUN(test_host_errors_come_back_by_the_inbound_rule);
  RUN(test_misbehaving_host_is_refused_and_reported_never_fatal);
  RUN(test_invalid_calls_fail_through_their_own_channel);
  RUN(test_record_protocols_pass_arguments_and_results_both_ways);
  return c_check_result();
}
