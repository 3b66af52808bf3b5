/* Helpers for tests of host-implemented protocols: a host object that keeps the completion block
 * the library hands it, to be answered later by the test (completions the test waits for are
 * Outcomes, outcome.h). */
#ifndef CVSDK_TEST_HOST_ANSWERS_H
#define CVSDK_TEST_HOST_ANSWERS_H

#include <CVSDK/CVSDK.h>

#include <stdatomic.h>
#include <string.h>

#include "outcome.h"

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
