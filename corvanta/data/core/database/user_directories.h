#pragma once
// This machine's stand-ins for the user's Application Support and Documents directories:
// $XDG_DATA_HOME (else ~/.local/share) and $XDG_DOCUMENTS_DIR (else ~/Documents), and the
// owner-only folders and files the library keeps there.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvanta {

// Reads an environment variable; absent when unset. Injectable so tests need not touch the
// process environment.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

std::optional<std::string> processEnvironment(const char* name);

// Absent when neither the XDG variable nor HOME gives an absolute directory.
std::optional<std::string> applicationSupportDirectory(const EnvironmentLookup& env = processEnvironment);
std::optional<std::string> documentsDirectory(const EnvironmentLookup& env = processEnvironment);

// Why there is no such directory, for a message about `purpose` ("the settings file"): names the
// variables and the value they must have.
std::string noApplicationSupportDirectoryMessage(std::string_view purpose);
std::string noDocumentsDirectoryMessage(std::string_view purpose);

// Makes `path` and every missing parent, each new one readable and writable by the owner only;
// existing directories keep their mode. False when a directory could not be made.
bool makeOwnerOnlyDirectories(const std::string& path);

// Throws IOException reading "<what> <path>: <the system's text for `error`>".
[[noreturn]] void throwFileError(const std::string& what, const std::string& path, int error);

// An open file descriptor (or -1), closed when this goes.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const noexcept { return fd_; }
  // Closes the one held, if any, and holds `fd`.
  void reset(int fd) noexcept;
  // Gives the descriptor up without closing it.
  int release() noexcept;

 private:
  int fd_;
};

// Creates `path` anew, owner-only (whatever is there, a link or a scratch file a crash left, is
// unlinked first and never followed), writes `bytes`, flushes them to the disk and closes: the
// scratch step of an atomic replace. IOException when it could not.
void writeFreshOwnerOnlyFile(const std::string& path, std::string_view bytes);

}  // namespace corvanta
