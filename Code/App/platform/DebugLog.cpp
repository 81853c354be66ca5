#include "platform/DebugLog.h"

#include <syslog.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace velmora::platform {

namespace detail {
std::atomic<bool> gLoggerIsOn{false};
}  // namespace detail

namespace {

using detail::LogArg;

// Bounds what a malformed format can ask for ("%999999999d").
constexpr int kMaxFieldWidth = 4096;

bool contains(std::string_view set, char c) { return set.find(c) != std::string_view::npos; }

struct Conversion {
  std::string flags;
  int width = -1;
  int precision = -1;
  char kind = 0;
  bool leftAligned() const { return contains(flags, '-'); }
};

std::string shortestReal(double d) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
  return std::string(buffer, result.ptr);
}

std::string decimalText(const LogArg& arg) {
  switch (arg.kind) {
    case LogArg::Kind::Signed:
      return std::to_string(arg.i);
    case LogArg::Kind::Unsigned:
      return std::to_string(arg.u);
    case LogArg::Kind::Real:
      return shortestReal(arg.d);
    case LogArg::Kind::Text:
      return arg.text;
  }
  return {};
}

// Width and precision for text, in bytes as C does.
std::string padText(std::string text, const Conversion& conversion, bool applyPrecision) {
  if (applyPrecision && conversion.precision >= 0 &&
      text.size() > static_cast<size_t>(conversion.precision)) {
    text.resize(static_cast<size_t>(conversion.precision));
  }
  if (conversion.width > 0 && text.size() < static_cast<size_t>(conversion.width)) {
    const std::string padding(static_cast<size_t>(conversion.width) - text.size(), ' ');
    text = conversion.leftAligned() ? text + padding : padding + text;
  }
  return text;
}

// Formats one number through snprintf with the conversion's flags, width and precision and
// the given length modifier and conversion character.
template <typename T>
std::string formatNumber(const Conversion& conversion, const char* lengthModifier, char kind,
                         T value) {
  std::string conversionText = "%" + conversion.flags;
  if (conversion.width >= 0) conversionText += std::to_string(conversion.width);
  if (conversion.precision >= 0) conversionText += "." + std::to_string(conversion.precision);
  conversionText += lengthModifier;
  conversionText += kind;
  char small[128];
  const int length = std::snprintf(small, sizeof small, conversionText.c_str(), value);
  if (length < 0) return {};
  if (static_cast<size_t>(length) < sizeof small) return std::string(small, length);
  std::string large(static_cast<size_t>(length) + 1, '\0');
  std::snprintf(large.data(), large.size(), conversionText.c_str(), value);
  large.resize(static_cast<size_t>(length));
  return large;
}

std::string codePointText(std::uint64_t c) {
  std::string utf8;
  if (c < 0x80) {
    utf8 += static_cast<char>(c);
  } else if (c < 0x800) {
    utf8 += static_cast<char>(0xC0 | (c >> 6));
    utf8 += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    utf8 += static_cast<char>(0xE0 | (c >> 12));
    utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    utf8 += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x110000) {
    utf8 += static_cast<char>(0xF0 | (c >> 18));
    utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    utf8 += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    utf8 = "\xEF\xBF\xBD";
  }
  return utf8;
}

// Each argument is formatted by its own type: the conversion character chooses the style
// (decimal, hexadecimal, fixed, exponent, ...) among those that suit that type.
std::string formatArgument(const Conversion& conversion, const LogArg& arg) {
  const char kind = conversion.kind;
  if (arg.kind == LogArg::Kind::Text) return padText(arg.text, conversion, contains("sS@", kind));
  if (contains("sS@", kind)) return padText(decimalText(arg), conversion, false);

  const bool isReal = arg.kind == LogArg::Kind::Real;
  const bool isSigned = arg.kind == LogArg::Kind::Signed;
  if (contains("eEfFgGaA", kind)) {
    const double d = isReal     ? arg.d
                     : isSigned ? static_cast<double>(arg.i)
                                : static_cast<double>(arg.u);
    return formatNumber(conversion, "", kind, d);
  }
  // A real has no integer form of its own; it keeps its decimal form.
  if (isReal) return padText(shortestReal(arg.d), conversion, false);
  if (contains("cC", kind)) {
    const std::uint64_t c = isSigned ? static_cast<std::uint64_t>(arg.i) : arg.u;
    return padText(codePointText(c), conversion, false);
  }
  if (kind == 'p') {
    const auto u = isSigned ? static_cast<unsigned long long>(arg.i) : arg.u;
    return padText("0x" + formatNumber(Conversion{}, "ll", 'x', u), conversion, false);
  }
  if (contains("di", kind) || (kind == 'u' && isSigned)) {
    if (isSigned) return formatNumber(conversion, "ll", 'd', static_cast<long long>(arg.i));
    return formatNumber(conversion, "ll", 'u', static_cast<unsigned long long>(arg.u));
  }
  // o, u, x, X: a negative signed value shows its two's complement, as in C.
  const auto u = isSigned ? static_cast<unsigned long long>(arg.i) : arg.u;
  return formatNumber(conversion, "ll", kind, u);
}

int fieldValue(const LogArg* arg) {
  if (arg == nullptr) return 0;
  std::int64_t v = 0;
  if (arg->kind == LogArg::Kind::Signed) v = arg->i;
  if (arg->kind == LogArg::Kind::Unsigned) v = static_cast<std::int64_t>(arg->u);
  if (v > kMaxFieldWidth) return kMaxFieldWidth;
  if (v < -kMaxFieldWidth) return -kMaxFieldWidth;
  return static_cast<int>(v);
}

int readDigits(std::string_view format, size_t& i) {
  int value = 0;
  while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
    if (value <= kMaxFieldWidth) value = value * 10 + (format[i] - '0');
    ++i;
  }
  return value > kMaxFieldWidth ? kMaxFieldWidth : value;
}

// ---- the writer ----------------------------------------------------------------------------

// Shared by every thread for the life of the process. It is never destroyed, so the detached
// writer thread and threads that log during exit never touch a destroyed object.
struct Logger {
  std::mutex mutex;
  std::condition_variable linesWaiting;  // the writer waits on it
  std::condition_variable linesWritten;  // flushLog() waits on it
  std::deque<std::string> queue;         // guarded by mutex
  std::uint64_t accepted = 0;            // lines put into the queue; guarded by mutex
  std::uint64_t delivered = 0;           // lines handed on by the writer; guarded by mutex
  std::uint64_t dropped = 0;             // lines lost since the last accepted one; guarded by mutex
  bool writerRunning = false;            // guarded by mutex
  bool writerWaiting = false;            // the writer sleeps until told; guarded by mutex
  int flushWaiters = 0;                  // threads in flushLog(); guarded by mutex

  // Held while a line is handed to the sink, so a sink that was swapped out is never called again.
  std::mutex sinkMutex;
  LogSink sink;  // guarded by sinkMutex
};

Logger& logger() {
  static Logger& instance = *new Logger;  // intentionally never destroyed, see above
  return instance;
}

void deliver(Logger& log, const std::string& line) {
  std::lock_guard lock(log.sinkMutex);
  if (log.sink) {
    try {
      log.sink(line);
    } catch (...) {
      // A test sink that throws loses its line; the writer goes on.
    }
  } else {
    ::syslog(LOG_NOTICE, "%s", line.c_str());
  }
}

void runWriter(Logger& log) {
  ::openlog("velmora", LOG_PID, LOG_USER);
  std::unique_lock lock(log.mutex);
  for (;;) {
    log.writerWaiting = true;
    log.linesWaiting.wait(lock, [&] { return !log.queue.empty(); });
    log.writerWaiting = false;
    std::deque<std::string> batch;
    batch.swap(log.queue);
    lock.unlock();
    for (const std::string& line : batch) deliver(log, line);
    lock.lock();
    log.delivered += batch.size();
    log.linesWritten.notify_all();
    // A short pause lets lines gather, so a busy logger does not wake the writer (a system
    // call) for every line; someone waiting in flushLog() cuts it short.
    log.linesWaiting.wait_for(lock, std::chrono::milliseconds(2),
                              [&] { return log.flushWaiters > 0; });
  }
}

pid_t currentThreadId() {
  thread_local const pid_t id = ::gettid();
  return id;
}

}  // namespace

std::string formatLogLine(std::string_view format, const std::vector<detail::LogArg>& args) {
  std::string out;
  out.reserve(format.size() + 16 * args.size());
  size_t nextArg = 0;
  auto takeArg = [&]() -> const LogArg* {
    const size_t index = nextArg++;
    return index < args.size() ? &args[index] : nullptr;
  };

  size_t i = 0;
  while (i < format.size()) {
    const size_t percent = format.find('%', i);
    if (percent == std::string_view::npos) {
      out.append(format.substr(i));
      break;
    }
    out.append(format.substr(i, percent - i));
    i = percent + 1;
    if (i < format.size() && format[i] == '%') {
      out += '%';
      ++i;
      continue;
    }

    Conversion conversion;
    while (i < format.size() && contains("-+ #0'", format[i])) conversion.flags += format[i++];
    if (i < format.size() && format[i] == '*') {
      ++i;
      conversion.width = fieldValue(takeArg());
      if (conversion.width < 0) {
        conversion.flags += '-';
        conversion.width = -conversion.width;
      }
    } else if (i < format.size() && format[i] >= '0' && format[i] <= '9') {
      conversion.width = readDigits(format, i);
    }
    if (i < format.size() && format[i] == '.') {
      ++i;
      if (i < format.size() && format[i] == '*') {
        ++i;
        conversion.precision = fieldValue(takeArg());  // negative: as if none was given
      } else {
        conversion.precision = readDigits(format, i);
      }
    }
    while (i < format.size() && contains("hlLqjzt", format[i]))
      ++i;  // each argument knows its type

    if (i >= format.size() || !contains("diouxXeEfFgGaAcCsSp@", format[i])) {
      // Not a conversion: shown as written, without using an argument.
      const size_t end = i < format.size() ? i + 1 : i;
      out.append(format.substr(percent, end - percent));
      i = end;
      continue;
    }
    conversion.kind = format[i++];
    const LogArg* arg = takeArg();
    out += arg ? formatArgument(conversion, *arg) : std::string("(missing)");
  }
  return out;
}

namespace detail {

void writeLogLine(std::string_view format, const std::vector<LogArg>& args) {
  const std::string prefix = "[tid " + std::to_string(currentThreadId()) + "] ";
  std::string line = prefix + formatLogLine(format, args);

  Logger& log = logger();
  std::unique_lock lock(log.mutex);
  if (!log.writerRunning) {
    try {
      std::thread(runWriter, std::ref(log)).detach();
      log.writerRunning = true;
    } catch (const std::system_error&) {
      // No thread to be had: this line is written by the caller, and the next line tries again.
      lock.unlock();
      deliver(log, line);
      return;
    }
  }
  if (log.queue.size() >= kLogQueueCapacity) {
    ++log.dropped;
    return;
  }
  if (log.dropped > 0) {
    line.insert(prefix.size(), "(" + std::to_string(log.dropped) + " log lines dropped) ");
    log.dropped = 0;
  }
  log.queue.push_back(std::move(line));
  ++log.accepted;
  if (log.writerWaiting) log.linesWaiting.notify_one();
}

}  // namespace detail

void setLoggerIsOn(bool on) { detail::gLoggerIsOn.store(on, std::memory_order_relaxed); }

bool loggerIsOn() { return detail::gLoggerIsOn.load(std::memory_order_relaxed); }

void setLogSinkForTesting(LogSink sink) {
  // Lines logged before the swap still go where they were meant to go.
  flushLog();
  Logger& log = logger();
  std::lock_guard lock(log.sinkMutex);
  log.sink = std::move(sink);
}

void flushLog() {
  Logger& log = logger();
  std::unique_lock lock(log.mutex);
  const std::uint64_t target = log.accepted;
  ++log.flushWaiters;
  log.linesWaiting.notify_one();
  log.linesWritten.wait(lock, [&] { return log.delivered >= target; });
  --log.flushWaiters;
}

}  // namespace velmora::platform
