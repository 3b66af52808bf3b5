#pragma once
// A use case's stream handed to the host as a callback stream (CVSDKCallbackStream.h): every
// start collects the stream anew as a task of the process-wide host scope, item by item, each
// item waiting for the host's next block.
#include <memory>

#include "CVSDK/CVSDKCallbackStream.h"
#include "corvanta/core/coroutines/flow.h"
#include "corvanta/core/model/result_state.h"
#include "corvanta/host/block_object.h"
#include "corvanta/host/convert.h"

CORVANTA_HOST_DECLARE_CLASS(CVSDKCallbackStream)

namespace corvanta::host {

struct StreamCallbacks {
  CVSDKStreamItemCallback onItem;
  CVSDKStreamEndCallback onCompletion;
  CVSDKStreamEndCallback onCancellation;
  void* context;
};

class CallbackStreamObject final : public CVSDKObject {
 public:
  explicit CallbackStreamObject(Flow<Any> items)
      : CVSDKObject(cls::CVSDKCallbackStream()), items_(std::move(items)) {}
  static const CVSDKClass& exportedClass() { return cls::CVSDKCallbackStream(); }

  // One started collection, held back until this object ends: the caller makes its answer
  // from `cancel` first, so every callback comes after the start call has done all its work.
  class Started {
   public:
    Started(Ref<BlockObject> cancel, std::shared_ptr<void> gate) noexcept
        : cancel(std::move(cancel)), gate_(std::move(gate)) {}
    Started(Started&&) noexcept = default;
    Started& operator=(Started&&) = delete;
    ~Started();

    Ref<BlockObject> cancel;

   private:
    std::shared_ptr<void> gate_;
  };

  // Starts one collection; its first step waits until the answer is destroyed.
  Started start(const StreamCallbacks& callbacks) const;

 private:
  Flow<Any> items_;
};

// The items become CVSDKResultState objects on the collecting side, one at a time.
template <class T>
Any callbackStreamToHost(const Flow<ResultState<T>>& stream) {
  return make<CallbackStreamObject>(
      stream.map([](ResultState<T> item) { return Convert<ResultState<T>>::toHost(item); }));
}

}  // namespace corvanta::host
