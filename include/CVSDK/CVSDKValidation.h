/* Input validation and the logging set-up.
 *
 * CVSDKUiError and its seven subclasses are the form rules: each holds the input it judges and
 * answers isValid. They are errors (CVSDKException below CVSDKThrowable): a validator that
 * fails hands the failing rule to the host inside a CVSDKError, under CVSDKExceptionKey, and
 * the host tells which rule failed by its class (CVSDKBase_isKindOfClass) and its text form
 * (CVSDKBase_description, e.g. "MaximumSizeFieldError(value=abc, maxValue=60)"). The fields
 * are seen only in the text form, where a password is shown as "****" (the rules that the
 * password validators raise, and those two validators themselves). Equality and hash
 * (CVSDKBase_isEqual, CVSDKBase_hash) are over the type and every field.
 *
 * The four validators adopt CVSDKUiErrorValidator. validateAndReturnError answers true when
 * the input is valid and leaves *error alone; otherwise false, with *error (when `error` is
 * not NULL) set to an owned CVSDKError: domain CVSDKErrorDomain, code 0, the failing rule
 * under CVSDKExceptionKey and no localized description (a rule has no message).
 *
 * CVSDKSdkLogger chooses where the library's log goes: the console with every level
 * (debug logging), or the crash reporter's log with the console off. */
#ifndef CVSDK_VALIDATION_H
#define CVSDK_VALIDATION_H

#include "CVSDKBase.h"

CVSDK_EXTERN_C_BEGIN
CVSDK_ASSUME_NONNULL_BEGIN

/* ---- CVSDKUiError: the abstract rule ------------------------------------------------------
 * A rule of the host's own is made from a function table. `isValid` may be NULL: the class
 * is abstract, and asking such a rule reports "[<className> isValid] is abstract" to the
 * failure handler and answers false. `className` (copied; NULL: "CVSDKUiError") names the
 * host's class in that report and in the text form. */

CVSDK_EXPORT const CVSDKClass *CVSDKUiError_class(void);

typedef struct CVSDKUiErrorFunctions {
  size_t size; /* sizeof(CVSDKUiErrorFunctions); see "Host function tables" in CVSDKBase.h */
  void *CVSDK_NULLABLE context;
  void (*CVSDK_NULLABLE destroy)(void *CVSDK_NULLABLE context); /* may be NULL; runs once when the rule goes */
  bool (*CVSDK_NULLABLE isValid)(void *CVSDK_NULLABLE context); /* may be NULL (abstract) */
  const char *CVSDK_NULLABLE className;          /* may be NULL */
} CVSDKUiErrorFunctions;

/* Owned. The message (NULL: none) and cause (NULL: none) are those of CVSDKException. */
CVSDK_EXPORT CVSDKObject *CVSDKUiError_initWithFunctions(const CVSDKUiErrorFunctions *functions);
CVSDK_EXPORT CVSDKObject *CVSDKUiError_initWithFunctions_message_cause(
    const CVSDKUiErrorFunctions *functions, const char *CVSDK_NULLABLE message, CVSDKObject *CVSDK_NULLABLE cause);

/* Whether the rule holds, for any CVSDKUiError. A failure (an abstract host rule, an
 * AllowedCharactersError whose expression is not valid) goes to the failure handler and
 * answers false. */
CVSDK_EXPORT bool CVSDKUiError_isValid(CVSDKObject *error);

/* ---- The seven rules ----------------------------------------------------------------------
 * init... and doCopy... answer owned references; doCopy takes every field anew. Texts that
 * may be absent take NULL; `originalValue` and `allowedChars` require a text (NULL fails the
 * call through the failure handler). <Class>_isValid accepts only its own class. */

/* Valid when the value is present and not empty (not trimmed: blanks are a value). */
CVSDK_EXPORT const CVSDKClass *CVSDKEmptyValueError_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKEmptyValueError_initWithValue(const char *CVSDK_NULLABLE value);
CVSDK_EXPORT CVSDKObject *CVSDKEmptyValueError_doCopyValue(CVSDKObject *self, const char *CVSDK_NULLABLE value);
CVSDK_EXPORT bool CVSDKEmptyValueError_isValid(CVSDKObject *self);

/* Valid when the e-mail, trimmed of blanks, is an address (NULL counts as empty). */
CVSDK_EXPORT const CVSDKClass *CVSDKInvalidEmailError_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKInvalidEmailError_initWithEmail(const char *CVSDK_NULLABLE email);
CVSDK_EXPORT CVSDKObject *CVSDKInvalidEmailError_doCopyEmail(CVSDKObject *self, const char *CVSDK_NULLABLE email);
CVSDK_EXPORT bool CVSDKInvalidEmailError_isValid(CVSDKObject *self);

/* Valid when the value has at most `maxValue` UTF-16 code units (NULL: 0). */
CVSDK_EXPORT const CVSDKClass *CVSDKMaximumSizeFieldError_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKMaximumSizeFieldError_initWithValue_maxValue(const char *CVSDK_NULLABLE value,
                                                                            int32_t maxValue);
CVSDK_EXPORT CVSDKObject *CVSDKMaximumSizeFieldError_doCopyValue_maxValue(CVSDKObject *self,
                                                                          const char *CVSDK_NULLABLE value,
                                                                          int32_t maxValue);
CVSDK_EXPORT bool CVSDKMaximumSizeFieldError_isValid(CVSDKObject *self);

/* Valid when the value has at least `minimumSize` UTF-16 code units (NULL: 0). */
CVSDK_EXPORT const CVSDKClass *CVSDKMinimumSizeFieldError_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKMinimumSizeFieldError_initWithValue_minimumSize(const char *CVSDK_NULLABLE value,
                                                                               int32_t minimumSize);
CVSDK_EXPORT CVSDKObject *CVSDKMinimumSizeFieldError_doCopyValue_minimumSize(CVSDKObject *self,
                                                                             const char *CVSDK_NULLABLE value,
                                                                             int32_t minimumSize);
CVSDK_EXPORT bool CVSDKMinimumSizeFieldError_isValid(CVSDKObject *self);

/* Valid when the value, trimmed of blanks (NULL counts as empty), matches the regular
 * expression `allowedChars` as a whole. An expression that is not valid is accepted here;
 * isValid then reports the expression engine's syntax error and answers false. */
CVSDK_EXPORT const CVSDKClass *CVSDKAllowedCharactersError_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKAllowedCharactersError_initWithValue_allowedChars(
    const char *CVSDK_NULLABLE value, const char *allowedChars);
CVSDK_EXPORT CVSDKObject *CVSDKAllowedCharactersError_doCopyValue_allowedChars(
    CVSDKObject *self, const char *CVSDK_NULLABLE value, const char *allowedChars);
CVSDK_EXPORT bool CVSDKAllowedCharactersError_isValid(CVSDKObject *self);

/* Valid when the value is present and equal to `originalValue` (exact, case-sensitive). */
CVSDK_EXPORT const CVSDKClass *CVSDKSameValueError_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKSameValueError_initWithOriginalValue_value(const char *originalValue,
                                                                          const char *CVSDK_NULLABLE value);
CVSDK_EXPORT CVSDKObject *CVSDKSameValueError_doCopyOriginalValue_value(CVSDKObject *self,
                                                                        const char *originalValue,
                                                                        const char *CVSDK_NULLABLE value);
CVSDK_EXPORT bool CVSDKSameValueError_isValid(CVSDKObject *self);

/* Valid when the value (any object) is present; compared, hashed and printed by the object's
 * own operations. */
CVSDK_EXPORT const CVSDKClass *CVSDKNotNullObjectError_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKNotNullObjectError_initWithValue(CVSDKObject *CVSDK_NULLABLE value);
CVSDK_EXPORT CVSDKObject *CVSDKNotNullObjectError_doCopyValue(CVSDKObject *self, CVSDKObject *CVSDK_NULLABLE value);
CVSDK_EXPORT bool CVSDKNotNullObjectError_isValid(CVSDKObject *self);

/* ---- CVSDKUiErrorValidator ----------------------------------------------------------------
 * Any object adopting the protocol: the four validators below or a validator of the host's
 * own, made from a function table. When the library asks a host validator, it passes an
 * error pointer of its own: true is a normal return; false raises the error the host set
 * (an owned reference handed to the library), taken in by the inbound rule of CVSDKErrors.h:
 * a CVSDKError that a library validator made gives back the very same rule. */

CVSDK_EXPORT const CVSDKClass *CVSDKUiErrorValidator_protocol(void);
CVSDK_EXPORT bool CVSDKUiErrorValidator_validateAndReturnError(CVSDKObject *validator,
                                                               CVSDKObject *CVSDK_NULLABLE *CVSDK_NULLABLE error);

typedef struct CVSDKUiErrorValidatorFunctions {
  size_t size; /* sizeof(CVSDKUiErrorValidatorFunctions); see "Host function tables" in CVSDKBase.h */
  void *CVSDK_NULLABLE context;
  void (*CVSDK_NULLABLE destroy)(void *CVSDK_NULLABLE context); /* may be NULL; runs once when the validator goes */
  bool (*validateAndReturnError)(void *CVSDK_NULLABLE context, CVSDKObject *CVSDK_NULLABLE *CVSDK_NULLABLE error); /* required */
} CVSDKUiErrorValidatorFunctions;
/* The table is copied. Owned. */
CVSDK_EXPORT CVSDKObject *CVSDKUiErrorValidator_initWithFunctions(
    const CVSDKUiErrorValidatorFunctions *functions);

/* ---- The four validators: values over their inputs (NULL for an absent text) ------------ */

/* EmptyValueError, then InvalidEmailError. */
CVSDK_EXPORT const CVSDKClass *CVSDKEmailValidator_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKEmailValidator_initWithEmail(const char *CVSDK_NULLABLE email);
CVSDK_EXPORT CVSDKObject *CVSDKEmailValidator_doCopyEmail(CVSDKObject *self, const char *CVSDK_NULLABLE email);
CVSDK_EXPORT bool CVSDKEmailValidator_validateAndReturnError(CVSDKObject *self, CVSDKObject *CVSDK_NULLABLE *CVSDK_NULLABLE error);

/* EmptyValueError, MinimumSizeFieldError (8), MaximumSizeFieldError (60) in UTF-16 code
 * units, then AllowedCharactersError with the password expression. */
CVSDK_EXPORT const CVSDKClass *CVSDKPasswordValidator_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKPasswordValidator_initWithPassword(const char *CVSDK_NULLABLE password);
CVSDK_EXPORT CVSDKObject *CVSDKPasswordValidator_doCopyPassword(CVSDKObject *self,
                                                                const char *CVSDK_NULLABLE password);
CVSDK_EXPORT bool CVSDKPasswordValidator_validateAndReturnError(CVSDKObject *self,
                                                                CVSDKObject *CVSDK_NULLABLE *CVSDK_NULLABLE error);

/* SameValueError (an absent originalValue counts as the empty text). */
CVSDK_EXPORT const CVSDKClass *CVSDKSamePasswordValidator_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKSamePasswordValidator_initWithOriginalValue_password(
    const char *CVSDK_NULLABLE originalValue, const char *CVSDK_NULLABLE password);
CVSDK_EXPORT CVSDKObject *CVSDKSamePasswordValidator_doCopyOriginalValue_password(
    CVSDKObject *self, const char *CVSDK_NULLABLE originalValue, const char *CVSDK_NULLABLE password);
CVSDK_EXPORT bool CVSDKSamePasswordValidator_validateAndReturnError(CVSDKObject *self,
                                                                    CVSDKObject *CVSDK_NULLABLE *CVSDK_NULLABLE error);

/* EmptyValueError. */
CVSDK_EXPORT const CVSDKClass *CVSDKNameValidator_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKNameValidator_initWithName(const char *CVSDK_NULLABLE name);
CVSDK_EXPORT CVSDKObject *CVSDKNameValidator_doCopyName(CVSDKObject *self, const char *CVSDK_NULLABLE name);
CVSDK_EXPORT bool CVSDKNameValidator_validateAndReturnError(CVSDKObject *self, CVSDKObject *CVSDK_NULLABLE *CVSDK_NULLABLE error);

/* ---- CVSDKSdkLogger: the logging set-up ---------------------------------------------------
 * One object (lent, never released). setUpLoggerIsDebugEnabled: true turns the console to
 * every level; false adds one crash-reporter logger for the life of the process (each such
 * call adds one more) and turns the console off. */

CVSDK_EXPORT const CVSDKClass *CVSDKSdkLogger_class(void);
CVSDK_EXPORT CVSDKObject *CVSDKSdkLogger_shared(void);
CVSDK_EXPORT CVSDKObject *CVSDKSdkLogger_sdkLogger(void);
CVSDK_EXPORT void CVSDKSdkLogger_setUpLoggerIsDebugEnabled(CVSDKObject *self, bool isDebugEnabled);

CVSDK_ASSUME_NONNULL_END
CVSDK_EXTERN_C_END

#endif /* CVSDK_VALIDATION_H */
