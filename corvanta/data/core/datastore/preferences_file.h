#pragma once
// Where the preferences live and how the file is read and replaced: the path is produced at the
// first read or write and checked; a write goes through the scratch file "<name>.tmp" and one
// atomic rename, so the file holds either the old or the new content, never a mix.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "corvanta/data/core/datastore/preferences.h"

namespace corvanta {

// The file-system calls the store makes; tests replace single calls to inject failures.
class PreferencesFileSystem {
 public:
  virtual ~PreferencesFileSystem() = default;
  // The whole file; absent when it does not exist. Any other failure is an IOException.
  virtual std::optional<std::string> readFile(const std::string& path);
  // Makes the directory and its missing parents, each new one owner-only.
  virtual void createDirectories(const std::string& path);
  // Creates `path` anew (owner-only; whatever is there, a link included, is unlinked first and
  // never followed), writes `bytes`, flushes them to the disk and closes.
  virtual void writeFile(const std::string& path, std::string_view bytes);
  virtual void rename(const std::string& from, const std::string& to);
  virtual bool exists(const std::string& path);
  virtual void remove(const std::string& path);

  static const std::shared_ptr<PreferencesFileSystem>& standard();
};

class PreferencesFile {
 public:
  static constexpr std::string_view kExtension = "preferences_pb";

  using PathProducer = std::function<std::string()>;

  explicit PreferencesFile(PathProducer producePath,
                           std::shared_ptr<PreferencesFileSystem> fileSystem = PreferencesFileSystem::standard());

  // The checked, normalised path; produced on the first call that succeeds and kept after it.
  std::string path();

  // The content of the file; empty when there is no file.
  Preferences read();
  // Replaces the file with `content`; on failure the old file stays as it was.
  void write(const Preferences& content);

 private:
  PathProducer producePath_;
  std::shared_ptr<PreferencesFileSystem> fileSystem_;
  std::mutex pathMutex_;
  std::optional<std::string> path_;
  std::mutex writeMutex_;
};

}  // namespace corvanta
