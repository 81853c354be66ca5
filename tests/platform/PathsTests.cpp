/*
 * Checks how the folder locations follow from environment variables, with fallbacks under the home
 * folder, the password database or the source tree, and how missing folders are created. The tests
 * change the environment of the whole process through ScopedVariable, whose destructor puts the
 * old value back, so scopes decide which setting a call sees.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>

#include "platform/Paths.h"
#include "support/TestEnvironment.h"

namespace velmora::platform {
namespace {

// Sets (or with none, unsets) a variable for one scope and restores it afterwards.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    // Copied into a string, because the memory getenv points to may change with the next setenv. A
    // variable set to "" is kept as an empty string, distinct from one that was unset, and the
    // destructor restores either state.
    if (const char* old = getenv(name)) previous_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (previous_) {
      setenv(name_, previous_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
  const char* name_;
  std::optional<std::string> previous_;
};

TEST(Paths, XdgVariablesCountOnlyWhenAbsolute) {
  const std::string home = velmora::testing::testHome();
  struct Case {
    std::optional<std::string> value;
    std::string config;
    std::string data;
  };
  // Empty and relative values are treated like an unset variable: each falls back to the folder
  // under home.
  const Case kCases[] = {
      {"/elsewhere/x", "/elsewhere/x", "/elsewhere/x"},
      {std::nullopt, home + "/.config", home + "/.local/share"},
      {"", home + "/.config", home + "/.local/share"},
      {"relative/x", home + "/.config", home + "/.local/share"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value.value_or("(unset)"));
    ScopedVariable config("XDG_CONFIG_HOME", c.value);
    ScopedVariable data("XDG_DATA_HOME", c.value);
    EXPECT_EQ(c.config, xdgConfigHome());
    EXPECT_EQ(c.data, xdgDataHome());
    EXPECT_EQ(c.config + "/Velmora 9", userConfigFolder());
    EXPECT_EQ(c.data + "/Velmora 9", applicationSupportFolder());
  }
}

TEST(Paths, HomeComesFromTheEnvironmentElseThePasswordDatabase) {
  EXPECT_EQ(velmora::testing::testHome(), homeFolder());
  ScopedVariable noHome("HOME", std::nullopt);
  // The result depends on the account that runs the tests, so only an absolute path can be
  // expected.
  const std::string fromDatabase = homeFolder();
  ASSERT_FALSE(fromDatabase.empty());
  EXPECT_EQ('/', fromDatabase.front());
}

TEST(Paths, CreatesFoldersWithTheirParents) {
  const std::string base = velmora::testing::makeTemporaryFolder("paths");
  const std::string nested = base + "/a/b c/d";
  EXPECT_TRUE(createFolderWithParents(nested));
  EXPECT_TRUE(std::filesystem::is_directory(nested));
  EXPECT_TRUE(createFolderWithParents(nested)) << "an existing folder is fine";

  velmora::testing::writeFile(base + "/file", "x");
  std::string error;
  EXPECT_FALSE(createFolderWithParents(base + "/file", &error));
  EXPECT_NE(std::string::npos, error.find(base + "/file")) << error;
  // Here a parent is a regular file, so nothing can be created below it.
  EXPECT_FALSE(createFolderWithParents(base + "/file/below", &error));
  EXPECT_FALSE(error.empty());
}

TEST(Paths, ResourcesComeFromTheVariableElseTheSourceTree) {
  {
    ScopedVariable resources("VELMORA_RESOURCES", "/opt/velmora/Resources");
    EXPECT_EQ("/opt/velmora/Resources", resourcesFolder());
  }
  // Unset explicitly, since a value inherited from the shell would hide the fallback.
  ScopedVariable resources("VELMORA_RESOURCES", std::nullopt);
  const std::string folder = resourcesFolder();
  EXPECT_EQ('/', folder.front());
  EXPECT_EQ("Resources", std::filesystem::path(folder).filename());
}

}  // namespace
}  // namespace velmora::platform
