/* Helpers for tests of host-implemented protocols: a host object that keeps the completion block
 * the library hands it, to be answered later by the test, and a completion handler the test can
 * wait for. */
#ifndef CVSDK_TEST_HOST_ANSWERS_H
#define CVSDK_TEST_HOST_ANSWERS_H

#include <CVSDK/CVSDK.h>

#include <pthread.h>
#include <stdatomic.h>
#include <string.h>

/* What a host function received: its block (retained), an object argument (retained) and a text. */
typedef struct {
  int calls;
  const char *function;  /* the last function called */
  CVSDKObject *block;
  CVSDKObject *argument;
  char text[128];
  char text2[128];
  bool textWasNull;
} HostCall;

static inline void hostCallTake(HostCall *call, const char *function, CVSDKObject *block, CVSDKObject *argument,
                         const char *text, const char *text2) {
  ++call->calls;
  call->function = function;
  CVSDKBase_release(call->block);
  call->block = CVSDKBase_retain(block);
  CVSDKBase_release(call->argument);
  call->argument = CVSDKBase_retain(argument);
  call->textWasNull = text == NULL;
  strncpy(call->text, text ? text : "", sizeof call->text - 1);
  strncpy(call->text2, text2 ? text2 : "", sizeof call->text2 - 1);
}

static inline void hostCallReset(HostCall *call) {
  CVSDKBase_release(call->block);
  CVSDKBase_release(call->argument);
  memset(call, 0, sizeof *call);
}

/* A completion handler of either shape that the test waits for. */
typedef struct {
  pthread_mutex_t mutex;
  pthread_cond_t done;
  int calls;
  CVSDKObject *result; /* retained */
  CVSDKObject *error;  /* retained */
} Answer;

static inline void answerInit(Answer *a) {
  pthread_mutex_init(&a->mutex, NULL);
  pthread_cond_init(&a->done, NULL);
  a->calls = 0;
  a->result = NULL;
  a->error = NULL;
}

static inline void answerFree(Answer *a) {
  CVSDKBase_release(a->result);
  CVSDKBase_release(a->error);
  pthread_cond_destroy(&a->done);
  pthread_mutex_destroy(&a->mutex);
}

static inline void takeAnswer(void *context, CVSDKObject *result, CVSDKObject *error) {
  Answer *a = context;
  pthread_mutex_lock(&a->mutex);
  ++a->calls;
  CVSDKBase_release(a->result);
  CVSDKBase_release(a->error);
  a->result = CVSDKBase_retain(result);
  a->error = CVSDKBase_retain(error);
  pthread_cond_signal(&a->done);
  pthread_mutex_unlock(&a->mutex);
}

static inline void takeError(void *context, CVSDKObject *error) { takeAnswer(context, NULL, error); }

static inline int answerCalls(Answer *a) {
  pthread_mutex_lock(&a->mutex);
  int calls = a->calls;
  pthread_mutex_unlock(&a->mutex);
  return calls;
}

static inline void awaitAnswer(Answer *a) {
  pthread_mutex_lock(&a->mutex);
  while (a->calls == 0) pthread_cond_wait(&a->done, &a->mutex);
  pthread_mutex_unlock(&a->mutex);
}

static atomic_int failureReports;
static inline void countFailureReport(void *context, const char *member, CVSDKObject *error) {
  (void)context;
  (void)member;
  (void)error;
  atomic_fetch_add(&failureReports, 1);
}

/* An error that carries a library exception, as the host would hand one back. */
static inline CVSDKObject *libraryError(const char *message, CVSDKObject **exception) {
  *exception = CVSDKIllegalStateException_initWithMessage(message);
  return CVSDKThrowable_asError(*exception);
}

#endif /* CVSDK_TEST_HOST_ANSWERS_H */
