/* Errors from C: the CVSDKError form, sdkException, and errors going out and coming back in. */
#include <CVSDK/CVSDK.h>

#include "c_check.h"

/* ---- helpers -------------------------------------------------------------------------------- */

/* A host flow that ends at once with the error it was made with (NULL: normally). */
static void endWithError(void *context, CVSDKObject *collector, CVSDKObject *completion) {
  (void)collector;
  /* Ends the flow at once: a NULL `context` completes normally, any other value completes with
     that error. */
  CVSDKBlock_invokeWithError(completion, context);
}

/* Collects a host flow that fails with `error` and answers the CVSDKError the host receives
 * (owned). The flow ends without waiting, so the handler has run when the call returns. */
static void keepError(void *context, CVSDKObject *error) {
  *(CVSDKObject **)context = CVSDKBase_retain(error);
}
/* Item function of the collector table. The flow built below never emits, so this only fills the
   table. */
static void ignoreItem(void *context, CVSDKObject *value, CVSDKObject *completion) {
  (void)context;
  (void)value;
  CVSDKBlock_invokeWithError(completion, NULL);
}
/* Returns the error the completion handler received, retained, so the caller owns it; NULL if the
   handler was never called. */
static CVSDKObject *errorThroughCompletionHandler(CVSDKObject *error) {
  /* Field order: size, context (the error to end with), destroy (none), then the collect function. */
  CVSDKFlowFunctions flowFunctions = {sizeof(CVSDKFlowFunctions), error, NULL, endWithError};
  CVSDKFlowCollectorFunctions collectorFunctions = {sizeof(CVSDKFlowCollectorFunctions), NULL, NULL, ignoreItem};
  CVSDKObject *flow = CVSDKFlow_initWithFunctions(&flowFunctions);
  CVSDKObject *collector = CVSDKFlowCollector_initWithFunctions(&collectorFunctions);
  CVSDKObject *received = NULL;
  /* `endWithError` completes synchronously, so `keepError` has already stored into `received` when
     this returns. */
  CVSDKFlow_collectCollector_completionHandler(flow, collector, keepError, &received);
  CVSDKBase_release(collector);
  CVSDKBase_release(flow);
  return received;
}

/* Looks up a user-info entry by text key. Callers never release the result, since it belongs to
   the dictionary. */
static CVSDKObject *userInfoValue(CVSDKObject *error, const char *key) {
  return CVSDKMutableDictionary_objectForTextKey(CVSDKError_userInfo(error), key);
}

/* ---- the outbound form ------------------------------------------------------------------------ */

static void errorFormWithAndWithoutMessage(void) {
  struct {
    CVSDKObject *exception;
    const char *message; /* NULL: none */
  } cases[] = {
      {CVSDKException_init(), NULL},
      {CVSDKIllegalStateException_initWithMessage("state is wrong"), "state is wrong"},
      {CVSDKThrowable_initWithMessage(""), ""},
  };
  /* Three cases: no message, a message, and an empty message, which counts as a message. */
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    /* Each wrapper has the library domain, code 0, the exception under `CVSDKExceptionKey`, an
       origin entry, and a description only when a message was set. */
    CVSDKObject *error = CVSDKThrowable_asError(cases[i].exception);
    CHECK(CVSDKBase_isKindOfClass(error, CVSDKError_class()));
    CHECK_TEXT(CVSDKError_domain(error), CVSDKErrorDomain);
    CHECK(CVSDKError_code(error) == 0);
    CHECK(userInfoValue(error, CVSDKExceptionKey) == cases[i].exception);
    CHECK_TEXT(CVSDKString_UTF8String(userInfoValue(error, CVSDKErrorOriginKey)), "");
    CVSDKObject *description = userInfoValue(error, CVSDKLocalizedDescriptionKey);
    if (cases[i].message) {
      CHECK_TEXT(CVSDKString_UTF8String(description), cases[i].message);
      CHECK_TEXT(CVSDKError_localizedDescription(error), cases[i].message);
      /* Three entries: exception, origin and description. Without a message only the first two
         remain, which gives the count of 2 below. */
      CHECK(CVSDKMutableDictionary_count(CVSDKError_userInfo(error)) == 3);
    } else {
      CHECK(description == NULL);
      CHECK(CVSDKMutableDictionary_count(CVSDKError_userInfo(error)) == 2);
      /* With no description entry, `localizedDescription` still gives a general text rather than
         NULL. */
      CHECK(CVSDKError_localizedDescription(error) != NULL); /* the general text */
    }
    /* asError wraps anew on every call. */
    CVSDKObject *again = CVSDKThrowable_asError(cases[i].exception);
    CHECK(again != error);
    CHECK(CVSDKError_sdkException(again) == cases[i].exception);
    CVSDKBase_release(again);
    /* The wrapper, the second wrapper and the exception are each owned here, so each is released
       once. */
    CVSDKBase_release(error);
    CVSDKBase_release(cases[i].exception);
  }
}

static void sdkExceptionOnLibraryAndForeignErrors(void) {
  CVSDKObject *exception = CVSDKException_initWithMessage("library");
  CVSDKObject *library = CVSDKThrowable_asError(exception);
  /* A host-made error with NULL user info; it carries no library exception. */
  CVSDKObject *foreign = CVSDKError_initWithDomain_code_userInfo("HostDomain", 42, NULL);
  CHECK(CVSDKError_sdkException(library) == exception);
  /* `sdkException` finds nothing in an error without an exception entry and answers NULL. */
  CHECK(CVSDKError_sdkException(foreign) == NULL);
  CHECK_TEXT(CVSDKError_domain(foreign), "HostDomain");
  CHECK(CVSDKError_code(foreign) == 42);
  CVSDKBase_release(foreign);
  CVSDKBase_release(library);
  CVSDKBase_release(exception);
}

/* ---- round trips ------------------------------------------------------------------------------ */

static void libraryErrorComesBackAsTheSameObject(void) {
  CVSDKObject *exception = CVSDKIllegalStateException_initWithMessage("once");
  CVSDKObject *error = CVSDKThrowable_asError(exception);
  /* Handed back to the library: the very object that went out. */
  CVSDKObject *failure = CVSDKResultStateFailure_initWithException(error);
  CHECK(CVSDKResultStateFailure_exception(failure) == exception);
  /* Handed back through a completion block and out again through a completion handler. */
  CVSDKObject *received = errorThroughCompletionHandler(error);
  CHECK(received != NULL);
  /* After the trip into a flow and out through its completion handler, the host still sees the
     same exception, with an origin entry. */
  CHECK(CVSDKError_sdkException(received) == exception);
  CHECK(userInfoValue(received, CVSDKErrorOriginKey) != NULL);
  CVSDKBase_release(received);
  CVSDKBase_release(failure);
  CVSDKBase_release(error);
  CVSDKBase_release(exception);
}

static void hostErrorLeavesAsTheHostsOwnObject(void) {
  CVSDKObject *info = CVSDKMutableDictionary_init();
  CVSDKObject *text = CVSDKString_initWithUTF8String("the host's own failure");
  CVSDKMutableDictionary_setObject_forTextKey(info, text, CVSDKLocalizedDescriptionKey);
  CVSDKObject *hostError = CVSDKError_initWithDomain_code_userInfo("HostDomain", 7, info);

  CVSDKObject *received = errorThroughCompletionHandler(hostError);
  /* A host error the library did not make passes through unchanged: the identical object comes
     out. */
  CHECK(received == hostError);

  /* Inside the library it is an exception carrying the localized description, no cause. */
  CVSDKObject *failure = CVSDKResultStateFailure_initWithException(hostError);
  CVSDKObject *exception = CVSDKResultStateFailure_exception(failure);
  /* Inside the library it becomes a plain `CVSDKException` built from the localized description.
     The domain, code and cause are not kept. */
  CHECK(CVSDKBase_getClass(exception) == CVSDKException_class());
  CHECK_TEXT(CVSDKThrowable_message(exception), "the host's own failure");
  CHECK(CVSDKThrowable_cause(exception) == NULL);
  /* asError always wraps, also a host error. */
  CVSDKObject *wrapped = CVSDKThrowable_asError(exception);
  /* Wrapping that exception builds a new library error, not the host's original. */
  CHECK(wrapped != hostError);
  CHECK(CVSDKError_sdkException(wrapped) == exception);
  CHECK_TEXT(CVSDKError_localizedDescription(wrapped), "the host's own failure");

  CVSDKBase_release(wrapped);
  CVSDKBase_release(failure);
  CVSDKBase_release(received);
  CVSDKBase_release(hostError);
  CVSDKBase_release(text);
  CVSDKBase_release(info);
}

static void errorsWithoutAnEmptyOriginMarkerBecomeHostErrors(void) {
  /* The stream-callback form (no origin marker), and a marker that is not the empty text. */
  CVSDKObject *exception = CVSDKException_initWithMessage("from a stream callback");
  CVSDKObject *marker = CVSDKString_initWithUTF8String("not empty");
  /* Two passes: without an origin entry, then with a non-empty marker. Both must count as host
     errors, even though they carry a library exception. */
  for (int withMarker = 0; withMarker < 2; ++withMarker) {
    CVSDKObject *info = CVSDKMutableDictionary_init();
    CVSDKObject *message = CVSDKString_initWithUTF8String("from a stream callback");
    CVSDKMutableDictionary_setObject_forTextKey(info, exception, CVSDKExceptionKey);
    CVSDKMutableDictionary_setObject_forTextKey(info, message, CVSDKLocalizedDescriptionKey);
    if (withMarker) CVSDKMutableDictionary_setObject_forTextKey(info, marker, CVSDKErrorOriginKey);
    CVSDKObject *error = CVSDKError_initWithDomain_code_userInfo(CVSDKErrorDomain, 0, info);

    CVSDKObject *failure = CVSDKResultStateFailure_initWithException(error);
    CVSDKObject *taken = CVSDKResultStateFailure_exception(failure);
    /* Because the error is treated as a host error, the library builds a new exception from the
       description instead of taking the carried one. */
    CHECK(taken != exception);
    CHECK(CVSDKBase_getClass(taken) == CVSDKException_class());
    CHECK_TEXT(CVSDKThrowable_message(taken), "from a stream callback");
    /* Host errors come back from the flow as the same object. */
    CHECK(errorThroughCompletionHandler(error) == error);
    CVSDKBase_release(error); /* the reference errorThroughCompletionHandler handed over */

    CVSDKBase_release(failure);
    /* Releases the reference created by `initWithDomain_code_userInfo`. */
    CVSDKBase_release(error);
    CVSDKBase_release(message);
    CVSDKBase_release(info);
  }
  CVSDKBase_release(marker);
  CVSDKBase_release(exception);
}

/* ---- the throwable family ----------------------------------------------------------------------- */

static void initialisersSetMessageAndCause(void) {
  /* One cause is shared by every case and released only after the loop. */
  CVSDKObject *cause = CVSDKException_initWithMessage("root cause");
  struct {
    CVSDKObject *error;
    const CVSDKClass *cls;
    const char *message; /* NULL: none */
    bool hasCause;
    const char *text;
  } cases[] = {
      {CVSDKThrowable_init(), CVSDKThrowable_class(), NULL, false, "com.ostrelvane.corvanta.sdk.core.Throwable"},
      {CVSDKUncheckedException_initWithMessage("m"), CVSDKUncheckedException_class(), "m", false,
       "com.ostrelvane.corvanta.sdk.core.UncheckedException: m"},
      {CVSDKIllegalStateException_initWithCause(cause), CVSDKIllegalStateException_class(),
       "com.ostrelvane.corvanta.sdk.core.Exception: root cause", true,
       "com.ostrelvane.corvanta.sdk.core.IllegalStateException: com.ostrelvane.corvanta.sdk.core.Exception: root cause"},
      {CVSDKCancellationException_initWithMessage_cause(NULL, cause), CVSDKCancellationException_class(), NULL, true,
       "com.ostrelvane.corvanta.sdk.core.CancellationException"},
      {CVSDKException_initWithMessage_cause("both", NULL), CVSDKException_class(), "both", false,
       "com.ostrelvane.corvanta.sdk.core.Exception: both"},
  };
  /* For each of the five cases, checks class, message, cause identity and description. The
     description is "class: message", or only the class name when the message is NULL. */
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    CHECK(CVSDKBase_getClass(cases[i].error) == cases[i].cls);
    if (cases[i].message) {
      CHECK_TEXT(CVSDKThrowable_message(cases[i].error), cases[i].message);
    } else {
      CHECK(CVSDKThrowable_message(cases[i].error) == NULL);
    }
    /* `initWithCause` takes the cause's description as its message. A NULL message passed with a
       cause stays NULL. */
    CHECK(CVSDKThrowable_cause(cases[i].error) == (cases[i].hasCause ? cause : NULL));
    CHECK_TEXT(CVSDKBase_description(cases[i].error), cases[i].text);
    CVSDKBase_release(cases[i].error);
  }
  CVSDKBase_release(cause);
}

static void stackTraceIsAnArrayOfTexts(void) {
  CVSDKObject *error = CVSDKException_initWithMessage("traced");
  /* The trace is made on the first request and lent, so the second request returns the same array
     and it is never released here. */
  CVSDKObject *trace = CVSDKThrowable_getStackTrace(error);
  CHECK(CVSDKArray_size(trace) > 0);
  CHECK(CVSDKBase_isKindOfClass(CVSDKArray_getIndex(trace, 0), CVSDKString_class()));
  CHECK(CVSDKThrowable_getStackTrace(error) == trace); /* lent, made once */
  CVSDKThrowable_printStackTrace(error);
  CVSDKBase_release(error);
}

/* No failure handler is installed, since none of these tests expects a report. */
int main(void) {
  RUN(errorFormWithAndWithoutMessage);
  RUN(sdkExceptionOnLibraryAndForeignErrors);
  RUN(libraryErrorComesBackAsTheSameObject);
  RUN(hostErrorLeavesAsTheHostsOwnObject);
  RUN(errorsWithoutAnEmptyOriginMarkerBecomeHostErrors);
  RUN(initialisersSetMessageAndCause);
  RUN(stackTraceIsAnArrayOfTexts);
  return c_check_result();
}
