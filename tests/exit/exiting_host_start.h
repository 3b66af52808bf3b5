/* Starts the library as CVSDKSetupDi_doInitContainer does, with the backend client aimed at
 * `baseUrl` instead of the address built into the library, so that the test backend can listen
 * on a free port. */
#ifndef CORVANTA_TESTS_EXIT_EXITING_HOST_START_H
#define CORVANTA_TESTS_EXIT_EXITING_HOST_START_H

#ifdef __cplusplus
extern "C" {
#endif

void exitingHostStartLibrary(const char *baseUrl);

#ifdef __cplusplus
}
#endif

#endif
