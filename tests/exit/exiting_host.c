/* A host that ends its process while the library is still busy: it signs in, starts a profile
 * read and the token stream, and returns from main without waiting for either, at once or after a
 * pause. The process must end through the exit handlers without a signal.
 *
 *   exiting_host <backend base URL> <e-mail> <password> register
 *       signs up (the account at the emulator and the profile at the backend), waits, exits 0
 *   exiting_host <backend base URL> <e-mail> <password> exit <pause ms>
 *       signs in and waits for it (exit code 2 when it fails), starts the two streams, pauses,
 *       prints whether the profile read had answered, and returns 0 from main
 *
 * The environment carries the emulator (FIREBASE_AUTH_EMULATOR_HOST, CORVANTA_FIREBASE_API_KEY)
 * and the data folders (XDG_DATA_HOME, XDG_DOCUMENTS_DIR). */
#define _POSIX_C_SOURCE 200809L
#include <CVSDK/CVSDK.h>

#include <pthread.h>
#include <stdatomic.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "tests/exit/exiting_host_start.h"

/* ---- a one-item stream the host waits for ---------------------------------------------------- */

typedef struct {
  pthread_mutex_t mutex;
  pthread_cond_t changed;
  bool ended;
  bool success;
} OneItem;

static void oneItemOnItem(void *context, CVSDKObject *item, CVSDKObject *next) {
  OneItem *one = context;
  pthread_mutex_lock(&one->mutex);
  one->success = CVSDKResultState_isSuccess(item);
  if (!one->success) fprintf(stderr, "exiting_host: %s\n", CVSDKBase_description(item));
  pthread_mutex_unlock(&one->mutex);
  CVSDKBlock_invoke(next);
}

static void oneItemOnEnd(void *context, CVSDKObject *error) {
  (void)error;
  OneItem *one = context;
  pthread_mutex_lock(&one->mutex);
  one->ended = true;
  pthread_cond_broadcast(&one->changed);
  pthread_mutex_unlock(&one->mutex);
}

/* Runs a single-item stream (owned, released here) to its end; true when its item is a success. */
static bool runToEnd(CVSDKObject *stream) {
  OneItem one = {PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, false, false};
  CVSDKObject *cancel = CVSDKCallbackStream_start(stream, oneItemOnItem, oneItemOnEnd, oneItemOnEnd, &one);
  pthread_mutex_lock(&one.mutex);
  while (!one.ended) pthread_cond_wait(&one.changed, &one.mutex);
  pthread_mutex_unlock(&one.mutex);
  CVSDKBase_release(cancel);
  CVSDKBase_release(stream);
  return one.success;
}

/* ---- streams left running at exit ------------------------------------------------------------ */

/* Items of the profile read seen before main returned; static storage, as the callbacks may run
 * while the process exits. */
static atomic_int profileItems;

static void countProfileItem(void *context, CVSDKObject *item, CVSDKObject *next) {
  (void)context;
  (void)item;
  atomic_fetch_add(&profileItems, 1);
  CVSDKBlock_invoke(next);
}

static void takeItem(void *context, CVSDKObject *item, CVSDKObject *next) {
  (void)context;
  (void)item;
  CVSDKBlock_invoke(next);
}

static void ignoreEnd(void *context, CVSDKObject *error) {
  (void)context;
  (void)error;
}

static void reportFailure(void *context, const char *member, CVSDKObject *error) {
  (void)context;
  fprintf(stderr, "exiting_host: failure of %s: %s\n", member, CVSDKBase_description(error));
}

int main(int argc, char **argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: exiting_host <base URL> <e-mail> <password> register | exit <pause ms>\n");
    return 64;
  }
  const char *email = argv[2];
  const char *password = argv[3];
  CVSDKBase_setFailureHandler_context(reportFailure, NULL);
  exitingHostStartLibrary(argv[1]);
  CVSDKObject *auth = CVSDKAuthUseCasesFactory_shared();
  CVSDKObject *user = CVSDKUserUseCasesFactory_shared();

  if (strcmp(argv[4], "register") == 0) {
    return runToEnd(CVSDKRegisterEmailUseCase_invokeEmail_password(
               CVSDKAuthUseCasesFactory_registerEmailUseCase(auth), email, password))
               ? 0
               : 2;
  }
  const long pauseMillis = argc > 5 ? atol(argv[5]) : 0;

  if (!runToEnd(CVSDKLoginEmailUseCase_invokeEmail_password(CVSDKAuthUseCasesFactory_loginEmailUseCase(auth),
                                                            email, password))) {
    return 2;
  }
  /* Started and left running: the host lets go of its handles, never of the collections. */
  CVSDKObject *read = CVSDKUserInfoUseCase_invoke(CVSDKUserUseCasesFactory_userInfoUseCase(user));
  CVSDKObject *tokens = CVSDKTokenUseCase_invoke(CVSDKAuthUseCasesFactory_tokenUseCase(auth));
  CVSDKBase_release(CVSDKCallbackStream_start(read, countProfileItem, ignoreEnd, ignoreEnd, NULL));
  CVSDKBase_release(CVSDKCallbackStream_start(tokens, takeItem, ignoreEnd, ignoreEnd, NULL));
  CVSDKBase_release(tokens);
  CVSDKBase_release(read);
  if (pauseMillis > 0) {
    struct timespec pause = {pauseMillis / 1000, (pauseMillis % 1000) * 1000000L};
    nanosleep(&pause, NULL);
  }
  printf("profile items before exit: %d\n", atomic_load(&profileItems));
  fflush(stdout);
  return 0;
}
