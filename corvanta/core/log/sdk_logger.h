#pragma once
// The host's one choice of where the library's log goes: the console with every level when it
// asks for debug logging, otherwise the crash reporter's log with the console off.
namespace corvanta {

class SdkLogger {
 public:
  static SdkLogger& shared();

  // false: appends a CrashlyticsLogger (for the life of the process) and turns the console off;
  // true: turns the console to every level. Each call with false appends one more.
  void setUpLogger(bool isDebugEnabled) const;

 private:
  SdkLogger() = default;
};

}  // namespace corvanta
