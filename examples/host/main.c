/* The sample host: a C program that uses CorvantaSDK only through CVSDK.h, the way an app does.
 * It starts the library, validates a sign-up form, signs up, reads the verification state,
 * signs in, reads and updates the profile, collects the token and settings streams for a moment
 * and cancels them, then (with the backend stopped) shows the profile answered from the cache.
 * Every step prints the ResultState it received. It exits 0 only when every step answered as
 * expected.
 *
 * scripts/run-sample.sh starts the two local peers and sets its environment:
 *   FIREBASE_AUTH_EMULATOR_HOST     the Authentication emulator (read by the library)
 *   XDG_DATA_HOME, XDG_DOCUMENTS_DIR where the library keeps its database and settings file
 *   CORVANTA_SAMPLE_BACKEND_PID     the test backend, stopped by the sample before the last step
 *   CORVANTA_SAMPLE_BACKEND_PORT    its port, to wait until it is gone */
#define _POSIX_C_SOURCE 200809L
#include <CVSDK/CVSDK.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

static int failedSteps = 0;

static void sleepMillis(long millis) {
  struct timespec pause = {millis / 1000, (millis % 1000) * 1000000L};
  nanosleep(&pause, NULL);
}

/* Members without an error channel report here instead of ending the process. */
static void onFailure(void *context, const char *member, CVSDKObject *error) {
  (void)context;
  printf("  (failure handler) %s: %s\n", member, CVSDKBase_description(error));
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
    printf("    item: Success(data=****)\n");
  } else {
    printf("    item: %s\n", CVSDKBase_description(item));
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

/* Runs a single-item use case's stream (owned, released here) and checks what its one item is. */
static void runStep(const char *step, CVSDKObject *stream, bool expectSuccess) {
  printf("%s\n", step);
  Collection c;
  collectionInit(&c);
  CVSDKObject *cancel = CVSDKCallbackStream_start(stream, onItem, onCompletion, onCancellation, &c);
  awaitEnd(&c);
  bool ok = c.items == 1 && !c.cancelled && CVSDKResultState_isSuccess(c.first) == expectSuccess;
  if (!ok) ++failedSteps;
  printf("  [%s] %s, then the completion\n", ok ? "ok" : "FAILED", expectSuccess ? "a success" : "a failure");
  CVSDKBase_release(cancel);
  CVSDKBase_release(stream);
  collectionFree(&c);
}

/* Collects a continuing stream for a moment, then cancels it. */
static void runForAMoment(const char *step, CVSDKObject *stream, bool secretData) {
  printf("%s\n", step);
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
  printf("  [%s] %d item(s), then cancelled\n", ok ? "ok" : "FAILED", c.items);
  CVSDKBase_release(cancel);
  CVSDKBase_release(stream);
  collectionFree(&c);
}

/* ---- the steps --------------------------------------------------------------------------------- */

static bool validateSignUpForm(const char *email, const char *password) {
  printf("Validate the sign-up form\n");
  CVSDKObject *emailValidator = CVSDKEmailValidator_initWithEmail(email);
  CVSDKObject *passwordValidator = CVSDKPasswordValidator_initWithPassword(password);
  CVSDKObject *error = NULL;
  bool valid = CVSDKEmailValidator_validateAndReturnError(emailValidator, &error) &&
               CVSDKPasswordValidator_validateAndReturnError(passwordValidator, &error);
  printf("  [%s] %s\n", valid ? "ok" : "FAILED", valid ? "the form is valid" : CVSDKBase_description(error));
  /* A short password is refused with the rule it breaks. */
  CVSDKObject *shortPassword = CVSDKPasswordValidator_initWithPassword("short");
  CVSDKObject *refusal = NULL;
  bool refused = !CVSDKPasswordValidator_validateAndReturnError(shortPassword, &refusal);
  printf("  [%s] \"short\" is refused: %s\n", refused ? "ok" : "FAILED",
         refusal ? CVSDKBase_description(CVSDKError_sdkException(refusal)) : "(no error)");
  CVSDKBase_release(refusal);
  CVSDKBase_release(shortPassword);
  CVSDKBase_release(error);
  CVSDKBase_release(passwordValidator);
  CVSDKBase_release(emailValidator);
  if (!valid || !refused) ++failedSteps;
  return valid;
}

static bool portAnswers(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  struct sockaddr_in address;
  memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_port = htons((unsigned short)port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool answers = connect(fd, (struct sockaddr *)&address, sizeof address) == 0;
  close(fd);
  return answers;
}

static bool stopBackend(void) {
  const char *pid = getenv("CORVANTA_SAMPLE_BACKEND_PID");
  const char *port = getenv("CORVANTA_SAMPLE_BACKEND_PORT");
  if (!pid || !port) return false;
  printf("Stop the backend\n");
  kill((pid_t)atoi(pid), SIGTERM);
  for (int i = 0; i < 200 && portAnswers(atoi(port)); ++i) sleepMillis(50);
  return !portAnswers(atoi(port));
}

int main(void) {
  const char *email = "ada@example.com";
  const char *password = "Corvanta!2026";
  CVSDKBase_setFailureHandler_context(onFailure, NULL);

  printf("Start the library\n");
  CVSDKSetupDi_doInitContainer(CVSDKSetupDi_shared());
  CVSDKObject *auth = CVSDKAuthUseCasesFactory_shared();
  CVSDKObject *user = CVSDKUserUseCasesFactory_shared();
  CVSDKObject *settings = CVSDKDataStoreUseCasesFactory_shared();

  if (!validateSignUpForm(email, password)) return 1;

  runStep("Sign up",
          CVSDKRegisterEmailUseCase_invokeEmail_password(CVSDKAuthUseCasesFactory_registerEmailUseCase(auth),
                                                         email, password),
          true);
  runStep("Is the e-mail verified?",
          CVSDKIsEmailVerifiedUseCase_invoke(CVSDKAuthUseCasesFactory_isEmailVerifiedUseCase(auth)), true);
  runStep("Sign in with a wrong password",
          CVSDKLoginEmailUseCase_invokeEmail_password(CVSDKAuthUseCasesFactory_loginEmailUseCase(auth), email,
                                                      "not-the-password"),
          false);
  runStep("Sign in",
          CVSDKLoginEmailUseCase_invokeEmail_password(CVSDKAuthUseCasesFactory_loginEmailUseCase(auth), email,
                                                      password),
          true);
  runStep("Read the profile", CVSDKUserInfoUseCase_invoke(CVSDKUserUseCasesFactory_userInfoUseCase(user)), true);

  CVSDKObject *edited = CVSDKUserUi_initWithName_email_notificationsEnabled_pictureData_type_pushId_isEmailVerified(
      "Ada Lovelace", email, true, NULL, CVSDKType_regular(), NULL, false);
  runStep("Update the profile",
          CVSDKUserInfoUpdateUseCase_invokeUserUi(CVSDKUserUseCasesFactory_userInfoUpdateUseCase(user), edited), true);
  CVSDKBase_release(edited);

  runForAMoment("Collect the ID tokens", CVSDKTokenUseCase_invoke(CVSDKAuthUseCasesFactory_tokenUseCase(auth)),
                true);
  runForAMoment("Collect the settings",
                CVSDKPreferencesUseCase_invoke(CVSDKDataStoreUseCasesFactory_preferencesUseCase(settings)), false);

  if (stopBackend()) {
    runStep("Read the profile without the backend (from the cache)",
            CVSDKUserInfoUseCase_invoke(CVSDKUserUseCasesFactory_userInfoUseCase(user)), true);
  } else {
    printf("  [FAILED] the backend could not be stopped\n");
    ++failedSteps;
  }

  printf("%s\n", failedSteps == 0 ? "Every step answered as expected." : "Some steps did not answer as expected.");
  return failedSteps == 0 ? 0 : 1;
}
