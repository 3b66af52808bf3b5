/* Records what a use case's callback stream delivers, for tests written in C: every callback
 * in order, with the items and next blocks kept (retained) so that the test decides when to
 * call next. All waits are bounded. */
#ifndef CVSDK_STREAM_RECORDER_H
#define CVSDK_STREAM_RECORDER_H

/* Needs _POSIX_C_SOURCE 200809L defined before the first system header. */
#include <CVSDK/CVSDK.h>

#include <errno.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdbool.h>
#include <string.h>
#include <time.h>

#define RECORDER_MAX_ITEMS 256

typedef struct {
  pthread_mutex_t mutex;
  pthread_cond_t changed;
  /* One letter per callback, in order: 'I' item, 'C' completion, 'X' cancellation. */
  char events[RECORDER_MAX_ITEMS + 8];
  int eventCount;
  CVSDKObject *items[RECORDER_MAX_ITEMS]; /* retained */
  CVSDKObject *nexts[RECORDER_MAX_ITEMS]; /* retained */
  int itemCount;
  CVSDKObject *endError; /* retained; NULL for a normal completion */
  /* The start call: its thread, and whether it has returned (set under `mutex`, after the
   * return). A callback that finds it not returned waits for it, as a host reading the block it
   * keeps would; it counts as early only when the start call then does not return (the callback
   * runs inside it, or the call waits for it) or when it runs on the starting thread itself.
   * A callback that merely comes between the return and the test's next statement is not early. */
  pthread_t starter;
  bool startReturned;
  atomic_int earlyCallbacks;
  /* Items answered at once with next, from inside the item callback. */
  bool autoNext;
} StreamRecorder;

static inline void recorderInit(StreamRecorder *r, bool autoNext) {
  memset(r, 0, sizeof *r);
  pthread_mutex_init(&r->mutex, NULL);
  pthread_cond_init(&r->changed, NULL);
  r->startReturned = false;
  atomic_init(&r->earlyCallbacks, 0);
  r->autoNext = autoNext;
}

static inline void recorderFree(StreamRecorder *r) {
  for (int i = 0; i < r->itemCount; ++i) {
    CVSDKBase_release(r->items[i]);
    CVSDKBase_release(r->nexts[i]);
  }
  CVSDKBase_release(r->endError);
  pthread_cond_destroy(&r->changed);
  pthread_mutex_destroy(&r->mutex);
}

static inline struct timespec deadlineIn(long millis);

/* Called with `mutex` held. */
static inline void recorderEvent(StreamRecorder *r, char event) {
  if (pthread_equal(pthread_self(), r->starter)) atomic_fetch_add(&r->earlyCallbacks, 1);
  struct timespec deadline = deadlineIn(10000);
  int rc = 0;
  while (!r->startReturned && rc != ETIMEDOUT) rc = pthread_cond_timedwait(&r->changed, &r->mutex, &deadline);
  if (!r->startReturned) atomic_fetch_add(&r->earlyCallbacks, 1);
  r->events[r->eventCount++] = event;
  r->events[r->eventCount] = '\0';
  pthread_cond_broadcast(&r->changed);
}

static inline void recorderOnItem(void *context, CVSDKObject *item, CVSDKObject *next) {
  StreamRecorder *r = context;
  pthread_mutex_lock(&r->mutex);
  if (r->itemCount < RECORDER_MAX_ITEMS) {
    r->items[r->itemCount] = CVSDKBase_retain(item);
    r->nexts[r->itemCount] = CVSDKBase_retain(next);
    ++r->itemCount;
  }
  recorderEvent(r, 'I');
  bool answer = r->autoNext;
  pthread_mutex_unlock(&r->mutex);
  if (answer) CVSDKBlock_invoke(next);
}

static inline void recorderOnEnd(StreamRecorder *r, CVSDKObject *error, char event) {
  pthread_mutex_lock(&r->mutex);
  r->endError = CVSDKBase_retain(error);
  recorderEvent(r, event);
  pthread_mutex_unlock(&r->mutex);
}

static inline void recorderOnCompletion(void *context, CVSDKObject *error) { recorderOnEnd(context, error, 'C'); }
static inline void recorderOnCancellation(void *context, CVSDKObject *error) { recorderOnEnd(context, error, 'X'); }

/* Starts `stream` into the recorder; answers the owned cancel block. */
static inline CVSDKObject *recorderStart(StreamRecorder *r, CVSDKObject *stream) {
  pthread_mutex_lock(&r->mutex);
  r->starter = pthread_self();
  r->startReturned = false;
  pthread_mutex_unlock(&r->mutex);
  CVSDKObject *cancel = CVSDKCallbackStream_start(stream, recorderOnItem, recorderOnCompletion,
                                                  recorderOnCancellation, r);
  pthread_mutex_lock(&r->mutex);
  r->startReturned = true;
  pthread_cond_broadcast(&r->changed);
  pthread_mutex_unlock(&r->mutex);
  return cancel;
}

static inline struct timespec deadlineIn(long millis) {
  struct timespec deadline;
  clock_gettime(CLOCK_REALTIME, &deadline);
  deadline.tv_sec += millis / 1000;
  deadline.tv_nsec += (millis % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  return deadline;
}

static inline bool recorderEnded(const StreamRecorder *r) {
  return r->eventCount > 0 && (r->events[r->eventCount - 1] == 'C' || r->events[r->eventCount - 1] == 'X');
}

/* Waits until `count` callbacks have come, at most `millis`; answers whether they did. */
static inline bool recorderAwaitEvents(StreamRecorder *r, int count, long millis) {
  struct timespec deadline = deadlineIn(millis);
  pthread_mutex_lock(&r->mutex);
  int rc = 0;
  while (r->eventCount < count && rc != ETIMEDOUT) rc = pthread_cond_timedwait(&r->changed, &r->mutex, &deadline);
  bool reached = r->eventCount >= count;
  pthread_mutex_unlock(&r->mutex);
  return reached;
}

/* Waits for the completion or cancellation callback, at most `millis`. */
static inline bool recorderAwaitEnd(StreamRecorder *r, long millis) {
  struct timespec deadline = deadlineIn(millis);
  pthread_mutex_lock(&r->mutex);
  int rc = 0;
  while (!recorderEnded(r) && rc != ETIMEDOUT) rc = pthread_cond_timedwait(&r->changed, &r->mutex, &deadline);
  bool ended = recorderEnded(r);
  pthread_mutex_unlock(&r->mutex);
  return ended;
}

/* The callbacks so far, e.g. "IIX". */
static inline void recorderEvents(StreamRecorder *r, char *out, size_t size) {
  pthread_mutex_lock(&r->mutex);
  size_t length = strnlen(r->events, size - 1);
  memcpy(out, r->events, length);
  out[length] = '\0';
  pthread_mutex_unlock(&r->mutex);
}

static inline CVSDKObject *recorderNext(StreamRecorder *r, int index) {
  pthread_mutex_lock(&r->mutex);
  CVSDKObject *next = index < r->itemCount ? r->nexts[index] : NULL;
  pthread_mutex_unlock(&r->mutex);
  return next;
}

static inline CVSDKObject *recorderItem(StreamRecorder *r, int index) {
  pthread_mutex_lock(&r->mutex);
  CVSDKObject *item = index < r->itemCount ? r->items[index] : NULL;
  pthread_mutex_unlock(&r->mutex);
  return item;
}

/* Runs a whole collection (the recorder answering next itself when made with autoNext);
 * answers whether it ended within `millis`. */
static inline bool recorderCollect(StreamRecorder *r, CVSDKObject *stream, long millis) {
  CVSDKObject *cancel = recorderStart(r, stream);
  bool ended = recorderAwaitEnd(r, millis);
  CVSDKBase_release(cancel);
  return ended;
}

#endif /* CVSDK_STREAM_RECORDER_H */
