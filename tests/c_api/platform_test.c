/* Platform facts from C: the library's platform, its factory, and a host platform standing
 * where the library takes one. */
#define _POSIX_C_SOURCE 200809L /* setenv */
#include <CVSDK/CVSDK.h>

#include <stdlib.h>
#include <string.h>
#include <sys/utsname.h>

#include "c_check.h"

/* ---- failure handler recorder -------------------------------------------------------------- */

static int failureCalls;
static char lastFailure[256];
/* Counts each report the library sends through its failure handler and keeps the last message.
   snprintf cuts the message to 255 characters, and "(none)" stands in when the error has no
   message. Tests set failureCalls to 0 before the calls they count. */
static void recordFailure(void *context, const char *member, CVSDKObject *error) {
  (void)context;
  (void)member;
  ++failureCalls;
  const char *text = CVSDKThrowable_message(error);
  snprintf(lastFailure, sizeof lastFailure, "%s", text ? text : "(none)");
}

/* Builds the expected name as "sysname release" from uname, the pair that both the library's
   platform and the factory's must answer. */
static void library_platform_answers_the_system_facts(void) {
  struct utsname info;
  CHECK(uname(&info) == 0);
  char expected[600];
  snprintf(expected, sizeof expected, "%s %s", info.sysname, info.release);

  setenv("LANG", "it_IT.UTF-8", 1);
  /* POSIX lets LC_ALL and LC_MESSAGES override LANG, so both are cleared for LANG alone to decide
     the language tag. */
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  CVSDKObject *platform = CVSDKIOSPlatform_init();
  CVSDKObject *fromFactory = CVSDKPlatform_iosFunctions_getPlatform();
  /* The factory hands out an object of its own, distinct from the one made directly, though of the
     same class. */
  CHECK(platform != NULL && fromFactory != NULL && platform != fromFactory);
  CHECK(CVSDKBase_isKindOfClass(fromFactory, CVSDKIOSPlatform_class()));
  CHECK(CVSDKBase_conformsToProtocol(platform, CVSDKPlatform_protocol()));
  CHECK_TEXT(CVSDKIOSPlatform_name(platform), expected);
  CHECK_TEXT(CVSDKPlatform_name(fromFactory), expected);
  CHECK_TEXT(CVSDKIOSPlatform_langTag(platform), "it");
  setenv("LANG", "C", 1);
  /* Changing LANG between two calls on the same object changes the answer, so the tag is not fixed
     when the object is made. */
  CHECK_TEXT(CVSDKPlatform_langTag(platform), "en"); /* read anew */
  CVSDKBase_release(platform);
  CVSDKBase_release(fromFactory);
}

static void colour_converters_report_and_answer_neutral(void) {
  CVSDKObject *platform = CVSDKIOSPlatform_init();
  failureCalls = 0;
  /* The converters are not implemented. Each call reports exactly one failure and answers the
     neutral value: NULL for the text form, 0 for the number. */
  CHECK(CVSDKIOSPlatform_intToHexColor(platform, 0xFF00FF) == NULL);
  CHECK(failureCalls == 1);
  CHECK_TEXT(lastFailure, "An operation is not implemented: Not yet implemented");
  CHECK(CVSDKPlatform_hexToIntHex(platform, "") == 0);
  CHECK(failureCalls == 2);
  CHECK_TEXT(lastFailure, "An operation is not implemented: Not yet implemented");
  /* The library stays usable. */
  CHECK(CVSDKPlatform_name(platform) != NULL);
  CVSDKBase_release(platform);
}

/* ---- a host platform ------------------------------------------------------------------------ */

typedef struct {
  int destroyed;
  int lastColor;
} HostState;

/* Gives a fixed name, as the platform's name member. */
static CVSDKObject *hostName(void *context) {
  (void)context;
  return CVSDKString_initWithUTF8String("HostOS 9.1");
}
static CVSDKObject *hostLangTag(void *context) {
  (void)context;
  return CVSDKString_initWithUTF8String("fi");
}
/* Records the colour it was given. It answers NULL for any negative colour, which lets the test
   see how the library treats a host that answers nothing. */
static CVSDKObject *hostIntToHex(void *context, int32_t color) {
  ((HostState *)context)->lastColor = color;
  return color < 0 ? NULL : CVSDKString_initWithUTF8String("#00FF00");
}
static int32_t hostHexToInt(void *context, const char *hex) {
  (void)context;
  /* Skips the leading '#' and reads the rest as hexadecimal, so "#00FF00" gives 0x00FF00, which is
     65280. */
  return (int32_t)strtol(hex + 1, NULL, 16);
}
static void hostDestroy(void *context) { ((HostState *)context)->destroyed += 1; }

static void host_platform_stands_where_a_platform_is_taken(void) {
  HostState state = {0, 0};
  /* In order: the struct size, the context handed back to every callback, destroy, then name,
     language tag and the two converters. */
  CVSDKPlatformFunctions functions = {
      sizeof(CVSDKPlatformFunctions), &state, hostDestroy, hostName, hostLangTag, hostIntToHex, hostHexToInt};
  CVSDKObject *platform = CVSDKPlatform_initWithFunctions(&functions);
  CHECK(platform != NULL);
  CHECK(CVSDKBase_conformsToProtocol(platform, CVSDKPlatform_protocol()));
  /* A host platform conforms to the protocol but is not of the library's platform class. */
  CHECK(!CVSDKBase_isKindOfClass(platform, CVSDKIOSPlatform_class()));
  CHECK_TEXT(CVSDKPlatform_name(platform), "HostOS 9.1");
  CHECK_TEXT(CVSDKPlatform_langTag(platform), "fi");
  CHECK_TEXT(CVSDKPlatform_intToHexColor(platform, 65280), "#00FF00");
  CHECK(state.lastColor == 65280);
  CHECK(CVSDKPlatform_hexToIntHex(platform, "#00FF00") == 65280);

  failureCalls = 0;
  CHECK(CVSDKPlatform_intToHexColor(platform, -1) == NULL); /* the host answered nothing */
  CHECK(failureCalls == 1);
  CHECK(CVSDKIOSPlatform_name(platform) == NULL); /* not the library's platform */
  CHECK(failureCalls == 2);
  /* A NULL function table is refused: no object comes back and a third failure is counted. */
  CHECK(CVSDKPlatform_initWithFunctions(NULL) == NULL);
  CHECK(failureCalls == 3);

  CVSDKBase_release(platform);
  /* Releasing the only reference runs hostDestroy exactly once. */
  CHECK(state.destroyed == 1);
}

int main(void) {
  /* The handler is installed before any test runs, so every failure the library reports reaches
     recordFailure. */
  CVSDKBase_setFailureHandler_context(recordFailure, NULL);
  RUN(library_platform_answers_the_system_facts);
  RUN(colour_converters_report_and_answer_neutral);
  RUN(host_platform_stands_where_a_platform_is_taken);
  return c_check_result();
}
