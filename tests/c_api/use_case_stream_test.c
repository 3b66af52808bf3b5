/* Use-case callback streams from C, over a settings store that the test implements: when the
 * operation runs, one item at a time behind next, the completion after the last next, and the
 * cancellation cases (before the first item, while an item is held, with items buffered, after
 * the end), next called twice, and a second start as an independent run. */
#define _POSIX_C_SOURCE 200809L

#include <CVSDK/CVSDK.h>

#include <pthread.h>
#include <stdatomic.h>
#include <time.h>

#include "c_check.h"
#include "stream_recorder.h"

/* Splits the delay into whole seconds and nanoseconds for nanosleep; 1500 ms, for example, becomes
   {1, 500000000}. */
static void sleepMillis(long millis) {
  struct timespec pause = {millis / 1000, (millis % 1000) * 1000000L};
  nanosleep(&pause, NULL);
}

/* ---- a settings store of the test's own -------------------------------------------------------
 * saveSettings answers at once, or keeps its completion when `holdSaves` is set; settings is a
 * stream whose collector the test keeps, to emit into it by hand. */

typedef struct {
  /* Counted atomically because the test thread reads it while storeSave may run on a thread that
     the use case's dispatcher picks. */
  atomic_int saves;
  bool holdSaves;
  /* Stays NULL unless holdSaves kept a completion; freeStore answers it with no error before
     releasing it. */
  CVSDKObject *heldSave; /* retained completion of a held save */
  pthread_mutex_t mutex;
  /* Both are written by storeCollect under `mutex` and stay NULL until a collection starts;
     freeStore answers collectEnd so the open collection can finish. */
  CVSDKObject *collector;  /* retained */
  CVSDKObject *collectEnd; /* retained */
} TestStore;

/* Counts every call. It then answers at once with no error, or, with holdSaves set, keeps the
   completion and returns unanswered, so the stream has no item until the test or freeStore invokes
   heldSave. */
static void storeSave(void *context, CVSDKObject *settings, CVSDKObject *completionHandler) {
  (void)settings;
  TestStore *store = context;
  atomic_fetch_add(&store->saves, 1);
  if (store->holdSaves) {
    pthread_mutex_lock(&store->mutex);
    store->heldSave = CVSDKBase_retain(completionHandler);
    pthread_mutex_unlock(&store->mutex);
    return;
  }
  CVSDKBlock_invokeWithError(completionHandler, NULL);
}

/* Answers nothing; it only keeps the collector and the completion. The settings collection
   therefore stays open, gets values only through storeEmit, and ends when freeStore invokes
   collectEnd. */
static void storeCollect(void *context, CVSDKObject *collector, CVSDKObject *completionHandler) {
  TestStore *store = context;
  pthread_mutex_lock(&store->mutex);
  store->collector = CVSDKBase_retain(collector);
  store->collectEnd = CVSDKBase_retain(completionHandler);
  pthread_mutex_unlock(&store->mutex);
}

static CVSDKObject *storeSettings(void *context) {
  /* The table holds its own size, the store as context, no destroy function, and storeCollect as
     the collect function. */
  CVSDKFlowFunctions flow = {sizeof(CVSDKFlowFunctions), context, NULL, storeCollect};
  return CVSDKFlow_initWithFunctions(&flow);
}

static CVSDKObject *storeCollector(TestStore *store) {
  /* Answers a borrowed pointer, or NULL before storeCollect has run. */
  pthread_mutex_lock(&store->mutex);
  CVSDKObject *collector = store->collector;
  pthread_mutex_unlock(&store->mutex);
  return collector;
}

static void ignoreEmitAnswer(void *context, CVSDKObject *error) {
  (void)context;
  (void)error;
}

/* Emits settings whose token is `token` into the running settings collection. */
static void storeEmit(TestStore *store, const char *token) {
  /* The token is what tokenOf later reads back from the recorded item; the test's own reference is
     released once the emit call returns. */
  CVSDKObject *info = CVSDKAppInfo_initWithIsFirstTime_token_localType(false, token, CVSDKLocalType_regular());
  /* Tests call awaitCollector first, so the collector is set by the time this runs. */
  CVSDKFlowCollector_emitValue_completionHandler(storeCollector(store), info, ignoreEmitAnswer, NULL);
  CVSDKBase_release(info);
}

static bool awaitCollector(TestStore *store) {
  /* Polls once per millisecond for up to 5000 tries, about five seconds, and answers whether the
     collector appeared. */
  for (int i = 0; i < 5000 && !storeCollector(store); ++i) sleepMillis(1);
  return storeCollector(store) != NULL;
}

static CVSDKObject *newStore(TestStore *store) {
  /* Zeroing leaves holdSaves false and every pointer NULL, which the checks and releases in
     freeStore rely on. */
  memset(store, 0, sizeof *store);
  atomic_init(&store->saves, 0);
  pthread_mutex_init(&store->mutex, NULL);
  /* The store is the API object's context and has no destroy function, so the TestStore must
     outlive `api`. */
  CVSDKDataStoreApiFunctions functions = {sizeof(CVSDKDataStoreApiFunctions), store, NULL, storeSettings, storeSave};
  return CVSDKDataStoreApi_initWithFunctions(&functions);
}

static void freeStore(TestStore *store, CVSDKObject *api) {
  /* Releases the API object first, then answers any held save and the open collection with no
     error, and only then drops the retained blocks and the mutex. */
  CVSDKBase_release(api);
  if (store->heldSave) CVSDKBlock_invokeWithError(store->heldSave, NULL);
  if (store->collectEnd) CVSDKBlock_invokeWithError(store->collectEnd, NULL);
  CVSDKBase_release(store->heldSave);
  CVSDKBase_release(store->collector);
  CVSDKBase_release(store->collectEnd);
  pthread_mutex_destroy(&store->mutex);
}

static CVSDKObject *saveStream(CVSDKObject *api) {
  /* The use case and the app info are released once the stream is made; each start of the stream
     runs one save. */
  CVSDKObject *useCase = CVSDKSavePreferencesUseCase_initWithApi_dispatcher(api, CVSDKDispatcher_io());
  CVSDKObject *info = CVSDKAppInfo_initWithIsFirstTime_token_localType(true, NULL, CVSDKLocalType_regular());
  CVSDKObject *stream = CVSDKSavePreferencesUseCase_invokeAppInfo(useCase, info);
  CVSDKBase_release(info);
  CVSDKBase_release(useCase);
  return stream;
}

static CVSDKObject *preferencesStream(CVSDKObject *api) {
  CVSDKObject *useCase = CVSDKPreferencesUseCase_initWithApi_dispatcher(api, CVSDKDispatcher_io());
  CVSDKObject *stream = CVSDKPreferencesUseCase_invoke(useCase);
  CVSDKBase_release(useCase);
  return stream;
}

/* Items are result states: getOrNull answers the app info inside, and its token is answered. */
static const char *tokenOf(CVSDKObject *item) { return CVSDKAppInfo_token(CVSDKResultState_getOrNull(item)); }

/* ---- tests -------------------------------------------------------------------------------------- */

static void singleItemWaitsForNextThenCompletesAndEachStartRunsAgain(void) {
  /* Holds the single item unanswered to see that completion waits for next. It then starts the
     same stream again with an auto-answering recorder to show that each start runs its own save. */
  TestStore store;
  CVSDKObject *api = newStore(&store);
  CVSDKObject *stream = saveStream(api);
  CHECK(atomic_load(&store.saves) == 0); /* the stream member runs nothing */

  StreamRecorder r;
  recorderInit(&r, false);
  CVSDKObject *cancel = recorderStart(&r, stream);
  CHECK(cancel != NULL);
  /* With autoNext false the recorder keeps next unanswered, so the stream must stop after its one
     item. */
  CHECK(recorderAwaitEvents(&r, 1, 5000));
  sleepMillis(50); /* no completion while the item is held */
  char events[16];
  recorderEvents(&r, events, sizeof events);
  CHECK_TEXT(events, "I");
  CVSDKObject *item = recorderItem(&r, 0);
  CHECK(CVSDKResultState_isSuccess(item));
  CHECK(CVSDKResultState_getOrNull(item) == CVSDKUnit_unit());
  CVSDKBlock_invoke(recorderNext(&r, 0));
  CHECK(recorderAwaitEnd(&r, 5000));
  recorderEvents(&r, events, sizeof events);
  CHECK_TEXT(events, "IC");
  CHECK(r.endError == NULL);
  /* Zero means no callback ran on the starting thread or before recorderStart returned. */
  CHECK(atomic_load(&r.earlyCallbacks) == 0);

  StreamRecorder again;
  recorderInit(&again, true);
  CHECK(recorderCollect(&again, stream, 5000));
  recorderEvents(&again, events, sizeof events);
  CHECK_TEXT(events, "IC");
  CHECK(atomic_load(&store.saves) == 2);
  CHECK(atomic_load(&again.earlyCallbacks) == 0);

  CVSDKBase_release(cancel);
  recorderFree(&again);
  recorderFree(&r);
  CVSDKBase_release(stream);
  freeStore(&store, api);
}

static void cancelWhileAnItemIsHeldWaitsForItsNext(void) {
  TestStore store;
  CVSDKObject *api = newStore(&store);
  CVSDKObject *stream = saveStream(api);
  StreamRecorder r;
  recorderInit(&r, false);
  CVSDKObject *cancel = recorderStart(&r, stream);
  CHECK(recorderAwaitEvents(&r, 1, 5000));
  /* Cancels while item 0's next is still unanswered; the 100 ms pause gives an early end time to
     show. */
  CVSDKBlock_invoke(cancel);
  sleepMillis(100);
  char events[16];
  recorderEvents(&r, events, sizeof events);
  CHECK_TEXT(events, "I"); /* nothing ends while the item is held */
  CVSDKBlock_invoke(recorderNext(&r, 0));
  CHECK(recorderAwaitEnd(&r, 5000));
  sleepMillis(50);
  recorderEvents(&r, events, sizeof events);
  CHECK_TEXT(events, "IX");
  /* The cancellation callback's error carries the library's cancellation exception. */
  CHECK(CVSDKBase_isKindOfClass(CVSDKError_sdkException(r.endError), CVSDKCancellationException_class()));
  CVSDKBase_release(cancel);
  recorderFree(&r);
  CVSDKBase_release(stream);
  freeStore(&store, api);
}

static void cancelBeforeTheFirstItemEndsWithOneCancellation(void) {
  TestStore store;
  CVSDKObject *api = newStore(&store);
  /* With saves held the use case has no item to send, so the cancel comes before the first item. */
  store.holdSaves = true;
  CVSDKObject *stream = saveStream(api);
  StreamRecorder r;
  recorderInit(&r, true);
  CVSDKObject *cancel = recorderStart(&r, stream);
  CVSDKBlock_invoke(cancel);
  CVSDKBlock_invoke(cancel); /* a second cancel does nothing */
  CHECK(recorderAwaitEnd(&r, 5000));
  /* An answer that comes after the cancellation is dropped. */
  pthread_mutex_lock(&store.mutex);
  /* Read under the mutex. It stays NULL when the save had not started before the cancel, hence the
     check below. */
  CVSDKObject *held = store.heldSave;
  pthread_mutex_unlock(&store.mutex);
  if (held) CVSDKBlock_invokeWithError(held, NULL);
  sleepMillis(50);
  char events[16];
  recorderEvents(&r, events, sizeof events);
  CHECK_TEXT(events, "X");
  CHECK(atomic_load(&r.earlyCallbacks) == 0);
  CVSDKBase_release(cancel);
  recorderFree(&r);
  CVSDKBase_release(stream);
  freeStore(&store, api);
}

static void cancelAfterCompletionDoesNothing(void) {
  TestStore store;
  CVSDKObject *api = newStore(&store);
  CVSDKObject *stream = saveStream(api);
  StreamRecorder r;
  recorderInit(&r, true);
  CVSDKObject *cancel = recorderStart(&r, stream);
  CHECK(recorderAwaitEnd(&r, 5000));
  CVSDKBlock_invoke(cancel);
  /* The recorder still holds item 0's next, so answering it again after the end is a valid call;
     the events show that it adds nothing. */
  CVSDKBlock_invoke(recorderNext(&r, 0)); /* next again: nothing */
  sleepMillis(50);
  char events[16];
  recorderEvents(&r, events, sizeof events);
  CHECK_TEXT(events, "IC");
  CVSDKBase_release(cancel);
  recorderFree(&r);
  CVSDKBase_release(stream);
  freeStore(&store, api);
}

/* Emits three settings while the first item is held, then answers item 0's next twice to see that
   a repeated next lets out one item, not two. */
static void nextTwiceLetsOnlyOneMoreItemThrough(void) {
  TestStore store;
  CVSDKObject *api = newStore(&store);
  CVSDKObject *stream = preferencesStream(api);
  StreamRecorder r;
  recorderInit(&r, false);
  CVSDKObject *cancel = recorderStart(&r, stream);
  CHECK(awaitCollector(&store));
  storeEmit(&store, "a");
  storeEmit(&store, "b");
  storeEmit(&store, "c");
  CHECK(recorderAwaitEvents(&r, 1, 5000));
  CVSDKBlock_invoke(recorderNext(&r, 0));
  CVSDKBlock_invoke(recorderNext(&r, 0));
  CHECK(recorderAwaitEvents(&r, 2, 5000));
  sleepMillis(100);
  char events[16];
  recorderEvents(&r, events, sizeof events);
  CHECK_TEXT(events, "II");
  CHECK_TEXT(tokenOf(recorderItem(&r, 0)), "a");
  CHECK_TEXT(tokenOf(recorderItem(&r, 1)), "b");
  /* After the cancel, the loop waits up to 200 ms per round for the end. If none comes, it answers
     next of item 1, then 2, then 3, so an item that had already crossed can still be delivered. */
  CVSDKBlock_invoke(cancel);
  /* Whatever had crossed already still comes, one item per next, then the cancellation. */
  for (int i = 1; i < 4 && !recorderAwaitEnd(&r, 200); ++i) CVSDKBlock_invoke(recorderNext(&r, i));
  CHECK(recorderAwaitEnd(&r, 5000));
  recorderEvents(&r, events, sizeof events);
  /* Whether "c" crossed before the cancel depends on timing, so both outcomes pass; only the
     longer one checks its token. */
  CHECK(strcmp(events, "IIX") == 0 || strcmp(events, "IIIX") == 0);
  if (strcmp(events, "IIIX") == 0) CHECK_TEXT(tokenOf(recorderItem(&r, 2)), "c");
  CVSDKBase_release(cancel);
  recorderFree(&r);
  CVSDKBase_release(stream);
  freeStore(&store, api);
}

/* Emits "1" and waits for it, then emits "2" and "3" while it is held and cancels. Each next must
   still let out one buffered item before the cancellation. */
static void bufferedItemsStillArriveAfterCancelThenTheCancellation(void) {
  TestStore store;
  CVSDKObject *api = newStore(&store);
  CVSDKObject *stream = preferencesStream(api);
  StreamRecorder r;
  recorderInit(&r, false);
  CVSDKObject *cancel = recorderStart(&r, stream);
  CHECK(awaitCollector(&store));
  storeEmit(&store, "1");
  CHECK(recorderAwaitEvents(&r, 1, 5000));
  storeEmit(&store, "2");
  storeEmit(&store, "3");
  sleepMillis(100); /* let them cross into the buffer toward the host */
  CVSDKBlock_invoke(cancel);
  sleepMillis(50);
  char events[16];
  recorderEvents(&r, events, sizeof events);
  CHECK_TEXT(events, "I");
  CVSDKBlock_invoke(recorderNext(&r, 0));
  CHECK(recorderAwaitEvents(&r, 2, 5000));
  CVSDKBlock_invoke(recorderNext(&r, 1));
  CHECK(recorderAwaitEvents(&r, 3, 5000));
  CVSDKBlock_invoke(recorderNext(&r, 2));
  CHECK(recorderAwaitEnd(&r, 5000));
  sleepMillis(50);
  recorderEvents(&r, events, sizeof events);
  CHECK_TEXT(events, "IIIX");
  CHECK_TEXT(tokenOf(recorderItem(&r, 1)), "2");
  CHECK_TEXT(tokenOf(recorderItem(&r, 2)), "3");
  CVSDKBase_release(cancel);
  recorderFree(&r);
  CVSDKBase_release(stream);
  freeStore(&store, api);
}

/* A NULL API or dispatcher gives no use case, and a start without an item callback gives no cancel
   block and runs no save. */
static void badArgumentsAnswerNull(void) {
  TestStore store;
  CVSDKObject *api = newStore(&store);
  CHECK(CVSDKPreferencesUseCase_initWithApi_dispatcher(NULL, CVSDKDispatcher_io()) == NULL);
  CHECK(CVSDKPreferencesUseCase_initWithApi_dispatcher(api, NULL) == NULL);
  CVSDKObject *stream = saveStream(api);
  CHECK(CVSDKCallbackStream_start(stream, NULL, recorderOnCompletion, recorderOnCancellation, NULL) == NULL);
  CHECK(atomic_load(&store.saves) == 0);
  CVSDKBase_release(stream);
  freeStore(&store, api);
}

/* Failure handler that drops every report; main installs it for the whole run. */
static void quietFailure(void *context, const char *member, CVSDKObject *error) {
  (void)context;
  (void)member;
  (void)error;
}

int main(void) {
  CVSDKBase_setFailureHandler_context(quietFailure, NULL);
  RUN(singleItemWaitsForNextThenCompletesAndEachStartRunsAgain);
  RUN(cancelWhileAnItemIsHeldWaitsForItsNext);
  RUN(cancelBeforeTheFirstItemEndsWithOneCancellation);
  RUN(cancelAfterCompletionDoesNothing);
  RUN(nextTwiceLetsOnlyOneMoreItemThrough);
  RUN(bufferedItemsStillArriveAfterCancelThenTheCancellation);
  RUN(badArgumentsAnswerNull);
  return c_check_result();
}
