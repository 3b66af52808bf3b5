/* The result wrapper's exports from C: the two records, the companion and a host object
 * adopting CVSDKResultState. */
#include <CVSDK/CVSDK.h>

#include "c_check.h"

/* Runs one set of checks over four records: a success and a failure each with an absent value, a
   success holding a string, and a failure made through the shared companion. */
static void recordsAnswerTheFourMembers(void) {
  CVSDKObject *data = CVSDKString_initWithUTF8String("abc");
  CVSDKObject *error = CVSDKException_initWithMessage("failed");
  /* Each row gives a record and what its members, description and hash must answer. A string's
     hash for "abc" is 97·31² + 98·31 + 99 = 96354. A failure hashes as its error does, and an
     absent value hashes as 0. */
  struct {
    CVSDKObject *state;
    bool success;
    CVSDKObject *value;     /* getOrNull */
    CVSDKObject *exception; /* exceptionOrNull */
    const char *text;
    int32_t hash;
  } cases[] = {
      {CVSDKResultStateSuccess_initWithData(NULL), true, NULL, NULL, "Success(data=null)", 0},
      {CVSDKResultStateFailure_initWithException(NULL), false, NULL, NULL, "Failure(exception=null)", 0},
      {CVSDKResultStateSuccess_initWithData(data), true, data, NULL, "Success(data=abc)", 96354},
      {CVSDKResultStateCompanion_failureException(CVSDKResultStateCompanion_shared(), error), false, NULL, error,
       "Failure(exception=com.ostrelvane.corvanta.sdk.core.Exception: failed)", CVSDKBase_hash(error)},
  };
  /* The generic protocol members must agree with the record's own class-specific members. The
     success flag chooses which class the record must be and which set of members is checked. */
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    CVSDKObject *s = cases[i].state;
    CHECK(CVSDKResultState_isSuccess(s) == cases[i].success);
    /* isFailure is always the opposite of isSuccess for a library record. */
    CHECK(CVSDKResultState_isFailure(s) == !cases[i].success);
    CHECK(CVSDKResultState_getOrNull(s) == cases[i].value);
    CHECK(CVSDKResultState_exceptionOrNull(s) == cases[i].exception);
    CHECK_TEXT(CVSDKBase_description(s), cases[i].text);
    CHECK(CVSDKBase_hash(s) == cases[i].hash);
    CHECK(CVSDKBase_isKindOfClass(s, cases[i].success ? CVSDKResultStateSuccess_class()
                                                      : CVSDKResultStateFailure_class()));
    if (cases[i].success) {
      CHECK(CVSDKResultStateSuccess_data(s) == cases[i].value);
      CHECK(CVSDKResultStateSuccess_getOrNull(s) == cases[i].value);
      CHECK(CVSDKResultStateSuccess_isSuccess(s));
    } else {
      CHECK(CVSDKResultStateFailure_exception(s) == cases[i].exception);
      CHECK(CVSDKResultStateFailure_exceptionOrNull(s) == cases[i].exception);
      CHECK(CVSDKResultStateFailure_isFailure(s));
    }
  }
  /* A success with absent data and a failure with an absent error: both hash 0, not equal. */
  CHECK(!CVSDKBase_isEqual(cases[0].state, cases[1].state));
  /* Records go first, then the error and the data they hold; the test keeps its own references to
     both. */
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) CVSDKBase_release(cases[i].state);
  CVSDKBase_release(error);
  CVSDKBase_release(data);
}

/* Success records compare by the held value, so two distinct "abc" strings make equal records with
   equal hashes. Failures compare their exceptions, which here are equal only when they are the
   same object. */
static void equalityByHeldValue(void) {
  CVSDKObject *a = CVSDKString_initWithUTF8String("abc");
  CVSDKObject *b = CVSDKString_initWithUTF8String("abc");
  CVSDKObject *e1 = CVSDKException_initWithMessage("same");
  CVSDKObject *e2 = CVSDKException_initWithMessage("same");
  /* companion() and shared() answer the same object, which the check below confirms. */
  CVSDKObject *companion = CVSDKResultStateCompanion_companion();
  /* The companion's successData builds a record equal to one built with initWithData. */
  CVSDKObject *sa = CVSDKResultStateCompanion_successData(companion, a);
  CVSDKObject *sb = CVSDKResultStateSuccess_initWithData(b);
  CVSDKObject *f1 = CVSDKResultStateFailure_initWithException(e1);
  CVSDKObject *f1again = CVSDKResultStateFailure_initWithException(e1);
  CVSDKObject *f2 = CVSDKResultStateFailure_initWithException(e2);
  CHECK(CVSDKBase_isEqual(sa, sb));
  CHECK(CVSDKBase_hash(sa) == CVSDKBase_hash(sb));
  CHECK(CVSDKBase_isEqual(f1, f1again));
  CHECK(!CVSDKBase_isEqual(f1, f2)); /* distinct errors without value equality */
  CHECK(!CVSDKBase_isEqual(sa, f1));
  CHECK(companion == CVSDKResultStateCompanion_shared());
  CVSDKObject *objects[] = {sa, sb, f1, f1again, f2, e1, e2, a, b};
  for (size_t i = 0; i < sizeof objects / sizeof objects[0]; ++i) CVSDKBase_release(objects[i]);
}

/* doCopy builds a new record holding the given value; the receiver keeps its old value. */
static void copyLeavesTheReceiverUnchanged(void) {
  CVSDKObject *old = CVSDKString_initWithUTF8String("old");
  CVSDKObject *fresh = CVSDKString_initWithUTF8String("new");
  CVSDKObject *original = CVSDKResultStateSuccess_initWithData(old);
  CVSDKObject *copied = CVSDKResultStateSuccess_doCopyData(original, fresh);
  CVSDKObject *expected = CVSDKResultStateSuccess_initWithData(fresh);
  CHECK(CVSDKResultStateSuccess_data(original) == old);
  CHECK(CVSDKBase_isEqual(copied, expected));
  CVSDKObject *error = CVSDKException_init();
  /* A failure may be built with no exception; its copy then holds the error passed in. */
  CVSDKObject *failure = CVSDKResultStateFailure_initWithException(NULL);
  CVSDKObject *failureCopy = CVSDKResultStateFailure_doCopyException(failure, error);
  CHECK(CVSDKResultStateFailure_exception(failure) == NULL);
  CHECK(CVSDKResultStateFailure_exception(failureCopy) == error);
  /* Copying a failure through the success member is refused. */
  CHECK(CVSDKResultStateSuccess_doCopyData(failure, fresh) == NULL);
  CVSDKObject *objects[] = {failureCopy, failure, error, expected, copied, original, fresh, old};
  for (size_t i = 0; i < sizeof objects / sizeof objects[0]; ++i) CVSDKBase_release(objects[i]);
}

/* ---- a host object adopting the protocol ------------------------------------------------------ */

typedef struct {
  CVSDKObject *data;
  int destroyed;
  int calls;
} HostState;

/* Each host callback counts its call, so the test can see whether the library asks again or keeps
   an earlier answer. */
static bool hostIsFailure(void *context) {
  ++((HostState *)context)->calls;
  return false;
}
static bool hostIsSuccess(void *context) {
  ++((HostState *)context)->calls;
  return true;
}
static CVSDKObject *hostException(void *context) {
  ++((HostState *)context)->calls;
  return NULL;
}
static CVSDKObject *hostData(void *context) {
  HostState *state = context;
  ++state->calls;
  return CVSDKBase_retain(state->data); /* an owned reference for the library */
}
static void hostDestroy(void *context) { ++((HostState *)context)->destroyed; }

/* The host's object conforms to the result protocol but is of no library record class. */
static void hostObjectStandsForAResultState(void) {
  HostState state = {CVSDKString_initWithUTF8String("abc"), 0, 0};
  CVSDKResultStateFunctions functions = {
      sizeof(CVSDKResultStateFunctions), &state, hostDestroy, hostIsFailure, hostIsSuccess, hostException, hostData};
  CVSDKObject *host = CVSDKResultState_initWithFunctions(&functions);
  CHECK(CVSDKBase_conformsToProtocol(host, CVSDKResultState_protocol()));
  CHECK(!CVSDKBase_isKindOfClass(host, CVSDKResultStateSuccess_class()));
  CHECK(CVSDKResultState_isSuccess(host));
  CHECK(!CVSDKResultState_isFailure(host));
  CHECK(CVSDKResultState_exceptionOrNull(host) == NULL);
  /* isSuccess, isFailure, exceptionOrNull and these two getOrNull calls make the five host calls
     counted below. */
  CHECK(CVSDKResultState_getOrNull(host) == state.data);
  CHECK(CVSDKResultState_getOrNull(host) == state.data);
  CHECK(state.calls == 5); /* the library asks the host every time */
  /* Never equal to a library record, even with the same data. */
  CVSDKObject *record = CVSDKResultStateSuccess_initWithData(state.data);
  /* Equality is checked in both directions, since either side could be the receiver. */
  CHECK(!CVSDKBase_isEqual(record, host));
  CHECK(!CVSDKBase_isEqual(host, record));
  /* The record members refuse the host object. */
  CHECK(CVSDKResultStateSuccess_data(host) == NULL);
  CVSDKBase_release(record);
  CVSDKBase_release(host);
  /* Releasing the host object runs its destroy once. The data string is still the test's own, so
     it is released after. */
  CHECK(state.destroyed == 1);
  CVSDKBase_release(state.data);
}

/* Answers an error object rather than an exception from the host's exception member. The library
   owns the returned reference. */
static CVSDKObject *hostErrorAnswer(void *context) {
  (void)context;
  return CVSDKError_initWithDomain_code_userInfo("HostDomain", 3, NULL);
}

/* The table puts hostIsSuccess in the failure slot and hostIsFailure in the success slot, so this
   host reports itself as failed. Its error answer comes back from exceptionOrNull as a library
   exception that carries a message. */
static void hostExceptionAnswerIsTakenIn(void) {
  HostState state = {NULL, 0, 0};
  CVSDKResultStateFunctions functions = {
      sizeof(CVSDKResultStateFunctions), &state, NULL, hostIsSuccess, hostIsFailure, hostErrorAnswer, hostException};
  CVSDKObject *host = CVSDKResultState_initWithFunctions(&functions);
  CVSDKObject *exception = CVSDKResultState_exceptionOrNull(host);
  CHECK(CVSDKBase_isKindOfClass(exception, CVSDKException_class()));
  CHECK(CVSDKThrowable_message(exception) != NULL);
  CVSDKBase_release(host);
}

int main(void) {
  RUN(recordsAnswerTheFourMembers);
  RUN(equalityByHeldValue);
  RUN(copyLeavesTheReceiverUnchanged);
  RUN(hostObjectStandsForAResultState);
  RUN(hostExceptionAnswerIsTakenIn);
  return c_check_result();
}
