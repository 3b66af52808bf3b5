// corvanta-test-backend --port N (--token T | --emulator host:port) [--host H] [--threads N]
//                       [--email E]
// Port 0 takes a free port; the line "listening on http://host:port" on standard error tells it.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "test_backend_server.h"

namespace {

corvanta::backend::TestBackendServer* running = nullptr;

void usage() {
  std::fprintf(stderr,
               "usage: corvanta-test-backend --port N (--token T | --emulator host:port) [--host H] "
               "[--threads N] [--email E]\n");
}

}  // namespace

int main(int argc, char** argv) {
  corvanta::backend::BackendSettings settings;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (i + 1 >= argc) {
      usage();
      return 2;
    }
    std::string value = argv[++i];
    if (arg == "--port") {
      settings.port = std::atoi(value.c_str());
    } else if (arg == "--host") {
      settings.host = value;
    } else if (arg == "--token") {
      settings.fixedToken = value;
    } else if (arg == "--emulator") {
      settings.emulatorAddress = value;
    } else if (arg == "--threads") {
      settings.threads = static_cast<std::size_t>(std::max(1, std::atoi(value.c_str())));
    } else if (arg == "--email") {
      settings.fixedEmail = value;
    } else {
      usage();
      return 2;
    }
  }
  if (settings.port < 0 || settings.fixedToken.empty() == settings.emulatorAddress.empty()) {
    usage();
    return 2;
  }
  // A connection fault closes sockets under the HTTP library, whose later writes must fail, not
  // end the process.
  std::signal(SIGPIPE, SIG_IGN);
  corvanta::backend::TestBackendServer server(settings);
  running = &server;
  // Stop on SIGTERM/SIGINT: a waiting thread takes the signal and stops the server.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread waiter([&signals] {
    int received = 0;
    sigwait(&signals, &received);
    running->stop();
  });
  waiter.detach();
  if (!server.run()) {
    std::fprintf(stderr, "corvanta-test-backend: cannot listen on %s:%d\n", settings.host.c_str(), settings.port);
    return 1;
  }
  return 0;
}
