/* Start-up and the container from C: one process, so one start. Failures of members without
 * an error channel reach the failure handler and the library stays usable. */
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wall"
#pragma GCC diagnostic error "-Wextra"
#pragma GCC diagnostic error "-Wpedantic"
#include <CVSDK/CVSDK.h>
#pragma GCC diagnostic pop

#include "c_check.h"

/* Holds what the failure handler last reported: `calls` counts every report, while `member` and
   `error` keep only the most recent one, cut short by `snprintf` if it does not fit. */
typedef struct {
  int calls;
  char member[128];
  char error[512];
} Failures;

/* Static, so every test reads the same record that `main` passes as the handler's context. */
static Failures failures;

/* The `context` is `&failures`, as registered in `main`. Each call overwrites the previous member
   and error text, so a test compares counts before and after a call to tell whether that call
   failed. */
static void recordFailure(void *context, const char *member, CVSDKObject *error) {
  Failures *f = context;
  ++f->calls;
  snprintf(f->member, sizeof f->member, "%s", member);
  snprintf(f->error, sizeof f->error, "%s", CVSDKBase_description(error));
}

/* The last call failed through the handler, in `member`, with an error whose text is `error`. */
static void expectFailure(int before, const char *member, const char *error) {
  /* Exactly one report since `before`. More than one would mean a single call reported several
     times. A NULL `error` skips the text check where the message is not fixed by the test. */
  CHECK(failures.calls == before + 1);
  CHECK_TEXT(failures.member, member);
  if (error) CHECK_TEXT(failures.error, error);
}

static void setupDiIsOneObjectAdoptingTheProtocol(void) {
  CVSDKObject *setup = CVSDKSetupDi_shared();
  CHECK(setup != NULL);
  /* Both accessors give the same object, so the checks below apply to either route. */
  CHECK(CVSDKSetupDi_setupDi() == setup);
  CHECK(CVSDKBase_isKindOfClass(setup, CVSDKSetupDi_class()));
  CHECK(CVSDKBase_conformsToProtocol(setup, CVSDKContainerComponent_protocol()));
  /* Copying the shared object answers the object itself rather than a second instance. */
  CHECK(CVSDKBase_copy(setup) == setup);
  CVSDKBase_release(setup); /* lent and process-long: releasing changes nothing */
  CHECK(CVSDKSetupDi_shared() == setup);
}

static void beforeTheStartGetContainerFails(void) {
  int before = failures.calls;
  /* Must run before the start in `startThenTheSameContainerEverywhere`; the order of `RUN` in
     `main` keeps it first. Without a started container the call answers NULL and reports through
     the handler instead of stopping the process. */
  CHECK(CVSDKSetupDi_getContainer(CVSDKSetupDi_shared()) == NULL);
  expectFailure(before, "CVSDKSetupDi_getContainer",
                "com.ostrelvane.corvanta.sdk.core.di.ContainerNotStartedException: "
                "The object container has not been started");
  before = failures.calls;
  /* The protocol entry point reaches the same not-started state but names its own member in the
     report. */
  CHECK(CVSDKContainerComponent_getContainer(CVSDKSetupDi_shared()) == NULL);
  expectFailure(before, "CVSDKContainerComponent_getContainer", NULL);
}

static void appModulesShareAllButTheFirst(void) {
  CVSDKObject *first = CVSDKCoreModuleFunctions_appModules();
  CVSDKObject *second = CVSDKCoreModuleFunctions_appModules();
  /* Each call builds a new list, so `first` and `second` are distinct and both owned. */
  CHECK(first != NULL && second != NULL && first != second);
  CHECK(CVSDKList_count(first) == 7 && CVSDKList_count(second) == 7);
  /* Guards the indexed reads, so a wrong count is reported by the check above instead of reading
     past the end. */
  if (CVSDKList_count(first) == 7 && CVSDKList_count(second) == 7) {
    /* Index 0 is made fresh per call. Indices 1 to 6 are the same objects in both lists, as the
       loop checks. */
    CHECK(CVSDKList_objectAtIndex(first, 0) != CVSDKList_objectAtIndex(second, 0));
    CHECK(!CVSDKBase_isEqual(CVSDKList_objectAtIndex(first, 0), CVSDKList_objectAtIndex(second, 0)));
    for (size_t i = 0; i < 7; ++i) {
      CHECK(CVSDKBase_isKindOfClass(CVSDKList_objectAtIndex(first, i), CVSDKContainerModule_class()));
      if (i > 0) CHECK(CVSDKList_objectAtIndex(first, i) == CVSDKList_objectAtIndex(second, i));
    }
  }
  CVSDKBase_release(second);
  CVSDKBase_release(first);
}

static void startThenTheSameContainerEverywhere(void) {
  int before = failures.calls;
  /* `doInitContainer` returns nothing, so success shows only as an unchanged failure count. */
  CVSDKSetupDi_doInitContainer(CVSDKSetupDi_shared());
  CHECK(failures.calls == before);

  CVSDKObject *container = CVSDKSetupDi_getContainer(CVSDKSetupDi_shared());
  CHECK(container != NULL);
  CHECK(CVSDKBase_isKindOfClass(container, CVSDKContainer_class()));
  /* The shared object, the `setupDi` accessor and the protocol entry point all lead to one
     container. */
  CHECK(CVSDKSetupDi_getContainer(CVSDKSetupDi_setupDi()) == container);
  CHECK(CVSDKContainerComponent_getContainer(CVSDKSetupDi_shared()) == container);
  CVSDKBase_release(container); /* lent: still valid */
  /* Fetching again after the release still gives an equal container. */
  CHECK(CVSDKBase_isEqual(container, CVSDKSetupDi_getContainer(CVSDKSetupDi_shared())));
  CHECK(failures.calls == before);
}

static void secondStartIsReportedAndChangesNothing(void) {
  CVSDKObject *container = CVSDKSetupDi_getContainer(CVSDKSetupDi_shared());
  int before = failures.calls;
  CVSDKSetupDi_doInitContainer(CVSDKSetupDi_shared());
  expectFailure(before, "CVSDKSetupDi_doInitContainer",
                "com.ostrelvane.corvanta.sdk.core.di.ContainerAlreadyStartedException: "
                "The object container has already been started");
  /* The failed second start leaves the running container in place. */
  CHECK(CVSDKSetupDi_getContainer(CVSDKSetupDi_shared()) == container);
}

static void wrongReceiversFailTheCallOnly(void) {
  int before = failures.calls;
  /* A NULL receiver is reported through the handler, and the process continues. */
  CVSDKSetupDi_doInitContainer(NULL);
  expectFailure(before, "CVSDKSetupDi_doInitContainer", NULL);

  CVSDKObject *modules = CVSDKCoreModuleFunctions_appModules();
  before = failures.calls;
  /* A module from the list is not a container component, so this call fails and answers NULL. */
  CHECK(CVSDKContainerComponent_getContainer(CVSDKList_objectAtIndex(modules, 1)) == NULL);
  expectFailure(before, "CVSDKContainerComponent_getContainer", NULL);
  before = failures.calls;
  /* A list passed where the setup object is expected fails the same way. */
  CHECK(CVSDKSetupDi_getContainer(modules) == NULL);
  expectFailure(before, "CVSDKSetupDi_getContainer", NULL);
  CVSDKBase_release(modules);
  /* Still usable afterwards. */
  CHECK(CVSDKSetupDi_getContainer(CVSDKSetupDi_shared()) != NULL);
}

int main(void) {
  /* Installed before any library call, so failures from every test reach `failures`. */
  CVSDKBase_setFailureHandler_context(recordFailure, &failures);
  /* The order is required: the not-started check comes before the start, the double start comes
     after it, and the last test expects a started container. */
  RUN(setupDiIsOneObjectAdoptingTheProtocol);
  RUN(beforeTheStartGetContainerFails);
  RUN(appModulesShareAllButTheFirst);
  RUN(startThenTheSameContainerEverywhere);
  RUN(secondStartIsReportedAndChangesNothing);
  RUN(wrongReceiversFailTheCallOnly);
  return c_check_result();
}
