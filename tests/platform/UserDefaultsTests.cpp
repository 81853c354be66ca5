/*
 * Exercises a key-value preferences store backed by a property list file: lookups, typed
 * conversion, change observers, saving, damaged files and concurrent writers. Tests that build
 * their own store take a fresh path, so they share no file; the standard-instance test uses the
 * process-wide object and resets it before and after. Persistence is checked from outside, by
 * calling synchronize() and then reading the path with a second instance or readPlistFile().
 * Registered defaults form a fallback layer under the user's values and are expected to stay out
 * of the file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/DebugLog.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "support/TestEnvironment.h"

namespace velmora::platform {
namespace {

using Dictionary = PlistValue::Dictionary;
namespace fs = std::filesystem;

// Only the outer temporary folder is created here. "Velmora 9" does not exist yet, so a store's
// first save has to create it.
std::string freshDefaultsPath() {
  return velmora::testing::makeTemporaryFolder("defaults") + "/Velmora 9/defaults.plist";
}

TEST(UserDefaults, StandardInstanceLivesInTheConfigFolder) {
  UserDefaults::resetStandardForTesting();
  EXPECT_EQ(xdgConfigHome() + "/Velmora 9/defaults.plist", UserDefaults::standard().filePath());
  // Comparing addresses shows that both calls return the same object, not two equal ones.
  EXPECT_EQ(&UserDefaults::standard(), &UserDefaults::standard());
  UserDefaults::resetStandardForTesting();
}

TEST(UserDefaults, RegisteredValuesAnswerUntilTheUserSetsOne) {
  UserDefaults defaults(freshDefaultsPath());
  defaults.registerDefaults({{"loggerIsOn", true}, {"delay", 3}});
  EXPECT_TRUE(defaults.boolForKey("loggerIsOn"));
  EXPECT_EQ(3, defaults.integerForKey("delay"));
  EXPECT_TRUE(defaults.objectForKey("unknown").isNone());

  defaults.setBool("loggerIsOn", false);
  EXPECT_FALSE(defaults.boolForKey("loggerIsOn"));
  // Removing the user's false uncovers the registered true again, so removal differs from storing
  // false.
  defaults.removeObject("loggerIsOn");
  EXPECT_TRUE(defaults.boolForKey("loggerIsOn"));
}

TEST(UserDefaults, TypedReadsConvertWhatIsStored) {
  struct Case {
    const char* label;
    PlistValue stored;
    const char* string;
    std::int64_t integer;
    double real;
    bool boolean;
  };
  // The conversions are independent of each other: 2.5 truncates to integer 2, "YES" is true as a
  // boolean yet 0 as a number, and " 42" keeps its space as text while still reading as 42. Arrays
  // and missing values give an empty string and zeros.
  const Case kCases[] = {
      {"integer", 12, "12", 12, 12.0, true},
      {"zero", 0, "0", 0, 0.0, false},
      {"real", 2.5, "2.5", 2, 2.5, true},
      {"yes", true, "1", 1, 1.0, true},
      {"no", false, "0", 0, 0.0, false},
      {"numeric text", " 42", " 42", 42, 42.0, true},
      {"real text", "1.5", "1.5", 1, 1.5, true},
      {"YES text", "YES", "YES", 0, 0.0, true},
      {"other text", "nope", "nope", 0, 0.0, false},
      {"array", PlistValue::Array{1}, "", 0, 0.0, false},
      {"nothing", PlistValue(), "", 0, 0.0, false},
  };
  UserDefaults defaults(freshDefaultsPath());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    defaults.setObject("key", c.stored);
    EXPECT_EQ(c.string, defaults.stringForKey("key"));
    EXPECT_EQ(c.integer, defaults.integerForKey("key"));
    // Exact comparison works because 2.5, 1.5 and the whole numbers in the table have exact binary
    // forms.
    EXPECT_EQ(c.real, defaults.doubleForKey("key"));
    EXPECT_EQ(c.boolean, defaults.boolForKey("key"));
  }
}

TEST(UserDefaults, ObserversHearEachChangeOnceAndNothingElse) {
  UserDefaults defaults(freshDefaultsPath());
  defaults.registerDefaults({{"mode", 7}});
  std::vector<PlistValue> heard;  // the value the observer read back during its call
  const auto token = defaults.addObserver("mode", [&](const std::string& key) {
    EXPECT_EQ("mode", key);
    // This read happens while the setter is still running, so the new value must already be in
    // place, and the store must not hold a non-recursive lock during the call.
    heard.push_back(defaults.objectForKey(key));
  });

  defaults.setInteger("mode", 7);            // equal to the registered value: no change
  defaults.setInteger("mode", 1);            // change
  defaults.setInteger("mode", 1);            // equal: nothing
  defaults.setInteger("other", 1);           // another key
  defaults.setObject("mode", "one");         // change of kind
  defaults.removeObject("mode");             // back to the registered 7
  defaults.removeObject("mode");             // nothing left to remove
  defaults.registerDefaults({{"mode", 8}});  // the registered value is what counts now
  defaults.removeObserver(token);
  defaults.setInteger("mode", 2);  // nobody listens

  // The eight operations before removeObserver() yield four calls. The first removal is heard as 7
  // because the read falls through to the registered value.
  const std::vector<PlistValue> expected = {1, "one", 7, 8};
  EXPECT_EQ(expected, heard);
}

TEST(UserDefaults, ObserverRemovedByAnEarlierOneIsNotCalled) {
  UserDefaults defaults(freshDefaultsPath());
  int secondCalls = 0;
  // Declared before the first observer because that lambda captures it by reference. The real
  // token is assigned below, before setInteger() triggers any call.
  UserDefaults::ObserverToken second = 0;
  defaults.addObserver("k", [&](const std::string&) { defaults.removeObserver(second); });
  second = defaults.addObserver("k", [&](const std::string&) { ++secondCalls; });
  defaults.setInteger("k", 1);
  EXPECT_EQ(0, secondCalls);
}

TEST(UserDefaults, SynchronizedValuesAreReadByTheNextInstance) {
  const std::string path = freshDefaultsPath();
  const Dictionary values = {
      {"text", "Résumé"},
      {"number", -3},
      {"ratio", 0.75},
      {"flag", true},
      {"date", PlistValue::Date{725857445}},
      {"list", PlistValue::Array{"a", Dictionary{{"b", 1}}}},
  };
  {
    // The inner scope destroys this instance before the next one is built, so the second has to
    // get its values from the file.
    UserDefaults defaults(path);
    // "number" is registered as 9 but set to -3, so the file must hold the user's value.
    defaults.registerDefaults({{"registered only", 5}, {"number", 9}});
    for (const auto& [key, value] : values) defaults.setObject(key, value);
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_TRUE(fs::exists(path)) << "the missing folders were created";
  }
  UserDefaults reread(path);
  EXPECT_EQ("", reread.loadProblem());
  for (const auto& [key, value] : values) EXPECT_EQ(value, reread.objectForKey(key)) << key;
  EXPECT_TRUE(reread.objectForKey("registered only").isNone())
      << "registered defaults never reach the file";
  // Comparing the whole dictionary also catches extra keys, which the loop above would miss.
  EXPECT_EQ(PlistValue(values), readPlistFile(path));
}

TEST(UserDefaults, SynchronizeWritesOnlyWhenSomethingChanged) {
  const std::string path = freshDefaultsPath();
  UserDefaults defaults(path);
  EXPECT_TRUE(defaults.synchronize());
  EXPECT_FALSE(fs::exists(path)) << "nothing to write yet";

  defaults.setInteger("a", 1);
  EXPECT_TRUE(defaults.synchronize());
  ASSERT_TRUE(fs::exists(path));
  // Deleting the file makes a needless write visible: if the next synchronize() wrote anything,
  // the file would reappear.
  fs::remove(path);
  EXPECT_TRUE(defaults.synchronize());
  EXPECT_FALSE(fs::exists(path)) << "an unchanged store is not written again";

  defaults.setInteger("a", 1);  // the same value is no change
  EXPECT_TRUE(defaults.synchronize());
  EXPECT_FALSE(fs::exists(path));
  defaults.setInteger("a", 2);
  EXPECT_TRUE(defaults.synchronize());
  EXPECT_EQ(PlistValue(Dictionary{{"a", 2}}), readPlistFile(path));
}

TEST(UserDefaults, MissingFileIsNoProblem) {
  UserDefaults defaults(freshDefaultsPath());
  EXPECT_EQ("", defaults.loadProblem());
}

TEST(UserDefaults, BrokenFileIsKeptAsideReportedAndNotOverwrittenUnread) {
  struct Case {
    const char* label;
    const char* contents;
  };
  const Case kCases[] = {
      {"not a property list", "this is not a property list"},
      {"truncated", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key>"},
      {"array at the top", "<plist version=\"1.0\"><array><integer>1</integer></array></plist>"},
      {"string at the top", "<plist version=\"1.0\"><string>x</string></plist>"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const std::string path = freshDefaultsPath();
    const std::string aside = path + ".bad";
    velmora::testing::writeFile(path, c.contents);
    // An older aside file is already present, so setting the broken file aside has to replace it.
    velmora::testing::writeFile(aside, "an older broken file");

    std::mutex mutex;
    std::vector<std::string> logged;
    // The sink captures locals of this iteration, so it must be removed before they go out of
    // scope. The mutex covers lines delivered from another thread.
    setLogSinkForTesting([&](const std::string& line) {
      std::lock_guard lock(mutex);
      logged.push_back(line);
    });
    // Logging has to be on before the constructor runs, since loading happens there; flushLog()
    // then delivers pending lines before they are counted.
    setLoggerIsOn(true);
    UserDefaults defaults(path);
    flushLog();
    setLoggerIsOn(false);
    setLogSinkForTesting({});

    const std::string problem = defaults.loadProblem();
    EXPECT_NE(std::string::npos, problem.find(path)) << problem;
    EXPECT_NE(std::string::npos, problem.find(aside)) << problem;
    // Stops the test here on a wrong count, because logged[0] is read next.
    ASSERT_EQ(1u, logged.size());
    EXPECT_NE(std::string::npos, logged[0].find(problem));

    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(c.contents, velmora::testing::readFile(aside)) << "replaces the older one";
    defaults.registerDefaults({{"a", 1}});
    EXPECT_EQ(1, defaults.integerForKey("a")) << "the defaults are used";

    defaults.setInteger("b", 2);
    EXPECT_TRUE(defaults.synchronize());
    // Only "b" is expected: "a" came from registered defaults, and nothing from the broken file is
    // merged in.
    EXPECT_EQ(PlistValue(Dictionary{{"b", 2}}), readPlistFile(path));
    EXPECT_EQ(c.contents, velmora::testing::readFile(aside));
  }
}

TEST(UserDefaults, FileOutOfReachIsLeftAloneAndNeverWritten) {
  // A folder where the file should be: it cannot be read, and must not be replaced.
  const std::string path = freshDefaultsPath();
  // Creates a directory at the file's own path, not just its parents.
  fs::create_directories(path);
  UserDefaults defaults(path);
  EXPECT_NE("", defaults.loadProblem());
  defaults.setInteger("a", 1);
  // There is an unsaved change, so synchronize() must report failure instead of claiming there was
  // nothing to write.
  EXPECT_FALSE(defaults.synchronize());
  EXPECT_TRUE(fs::is_directory(path));
  EXPECT_FALSE(fs::exists(path + ".bad"));
}

TEST(UserDefaults, ConcurrentWritersLoseNothing) {
  const std::string path = freshDefaultsPath();
  UserDefaults defaults(path);
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    // The thread number is captured by value because the loop variable keeps changing; the store
    // is captured by reference and outlives the threads, which are joined below.
    writers.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i) {
        defaults.setInteger("key " + std::to_string(t) + "-" + std::to_string(i), i);
        // Saves at i = 0, 25, 50 and 75, so sixteen saves in total compete with the other threads'
        // changes.
        if (i % 25 == 0) defaults.synchronize();
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  // Picks up changes made after the last save inside the threads, such as those for i = 76 to 99.
  EXPECT_TRUE(defaults.synchronize());
  const auto file = readPlistFile(path);
  ASSERT_TRUE(file && file->dictionaryValue());
  // Four threads with 100 keys each; the thread number in the key keeps them distinct.
  EXPECT_EQ(400u, file->dictionaryValue()->size());
}

}  // namespace
}  // namespace velmora::platform
