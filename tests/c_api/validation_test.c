/* The validation family and the logging set-up through the C interface. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "CVSDK/CVSDK.h"

/* Counts every failed CHECK across all tests; main turns any non-zero count into EXIT_FAILURE.
   checkValidator also uses its address as a marker value for the error slot. */
static int failures = 0;

/* Logs the file, line, current case name and the condition's source text, counts the failure, and
   carries on, so one run reports every failed check. The do/while(0) makes it a single statement
   after an unbraced if. It uses current, which is declared below, and that works because the macro
   only expands where it is used. */
#define CHECK(condition)                                                           \
  do {                                                                             \
    if (!(condition)) {                                                            \
      fprintf(stderr, "%s:%d: %s: check failed: %s\n", __FILE__, __LINE__, current, \
              #condition);                                                         \
      ++failures;                                                                  \
    }                                                                              \
  } while (0)

/* Case name printed by CHECK; each test sets it before its checks. */
static const char *current = "";

/* ---- failure handler capture ---------------------------------------------------------- */

typedef struct Reported {
  /* Handler invocations since the last reset through listen(). */
  int calls;
  /* Member name as reported, cut by snprintf to at most 127 characters and always terminated. */
  char member[128];
  char message[256];
} Reported;

/* Failure handler that the tests install with CVSDKBase_setFailureHandler_context, with context
   pointing at the test's Reported. A NULL member or message is stored as an empty string, so later
   strcmp and strstr calls never get NULL. */
static void recordFailure(void *context, const char *member, CVSDKObject *error) {
  Reported *reported = context;
  const char *message = CVSDKThrowable_message(error);
  ++reported->calls;
  snprintf(reported->member, sizeof reported->member, "%s", member ? member : "");
  snprintf(reported->message, sizeof reported->message, "%s", message ? message : "");
}

/* Returns a zeroed record. Assigning it over a live record resets the count in place while the
   installed handler keeps its address. */
static Reported listen(void) {
  Reported none;
  memset(&none, 0, sizeof none);
  return none;
}

/* ---- validators: outcome, error form and the rule inside ------------------------------ */

typedef CVSDKObject *(*MakeRule)(void);

/* Each builder makes a new rule equal to the one a failing validator should report; checkValidator
   compares it by isEqual and hash, then releases it. */
static CVSDKObject *emptyAbsent(void) { return CVSDKEmptyValueError_initWithValue(NULL); }
static CVSDKObject *emptyEmpty(void) { return CVSDKEmptyValueError_initWithValue(""); }
static CVSDKObject *invalidBlanks(void) { return CVSDKInvalidEmailError_initWithEmail("   "); }
static CVSDKObject *invalidPadded(void) { return CVSDKInvalidEmailError_initWithEmail(" me@mail "); }
/* "Abcde1!" has seven characters, one below the minimum of 8. */
static CVSDKObject *tooShort(void) { return CVSDKMinimumSizeFieldError_initWithValue_minimumSize("Abcde1!", 8); }
/* Five 12-character groups plus "x" make 61 characters, one above the limit of 60. */
static CVSDKObject *tooLong(void) {
  return CVSDKMaximumSizeFieldError_initWithValue_maxValue(
      "Abcdefghij1!Abcdefghij1!Abcdefghij1!Abcdefghij1!Abcdefghij1!x", 60);
}
/* "abcdefgh" meets the length of {8,} but has no digit, no capital and none of the listed symbols,
   so the lookaheads fail. */
static CVSDKObject *breaksPattern(void) {
  return CVSDKAllowedCharactersError_initWithValue_allowedChars(
      "abcdefgh", "^(?=.*[0-9])(?=.*[a-z])(?=.*[A-Z])(?=.*[!@#$%^&*()]).{8,}$");
}
/* The original is "" rather than NULL because the case that passes a NULL original expects it to
   show up as an empty string. */
static CVSDKObject *notSame(void) { return CVSDKSameValueError_initWithOriginalValue_value("", "x"); }

typedef struct ValidatorCase {
  const char *name;
  CVSDKObject *validator;     /* owned by the case */
  MakeRule expected;          /* NULL: valid */
  /* Class the reported rule must belong to; unused when expected is NULL. */
  const CVSDKClass *(*expectedClass)(void);
  const char *text;           /* text form of the rule */
} ValidatorCase;

/* Puts a marker in the error slot so a valid result can be shown to leave the slot alone. For a
   failing case it checks the wrapper error (library domain, code 0, no localized description, an
   origin entry present) and the rule inside it: expected class and a UiError, equal and hash-equal
   to a newly built rule, matching text, and invalid by its own check. */
static void checkValidator(const ValidatorCase *c) {
  CVSDKObject *sentinel = (CVSDKObject *)&failures; /* never a real object */
  CVSDKObject *error = sentinel;
  const bool valid = CVSDKUiErrorValidator_validateAndReturnError(c->validator, &error);
  current = c->name;
  if (!c->expected) {
    CHECK(valid);
    CHECK(error == sentinel); /* left alone */
    /* A second call with no error slot must also pass, so a valid answer needs no slot and does
       not change from one call to the next. */
    CHECK(CVSDKUiErrorValidator_validateAndReturnError(c->validator, NULL));
    return;
  }
  CHECK(!valid);
  CHECK(error != sentinel && error != NULL);
  /* Stops before using either the marker or NULL as an object; the CHECK above has already counted
     the failure. */
  if (error == sentinel || error == NULL) return;
  CHECK(CVSDKBase_isKindOfClass(error, CVSDKError_class()));
  CHECK(strcmp(CVSDKError_domain(error), CVSDKErrorDomain) == 0);
  CHECK(CVSDKError_code(error) == 0);
  CHECK(CVSDKMutableDictionary_objectForTextKey(CVSDKError_userInfo(error), CVSDKLocalizedDescriptionKey) == NULL);
  CHECK(CVSDKMutableDictionary_objectForTextKey(CVSDKError_userInfo(error), CVSDKErrorOriginKey) != NULL);

  CVSDKObject *rule = CVSDKError_sdkException(error);
  CVSDKObject *fresh = c->expected();
  CHECK(rule != NULL);
  CHECK(CVSDKBase_isKindOfClass(rule, c->expectedClass()));
  CHECK(CVSDKBase_isKindOfClass(rule, CVSDKUiError_class()));
  /* Rules compare by value, so equal rules must also hash alike. */
  CHECK(CVSDKBase_isEqual(rule, fresh));
  CHECK(CVSDKBase_hash(rule) == CVSDKBase_hash(fresh));
  /* The expected texts show password values as **** while email values keep their exact padding. */
  CHECK(strcmp(CVSDKBase_description(rule), c->text) == 0);
  CHECK(!CVSDKUiError_isValid(rule));
  CVSDKBase_release(fresh);
  CVSDKBase_release(error);

  /* A NULL error pointer is allowed. */
  CHECK(!CVSDKUiErrorValidator_validateAndReturnError(c->validator, NULL));
}

/* Builds the 13 validators inside the table, runs checkValidator on each, then releases it. Some
   cases pin down edge behaviour: an email with spaces around it passes, yet a padded invalid email
   keeps its spaces in the rule; a NULL original password is reported as ""; and a name of one
   blank passes while a NULL name fails. */
static void testValidators(void) {
  ValidatorCase cases[] = {
      {"email absent", CVSDKEmailValidator_initWithEmail(NULL), emptyAbsent, CVSDKEmptyValueError_class,
       "EmptyValueError(value=null)"},
      {"email empty", CVSDKEmailValidator_initWithEmail(""), emptyEmpty, CVSDKEmptyValueError_class,
       "EmptyValueError(value=)"},
      {"email blanks", CVSDKEmailValidator_initWithEmail("   "), invalidBlanks, CVSDKInvalidEmailError_class,
       "InvalidEmailError(email=   )"},
      {"email untrimmed in the rule", CVSDKEmailValidator_initWithEmail(" me@mail "), invalidPadded,
       CVSDKInvalidEmailError_class, "InvalidEmailError(email= me@mail )"},
      {"email valid", CVSDKEmailValidator_initWithEmail("  me@mail.example "), NULL, NULL, NULL},
      {"password seven", CVSDKPasswordValidator_initWithPassword("Abcde1!"), tooShort,
       CVSDKMinimumSizeFieldError_class, "MinimumSizeFieldError(value=****, minimumSize=8)"},
      {"password sixty-one",
       CVSDKPasswordValidator_initWithPassword("Abcdefghij1!Abcdefghij1!Abcdefghij1!Abcdefghij1!Abcdefghij1!x"),
       tooLong, CVSDKMaximumSizeFieldError_class,
       "MaximumSizeFieldError(value=****, maxValue=60)"},
      {"password pattern", CVSDKPasswordValidator_initWithPassword("abcdefgh"), breaksPattern,
       CVSDKAllowedCharactersError_class,
       "AllowedCharactersError(value=****, "
       "allowedChars=^(?=.*[0-9])(?=.*[a-z])(?=.*[A-Z])(?=.*[!@#$%^&*()]).{8,}$)"},
      {"password valid", CVSDKPasswordValidator_initWithPassword("Abcde1!x"), NULL, NULL, NULL},
      {"same absent original", CVSDKSamePasswordValidator_initWithOriginalValue_password(NULL, "x"), notSame,
       CVSDKSameValueError_class, "SameValueError(originalValue=, value=****)"},
      {"same valid", CVSDKSamePasswordValidator_initWithOriginalValue_password("pw", "pw"), NULL, NULL, NULL},
      {"name absent", CVSDKNameValidator_initWithName(NULL), emptyAbsent, CVSDKEmptyValueError_class,
       "EmptyValueError(value=null)"},
      {"name blank", CVSDKNameValidator_initWithName(" "), NULL, NULL, NULL},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    current = cases[i].name;
    CHECK(cases[i].validator != NULL);
    CHECK(CVSDKBase_conformsToProtocol(cases[i].validator, CVSDKUiErrorValidator_protocol()));
    /* checkValidator runs only on a validator that was built; the failed CHECK above already
       records a missing one. */
    if (cases[i].validator) checkValidator(&cases[i]);
    CVSDKBase_release(cases[i].validator);
  }
}

/* Validators also compare by value: two built with the same password are equal with equal hashes.
   Copying with a NULL password gives an unequal one that describes itself as null, while a set
   password is shown as ****. */
static void testValidatorValues(void) {
  current = "validator values";
  CVSDKObject *a = CVSDKPasswordValidator_initWithPassword("secret");
  CVSDKObject *b = CVSDKPasswordValidator_initWithPassword("secret");
  CVSDKObject *absent = CVSDKPasswordValidator_doCopyPassword(a, NULL);
  CHECK(CVSDKBase_isEqual(a, b));
  CHECK(CVSDKBase_hash(a) == CVSDKBase_hash(b));
  CHECK(!CVSDKBase_isEqual(a, absent));
  CHECK(strcmp(CVSDKBase_description(absent), "PasswordValidator(password=null)") == 0);
  CHECK(strcmp(CVSDKBase_description(a), "PasswordValidator(password=****)") == 0); /* masked */

  /* Each class's own member refuses another class's object, and sets the error for it. */
  CVSDKObject *email = CVSDKEmailValidator_initWithEmail("x");
  CVSDKObject *error = NULL;
  /* The password validator's own member is given an email validator: it returns false and still
     fills the error with a wrapped rule. */
  CHECK(!CVSDKPasswordValidator_validateAndReturnError(email, &error));
  CHECK(error != NULL && CVSDKError_sdkException(error) != NULL);
  CVSDKBase_release(error);
  CVSDKBase_release(email);
  CVSDKBase_release(absent);
  CVSDKBase_release(b);
  CVSDKBase_release(a);
}

/* ---- the rules themselves ------------------------------------------------------------- */

static void testRules(void) {
  /* The handler stays installed for the whole test, and each phase checks how many failures have
     been reported so far. */
  Reported reported = listen();
  CVSDKBase_setFailureHandler_context(recordFailure, &reported);

  current = "rules";
  /* A single space counts as not empty for this rule, which fits the "name blank" validator case
     passing. */
  CVSDKObject *empty = CVSDKEmptyValueError_initWithValue(" ");
  CHECK(CVSDKEmptyValueError_isValid(empty));
  CHECK(CVSDKUiError_isValid(empty));
  CHECK(CVSDKBase_isKindOfClass(empty, CVSDKException_class()));
  /* Copying with a NULL value makes the rule invalid, and with no value its hash is 0. */
  CVSDKObject *copied = CVSDKEmptyValueError_doCopyValue(empty, NULL);
  CHECK(!CVSDKEmptyValueError_isValid(copied));
  CHECK(CVSDKBase_hash(copied) == 0);

  CVSDKObject *max = CVSDKMaximumSizeFieldError_initWithValue_maxValue("abc", 60);
  CHECK(strcmp(CVSDKBase_description(max), "MaximumSizeFieldError(value=abc, maxValue=60)") == 0);
  CHECK(CVSDKMaximumSizeFieldError_isValid(max));
  /* Built without a message, so the throwable message is NULL. */
  CHECK(CVSDKThrowable_message(max) == NULL);
  CVSDKObject *maxAbsent = CVSDKMaximumSizeFieldError_doCopyValue_maxValue(max, NULL, 60);
  /* With the value NULL and maxValue 60 the hash is 60, so the limit alone makes up the hash here. */
  CHECK(CVSDKBase_hash(maxAbsent) == 60);

  /* Same fields, different rule: not equal. */
  CVSDKObject *emptyAbc = CVSDKEmptyValueError_initWithValue("abc");
  CVSDKObject *emailAbc = CVSDKInvalidEmailError_initWithEmail("abc");
  /* Same field value "abc" but different rule classes, so the two are not equal. */
  CHECK(!CVSDKBase_isEqual(emptyAbc, emailAbc));
  CVSDKObject *email = CVSDKInvalidEmailError_doCopyEmail(emailAbc, "a@b.c");
  CHECK(CVSDKInvalidEmailError_isValid(email));
  CVSDKBase_release(email);

  CVSDKObject *same = CVSDKSameValueError_initWithOriginalValue_value("abc", "abc");
  CHECK(CVSDKSameValueError_isValid(same));
  CVSDKObject *sameOther = CVSDKSameValueError_doCopyOriginalValue_value(same, "abc", "ABC");
  /* "abc" against "ABC" is invalid, so the comparison is case-sensitive. */
  CHECK(!CVSDKSameValueError_isValid(sameOther));

  CVSDKObject *text = CVSDKString_initWithUTF8String("");
  /* An empty string object is still an object, so this rule is valid; only the copy holding NULL
     fails. */
  CVSDKObject *notNull = CVSDKNotNullObjectError_initWithValue(text);
  CVSDKObject *nullValue = CVSDKNotNullObjectError_doCopyValue(notNull, NULL);
  CHECK(CVSDKNotNullObjectError_isValid(notNull));
  CHECK(!CVSDKNotNullObjectError_isValid(nullValue));
  CHECK(strcmp(CVSDKBase_description(nullValue), "NotNullObjectError(value=null)") == 0);

  /* A NULL value with a minimum of 1 is simply invalid and is not reported as a failure, which is
     why the count is still 0 below. */
  CVSDKObject *min = CVSDKMinimumSizeFieldError_initWithValue_minimumSize(NULL, 1);
  CHECK(!CVSDKMinimumSizeFieldError_isValid(min));
  CHECK(reported.calls == 0);

  /* A rule asked through another rule's member fails through the handler. */
  CHECK(!CVSDKMinimumSizeFieldError_isValid(max));
  /* A MaximumSizeFieldError given to the MinimumSizeFieldError member answers false and reports
     once, naming that member. */
  CHECK(reported.calls == 1);
  CHECK(strcmp(reported.member, "CVSDKMinimumSizeFieldError_isValid") == 0);

  /* An expression that is not valid: made without complaint, each check reports the engine's
   * syntax error. */
  reported = listen();
  /* "(ab" leaves a group open, yet construction succeeds; only each later check fails. */
  CVSDKObject *broken = CVSDKAllowedCharactersError_initWithValue_allowedChars("abc", "(ab");
  CHECK(broken != NULL);
  CHECK(!CVSDKAllowedCharactersError_isValid(broken));
  CHECK(!CVSDKUiError_isValid(broken));
  /* One report for each of the two isValid calls, with the regex engine's own error text in the
     message. */
  CHECK(reported.calls == 2);
  CHECK(strstr(reported.message, "missing closing parenthesis") != NULL);

  /* A required text that is NULL fails the initialiser. */
  reported = listen();
  /* Unlike the SamePasswordValidator, which accepted a NULL original, this rule initialiser
     refuses NULL and returns NULL. */
  CHECK(CVSDKSameValueError_initWithOriginalValue_value(NULL, "x") == NULL);
  CHECK(CVSDKAllowedCharactersError_initWithValue_allowedChars("x", NULL) == NULL);
  CHECK(reported.calls == 2);

  /* The handler is removed before reported goes out of scope, since the handler still holds its
     address. */
  CVSDKBase_setFailureHandler_context(NULL, NULL);
  CVSDKBase_release(broken);
  CVSDKBase_release(min);
  CVSDKBase_release(nullValue);
  CVSDKBase_release(notNull);
  CVSDKBase_release(text);
  CVSDKBase_release(sameOther);
  CVSDKBase_release(same);
  CVSDKBase_release(emailAbc);
  CVSDKBase_release(emptyAbc);
  CVSDKBase_release(maxAbsent);
  CVSDKBase_release(max);
  CVSDKBase_release(copied);
  CVSDKBase_release(empty);
}

/* ---- rules and validators of the host's own ------------------------------------------- */

static int destroyed = 0;
/* Destroy callback of both host rules; the test checks the count after releasing them. */
static void countDestroy(void *context) {
  (void)context;
  ++destroyed;
}
static bool alwaysValid(void *context) {
  (void)context;
  return true;
}

static void testHostRule(void) {
  Reported reported = listen();
  CVSDKBase_setFailureHandler_context(recordFailure, &reported);
  current = "host rule";

  /* With no validity callback the rule is abstract: isValid answers false and reports, with the
     given name "MyRule" in the message. */
  CVSDKUiErrorFunctions abstract = {sizeof(CVSDKUiErrorFunctions), NULL, countDestroy, NULL, "MyRule"};
  CVSDKObject *rule = CVSDKUiError_initWithFunctions(&abstract);
  CHECK(rule != NULL);
  CHECK(CVSDKBase_isKindOfClass(rule, CVSDKUiError_class()));
  CHECK(!CVSDKUiError_isValid(rule));
  CHECK(reported.calls == 1);
  CHECK(strcmp(reported.message, "[MyRule isValid] is abstract") == 0);

  /* This one supplies alwaysValid and no name, and is built with the message "why" and no cause. */
  CVSDKUiErrorFunctions concrete = {sizeof(CVSDKUiErrorFunctions), NULL, countDestroy, alwaysValid, NULL};
  CVSDKObject *valid = CVSDKUiError_initWithFunctions_message_cause(&concrete, "why", NULL);
  CHECK(CVSDKUiError_isValid(valid));
  CHECK(strcmp(CVSDKThrowable_message(valid), "why") == 0);
  /* Still 1: a concrete rule's check reports nothing. */
  CHECK(reported.calls == 1);

  CVSDKBase_setFailureHandler_context(NULL, NULL);
  /* Reset just before the releases so the count covers only these two rules; 2 means each release
     ran a destroy callback. */
  destroyed = 0;
  CVSDKBase_release(rule);
  CVSDKBase_release(valid);
  CHECK(destroyed == 2);
}

/* State that hostValidate reads through its context pointer; the test changes answer and error
   between calls. */
typedef struct HostValidator {
  bool answer;
  CVSDKObject *error; /* handed over (retained) on each false answer */
} HostValidator;

/* On a false answer it hands the caller its own retained reference, so the test's reference stays
   valid after the caller releases. On true it leaves the slot untouched. */
static bool hostValidate(void *context, CVSDKObject **error) {
  HostValidator *self = context;
  if (!self->answer) *error = CVSDKBase_retain(self->error);
  return self->answer;
}

static void testHostValidator(void) {
  current = "host validator";
  HostValidator state = {true, NULL};
  CVSDKUiErrorValidatorFunctions functions = {sizeof(CVSDKUiErrorValidatorFunctions), &state, NULL, hostValidate};
  CVSDKObject *validator = CVSDKUiErrorValidator_initWithFunctions(&functions);
  CHECK(validator != NULL);
  CHECK(CVSDKBase_conformsToProtocol(validator, CVSDKUiErrorValidator_protocol()));
  CVSDKObject *error = NULL;
  CHECK(CVSDKUiErrorValidator_validateAndReturnError(validator, &error));
  /* Still NULL because hostValidate writes the slot only on a false answer. */
  CHECK(error == NULL);

  /* The host's own error comes back as the host's own object. */
  state.answer = false;
  state.error = CVSDKError_initWithDomain_code_userInfo("host.domain", 7, NULL);
  CHECK(!CVSDKUiErrorValidator_validateAndReturnError(validator, &error));
  /* The host's error comes back as the same pointer, not wrapped again. */
  CHECK(error == state.error);
  /* Two releases: one for the retain in hostValidate, one for the creation. */
  CVSDKBase_release(error);
  CVSDKBase_release(state.error);

  /* An error a library validator made gives back the very same rule. */
  CVSDKObject *email = CVSDKEmailValidator_initWithEmail("nope");
  CVSDKObject *libraryError = NULL;
  CHECK(!CVSDKEmailValidator_validateAndReturnError(email, &libraryError));
  /* The host validator now hands back an error that a library validator made. */
  state.error = libraryError;
  error = NULL;
  CHECK(!CVSDKUiErrorValidator_validateAndReturnError(validator, &error));
  /* The returned error is compared by the rule it wraps, which must be the very same rule pointer. */
  CHECK(error != NULL && CVSDKError_sdkException(error) == CVSDKError_sdkException(libraryError));
  CVSDKBase_release(error);
  CVSDKBase_release(libraryError);
  CVSDKBase_release(email);
  CVSDKBase_release(validator);
}

/* ---- the logging set-up --------------------------------------------------------------- */

static void testSdkLogger(void) {
  Reported reported = listen();
  CVSDKBase_setFailureHandler_context(recordFailure, &reported);
  current = "sdk logger";
  /* shared and sdkLogger must return the same instance. */
  CVSDKObject *logger = CVSDKSdkLogger_shared();
  CHECK(logger != NULL);
  CHECK(logger == CVSDKSdkLogger_sdkLogger());
  CHECK(CVSDKBase_isKindOfClass(logger, CVSDKSdkLogger_class()));
  /* Turning debug off and on reports nothing; only the NULL receiver below causes a report, naming
     the member. */
  CVSDKSdkLogger_setUpLoggerIsDebugEnabled(logger, false);
  CVSDKSdkLogger_setUpLoggerIsDebugEnabled(logger, true);
  CHECK(reported.calls == 0);
  CVSDKSdkLogger_setUpLoggerIsDebugEnabled(NULL, true);
  CHECK(reported.calls == 1);
  CHECK(strcmp(reported.member, "CVSDKSdkLogger_setUpLoggerIsDebugEnabled") == 0);
  CVSDKBase_setFailureHandler_context(NULL, NULL);
}

/* Each test that installs a failure handler removes it before returning, so later tests start
   without one. The exit status depends only on the failure count. */
int main(void) {
  testValidators();
  testValidatorValues();
  testRules();
  testHostRule();
  testHostValidator();
  testSdkLogger();
  if (failures) fprintf(stderr, "%d check(s) failed\n", failures);
  return failures ? EXIT_FAILURE : EXIT_SUCCESS;
}
