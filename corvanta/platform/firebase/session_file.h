#pragma once
// The signed-in user kept between launches, as the platform's Firebase SDK keeps it: one JSON file
// readable and writable by its owner only (0600), in a folder of its own that only the owner may
// enter (0700), beside the library's other data. Replaced whole and atomically (a scratch file
// that can never be a planted link, flushed, renamed over the old one, the folder flushed).
//
// Every process sharing the folder writes under one advisory lock (flock on a lock file beside
// the session), so the scratch file has one fixed name: a write finds at most the scratch of a
// write that was killed, and replaces it. Such a leftover is a working copy of the session, so a
// read removes it too whenever nobody is writing.
//
// A file that is missing, unreadable, not the owner's alone, damaged or kept for another service
// or project reads as nobody signed in. Nothing here writes a log, and the kept session has no
// text form: the file holds a refresh token, which stands for the account.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "corvanta/core/coroutines/task.h"
#include "corvanta/data/core/database/user_directories.h"

namespace corvanta {

// Real ID tokens are about 1 KiB and refresh tokens a few hundred bytes; a user id has at most
// 128 characters and an e-mail address at most 254 bytes. Longer ones are refused wherever they
// come from: they would otherwise reach the settings file, every request header and the host.
inline constexpr std::size_t kMaxAuthTokenBytes = 8 * 1024;
inline constexpr std::size_t kMaxAuthIdentityBytes = 1024;

struct KeptSession {
  std::string uid;
  std::optional<std::string> email;
  bool emailVerified = false;
  std::string refreshToken;
  std::string idToken;  // may be empty: the next fetch refreshes
  std::chrono::system_clock::time_point idTokenExpiresAt;
};

class SessionFile {
 public:
  // `service` tells the sessions of one service and project apart from any other's.
  SessionFile(std::string directory, std::string service);

  // The folder the default application keeps its session in: "firebase-auth" below the
  // Application Support stand-in; absent when there is none.
  static std::optional<std::string> standardDirectory(const EnvironmentLookup& env = processEnvironment);

  const std::string& path() const noexcept { return path_; }

  // The writers' lock, held while the object lives. Locks taken separately exclude each other
  // also within one process.
  class Lock {
   public:
    explicit Lock(int fd) noexcept : fd_(fd) {}
    Lock(Lock&& other) noexcept;
    Lock& operator=(Lock&& other) noexcept;
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    ~Lock();

   private:
    int fd_;
  };

  // The lock when nobody holds it, else absent; makes the folder when needed. IOException when
  // the folder or the lock file cannot be made or is not this user's alone.
  std::optional<Lock> tryLock() const;
  // Waits for the lock without holding a thread: asks again after short pauses. Holders only
  // write local files, so the wait is short; a cancellation ends it.
  Task<Lock> lock() const;

  // Never fails: anything but a sound, owner-only file of this service is nobody. Removes the
  // scratch files of interrupted writes when nobody holds the lock.
  std::optional<KeptSession> read() const;
  // Replaces the file, the lock held; IOException when it could not be.
  void write(const KeptSession& session, const Lock& held) const;
  // Removes the file; false when a file is left behind.
  bool remove() const noexcept;

  static std::string encode(const KeptSession& session, std::string_view service);
  static std::optional<KeptSession> decode(std::string_view bytes, std::string_view service);

 private:
  void removeScratch() const noexcept;
  void removeLeftScratch() const noexcept;

  std::string directory_;
  std::string service_;
  std::string path_;
};

}  // namespace corvanta
