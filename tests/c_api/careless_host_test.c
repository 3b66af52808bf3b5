/* What a careless host can hand the library without ending the process: collections that hold
 * each other or themselves, used from two threads at once; an error whose chain of causes is a
 * million links long; texts that hold NUL characters. */
#define _POSIX_C_SOURCE 200809L
#include <CVSDK/CVSDK.h>

#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <threads.h>
#include <time.h>

#include "c_check.h"

static atomic_int failureCalls;
static void countFailure(void *context, const char *member, CVSDKObject *error) {
  (void)context;
  (void)error;
  fprintf(stderr, "  failure of %s\n", member);
  atomic_fetch_add(&failureCalls, 1);
}

/* ---- two sets added to each other from two threads ------------------------------------------ */

typedef struct {
  CVSDKObject *into;
  CVSDKObject *element;
} CrossAdd;

enum { kCrossAdds = 2000 };

static int crossAdd(void *argument) {
  CrossAdd *c = argument;
  for (int i = 0; i < kCrossAdds; ++i) {
    CVSDKMutableSet_addObject(c->into, c->element);
    CVSDKMutableSet_containsObject(c->into, c->element);
    CVSDKMutableSet_removeObject(c->into, c->element);
  }
  return 0;
}

/* Adding a set hashes it, and hashing a set reads its elements: each set's lock must be free
 * while the other set is hashed, or the two threads wait for each other for ever. */
static void setsAddedToEachOtherOnTwoThreadsFinish(void) {
  CVSDKObject *a = CVSDKMutableSet_init();
  CVSDKObject *b = CVSDKMutableSet_init();
  CrossAdd aIntoB = {b, a};
  CrossAdd bIntoA = {a, b};
  thrd_t first;
  thrd_t second;
  CHECK(thrd_create(&first, crossAdd, &aIntoB) == thrd_success);
  CHECK(thrd_create(&second, crossAdd, &bIntoA) == thrd_success);
  thrd_join(first, NULL);
  thrd_join(second, NULL);
  CHECK(CVSDKMutableSet_count(a) == 0);
  CHECK(CVSDKMutableSet_count(b) == 0);
  CHECK(atomic_load(&failureCalls) == 0);
  CVSDKBase_release(b);
  CVSDKBase_release(a);
}

/* ---- collections that contain themselves -------------------------------------------------- */

static CVSDKObject *textNamed(void *context, int32_t index) {
  (void)index;
  return CVSDKString_initWithUTF8String((const char *)context);
}

typedef struct {
  const char *name;
  /* Two collections of the same shape, each containing itself. */
  CVSDKObject *(*make)(void);
  const char *description;
  /* Takes the collection out of itself, so that it can go. */
  void (*unlink)(CVSDKObject *collection);
} SelfContaining;

static CVSDKObject *selfContainingSet(void) {
  CVSDKObject *set = CVSDKMutableSet_init();
  CVSDKMutableSet_addObject(set, set);
  return set;
}
static void unlinkSet(CVSDKObject *set) { CVSDKMutableSet_removeObject(set, set); }

static CVSDKObject *selfContainingArray(void) {
  CVSDKObject *array = CVSDKArray_arrayWithSize_init(2, textNamed, "tail");
  CVSDKArray_setIndex_value(array, 0, array);
  return array;
}
static void unlinkArray(CVSDKObject *array) { CVSDKArray_setIndex_value(array, 0, NULL); }

static CVSDKObject *selfContainingDictionary(void) {
  CVSDKObject *dictionary = CVSDKMutableDictionary_init();
  CVSDKMutableDictionary_setObject_forTextKey(dictionary, dictionary, "self");
  return dictionary;
}
static void unlinkDictionary(CVSDKObject *dictionary) {
  CVSDKObject *key = CVSDKString_initWithUTF8String("self");
  CVSDKMutableDictionary_removeObjectForKey(dictionary, key);
  CVSDKBase_release(key);
}

/* Through a list: the dictionary holds a list that holds the dictionary. */
static CVSDKObject *dictionaryThroughList(void) {
  CVSDKObject *dictionary = CVSDKMutableDictionary_init();
  CVSDKObject *list = CVSDKList_initWithObjects_count(&dictionary, 1);
  CVSDKMutableDictionary_setObject_forTextKey(dictionary, list, "list");
  CVSDKBase_release(list);
  return dictionary;
}
static void unlinkDictionaryThroughList(CVSDKObject *dictionary) {
  CVSDKObject *key = CVSDKString_initWithUTF8String("list");
  CVSDKMutableDictionary_removeObjectForKey(dictionary, key);
  CVSDKBase_release(key);
}

static void selfContainingCollectionsPrintHashAndCompare(void) {
  static const SelfContaining cases[] = {
      {"set", selfContainingSet, "[(this collection)]", unlinkSet},
      {"array", selfContainingArray, "[(this collection), tail]", unlinkArray},
      {"dictionary", selfContainingDictionary, "{self=(this collection)}", unlinkDictionary},
      {"dictionary through a list", dictionaryThroughList, "{list=[(this collection)]}",
       unlinkDictionaryThroughList},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const SelfContaining *c = &cases[i];
    fprintf(stderr, "  %s\n", c->name);
    CVSDKObject *one = c->make();
    CVSDKObject *other = c->make();
    CHECK_TEXT(CVSDKBase_description(one), c->description);
    CHECK(CVSDKBase_isEqual(one, one));
    /* Arrays compare by identity; the other kinds by content, and the same shape is equal. */
    const bool byContent = !CVSDKBase_isKindOfClass(one, CVSDKArray_class());
    CHECK(CVSDKBase_isEqual(one, other) == byContent);
    if (byContent) CHECK(CVSDKBase_hash(one) == CVSDKBase_hash(other));
    c->unlink(one);
    c->unlink(other);
    CVSDKBase_release(other);
    CVSDKBase_release(one);
  }
  CHECK(atomic_load(&failureCalls) == 0);
}

/* A set that holds itself still finds itself, and a set equal to it. */
static void setHoldingItselfFindsItself(void) {
  CVSDKObject *set = selfContainingSet();
  CVSDKObject *twin = selfContainingSet();
  CHECK(CVSDKMutableSet_count(set) == 1);
  CHECK(CVSDKMutableSet_containsObject(set, set));
  CHECK(CVSDKMutableSet_containsObject(set, twin));
  CVSDKMutableSet_addObject(set, twin); /* equal to the element it holds: nothing is added */
  CHECK(CVSDKMutableSet_count(set) == 1);
  unlinkSet(set);
  unlinkSet(twin);
  CHECK(CVSDKMutableSet_count(set) == 0);
  CVSDKBase_release(twin);
  CVSDKBase_release(set);
}

/* ---- a very long chain of causes ---------------------------------------------------------- */

enum { kChainLength = 1000000 };

/* The host keeps only the newest error; releasing it releases the whole chain. */
static void millionDeepCauseChainIsReleased(void) {
  CVSDKObject *newest = CVSDKException_initWithMessage("root");
  for (int i = 1; i < kChainLength && newest; ++i) {
    CVSDKObject *next = CVSDKException_initWithMessage_cause("link", newest);
    CVSDKBase_release(newest);
    newest = next;
  }
  CHECK(newest != NULL);
  CVSDKObject *cause = CVSDKThrowable_cause(newest);
  CHECK_TEXT(CVSDKThrowable_message(cause), "link");
  /* A host error in the chain: the error handed in wraps the chain, and its own cause is
   * released with it. */
  CVSDKObject *asError = CVSDKThrowable_asError(newest);
  CVSDKObject *wrapping = CVSDKIllegalStateException_initWithMessage_cause("outer", asError);
  CVSDKBase_release(asError);
  CVSDKBase_release(newest);
  CHECK_TEXT(CVSDKThrowable_message(wrapping), "outer");
  CVSDKBase_release(wrapping);
  CHECK(atomic_load(&failureCalls) == 0);
}

/* ---- texts with NUL characters ------------------------------------------------------------ */

static void textWithNulReadsWhole(void) {
  static const char bytes[] = {'a', '\0', 'b'};
  CVSDKObject *text = CVSDKString_initWithBytes_length(bytes, sizeof bytes);
  CHECK(CVSDKString_lengthOfBytes(text) == sizeof bytes);
  CHECK(memcmp(CVSDKString_UTF8String(text), bytes, sizeof bytes) == 0);
  CHECK(CVSDKString_length(text) == 3);
  /* The plain text form ends at the NUL, as the header says. */
  CHECK_TEXT(CVSDKBase_description(text), "a");

  /* The whole text decides equality, and a collection hands it back whole. */
  CVSDKObject *prefix = CVSDKString_initWithUTF8String("a");
  CHECK(!CVSDKBase_isEqual(text, prefix));
  CVSDKObject *dictionary = CVSDKMutableDictionary_init();
  CVSDKMutableDictionary_setObject_forKey(dictionary, text, prefix);
  CVSDKMutableDictionary_setObject_forKey(dictionary, prefix, text);
  CHECK(CVSDKMutableDictionary_count(dictionary) == 2);
  CVSDKObject *back = CVSDKMutableDictionary_objectForKey(dictionary, prefix);
  CHECK(CVSDKString_lengthOfBytes(back) == sizeof bytes);
  CHECK(back != NULL && memcmp(CVSDKString_UTF8String(back), bytes, sizeof bytes) == 0);

  CVSDKObject *empty = CVSDKString_initWithBytes_length(NULL, 0);
  CHECK(CVSDKString_lengthOfBytes(empty) == 0);
  CHECK_TEXT(CVSDKString_UTF8String(empty), "");
  CHECK(atomic_load(&failureCalls) == 0);
  /* Bytes are required when there are some. */
  CHECK(CVSDKString_initWithBytes_length(NULL, 1) == NULL);
  CHECK(atomic_load(&failureCalls) == 1);
  atomic_store(&failureCalls, 0);

  CVSDKBase_release(empty);
  CVSDKBase_release(dictionary);
  CVSDKBase_release(prefix);
  CVSDKBase_release(text);
}

/* ---- a watchdog: a deadlock fails the program instead of hanging it ------------------------ */

static int watchdog(void *argument) {
  (void)argument;
  struct timespec limit = {120, 0};
  thrd_sleep(&limit, NULL);
  fprintf(stderr, "still running after 120 s: a deadlock\n");
  _Exit(2);
}

int main(void) {
  CVSDKBase_setFailureHandler_context(countFailure, NULL);
  thrd_t dog;
  if (thrd_create(&dog, watchdog, NULL) != thrd_success) return 1;
  thrd_detach(dog);

  RUN(setsAddedToEachOtherOnTwoThreadsFinish);
  RUN(selfContainingCollectionsPrintHashAndCompare);
  RUN(setHoldingItselfFindsItself);
  RUN(millionDeepCauseChainIsReleased);
  RUN(textWithNulReadsWhole);
  return c_check_result();
}
