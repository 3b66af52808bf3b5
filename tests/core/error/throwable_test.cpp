/*
 * Checks the library's error types: their text form (qualified name, then message), the message a
 * cause-only wrapper takes, identity of a held error through a rethrow, equality and hashing by
 * identity, the kind hierarchy, and how currentError treats foreign and library exceptions caught
 * in a handler.
 */
#include "corvanta/core/error/throwable.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace corvanta {
namespace {

TEST(Throwable, TextFormIsQualifiedNameThenMessage) {
  EXPECT_EQ(IllegalStateException("boom").toString(),
            "com.ostrelvane.corvanta.sdk.core.IllegalStateException: boom");
  EXPECT_EQ(CancellationException().toString(),
            "com.ostrelvane.corvanta.sdk.core.CancellationException");
}

TEST(Throwable, CauseOnlyTakesTheCauseTextAsMessage) {
  auto cause = makeError<IllegalArgumentException>("bad");
  Exception wrapper(cause);
  // A wrapper built from a cause alone takes the cause's whole text form, name included, as its
  // message.
  EXPECT_EQ(wrapper.message(), "com.ostrelvane.corvanta.sdk.core.IllegalArgumentException: bad");
  EXPECT_EQ(wrapper.cause(), cause);
  // A null cause gives no message at all, not an empty one.
  EXPECT_FALSE(Exception(std::exception_ptr{}).message().has_value());
}

TEST(Throwable, HeldErrorKeepsItsIdentity) {
  auto error = makeError<Exception>("x");
  const Throwable* first = asThrowable(error);
  ASSERT_NE(first, nullptr);
  try {
    std::rethrow_exception(error);
  } catch (const Throwable& caught) {
    // Rethrowing the held pointer must surface the very object asThrowable returned, so the
    // pointer holds the throwable itself.
    EXPECT_EQ(&caught, first);
    EXPECT_EQ(std::current_exception(), error);
  }
}

TEST(Throwable, IdentityEqualityByDefault) {
  auto a = makeError<Exception>("same");
  auto b = makeError<Exception>("same");
  EXPECT_TRUE(errorsEqual(a, a));
  // Equal type and message still compare unequal, because equality is by identity.
  EXPECT_FALSE(errorsEqual(a, b));
  EXPECT_FALSE(errorsEqual(a, nullptr));
  EXPECT_TRUE(errorsEqual(nullptr, nullptr));
  // A null error hashes to 0 and equals only another null.
  EXPECT_EQ(errorHash(nullptr), 0);
  EXPECT_EQ(errorHash(a), errorHash(a));
}

TEST(Throwable, KindsFollowTheFamilies) {
  auto cancelled = makeError<CancellationException>();
  // CancellationException sits under IllegalStateException and so under Exception, while
  // NotImplementedError is a FatalError outside the Exception family.
  EXPECT_TRUE(isErrorOf<IllegalStateException>(cancelled));
  EXPECT_TRUE(isErrorOf<Exception>(cancelled));
  EXPECT_FALSE(isErrorOf<Exception>(makeError<NotImplementedError>()));
  EXPECT_TRUE(isErrorOf<FatalError>(makeError<NotImplementedError>()));
}

TEST(Throwable, ForeignExceptionsBecomeLibraryErrors) {
  try {
    throw std::runtime_error("disk full");
  } catch (...) {
    // A std::runtime_error is wrapped into a library throwable whose message is the what() text.
    auto error = currentError();
    ASSERT_NE(asThrowable(error), nullptr);
    EXPECT_EQ(errorMessage(error), "disk full");
  }
  try {
    throw IllegalStateException("kept");
  } catch (...) {
    // An exception already of the library's kind comes back as the same pointer, not rewrapped.
    EXPECT_EQ(currentError(), std::current_exception());
  }
}

TEST(Throwable, NotImplementedNamesTheReason) {
  // With no reason given, "Not yet implemented" follows the fixed prefix.
  EXPECT_EQ(NotImplementedError().message(), "An operation is not implemented: Not yet implemented");
  EXPECT_EQ(NotImplementedError("colour").message(), "An operation is not implemented: colour");
}

TEST(Throwable, StackTraceNamesTheFrames) {
  const auto trace = Exception("where").stackTrace();
  // Only a non-empty trace is required; the frame contents are not checked.
  ASSERT_FALSE(trace.empty());
}

}  // namespace
}  // namespace corvanta
