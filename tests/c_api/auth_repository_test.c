/* CVSDKAuthRepository from C: a host's own repository called through the exported members, each
 * selector's arguments and answer shape, the optional sign-in answer, and the token stream. */
#include <CVSDK/CVSDK.h>

#include <pthread.h>
#include <stdatomic.h>

#include "c_check.h"
#include "host_answers.h"

/* Each host function hands its selector's name, the completion block and its arguments to
   hostCallTake, with `c` being the HostCall given to newHostRepository. Slots a selector lacks are
   NULL, so the tests can check that the context object and each text arrive in the right slot. */
static void facebookLogin(void *c, CVSDKObject *context_, CVSDKObject *block) {
  hostCallTake(c, "facebookLogin", block, context_, NULL, NULL);
}
static void facebookRegister(void *c, CVSDKObject *context_, CVSDKObject *block) {
  hostCallTake(c, "facebookRegister", block, context_, NULL, NULL);
}
/* Selectors with one text put it in the first text slot and leave the object slot NULL. */
static void forgotPassword(void *c, const char *email, CVSDKObject *block) {
  hostCallTake(c, "forgotPassword", block, NULL, email, NULL);
}
static void googleLogin(void *c, const char *idToken, CVSDKObject *block) {
  hostCallTake(c, "googleLogin", block, NULL, idToken, NULL);
}
static void googleRegister(void *c, const char *idToken, CVSDKObject *block) {
  hostCallTake(c, "googleRegister", block, NULL, idToken, NULL);
}
static void isEmailVerified(void *c, CVSDKObject *block) { hostCallTake(c, "isEmailVerified", block, NULL, NULL, NULL); }
static void loginAnonymous(void *c, CVSDKObject *block) { hostCallTake(c, "loginAnonymous", block, NULL, NULL, NULL); }
/* The two credential selectors fill both text slots, email first and password second, which the
   case table compares with call.text and call.text2. */
static void loginWithCredentials(void *c, const char *email, const char *password, CVSDKObject *block) {
  hostCallTake(c, "loginWithCredentials", block, NULL, email, password);
}
static void registerUserCredentials(void *c, const char *email, const char *password, CVSDKObject *block) {
  hostCallTake(c, "registerUserCredentials", block, NULL, email, password);
}
static void sendEmailVerification(void *c, CVSDKObject *block) {
  hostCallTake(c, "sendEmailVerification", block, NULL, NULL, NULL);
}
/* token passes only the block; the test answers it with a flow object rather than a response. */
static void token(void *c, CVSDKObject *block) { hostCallTake(c, "token", block, NULL, NULL, NULL); }

/* The table is filled by position, so the functions must follow the struct's member order: size
   first, then the context handed back as `c`, then a NULL third slot, then the eleven functions.
   test_incomplete_table_is_refused shows that a NULL function slot is refused where this NULL
   third slot is not. The HostCall must outlive the repository, because every host function writes
   into it. */
static CVSDKObject *newHostRepository(HostCall *call) {
  CVSDKAuthRepositoryFunctions functions = {sizeof(CVSDKAuthRepositoryFunctions), call,          NULL,
                                            facebookLogin, facebookRegister,
                                            forgotPassword, googleLogin,
                                            googleRegister, isEmailVerified,
                                            loginAnonymous, loginWithCredentials,
                                            registerUserCredentials, sendEmailVerification,
                                            token};
  /* The caller releases the result at the end of each test. */
  return CVSDKAuthRepository_initWithFunctions(&functions);
}

/* Builds a UserResponse from placeholder texts. The builder's references to the fields, the post
   URL and the user are dropped once the response has been made from them, so only the response is
   left to release. */
static CVSDKObject *newResponse(void) {
  CVSDKObject *fields = CVSDKFields_initWithAwsAccessKeyId_key_policy_signature("", "", "", "");
  CVSDKObject *postUrl = CVSDKPostUrl_initWithFields_url(fields, "");
  CVSDKObject *user = CVSDKUser_initWithEmail_enableNotifications_id_name_profilePicture_pushId_userType(
      "ada@example.com", true, NULL, "Ada", "", NULL, NULL);
  CVSDKObject *response = CVSDKUserResponse_initWithPostUrl_readUrl_user(postUrl, "", user);
  CVSDKBase_release(user);
  CVSDKBase_release(postUrl);
  CVSDKBase_release(fields);
  return response;
}

/* The six sign-ins and sign-ups: arguments reach the host; the response comes back. */
typedef void (*SignIn)(CVSDKObject *self, CVSDKObject *context_, CVSDKCompletionHandler handler, void *context);
/* The six wrappers give every sign-in member the one SignIn shape, so a single case table can
   drive them all. */
static void callFacebookLogin(CVSDKObject *s, CVSDKObject *x, CVSDKCompletionHandler h, void *c) {
  CVSDKAuthRepository_facebookLoginContext_completionHandler(s, x, h, c);
}
static void callFacebookRegister(CVSDKObject *s, CVSDKObject *x, CVSDKCompletionHandler h, void *c) {
  CVSDKAuthRepository_facebookRegisterContext_completionHandler(s, x, h, c);
}
/* Ignores the context and passes the fixed id token that the case table expects to find in
   call.text. */
static void callGoogleLogin(CVSDKObject *s, CVSDKObject *x, CVSDKCompletionHandler h, void *c) {
  (void)x;
  CVSDKAuthRepository_googleLoginIdToken_completionHandler(s, "google-token", h, c);
}
static void callGoogleRegister(CVSDKObject *s, CVSDKObject *x, CVSDKCompletionHandler h, void *c) {
  (void)x;
  CVSDKAuthRepository_googleRegisterIdToken_completionHandler(s, "google-token", h, c);
}
static void callLogin(CVSDKObject *s, CVSDKObject *x, CVSDKCompletionHandler h, void *c) {
  (void)x;
  CVSDKAuthRepository_loginWithCredentialsEmail_password_completionHandler(s, "ada@example.com", "secret1", h, c);
}
static void callRegister(CVSDKObject *s, CVSDKObject *x, CVSDKCompletionHandler h, void *c) {
  (void)x;
  CVSDKAuthRepository_registerUserCredentialsEmail_password_completionHandler(s, "ada@example.com", "secret1", h,
                                                                              c);
}

/* Each case is run twice. First the host answers with a real response, which must come back
   unchanged. Then the host answers with neither a result nor an error, which must be an error for
   every member except the one whose answer is optional. */
static void test_sign_ins_and_sign_ups_reach_the_host_and_answer_its_response(void) {
  /* Zero-initialized so that every recorded field starts out NULL. */
  HostCall call = {0};
  CVSDKObject *repository = newHostRepository(&call);
  CHECK(CVSDKBase_conformsToProtocol(repository, CVSDKAuthRepository_protocol()));
  CVSDKObject *response = newResponse();
  CVSDKObject *hostContext = CVSDKString_initWithUTF8String("the host's sign-in screen");

  /* passesContext marks the members that take a context object. text and text2 are what the host
     must record. mayAnswerNothing marks the one member for which an empty answer counts as
     success. */
  const struct {
    SignIn member;
    const char *function;
    bool passesContext;
    const char *text;
    const char *text2;
    bool mayAnswerNothing;
  } cases[] = {
      {callFacebookLogin, "facebookLogin", true, "", "", false},
      {callFacebookRegister, "facebookRegister", true, "", "", false},
      {callGoogleLogin, "googleLogin", false, "google-token", "", false},
      {callGoogleRegister, "googleRegister", false, "google-token", "", false},
      {callLogin, "loginWithCredentials", false, "ada@example.com", "secret1", true},
      {callRegister, "registerUserCredentials", false, "ada@example.com", "secret1", false},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    /* Prints the case name, so a failed CHECK in the lines below can be tied to its case. */
    fprintf(stderr, "  case %s\n", cases[i].function);
    Outcome a;
    outcomeInit(&a);
    cases[i].member(repository, hostContext, recordResult, &a);
    CHECK_TEXT(call.function, cases[i].function);
    /* The context is the host's own object, passed through unchanged. */
    CHECK(call.argument == (cases[i].passesContext ? hostContext : NULL));
    CHECK_TEXT(call.text, cases[i].text);
    CHECK_TEXT(call.text2, cases[i].text2);
    CVSDKBlock_invokeWithResult_error(call.block, response, NULL);
    awaitOutcome(&a);
    /* Compares by equality, so the check holds whether or not the very same object is handed back. */
    CHECK(a.error == NULL && CVSDKBase_isEqual(a.result, response));
    outcomeFree(&a);

    /* No response and no error: only the credentials sign-in declares its answer optional. */
    Outcome none;
    outcomeInit(&none);
    /* Called with a NULL context; for the context-passing cases the host must see NULL. */
    cases[i].member(repository, NULL, recordResult, &none);
    if (cases[i].passesContext) CHECK(call.argument == NULL);
    CVSDKBlock_invokeWithResult_error(call.block, NULL, NULL);
    awaitOutcome(&none);
    CHECK(none.result == NULL);
    /* For loginWithCredentials, mayAnswerNothing is true, so the error must be NULL. For the other
       five it is false, so the library must report an error because their result is required. */
    CHECK((none.error == NULL) == cases[i].mayAnswerNothing);
    outcomeFree(&none);
  }

  /* hostCallReset runs before the repository is released, and after the last block has been
     answered. */
  CVSDKBase_release(hostContext);
  CVSDKBase_release(response);
  hostCallReset(&call);
  CVSDKBase_release(repository);
}

/* isEmailVerified must answer a Boolean. The three operations without a result answer only an
   error slot: NULL on success, or the host's error passed through. */
static void test_pass_through_operations_answer_their_shapes(void) {
  HostCall call = {0};
  CVSDKObject *repository = newHostRepository(&call);

  Outcome verified;
  outcomeInit(&verified);
  CVSDKAuthRepository_isEmailVerifiedWithCompletionHandler(repository, recordResult, &verified);
  CVSDKObject *yes = CVSDKBoolean_numberWithBool(true);
  CVSDKBlock_invokeWithResult_error(call.block, yes, NULL);
  awaitOutcome(&verified);
  /* The class check requires the answer to keep the Boolean class, not merely to be some number. */
  CHECK(CVSDKBase_isKindOfClass(verified.result, CVSDKBoolean_class()));
  CHECK(verified.result && CVSDKNumber_boolValue(verified.result));
  outcomeFree(&verified);
  CVSDKBase_release(yes);

  /* The three operations without a result: NULL on success, the host's error otherwise. */
  CVSDKObject *exception = NULL;
  /* libraryError returns the error to hand in and sets `exception` to the library exception it
     carries; both are released at the end. */
  CVSDKObject *carried = libraryError("no user", &exception);
  Outcome forgot;
  outcomeInit(&forgot);
  /* recordError is used because this completion carries only an error. */
  CVSDKAuthRepository_forgotPasswordEmail_completionHandler(repository, "ada@example.com", recordError, &forgot);
  CHECK_TEXT(call.text, "ada@example.com");
  CVSDKBlock_invokeWithError(call.block, carried);
  awaitOutcome(&forgot);
  /* Checks identity: the exception inside the error received must be the same object libraryError
     made. */
  CHECK(forgot.error != NULL && CVSDKError_sdkException(forgot.error) == exception);
  outcomeFree(&forgot);

  Outcome anonymous;
  outcomeInit(&anonymous);
  CVSDKAuthRepository_loginAnonymousWithCompletionHandler(repository, recordError, &anonymous);
  CHECK_TEXT(call.function, "loginAnonymous");
  /* A NULL error from the host means success. */
  CVSDKBlock_invokeWithError(call.block, NULL);
  awaitOutcome(&anonymous);
  CHECK(anonymous.error == NULL);
  outcomeFree(&anonymous);

  Outcome verification;
  outcomeInit(&verification);
  CVSDKAuthRepository_sendEmailVerificationWithCompletionHandler(repository, recordError, &verification);
  CHECK_TEXT(call.function, "sendEmailVerification");
  CVSDKBlock_invokeWithError(call.block, NULL);
  awaitOutcome(&verification);
  CHECK(verification.error == NULL);
  outcomeFree(&verification);

  CVSDKBase_release(carried);
  CVSDKBase_release(exception);
  hostCallReset(&call);
  CVSDKBase_release(repository);
}

/* ---- the token stream: a host flow of two texts ------------------------------------------------ */

static void emitTokens(void *context, CVSDKObject *collector, CVSDKObject *completion);

/* One Outcome for each emitted value, so each emit can be awaited on its own before the next one
   starts. */
typedef struct {
  Outcome emitted[2];
} Tokens;

/* The host flow's collect function sends "token-1" and then "token-2". It waits for each emit's
   completion before releasing the string and sending the next. Then it ends the collection with no
   error. `context` is the test's Tokens, which must outlive the flow. */
static void emitTokens(void *context, CVSDKObject *collector, CVSDKObject *completion) {
  Tokens *t = context;
  const char *texts[] = {"token-1", "token-2"};
  for (int i = 0; i < 2; ++i) {
    CVSDKObject *text = CVSDKString_initWithUTF8String(texts[i]);
    CVSDKFlowCollector_emitValue_completionHandler(collector, text, recordError, &t->emitted[i]);
    awaitOutcome(&t->emitted[i]);
    CVSDKBase_release(text);
  }
  CVSDKBlock_invokeWithError(completion, NULL);
}

/* Counts the items collected and keeps a copy of the last text. */
typedef struct {
  int items;
  char last[32];
} Seen;

static void seeToken(void *context, CVSDKObject *value, CVSDKObject *completion) {
  Seen *s = context;
  ++s->items;
  /* Copies at most 31 bytes and never writes the last byte. Because `seen` is zero-initialized,
     `last` stays NUL-terminated: a 40-byte text, for example, is cut to 31 bytes plus the final
     NUL. */
  strncpy(s->last, CVSDKString_UTF8String(value), sizeof s->last - 1);
  /* Acknowledges each item with no error, so the flow goes on to the next item. */
  CVSDKBlock_invokeWithError(completion, NULL);
}

/* token must answer the host's flow. Collecting that flow must deliver both host texts to a C
   collector, with the last one being "token-2". */
static void test_token_answers_the_hosts_stream_which_collects_as_texts(void) {
  HostCall call = {0};
  CVSDKObject *repository = newHostRepository(&call);
  Tokens tokens;
  outcomeInit(&tokens.emitted[0]);
  outcomeInit(&tokens.emitted[1]);
  /* The fields are size, context (&tokens), a NULL third slot and the collect function. */
  CVSDKFlowFunctions flowFunctions = {sizeof(CVSDKFlowFunctions), &tokens, NULL, emitTokens};
  CVSDKObject *hostFlow = CVSDKFlow_initWithFunctions(&flowFunctions);

  Outcome a;
  outcomeInit(&a);
  CVSDKAuthRepository_tokenWithCompletionHandler(repository, recordResult, &a);
  CHECK_TEXT(call.function, "token");
  CVSDKBlock_invokeWithResult_error(call.block, hostFlow, NULL);
  awaitOutcome(&a);
  /* Checks conformance to the Flow protocol, not identity with hostFlow. */
  CHECK(a.error == NULL && CVSDKBase_conformsToProtocol(a.result, CVSDKFlow_protocol()));

  Seen seen = {0};
  CVSDKFlowCollectorFunctions collectorFunctions = {sizeof(CVSDKFlowCollectorFunctions), &seen, NULL, seeToken};
  CVSDKObject *collector = CVSDKFlowCollector_initWithFunctions(&collectorFunctions);
  Outcome collected;
  outcomeInit(&collected);
  /* Collecting runs emitTokens, which calls seeToken once for each text. After the await, both
     items must have been seen. */
  CVSDKFlow_collectCollector_completionHandler(a.result, collector, recordError, &collected);
  awaitOutcome(&collected);
  CHECK(collected.error == NULL);
  CHECK(seen.items == 2);
  CHECK_TEXT(seen.last, "token-2");

  /* The outcomes and the collector go before the flow and the repository. The emit outcomes are
     freed last, after nothing can write into them. */
  outcomeFree(&collected);
  CVSDKBase_release(collector);
  outcomeFree(&a);
  CVSDKBase_release(hostFlow);
  outcomeFree(&tokens.emitted[0]);
  outcomeFree(&tokens.emitted[1]);
  hostCallReset(&call);
  CVSDKBase_release(repository);
}

/* The table's last function slot is NULL. Initialization must return NULL and report exactly one
   failure. The counter is reset first so that reports from earlier tests are not counted. */
static void test_incomplete_table_is_refused(void) {
  atomic_store(&failureReports, 0);
  CVSDKBase_setFailureHandler_context(countFailureReport, NULL);
  HostCall call = {0};
  CVSDKAuthRepositoryFunctions functions = {sizeof(CVSDKAuthRepositoryFunctions),
                                            &call,
                                            NULL,
                                            facebookLogin,
                                            facebookRegister,
                                            forgotPassword,
                                            googleLogin,
                                            googleRegister,
                                            isEmailVerified,
                                            loginAnonymous,
                                            loginWithCredentials,
                                            registerUserCredentials,
                                            sendEmailVerification,
                                            NULL};
  CHECK(CVSDKAuthRepository_initWithFunctions(&functions) == NULL);
  CHECK(atomic_load(&failureReports) == 1);
  /* Removes the handler, so later code is not counted. */
  CVSDKBase_setFailureHandler_context(NULL, NULL);
}

/* Runs the four tests in order; the exit status is 0 only if no CHECK failed. */
int main(void) {
  RUN(test_sign_ins_and_sign_ups_reach_the_host_and_answer_its_response);
  RUN(test_pass_through_operations_answer_their_shapes);
  RUN(test_token_answers_the_hosts_stream_which_collects_as_texts);
  RUN(test_incomplete_table_is_refused);
  return c_check_result();
}
