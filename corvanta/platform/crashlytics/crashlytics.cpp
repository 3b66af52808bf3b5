/*
 * Keeps process-wide breadcrumb messages and error reports in memory behind one mutex, dropping
 * the oldest entries to stay within a byte limit and a count limit. log first cuts the message to
 * the byte limit, then appends it and evicts from the front. The readers return copies taken under
 * the lock.
 */
#include "corvanta/platform/crashlytics/crashlytics.h"

#include "corvanta/core/error/throwable.h"
#include "corvanta/core/no_destroy.h"

namespace corvanta {
namespace {

// The longest prefix of at most `limit` bytes that does not split a UTF-8 sequence.
std::string_view cutAtCharacter(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

Crashlytics& Crashlytics::crashlytics() {
  // Never destroyed: pool threads may still leave breadcrumbs while the process exits.
  static NoDestroy<Crashlytics> instance;
  return *instance;
}

void Crashlytics::log(std::string_view message) {
  std::string kept(cutAtCharacter(message, kMaxLogBytes));
  const std::lock_guard lock(mutex_);
  logBytes_ += kept.size();
  logs_.push_back(std::move(kept));
  // A kept message is at most kMaxLogBytes, so eviction stops before it removes the message just
  // added.
  while (logBytes_ > kMaxLogBytes) {
    logBytes_ -= logs_.front().size();
    logs_.pop_front();
  }
}

void Crashlytics::recordError(const std::exception_ptr& error) {
  // The report text is built before the lock is taken.
  std::string report = errorText(error);
  const std::lock_guard lock(mutex_);
  errorReports_.push_back(std::move(report));
  // Each call adds one report, so removing one keeps the count at kMaxErrorReports or less.
  if (errorReports_.size() > kMaxErrorReports) errorReports_.pop_front();
}

std::vector<std::string> Crashlytics::logs() const {
  const std::lock_guard lock(mutex_);
  return {logs_.begin(), logs_.end()};
}

std::vector<std::string> Crashlytics::errorReports() const {
  const std::lock_guard lock(mutex_);
  return {errorReports_.begin(), errorReports_.end()};
}

void Crashlytics::clear() {
  const std::lock_guard lock(mutex_);
  logs_.clear();
  logBytes_ = 0;
  errorReports_.clear();
}

}  // namespace corvanta
