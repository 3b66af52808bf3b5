/*
 * Implements the error base: frames captured at construction and symbolised on request, text forms
 * built from a per-kind package-qualified name, and helpers that inspect a held std::exception_ptr
 * by rethrowing it and catching by kind. The destructor releases a chain of causes in a loop on
 * the current thread rather than by recursion.
 */
#include "corvanta/core/error/throwable.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <functional>

namespace corvanta {
namespace {

constexpr int kMaxFrames = 48;
constexpr const char* kCorePackage = "com.ostrelvane.corvanta.sdk.core.";

std::shared_ptr<const std::vector<void*>> captureFrames() {
  void* frames[kMaxFrames];
  const int n = ::backtrace(frames, kMaxFrames);
  // backtrace answers how many frames it filled; a negative count gives an empty list. The list is
  // shared, so copies of one error share one capture.
  return std::make_shared<const std::vector<void*>>(frames, frames + (n > 0 ? n : 0));
}

std::string demangle(const char* mangled) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                             std::free);
  return status == 0 && out ? std::string(out.get()) : std::string(mangled);
}

// "binary(symbol+0x12) [0xaddr]" -> demangled symbol where one is known.
std::string describeFrame(const char* raw) {
  std::string line(raw);
  const auto open = line.find('(');
  const auto plus = line.find('+', open == std::string::npos ? 0 : open);
  // A line with no parenthesis, no offset, or an empty symbol as in "(+0x12)" is kept as it is.
  if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return line;
  const std::string symbol = line.substr(open + 1, plus - open - 1);
  // For "lib.so(_Z3foov+0x12)" this gives "lib.so(foo()+0x12)".
  return line.substr(0, open + 1) + demangle(symbol.c_str()) + line.substr(plus);
}

}  // namespace

Throwable::Throwable() : frames_(captureFrames()) {}

Throwable::Throwable(std::optional<std::string> message, std::exception_ptr cause)
    : message_(std::move(message)), cause_(std::move(cause)), frames_(captureFrames()) {}

// Wrapping an IOException whose message is "disk full" gives a message of its qualified name, then
// ": ", then "disk full".
Throwable::Throwable(std::exception_ptr cause)
    : message_(cause ? std::optional<std::string>(errorText(cause)) : std::nullopt),
      cause_(std::move(cause)),
      frames_(captureFrames()) {}

namespace {
// The causes left to release by the outermost ~Throwable running on this thread, or null.
thread_local std::vector<std::exception_ptr>* tlCausesToRelease = nullptr;
}  // namespace

Throwable::~Throwable() {
  if (!cause_) return;
  if (tlCausesToRelease) {
    // An enclosing ~Throwable releases it, after this one has returned.
    tlCausesToRelease->push_back(std::move(cause_));
    return;
  }
  std::vector<std::exception_ptr> toRelease;
  toRelease.push_back(std::move(cause_));
  // While this loop drops causes, any ~Throwable on this thread hands its own cause to this list
  // instead of releasing it. For a chain A to B to C, A's destructor takes B; dropping B's last
  // reference runs B's destructor, which pushes C; the next turn drops C, so the stack does not
  // grow with the chain.
  tlCausesToRelease = &toRelease;
  while (!toRelease.empty()) {
    std::exception_ptr next = std::move(toRelease.back());
    toRelease.pop_back();
    next = nullptr;  // may end an error whose own cause joins `toRelease`
  }
  // Cleared so a later, unrelated destructor starts its own loop.
  tlCausesToRelease = nullptr;
}

std::string Throwable::qualifiedName() const { return std::string(kCorePackage) + "Throwable"; }

std::string Throwable::toString() const {
  std::string text = qualifiedName();
  if (message_) {
    text += ": ";
    text += *message_;
  }
  return text;
}

std::int32_t Throwable::hashCode() const noexcept {
  // Hashes the address, which matches equals comparing by identity.
  return static_cast<std::int32_t>(std::hash<const void*>{}(this));
}

std::vector<std::string> Throwable::stackTrace() const {
  std::vector<std::string> out;
  if (!frames_ || frames_->empty()) return out;
  std::unique_ptr<char*, void (*)(void*)> symbols(
      ::backtrace_symbols(frames_->data(), static_cast<int>(frames_->size())), std::free);
  // backtrace_symbols answers one malloc'd block, or null on failure, which gives an empty trace.
  if (!symbols) return out;
  out.reserve(frames_->size());
  for (std::size_t i = 0; i < frames_->size(); ++i) out.push_back(describeFrame(symbols.get()[i]));
  return out;
}

const char* Throwable::what() const noexcept {
  return message_ ? message_->c_str() : "corvanta error without message";
}

// Each kind's qualified name is the package prefix followed by its own class name, so
// IOException's ends in "IOException".
#define CORVANTA_DEFINE_ERROR_KIND(Name) \
  std::string Name::qualifiedName() const { return std::string(kCorePackage) + #Name; }

CORVANTA_DEFINE_ERROR_KIND(Exception)
CORVANTA_DEFINE_ERROR_KIND(UncheckedException)
CORVANTA_DEFINE_ERROR_KIND(IllegalStateException)
CORVANTA_DEFINE_ERROR_KIND(CancellationException)
CORVANTA_DEFINE_ERROR_KIND(IllegalArgumentException)
CORVANTA_DEFINE_ERROR_KIND(UnsupportedOperationException)
CORVANTA_DEFINE_ERROR_KIND(IOException)
CORVANTA_DEFINE_ERROR_KIND(FatalError)
CORVANTA_DEFINE_ERROR_KIND(NotImplementedError)

const Throwable* asThrowable(const std::exception_ptr& error) noexcept {
  if (!error) return nullptr;
  try {
    std::rethrow_exception(error);
  } catch (const Throwable& t) {
    return &t;  // the object lives in the exception_ptr's storage
  } catch (...) {
    return nullptr;
  }
}

std::string errorText(const std::exception_ptr& error) {
  if (!error) return "null";
  try {
    std::rethrow_exception(error);
  } catch (const Throwable& t) {
    return t.toString();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

std::optional<std::string> errorMessage(const std::exception_ptr& error) {
  if (!error) return std::nullopt;
  try {
    std::rethrow_exception(error);
  } catch (const Throwable& t) {
    return t.message();
  } catch (const std::exception& e) {
    return std::string(e.what());
  } catch (...) {
    return std::nullopt;
  }
}

bool errorsEqual(const std::exception_ptr& a, const std::exception_ptr& b) noexcept {
  // Equal pointers, two absent errors included, are equal; otherwise both must be library errors
  // whose equals agrees, so two distinct foreign exceptions never compare equal.
  if (a == b) return true;
  const Throwable* ta = asThrowable(a);
  const Throwable* tb = asThrowable(b);
  return ta && tb && ta->equals(*tb);
}

std::int32_t errorHash(const std::exception_ptr& error) noexcept {
  if (!error) return 0;
  try {
    std::rethrow_exception(error);
  } catch (const Throwable& t) {
    return t.hashCode();
  } catch (const std::exception& e) {
    return static_cast<std::int32_t>(std::hash<const void*>{}(&e));
  } catch (...) {
    // Exceptions not derived from std::exception all hash to 1.
    return 1;
  }
}

std::exception_ptr currentError() noexcept {
  auto current = std::current_exception();
  if (!current) return nullptr;
  try {
    std::rethrow_exception(current);
  } catch (const Throwable&) {
    return current;
  } catch (const std::exception& e) {
    // The new Exception carries no cause, so the original object is not kept.
    return std::make_exception_ptr(Exception(std::string(e.what())));
  } catch (...) {
    return std::make_exception_ptr(Exception(std::string("unknown error")));
  }
}

}  // namespace corvanta
