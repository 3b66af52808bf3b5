/*
 * Runs helper processes ("peers") for tests and provides the small utilities they need. Each peer
 * is forked into its own process group with stdout and stderr going to a log file. Its group id is
 * kept in a fixed table that a SIGINT or SIGTERM handler reads to kill every running group.
 * Stopping a peer signals its whole group and reaps the leader. The remaining helpers find free
 * ports, make temporary directories, scan a log for a "listening on " line, and send blocking
 * libcurl requests, which the readiness polls use.
 */
#include "support/peer_process.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace corvanta::testing {

// Binding port 0 on loopback lets the kernel choose an unused port, which is then read back with
// `getsockname`. The socket is closed before returning, so the port is only known to be free at
// that moment; it is not reserved.
int freePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket() failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    throw std::runtime_error("no free port");
  }
  ::close(fd);
  return ntohs(addr.sin_port);
}

int portOf(const std::string& url) { return std::stoi(url.substr(url.rfind(':') + 1)); }

// Re-reads the whole log every 5 ms until the deadline passes or the process exits, then returns
// the text after the mark on the first matching line; returns an empty string on a timeout or
// exit.
std::string listeningUrl(const std::string& logFile, PeerProcess& process, std::chrono::milliseconds limit) {
  constexpr std::string_view kMark = "listening on ";
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline && process.running()) {
    std::ifstream log(logFile);
    std::string line;
    // Only a whole line counts: the last one may still be being written.
    while (std::getline(log, line) && !log.eof()) {
      if (const auto at = line.find(kMark); at != std::string::npos) return line.substr(at + kMark.size());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return {};
}

// The prefix is joined directly to the random suffix, e.g. "auth-emulatorXXXXXX". `mkdtemp` fills
// in the X's in place, so `pattern` holds the created path.
std::string makeTempDir(const std::string& prefix) {
  const char* base = std::getenv("CORVANTA_TEST_TMP");
  std::filesystem::path root = base && *base ? base : "/tmp";
  std::filesystem::create_directories(root);
  std::string pattern = (root / (prefix + "XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
  return pattern;
}

// Errors are ignored, so calling this from a destructor does not throw.
void removeTree(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

namespace {

// libcurl write callback: returning size*count tells curl that every byte was taken; any other
// value would abort the transfer.
size_t appendBody(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// The process groups of the running peers, readable from a signal handler.
std::array<std::atomic<pid_t>, 64> runningGroups{};

// Claims the first zero slot atomically; when all 64 slots are in use, no slot is taken.
void remember(pid_t group) {
  for (auto& slot : runningGroups) {
    pid_t empty = 0;
    if (slot.compare_exchange_strong(empty, group)) return;
  }
}

// Resets the slot holding `group` to 0, which marks it free again.
void forget(pid_t group) {
  for (auto& slot : runningGroups) {
    pid_t expected = group;
    if (slot.compare_exchange_strong(expected, 0)) return;
  }
}

// A negative pid sends SIGKILL to each recorded group. The default disposition is then restored
// and the signal re-raised, so the process still ends by that signal.
extern "C" void killPeersAndEnd(int signal) {
  for (auto& slot : runningGroups) {
    const pid_t group = slot.load();
    if (group > 0) ::kill(-group, SIGKILL);
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

// Only SIGINT and SIGTERM are handled; `sa_flags` stays zero.
void stopPeersOnSignals() {
  struct sigaction action {};
  action.sa_handler = killPeersAndEnd;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

HttpReply httpRequest(const std::string& method, const std::string& url, const std::string& body,
                      const std::vector<std::string>& headers, std::chrono::milliseconds timeout) {
  HttpReply reply;
  CURL* curl = curl_easy_init();
  // Every failure path, including a failed init here, returns a default-constructed `HttpReply`.
  if (!curl) return reply;
  curl_slist* list = nullptr;
  for (const auto& header : headers) list = curl_slist_append(list, header.c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  if (method == "HEAD") curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  // The body length is set explicitly, so bytes after an embedded NUL are still sent; POST and PUT
  // send a body even when it is empty.
  if (!body.empty() || method == "POST" || method == "PUT") {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  // NOSIGNAL keeps libcurl from using signals for timeouts, which matters when requests run on
  // several threads. NOPROXY "*" ignores proxy settings from the environment, so loopback peers
  // are reached directly.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  if (curl_easy_perform(curl) == CURLE_OK) {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  } else {
    // Drops any partial body received before the failure.
    reply = HttpReply{};
  }
  curl_slist_free_all(list);
  curl_easy_cleanup(curl);
  return reply;
}

PeerProcess::PeerProcess(std::vector<std::string> argv, std::vector<std::pair<std::string, std::string>> env,
                         const std::string& logFile) {
  if (argv.empty()) throw std::invalid_argument("PeerProcess: empty command");
  // Everything the child needs is prepared before fork: the child only calls async-signal-safe
  // functions.
  std::vector<char*> args;
  // These pointers refer into `argv`'s strings, which must stay unchanged until the fork below.
  for (auto& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
  // The extra pairs are appended after the inherited environment, so a name that is already set
  // appears twice.
  for (auto& [name, value] : env) envStrings.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  // O_CLOEXEC applies only to this descriptor; the copies made by `dup2` onto stdout and stderr
  // survive `exec`.
  int logFd = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (logFd < 0) throw std::runtime_error("cannot open " + logFile);

  // Captured before the fork so the child can tell whether the parent died before PR_SET_PDEATHSIG
  // took effect.
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ < 0) {
    ::close(logFd);
    throw std::runtime_error("fork failed");
  }
  if (pid_ == 0) {
    ::setpgid(0, 0);
    // A starter that dies without stopping its peer takes the peer along.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent already died, the death signal would never arrive, so the child quits instead.
    if (::getppid() != parent) ::_exit(127);
    ::dup2(logFd, STDOUT_FILENO);
    ::dup2(logFd, STDERR_FILENO);
    // The peer reads stdin from /dev/null, never from the test's terminal.
    int devNull = ::open("/dev/null", O_RDONLY);
    if (devNull >= 0) ::dup2(devNull, STDIN_FILENO);
    ::execvpe(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  ::setpgid(pid_, pid_);
  ::close(logFd);
  // Parent and child both call `setpgid`, so the group exists whichever runs first; only then is
  // it recorded for the signal handler.
  remember(pid_);
}

// The moved-from object holds -1, so its `stop()` and destructor do nothing.
PeerProcess::PeerProcess(PeerProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}

PeerProcess& PeerProcess::operator=(PeerProcess&& other) noexcept {
  if (this != &other) {
    // The current peer is stopped before this object takes over the other one.
    stop();
    pid_ = std::exchange(other.pid_, -1);
  }
  return *this;
}

PeerProcess::~PeerProcess() { stop(); }

// Non-blocking check. When the leader has exited, it is reaped, any remaining group members are
// killed, and the slot is freed. An error return from `waitpid` counts as still running.
bool PeerProcess::running() {
  if (pid_ <= 0) return false;
  int status = 0;
  pid_t done = ::waitpid(pid_, &status, WNOHANG);
  if (done == pid_) {
    // Reap what is left of its group too.
    ::kill(-pid_, SIGKILL);
    forget(pid_);
    pid_ = -1;
    return false;
  }
  return true;
}

// Polls every 100 ms, and each request may take up to 2 s, so the call can overrun `limit` by
// about that much. Returns false as soon as the process exits.
bool PeerProcess::waitReady(const std::string& url, std::chrono::milliseconds limit, long expectStatus) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!running()) return false;
    if (httpRequest("GET", url, "", {}, std::chrono::seconds(2)).status == expectStatus) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// Sends SIGTERM to the whole group and polls every 20 ms for up to `grace`. After that it sends
// SIGKILL and waits for the leader without a timeout. Either way the slot is freed and `pid_` is
// reset.
void PeerProcess::stop(std::chrono::milliseconds grace) {
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGTERM);
  auto deadline = std::chrono::steady_clock::now() + grace;
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      ::kill(-pid_, SIGKILL);  // children that outlived the leader
      forget(pid_);
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(-pid_, SIGKILL);
  ::waitpid(pid_, &status, 0);
  forget(pid_);
  pid_ = -1;
}

}  // namespace corvanta::testing
