/* Authentication from C: the two social providers, the credential handle, and AuthApi and
 * AuthDataSource implemented by the host and called through the library's selectors. */
#include <CVSDK/CVSDK.h>

#include <stdatomic.h>
#include <stdlib.h>
#include <string.h>

#include "c_check.h"
#include "outcome.h"

/* Failure reports are counted here. The tests take the count before a call and compare it
   afterwards, so reports from earlier tests do not matter. */
static atomic_int failureCalls;
static void countFailure(void *context, const char *member, CVSDKObject *error) {
  (void)context;
  (void)member;
  (void)error;
  atomic_fetch_add(&failureCalls, 1);
}

/* The exact description that both social providers' stub operations must answer. */
static const char *const kNotImplemented = "An operation is not implemented: Not yet implemented";

/* ---- the social providers ------------------------------------------------------------------------ */

static void socialProvidersAreNotImplemented(void) {
  /* Both asynchronous stubs must answer a NULL result and the not-implemented error.
     authCredential has no completion, so it must return NULL and report exactly one failure
     instead. */
  CVSDKObject *facebook = CVSDKFacebookSdk_init();
  CVSDKObject *google = CVSDKGoogleSdk_init();
  Outcome o;
  outcomeInit(&o);
  CVSDKFacebookSdk_loginContext_completionHandler(facebook, NULL, recordResult, &o);
  awaitOutcome(&o);
  CHECK(o.result == NULL);
  CHECK_TEXT(CVSDKError_localizedDescription(o.error), kNotImplemented);
  outcomeFree(&o);

  outcomeInit(&o);
  CVSDKGoogleSdk_processGoogleIdToken_completionHandler(google, "google-id", recordResult, &o);
  awaitOutcome(&o);
  CHECK(o.result == NULL);
  CHECK_TEXT(CVSDKError_localizedDescription(o.error), kNotImplemented);
  outcomeFree(&o);

  const int before = atomic_load(&failureCalls);
  CHECK(CVSDKFacebookSdk_authCredential(facebook) == NULL);
  CHECK(atomic_load(&failureCalls) == before + 1);
  CVSDKBase_release(google);
  CVSDKBase_release(facebook);
}

static void credentialHandle(void) {
  /* The fields are the provider id followed by the provider's token. */
  CVSDKFirebaseCredential ios = {"google.com", "google-id-token"};
  CVSDKObject *credential = CVSDKAuthCredential_initWithIos(&ios);
  /* A second credential from the same struct, used to check that equal inputs compare equal. */
  CVSDKObject *same = CVSDKAuthCredential_initWithIos(&ios);
  CHECK_TEXT(CVSDKAuthCredential_providerId(credential), "google.com");
  /* The struct comes back by value, so its texts can be read after the call. */
  CVSDKFirebaseCredential back = CVSDKAuthCredential_ios(credential);
  CHECK_TEXT(back.providerId, "google.com");
  CHECK_TEXT(back.token, "google-id-token");
  CHECK(CVSDKBase_isEqual(credential, same));
  /* The text form does not show the provider's token. */
  CHECK(strstr(CVSDKBase_description(credential), "google-id-token") == NULL);

  /* Three refusals, each reporting once: a missing provider id, a NULL struct, and reading from a
     NULL credential. Hence the count must be before + 3. */
  const int before = atomic_load(&failureCalls);
  CVSDKFirebaseCredential missing = {NULL, "t"};
  CHECK(CVSDKAuthCredential_initWithIos(&missing) == NULL);
  CHECK(CVSDKAuthCredential_initWithIos(NULL) == NULL);
  CHECK(CVSDKAuthCredential_ios(NULL).providerId == NULL);
  CHECK(atomic_load(&failureCalls) == before + 3);
  CVSDKBase_release(same);
  CVSDKBase_release(credential);
}

/* ---- an AuthApi of the host's own ------------------------------------------------------------------ */

typedef struct {
  /* Holds the last email or text a host function saw. Copies keep at most 63 bytes, and the
     zero-initialized array keeps the string terminated. */
  char lastEmail[64];
  /* Created in hostAuthApi and released only after the api object. */
  CVSDKObject *refusal; /* the host's own error for forgotPassword */
  /* Counts destroy calls; exactly one is expected after the host object is released. */
  int destroyed;
} HostAuth;

/* Wraps the text in a string, answers the completion and drops its own reference. */
static void answerToken(CVSDKObject *completion, const char *token) {
  CVSDKObject *text = CVSDKString_initWithUTF8String(token);
  CVSDKBlock_invokeWithResult_error(completion, text, NULL);
  CVSDKBase_release(text);
}
/* Answers "fb-with-context" when a context is given and "fb" when it is NULL. */
static void apiFacebook(void *c, CVSDKObject *loginContext, CVSDKObject *completion) {
  (void)c;
  answerToken(completion, loginContext ? "fb-with-context" : "fb");
}
/* Records the email and answers with state.refusal as the only error; if refusal were NULL, the
   answer would be success. */
static void apiForgot(void *c, const char *email, CVSDKObject *completion) {
  HostAuth *h = c;
  strncpy(h->lastEmail, email, sizeof h->lastEmail - 1);
  CVSDKBlock_invokeWithError(completion, h->refusal);
}
static void apiVerified(void *c, CVSDKObject *completion) {
  (void)c;
  CVSDKObject *yes = CVSDKBoolean_numberWithBool(true);
  CVSDKBlock_invokeWithResult_error(completion, yes, NULL);
  CVSDKBase_release(yes);
}
static void apiAnonymous(void *c, CVSDKObject *completion) {
  (void)c;
  answerToken(completion, "anonymous-token");
}
/* Used for both the login and the register slots. Password "pw" gives "login-token"; any other
   password gives "wrong". */
static void apiLogin(void *c, const char *email, const char *password, CVSDKObject *completion) {
  HostAuth *h = c;
  strncpy(h->lastEmail, email, sizeof h->lastEmail - 1);
  answerToken(completion, strcmp(password, "pw") == 0 ? "login-token" : "wrong");
}
static void apiGoogle(void *c, const char *idToken, CVSDKObject *completion) {
  (void)c;
  answerToken(completion, idToken);
}
static void apiToken(void *c, CVSDKObject *completion) {
  (void)c;
  answerToken(completion, "refreshed");
}
static void apiVerify(void *c, CVSDKObject *completion) {
  (void)c;
  CVSDKBlock_invokeWithError(completion, NULL);
}
static void hostDestroy(void *c) { ((HostAuth *)c)->destroyed++; }

static void hostAuthApi(void) {
  /* The zeroed email buffer, the host's own error with code 7, and the destroy count start at 0. */
  HostAuth state = {{0}, CVSDKError_initWithDomain_code_userInfo("HostDomain", 7, NULL), 0};
  /* Filled by position, so the order must match CVSDKAuthApiFunctions; apiLogin fills two slots. */
  CVSDKAuthApiFunctions functions = {sizeof(CVSDKAuthApiFunctions),
                                     &state,
                                     hostDestroy,
                                     apiFacebook,
                                     apiForgot,
                                     apiVerified,
                                     apiAnonymous,
                                     apiLogin,
                                     apiGoogle,
                                     apiLogin,
                                     apiToken,
                                     apiVerify};
  CVSDKObject *api = CVSDKAuthApi_initWithFunctions(&functions);
  CHECK(CVSDKBase_conformsToProtocol(api, CVSDKAuthApi_protocol()));

  Outcome o;
  outcomeInit(&o);
  CVSDKAuthApi_loginAnonymousWithCompletionHandler_(api, recordResult, &o);
  awaitOutcome(&o);
  CHECK_TEXT(CVSDKString_UTF8String(o.result), "anonymous-token");
  outcomeFree(&o);

  outcomeInit(&o);
  CVSDKAuthApi_loginWithCredentialsEmail_password_completionHandler(api, "a@b.io", "pw", recordResult, &o);
  awaitOutcome(&o);
  CHECK_TEXT(CVSDKString_UTF8String(o.result), "login-token");
  /* Shows that apiLogin received the email through the library unchanged. */
  CHECK_TEXT(state.lastEmail, "a@b.io");
  outcomeFree(&o);

  outcomeInit(&o);
  CVSDKAuthApi_isEmailVerifiedWithCompletionHandler(api, recordResult, &o);
  awaitOutcome(&o);
  CHECK(o.result != NULL && CVSDKNumber_boolValue(o.result));
  outcomeFree(&o);

  /* The host's own error comes back as the very same object. */
  outcomeInit(&o);
  CVSDKAuthApi_forgotPasswordEmail_completionHandler(api, "reset@b.io", recordError, &o);
  awaitOutcome(&o);
  /* Pointer identity: the error is not copied or wrapped on its way back. */
  CHECK(o.error == state.refusal);
  outcomeFree(&o);

  /* A NULL text is refused before the host is called. */
  outcomeInit(&o);
  CVSDKAuthApi_processGoogleLoginIdToken_completionHandler(api, NULL, recordResult, &o);
  awaitOutcome(&o);
  /* A refused call must still complete, with no result and an error. */
  CHECK(o.result == NULL && o.error != NULL);
  outcomeFree(&o);

  /* A table without a function is refused. */
  const int before = atomic_load(&failureCalls);
  /* A copy of the valid table with two slots cleared; the refusal must produce exactly one failure
     report. */
  CVSDKAuthApiFunctions incomplete = functions;
  incomplete.destroy = NULL;
  incomplete.tokenWithCompletionHandler = NULL;
  CHECK(CVSDKAuthApi_initWithFunctions(&incomplete) == NULL);
  CHECK(atomic_load(&failureCalls) == before + 1);

  /* Releasing the last reference must call hostDestroy exactly once. The refusal is released
     afterwards, because state holds it. */
  CVSDKBase_release(api);
  CHECK(state.destroyed == 1);
  CVSDKBase_release(state.refusal);
}

/* ---- an AuthDataSource of the host's own ------------------------------------------------------------ */

static void sourceFacebook(void *c, CVSDKObject *loginContext, CVSDKObject *completion) {
  (void)c;
  (void)loginContext;
  /* Completes with no error and ignores the context. */
  CVSDKBlock_invokeWithError(completion, NULL);
}
/* Records the text and completes with no error; it fills two slots of the data source table. */
static void sourceText(void *c, const char *text, CVSDKObject *completion) {
  HostAuth *h = c;
  strncpy(h->lastEmail, text, sizeof h->lastEmail - 1);
  CVSDKBlock_invokeWithError(completion, NULL);
}
static void sourceNone(void *c, CVSDKObject *completion) {
  (void)c;
  CVSDKBlock_invokeWithError(completion, NULL);
}
/* Ignores the password and records the email through sourceText. */
static void sourceLogin(void *c, const char *email, const char *password, CVSDKObject *completion) {
  (void)password;
  sourceText(c, email, completion);
}
/* The flow's collect function emits one string and waits for that emit. It then ends the
   collection with the emit's error, so an error returned by the collector, such as FirstItem's
   stop, becomes the collection's result. */
static void emitToken(void *context, CVSDKObject *collector, CVSDKObject *completion) {
  (void)context;
  CVSDKObject *token = CVSDKString_initWithUTF8String("stream-token");
  Outcome emitted;
  outcomeInit(&emitted);
  CVSDKFlowCollector_emitValue_completionHandler(collector, token, recordError, &emitted);
  awaitOutcome(&emitted);
  CVSDKBlock_invokeWithError(completion, emitted.error);
  outcomeFree(&emitted);
  CVSDKBase_release(token);
}
/* Returns a new flow on each call. Its context is NULL because emitToken keeps no state. */
static CVSDKObject *sourceToken(void *c) {
  (void)c;
  CVSDKFlowFunctions functions = {sizeof(CVSDKFlowFunctions), NULL, NULL, emitToken};
  return CVSDKFlow_initWithFunctions(&functions);
}

/* Takes the first item of a stream, then stops the collection. */
typedef struct {
  CVSDKObject *first; /* retained */
  /* The error returned from every emit, to stop the collection after the first item. */
  CVSDKObject *stop;
} FirstItem;
/* Keeps only the first value and answers each emit with f->stop. emitToken then ends the
   collection with that error. */
static void takeFirst(void *context, CVSDKObject *value, CVSDKObject *completion) {
  FirstItem *f = context;
  if (!f->first) f->first = CVSDKBase_retain(value);
  CVSDKBlock_invokeWithError(completion, f->stop);
}

/* A host AuthDataSource: text selectors reach the host, isEmailVerified answers a Boolean, and
   token answers a flow whose first item is "stream-token". Destroy must run once when the source
   is released. */
static void hostAuthDataSource(void) {
  HostAuth state = {{0}, NULL, 0};
  CVSDKAuthDataSourceFunctions functions = {sizeof(CVSDKAuthDataSourceFunctions),
                                            &state,
                                            hostDestroy,
                                            sourceFacebook,
                                            sourceText,
                                            sourceText,
                                            apiVerified,
                                            sourceNone,
                                            sourceLogin,
                                            sourceLogin,
                                            sourceNone,
                                            sourceToken};
  CVSDKObject *source = CVSDKAuthDataSource_initWithFunctions(&functions);
  CHECK(CVSDKBase_conformsToProtocol(source, CVSDKAuthDataSource_protocol()));

  Outcome o;
  outcomeInit(&o);
  CVSDKAuthDataSource_registerUserCredentialsEmail_password_completionHandler_(source, "new@b.io", "pw", recordError,
                                                                               &o);
  awaitOutcome(&o);
  CHECK(o.error == NULL);
  CHECK_TEXT(state.lastEmail, "new@b.io");
  outcomeFree(&o);

  outcomeInit(&o);
  CVSDKAuthDataSource_isEmailVerifiedWithCompletionHandler(source, recordResult, &o);
  awaitOutcome(&o);
  CHECK(o.result != NULL && CVSDKNumber_boolValue(o.result));
  outcomeFree(&o);

  /* token answers a flow at once, without a completion handler. */
  CVSDKObject *flow = CVSDKAuthDataSource_token(source);
  /* The stop error is made before collection starts, because takeFirst hands it back from the
     first emit. */
  FirstItem f = {NULL, CVSDKException_initWithMessage("enough")};
  CVSDKFlowCollectorFunctions collectorFunctions = {sizeof(CVSDKFlowCollectorFunctions), &f, NULL, takeFirst};
  CVSDKObject *collector = CVSDKFlowCollector_initWithFunctions(&collectorFunctions);
  outcomeInit(&o);
  CVSDKFlow_collectCollector_completionHandler(flow, collector, recordError, &o);
  awaitOutcome(&o);
  /* Only the first item is checked; the collection's own error is not. */
  CHECK(f.first != NULL);
  CHECK_TEXT(CVSDKString_UTF8String(f.first), "stream-token");
  outcomeFree(&o);

  /* The retained first item and the stop error are released along with the flow objects. Releasing
     the source must then call hostDestroy exactly once. */
  CVSDKBase_release(f.first);
  CVSDKBase_release(f.stop);
  CVSDKBase_release(collector);
  CVSDKBase_release(flow);
  CVSDKBase_release(source);
  CHECK(state.destroyed == 1);
}

/* The failure handler is installed before any test, so every report is counted in failureCalls. */
int main(void) {
  CVSDKBase_setFailureHandler_context(countFailure, NULL);
  RUN(socialProvidersAreNotImplemented);
  RUN(credentialHandle);
  RUN(hostAuthApi);
  RUN(hostAuthDataSource);
  return c_check_result();
}
