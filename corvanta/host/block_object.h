#pragma once
// Blocks: one-shot blocks the library hands to the host (a completion of its own, next,
// cancel) and function values in both directions.
#include <atomic>
#include <functional>
#include <vector>

#include "CVSDK/CVSDKBlocks.h"
#include "corvanta/core/coroutines/dispatcher.h"
#include "corvanta/host/classes.h"

namespace corvanta::host {

// Only the first call counts; a later one does nothing. A call of the wrong shape, or with
// both a result and an error, is refused and reported without using the block up.
class BlockObject final : public CVSDKObject {
 public:
  enum class Shape { Plain, ResultOrError, ErrorOnly };
  using Body = std::function<void(Any result, Any error)>;

  BlockObject(Shape shape, Body body)
      : CVSDKObject(cls::CVSDKBlock()), shape_(shape), body_(std::move(body)) {}
  static const CVSDKClass& exportedClass() { return cls::CVSDKBlock(); }

  // Throws IllegalArgumentException for a refused call; answers false for a second call.
  bool invoke(Shape shape, Any result, Any error);
  bool isUsed() const noexcept { return used_.load(std::memory_order_acquire); }

 private:
  Shape shape_;
  Body body_;
  std::atomic<bool> used_{false};
};

class FunctionObject final : public CVSDKObject {
 public:
  using Body = std::function<Any(const std::vector<Any>& arguments)>;
  explicit FunctionObject(Body body) : CVSDKObject(cls::CVSDKFunction()), body_(std::move(body)) {}
  static const CVSDKClass& exportedClass() { return cls::CVSDKFunction(); }

  Any invoke(const std::vector<Any>& arguments) const { return body_(arguments); }

 private:
  Body body_;
};

// Keeps a host's function table (any struct with `context` and `destroy`) and runs
// `destroy(context)` once, when the library lets go of it. A call through `->` counts as one
// that may block: the host's code may wait for anything, so the waiters this thread has answered
// are let go first.
template <class Table>
class HostTable {
  struct Call {
    Dispatcher::BlockingScope mayBlock;
    const Table* table;
    const Table* operator->() const noexcept { return table; }
  };

 public:
  explicit HostTable(const Table& table) : table_(table) {}
  HostTable(const HostTable&) = delete;
  HostTable& operator=(const HostTable&) = delete;
  ~HostTable() {
    if (table_.destroy) table_.destroy(table_.context);
  }
  const Table& operator*() const noexcept { return table_; }
  Call operator->() const noexcept { return Call{{}, &table_}; }

 private:
  Table table_;
};

}  // namespace corvanta::host
