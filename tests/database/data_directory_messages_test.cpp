// When the environment gives the library nowhere to keep its data, the failure names the variable or
// the path and what was expected, so a host can fix its environment from the message alone.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "corvanta/core/error/throwable.h"
#include "corvanta/data/core/database/sql_errors.h"
#include "corvanta/data/core/datastore/data_store_setup.h"
#include "corvanta/database/corvanta_database.h"
#include "corvanta/database/database_driver_factory.h"
#include "corvanta/database/shared/corvanta_database_impl.h"
#include "data/core/database/temp_home.h"

namespace corvanta {
namespace {

using Environment = std::map<std::string, std::string>;

// Wraps a fixed map as the lookup the library consults instead of the process environment. The
// lambda owns its own copy, so the returned function can outlive the caller's map. A name that is
// absent from the map answers nullopt, which is how a case says "nothing set", as distinct from a
// set but relative value.
EnvironmentLookup lookupIn(Environment environment) {
  return [environment = std::move(environment)](const char* name) -> std::optional<std::string> {
    auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    return found->second;
  };
}

// Only asks for the path. Every case using it expects a throw, so the result is discarded.
void settingsPath(const Environment& environment) { documentsPreferencesPath(lookupIn(environment)); }

// Runs one statement end to end, so the case catches the failure whether it comes from creating
// the driver, opening the file or running the query.
void firstDatabaseStatement(const Environment& environment) {
  auto driver = DatabaseDriverFactory::createDriver(lookupIn(environment));
  CorvantaDatabase::invoke(driver, Profile::Adapter(std::make_shared<TypeColumnAdapter>()))
      ->corvantaDatabaseQueries()
      ->getProfileSingle()
      ->executeAsOneOrNull();
}

TEST(DataDirectoryMessagesTest, NameTheVariableOrPathAndWhatWasExpected) {
  testing::TempHome home;
  // home / "data" is written as a regular file, so nothing under it can become a folder. The
  // expected message then names the database path below it: notAFolder + "/databases/corvanta.db".
  const std::string notAFolder = home / "data";
  testing::writeBytes(notAFolder, "a file where XDG_DATA_HOME should be a folder");
  struct Case {
    const char* name;
    std::function<void(const Environment&)> use;
    Environment environment;
    std::string kind;  // the error's qualified name ends so
    // Each string must occur somewhere in the message, in any order.
    std::vector<std::string> said;
  };
  const std::vector<Case> cases = {
      {"settings file, nothing set", settingsPath, {}, "IllegalArgumentException",
       {"settings file", "XDG_DOCUMENTS_DIR or HOME must be set to an absolute path", "$HOME/Documents"}},
      {"settings file, relative values", settingsPath, {{"HOME", "home"}, {"XDG_DOCUMENTS_DIR", "docs"}},
       "IllegalArgumentException", {"XDG_DOCUMENTS_DIR or HOME must be set to an absolute path"}},
      {"database, nothing set", firstDatabaseStatement, {}, "IllegalStateException",
       {"profile database", "XDG_DATA_HOME or HOME must be set to an absolute path", "$HOME/.local/share"}},
      {"database, XDG_DATA_HOME is a file", firstDatabaseStatement, {{"XDG_DATA_HOME", notAFolder}},
       "SqliteException",
       {"unable to open database file " + notAFolder + "/databases/corvanta.db",
        "its folder must exist or be creatable, and be writable by this user"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.use(c.environment);
      // Reaching this line means the call returned normally, and that is a failure for every case.
      ADD_FAILURE() << "no error";
    } catch (const Throwable& error) {
      // ends_with lets a short kind match the fully qualified name, whatever namespace prefix
      // comes before it.
      EXPECT_TRUE(error.qualifiedName().ends_with(c.kind)) << error.qualifiedName();
      // A Throwable without a message is read as empty. Every expected part is then reported as
      // missing, rather than the test crashing.
      const std::string message = error.message().value_or("");
      for (const auto& part : c.said) EXPECT_NE(message.find(part), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace corvanta
