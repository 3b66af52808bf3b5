/*
 * Checks ResultState, a value that is either a success holding data or a failure holding an error:
 * its queries, text form, hash and equality, including success with absent data and failure with a
 * null error. A success compares and hashes by its data, a failure by the identity of its error,
 * and one ResultStateFailure converts into a ResultState of any item type.
 */
#include "corvanta/core/model/result_state.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace corvanta {
namespace {

using Text = std::optional<std::string>;

TEST(ResultState, SuccessWithAbsentData) {
  // Text is optional, so this success holds nullopt as its data.
  auto r = ResultState<Text>::success(std::nullopt);
  EXPECT_TRUE(r.isSuccess());
  EXPECT_FALSE(r.isFailure());
  EXPECT_EQ(r.getOrNull(), nullptr);  // absent data reads as absent, not as an empty value
  ASSERT_NE(r.successOrNull(), nullptr);
  EXPECT_FALSE(r.successOrNull()->data().has_value());
  // For present data getOrNull points at the held value.
  EXPECT_EQ(*ResultState<Text>::success(Text("x")).getOrNull(), Text("x"));
  EXPECT_EQ(r.exceptionOrNull(), nullptr);
  EXPECT_EQ(r.toString(), "Success(data=null)");
  // Absent data hashes to 0.
  EXPECT_EQ(r.hashCode(), 0);
}

TEST(ResultState, FailureWithAbsentError) {
  auto r = ResultState<Text>::failure(nullptr);
  EXPECT_TRUE(r.isFailure());
  EXPECT_FALSE(r.isSuccess());
  EXPECT_EQ(r.getOrNull(), nullptr);
  EXPECT_EQ(r.exceptionOrNull(), nullptr);
  EXPECT_EQ(r.toString(), "Failure(exception=null)");
  EXPECT_EQ(r.hashCode(), 0);
  // A failure with a null error still differs from a success with absent data, although both hash
  // to 0.
  EXPECT_NE(r, ResultState<Text>::success(std::nullopt));
}

TEST(ResultState, SuccessComparesByData) {
  auto a = ResultState<std::string>::success("abc");
  EXPECT_EQ(a, ResultState<std::string>::success(std::string("ab") + "c"));
  // A success hashes as its data: 97·31² + 98·31 + 99 = 93217 + 3038 + 99 = 96354.
  EXPECT_EQ(a.hashCode(), 96354);
  EXPECT_EQ(a.toString(), "Success(data=abc)");
  // Different item types with equal data are equal.
  EXPECT_EQ(ResultStateSuccess<std::string>("abc"), ResultStateSuccess<Text>(Text("abc")));
}

TEST(ResultState, FailureComparesByErrorEquality) {
  auto e1 = makeError<Exception>("same");
  auto e2 = makeError<Exception>("same");
  EXPECT_NE(ResultStateFailure(e1), ResultStateFailure(e2));
  EXPECT_EQ(ResultStateFailure(e1), ResultStateFailure(e1));
  EXPECT_EQ(ResultStateFailure(e1).toString(),
            "Failure(exception=com.ostrelvane.corvanta.sdk.core.Exception: same)");
  // One failure serves every item type.
  ResultState<int> asInt = ResultStateFailure(e1);
  ResultState<Unit> asUnit = ResultStateFailure(e1);
  EXPECT_EQ(asInt.exceptionOrNull(), asUnit.exceptionOrNull());
}

TEST(ResultState, CopyLeavesReceiverUnchanged) {
  ResultStateSuccess<std::string> original("old");
  // copy returns a new success with the given data and leaves the original untouched.
  auto copied = original.copy("new");
  EXPECT_EQ(original.data(), "old");
  EXPECT_EQ(ResultState<std::string>(copied), ResultState<std::string>::success("new"));
}

}  // namespace
}  // namespace corvanta
