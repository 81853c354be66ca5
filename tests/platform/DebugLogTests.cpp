/*
 * Checks that log arguments are formatted by their own type, and that lines given to DLog reach
 * the installed sink in order or are counted when the queue is full. The formatting tests call the
 * formatter directly; the others swap the sink and read what it received after flushLog, because a
 * separate thread delivers the lines. The switch and the sink are process-wide state, so a test
 * that turns logging on also turns it off and removes its sink before it ends.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/DebugLog.h"
#include "platform/PlistValue.h"

namespace velmora::platform {
namespace {

using detail::LogArg;

struct Described {
  std::string text;
  std::string description() const { return text; }
};

// Counts how often it is asked for its description.
struct CountingDescription {
  mutable int calls = 0;
  std::string description() const {
    ++calls;
    return "counted";
  }
};

template <typename... Args>
std::vector<LogArg> args(const Args&... values) {
  return {detail::makeLogArg(values)...};
}

// Collects the lines the logging thread delivers; installed for one test.
class CapturedLog : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sink runs on the logging thread while the test thread reads lines_, so both take mutex_.
    // It is in place before the switch goes on, so that no line of the test goes elsewhere.
    setLogSinkForTesting([this](const std::string& line) {
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    });
    setLoggerIsOn(true);
  }
  void TearDown() override {
    setLoggerIsOn(false);
    // The sink captures this, so it has to be gone before the fixture is destroyed.
    setLogSinkForTesting({});
  }
  std::vector<std::string> lines() {
    // The flush comes before the lock: the sink needs mutex_ to store lines still queued, and
    // holding it here would leave the flush waiting for ever.
    flushLog();
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // The text after the "[tid N] " prefix.
  static std::string textOf(const std::string& line) {
    // In "[tid 12] hello" the match is at 7, so the text starts at 9. Taking the first match
    // leaves a later "] " in the text alone.
    const size_t end = line.find("] ");
    return end == std::string::npos ? line : line.substr(end + 2);
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

TEST(DebugLogFormat, ConvertsEachArgumentByItsOwnType) {
  const Described described{"a described object"};
  const Described* noObject = nullptr;
  const auto owned = std::make_unique<Described>(Described{"owned"});
  struct Case {
    const char* format;
    std::vector<LogArg> args;
    const char* expected;
  };
  // The argument's type wins over the conversion letter: %d with 2.5 gives "2.5" and %u with -1
  // gives "-1". Flags, width and precision still apply, and a * takes its width from the
  // arguments, so 4, 7, 3, 1 gives "   7" and "1  ". Too few arguments print "(missing)"; surplus
  // ones are ignored.
  const Case kCases[] = {
      {"%@", args("text"), "text"},
      {"%@", args(std::string("std string")), "std string"},
      {"%@", args(std::string_view("view")), "view"},
      {"%@", args(42), "42"},
      {"%@", args(-7L), "-7"},
      {"%@", args(2.5), "2.5"},
      {"%@", args(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
      {"%@ / %@", args(true, false), "YES / NO"},
      {"%@", args(described), "a described object"},
      {"%@", args(&described), "a described object"},
      {"%@", args(noObject), "(null)"},
      {"%@", args(owned), "owned"},
      {"%@", args(PlistValue(PlistValue::Array{1, "x"})), "(1, x)"},
      {"%02d", args(5), "05"},
      {"%02d", args(123), "123"},
      {"%-4d|", args(7), "7   |"},
      {"%+d", args(3), "+3"},
      {"%lu", args(18446744073709551615UL), "18446744073709551615"},
      {"%d", args(18446744073709551615UL), "18446744073709551615"},
      {"%u", args(-1), "-1"},
      {"%lld", args(-3LL), "-3"},
      {"%x %X %o", args(255, 255, 8), "ff FF 10"},
      {"%#x", args(255u), "0xff"},
      {"%.1f", args(3.14159), "3.1"},
      {"%5.2f|", args(1.0), " 1.00|"},
      {"%f", args(2), "2.000000"},
      {"%d", args(2.5), "2.5"},
      {"%e", args(1500.0), "1.500000e+03"},
      {"%c%c", args('o', 'k'), "ok"},
      {"%s", args("str"), "str"},
      {"%.2s|%5s|%-5s|", args("abcdef", "ab", "cd"), "ab|   ab|cd   |"},
      {"%d items", args("text"), "text items"},
      {"%*d|%-*d|", args(4, 7, 3, 1), "   7|1  |"},
      {"100%%", args(), "100%"},
      {"%d%%", args(50), "50%"},
      {"%@ and %@", args("a"), "a and (missing)"},
      {"%d", args(), "(missing)"},
      {"%d", args(1, 2), "1"},
      {"trailing %", args(), "trailing %"},
      {"%y is no conversion", args(1), "%y is no conversion"},
      {"no conversions", args(1), "no conversions"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(c.expected, formatLogLine(c.format, c.args));
  }
}

TEST(DebugLogFormat, FormatStringFormatsEvenWithTheSwitchOff) {
  setLoggerIsOn(false);
  EXPECT_EQ("3 of 4: x", formatString("%d of %lu: %@", 3, 4UL, "x"));
}

TEST_F(CapturedLog, LinesCarryTheCallingThreadsId) {
  DLog("from the test thread %d", 1);
  // Joining before lines() is called fixes the order: the second line is queued after the first
  // and before the flush.
  std::thread([] { DLog("from another thread %d", 2); }).join();
  const std::vector<std::string> received = lines();
  ASSERT_EQ(2u, received.size());
  EXPECT_EQ("[tid " + std::to_string(::gettid()) + "] from the test thread 1", received[0]);
  EXPECT_EQ("from another thread 2", textOf(received[1]));
  EXPECT_NE(received[0].substr(0, received[0].find(']')),
            received[1].substr(0, received[1].find(']')));
}

TEST_F(CapturedLog, SwitchedOffWritesNothingAndDescribesNothing) {
  CountingDescription counted;
  DLog("on %@", counted);
  setLoggerIsOn(false);
  DLog("off %@", counted);
  DLog("off again %@", &counted);
  // Read without a flush, so the description has to be taken during the DLog call itself, not
  // later on the logging thread.
  EXPECT_EQ(1, counted.calls);
  setLoggerIsOn(true);
  DLog("on again %@", counted);
  EXPECT_EQ(2, counted.calls);

  const std::vector<std::string> received = lines();
  ASSERT_EQ(2u, received.size());
  EXPECT_EQ("on counted", textOf(received[0]));
  EXPECT_EQ("on again counted", textOf(received[1]));
}

TEST_F(CapturedLog, LinesFromOneThreadKeepTheirOrder) {
  for (int i = 0; i < 500; ++i) DLog("line %d", i);
  const std::vector<std::string> received = lines();
  ASSERT_EQ(500u, received.size());
  for (int i = 0; i < 500; ++i) EXPECT_EQ("line " + std::to_string(i), textOf(received[i]));
}

TEST(DebugLog, DroppedLinesAreCountedInTheNextLineThatGetsThrough) {
  std::mutex mutex;
  std::condition_variable changed;
  bool writerBlocked = false;
  bool released = false;
  std::vector<std::string> received;
  setLogSinkForTesting([&](const std::string& line) {
    std::unique_lock lock(mutex);
    received.push_back(line);
    // Only the first line blocks. The wait gives up the mutex, so the test thread can still take
    // it.
    if (received.size() == 1) {
      writerBlocked = true;
      changed.notify_all();
      changed.wait(lock, [&] { return released; });
    }
  });
  setLoggerIsOn(true);

  DLog("first");
  {
    std::unique_lock lock(mutex);
    // Once the writer holds "first", the queue is empty and takes exactly kLogQueueCapacity
    // fillers. Starting earlier could make the number of lost lines vary.
    changed.wait(lock, [&] { return writerBlocked; });
  }
  // The writer is held inside the sink: the queue fills up, and three more lines are lost.
  for (size_t i = 0; i < detail::kLogQueueCapacity + 3; ++i) DLog("filler %lu", i);
  {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }
  // Empties the queue, so that "after" finds room and carries the count.
  flushLog();
  DLog("after");
  DLog("later");
  flushLog();
  setLoggerIsOn(false);
  setLogSinkForTesting({});

  std::lock_guard lock(mutex);
  ASSERT_EQ(1 + detail::kLogQueueCapacity + 2, received.size());
  // The last filler kept has index kLogQueueCapacity - 1, so the literal 9999 has to change along
  // with a capacity of 10000.
  EXPECT_NE(std::string::npos, received[received.size() - 3].find("filler 9999"));
  EXPECT_NE(std::string::npos, received[received.size() - 2].find("] (3 log lines dropped) after"))
      << received[received.size() - 2];
  // Reporting the count resets it, so the line after that has no such note.
  EXPECT_EQ(std::string::npos, received.back().find("dropped"));
}

// The first check also relies on earlier tests in the same process having switched the logger off
// again.
TEST(DebugLog, SwitchIsOffUntilTurnedOn) {
  // The application turns it on from the user default; nothing else does.
  EXPECT_FALSE(loggerIsOn());
  setLoggerIsOn(true);
  EXPECT_TRUE(loggerIsOn());
  setLoggerIsOn(false);
  EXPECT_FALSE(loggerIsOn());
}

}  // namespace
}  // namespace velmora::platform
