/* A completion the test waits for: the handler records its call, result and error, and
 * awaitOutcome blocks until it has run. pthread, because ThreadSanitizer does not see C11 locks. */
#ifndef CORVANTA_TESTS_C_API_OUTCOME_H
#define CORVANTA_TESTS_C_API_OUTCOME_H

#include <CVSDK/CVSDK.h>
#include <pthread.h>

typedef struct {
  pthread_mutex_t mutex;
  pthread_cond_t done;
  int calls;
  CVSDKObject *result; /* retained */
  CVSDKObject *error;  /* retained */
} Outcome;

static inline void outcomeInit(Outcome *o) {
  pthread_mutex_init(&o->mutex, NULL);
  pthread_cond_init(&o->done, NULL);
  o->calls = 0;
  o->result = NULL;
  o->error = NULL;
}
static inline void outcomeFree(Outcome *o) {
  CVSDKBase_release(o->result);
  CVSDKBase_release(o->error);
  pthread_cond_destroy(&o->done);
  pthread_mutex_destroy(&o->mutex);
}
static inline void recordResult(void *context, CVSDKObject *result, CVSDKObject *error) {
  Outcome *o = context;
  pthread_mutex_lock(&o->mutex);
  ++o->calls;
  CVSDKBase_release(o->result);
  CVSDKBase_release(o->error);
  o->result = CVSDKBase_retain(result);
  o->error = CVSDKBase_retain(error);
  pthread_cond_signal(&o->done);
  pthread_mutex_unlock(&o->mutex);
}
static inline void recordError(void *context, CVSDKObject *error) { recordResult(context, NULL, error); }
static inline int outcomeCalls(Outcome *o) {
  pthread_mutex_lock(&o->mutex);
  int calls = o->calls;
  pthread_mutex_unlock(&o->mutex);
  return calls;
}
static inline void awaitOutcome(Outcome *o) {
  pthread_mutex_lock(&o->mutex);
  while (o->calls == 0) pthread_cond_wait(&o->done, &o->mutex);
  pthread_mutex_unlock(&o->mutex);
}

#endif
