#include "corvanta/platform/firebase/session_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "corvanta/core/coroutines/delay.h"
#include "corvanta/core/error/throwable.h"

namespace corvanta {
namespace {

using Json = nlohmann::json;

constexpr int kFormatVersion = 1;
constexpr const char* kFileName = "current_user.json";
// Beside the file: the scratch file of a write, and the writers' lock. Scratch files of earlier
// versions carried a process id and a count after the same prefix.
constexpr const char* kScratchSuffix = ".tmp";
constexpr const char* kLockSuffix = ".lock";
// A sound file is a few KiB at most.
constexpr off_t kMaxFileBytes = 64 * 1024;

// Ours alone: a regular file or folder (as asked) of this user that nobody else may use.
bool ownerOnly(const struct stat& st, bool directory) {
  const bool kind = directory ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
  return kind && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

const std::string* boundedText(const Json& object, const char* field, std::size_t limit, bool mayBeEmpty) {
  auto found = object.find(field);
  if (found == object.end() || !found->is_string()) return nullptr;
  const auto& value = found->get_ref<const std::string&>();
  if (value.size() > limit || (!mayBeEmpty && value.empty())) return nullptr;
  return &value;
}

// The names of the scratch files in the folder, this version's and those of earlier ones.
std::vector<std::string> scratchFilesIn(const std::string& directory) {
  std::vector<std::string> names;
  DIR* folder = ::opendir(directory.c_str());
  if (folder == nullptr) return names;
  const std::string prefix = std::string(kFileName) + kScratchSuffix;
  while (const dirent* entry = ::readdir(folder)) {
    if (std::string_view(entry->d_name).starts_with(prefix)) names.emplace_back(entry->d_name);
  }
  ::closedir(folder);
  return names;
}

// The folder exists, is ours, and is ours alone (a folder we made wider by hand is narrowed).
void prepareDirectory(const std::string& directory) {
  if (!makeOwnerOnlyDirectories(directory)) throwFileError("Unable to create directory", directory, errno ? errno : ENOTDIR);
  struct stat st {};
  if (::lstat(directory.c_str(), &st) != 0) throwFileError("Unable to inspect", directory, errno);
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) throwFileError("Not a folder of this user:", directory, EPERM);
  if ((st.st_mode & 077) != 0 && ::chmod(directory.c_str(), 0700) != 0) throwFileError("Unable to protect", directory, errno);
}

}  // namespace

// A scratch file found while nobody holds the lock was left by a write that never ended (killed,
// or cut short by the process's exit); it still holds a working refresh token.
void SessionFile::removeLeftScratch() const noexcept {
  if (scratchFilesIn(directory_).empty()) return;
  try {
    if (std::optional<Lock> held = tryLock()) removeScratch();
  } catch (...) {
    // A folder that cannot be locked is one the read finds nobody in either.
  }
}

SessionFile::SessionFile(std::string directory, std::string service)
    : directory_(std::move(directory)), service_(std::move(service)), path_(directory_ + "/" + kFileName) {}

std::optional<std::string> SessionFile::standardDirectory(const EnvironmentLookup& env) {
  auto support = applicationSupportDirectory(env);
  if (!support) return std::nullopt;
  return *support + "/firebase-auth";
}

std::string SessionFile::encode(const KeptSession& session, std::string_view service) {
  const auto expiry =
      std::chrono::duration_cast<std::chrono::seconds>(session.idTokenExpiresAt.time_since_epoch()).count();
  Json body = {{"version", kFormatVersion},
               {"service", service},
               {"uid", session.uid},
               {"email", session.email ? Json(*session.email) : Json(nullptr)},
               {"emailVerified", session.emailVerified},
               {"refreshToken", session.refreshToken},
               {"idToken", session.idToken},
               {"idTokenExpiresAt", static_cast<long long>(expiry)}};
  return body.dump();
}

std::optional<KeptSession> SessionFile::decode(std::string_view bytes, std::string_view service) {
  const Json body = Json::parse(bytes, nullptr, false);
  if (!body.is_object()) return std::nullopt;
  auto version = body.find("version");
  if (version == body.end() || !version->is_number_integer() || version->get<long long>() != kFormatVersion) {
    return std::nullopt;
  }
  auto kept = body.find("service");
  if (kept == body.end() || !kept->is_string() || kept->get_ref<const std::string&>() != service) return std::nullopt;

  const std::string* uid = boundedText(body, "uid", kMaxAuthIdentityBytes, false);
  const std::string* refreshToken = boundedText(body, "refreshToken", kMaxAuthTokenBytes, false);
  const std::string* idToken = boundedText(body, "idToken", kMaxAuthTokenBytes, true);
  auto email = body.find("email");
  auto verified = body.find("emailVerified");
  auto expiry = body.find("idTokenExpiresAt");
  if (!uid || !refreshToken || !idToken || email == body.end() || verified == body.end() || !verified->is_boolean() ||
      expiry == body.end() || !expiry->is_number_integer()) {
    return std::nullopt;
  }
  KeptSession session;
  if (email->is_string()) {
    session.email = boundedText(body, "email", kMaxAuthIdentityBytes, true) ? std::optional(email->get<std::string>())
                                                                           : std::nullopt;
    if (!session.email) return std::nullopt;
  } else if (!email->is_null()) {
    return std::nullopt;
  }
  session.uid = *uid;
  session.emailVerified = verified->get<bool>();
  session.refreshToken = *refreshToken;
  session.idToken = *idToken;
  // Any count the clock cannot hold reads as already expired.
  constexpr long long kLatest = 7258118400;  // 2200-01-01, well within the clock's nanoseconds
  const long long seconds = !expiry->is_number_unsigned() ? expiry->get<long long>()
                            : expiry->get<std::uint64_t>() > static_cast<std::uint64_t>(kLatest)
                                ? kLatest + 1
                                : static_cast<long long>(expiry->get<std::uint64_t>());
  session.idTokenExpiresAt = std::chrono::system_clock::time_point(
      seconds >= 0 && seconds <= kLatest ? std::chrono::seconds(seconds) : std::chrono::seconds(0));
  return session;
}

std::optional<KeptSession> SessionFile::read() const {
  struct stat folder {};
  if (::lstat(directory_.c_str(), &folder) != 0 || !ownerOnly(folder, true)) return std::nullopt;
  removeLeftScratch();
  FileDescriptor file(::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(file.get(), &st) != 0 || !ownerOnly(st, false) || st.st_size > kMaxFileBytes) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (bytes.size() > static_cast<std::size_t>(kMaxFileBytes)) return std::nullopt;
  }
  return decode(bytes, service_);
}

SessionFile::Lock::Lock(Lock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

SessionFile::Lock& SessionFile::Lock::operator=(Lock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

// The descriptor is the lock's only one (close-on-exec), so closing it frees the lock.
SessionFile::Lock::~Lock() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<SessionFile::Lock> SessionFile::tryLock() const {
  prepareDirectory(directory_);
  const std::string lockPath = path_ + kLockSuffix;
  FileDescriptor file(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (file.get() < 0) throwFileError("Unable to open", lockPath, errno);
  struct stat st {};
  if (::fstat(file.get(), &st) != 0 || !ownerOnly(st, false)) {
    throwFileError("Not a file of this user alone:", lockPath, EPERM);
  }
  while (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return std::nullopt;
    throwFileError("Unable to lock", lockPath, errno);
  }
  return Lock(file.release());
}

Task<SessionFile::Lock> SessionFile::lock() const {
  constexpr auto kLongestPause = std::chrono::milliseconds(16);
  std::chrono::milliseconds pause(1);
  for (;;) {
    if (std::optional<Lock> held = tryLock()) co_return std::move(*held);
    Task<void> pausing = delay(pause);
    co_await std::move(pausing);
    pause = std::min(pause * 2, kLongestPause);
  }
}

void SessionFile::write(const KeptSession& session, const Lock&) const {
  prepareDirectory(directory_);
  const std::string scratch = path_ + kScratchSuffix;
  try {
    writeFreshOwnerOnlyFile(scratch, encode(session, service_));
    if (::rename(scratch.c_str(), path_.c_str()) != 0) throwFileError("Unable to rename " + scratch + " to", path_, errno);
  } catch (...) {
    ::unlink(scratch.c_str());
    throw;
  }
  removeScratch();  // those an earlier version's killed writes left under names of their own
  // The rename itself on the disk, so a crash cannot bring the previous user back.
  FileDescriptor folder(::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0 || ::fsync(folder.get()) != 0) throwFileError("Unable to flush", directory_, errno);
}

bool SessionFile::remove() const noexcept { return ::unlink(path_.c_str()) == 0 || errno == ENOENT; }

// Only under the lock: a scratch file is then never one a write is still filling.
void SessionFile::removeScratch() const noexcept {
  for (const std::string& name : scratchFilesIn(directory_)) ::unlink((directory_ + "/" + name).c_str());
}

}  // namespace corvanta
