/* A minimal check harness for the tests written in C: CHECK records a failure and goes on;
 * each program's main returns c_check_result(). */
#ifndef CVSDK_C_CHECK_H
#define CVSDK_C_CHECK_H

#include <stdio.h>
#include <string.h>

/* Static, so each test program that includes the header keeps its own count, which RUN and
   c_check_result read. */
static int c_check_failures = 0;

#define CHECK(condition)                                                      \
  do {                                                                        \
    if (!(condition)) {                                                       \
      ++c_check_failures;                                                     \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
    }                                                                         \
  } while (0)

/* A NULL actual text counts as a failure and is printed as "(NULL)". The expected text must not be
   NULL, since it goes straight to strcmp. */
#define CHECK_TEXT(actual, expected)                                                       \
  do {                                                                                     \
    const char *c_check_a = (actual);                                                      \
    const char *c_check_e = (expected);                                                    \
    if (!c_check_a || strcmp(c_check_a, c_check_e) != 0) {                                 \
      ++c_check_failures;                                                                  \
      fprintf(stderr, "%s:%d: %s is \"%s\", expected \"%s\"\n", __FILE__, __LINE__, #actual, \
              c_check_a ? c_check_a : "(NULL)", c_check_e);                                \
    }                                                                                      \
  } while (0)

/* Prints ok or FAIL for each test by comparing the failure count before and after it. A failing
   test does not stop the later ones. */
#define RUN(test)                          \
  do {                                     \
    int c_check_before = c_check_failures; \
    test();                                \
    fprintf(stderr, "%s %s\n", c_check_failures == c_check_before ? "ok  " : "FAIL", #test); \
  } while (0)

/* The process exit status: 0 when no check failed, and 1 otherwise. */
static inline int c_check_result(void) { return c_check_failures == 0 ? 0 : 1; }

#endif /* CVSDK_C_CHECK_H */
