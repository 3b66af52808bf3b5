/*
 * Tests the two-entry LocalType enumeration: its declaration order, ordinals, names, ordering and
 * distinct hashes; the single shared list from entries against the fresh array from values; and
 * valueOf, which accepts only exact names and otherwise throws IllegalArgumentException whose
 * message ends with the rejected text.
 */
#include "corvanta/models/local/local_type.h"

#include <gtest/gtest.h>

#include <string>

#include "corvanta/core/error/throwable.h"

namespace corvanta {
namespace {

TEST(LocalTypeTest, EntriesInDeclarationOrderWithNamesAndOrdinals) {
  const auto& entries = LocalType::entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], LocalType::REGULAR);
  EXPECT_EQ(entries[1], LocalType::PREMIUM);
  EXPECT_EQ(LocalType::REGULAR.ordinal(), 0);
  EXPECT_EQ(LocalType::PREMIUM.ordinal(), 1);
  EXPECT_EQ(LocalType::REGULAR.toString(), "REGULAR");
  EXPECT_EQ(LocalType::PREMIUM.name(), "PREMIUM");
  EXPECT_LT(LocalType::REGULAR, LocalType::PREMIUM);
  EXPECT_NE(LocalType::REGULAR.hashCode(), LocalType::PREMIUM.hashCode());
}

// entries hands back one list by reference, so two calls give the same address, while values
// returns a new array each call.
TEST(LocalTypeTest, EntriesIsOneListAndValuesIsNewEachCall) {
  EXPECT_EQ(&LocalType::entries(), &LocalType::entries());
  auto first = LocalType::values();
  const auto second = LocalType::values();
  EXPECT_EQ(first, second);
  EXPECT_EQ(first, LocalType::entries());
  first[0] = LocalType::PREMIUM;  // a caller's array is its own
  EXPECT_EQ(LocalType::values()[0], LocalType::REGULAR);
  EXPECT_EQ(LocalType::entries()[0], LocalType::REGULAR);
}

TEST(LocalTypeTest, ValueOfAcceptsExactNames) {
  EXPECT_EQ(LocalType::valueOf("REGULAR"), LocalType::REGULAR);
  EXPECT_EQ(LocalType::valueOf("PREMIUM"), LocalType::PREMIUM);
}

class LocalTypeValueOfRejects : public ::testing::TestWithParam<std::string> {};

// FAIL is reached only if valueOf returns; a thrown IllegalArgumentException skips it and must
// carry the fixed prefix followed by the raw parameter.
TEST_P(LocalTypeValueOfRejects, WithInvalidArgumentNamingTheText) {
  try {
    LocalType::valueOf(GetParam());
    FAIL() << "no error for '" << GetParam() << "'";
  } catch (const IllegalArgumentException& e) {
    EXPECT_EQ(e.message(), "Invalid enum value name: " + GetParam());
  }
}

// Matching is case-sensitive and untrimmed, so these are all refused. The last text is built with
// an explicit length of 8 so that the NUL byte after REGULAR is kept rather than ending the
// string.
INSTANTIATE_TEST_SUITE_P(Texts, LocalTypeValueOfRejects,
                         ::testing::Values("regular", "", " REGULAR", "PREMIUM ", "Premium",
                                           std::string("REGULAR\0", 8)));

}  // namespace
}  // namespace corvanta
