#include "corvanta/data/core/datastore/preferences_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "corvanta/core/error/throwable.h"
#include "corvanta/core/no_destroy.h"
#include "corvanta/data/core/database/user_directories.h"
#include "corvanta/data/core/datastore/preferences_serializer.h"

namespace corvanta {

std::optional<std::string> PreferencesFileSystem::readFile(const std::string& path) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) {
    // Only a missing file gives an absent result; every other open failure throws.
    if (errno == ENOENT) return std::nullopt;
    throwFileError("Unable to open", path, errno);
  }
  std::string bytes;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      // A read interrupted by a signal is retried rather than reported as a failure.
      if (errno == EINTR) continue;
      throwFileError("Unable to read", path, errno);
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

void PreferencesFileSystem::createDirectories(const std::string& path) {
  // When the helper fails without setting errno, ENOTDIR is reported instead, so the error still
  // carries a nonzero code.
  if (!makeOwnerOnlyDirectories(path)) throwFileError("Unable to create directory", path, errno ? errno : ENOTDIR);
}

void PreferencesFileSystem::writeFile(const std::string& path, std::string_view bytes) {
  writeFreshOwnerOnlyFile(path, bytes);
}

void PreferencesFileSystem::rename(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) throwFileError("Unable to rename " + from + " to", to, errno);
}

bool PreferencesFileSystem::exists(const std::string& path) {
  struct stat st {};
  // lstat does not follow symbolic links, so a link counts as present even when its target is
  // missing.
  return ::lstat(path.c_str(), &st) == 0;
}

void PreferencesFileSystem::remove(const std::string& path) {
  // Deleting a file that is already gone counts as success.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) throwFileError("Unable to delete", path, errno);
}

const std::shared_ptr<PreferencesFileSystem>& PreferencesFileSystem::standard() {
  // Never destroyed: a settings write may still run while the process exits.
  static const NoDestroy<std::shared_ptr<PreferencesFileSystem>> instance(std::make_shared<PreferencesFileSystem>());
  return *instance;
}

PreferencesFile::PreferencesFile(PathProducer producePath, std::shared_ptr<PreferencesFileSystem> fileSystem)
    : producePath_(std::move(producePath)), fileSystem_(std::move(fileSystem)) {}

std::string PreferencesFile::path() {
  std::lock_guard lock(pathMutex_);
  // After a path has passed the checks once, it is returned without calling the producer again.
  if (path_) return *path_;
  // A failure is not kept: the next read or write produces and checks the path again.
  const std::string produced = producePath_();
  const std::filesystem::path p(produced);
  const std::string name = p.filename().string();
  // Only the last path component is checked: "/data/app.preferences_pb" passes, while
  // "/data/app.json" throws.
  if (!name.ends_with(".preferences_pb")) {
    throw IllegalStateException(std::optional<std::string>("File extension for file: " + produced +
                                                           " does not match required extension for Preferences "
                                                           "file: " + std::string(kExtension)));
  }
  if (!p.is_absolute()) {
    throw IllegalStateException(std::optional<std::string>(
        "The preferences store requires an absolute path, but the path producer gave: " + produced));
  }
  // Normalising drops "." and ".." components, so "/data/x/../app.preferences_pb" is kept as
  // "/data/app.preferences_pb".
  path_ = p.lexically_normal().string();
  return *path_;
}

Preferences PreferencesFile::read() {
  const std::string file = path();
  auto bytes = fileSystem_->readFile(file);
  if (!bytes) return Preferences();
  return decodePreferences(*bytes);
}

void PreferencesFile::write(const Preferences& content) {
  const std::string file = path();
  const std::filesystem::path p(file);
  // A path with no directory part, or one that is its own parent, leaves no directory to create.
  if (!p.has_parent_path() || p.parent_path() == p) {
    throw IllegalStateException(std::optional<std::string>("must have a parent path"));
  }
  fileSystem_->createDirectories(p.parent_path().string());

  const std::string bytes = encodePreferences(content);
  const std::string scratch = file + ".tmp";
  // Concurrent writes on one object share the same scratch name, so writing and renaming are
  // serialised; encoding and directory creation run before the lock.
  std::lock_guard lock(writeMutex_);
  try {
    fileSystem_->writeFile(scratch, bytes);
    if (fileSystem_->exists(scratch)) fileSystem_->rename(scratch, file);
  } catch (...) {
    try {
      // Only the scratch file is removed here, never the file itself, so the old content stays as
      // it was.
      if (fileSystem_->exists(scratch)) fileSystem_->remove(scratch);
    } catch (...) {
      // The write's own error is the one to report.
    }
    // Rethrows the failure of the write or the rename.
    throw;
  }
}

}  // namespace corvanta
