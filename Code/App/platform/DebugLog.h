#pragma once

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace velmora::platform {

// The debug log: one function, DLog(format, args...), writing one line to the system log.
//
// The format uses C conversions ("%d", "%lu", "%02d", "%.1f", "%s", "%%") and "%@" for an
// object's description. "%@" takes a string, a C string, a number, a bool (YES/NO), or any
// object with a description() member returning a string (or a pointer to one; null prints
// "(null)"). Length modifiers are accepted and ignored: each argument is formatted by its own
// C++ type. Missing arguments print as "(missing)", extra ones are ignored.
//
// Lines are written only while the switch is on; when it is off DLog returns before any
// formatting. The line goes to a bounded queue that a background thread hands to syslog(3)
// (ident "velmora", the thread id in the text), so a caller never waits for the log; lines
// dropped while the queue is full are counted and reported in the next line that gets through.

namespace detail {
extern std::atomic<bool> gLoggerIsOn;

// Lines waiting for the background thread beyond this many are dropped (and counted).
inline constexpr std::size_t kLogQueueCapacity = 10000;

// One argument, captured by value after the switch test.
struct LogArg {
  enum class Kind { Signed, Unsigned, Real, Text } kind;
  std::int64_t i = 0;
  std::uint64_t u = 0;
  double d = 0;
  std::string text;
};

template <typename T>
concept HasDescription = requires(const T& t) {
  { t.description() } -> std::convertible_to<std::string>;
};

template <typename T>
LogArg makeLogArg(const T& value) {
  using D = std::decay_t<T>;
  if constexpr (std::is_same_v<D, bool>) {
    return {LogArg::Kind::Text, 0, 0, 0, value ? "YES" : "NO"};
  } else if constexpr (std::is_integral_v<D> && std::is_signed_v<D>) {
    return {LogArg::Kind::Signed, static_cast<std::int64_t>(value), 0, 0, {}};
  } else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) {
    return {LogArg::Kind::Unsigned, 0, static_cast<std::uint64_t>(value), 0, {}};
  } else if constexpr (std::is_floating_point_v<D>) {
    return {LogArg::Kind::Real, 0, 0, static_cast<double>(value), {}};
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return {LogArg::Kind::Text, 0, 0, 0, std::string(std::string_view(value))};
  } else if constexpr (std::is_same_v<D, std::nullptr_t>) {
    return {LogArg::Kind::Text, 0, 0, 0, "(null)"};
  } else if constexpr (std::is_pointer_v<D>) {
    if (value == nullptr) return {LogArg::Kind::Text, 0, 0, 0, "(null)"};
    return makeLogArg(*value);
  } else if constexpr (requires {
                         value.get();
                         value == nullptr;
                       }) {  // smart pointers
    if (value == nullptr) return {LogArg::Kind::Text, 0, 0, 0, "(null)"};
    return makeLogArg(*value);
  } else {
    static_assert(HasDescription<D>, "DLog argument needs a description() member");
    return {LogArg::Kind::Text, 0, 0, 0, std::string(value.description())};
  }
}

void writeLogLine(std::string_view format, const std::vector<LogArg>& args);
}  // namespace detail

// Formats a line the way DLog does, without writing it (for callers that need the text).
std::string formatLogLine(std::string_view format, const std::vector<detail::LogArg>& args);

template <typename... Args>
inline void DLog(std::string_view format, const Args&... args) {
  if (!detail::gLoggerIsOn.load(std::memory_order_relaxed)) return;
  detail::writeLogLine(format, std::vector<detail::LogArg>{detail::makeLogArg(args)...});
}

// Formats like DLog but always, returning the text (used where a logged line is also shown).
template <typename... Args>
inline std::string formatString(std::string_view format, const Args&... args) {
  return formatLogLine(format, std::vector<detail::LogArg>{detail::makeLogArg(args)...});
}

void setLoggerIsOn(bool on);
bool loggerIsOn();

// Where lines go: syslog by default. Tests install a sink that receives every line, synchronously
// on the logging thread; an empty function restores syslog. A line is the text syslog would get:
// "[tid 1234] " (the calling thread's id), then the formatted text. Lines queued before the swap
// are delivered first; once this returns, the previous sink is never called again.
using LogSink = std::function<void(const std::string& line)>;
void setLogSinkForTesting(LogSink sink);
// Blocks until every line queued before the call has been handed to the sink or syslog.
// Not to be called from inside a sink.
void flushLog();

}  // namespace velmora::platform
