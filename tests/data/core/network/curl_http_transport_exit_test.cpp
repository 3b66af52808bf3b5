// The transport's exit hook: what an exit handler relies on before libcurl and the TLS library
// are cleaned up under it.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "corvanta/core/coroutines/coroutines.h"
#include "corvanta/data/core/network/curl_http_transport.h"
#include "data/core/network/local_http_server.h"

namespace corvanta {
namespace {

using namespace std::chrono_literals;

Task<void> sendInto(CurlHttpTransport* transport, std::string url, std::promise<std::string>* outcome) {
  TransportRequest request;
  request.url = std::move(url);
  try {
    auto response = co_await transport->send(std::move(request));
    outcome->set_value("answered: " + response.body);
  } catch (const TransportException& e) {
    outcome->set_value(std::string("failed: ") + e.what());
  }
}

// A transfer on the wire and one waiting in line both end as closed when the hook returns, long
// before the slow answer; a request made afterwards fails at once instead of reaching libcurl.
TEST(CurlHttpTransportAtExit, LetsEveryTransferGoAndStopsBeforeReturning) {
  testing::LocalHttpServer server;
  server.server().Get("/slow", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(2s);
    res.set_content("late", "text/plain");
  });
  server.start();
  CurlHttpTransport transport(CurlHttpTransport::Limits{.maxActiveTransfers = 1});
  std::promise<std::string> onTheWire, inLine, afterwards;
  auto first = launch(Dispatchers::io(), sendInto(&transport, server.url("/slow"), &onTheWire));
  std::this_thread::sleep_for(200ms);  // the first holds the only slot
  auto second = launch(Dispatchers::io(), sendInto(&transport, server.url("/slow"), &inLine));
  std::this_thread::sleep_for(100ms);

  const auto calledAt = std::chrono::steady_clock::now();
  transport.shutdownAtExit();
  EXPECT_LT(std::chrono::steady_clock::now() - calledAt, 1s);
  for (auto* outcome : {&onTheWire, &inLine}) {
    auto future = outcome->get_future();
    ASSERT_EQ(future.wait_for(1s), std::future_status::ready);
    EXPECT_EQ(future.get(), "failed: The HTTP transport was closed");
  }
  auto third = launch(Dispatchers::io(), sendInto(&transport, server.url("/slow"), &afterwards));
  auto future = afterwards.get_future();
  ASSERT_EQ(future.wait_for(1s), std::future_status::ready);
  EXPECT_EQ(future.get(), "failed: The HTTP transport is closed");
  server.stop();
}

}  // namespace
}  // namespace corvanta
