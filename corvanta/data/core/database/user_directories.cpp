#include "corvanta/data/core/database/user_directories.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "corvanta/core/error/throwable.h"

namespace corvanta {
namespace {

std::optional<std::string> fromXdgOrHome(const EnvironmentLookup& env, const char* xdgName,
                                         const char* homeRelative) {
  // The XDG rules ignore a relative value.
  if (auto xdg = env(xdgName); xdg && !xdg->empty() && xdg->front() == '/') return xdg;
  if (auto home = env("HOME"); home && !home->empty() && home->front() == '/') {
    std::string dir = *home;
    if (dir.back() != '/') dir += '/';
    return dir + homeRelative;
  }
  return std::nullopt;
}

std::string noDirectoryMessage(std::string_view purpose, std::string_view xdgName, std::string_view homeRelative) {
  std::string message = "No directory for ";
  message.append(purpose).append(": ").append(xdgName);
  message.append(" or HOME must be set to an absolute path (it is kept in $").append(xdgName);
  message.append(", else in $HOME/").append(homeRelative).append("), and neither is");
  return message;
}

}  // namespace

std::string noApplicationSupportDirectoryMessage(std::string_view purpose) {
  return noDirectoryMessage(purpose, "XDG_DATA_HOME", ".local/share");
}

std::string noDocumentsDirectoryMessage(std::string_view purpose) {
  return noDirectoryMessage(purpose, "XDG_DOCUMENTS_DIR", "Documents");
}

std::optional<std::string> processEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> applicationSupportDirectory(const EnvironmentLookup& env) {
  return fromXdgOrHome(env, "XDG_DATA_HOME", ".local/share");
}

std::optional<std::string> documentsDirectory(const EnvironmentLookup& env) {
  return fromXdgOrHome(env, "XDG_DOCUMENTS_DIR", "Documents");
}

bool makeOwnerOnlyDirectories(const std::string& path) {
  namespace fs = std::filesystem;
  if (path.empty()) return false;
  fs::path target = fs::path(path).lexically_normal();
  struct stat st {};
  // The usual case, on every save: the folder is already there.
  if (::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  fs::path current;
  for (const auto& part : target) {
    current /= part;
    if (::mkdir(current.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return ::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void throwFileError(const std::string& what, const std::string& path, int error) {
  throw IOException(std::optional<std::string>(what + " " + path + ": " + std::strerror(error)));
}

FileDescriptor::~FileDescriptor() { reset(-1); }

void FileDescriptor::reset(int fd) noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

int FileDescriptor::release() noexcept { return std::exchange(fd_, -1); }

void writeFreshOwnerOnlyFile(const std::string& path, std::string_view bytes) {
  // Always a new file: an open that may find something at `path` could follow a link planted
  // there, or write into a file someone else holds open. Whatever is there (a scratch file left
  // by a crash, or a planted link) is unlinked, which never follows a link, and the open tried
  // again.
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  FileDescriptor file(::open(path.c_str(), kFlags, 0600));
  for (int attempt = 0; file.get() < 0 && errno == EEXIST && attempt < 3; ++attempt) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) throwFileError("Unable to delete", path, errno);
    file.reset(::open(path.c_str(), kFlags, 0600));
  }
  if (file.get() < 0) throwFileError("Unable to create", path, errno);
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(file.get(), bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      throwFileError("Unable to write", path, errno);
    }
    written += static_cast<std::size_t>(n);
  }
  // On the disk before the rename, so a crash cannot leave an empty file in its place.
  if (::fsync(file.get()) != 0) throwFileError("Unable to flush", path, errno);
  const int fd = file.release();
  if (::close(fd) != 0) throwFileError("Unable to close", path, errno);
}

}  // namespace corvanta
