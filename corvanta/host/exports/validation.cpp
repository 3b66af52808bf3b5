// Input validation and the logging set-up: the UiError family, the validators and
// CVSDKSdkLogger.
#include <memory>
#include <optional>
#include <string>

#include "CVSDK/CVSDKValidation.h"
#include "corvanta/core/log/sdk_logger.h"
#include "corvanta/host/block_object.h"
#include "corvanta/host/bridge.h"
#include "corvanta/host/convert.h"
#include "corvanta/ui/error/allowed_characters_error.h"
#include "corvanta/ui/error/empty_value_error.h"
#include "corvanta/ui/error/invalid_email_error.h"
#include "corvanta/ui/error/maximum_size_field_error.h"
#include "corvanta/ui/error/minimum_size_field_error.h"
#include "corvanta/ui/error/not_null_object_error.h"
#include "corvanta/ui/error/same_value_error.h"
#include "corvanta/ui/validators/email_validator.h"
#include "corvanta/ui/validators/name_validator.h"
#include "corvanta/ui/validators/password_validator.h"
#include "corvanta/ui/validators/same_password_validator.h"

using namespace corvanta;
using namespace corvanta::host;

// Exports the validation rules and validators to the host through a C interface, along with one
// shared logger handle. Rules are UiError kinds: the host can create them, copy them with new
// fields and ask isValid. Those entries run in guard, so a failure goes to the failure handler and
// the call answers NULL or false. Validators are exported as value objects, and their
// validateAndReturnError entries go through validateForHost, which turns any thrown error into the
// host's error pointer. A host can also supply its own rule or validator as a function table;
// HostUiError and HostUiErrorValidator wrap that table so library code calls it like a built-in
// one.
CORVANTA_HOST_CLASS(CVSDKUiError, CVSDKException)
CORVANTA_HOST_CLASS(CVSDKEmptyValueError, CVSDKUiError)
CORVANTA_HOST_CLASS(CVSDKInvalidEmailError, CVSDKUiError)
CORVANTA_HOST_CLASS(CVSDKMaximumSizeFieldError, CVSDKUiError)
CORVANTA_HOST_CLASS(CVSDKMinimumSizeFieldError, CVSDKUiError)
CORVANTA_HOST_CLASS(CVSDKAllowedCharactersError, CVSDKUiError)
CORVANTA_HOST_CLASS(CVSDKSameValueError, CVSDKUiError)
CORVANTA_HOST_CLASS(CVSDKNotNullObjectError, CVSDKUiError)

CORVANTA_HOST_PROTOCOL(CVSDKUiErrorValidator)
CORVANTA_HOST_CLASS(CVSDKEmailValidator, CVSDKBase, &CVSDKUiErrorValidator())
CORVANTA_HOST_CLASS(CVSDKPasswordValidator, CVSDKBase, &CVSDKUiErrorValidator())
CORVANTA_HOST_CLASS(CVSDKSamePasswordValidator, CVSDKBase, &CVSDKUiErrorValidator())
CORVANTA_HOST_CLASS(CVSDKNameValidator, CVSDKBase, &CVSDKUiErrorValidator())
CORVANTA_HOST_INTERNAL_CLASS(CVSDKHostUiErrorValidator, CVSDKBase, &CVSDKUiErrorValidator())

CORVANTA_HOST_CLASS(CVSDKSdkLogger, CVSDKBase)

CORVANTA_HOST_ERROR_CLASS(UiError, CVSDKUiError)
CORVANTA_HOST_ERROR_CLASS(EmptyValueError, CVSDKEmptyValueError)
CORVANTA_HOST_ERROR_CLASS(InvalidEmailError, CVSDKInvalidEmailError)
CORVANTA_HOST_ERROR_CLASS(MaximumSizeFieldError, CVSDKMaximumSizeFieldError)
CORVANTA_HOST_ERROR_CLASS(MinimumSizeFieldError, CVSDKMinimumSizeFieldError)
CORVANTA_HOST_ERROR_CLASS(AllowedCharactersError, CVSDKAllowedCharactersError)
CORVANTA_HOST_ERROR_CLASS(SameValueError, CVSDKSameValueError)
CORVANTA_HOST_ERROR_CLASS(NotNullObjectError, CVSDKNotNullObjectError)

namespace corvanta::host {

// Ties each validator value type to the exported class its handles carry, one specialization per
// kind.
template <>
struct HostValue<EmailValidator> {
  static const CVSDKClass& cls() { return cls::CVSDKEmailValidator(); }
};
template <>
struct HostValue<PasswordValidator> {
  static const CVSDKClass& cls() { return cls::CVSDKPasswordValidator(); }
};
template <>
struct HostValue<SamePasswordValidator> {
  static const CVSDKClass& cls() { return cls::CVSDKSamePasswordValidator(); }
};
template <>
struct HostValue<NameValidator> {
  static const CVSDKClass& cls() { return cls::CVSDKNameValidator(); }
};
// The protocol itself travels as a shared object rather than a value; withValidator falls back to
// this form after trying the four value kinds.
template <>
struct HostShared<UiErrorValidator> {
  static const CVSDKClass& cls() { return cls::CVSDKUiErrorValidator(); }
};

}  // namespace corvanta::host

namespace {

// A typed null for guard's fallback. guard deduces R from the fallback, so a bare nullptr would
// make R std::nullptr_t, and the CVSDKObject* each body returns would not convert to it.
constexpr CVSDKObject* kNone = nullptr;

// A rule of the host's own: the host's function answers isValid.
class HostUiError final : public UiError {
 public:
  // The table is shared so that every copy of the rule calls the same host functions and context;
  // className is used in error messages and in qualifiedName.
  HostUiError(std::shared_ptr<HostTable<CVSDKUiErrorFunctions>> table, std::string className,
              std::optional<std::string> message, std::exception_ptr cause)
      : UiError(std::move(message), std::move(cause)),
        table_(std::move(table)),
        className_(std::move(className)) {}

  // isValid is optional in the host's table. Without it the rule counts as abstract and the call
  // throws; for example, a table with no className gives "[CVSDKUiError isValid] is abstract".
  bool isValid() const override {
    if (!(*table_)->isValid) {
      throw UnsupportedOperationException(
          std::optional<std::string>("[" + className_ + " isValid] is abstract"));
    }
    return (*table_)->isValid((*table_)->context);
  }
  // The class is final, so `throw *this` throws a HostUiError copy that shares table_ with this
  // one.
  [[noreturn]] void raise() const override { throw *this; }
  // Answers the host's class name, or "CVSDKUiError" when the host gave none.
  std::string qualifiedName() const override { return className_; }
  // Host rules keep the exception forms: identity, and the name with the message.
  std::string toString() const override { return Throwable::toString(); }
  bool equals(const Throwable& other) const noexcept override { return Throwable::equals(other); }
  std::int32_t hashCode() const noexcept override { return Throwable::hashCode(); }

 private:
  // Shared by the copies that raise throws.
  std::shared_ptr<HostTable<CVSDKUiErrorFunctions>> table_;
  std::string className_;
};

// A validator of the host's own: false raises the error the host set, by the inbound rule.
class HostUiErrorValidator final : public UiErrorValidator {
 public:
  // The host's table is copied into a shared HostTable, so the caller's struct need not outlive
  // the call.
  explicit HostUiErrorValidator(const CVSDKUiErrorValidatorFunctions& functions)
      : table_(std::make_shared<HostTable<CVSDKUiErrorValidatorFunctions>>(functions)) {}

  // The host answers through an out pointer. True ends the call; false must come with an error
  // object, which errorFromHost turns into a library exception that is rethrown to the caller.
  void validate() const override {
    CVSDKObject* answered = nullptr;
    const bool valid = (*table_)->validateAndReturnError((*table_)->context, &answered);
    const Any error = Any::adopt(answered);  // an error set alongside true is dropped
    if (valid) return;
    // Answering false without an error breaks the contract, and the call reports it as
    // IllegalStateException rather than as a rule.
    if (!error) {
      throw IllegalStateException(
          std::optional<std::string>("validateAndReturnError answered false without an error"));
    }
    std::rethrow_exception(errorFromHost(error.get(), "error"));
  }

 private:
  // The function table with its context, used on every validate call.
  std::shared_ptr<HostTable<CVSDKUiErrorValidatorFunctions>> table_;
};

// A single handle stands for the process-wide logger. It holds no state of its own, because
// settings go to SdkLogger::shared().
class SdkLoggerObject final : public CVSDKObject {
 public:
  static SdkLoggerObject& instance() {
    static auto* object = new SdkLoggerObject();  // lives for the process, like the logger
    return *object;
  }
  static const CVSDKClass& exportedClass() { return cls::CVSDKSdkLogger(); }

 private:
  // Private, so instance() is the only way to make one.
  SdkLoggerObject() : CVSDKObject(cls::CVSDKSdkLogger()) { makeImmortal(); }
};

// The rule behind a handle when it is of kind E (exported as `cls`); anything else fails.
template <class E>
const E& ruleOf(CVSDKObject* object, const CVSDKClass& cls, const char* parameter) {
  // The handle must first be a ThrowableObject, and then its throwable must be of kind E. For
  // example, an EmptyValueError handle passed to CVSDKInvalidEmailError_isValid fails, naming
  // CVSDKInvalidEmailError as the expected class.
  auto& handle = as<ThrowableObject>(object, parameter);
  if (const auto* rule = dynamic_cast<const E*>(&handle.throwable())) return *rule;
  throwWrongClass(parameter, cls, *object);
}

// detach passes the new handle's reference out to the host.
CVSDKObject* ruleToHost(std::exception_ptr rule) { return throwableToHost(std::move(rule)).detach(); }

// Answers the validator's outcome; every failure sets the error pointer, which a valid value
// leaves alone.
template <class Validate>
bool validateForHost(CVSDKObject** error, Validate&& validate) noexcept {
  // Any exception, not only a rule, is caught and given to failThroughErrorPointer, and its answer
  // becomes the result.
  try {
    std::forward<Validate>(validate)();
    return true;
  } catch (...) {
    return failThroughErrorPointer(error, "validateAndReturnError");
  }
}

// The validator behind any handle that adopts CVSDKUiErrorValidator, for the call.
template <class Run>
void withValidator(CVSDKObject* object, Run&& run) {
  // NULL fails first. The four value kinds are matched by their exact ValueObject wrapper; any
  // other handle, including one made by CVSDKUiErrorValidator_initWithFunctions, must be a shared
  // UiErrorValidator, or sharedFromHost fails the call.
  if (!object) throwNullParameter("validator");
  if (auto* v = dynamic_cast<ValueObject<EmailValidator>*>(object)) return run(v->value());
  if (auto* v = dynamic_cast<ValueObject<PasswordValidator>*>(object)) return run(v->value());
  if (auto* v = dynamic_cast<ValueObject<SamePasswordValidator>*>(object)) return run(v->value());
  if (auto* v = dynamic_cast<ValueObject<NameValidator>*>(object)) return run(v->value());
  // The shared pointer is held across run, so the validator lives through the call.
  const std::shared_ptr<UiErrorValidator> shared = sharedFromHost<UiErrorValidator>(object, "validator");
  run(*shared);
}

// A rule of the host's own; a failure is reported under the init the host called.
CVSDKObject* hostRule(const char* member, const CVSDKUiErrorFunctions* functions, const char* message,
                      CVSDKObject* cause) {
  // Runs on a copy of the host's table. A NULL className falls back to "CVSDKUiError", and a NULL
  // cause means the rule has no cause.
  return initFromHostTable(member, functions, [&](const CVSDKUiErrorFunctions& functionsCopy) {
    std::string className =
        functionsCopy.className ? textFromHost(functionsCopy.className, "className") : "CVSDKUiError";
    std::exception_ptr causeError = cause ? throwableFromHost(cause, "cause") : nullptr;
    auto table = std::make_shared<HostTable<CVSDKUiErrorFunctions>>(functionsCopy);
    return ruleToHost(makeError<HostUiError>(std::move(table), std::move(className),
                                             optionalTextFromHost(message), std::move(causeError)));
  });
}

}  // namespace

extern "C" {

// ---- CVSDKUiError ----------------------------------------------------------------------------

CVSDK_EXPORT CVSDKObject* CVSDKUiError_initWithFunctions_message_cause(const CVSDKUiErrorFunctions* functions,
                                                                       const char* message,
                                                                       CVSDKObject* cause) {
  return hostRule(__func__, functions, message, cause);
}

CVSDK_EXPORT CVSDKObject* CVSDKUiError_initWithFunctions(const CVSDKUiErrorFunctions* functions) {
  // The short form passes no message and no cause.
  return hostRule(__func__, functions, nullptr, nullptr);
}

CVSDK_EXPORT bool CVSDKUiError_isValid(CVSDKObject* error) {
  // ruleOf<UiError> accepts every rule kind, host rules included, because each derives from
  // UiError; on failure guard reports the error and answers false.
  return guard(__func__, false,
               [&] { return ruleOf<UiError>(error, cls::CVSDKUiError(), "error").isValid(); });
}

// ---- the seven rules -------------------------------------------------------------------------

#define CORVANTA_HOST_RULE_IS_VALID(Kind)                                                                    \
  CVSDK_EXPORT bool CVSDK##Kind##_isValid(CVSDKObject* self) {                                               \
    return guard(__func__, false, [&] { return ruleOf<Kind>(self, cls::CVSDK##Kind(), "self").isValid(); }); \
  }

// The value is optional text; on any failure guard answers NULL.
CVSDK_EXPORT CVSDKObject* CVSDKEmptyValueError_initWithValue(const char* value) {
  return guard(__func__, kNone,
               [&] { return ruleToHost(makeError<EmptyValueError>(optionalTextFromHost(value))); });
}
CVSDK_EXPORT CVSDKObject* CVSDKEmptyValueError_doCopyValue(CVSDKObject* self, const char* value) {
  return guard(__func__, kNone, [&] {
    const auto& rule = ruleOf<EmptyValueError>(self, cls::CVSDKEmptyValueError(), "self");
    // copy is const, so the original rule is untouched and the host gets a second, independent
    // handle.
    return ruleToHost(std::make_exception_ptr(rule.copy(optionalTextFromHost(value))));
  });
}
// Each kind's isValid checks the handle against that kind's exported class, not just against
// UiError.
CORVANTA_HOST_RULE_IS_VALID(EmptyValueError)

CVSDK_EXPORT CVSDKObject* CVSDKInvalidEmailError_initWithEmail(const char* email) {
  return guard(__func__, kNone,
               [&] { return ruleToHost(makeError<InvalidEmailError>(optionalTextFromHost(email))); });
}
CVSDK_EXPORT CVSDKObject* CVSDKInvalidEmailError_doCopyEmail(CVSDKObject* self, const char* email) {
  return guard(__func__, kNone, [&] {
    const auto& rule = ruleOf<InvalidEmailError>(self, cls::CVSDKInvalidEmailError(), "self");
    return ruleToHost(std::make_exception_ptr(rule.copy(optionalTextFromHost(email))));
  });
}
// Same check, against CVSDKInvalidEmailError.
CORVANTA_HOST_RULE_IS_VALID(InvalidEmailError)

CVSDK_EXPORT CVSDKObject* CVSDKMaximumSizeFieldError_initWithValue_maxValue(const char* value,
                                                                            int32_t maxValue) {
  return guard(__func__, kNone, [&] {
    // maxValue is passed through as given.
    return ruleToHost(makeError<MaximumSizeFieldError>(optionalTextFromHost(value), maxValue));
  });
}
CVSDK_EXPORT CVSDKObject* CVSDKMaximumSizeFieldError_doCopyValue_maxValue(CVSDKObject* self,
                                                                          const char* value,
                                                                          int32_t maxValue) {
  return guard(__func__, kNone, [&] {
    const auto& rule = ruleOf<MaximumSizeFieldError>(self, cls::CVSDKMaximumSizeFieldError(), "self");
    return ruleToHost(std::make_exception_ptr(rule.copy(optionalTextFromHost(value), maxValue)));
  });
}
CORVANTA_HOST_RULE_IS_VALID(MaximumSizeFieldError)

CVSDK_EXPORT CVSDKObject* CVSDKMinimumSizeFieldError_initWithValue_minimumSize(const char* value,
                                                                               int32_t minimumSize) {
  return guard(__func__, kNone, [&] {
    // minimumSize is passed through as given.
    return ruleToHost(makeError<MinimumSizeFieldError>(optionalTextFromHost(value), minimumSize));
  });
}
CVSDK_EXPORT CVSDKObject* CVSDKMinimumSizeFieldError_doCopyValue_minimumSize(CVSDKObject* self,
                                                                             const char* value,
                                                                             int32_t minimumSize) {
  return guard(__func__, kNone, [&] {
    const auto& rule = ruleOf<MinimumSizeFieldError>(self, cls::CVSDKMinimumSizeFieldError(), "self");
    return ruleToHost(std::make_exception_ptr(rule.copy(optionalTextFromHost(value), minimumSize)));
  });
}
CORVANTA_HOST_RULE_IS_VALID(MinimumSizeFieldError)

CVSDK_EXPORT CVSDKObject* CVSDKAllowedCharactersError_initWithValue_allowedChars(const char* value,
                                                                                 const char* allowedChars) {
  return guard(__func__, kNone, [&] {
    // allowedChars is read with textFromHost under its parameter name, not with the optional form
    // used for value.
    return ruleToHost(makeError<AllowedCharactersError>(optionalTextFromHost(value),
                                                        textFromHost(allowedChars, "allowedChars")));
  });
}
CVSDK_EXPORT CVSDKObject* CVSDKAllowedCharactersError_doCopyValue_allowedChars(CVSDKObject* self,
                                                                               const char* value,
                                                                               const char* allowedChars) {
  return guard(__func__, kNone, [&] {
    const auto& rule = ruleOf<AllowedCharactersError>(self, cls::CVSDKAllowedCharactersError(), "self");
    // Both fields are replaced in the copy; the host cannot keep one and change the other.
    return ruleToHost(std::make_exception_ptr(
        rule.copy(optionalTextFromHost(value), textFromHost(allowedChars, "allowedChars"))));
  });
}
CORVANTA_HOST_RULE_IS_VALID(AllowedCharactersError)

CVSDK_EXPORT CVSDKObject* CVSDKSameValueError_initWithOriginalValue_value(const char* originalValue,
                                                                          const char* value) {
  return guard(__func__, kNone, [&] {
    // Here originalValue is read with textFromHost under its own name, while value stays optional.
    return ruleToHost(
        makeError<SameValueError>(textFromHost(originalValue, "originalValue"), optionalTextFromHost(value)));
  });
}
CVSDK_EXPORT CVSDKObject* CVSDKSameValueError_doCopyOriginalValue_value(CVSDKObject* self,
                                                                        const char* originalValue,
                                                                        const char* value) {
  return guard(__func__, kNone, [&] {
    const auto& rule = ruleOf<SameValueError>(self, cls::CVSDKSameValueError(), "self");
    return ruleToHost(std::make_exception_ptr(
        rule.copy(textFromHost(originalValue, "originalValue"), optionalTextFromHost(value))));
  });
}
CORVANTA_HOST_RULE_IS_VALID(SameValueError)

CVSDK_EXPORT CVSDKObject* CVSDKNotNullObjectError_initWithValue(CVSDKObject* value) {
  return guard(__func__, kNone, [&] {
    // A NULL value stays an empty optional. A non-NULL one is retained, so the rule keeps the host
    // object alive alongside it.
    std::optional<AnyValue> held;
    if (value) held.emplace(Any::retain(value));
    return ruleToHost(makeError<NotNullObjectError>(std::move(held)));
  });
}
CVSDK_EXPORT CVSDKObject* CVSDKNotNullObjectError_doCopyValue(CVSDKObject* self, CVSDKObject* value) {
  return guard(__func__, kNone, [&] {
    const auto& rule = ruleOf<NotNullObjectError>(self, cls::CVSDKNotNullObjectError(), "self");
    std::optional<AnyValue> held;
    // Same retain rule as in the init.
    if (value) held.emplace(Any::retain(value));
    return ruleToHost(std::make_exception_ptr(rule.copy(std::move(held))));
  });
}
CORVANTA_HOST_RULE_IS_VALID(NotNullObjectError)

#undef CORVANTA_HOST_RULE_IS_VALID

// ---- validators ------------------------------------------------------------------------------

CVSDK_EXPORT bool CVSDKUiErrorValidator_validateAndReturnError(CVSDKObject* validator, CVSDKObject** error) {
  // The entry for any handle that adopts the protocol. A NULL or unsuitable validator throws
  // inside the lambda, so it also reaches the error pointer instead of the failure handler.
  return validateForHost(error,
                         [&] { withValidator(validator, [](const UiErrorValidator& v) { v.validate(); }); });
}

CVSDK_EXPORT CVSDKObject* CVSDKUiErrorValidator_initWithFunctions(
    const CVSDKUiErrorValidatorFunctions* functions) {
  // validateAndReturnError is the only required entry. The result is exported under the internal
  // CVSDKHostUiErrorValidator class, which adopts the protocol, so withValidator later finds it
  // through sharedFromHost.
  return initFromHostTable(__func__, functions, [](const CVSDKUiErrorValidatorFunctions& table) {
    required(table.validateAndReturnError, "validateAndReturnError");
    std::shared_ptr<UiErrorValidator> validator = std::make_shared<HostUiErrorValidator>(table);
    return sharedToHost(std::move(validator), cls::CVSDKHostUiErrorValidator()).detach();
  });
}

// Each kind's entry insists on that kind through valueOf. For example, a PasswordValidator passed
// to CVSDKEmailValidator_validateAndReturnError fails into the error pointer.
#define CORVANTA_HOST_VALIDATOR_MEMBERS(Kind)                                                      \
  CVSDK_EXPORT bool CVSDK##Kind##_validateAndReturnError(CVSDKObject* self, CVSDKObject** error) { \
    return validateForHost(error, [&] { valueOf<Kind>(self, "self").validate(); });                \
  }

CVSDK_EXPORT CVSDKObject* CVSDKEmailValidator_initWithEmail(const char* email) {
  // The email is optional text; the validator value is wrapped in a new handle.
  return guard(__func__, kNone, [&] { return toHost(EmailValidator(optionalTextFromHost(email))).detach(); });
}
CVSDK_EXPORT CVSDKObject* CVSDKEmailValidator_doCopyEmail(CVSDKObject* self, const char* email) {
  return guard(__func__, kNone, [&] {
    // Makes a new handle from the copy; self keeps its email.
    return toHost(valueOf<EmailValidator>(self, "self").copy(optionalTextFromHost(email))).detach();
  });
}
CORVANTA_HOST_VALIDATOR_MEMBERS(EmailValidator)

CVSDK_EXPORT CVSDKObject* CVSDKPasswordValidator_initWithPassword(const char* password) {
  return guard(__func__, kNone,
               [&] { return toHost(PasswordValidator(optionalTextFromHost(password))).detach(); });
}
CVSDK_EXPORT CVSDKObject* CVSDKPasswordValidator_doCopyPassword(CVSDKObject* self, const char* password) {
  return guard(__func__, kNone, [&] {
    return toHost(valueOf<PasswordValidator>(self, "self").copy(optionalTextFromHost(password))).detach();
  });
}
CORVANTA_HOST_VALIDATOR_MEMBERS(PasswordValidator)

CVSDK_EXPORT CVSDKObject* CVSDKSamePasswordValidator_initWithOriginalValue_password(const char* originalValue,
                                                                                    const char* password) {
  return guard(__func__, kNone, [&] {
    // Both fields are optional text.
    return toHost(SamePasswordValidator(optionalTextFromHost(originalValue), optionalTextFromHost(password)))
        .detach();
  });
}
CVSDK_EXPORT CVSDKObject* CVSDKSamePasswordValidator_doCopyOriginalValue_password(CVSDKObject* self,
                                                                                  const char* originalValue,
                                                                                  const char* password) {
  return guard(__func__, kNone, [&] {
    // The current handle must be a SamePasswordValidator; both fields are replaced in the copy.
    const auto& validator = valueOf<SamePasswordValidator>(self, "self");
    return toHost(validator.copy(optionalTextFromHost(originalValue), optionalTextFromHost(password)))
        .detach();
  });
}
CORVANTA_HOST_VALIDATOR_MEMBERS(SamePasswordValidator)

CVSDK_EXPORT CVSDKObject* CVSDKNameValidator_initWithName(const char* name) {
  // Same pattern for the name.
  return guard(__func__, kNone, [&] { return toHost(NameValidator(optionalTextFromHost(name))).detach(); });
}
CVSDK_EXPORT CVSDKObject* CVSDKNameValidator_doCopyName(CVSDKObject* self, const char* name) {
  return guard(__func__, kNone, [&] {
    return toHost(valueOf<NameValidator>(self, "self").copy(optionalTextFromHost(name))).detach();
  });
}
CORVANTA_HOST_VALIDATOR_MEMBERS(NameValidator)

#undef CORVANTA_HOST_VALIDATOR_MEMBERS

// ---- CVSDKSdkLogger --------------------------------------------------------------------------

CVSDK_EXPORT CVSDKObject* CVSDKSdkLogger_shared(void) { return &SdkLoggerObject::instance(); }
// Both getters answer the same immortal handle, so the host may use either.
CVSDK_EXPORT CVSDKObject* CVSDKSdkLogger_sdkLogger(void) { return &SdkLoggerObject::instance(); }

CVSDK_EXPORT void CVSDKSdkLogger_setUpLoggerIsDebugEnabled(CVSDKObject* self, bool isDebugEnabled) {
  // The handle is only checked to be the logger object; the setting itself goes to the
  // process-wide SdkLogger.
  guard(__func__, [&] {
    as<SdkLoggerObject>(self, "self");
    SdkLogger::shared().setUpLogger(isDebugEnabled);
  });
}

}  // extern "C"
