#include "corvanta/data/core/database/user_directories.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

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

}  // namespace corvanta
