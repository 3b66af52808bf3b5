#pragma once
// A test suite's shared set-up, such as starting its peers. GoogleTest reports every test of a
// suite whose SetUpTestSuite threw as skipped, and CTest counts a skip as no failure; so the
// set-up's error is kept here and each test fails with it in its own SetUp:
//
//   static void SetUpTestSuite() { setUp().run([] { peers = new LocalPeers(); }); }
//   void SetUp() override { ASSERT_TRUE(setUp().ok()) << setUp().failure(); }
#include <exception>
#include <string>

namespace corvanta::testing {

class SuiteSetUp {
 public:
  template <class Start>
  void run(Start&& start) {
    failure_.clear();
    try {
      start();
    } catch (const std::exception& e) {
      failure_ = e.what();
    } catch (...) {
      failure_ = "the suite's set-up failed with an unknown error";
    }
  }
  bool ok() const noexcept { return failure_.empty(); }
  const std::string& failure() const noexcept { return failure_; }

 private:
  std::string failure_;
};

}  // namespace corvanta::testing
