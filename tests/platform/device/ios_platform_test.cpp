/*
 * Tests IOSPlatform against the system it runs on. The name must match uname's system name and
 * release, the language tag follows the locale variables in the order LC_ALL, LC_MESSAGES, LANG,
 * and both colour converters throw NotImplementedError. LocaleEnvironment lets the language test
 * change the process environment and restores it on destruction. One last test checks that the
 * build's base URL reaches the JSON HTTP client unchanged.
 */
#include "corvanta/platform/device/ios_platform.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "corvanta/core/error/throwable.h"
#include "corvanta/data/core/network/http_client.h"
#include "corvanta/platform/device/build_settings.h"
#include "corvanta/platform/device/get_platform.h"

namespace corvanta {
namespace {

// Sets the three locale variables for one test and puts the old values back after.
class LocaleEnvironment {
 public:
  // Saves the three values in the order of kNames; the destructor restores them by the same index.
  LocaleEnvironment() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  ~LocaleEnvironment() {
    for (std::size_t i = 0; i < 3; ++i) set(kNames[i], saved_[i]);
  }
  // std::nullopt unsets the variable, which is not the same as setting it to an empty string.
  void set(const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  void setAll(std::optional<std::string> all, std::optional<std::string> messages, std::optional<std::string> lang) {
    set("LC_ALL", all);
    set("LC_MESSAGES", messages);
    set("LANG", lang);
  }

 private:
  static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::optional<std::string>> saved_;
};

TEST(IOSPlatformTest, NameIsSystemNameOneBlankAndRelease) {
  utsname info{};
  ASSERT_EQ(uname(&info), 0);
  auto first = getPlatform();
  auto second = getPlatform();
  // Each call to getPlatform builds a separate object, while the name stays the same across them.
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(first->name(), std::string(info.sysname) + " " + info.release);
  EXPECT_EQ(first->name(), second->name());
}

TEST(IOSPlatformTest, LangTagIsTheLanguageOfTheFirstLocaleVariableSet) {
  LocaleEnvironment env;
  struct Case {
    std::optional<std::string> all, messages, lang;
    std::string expected;
  };
  // The language is the part before "_", "." or "@"; "C", "POSIX", "C.UTF-8" and a locale with no
  // variable set all give "en". For example, "fr_CA" in LC_MESSAGES wins over LANG's "de_DE.UTF-8"
  // and gives "fr".
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, std::nullopt, "en"},
      {std::nullopt, std::nullopt, "de_DE.UTF-8", "de"},
      {std::nullopt, "fr_CA", "de_DE.UTF-8", "fr"},
      {"pt_BR.UTF-8", "fr_CA", "de_DE.UTF-8", "pt"},
      {"", "", "ja_JP.eucJP", "ja"},  // empty counts as unset
      {std::nullopt, std::nullopt, "sr@latin", "sr"},
      {std::nullopt, std::nullopt, "es.UTF-8", "es"},
      {std::nullopt, std::nullopt, "nl", "nl"},
      {"C", std::nullopt, "de_DE.UTF-8", "en"},
      {"POSIX", std::nullopt, std::nullopt, "en"},
      {"C.UTF-8", std::nullopt, std::nullopt, "en"},
  };
  IOSPlatform platform;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.all.value_or("-") + " " + c.messages.value_or("-") + " " + c.lang.value_or("-"));
    env.setAll(c.all, c.messages, c.lang);
    EXPECT_EQ(platform.langTag(), c.expected);  // the same object reads the locale anew
  }
}

TEST(IOSPlatformTest, ColourConvertersAreNotImplemented) {
  IOSPlatform platform;
  const std::string message = "An operation is not implemented: Not yet implemented";
  // Each input, whether zero, negative or well formed, throws the same message, so the converters
  // never get as far as reading their argument.
  for (std::int32_t color : {0, -1, 0xFF00FF}) {
    try {
      platform.intToHex(color);
      ADD_FAILURE() << "no error for " << color;
    } catch (const NotImplementedError& e) {
      EXPECT_EQ(e.message(), message);
    }
  }
  for (const char* hex : {"", "#FF00FF", "zz"}) {
    try {
      platform.hexToInt(hex);
      ADD_FAILURE() << "no error for " << hex;
    } catch (const NotImplementedError& e) {
      EXPECT_EQ(e.message(), message);
    }
  }
}

TEST(BuildSettingsTest, BaseUrlMakesAClient) {
  // CORVANTA_TEST_BASE_URL is a macro the test build must define.
  EXPECT_EQ(HttpClientProvider::jsonClient(BuildSettings::baseUrl(), nullptr)->baseUrl(), CORVANTA_TEST_BASE_URL);
}

}  // namespace
}  // namespace corvanta
