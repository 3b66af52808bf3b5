// The bridge's value conversions and object model, seen from the C++ side with small types of
// the test's own: records, enums and services as a family would export them.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CVSDK/CVSDK.h"
#include "corvanta/host/bridge.h"

namespace corvanta::testing_host {

// A small record with one plain field and one optional field. Its equality is the defaulted
// field-by-field comparison, its hash comes from both fields, and its text is what the host's
// description shows. The tests below check each of these against the handle.
struct Point {
  std::int32_t x = 0;
  std::optional<std::string> label;
  friend bool operator==(const Point&, const Point&) = default;
  // The handle's host hash must equal this value, so the hash is built from the same fields that
  // equality compares; RecordsTravelAsValueObjects checks it.
  std::int32_t hashCode() const noexcept { return hashFields(x, label); }
  std::string toString() const {
    RecordText text("Point");
    // Gives "Point(x=7, label=seven)" for a set label; an empty label prints as null, as
    // ResultStateItemsOfAnyType expects.
    text.field("x", x).field("label", label);
    return std::move(text).str();
  }
};

// The order here matches the entries array below, which is where the host ordinals come from: RED
// is 0 and GREEN is 1.
enum class Color { RED, GREEN };

struct Service {
  virtual ~Service() = default;
  virtual std::string name() const = 0;
};
// The fixed name "impl" lets the test tell that a handle made again still reaches this object.
struct ServiceImpl final : Service {
  std::string name() const override { return "impl"; }
};

}  // namespace corvanta::testing_host

// The second argument of each INTERNAL_CLASS names the parent class. The enum's parent is
// CVSDKEnum, matching the isKindOfClass check in EnumEntriesAreOneHandleEach.
CORVANTA_HOST_DECLARE_CLASS(CVSDKTestPoint)
CORVANTA_HOST_DECLARE_CLASS(CVSDKTestColor)
CORVANTA_HOST_DECLARE_CLASS(CVSDKTestService)
CORVANTA_HOST_INTERNAL_CLASS(CVSDKTestPoint, CVSDKBase)
CORVANTA_HOST_INTERNAL_CLASS(CVSDKTestColor, CVSDKEnum)
CORVANTA_HOST_INTERNAL_CLASS(CVSDKTestService, CVSDKBase)

template <>
struct corvanta::host::HostValue<corvanta::testing_host::Point> {
  // Ties Point to its host class, so toHost makes value objects of CVSDKTestPoint and fromHost
  // accepts only those.
  static const CVSDKClass& cls() { return cls::CVSDKTestPoint(); }
};
template <>
struct corvanta::host::HostEnum<corvanta::testing_host::Color> {
  static const CVSDKClass& cls() { return cls::CVSDKTestColor(); }
  // The array order gives both the host ordinals and the order of values() and entriesList, for
  // example "[RED, GREEN]".
  static constexpr corvanta::testing_host::Color entries[] = {corvanta::testing_host::Color::RED,
                                                              corvanta::testing_host::Color::GREEN};
  static std::string name(corvanta::testing_host::Color c) {
    // Any value other than RED prints as GREEN, which covers both entries of this two-entry enum.
    return c == corvanta::testing_host::Color::RED ? "RED" : "GREEN";
  }
};
template <>
struct corvanta::host::HostShared<corvanta::testing_host::Service> {
  // Marks Service as a shared type: its handles follow the shared_ptr's object, not its value.
  static const CVSDKClass& cls() { return cls::CVSDKTestService(); }
};

namespace corvanta::host {
namespace {

using testing_host::Color;
using testing_host::Point;
using testing_host::Service;
using testing_host::ServiceImpl;

// Records failures reported to the host's failure handler during one test.
class FailureLog {
 public:
  // Registers this object as the context of the failure handler. Every failure reported while the
  // log exists lands in record.
  FailureLog() { CVSDKBase_setFailureHandler_context(&FailureLog::record, this); }
  // Clears the handler so that a later report cannot reach a log that no longer exists.
  ~FailureLog() { CVSDKBase_setFailureHandler_context(nullptr, nullptr); }
  int count() const { return count_.load(); }
  const std::string& last() const { return last_; }

 private:
  static void record(void* context, const char* member, CVSDKObject* error) {
    auto* self = static_cast<FailureLog*>(context);
    // Keeps only the latest report, as "member: description". For example, guard("member", …)
    // throwing "boom" gives "member: com.ostrelvane.corvanta.sdk.core.Exception: boom".
    self->last_ = std::string(member) + ": " + CVSDKBase_description(error);
    self->count_.fetch_add(1);
  }
  std::atomic<int> count_{0};
  std::string last_;
};

TEST(HostConvert, RecordsTravelAsValueObjects) {
  const Point point{7, std::string("seven")};
  // toHost copies the record into a new value object of CVSDKTestPoint.
  Any handle = toHost(point);
  EXPECT_EQ(&handle->objectClass(), &cls::CVSDKTestPoint());
  EXPECT_STREQ(CVSDKBase_description(handle.get()), "Point(x=7, label=seven)");
  // The host hash must agree with hashCode, so that equal records hash alike on both sides.
  EXPECT_EQ(CVSDKBase_hash(handle.get()), point.hashCode());
  EXPECT_EQ(fromHost<Point>(handle.get(), "point"), point);

  // Values have no identity of their own: equal records are equal handles, not the same one.
  Any again = toHost(point);
  EXPECT_NE(handle.get(), again.get());
  EXPECT_TRUE(CVSDKBase_isEqual(handle.get(), again.get()));
  // A record whose label is empty is not equal to one labelled "seven", even though x matches.
  EXPECT_FALSE(CVSDKBase_isEqual(handle.get(), toHost(Point{7, std::nullopt}).get()));
}

TEST(HostConvert, WrongOrMissingHandlesFailTheCall) {
  Any text = toHost(std::string("not a point"));
  // A handle of the wrong class fails the call with IllegalArgumentException instead of being read
  // as a Point.
  EXPECT_THROW(fromHost<Point>(text.get(), "point"), IllegalArgumentException);
  // Null is refused where the type is not optional, but an optional target (two lines down) turns
  // null into nullopt.
  EXPECT_THROW(fromHost<Point>(nullptr, "point"), IllegalArgumentException);
  EXPECT_THROW(fromHost<std::int32_t>(text.get(), "count"), IllegalArgumentException);
  EXPECT_EQ(fromHost<std::optional<Point>>(nullptr, "point"), std::nullopt);
  try {
    fromHost<Point>(text.get(), "point");
  } catch (const IllegalArgumentException& e) {
    // The message names the parameter, the class that was expected and the class that was
    // received.
    EXPECT_EQ(*e.message(), "Parameter point must be a CVSDKTestPoint, not a CVSDKString");
  }
}

TEST(HostConvert, EnumEntriesAreOneHandleEach) {
  Any red = toHost(Color::RED);
  // Each enum entry has exactly one handle, so comparing pointers is enough to tell entries apart.
  EXPECT_EQ(red.get(), toHost(Color::RED).get());
  EXPECT_NE(red.get(), toHost(Color::GREEN).get());
  EXPECT_STREQ(CVSDKEnum_name(red.get()), "RED");
  EXPECT_EQ(CVSDKEnum_ordinal(toHost(Color::GREEN).get()), 1);
  EXPECT_TRUE(CVSDKBase_isKindOfClass(red.get(), CVSDKEnum_class()));
  EXPECT_EQ(fromHost<Color>(red.get(), "color"), Color::RED);

  // One table per enum type, shared by every call.
  const auto& table = EnumTable<Color>::instance();
  Ref<ArrayObject> values = table.values();
  EXPECT_NE(values.get(), table.values().get());  // a new array on every call
  ASSERT_EQ(values->size(), 2);
  EXPECT_EQ(values->get(0), red.get());
  EXPECT_EQ(table.entriesList(), table.entriesList());  // made once
  // The list's description joins the entry names in the order of the entries array.
  EXPECT_STREQ(CVSDKBase_description(table.entriesList()), "[RED, GREEN]");
}

TEST(HostConvert, ServicesKeepTheirIdentity) {
  auto impl = std::make_shared<ServiceImpl>();
  std::shared_ptr<Service> asBase = impl;
  Any first = toHost(asBase);
  Any second = toHost(asBase);
  // The same shared_ptr gives back the same handle, so the host can compare service handles by
  // pointer.
  EXPECT_EQ(first.get(), second.get());
  EXPECT_EQ(fromHost<std::shared_ptr<Service>>(first.get(), "service"), asBase);

  // A handle of the derived type also serves where its base is taken.
  Any derived = sharedToHost(std::shared_ptr<ServiceImpl>(impl), cls::CVSDKTestService());
  EXPECT_EQ(derived.get(), first.get());  // the same object, so the same handle

  first = nullptr;
  second = nullptr;
  derived = nullptr;
  // When the last reference goes, the old handle is gone, so a new one is made. It must still
  // reach the same object.
  Any fresh = toHost(asBase);  // the old handle went with its last reference
  EXPECT_EQ(fromHost<std::shared_ptr<Service>>(fresh.get(), "service")->name(), "impl");
}

TEST(HostConvert, CollectionsAndOptionals) {
  const std::vector<std::optional<std::string>> texts{std::string("a"), std::nullopt};
  Any list = toHost(texts);
  // An empty optional element shows as null in the list's description.
  EXPECT_STREQ(CVSDKBase_description(list.get()), "[a, null]");
  EXPECT_EQ((fromHost<std::vector<std::optional<std::string>>>(list.get(), "texts")), texts);

  const std::map<std::string, std::int64_t> counts{{"one", 1}, {"two", 2}};
  Any dict = toHost(counts);
  EXPECT_EQ(CVSDKMutableDictionary_count(dict.get()), 2u);
  // Looks up the key "two" in the host dictionary. The int64 value comes back as a number that
  // reads as 2.
  EXPECT_EQ(CVSDKNumber_longLongValue(CVSDKMutableDictionary_objectForTextKey(dict.get(), "two")), 2);
  EXPECT_EQ((fromHost<std::map<std::string, std::int64_t>>(dict.get(), "counts")), counts);

  EXPECT_TRUE(CVSDKBase_isKindOfClass(toHost(true).get(), CVSDKBoolean_class()));
  // Unit maps to the one shared unit object, and an empty optional maps to a null handle.
  EXPECT_EQ(toHost(Unit{}).get(), CVSDKUnit_unit());
  EXPECT_EQ(toHost(std::optional<std::int32_t>()).get(), nullptr);
}

TEST(HostConvert, ResultStateItemsOfAnyType) {
  Any success = toHost(ResultState<Point>::success(Point{1, std::nullopt}));
  // The record's own text is nested inside the Success wrapper.
  EXPECT_STREQ(CVSDKBase_description(success.get()), "Success(data=Point(x=1, label=null))");
  CVSDKObject* data = CVSDKResultState_getOrNull(success.get());
  // getOrNull hands out the same data handle on every read, not a new box each time.
  EXPECT_EQ(data, CVSDKResultState_getOrNull(success.get()));  // the same handle every read
  EXPECT_EQ(fromHost<Point>(data, "data").x, 1);

  auto error = makeError<IllegalStateException>(std::string("no"));
  Any failure = toHost(ResultState<Point>::failure(error));
  // A failure carries the same error handle that throwableToHost gives for that error.
  EXPECT_EQ(CVSDKResultState_exceptionOrNull(failure.get()), throwableToHost(error).get());
  EXPECT_TRUE(CVSDKResultState_isFailure(failure.get()));
}

TEST(HostConvert, ErrorKindsReachTheHostAsTheirNearestExportedClass) {
  struct Case {
    std::exception_ptr error;
    const CVSDKClass* cls;
  };
  // Each error kind maps to its nearest exported host class. A foreign std::runtime_error becomes
  // the general Exception class.
  const Case cases[] = {
      {makeError<IllegalArgumentException>(std::string("x")), CVSDKUncheckedException_class()},
      {makeError<CancellationException>(std::string("x")), CVSDKCancellationException_class()},
      {makeError<NotImplementedError>(), CVSDKThrowable_class()},
      {makeError<IOException>(std::string("x")), CVSDKException_class()},
      {std::make_exception_ptr(std::runtime_error("foreign")), CVSDKException_class()},
  };
  for (const Case& c : cases) {
    Any handle = throwableToHost(c.error);
    // On a mismatch, the handle's description is printed to show which class it got.
    EXPECT_EQ(CVSDKBase_getClass(handle.get()), c.cls) << CVSDKBase_description(handle.get());
  }
  Any foreign = throwableToHost(cases[4].error);
  // The foreign error's text appears as its host message.
  EXPECT_STREQ(CVSDKThrowable_message(foreign.get()), "foreign");
  EXPECT_EQ(throwableToHost(cases[4].error).get(), foreign.get());  // one handle per object too
  // A foreign error handed back to the library returns the very same exception_ptr it came from.
  EXPECT_EQ(throwableFromHost(foreign.get(), "error"), cases[4].error);  // and back as itself
}

TEST(HostConvert, ErrorPointerMembersAnswerFalseAndSetTheError) {
  CVSDKObject* error = nullptr;
  // On success the call answers true and leaves the error slot as it was.
  EXPECT_TRUE(withErrorPointer(&error, [] {}));
  EXPECT_EQ(error, nullptr);
  auto thrown = makeError<IllegalStateException>(std::string("refused"));
  EXPECT_FALSE(withErrorPointer(&error, [&] { std::rethrow_exception(thrown); }));
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(CVSDKError_sdkException(error), throwableToHost(thrown).get());
  EXPECT_STREQ(CVSDKError_localizedDescription(error), "refused");
  // The error written through the pointer belongs to the caller, who must release it.
  CVSDKBase_release(error);
  // With no slot given, the failure still answers false; there is only nowhere to write the error.
  EXPECT_FALSE(withErrorPointer(nullptr, [&] { std::rethrow_exception(thrown); }));  // no pointer given
}

TEST(HostConvert, StreamCallbackFormHasNoOriginMarker) {
  auto error = makeError<Exception>(std::string("stopped"));
  Ref<ErrorObject> form = errorToHost(error, ErrorForm::StreamCallback);
  // This form's userInfo holds only two entries, and the origin key is not among them.
  EXPECT_EQ(form->userInfo().count(), 2u);
  EXPECT_EQ(form->sdkException(), throwableToHost(error).get());
  EXPECT_EQ(form->userInfo().get(std::string(kErrorOriginKey)), nullptr);
  // Handed back, it is a host error, not the library error it carries.
  std::exception_ptr back = errorFromHost(form.get(), "error");
  // Because the origin marker is missing, the error is treated as the host's own. The library
  // error is not unwrapped, but its message is carried over.
  EXPECT_NE(asThrowable(back), asThrowable(error));
  EXPECT_EQ(*asThrowable(back)->message(), "stopped");
}

TEST(HostConvert, GuardTurnsEveryExceptionIntoAReportedFailure) {
  FailureLog log;
  // guard catches the exception, reports it under the member name and returns the fallback value,
  // here 5.
  EXPECT_EQ(guard("member", 5, []() -> int { throw std::runtime_error("boom"); }), 5);
  EXPECT_EQ(log.count(), 1);
  EXPECT_EQ(log.last(), "member: com.ostrelvane.corvanta.sdk.core.Exception: boom");
  // Even a thrown value that is not an exception class is caught and reported.
  guard("other", [] { throw 42; });
  EXPECT_EQ(log.count(), 2);
}

// ---- identity under threads ---------------------------------------------------------------

TEST(HostIdentityConcurrency, OneHandlePerErrorWhileHeld) {
  auto error = makeError<Exception>(std::string("shared"));
  // Holding a handle keeps it alive, so every lookup from every thread must return this exact
  // pointer.
  Any held = throwableToHost(error);
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        if (throwableToHost(error).get() != held.get()) mismatches.fetch_add(1);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(mismatches.load(), 0);
}

TEST(HostIdentityConcurrency, HandlesComeAndGoWithoutAHolder) {
  // Threads make and drop the handle of one error at once: a handle dying while another
  // thread looks it up must never be handed out.
  auto error = makeError<Exception>(std::string("churn"));
  std::atomic<int> wrongMessages{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 5000; ++i) {
        // Each turn drops its handle at the end of the loop body, so the handle is made and freed
        // while other threads look it up.
        Any handle = throwableToHost(error);
        // A handle that is freed but still handed out could not be relied on for its message, so a
        // wrong message counts as a failure.
        if (std::string(CVSDKThrowable_message(handle.get())) != "churn") wrongMessages.fetch_add(1);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrongMessages.load(), 0);
}

}  // namespace
}  // namespace corvanta::host
