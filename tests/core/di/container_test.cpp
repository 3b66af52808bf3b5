/*
 * Tests the container's exact-key lookup, lazy single-instance creation, replacement of
 * definitions and error wrapping. Each test registers creation functions with Module::single under
 * a type and an optional qualifier, then loads the modules into a Container. It then calls get and
 * checks the objects returned, definitionCount, each holder's created flag and any error thrown.
 * causeChain and failureOf turn a thrown error into a list that follows each Throwable's cause,
 * outermost first, so a test can check every nesting level. The fixtures ExactKeys and
 * NestedCreation build a new container in SetUp, so every test starts with no object created.
 */
#include "corvanta/core/di/container.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "corvanta/core/di/container_errors.h"
#include "corvanta/core/di/module.h"

namespace corvanta {
namespace {

using Modules = std::vector<std::shared_ptr<const Module>>;

// Polymorphic base type, so a lookup by Service can be checked with dynamic_cast against the
// implementation, and a lookup by ServiceImpl can be shown to miss.
struct Service {
  virtual ~Service() = default;
};
struct ServiceImpl : Service {};
// Carries the name its creation function was given, so a test can tell which definition built the
// object it got back.
struct Tag {
  explicit Tag(std::string n) : name(std::move(n)) {}
  std::string name;
};

// The messages and causes of a nested error, outermost first.
std::vector<std::exception_ptr> causeChain(std::exception_ptr error) {
  std::vector<std::exception_ptr> chain;
  while (error) {
    chain.push_back(error);
    // An error that is not a library Throwable has no cause to follow, so the walk stops at it; a
    // Throwable with a null cause also ends the chain.
    const Throwable* t = asThrowable(error);
    error = t ? t->cause() : nullptr;
  }
  return chain;
}

// Returns the exception the call threw, or null when it returned normally, so each case can check
// the error without its own try block.
std::exception_ptr failureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

// Registers three keys: Service with no qualifier, and Tag under "a" and under "b". The tests
// check that only these exact keys resolve.
class ExactKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    auto m = std::make_shared<Module>();
    m->single<Service>([](Scope&) { return std::make_shared<ServiceImpl>(); });
    m->single<Tag>("a", [](Scope&) { return std::make_shared<Tag>("a"); });
    m->single<Tag>("b", [](Scope&) { return std::make_shared<Tag>("b"); });
    container.loadModules({m});
  }
  Container container;
};

TEST_F(ExactKeys, FoundOnlyUnderTheProvidedTypeAndItsQualifier) {
  // The lookup is by Service, but the object is the ServiceImpl the creation function made.
  EXPECT_NE(dynamic_cast<ServiceImpl*>(container.get<Service>().get()), nullptr);
  EXPECT_EQ(container.get<Tag>("a")->name, "a");
  EXPECT_EQ(container.get<Tag>("b")->name, "b");
  // Three keys give three definitions; none were merged.
  EXPECT_EQ(container.definitionCount(), 3u);
}

TEST_F(ExactKeys, AnyOtherKeyIsAMissingDefinitionNamingTypeAndQualifier) {
  struct Case {
    const char* what;
    std::function<void(Container&)> lookUp;
    const char* message;
  };
  // Each key differs from a registered one only in type, in qualifier, or in whether a qualifier
  // is given. The message adds the qualifier only when one was asked for, so "" still prints as an
  // empty qualifier while a missing one prints nothing.
  const Case cases[] = {
      {"implementation type", [](Container& c) { c.get<ServiceImpl>(); },
       "No definition found for type 'corvanta::(anonymous namespace)::ServiceImpl'"},
      {"qualifier missing", [](Container& c) { c.get<Tag>(); },
       "No definition found for type 'corvanta::(anonymous namespace)::Tag'"},
      {"other qualifier", [](Container& c) { c.get<Tag>("c"); },
       "No definition found for type 'corvanta::(anonymous namespace)::Tag' and qualifier 'c'"},
      {"qualifier where none is defined", [](Container& c) { c.get<Service>("a"); },
       "No definition found for type 'corvanta::(anonymous namespace)::Service' and qualifier 'a'"},
      {"empty qualifier is not none", [](Container& c) { c.get<Service>(""); },
       "No definition found for type 'corvanta::(anonymous namespace)::Service' and qualifier ''"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto error = failureOf([&] { c.lookUp(container); });
    // ASSERT ends the whole test at the first case that throws another kind of error, since
    // checking the message would then mean nothing.
    ASSERT_TRUE(isErrorOf<NoDefinitionFoundException>(error));
    EXPECT_EQ(errorMessage(error), c.message);
  }
}

TEST(Container, BuildsNothingUntilTheFirstLookUpThenAnswersTheSameObject) {
  int built = 0;
  auto m = std::make_shared<Module>();
  m->single<Service>([&built](Scope&) {
    ++built;
    return std::make_shared<ServiceImpl>();
  });
  Container container;
  container.loadModules({m});
  // Loading alone neither runs the function nor marks the holder as created.
  EXPECT_EQ(built, 0);
  EXPECT_FALSE(m->holders().front()->isCreated());
  const auto first = container.get<Service>();
  // The second get returns the stored object without calling the function again, so built stays at
  // 1.
  EXPECT_EQ(container.get<Service>(), first);
  EXPECT_EQ(built, 1);
}

// Two modules define Tag "x". Whether they come in one load or in two, the later module's
// definition wins and the count stays at 1.
TEST(Container, LaterDefinitionUnderTheSameKeyReplacesTheEarlier) {
  bool earlierRan = false;
  auto earlier = std::make_shared<Module>();
  earlier->single<Tag>("x", [&earlierRan](Scope&) {
    earlierRan = true;
    return std::make_shared<Tag>("earlier");
  });
  auto later = std::make_shared<Module>();
  later->single<Tag>("x", [](Scope&) { return std::make_shared<Tag>("later"); });

  Container inOneLoad;
  inOneLoad.loadModules({earlier, later});
  EXPECT_EQ(inOneLoad.get<Tag>("x")->name, "later");
  EXPECT_EQ(inOneLoad.definitionCount(), 1u);

  Container inTwoLoads;
  inTwoLoads.loadModules({earlier});
  inTwoLoads.loadModules({later});
  EXPECT_EQ(inTwoLoads.get<Tag>("x")->name, "later");
  // The replaced function is never called, because a function runs only at lookup and the earlier
  // one was gone before any get.
  EXPECT_FALSE(earlierRan);
}

// Enough keys over several loads that the registry grows between loads and its probes wrap
// around; a key that differs from a registered one in the type, the qualifier or the qualifier's
// presence alone is still missing.
TEST(Container, EveryKeyOfManyLoadsAnswersItsOwnLatestDefinition) {
  // Builds a module with one definition. The name is captured by value, so each object can be
  // traced back to the load that defined it.
  const auto tagged = [](std::string qualifier, std::string name) {
    auto m = std::make_shared<Module>();
    m->single<Tag>(std::move(qualifier), [name](Scope&) { return std::make_shared<Tag>(name); });
    return m;
  };
  Container container;
  Modules first;
  for (int i = 0; i < 40; ++i) first.push_back(tagged("q" + std::to_string(i), "first " + std::to_string(i)));
  first.push_back(tagged("", "empty"));
  container.loadModules(first);
  // 40 qualified keys plus one under the empty qualifier give 41, because "" is a key of its own.
  EXPECT_EQ(container.definitionCount(), 41u);

  Modules second;
  // q30 to q39 are redefined and q40 to q129 are new, for 100 modules in this load.
  for (int i = 30; i < 130; ++i) second.push_back(tagged("q" + std::to_string(i), "second " + std::to_string(i)));
  auto unqualified = std::make_shared<Module>();
  unqualified->single<Tag>([](Scope&) { return std::make_shared<Tag>("none"); });
  // Tag with no qualifier and Service under "q1" each differ from an existing key only in
  // qualifier presence or in type, so both add new definitions.
  unqualified->single<Service>("q1", [](Scope&) { return std::make_shared<ServiceImpl>(); });
  second.push_back(unqualified);
  container.loadModules(second);
  // A null module and an empty module are loaded without error and add no definitions.
  container.loadModules({nullptr, std::make_shared<Module>()});

  // 130 distinct q keys, plus Tag "", unqualified Tag and Service "q1", make 133.
  EXPECT_EQ(container.definitionCount(), 130u + 3u);
  for (int i = 0; i < 130; ++i) {
    // q0 to q29 keep their first-load value; q30 and above come from the second load, so i=35
    // expects "second 35".
    const std::string expected = (i < 30 ? "first " : "second ") + std::to_string(i);
    EXPECT_EQ(container.get<Tag>("q" + std::to_string(i))->name, expected);
  }
  EXPECT_EQ(container.get<Tag>("")->name, "empty");
  EXPECT_EQ(container.get<Tag>()->name, "none");
  EXPECT_NE(container.get<Service>("q1"), nullptr);
  // Repeated lookups of one key return the single stored object.
  EXPECT_EQ(container.get<Tag>("q7"), container.get<Tag>("q7"));
  // q130 was never defined; the three lines after it each differ from a defined key by qualifier
  // presence, qualifier value or type alone.
  EXPECT_THROW(container.get<Tag>("q130"), NoDefinitionFoundException);
  EXPECT_THROW(container.get<Service>(), NoDefinitionFoundException);
  EXPECT_THROW(container.get<Service>("q2"), NoDefinitionFoundException);
  EXPECT_THROW(container.get<ServiceImpl>("q1"), NoDefinitionFoundException);
}

TEST(Container, ModuleBuiltAtStartIsBuiltWhenLoaded) {
  int built = 0;
  auto eager = std::make_shared<Module>(/*createdAtStart=*/true);
  eager->single<Service>([&built](Scope&) {
    ++built;
    return std::make_shared<ServiceImpl>();
  });
  Container container;
  container.loadModules({eager});
  // Loading a module made with createdAtStart true runs its creation function at once.
  EXPECT_EQ(built, 1);
  container.get<Service>();
  // The later get reuses the object built at load, so the function ran only once.
  EXPECT_EQ(built, 1);
}

// A three-level chain: Top needs Sibling, then Middle; Middle needs Bottom.
struct Bottom {};
struct Middle {
  std::shared_ptr<Bottom> bottom;
};
struct Sibling {};
struct Top {
  std::shared_ptr<Sibling> sibling;
  std::shared_ptr<Middle> middle;
};

// Top's function asks the Scope for Sibling and then Middle, and Middle's asks for Bottom. Each
// function appends its name to order when it runs. Bottom can be made to fail through
// bottomFailure, a stored error rethrown as is, or through bottomThrows, a function that throws.
class NestedCreation : public ::testing::Test {
 protected:
  void SetUp() override {
    auto m = std::make_shared<Module>();
    m->single<Top>([this](Scope& s) {
      order.push_back("Top");
      auto sibling = s.get<Sibling>();
      auto middle = s.get<Middle>();
      return std::make_shared<Top>(Top{sibling, middle});
    });
    m->single<Sibling>([this](Scope&) {
      order.push_back("Sibling");
      return std::make_shared<Sibling>();
    });
    m->single<Middle>([this](Scope& s) {
      order.push_back("Middle");
      return std::make_shared<Middle>(Middle{s.get<Bottom>()});
    });
    m->single<Bottom>([this](Scope&) -> std::shared_ptr<Bottom> {
      order.push_back("Bottom");
      // rethrow_exception throws the stored exception itself, so the test can compare the
      // innermost cause with bottomFailure.
      if (bottomFailure) std::rethrow_exception(bottomFailure);
      if (bottomThrows) bottomThrows();
      return std::make_shared<Bottom>();
    });
    container.loadModules({m});
  }

  Container container;
  std::vector<std::string> order;
  std::exception_ptr bottomFailure;
  std::function<void()> bottomThrows;
};

TEST_F(NestedCreation, FailureThreeDeepIsWrappedOncePerLevelOutermostFirstAndRetried) {
  bottomFailure = makeError<IOException>("disk gone");
  const auto error = failureOf([&] { container.get<Top>(); });

  const auto chain = causeChain(error);
  // Three wrappers, for Top, Middle and Bottom, followed by the original error, give 4 links.
  ASSERT_EQ(chain.size(), 4u);
  const char* expected[] = {
      "Could not create instance for [Singleton: 'corvanta::(anonymous namespace)::Top']",
      "Could not create instance for [Singleton: 'corvanta::(anonymous namespace)::Middle']",
      "Could not create instance for [Singleton: 'corvanta::(anonymous namespace)::Bottom']",
  };
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(isErrorOf<InstanceCreationException>(chain[i])) << i;
    EXPECT_EQ(errorMessage(chain[i]), expected[i]);
  }
  // The innermost link refers to the very exception the creation function threw.
  EXPECT_EQ(chain[3], bottomFailure) << "the creation function's own error object is the cause";
  // errorText puts a type prefix in front of the message.
  EXPECT_EQ(errorText(chain[0]),
            "com.ostrelvane.corvanta.sdk.core.di.InstanceCreationException: " + std::string(expected[0]));

  // Nothing stored in the failing holders; the sibling built before the failure stays built.
  EXPECT_FALSE(container.holder(typeid(Top), std::nullopt).isCreated());
  EXPECT_FALSE(container.holder(typeid(Middle), std::nullopt).isCreated());
  EXPECT_FALSE(container.holder(typeid(Bottom), std::nullopt).isCreated());
  EXPECT_TRUE(container.holder(typeid(Sibling), std::nullopt).isCreated());
  bottomFailure = nullptr;
  order.clear();
  const auto top = container.get<Top>();
  // Sibling is missing from the order because its stored object is reused rather than rebuilt.
  EXPECT_EQ(order, (std::vector<std::string>{"Top", "Middle", "Bottom"}));
  EXPECT_EQ(top->sibling, container.get<Sibling>());
  EXPECT_EQ(top->middle->bottom, container.get<Bottom>());
}

TEST_F(NestedCreation, FirstLookUpBuildsDependenciesInLookUpOrder) {
  container.get<Top>();
  // Each function runs when it is first asked for, so Top records itself before the dependencies
  // it then asks the Scope for.
  EXPECT_EQ(order, (std::vector<std::string>{"Top", "Sibling", "Middle", "Bottom"}));
}

TEST_F(NestedCreation, OnlyOrdinaryFailuresAreWrapped) {
  struct Case {
    const char* what;
    std::function<void()> fail;
    bool wrapped;
    std::function<bool(const std::exception_ptr&)> isOriginal;
  };
  // Ordinary errors, whether library or foreign, are wrapped once at each of three levels, giving
  // a chain of 4 that ends at the original. NotImplementedError and bad_alloc pass through
  // unwrapped as a chain of 1.
  const Case cases[] = {
      {"library exception", [] { throw IllegalArgumentException("bad"); }, true,
       [](const std::exception_ptr& e) { return isErrorOf<IllegalArgumentException>(e); }},
      {"cancellation", [] { throw CancellationException(); }, true,
       [](const std::exception_ptr& e) { return isErrorOf<CancellationException>(e); }},
      {"foreign exception", [] { throw std::runtime_error("sqlite said no"); }, true,
       [](const std::exception_ptr& e) { return errorMessage(e) == "sqlite said no"; }},
      {"fatal kind", [] { throw NotImplementedError("social sign-in"); }, false,
       [](const std::exception_ptr& e) { return isErrorOf<NotImplementedError>(e); }},
      {"out of memory", [] { throw std::bad_alloc(); }, false,
       [](const std::exception_ptr& e) { return isErrorOf<std::bad_alloc>(e); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bottomThrows = c.fail;
    const auto chain = causeChain(failureOf([&] { container.get<Top>(); }));
    ASSERT_EQ(chain.size(), c.wrapped ? 4u : 1u);
    EXPECT_TRUE(c.isOriginal(chain.back()));
    if (c.wrapped) {
      // Even the foreign runtime_error ends the chain as a Throwable that keeps its message, so
      // every wrapped cause is a library error.
      EXPECT_NE(asThrowable(chain.back()), nullptr) << "the cause is a library error";
    }
  }
  bottomThrows = nullptr;
  // After all the cases Top still builds, so no failure left a holder in a broken state.
  EXPECT_NE(container.get<Top>(), nullptr);
}

TEST(Container, UnsoundCreationsFailInsteadOfCrashing) {
  struct Cyclic {};
  struct Partner {};
  auto m = std::make_shared<Module>();
  // Cyclic and Partner each ask for the other, so building either asks again for the one still
  // under construction.
  m->single<Cyclic>([](Scope& s) {
    s.get<Partner>();
    return std::make_shared<Cyclic>();
  });
  m->single<Partner>([](Scope& s) {
    s.get<Cyclic>();
    return std::make_shared<Partner>();
  });
  // A creation function that returns a null pointer is a creation failure: one wrapper plus its
  // cause, a chain of 2.
  m->single<Service>([](Scope&) { return std::shared_ptr<Service>(); });
  // Asks for a qualifier that has no definition, so the inner NoDefinitionFoundException becomes
  // the cause of Tag's creation error instead of escaping unwrapped.
  m->single<Tag>([](Scope& s) { return std::make_shared<Tag>(s.get<Tag>("unregistered")->name); });
  Container container;
  container.loadModules({m});

  const auto cycle = causeChain(failureOf([&] { container.get<Cyclic>(); }));
  ASSERT_EQ(cycle.size(), 4u);  // Cyclic, Partner, Cyclic asked again, then the cycle itself
  EXPECT_TRUE(isErrorOf<IllegalStateException>(cycle[3]));
  EXPECT_NE(errorMessage(cycle[3])->find("Cyclic dependency"), std::string::npos);

  const auto empty = causeChain(failureOf([&] { container.get<Service>(); }));
  ASSERT_EQ(empty.size(), 2u);
  EXPECT_TRUE(isErrorOf<InstanceCreationException>(empty[0]));

  const auto missing = causeChain(failureOf([&] { container.get<Tag>(); }));
  ASSERT_EQ(missing.size(), 2u);
  EXPECT_TRUE(isErrorOf<InstanceCreationException>(missing[0]));
  EXPECT_TRUE(isErrorOf<NoDefinitionFoundException>(missing[1]));
}

}  // namespace
}  // namespace corvanta
