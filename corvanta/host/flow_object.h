#pragma once
// Streams across the boundary, both ways. A library Flow<T> reaches the host as an object
// adopting CVSDKFlow (flowToHost); an object the host hands in as a CVSDKFlow (the library's
// own or one made from the host's function table) becomes a Flow<T> again (flowFromHost).
// Collectors likewise: a host collector is called item by item and the next item waits for
// its answer; the library's collector of a host flow answers each item once it has taken it.
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "CVSDK/CVSDKFlow.h"
#include "corvanta/core/coroutines/flow.h"
#include "corvanta/host/async.h"

CORVANTA_HOST_DECLARE_CLASS(CVSDKFlow)
CORVANTA_HOST_DECLARE_CLASS(CVSDKFlowCollector)
CORVANTA_HOST_DECLARE_CLASS(CVSDKLibraryFlow)
CORVANTA_HOST_DECLARE_CLASS(CVSDKHostFlow)
CORVANTA_HOST_DECLARE_CLASS(CVSDKLibraryFlowCollector)
CORVANTA_HOST_DECLARE_CLASS(CVSDKHostFlowCollector)

namespace corvanta::host {

class FlowObject final : public CVSDKObject {
 public:
  explicit FlowObject(Flow<Any> flow) : CVSDKObject(cls::CVSDKLibraryFlow()), flow_(std::move(flow)) {}
  static const CVSDKClass& exportedClass() { return cls::CVSDKFlow(); }
  const Flow<Any>& flow() const noexcept { return flow_; }

 private:
  Flow<Any> flow_;
};

class HostFlowObject final : public CVSDKObject {
 public:
  explicit HostFlowObject(const CVSDKFlowFunctions& functions);
  static const CVSDKClass& exportedClass() { return cls::CVSDKFlow(); }
  // Starts the host's collection into `collector`; `completion` is its one-shot end.
  void collect(CVSDKObject* collector, CVSDKObject* completion) const;

 private:
  std::shared_ptr<HostTable<CVSDKFlowFunctions>> table_;
};

// The library's collection of a host's flow: the host emits into the library's collector, and
// each item runs downstream at once, on the emitting thread, in the collection's context.
struct HostFlowCollection {
  HostFlowCollection(CoroutineContext collecting, FlowCollector<Any> downstream)
      : context(std::move(collecting)), out(std::move(downstream)) {}
  const CoroutineContext context;
  const FlowCollector<Any> out;
  std::mutex mutex;
  bool busy = false;         // an item is on its way downstream
  std::exception_ptr ended;  // why the collection ended (null while it runs)
  std::exception_ptr downstreamFailure;
  std::optional<Completion<void>> idle;  // the collection's end, waiting for an item on its way
};

// Hands one item of a host's flow downstream; refused once the collection has ended or while
// the previous item is still on its way.
Task<void> emitIntoCollection(std::shared_ptr<HostFlowCollection> collection, Any value);

class CollectorObject final : public CVSDKObject {
 public:
  explicit CollectorObject(std::shared_ptr<HostFlowCollection> collection)
      : CVSDKObject(cls::CVSDKLibraryFlowCollector()), collection_(std::move(collection)) {}
  static const CVSDKClass& exportedClass() { return cls::CVSDKFlowCollector(); }
  const std::shared_ptr<HostFlowCollection>& collection() const noexcept { return collection_; }

 private:
  std::shared_ptr<HostFlowCollection> collection_;
};

class HostCollectorObject final : public CVSDKObject {
 public:
  explicit HostCollectorObject(const CVSDKFlowCollectorFunctions& functions);
  static const CVSDKClass& exportedClass() { return cls::CVSDKFlowCollector(); }
  const std::shared_ptr<HostTable<CVSDKFlowCollectorFunctions>>& table() const noexcept { return table_; }

 private:
  std::shared_ptr<HostTable<CVSDKFlowCollectorFunctions>> table_;
};

// Any object adopting CVSDKFlow as a stream of handles.
Flow<Any> anyFlowFromHost(CVSDKObject* flow, const char* parameter);
// Any object adopting CVSDKFlowCollector as the receiving end of a collection.
FlowCollector<Any> collectorFromHost(CVSDKObject* collector, const char* parameter);
// The stream a host object answers from one of its members (`ask` returns the member's owned
// answer): asked at each collection, so a missing or wrong answer ends that collection.
Flow<Any> askedFlowFromHost(std::function<Any()> ask, const char* member);

template <class T>
Flow<T> itemsFromHost(Flow<Any> items) {
  if constexpr (std::is_same_v<T, Any>) {
    return items;
  } else {
    return items.map([](Any value) { return Convert<T>::fromHost(value.get(), "value"); });
  }
}

// One handle per library stream object (Flow::identity) while the handle lives, so reading a
// stream property again answers the same handle; `itemToHost` converts each item.
template <class T, class ItemToHost>
Any flowToHost(const Flow<T>& flow, ItemToHost itemToHost) {
  return identityObject(flow.identity(), [&] { return make<FlowObject>(flow.map(std::move(itemToHost))); });
}

template <class T>
Any flowToHost(const Flow<T>& flow) {
  if constexpr (std::is_same_v<T, Any>) {
    return identityObject(flow.identity(), [&] { return make<FlowObject>(flow); });
  } else {
    return flowToHost(flow, [](T value) { return Convert<T>::toHost(value); });
  }
}

template <class T>
Flow<T> flowFromHost(CVSDKObject* flow, const char* parameter) {
  return itemsFromHost<T>(anyFlowFromHost(flow, parameter));
}

template <class T>
struct Convert<Flow<T>> {
  static Any toHost(const Flow<T>& v) { return flowToHost(v); }
  static Flow<T> fromHost(CVSDKObject* o, const char* p) { return flowFromHost<T>(o, p); }
};

}  // namespace corvanta::host
