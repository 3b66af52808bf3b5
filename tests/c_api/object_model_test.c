/* The object model from C: the umbrella header as strict C11, identity, reference counting,
 * equality, classes, values, collections and the failure rules of members without an error
 * channel. */
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wall"
#pragma GCC diagnostic error "-Wextra"
#pragma GCC diagnostic error "-Wpedantic"
#include <CVSDK/CVSDK.h>
#pragma GCC diagnostic pop

#include <math.h>
#include <stdint.h>

#include "c_check.h"

/* ---- failure handler recorder ---------------------------------------------------------- */

typedef struct {
  /* Total number of failures reported since the process started. Tests compare it before and after
     a call rather than resetting it. */
  int calls;
  /* Name of the member that failed most recently, cut to fit the buffer. */
  char member[128];
  char error[256];
  /* Class of the most recent error object, kept so a test can check that an object was handed
     over. */
  const CVSDKClass *errorClass;
} Failures;

/* Records the most recent failure into the Failures struct given as context. snprintf with "%s"
   cuts long texts to their buffers instead of overrunning them. */
static void recordFailure(void *context, const char *member, CVSDKObject *error) {
  Failures *f = context;
  ++f->calls;
  snprintf(f->member, sizeof f->member, "%s", member);
  snprintf(f->error, sizeof f->error, "%s", CVSDKBase_description(error));
  f->errorClass = CVSDKBase_getClass(error);
}

static Failures failures;

/* Passes only when exactly one new failure arrived since before and it named the expected member. */
static void expectFailure(const char *member, int before) {
  CHECK(failures.calls == before + 1);
  CHECK_TEXT(failures.member, member);
}

/* ---- identity and reference counting -------------------------------------------------- */

static void sameLibraryObjectIsSameHandle(void) {
  CVSDKObject *cause = CVSDKIllegalStateException_initWithMessage("root");
  /* The outer exception holds the inner one as its cause. */
  CVSDKObject *error = CVSDKException_initWithMessage_cause("outer", cause);
  /* Reading the cause twice, and through an error's user info, gives the very same handle. */
  CHECK(CVSDKThrowable_cause(error) == cause);
  CHECK(CVSDKThrowable_cause(error) == CVSDKThrowable_cause(error));
  /* Wrapping the cause as an error and unwrapping it again gives back the original exception
     handle. */
  CVSDKObject *ns = CVSDKThrowable_asError(cause);
  CHECK(CVSDKError_sdkException(ns) == cause);
  /* Copying answers the same object with a reference of its own. */
  CVSDKObject *copy = CVSDKBase_copy(error);
  CHECK(copy == error);
  CVSDKBase_release(copy);
  CVSDKBase_release(ns);
  CVSDKBase_release(error);
  CVSDKBase_release(cause);
}

static void retainKeepsObjectAlive(void) {
  CVSDKObject *text = CVSDKString_initWithUTF8String("kept");
  /* retain answers the handle it was given, so a call can be retained inline. */
  CHECK(CVSDKBase_retain(text) == text);
  CVSDKBase_release(text);
  CHECK_TEXT(CVSDKString_UTF8String(text), "kept"); /* one reference is still held */
  CVSDKBase_release(text);
  /* NULL is allowed for both retain and release; retain answers NULL. */
  CHECK(CVSDKBase_retain(NULL) == NULL);
  CVSDKBase_release(NULL);
}

/* ---- equality, hash, text form --------------------------------------------------------- */

typedef struct {
  const char *name;
  CVSDKObject *a;
  CVSDKObject *b;
  bool equal;
} EqualityCase;

static void equalityFollowsTheLibrary(void) {
  /* Each pair below is built fresh and released at the end of the loop. The last field gives the
     equality the library is expected to report. */
  EqualityCase cases[] = {
      {"equal texts", CVSDKString_initWithUTF8String("abc"), CVSDKString_initWithUTF8String("abc"), true},
      {"different texts", CVSDKString_initWithUTF8String("abc"), CVSDKString_initWithUTF8String("abd"), false},
      {"same kind, same value", CVSDKInt_numberWithInt(7), CVSDKInt_numberWithInt(7), true},
      {"int and long of one value", CVSDKInt_numberWithInt(7), CVSDKLong_numberWithLongLong(7), false},
      {"booleans", CVSDKBoolean_numberWithBool(true), CVSDKBoolean_numberWithBool(true), true},
      {"NaN boxes", CVSDKDouble_numberWithDouble(NAN), CVSDKDouble_numberWithDouble(NAN), true},
      {"two errors with one message", CVSDKException_initWithMessage("m"), CVSDKException_initWithMessage("m"), false},
      {"host values", CVSDKHostValue_initWithPointer_destroy(&failures, NULL),
       CVSDKHostValue_initWithPointer_destroy(&failures, NULL), false},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    EqualityCase *c = &cases[i];
    /* On a mismatch the case name is printed before the CHECK fails, so the failure can be traced
       to its case. */
    if (CVSDKBase_isEqual(c->a, c->b) != c->equal) {
      fprintf(stderr, "  case: %s\n", c->name);
      CHECK(CVSDKBase_isEqual(c->a, c->b) == c->equal);
    }
    /* Hashes are compared only for equal pairs, because unequal objects may share a hash. */
    if (c->equal) CHECK(CVSDKBase_hash(c->a) == CVSDKBase_hash(c->b));
    /* Every object, including a NaN box and an exception, equals itself. */
    CHECK(CVSDKBase_isEqual(c->a, c->a));
    CVSDKBase_release(c->a);
    CVSDKBase_release(c->b);
  }
  /* NULL equals NULL, hashes to 0 and prints as "null". */
  CHECK(CVSDKBase_isEqual(NULL, NULL));
  CHECK(CVSDKBase_hash(NULL) == 0);
  CHECK_TEXT(CVSDKBase_description(NULL), "null");
}

typedef struct {
  CVSDKObject *object;
  const char *text;
  int32_t hash;
} TextCase;

static void textFormsAndHashes(void) {
  /* Each object's text form and hash are given exactly; the loop releases every object. */
  TextCase cases[] = {
      {CVSDKString_initWithUTF8String("abc"), "abc", 96354},
      {CVSDKBoolean_numberWithBool(true), "true", 1231},
      {CVSDKBoolean_numberWithBool(false), "false", 1237},
      {CVSDKInt_numberWithInt(-5), "-5", -5},
      {CVSDKLong_numberWithLongLong(INT64_C(1) << 32), "4294967296", 1},
      {CVSDKDouble_numberWithDouble(1.0), "1.0", 1072693248},
      {CVSDKULong_numberWithUnsignedLongLong(UINT64_MAX), "18446744073709551615", 0},
      {CVSDKBase_retain(CVSDKUnit_unit()), "Unit", 0},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    CHECK_TEXT(CVSDKBase_description(cases[i].object), cases[i].text);
    CHECK(CVSDKBase_hash(cases[i].object) == cases[i].hash);
    CVSDKBase_release(cases[i].object);
  }
}

static void textsAreCopiedAndCountedInUtf16(void) {
  /* The buffer is changed after the text is created. The check then shows that the text kept its
     own copy of the bytes. */
  char buffer[] = "caf\xc3\xa9 \xf0\x9f\x98\x80"; /* café + one character outside the BMP */
  CVSDKObject *text = CVSDKString_initWithUTF8String(buffer);
  buffer[0] = 'X';
  CHECK_TEXT(CVSDKString_UTF8String(text), "caf\xc3\xa9 \xf0\x9f\x98\x80");
  /* The length counts UTF-16 units: the four letters, one space, and two units for the character
     outside the BMP, 4 + 1 + 2 = 7. */
  CHECK(CVSDKString_length(text) == 7);
  CVSDKBase_release(text);
  /* A malformed byte is replaced on the way in, so UTF8String always answers well-formed text. */
  CVSDKObject *malformed = CVSDKString_initWithUTF8String("a\xff");
  CHECK_TEXT(CVSDKString_UTF8String(malformed), "a\xef\xbf\xbd");
  CVSDKBase_release(malformed);
}

static void boxesConvertAsC(void) {
  CVSDKObject *d = CVSDKDouble_numberWithDouble(1e300);
  CHECK(CVSDKNumber_doubleValue(d) == 1e300);
  CHECK(CVSDKNumber_longLongValue(d) == INT64_MAX); /* out of range: clamped, not undefined */
  /* Any nonzero value reads as true. */
  CHECK(CVSDKNumber_boolValue(d));
  CVSDKObject *i = CVSDKInt_numberWithInt(-1);
  /* Like a C conversion, -1 reads as unsigned by wrapping to the largest 32-bit value. */
  CHECK(CVSDKNumber_unsignedIntValue(i) == UINT32_MAX);
  CHECK(CVSDKNumber_doubleValue(i) == -1.0);
  CVSDKBase_release(d);
  CVSDKBase_release(i);
}

/* ---- classes ------------------------------------------------------------------------------ */

static void classesAndProtocols(void) {
  /* The chain tested here runs from the cancellation class through the illegal-state, exception
     and throwable classes up to the base class, while the error class is not on it. */
  CVSDKObject *cancel = CVSDKCancellationException_init();
  CHECK(CVSDKBase_getClass(cancel) == CVSDKCancellationException_class());
  CHECK(CVSDKBase_isKindOfClass(cancel, CVSDKIllegalStateException_class()));
  CHECK(CVSDKBase_isKindOfClass(cancel, CVSDKException_class()));
  CHECK(CVSDKBase_isKindOfClass(cancel, CVSDKThrowable_class()));
  CHECK(CVSDKBase_isKindOfClass(cancel, CVSDKBase_class()));
  CHECK(!CVSDKBase_isKindOfClass(cancel, CVSDKError_class()));
  CHECK_TEXT(CVSDKClass_name(CVSDKClass_superclass(CVSDKInt_class())), "CVSDKNumber");
  /* The base class is the root, so its superclass is NULL. */
  CHECK(CVSDKClass_superclass(CVSDKBase_class()) == NULL);
  /* A success result with NULL data still conforms to the result-state protocol, while an
     exception does not. */
  CVSDKObject *success = CVSDKResultStateSuccess_initWithData(NULL);
  CHECK(CVSDKBase_conformsToProtocol(success, CVSDKResultState_protocol()));
  CHECK(!CVSDKBase_conformsToProtocol(cancel, CVSDKResultState_protocol()));
  CVSDKBase_release(success);
  CVSDKBase_release(cancel);
}

/* ---- enums -------------------------------------------------------------------------------- */

static void enumEntriesOfTheHost(void) {
  /* Enum entries can be made by the host from a name and an ordinal. */
  CVSDKObject *first = CVSDKEnum_initWithName_ordinal("FIRST", 0);
  CVSDKObject *second = CVSDKEnum_initWithName_ordinal("SECOND", 1);
  CHECK_TEXT(CVSDKEnum_name(second), "SECOND");
  CHECK(CVSDKEnum_ordinal(second) == 1);
  /* Comparison follows the ordinals here: 0 is below 1, and an entry equals itself. */
  CHECK(CVSDKEnum_compareToOther(first, second) < 0);
  CHECK(CVSDKEnum_compareToOther(second, first) > 0);
  CHECK(CVSDKEnum_compareToOther(first, first) == 0);
  CHECK_TEXT(CVSDKBase_description(first), "FIRST");
  CHECK(CVSDKEnum_companion() == CVSDKEnumCompanion_shared());
  CHECK(CVSDKEnumCompanion_companion() == CVSDKEnumCompanion_shared());
  CVSDKBase_release(first);
  CVSDKBase_release(second);
}

/* ---- collections -------------------------------------------------------------------------- */

static CVSDKObject *squareBox(void *context, int32_t index) {
  /* Counts one call for each element made, then answers a new box holding index squared. */
  ++*(int *)context;
  return CVSDKInt_numberWithInt(index * index);
}

static void arraysListsSetsAndDictionaries(void) {
  int made = 0;
  /* The callback runs once for each index 0 to 3, so made reaches 4 and element 3 holds 9. */
  CVSDKObject *array = CVSDKArray_arrayWithSize_init(4, squareBox, &made);
  CHECK(made == 4);
  CHECK(CVSDKArray_size(array) == 4);
  CHECK(CVSDKNumber_intValue(CVSDKArray_getIndex(array, 3)) == 9);
  CVSDKObject *replacement = CVSDKString_initWithUTF8String("x");
  /* The array keeps the replacement after the caller releases it, as the description below shows. */
  CVSDKArray_setIndex_value(array, 0, replacement);
  CVSDKBase_release(replacement);
  CHECK_TEXT(CVSDKBase_description(array), "[x, 1, 4, 9]");
  CVSDKObject *iterator = CVSDKArray_iterator(array);
  int seen = 0;
  while (CVSDKIterator_hasNext(iterator)) {
    CHECK(CVSDKIterator_next(iterator) != NULL);
    ++seen;
  }
  CHECK(seen == 4);
  CVSDKBase_release(iterator);

  /* A list may hold NULL. Two lists built from the same items are equal element by element. */
  CVSDKObject *items[] = {CVSDKInt_numberWithInt(1), NULL, CVSDKString_initWithUTF8String("b")};
  CVSDKObject *list = CVSDKList_initWithObjects_count(items, 3);
  CVSDKObject *same = CVSDKList_initWithObjects_count(items, 3);
  CHECK(CVSDKList_count(list) == 3);
  CHECK(CVSDKList_objectAtIndex(list, 0) == items[0]);
  CHECK(CVSDKList_objectAtIndex(list, 1) == NULL);
  CHECK(CVSDKBase_isEqual(list, same));
  CHECK(CVSDKBase_hash(list) == CVSDKBase_hash(same));
  CHECK_TEXT(CVSDKBase_description(list), "[1, null, b]");

  CVSDKObject *set = CVSDKMutableSet_init();
  CVSDKObject *equalText = CVSDKString_initWithUTF8String("b");
  CVSDKMutableSet_addObject(set, items[2]);
  /* The set compares by equality, so a second text equal to "b" is not added. */
  CVSDKMutableSet_addObject(set, equalText); /* equal to the first: not added twice */
  CHECK(CVSDKMutableSet_count(set) == 1);
  CHECK(CVSDKMutableSet_containsObject(set, equalText));
  CVSDKMutableSet_removeObject(set, equalText);
  CHECK(CVSDKMutableSet_count(set) == 0);

  CVSDKObject *dict = CVSDKMutableDictionary_init();
  CVSDKMutableDictionary_setObject_forTextKey(dict, items[0], "one");
  /* The key is equalText, and the lookup on the next line uses items[2]. The lookup works because
     the two texts are equal. */
  CVSDKMutableDictionary_setObject_forKey(dict, items[2], equalText);
  CHECK(CVSDKMutableDictionary_objectForTextKey(dict, "one") == items[0]);
  CHECK(CVSDKMutableDictionary_objectForKey(dict, items[2]) == items[2]); /* by equality of keys */
  CHECK(CVSDKMutableDictionary_count(dict) == 2);
  /* allKeys answers a new list that the caller must release. */
  CVSDKObject *keys = CVSDKMutableDictionary_allKeys(dict);
  CHECK(CVSDKList_count(keys) == 2);
  /* Storing NULL removes the entry, so the count drops from 2 to 1. */
  CVSDKMutableDictionary_setObject_forTextKey(dict, NULL, "one"); /* NULL removes */
  CHECK(CVSDKMutableDictionary_objectForTextKey(dict, "one") == NULL);
  CHECK(CVSDKMutableDictionary_count(dict) == 1);

  CVSDKBase_release(keys);
  CVSDKBase_release(dict);
  CVSDKBase_release(equalText);
  CVSDKBase_release(set);
  CVSDKBase_release(same);
  CVSDKBase_release(list);
  /* The items are released only after every container holding them has been released. */
  for (size_t i = 0; i < 3; ++i) CVSDKBase_release(items[i]);
  CVSDKBase_release(array);
}

/* ---- host values and the failure handler ------------------------------------------------ */

static void countDestroy(void *pointer) { ++*(int *)pointer; }

static void hostValuePassesThrough(void) {
  int destroyed = 0;
  /* The destroy callback receives the host pointer itself, which here is the counter. */
  CVSDKObject *value = CVSDKHostValue_initWithPointer_destroy(&destroyed, countDestroy);
  CHECK(CVSDKHostValue_pointer(value) == &destroyed);
  CVSDKObject *success = CVSDKResultStateSuccess_initWithData(value);
  CHECK(CVSDKResultStateSuccess_data(success) == value);
  CVSDKBase_release(value);
  /* Releasing the caller's reference does not destroy the value while the success record still
     holds it. The last release runs destroy once. */
  CHECK(destroyed == 0); /* the record still holds it */
  CVSDKBase_release(success);
  CHECK(destroyed == 1);
}

/* A function value of the host's own: answers a list of its arguments. */
static CVSDKObject *listArguments(void *context, CVSDKObject *const *arguments, size_t count) {
  /* Counts the call and answers a new list of the arguments. With a count of 0 and NULL arguments,
     the list is empty. */
  ++*(int *)context;
  return CVSDKList_initWithObjects_count(arguments, count);
}

static void functionValuesBothWays(void) {
  int calls = 0;
  int destroyed = 0;
  CVSDKObject *function = CVSDKFunction_initWithBody_context_destroy(listArguments, &calls, NULL);
  /* This function is never invoked. Its destroy callback runs with its context when the function
     is released. */
  CVSDKObject *counted = CVSDKFunction_initWithBody_context_destroy(listArguments, &destroyed, countDestroy);
  /* arguments[1] is the lent unit, so only arguments[0] is released below. */
  CVSDKObject *arguments[] = {CVSDKInt_numberWithInt(1), CVSDKUnit_unit()};
  CVSDKObject *answer = CVSDKFunction_invokeArguments_count(function, arguments, 2);
  CHECK(calls == 1);
  CHECK_TEXT(CVSDKBase_description(answer), "[1, Unit]");
  CVSDKObject *empty = CVSDKFunction_invokeArguments_count(function, NULL, 0);
  CHECK(CVSDKList_count(empty) == 0);
  CVSDKBase_release(empty);
  CVSDKBase_release(answer);
  CVSDKBase_release(arguments[0]);
  CVSDKBase_release(function);
  CVSDKBase_release(counted);
  CHECK(destroyed == 1); /* the host's context goes with the function */
}

typedef struct {
  const char *member;
  void (*call)(void);
} FailureCase;

static void nullText(void) { CHECK(CVSDKString_initWithUTF8String(NULL) == NULL); }
static void nullReceiver(void) { CHECK(CVSDKArray_size(NULL) == 0); }
static void wrongClass(void) {
  CVSDKObject *number = CVSDKInt_numberWithInt(1);
  CHECK(CVSDKString_UTF8String(number) == NULL);
  CVSDKBase_release(number);
}
/* Index 0 of an empty list is out of range: the call answers NULL and reports one failure. */
static void indexOutOfRange(void) {
  CVSDKObject *list = CVSDKList_initWithObjects_count(NULL, 0);
  CHECK(CVSDKList_objectAtIndex(list, 0) == NULL);
  CVSDKBase_release(list);
}
static void iteratorPastTheEnd(void) {
  CVSDKObject *list = CVSDKList_initWithObjects_count(NULL, 0);
  /* With size 0 the callback never runs, so the failures struct passed as context is never
     written. */
  CVSDKObject *array = CVSDKArray_arrayWithSize_init(0, squareBox, &failures);
  CVSDKObject *iterator = CVSDKArray_iterator(array);
  CHECK(CVSDKIterator_next(iterator) == NULL);
  CVSDKBase_release(iterator);
  CVSDKBase_release(array);
  CVSDKBase_release(list);
}
static void frozenUserInfo(void) {
  /* An error built with NULL user info answers a dictionary that refuses writes. The count stays
     at 0 and the refusal is reported. */
  CVSDKObject *error = CVSDKError_initWithDomain_code_userInfo("d", 1, NULL);
  CVSDKMutableDictionary_setObject_forTextKey(CVSDKError_userInfo(error), CVSDKUnit_unit(), "k");
  CHECK(CVSDKMutableDictionary_count(CVSDKError_userInfo(error)) == 0);
  CVSDKBase_release(error);
}
static void incompleteFunctionTable(void) {
  /* Only the size is filled in and every function pointer is NULL, so the table is refused. */
  CVSDKResultStateFunctions functions = {.size = sizeof(CVSDKResultStateFunctions)};
  CHECK(CVSDKResultState_initWithFunctions(&functions) == NULL);
}

static void failuresReachTheHandlerAndNeverEndTheProcess(void) {
  FailureCase cases[] = {
      {"CVSDKString_initWithUTF8String", nullText},
      {"CVSDKArray_size", nullReceiver},
      {"CVSDKString_UTF8String", wrongClass},
      {"CVSDKList_objectAtIndex", indexOutOfRange},
      {"CVSDKIterator_next", iteratorPastTheEnd},
      {"CVSDKMutableDictionary_setObject_forTextKey", frozenUserInfo},
      {"CVSDKResultState_initWithFunctions", incompleteFunctionTable},
  };
  /* Each case must add exactly one failure, naming its member, and must return normally. */
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    int before = failures.calls;
    cases[i].call();
    expectFailure(cases[i].member, before);
  }
  /* The failure arrives as the library's error object. */
  CHECK(failures.errorClass != NULL);
}

static int reentrantCalls = 0;
/* A handler that fails itself. The inner failure is not passed back into it, so the call count
   stays 1. */
static void failAgain(void *context, const char *member, CVSDKObject *error) {
  (void)context;
  (void)member;
  (void)error;
  ++reentrantCalls;
  CHECK(CVSDKNumber_intValue(NULL) == 0); /* fails inside the handler: not handed back to it */
}

static void handlerFailingItselfIsNotCalledAgain(void) {
  CVSDKBase_setFailureHandler_context(failAgain, NULL);
  CHECK(CVSDKArray_size(NULL) == 0);
  CHECK(reentrantCalls == 1);
  /* The recorder is reinstalled for the tests that follow. */
  CVSDKBase_setFailureHandler_context(recordFailure, &failures);
}

static void defaultHandlerWritesALine(void) {
  /* NULL restores the default handler. */
  CVSDKBase_setFailureHandler_context(NULL, NULL);
  CHECK(CVSDKNumber_intValue(NULL) == 0); /* writes one line to stderr; the process goes on */
  CVSDKBase_setFailureHandler_context(recordFailure, &failures);
}

int main(void) {
  /* The recorder must be installed before any test runs, because the failure tests count its calls
     from this point on. */
  CVSDKBase_setFailureHandler_context(recordFailure, &failures);
  RUN(sameLibraryObjectIsSameHandle);
  RUN(retainKeepsObjectAlive);
  RUN(equalityFollowsTheLibrary);
  RUN(textFormsAndHashes);
  RUN(textsAreCopiedAndCountedInUtf16);
  RUN(boxesConvertAsC);
  RUN(classesAndProtocols);
  RUN(enumEntriesOfTheHost);
  RUN(arraysListsSetsAndDictionaries);
  RUN(hostValuePassesThrough);
  RUN(functionValuesBothWays);
  RUN(failuresReachTheHandlerAndNeverEndTheProcess);
  RUN(handlerFailingItselfIsNotCalledAgain);
  RUN(defaultHandlerWritesALine);
  return c_check_result();
}
