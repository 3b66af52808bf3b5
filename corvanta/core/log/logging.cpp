#include "corvanta/core/log/logging.h"

#include <mutex>

#include "corvanta/core/log/console_logger.h"
#include "corvanta/core/no_destroy.h"

namespace corvanta {
namespace {

// The list is replaced as a whole: a reader copies the pointer under a short lock and so holds
// either the old list or the new one. (libstdc++ 12's atomic<shared_ptr> would do the same, but
// its load() ends with a relaxed unlock that ThreadSanitizer rightly reports as a race with the
// next store.)
class ListHolder {
 public:
  std::shared_ptr<const LoggerList> load() const {
    const std::lock_guard lock(mutex_);
    return list_;
  }
  // The replaced list leaves with the parameter, after the lock is released.
  void store(std::shared_ptr<const LoggerList> list) {
    const std::lock_guard lock(mutex_);
    list_.swap(list);
  }
  // Puts `next` in place when the list is still `seen`; otherwise answers false with `seen`
  // updated to the current list.
  bool compareExchange(std::shared_ptr<const LoggerList>& seen, std::shared_ptr<const LoggerList> next) {
    const std::lock_guard lock(mutex_);
    if (list_ != seen) {
      seen = list_;
      return false;
    }
    list_.swap(next);
    return true;
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const LoggerList> list_ = std::make_shared<const LoggerList>(Logging::defaultLoggers());
};

// Never destroyed: pool threads may still log while the process exits.
ListHolder& current() {
  static NoDestroy<ListHolder> holder;
  return *holder;
}

template <class Pick>
bool anyTakes(Pick pick) {
  const auto list = Logging::loggers();
  for (const auto& logger : *list) {
    if (((*logger).*pick)()) return true;
  }
  return false;
}

}  // namespace

LoggerList Logging::defaultLoggers() { return {std::make_shared<ConsoleLogger>(LogLevel::Verbose)}; }

std::shared_ptr<const LoggerList> Logging::loggers() { return current().load(); }

void Logging::setLoggers(LoggerList loggers) {
  current().store(std::make_shared<const LoggerList>(std::move(loggers)));
}

void Logging::addLogger(std::shared_ptr<Logger> logger) {
  auto& list = current();
  auto seen = list.load();
  std::shared_ptr<const LoggerList> next;
  do {
    auto copy = std::make_shared<LoggerList>(*seen);
    copy->push_back(logger);
    next = std::move(copy);
  } while (!list.compareExchange(seen, next));
}

void Logging::setLogLevel(LogLevel level) {
  const auto list = loggers();
  for (const auto& logger : *list) {
    if (auto* console = dynamic_cast<ConsoleLogger*>(logger.get())) console->setLevel(level);
  }
}

bool Logging::isLoggingVerbose() { return anyTakes(&Logger::isLoggingVerbose); }
bool Logging::isLoggingDebug() { return anyTakes(&Logger::isLoggingDebug); }
bool Logging::isLoggingInfo() { return anyTakes(&Logger::isLoggingInfo); }
bool Logging::isLoggingWarning() { return anyTakes(&Logger::isLoggingWarning); }
bool Logging::isLoggingError() { return anyTakes(&Logger::isLoggingError); }

void Logging::verbose(std::string_view tag, std::string_view msg) {
  const auto list = loggers();
  for (const auto& logger : *list) {
    if (logger->isLoggingVerbose()) logger->verbose(tag, msg);
  }
}

void Logging::debug(std::string_view tag, std::string_view msg) {
  const auto list = loggers();
  for (const auto& logger : *list) {
    if (logger->isLoggingDebug()) logger->debug(tag, msg);
  }
}

void Logging::info(std::string_view tag, std::string_view msg) {
  const auto list = loggers();
  for (const auto& logger : *list) {
    if (logger->isLoggingInfo()) logger->info(tag, msg);
  }
}

void Logging::warn(std::string_view tag, std::string_view msg, const std::exception_ptr& t) {
  const auto list = loggers();
  for (const auto& logger : *list) {
    if (logger->isLoggingWarning()) logger->warn(tag, msg, t);
  }
}

void Logging::error(std::string_view tag, std::string_view msg, const std::exception_ptr& t) {
  const auto list = loggers();
  for (const auto& logger : *list) {
    if (logger->isLoggingError()) logger->error(tag, msg, t);
  }
}

}  // namespace corvanta
