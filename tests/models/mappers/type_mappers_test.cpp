/*
 * Checks that the six mappers between LocalType, RemoteType and the display Type send each entry
 * to the one of the same meaning. They run once per parameter row, and local to remote and back
 * must return the starting entry.
 */
#include "corvanta/models/mappers/type_mappers.h"

#include <gtest/gtest.h>

namespace corvanta {
namespace {

// One row per meaning: the same account type in its three forms.
struct Forms {
  LocalType local;
  RemoteType remote;
  Type display;
};

class TypeMappers : public ::testing::TestWithParam<Forms> {};

TEST_P(TypeMappers, MapEveryFormToTheEntryOfTheSameMeaning) {
  const Forms& f = GetParam();
  EXPECT_EQ(toType(f.local), f.display);
  EXPECT_EQ(toRemoteType(f.local), f.remote);
  EXPECT_EQ(toLocalType(f.display), f.local);
  EXPECT_EQ(toRemoteType(f.display), f.remote);
  EXPECT_EQ(toLocalType(f.remote), f.local);
  EXPECT_EQ(toType(f.remote), f.display);
  EXPECT_EQ(toLocalType(toRemoteType(f.local)), f.local);
}

INSTANTIATE_TEST_SUITE_P(Meanings, TypeMappers,
                         ::testing::Values(Forms{LocalType::REGULAR, RemoteType::REGULAR, Type::Regular},
                                           Forms{LocalType::PREMIUM, RemoteType::PREMIUM, Type::Premium}));

}  // namespace
}  // namespace corvanta
