/* Suspendable operations, one-shot blocks and streams from C: completion timing and threads,
 * one call per completion, and a collection ended by the host's answer. */
#include <CVSDK/CVSDK.h>

#include <stdatomic.h>
#include <pthread.h>

#include "c_check.h"

/* ---- failure handler recorder -------------------------------------------------------------- */

static atomic_int failureCalls;
static void countFailure(void *context, const char *member, CVSDKObject *error) {
  (void)context;
  (void)member;
  (void)error;
  atomic_fetch_add(&failureCalls, 1);
}

/* ---- a completion the test can wait for ----------------------------------------------------- */

typedef struct {
  pthread_mutex_t mutex;
  pthread_cond_t done;
  int calls;
  CVSDKObject *error; /* retained */
  pthread_t thread;
} Outcome;

static void outcomeInit(Outcome *o) {
  pthread_mutex_init(&o->mutex, NULL);
  pthread_cond_init(&o->done, NULL);
  o->calls = 0;
  o->error = NULL;
}

static void outcomeFree(Outcome *o) {
  CVSDKBase_release(o->error);
  pthread_cond_destroy(&o->done);
  pthread_mutex_destroy(&o->mutex);
}

static void recordOutcome(void *context, CVSDKObject *error) {
  Outcome *o = context;
  pthread_mutex_lock(&o->mutex);
  ++o->calls;
  o->error = CVSDKBase_retain(error);
  o->thread = pthread_self();
  pthread_cond_signal(&o->done);
  pthread_mutex_unlock(&o->mutex);
}

static void awaitOutcome(Outcome *o) {
  pthread_mutex_lock(&o->mutex);
  while (o->calls == 0) pthread_cond_wait(&o->done, &o->mutex);
  pthread_mutex_unlock(&o->mutex);
}

static int outcomeCalls(Outcome *o) {
  pthread_mutex_lock(&o->mutex);
  int calls = o->calls;
  pthread_mutex_unlock(&o->mutex);
  return calls;
}

/* ---- host collectors ------------------------------------------------------------------------- */

typedef struct {
  atomic_int items;
  CVSDKObject *answer;    /* the error to answer the first item with, or NULL */
  CVSDKObject *lastValue; /* retained */
  bool answerTwice;
} Collector;

static void collectItem(void *context, CVSDKObject *value, CVSDKObject *completion) {
  Collector *c = context;
  int n = atomic_fetch_add(&c->items, 1);
  CVSDKBase_release(c->lastValue);
  c->lastValue = CVSDKBase_retain(value);
  if (c->answerTwice) {
    /* The wrong shape is refused and does not use the block up; a second answer is ignored. */
    CVSDKBlock_invokeWithResult_error(completion, value, NULL);
    CHECK(!CVSDKBlock_isUsed(completion));
    CVSDKBlock_invokeWithError(completion, NULL);
    CHECK(CVSDKBlock_isUsed(completion));
    CVSDKObject *late = CVSDKException_init();
    CVSDKBlock_invokeWithError(completion, late);
    CVSDKBase_release(late);
    return;
  }
  CVSDKBlock_invokeWithError(completion, n == 0 ? c->answer : NULL);
}

static CVSDKObject *newCollector(Collector *c) {
  CVSDKFlowCollectorFunctions functions = {sizeof(CVSDKFlowCollectorFunctions), c, NULL, collectItem};
  return CVSDKFlowCollector_initWithFunctions(&functions);
}

/* ---- host flows ------------------------------------------------------------------------------- */

/* Emits `count` numbers, each after the previous emit was answered, then ends. Runs either on
 * the collecting thread (sync) or on a thread of its own. */
typedef struct {
  int count;
  bool onThread;
  CVSDKObject *collector;  /* retained while emitting */
  CVSDKObject *completion; /* retained while emitting */
  Outcome emitted[8];
  int emits;
  pthread_t thread;
  bool started;
  Outcome *gate; /* when set, the thread emits only once it is opened */
} Producer;

static void *produce(void *context) {
  Producer *p = context;
  if (p->gate) awaitOutcome(p->gate);
  CVSDKObject *failure = NULL;
  for (int i = 0; i < p->count && !failure; ++i) {
    Outcome *o = &p->emitted[p->emits++];
    CVSDKObject *value = CVSDKInt_numberWithInt(i);
    CVSDKFlowCollector_emitValue_completionHandler(p->collector, value, recordOutcome, o);
    CVSDKBase_release(value);
    awaitOutcome(o);
    failure = o->error; /* an error answer ends the host's stream */
  }
  CVSDKBlock_invokeWithError(p->completion, failure);
  CVSDKBase_release(p->completion);
  CVSDKBase_release(p->collector);
  return NULL;
}

static void startProducing(void *context, CVSDKObject *collector, CVSDKObject *completion) {
  Producer *p = context;
  p->collector = CVSDKBase_retain(collector);
  p->completion = CVSDKBase_retain(completion);
  if (p->onThread) {
    p->started = pthread_create(&p->thread, NULL, produce, p) == 0;
  } else {
    produce(p);
  }
}

static CVSDKObject *newFlow(Producer *p, int count, bool onThread) {
  p->count = count;
  p->onThread = onThread;
  p->emits = 0;
  p->started = false;
  p->gate = NULL;
  for (int i = 0; i < 8; ++i) outcomeInit(&p->emitted[i]);
  CVSDKFlowFunctions functions = {sizeof(CVSDKFlowFunctions), p, NULL, startProducing};
  return CVSDKFlow_initWithFunctions(&functions);
}

static void freeProducer(Producer *p) {
  if (p->started) pthread_join(p->thread, NULL);
  for (int i = 0; i < 8; ++i) outcomeFree(&p->emitted[i]);
}

/* ---- tests ------------------------------------------------------------------------------------ */

static void finishedWithoutWaitingCompletesBeforeReturn(void) {
  Producer producer;
  Collector collector = {0};
  CVSDKObject *flow = newFlow(&producer, 3, false);
  CVSDKObject *sink = newCollector(&collector);
  Outcome outcome;
  outcomeInit(&outcome);
  CVSDKFlow_collectCollector_completionHandler(flow, sink, recordOutcome, &outcome);
  CHECK(outcomeCalls(&outcome) == 1); /* before the call returned */
  CHECK(outcome.error == NULL);
  CHECK(pthread_equal(outcome.thread, pthread_self()));
  CHECK(atomic_load(&collector.items) == 3);
  CHECK(CVSDKNumber_intValue(collector.lastValue) == 2);
  CVSDKBase_release(collector.lastValue);
  outcomeFree(&outcome);
  freeProducer(&producer);
  CVSDKBase_release(sink);
  CVSDKBase_release(flow);
}

static void collectorAnsweringTheFirstItemWithAnErrorEndsTheCollection(void) {
  /* Whoever made the error, the collection's completion gets that very object back. */
  CVSDKObject *libraryError = CVSDKException_initWithMessage("enough");
  CVSDKObject *stops[] = {CVSDKError_initWithDomain_code_userInfo("HostDomain", 1, NULL),
                          CVSDKThrowable_asError(libraryError)};
  for (size_t i = 0; i < sizeof stops / sizeof stops[0]; ++i) {
    Producer producer;
    Collector collector = {0};
    collector.answer = stops[i];
    CVSDKObject *flow = newFlow(&producer, 3, true);
    CVSDKObject *sink = newCollector(&collector);
    Outcome outcome;
    outcomeInit(&outcome);
    CVSDKFlow_collectCollector_completionHandler(flow, sink, recordOutcome, &outcome);
    awaitOutcome(&outcome);
    freeProducer(&producer);
    CHECK(outcomeCalls(&outcome) == 1);
    CHECK(outcome.error == stops[i]); /* the very error object the collector answered with */
    CHECK(atomic_load(&collector.items) == 1);
    CHECK(producer.emits == 1);
    CHECK(producer.emitted[0].error != NULL); /* the host flow's emit learnt of the end */
    CVSDKBase_release(collector.lastValue);
    outcomeFree(&outcome);
    CVSDKBase_release(sink);
    CVSDKBase_release(flow);
    CVSDKBase_release(stops[i]);
  }
  CVSDKBase_release(libraryError);
}

static void waitingOperationCompletesOnTheFinishingThread(void) {
  /* The producer waits until the collect call has returned: finished before that, the operation
   * would complete on the calling thread, as the test above shows. */
  Producer producer;
  Collector collector = {0};
  CVSDKObject *flow = newFlow(&producer, 2, true);
  Outcome gate;
  outcomeInit(&gate);
  producer.gate = &gate;
  CVSDKObject *sink = newCollector(&collector);
  Outcome outcome;
  outcomeInit(&outcome);
  CVSDKFlow_collectCollector_completionHandler(flow, sink, recordOutcome, &outcome);
  CHECK(outcomeCalls(&outcome) == 0);
  recordOutcome(&gate, NULL);
  awaitOutcome(&outcome);
  freeProducer(&producer);
  outcomeFree(&gate);
  CHECK(outcomeCalls(&outcome) == 1);
  CHECK(outcome.error == NULL);
  CHECK(!pthread_equal(outcome.thread, pthread_self()));
  CHECK(atomic_load(&collector.items) == 2);
  CVSDKBase_release(collector.lastValue);
  outcomeFree(&outcome);
  CVSDKBase_release(sink);
  CVSDKBase_release(flow);
}

static void oneShotBlocksRefuseWrongAndSecondCalls(void) {
  Producer producer;
  Collector collector = {0};
  collector.answerTwice = true;
  CVSDKObject *flow = newFlow(&producer, 1, false);
  CVSDKObject *sink = newCollector(&collector);
  Outcome outcome;
  outcomeInit(&outcome);
  int before = atomic_load(&failureCalls);
  CVSDKFlow_collectCollector_completionHandler(flow, sink, recordOutcome, &outcome);
  CHECK(outcomeCalls(&outcome) == 1);
  CHECK(outcome.error == NULL); /* the late error answer was ignored */
  CHECK(atomic_load(&failureCalls) == before + 1); /* only the wrong shape was reported */
  CVSDKBase_release(collector.lastValue);
  outcomeFree(&outcome);
  freeProducer(&producer);
  CVSDKBase_release(sink);
  CVSDKBase_release(flow);
}

static void missingValuesFailTheirOwnCall(void) {
  Collector collector = {0};
  CVSDKObject *sink = newCollector(&collector);
  /* A NULL flow fails through the completion handler, before the call returns. */
  Outcome outcome;
  outcomeInit(&outcome);
  CVSDKFlow_collectCollector_completionHandler(NULL, sink, recordOutcome, &outcome);
  CHECK(outcomeCalls(&outcome) == 1);
  CHECK(CVSDKBase_isKindOfClass(CVSDKError_sdkException(outcome.error), CVSDKUncheckedException_class()));
  CHECK(CVSDKMutableDictionary_objectForTextKey(CVSDKError_userInfo(outcome.error), CVSDKErrorOriginKey) != NULL);
  outcomeFree(&outcome);
  /* Without a completion handler the failure handler hears of it. */
  int before = atomic_load(&failureCalls);
  CVSDKFlow_collectCollector_completionHandler(sink, sink, NULL, NULL);
  CHECK(atomic_load(&failureCalls) == before + 1);
  /* An incomplete table makes no object. */
  CVSDKFlowFunctions empty = {.size = sizeof(CVSDKFlowFunctions)};
  CHECK(CVSDKFlow_initWithFunctions(&empty) == NULL);
  CVSDKBase_release(sink);
}

int main(void) {
  CVSDKBase_setFailureHandler_context(countFailure, NULL);
  RUN(finishedWithoutWaitingCompletesBeforeReturn);
  RUN(collectorAnsweringTheFirstItemWithAnErrorEndsTheCollection);
  RUN(waitingOperationCompletesOnTheFinishingThread);
  RUN(oneShotBlocksRefuseWrongAndSecondCalls);
  RUN(missingValuesFailTheirOwnCall);
  return c_check_result();
}
