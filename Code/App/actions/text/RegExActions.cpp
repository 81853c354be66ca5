#include "actions/text/RegExActions.h"

#include <unicode/regex.h>
#include <unicode/utypes.h>

#include <array>
#include <optional>
#include <vector>

#include "actions/RenameActionHelper.h"
#include "actions/UnicodeText.h"
#include "platform/DebugLog.h"

namespace velmora {

using platform::DLog;
using platform::PlistValue;

namespace detail {

// A pattern compiled once for the items of a run, with one matcher that is pointed at each
// name in turn. Matching stops after ICU's time limit, so a pattern that backtracks without end
// costs a bounded time per name and reports U_REGEX_TIME_OUT instead of hanging the run.
class CompiledRegex final {
 public:
  // In ICU's units (steps of the match engine, roughly milliseconds): far beyond what any
  // sensible pattern needs on a file name.
  static constexpr std::int32_t kTimeLimit = 100;

  // The matcher set to one text for as long as the handle lives; it lets go of the text
  // afterwards, so the matcher never refers to a name that is gone.
  class Use final {
   public:
    explicit Use(icu::RegexMatcher* matcher) : matcher_(matcher) {}
    ~Use() {
      static const icu::UnicodeString kNoText;
      if (matcher_ != nullptr) matcher_->reset(kNoText);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    icu::RegexMatcher* get() const { return matcher_; }

   private:
    icu::RegexMatcher* const matcher_;
  };

  // The matcher for this pattern and case switch set to `text` (null, with `error` saying why,
  // when the pattern does not compile). `text` must outlive the handle.
  Use matcherFor(const icu::UnicodeString& pattern, bool ignoreCase, const icu::UnicodeString& text,
                 std::string& error) {
    const std::uint32_t flags = ignoreCase ? UREGEX_CASE_INSENSITIVE : 0;
    if (!compiled_ || pattern_ != pattern || flags_ != flags) compile(pattern, flags);
    if (!matcher_) {
      error = error_;
      return Use(nullptr);
    }
    return Use(&matcher_->reset(text));
  }

 private:
  void compile(const icu::UnicodeString& pattern, std::uint32_t flags) {
    compiled_ = true;
    pattern_ = pattern;
    flags_ = flags;
    matcher_.reset();
    regex_.reset();
    error_.clear();

    UParseError parseError{};
    UErrorCode status = U_ZERO_ERROR;
    regex_.reset(icu::RegexPattern::compile(pattern, flags, parseError, status));
    if (U_FAILURE(status) || !regex_) {
      regex_.reset();
      error_ = platform::formatString("%@ in regular expression \"%@\" at offset %d",
                                      u_errorName(status), toUtf8(pattern), parseError.offset);
      return;
    }
    matcher_.reset(regex_->matcher(status));
    if (U_SUCCESS(status) && matcher_) matcher_->setTimeLimit(kTimeLimit, status);
    if (U_FAILURE(status) || !matcher_) {
      matcher_.reset();
      error_ = platform::formatString("%@ preparing regular expression \"%@\"", u_errorName(status),
                                      toUtf8(pattern));
    }
  }

  bool compiled_ = false;  // pattern_ and flags_ describe what regex_ was compiled from
  icu::UnicodeString pattern_;
  std::uint32_t flags_ = 0;
  std::unique_ptr<icu::RegexPattern> regex_;
  std::unique_ptr<icu::RegexMatcher> matcher_;  // uses regex_
  std::string error_;
};

}  // namespace detail

namespace {

void logFailure(const std::string& what) { DLog("exception: %@", what); }

std::string matchFailure(UErrorCode status, const icu::UnicodeString& pattern) {
  return platform::formatString("%@ while matching regular expression \"%@\"", u_errorName(status),
                                toUtf8(pattern));
}

ParameterList regexDefaults(ParameterList defaults) {
  defaults["searchPattern"] = PlistValue("");
  defaults["replacementTerm"] = PlistValue("");
  defaults["ignoreCase"] = PlistValue(1);
  return defaults;
}

std::string ignoringCaseSuffix(std::int32_t ignoreCase) {
  return ignoreCase != 0 ? ", ignoring case." : ".";
}

// The texts of group 0 and of every group of the first match, a group that did not take part
// giving ""; empty without a match. None when the pattern does not compile or matching fails.
std::optional<std::vector<icu::UnicodeString>> firstMatchCaptures(detail::CompiledRegex& compiled,
                                                                  const icu::UnicodeString& pattern,
                                                                  bool ignoreCase,
                                                                  const icu::UnicodeString& text) {
  std::string error;
  const detail::CompiledRegex::Use use = compiled.matcherFor(pattern, ignoreCase, text, error);
  icu::RegexMatcher* matcher = use.get();
  if (matcher == nullptr) {
    logFailure(error);
    return std::nullopt;
  }
  UErrorCode status = U_ZERO_ERROR;
  std::vector<icu::UnicodeString> captures;
  if (matcher->find(status) && U_SUCCESS(status)) {
    for (std::int32_t group = 0; group <= matcher->groupCount(); ++group) {
      const std::int32_t start = matcher->start(group, status);
      captures.push_back(start < 0 ? icu::UnicodeString() : matcher->group(group, status));
    }
  }
  if (U_FAILURE(status)) {
    logFailure(matchFailure(status, pattern));
    return std::nullopt;
  }
  return captures;
}

}  // namespace

// ---- RegExAction ----

RegExAction::RegExAction() : compiled_(std::make_unique<detail::CompiledRegex>()) {}
RegExAction::~RegExAction() = default;

ParameterList RegExAction::defaultParameters() const {
  return regexDefaults(BaseRenameAction::defaultParameters());
}

void RegExAction::prepareParameters() {
  BaseRenameAction::prepareParameters();
  paramSearchPattern = getParamString("searchPattern");
  paramReplacementTerm = getParamString("replacementTerm");
  paramIgnoreCase = getParamInt("ignoreCase", 1);
}

icu::UnicodeString RegExAction::processName(const icu::UnicodeString& name, const std::string& path,
                                            const InputContext& input, OutputContext& output) {
  prepareParameters();
  output.regex.emplace();
  const icu::UnicodeString text = toNFC(name);
  icu::UnicodeString result = toNFC(paramReplacementTerm);

  const std::vector<icu::UnicodeString> captures =
      firstMatchCaptures(*compiled_, paramSearchPattern, paramIgnoreCase != 0, text)
          .value_or(std::vector<icu::UnicodeString>{});
  const std::size_t count = captures.size();
  std::array<icu::UnicodeString, 9> groups;
  for (std::size_t g = 0; g < groups.size() && g < count; ++g) groups[g] = captures[g];
  for (std::size_t g = 1; g <= output.regex->size() && g < count; ++g) {
    (*output.regex)[g - 1] = groups[g];
  }
  if (groups[0].isEmpty()) return name;

  // Literal replacements one after another, each over the whole template so far.
  result.findAndReplace(icu::UnicodeString(u"\\0"), groups[0]);
  result.findAndReplace(icu::UnicodeString(u"$0"), groups[0]);
  for (std::size_t g = 1; g < groups.size(); ++g) {
    const char16_t digit = static_cast<char16_t>(u'0' + g);
    for (const char16_t lead : {u'\\', u'$'}) {
      icu::UnicodeString token(lead);
      token.append(digit);
      if (paramReplacementTerm.indexOf(token) < 0) continue;
      if (count <= g) return name;  // the pattern has no such group
      result.findAndReplace(token, groups[g]);
    }
  }
  return result.isEmpty() ? name : result;
}

std::string RegExAction::userDescription2() {
  prepareParameters();
  return platform::formatString("Re-arrange using regular expression '%@' with substitution '%@'",
                                toUtf8(paramSearchPattern), toUtf8(paramReplacementTerm)) +
         ignoringCaseSuffix(paramIgnoreCase);
}

// ---- RegExReplacementAction ----

RegExReplacementAction::RegExReplacementAction()
    : compiled_(std::make_unique<detail::CompiledRegex>()) {}
RegExReplacementAction::~RegExReplacementAction() = default;

ParameterList RegExReplacementAction::defaultParameters() const {
  return regexDefaults(BaseRenameAction::defaultParameters());
}

void RegExReplacementAction::prepareParameters() {
  BaseRenameAction::prepareParameters();
  paramSearchPattern = getParamString("searchPattern");
  paramReplacementTerm = getParamString("replacementTerm");
  paramIgnoreCase = getParamInt("ignoreCase", 1);
}

icu::UnicodeString RegExReplacementAction::processName(const icu::UnicodeString& name,
                                                       const std::string& path,
                                                       const InputContext& input,
                                                       OutputContext& output) {
  prepareParameters();
  std::string error;
  const detail::CompiledRegex::Use use =
      compiled_->matcherFor(paramSearchPattern, paramIgnoreCase != 0, name, error);
  icu::RegexMatcher* matcher = use.get();
  if (matcher == nullptr) {
    logFailure(error);
    return name;
  }

  // The marks are recorded only once the whole part has been replaced, so a failure half-way
  // leaves no marks behind for a part that stays as it was.
  icu::UnicodeString result;
  std::vector<TextRange> matched;
  std::vector<TextRange> inserted;
  std::int32_t previousEnd = 0;
  UErrorCode status = U_ZERO_ERROR;
  while (matcher->find(status) && U_SUCCESS(status)) {
    const std::int32_t location = matcher->start(status);
    const std::int32_t length = matcher->end(status) - location;
    if (U_FAILURE(status)) break;
    if (length == 0) continue;
    // ICU appends the text since the previous replaced match, then the expansion.
    icu::UnicodeString piece;
    matcher->appendReplacement(piece, paramReplacementTerm, status);
    if (U_FAILURE(status)) break;
    const icu::UnicodeString expansion(piece, location - previousEnd);
    matched.push_back({location, length});
    result.append(name, previousEnd, location - previousEnd);
    inserted.push_back({result.length(), expansion.length()});
    result.append(expansion);
    previousEnd = location + length;
  }
  if (U_FAILURE(status)) {
    logFailure(matchFailure(status, paramSearchPattern));
    return name;
  }
  if (matched.empty()) return name;
  if (previousEnd < name.length()) result.append(name, previousEnd, name.length() - previousEnd);
  for (const TextRange& range : matched)
    RenameActionHelper::addRangeToNameChangeScript(range, output);
  for (const TextRange& range : inserted) {
    RenameActionHelper::addRangeToFinalNameChangeScript(range, output);
  }
  return result;
}

std::string RegExReplacementAction::userDescription2() {
  prepareParameters();
  return platform::formatString("Replace regular expression '%@' with '%@'",
                                toUtf8(paramSearchPattern), toUtf8(paramReplacementTerm)) +
         ignoringCaseSuffix(paramIgnoreCase);
}

}  // namespace velmora
