#pragma once
// The result wrapper as handles: the library's two records (data held as a handle, so reading
// it twice gives the same handle) and host objects adopting the CVSDKResultState protocol.
#include <exception>

#include "CVSDK/CVSDKResultState.h"
#include "corvanta/core/model/result_state.h"
#include "corvanta/host/classes.h"

CORVANTA_HOST_DECLARE_CLASS(CVSDKResultState)
CORVANTA_HOST_DECLARE_CLASS(CVSDKResultStateSuccess)
CORVANTA_HOST_DECLARE_CLASS(CVSDKResultStateFailure)
CORVANTA_HOST_DECLARE_CLASS(CVSDKResultStateCompanion)
CORVANTA_HOST_DECLARE_CLASS(CVSDKHostResultState)

namespace corvanta::host {

// What the four protocol members answer; the getters lend.
class ResultStateView {
 public:
  virtual ~ResultStateView() = default;
  virtual bool isFailure() = 0;
  virtual bool isSuccess() = 0;
  virtual CVSDKObject* exceptionOrNull() = 0;
  virtual CVSDKObject* getOrNull() = 0;
};

class ResultStateObject final : public CVSDKObject, public ResultStateView {
 public:
  explicit ResultStateObject(ResultState<Any> state);
  static const CVSDKClass& exportedClass() { return cls::CVSDKResultState(); }

  static Ref<ResultStateObject> success(Any data);
  static Ref<ResultStateObject> failure(std::exception_ptr exception);

  const ResultState<Any>& state() const noexcept { return state_; }

  bool isFailure() override { return state_.isFailure(); }
  bool isSuccess() override { return state_.isSuccess(); }
  CVSDKObject* exceptionOrNull() override { return exception_.get(); }
  CVSDKObject* getOrNull() override {
    const Any* data = state_.getOrNull();
    return data ? data->get() : nullptr;
  }

  bool isEqual(const CVSDKObject& other) const override;
  std::int32_t hash() const override { return state_.hashCode(); }
  std::string description() const override { return state_.toString(); }

 private:
  ResultState<Any> state_;
  Any exception_;  // the failure's error as a handle
};

class HostResultStateObject final : public CVSDKObject, public ResultStateView {
 public:
  explicit HostResultStateObject(const CVSDKResultStateFunctions& functions);
  ~HostResultStateObject() override;

  bool isFailure() override;
  bool isSuccess() override;
  CVSDKObject* exceptionOrNull() override;
  CVSDKObject* getOrNull() override;

 private:
  CVSDKResultStateFunctions functions_;
};

// Any object adopting CVSDKResultState, the library's records or a host object alike.
ResultStateView& resultStateFromHost(CVSDKObject* object, const char* parameter);

// The library's ResultState of any item type as a handle (the item converted by `toHost`).
template <class T, class ToHost>
Ref<ResultStateObject> resultStateToHost(const ResultState<T>& state, ToHost&& toHost) {
  if (state.isFailure()) return ResultStateObject::failure(state.exceptionOrNull());
  return ResultStateObject::success(toHost(state.successOrNull()->data()));
}

}  // namespace corvanta::host
