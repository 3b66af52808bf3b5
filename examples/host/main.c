/* The sample host: a C program that uses CorvantaSDK only through CVSDK.h, the way an app does.
 * It starts the library, validates a sign-up form, signs up, reads the verification state,
 * signs in, reads and updates the profile, collects the token and settings streams for a moment
 * and cancels them, then (with the backend stopped) shows the profile answered from the cache.
 * Every step prints the ResultState it received. It exits 0 only when every step answered as
 * expected. Its standard output holds its own lines only (the library logs to standard error);
 * the last one tells how many it wrote, which scripts/run-sample.sh checks.
 *
 * scripts/run-sample.sh starts the two local peers and sets its environment:
 *   FIREBASE_AUTH_EMULATOR_HOST     the Authentication emulator (read by the library)
 *   XDG_DATA_HOME, XDG_DOCUMENTS_DIR where the library keeps its database and settings file
 *   CORVANTA_SAMPLE_BACKEND_PID     the test backend, stopped by the sample before the last step */
#define _POSIX_C_SOURCE 200809L
#include <CVSDK/CVSDK.h>

#include <pthread.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <time.h>

static int failedSteps = 0;

/* Every line of the host goes through here (the library calls back from its own threads). */
static pthread_mutex_t sayMutex = PTHREAD_MUTEX_INITIALIZER;
static int linesSaid = 0;

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
static void say(const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  pthread_mutex_lock(&sayMutex);
  vprintf(format, arguments);
  putchar('\n');
  ++linesSaid;
  pthread_mutex_unlock(&sayMutex);
  va_end(arguments);
}

static void sleepMillis(long millis) {
  struct timespec pause = {millis / 1000, (millis % 1000) * 1000000L};
  nanosleep(&pause, NULL);
}

/* Members without an error channel report here instead of ending the process. */
static void onFailure(void *context, const char *member, CVSDKObject *error) {
  (void)context;
  say("  (failure handler) %s: %s", member, CVSDKBase_description(error));
}

/* ---- one collection of a use case's callback stream ---------------------------------------- */

typedef struct {
  pthread_mutex_t mutex;
  pthread_cond_t changed;
  CVSDKObject *first; /* the first item, retained */
  int items;
  bool ended;
  bool cancelled;
  bool secretData; /* items carry an ID token: shown masked */
} Collection;

static void onItem(void *context, CVSDKObject *item, CVSDKObject *next) {
  Collection *c = context;
  pthread_mutex_lock(&c->mutex);
  if (!c->first) c->first = CVSDKBase_retain(item);
  ++c->items;
  if (c->secretData && CVSDKResultState_isSuccess(item)) {
    say("    item: Success(data=****)");
  } else {
    say("    item: %s", CVSDKBase_description(item));
  }
  pthread_cond_broadcast(&c->changed);
  pthread_mutex_unlock(&c->mutex);
  CVSDKBlock_invoke(next); /* ready for the next one */
}

static void onEnd(Collection *c, bool cancelled) {
  pthread_mutex_lock(&c->mutex);
  c->ended = true;
  c->cancelled = cancelled;
  pthread_cond_broadcast(&c->changed);
  pthread_mutex_unlock(&c->mutex);
}
static void onCompletion(void *context, CVSDKObject *error) {
  (void)error; /* the use cases end normally: their failures arrive as items */
  onEnd(context, false);
}
static void onCancellation(void *context, CVSDKObject *error) {
  (void)error;
  onEnd(context, true);
}

static void collectionInit(Collection *c) {
  memset(c, 0, sizeof *c);
  pthread_mutex_init(&c->mutex, NULL);
  pthread_cond_init(&c->changed, NULL);
}

static void collectionFree(Collection *c) {
  CVSDKBase_release(c->first);
  pthread_cond_destroy(&c->changed);
  pthread_mutex_destroy(&c->mutex);
}

static void awaitEnd(Collection *c) {
  pthread_mutex_lock(&c->mutex);
  while (!c->ended) pthread_cond_wait(&c->changed, &c->mutex);
  pthread_mutex_unlock(&c->mutex);
}

static void awaitFirstItem(Collection *c) {
  pthread_mutex_lock(&c->mutex);
  while (c->items == 0 && !c->ended) pthread_cond_wait(&c->changed, &c->mutex);
  pthread_mutex_unlock(&c->mutex);
}

/* What a step expects of the data of its success item, besides the success itself. */
typedef struct {
  const char *what;
  bool (*holds)(CVSDKObject *data);
} DataCheck;

/* Runs a single-item use case's stream (owned, released here) and checks what its one item is. */
static void runStep(const char *step, CVSDKObject *stream, bool expectSuccess, const DataCheck *check) {
  say("%s", step);
  Collection c;
  collectionInit(&c);
  CVSDKObject *cancel = CVSDKCallbackStream_start(stream, onItem, onCompletion, onCancellation, &c);
  awaitEnd(&c);
  bool ok = c.items == 1 && !c.cancelled && CVSDKResultState_isSuccess(c.first) == expectSuccess;
  if (ok && check) {
    bool holds = check->holds(CVSDKResultState_getOrNull(c.first));
    say("  [%s] %s", holds ? "ok" : "FAILED", check->what);
    ok = holds;
  }
  if (!ok) ++failedSteps;
  say("  [%s] %s, then the completion", ok ? "ok" : "FAILED", expectSuccess ? "a success" : "a failure");
  CVSDKBase_release(cancel);
  CVSDKBase_release(stream);
  collectionFree(&c);
}

/* Collects a continuing stream for a moment, then cancels it. */
static void runForAMoment(const char *step, CVSDKObject *stream, bool secretData) {
  say("%s", step);
  Collection c;
  collectionInit(&c);
  c.secretData = secretData;
  CVSDKObject *cancel = CVSDKCallbackStream_start(stream, onItem, onCompletion, onCancellation, &c);
  awaitFirstItem(&c);
  sleepMillis(300);
  CVSDKBlock_invoke(cancel);
  awaitEnd(&c);
  bool ok = c.items >= 1 && c.cancelled && CVSDKResultState_isSuccess(c.first);
  if (!ok) ++failedSteps;
  say("  [%s] %d item(s), then cancelled", ok ? "ok" : "FAILED", c.items);
  CVSDKBase_release(cancel);
  CVSDKBase_release(stream);
  collectionFree(&c);
}

/* ---- the steps --------------------------------------------------------------------------------- */

static bool validateSignUpForm(const char *email, const char *password) {
  say("Validate the sign-up form");
  CVSDKObject *emailValidator = CVSDKEmailValidator_initWithEmail(email);
  CVSDKObject *passwordValidator = CVSDKPasswordValidator_initWithPassword(password);
  CVSDKObject *error = NULL;
  bool valid = CVSDKEmailValidator_validateAndReturnError(emailValidator, &error) &&
               CVSDKPasswordValidator_validateAndReturnError(passwordValidator, &error);
  say("  [%s] %s", valid ? "ok" : "FAILED", valid ? "the form is valid" : CVSDKBase_description(error));
  /* A short password is refused with the rule it breaks. */
  CVSDKObject *shortPassword = CVSDKPasswordValidator_initWithPassword("short");
  CVSDKObject *refusal = NULL;
  bool refused = !CVSDKPasswordValidator_validateAndReturnError(shortPassword, &refusal);
  say("  [%s] \"short\" is refused: %s", refused ? "ok" : "FAILED",
         refusal ? CVSDKBase_description(CVSDKError_sdkException(refusal)) : "(no error)");
  CVSDKBase_release(refusal);
  CVSDKBase_release(shortPassword);
  CVSDKBase_release(error);
  CVSDKBase_release(passwordValidator);
  CVSDKBase_release(emailValidator);
  if (!valid || !refused) ++failedSteps;
  return valid;
}

/* ---- the profile from the backend and from the cache ------------------------------------------ */

static bool isEmpty(const char *text) { return text && text[0] == '\0'; }

/* The backend's answer carries the upload form and the picture's URLs. */
static bool answeredByBackend(CVSDKObject *profile) {
  CVSDKObject *picture = profile ? CVSDKUserUi_pictureData(profile) : NULL;
  return picture && !isEmpty(CVSDKPictureData_readUrl(picture)) && !isEmpty(CVSDKPictureData_postUrl(picture));
}

/* The cached row has no upload form and no URLs: all six texts of the picture data are empty. */
static bool answeredFromCache(CVSDKObject *profile) {
  CVSDKObject *picture = profile ? CVSDKUserUi_pictureData(profile) : NULL;
  const char *name = profile ? CVSDKUserUi_name(profile) : NULL;
  return picture && name && strcmp(name, "Ada Lovelace") == 0 && isEmpty(CVSDKPictureData_readUrl(picture)) &&
         isEmpty(CVSDKPictureData_postUrl(picture)) && isEmpty(CVSDKPictureData_key(picture)) &&
         isEmpty(CVSDKPictureData_awsAccessKeyId(picture)) && isEmpty(CVSDKPictureData_policy(picture)) &&
         isEmpty(CVSDKPictureData_signature(picture));
}

/* Ended: gone, or a zombie that its parent (the run script, busy running this host) has yet to
 * reap. A process that still runs may still answer on a connection the library keeps alive. */
static bool processEnded(pid_t pid) {
  if (kill(pid, 0) != 0) return true;
  char path[64];
  snprintf(path, sizeof path, "/proc/%ld/stat", (long)pid);
  FILE *stat = fopen(path, "r");
  if (!stat) return true;
  char state = 0;
  int scanned = fscanf(stat, "%*d (%*[^)]) %c", &state);
  fclose(stat);
  return scanned == 1 && state == 'Z';
}

static bool stopBackend(void) {
  const char *pid = getenv("CORVANTA_SAMPLE_BACKEND_PID");
  if (!pid || atol(pid) <= 0) return false;
  say("Stop the backend");
  pid_t backend = (pid_t)atol(pid);
  kill(backend, SIGTERM);
  for (int i = 0; i < 200 && !processEnded(backend); ++i) sleepMillis(50);
  return processEnded(backend);
}

int main(void) {
  const char *email = "ada@example.com";
  const char *password = "Corvanta!2026";
  CVSDKBase_setFailureHandler_context(onFailure, NULL);

  setvbuf(stdout, NULL, _IOLBF, 0); /* lines in order with standard error when both are a pipe */
  say("Start the library");
  CVSDKSetupDi_doInitContainer(CVSDKSetupDi_shared());
  CVSDKObject *auth = CVSDKAuthUseCasesFactory_shared();
  CVSDKObject *user = CVSDKUserUseCasesFactory_shared();
  CVSDKObject *settings = CVSDKDataStoreUseCasesFactory_shared();

  if (!validateSignUpForm(email, password)) return 1;

  runStep("Sign up",
          CVSDKRegisterEmailUseCase_invokeEmail_password(CVSDKAuthUseCasesFactory_registerEmailUseCase(auth),
                                                         email, password),
          true, NULL);
  runStep("Is the e-mail verified?",
          CVSDKIsEmailVerifiedUseCase_invoke(CVSDKAuthUseCasesFactory_isEmailVerifiedUseCase(auth)), true, NULL);
  runStep("Sign in with a wrong password",
          CVSDKLoginEmailUseCase_invokeEmail_password(CVSDKAuthUseCasesFactory_loginEmailUseCase(auth), email,
                                                      "not-the-password"),
          false, NULL);
  runStep("Sign in",
          CVSDKLoginEmailUseCase_invokeEmail_password(CVSDKAuthUseCasesFactory_loginEmailUseCase(auth), email,
                                                      password),
          true, NULL);
  const DataCheck fromBackend = {"answered by the backend: with the upload form and URLs", answeredByBackend};
  runStep("Read the profile", CVSDKUserInfoUseCase_invoke(CVSDKUserUseCasesFactory_userInfoUseCase(user)), true,
          &fromBackend);

  CVSDKObject *edited = CVSDKUserUi_initWithName_email_notificationsEnabled_pictureData_type_pushId_isEmailVerified(
      "Ada Lovelace", email, true, NULL, CVSDKType_regular(), NULL, false);
  runStep("Update the profile",
          CVSDKUserInfoUpdateUseCase_invokeUserUi(CVSDKUserUseCasesFactory_userInfoUpdateUseCase(user), edited), true,
          NULL);
  CVSDKBase_release(edited);

  runForAMoment("Collect the ID tokens", CVSDKTokenUseCase_invoke(CVSDKAuthUseCasesFactory_tokenUseCase(auth)),
                true);
  runForAMoment("Collect the settings",
                CVSDKPreferencesUseCase_invoke(CVSDKDataStoreUseCasesFactory_preferencesUseCase(settings)), false);

  if (stopBackend()) {
    const DataCheck fromCache = {"the cached profile: the edited name, no upload form, no URLs", answeredFromCache};
    runStep("Read the profile without the backend (from the cache)",
            CVSDKUserInfoUseCase_invoke(CVSDKUserUseCasesFactory_userInfoUseCase(user)), true, &fromCache);
  } else {
    say("  [FAILED] the backend's process did not end");
    ++failedSteps;
  }

  say("%s", failedSteps == 0 ? "Every step answered as expected." : "Some steps did not answer as expected.");
  say("The host wrote %d lines.", linesSaid + 1);
  return failedSteps == 0 ? 0 : 1;
}
