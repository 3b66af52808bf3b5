#include "corvanta/core/coroutines/delay.h"

#include <memory>
#include <thread>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>

#include "corvanta/core/coroutines/suspend_cancellable.h"

namespace corvanta {

namespace {

// One thread owns every timer, so timers are only ever touched from it.
class TimerService {
 public:
  TimerService() : guard_(asio::make_work_guard(context_)), thread_([this] { context_.run(); }) {}

  static TimerService& instance() {
    // Never destroyed: a timer may still be armed when the process exits.
    static TimerService* service = new TimerService();
    return *service;
  }

  void start(std::chrono::nanoseconds duration, Completion<void> done) {
    asio::post(context_, [this, duration, done] {
      auto timer = std::make_shared<asio::steady_timer>(context_, duration);
      done.invokeOnCancellation([this, timer] { asio::post(context_, [timer] { timer->cancel(); }); });
      timer->async_wait([done, timer](const std::error_code&) { done.resume(); });
    });
  }

 private:
  asio::io_context context_;
  asio::executor_work_guard<asio::io_context::executor_type> guard_;
  std::thread thread_;
};

}  // namespace

Task<void> delay(std::chrono::nanoseconds duration) {
  // Named first: g++ 12 mishandles capturing lambdas inside a co_await expression.
  auto start = [duration](Completion<void> done) {
    if (duration <= std::chrono::nanoseconds::zero()) {
      done.resume();
      return;
    }
    TimerService::instance().start(duration, done);
  };
  co_await suspendCancellable<void>(std::move(start));
}

}  // namespace corvanta
