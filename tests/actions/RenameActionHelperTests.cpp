/*
 * Checks the helpers that rename actions share and then the actions built from a content strategy
 * and an insertion strategy. The first part calls RenameActionHelper directly: searching,
 * inserting, recording change scripts, storing them as JSON and wording descriptions. The second
 * part defines two small content strategies and an action that takes factories for its strategies.
 * There the content strategy gives a text and the insertion strategy puts it into the name. For a
 * move, the content strategy leaves the cut text and the shortened name in the input context, and
 * the transposing adapter inserts the one into the other.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "actions/ContentBasedAction.h"
#include "actions/RenameActionHelper.h"
#include "actions/Strategies.h"
#include "actions/TextSearch.h"
#include "actions/UnicodeText.h"
#include "engine/EngineErrors.h"

namespace velmora {
namespace {

using platform::PlistValue;
using Helper = RenameActionHelper;

// A script as its stored JSON text, "none" when the output context has none.
std::string scriptText(const std::optional<ChangeScript>& script) {
  // Keeps a missing script apart from an empty one: "none" means that nothing asked for a script,
  // "[]" that one exists without entries. Several checks below depend on the difference.
  return script ? encodeChangeScript(*script) : "none";
}

// The mode picks the occurrence: 0 to 5 are the first to the sixth, 6 to 11 the last to the sixth
// from the back. A mask of 1 ignores case. The result is a code unit index, or -1 when there is no
// such occurrence, when the search text is empty, or when the mode is out of range.
TEST(OccurrenceSearch, CountsNonOverlappingOccurrencesFromEitherEnd) {
  struct Case {
    const char* name;
    const char* text;
    int mode;
    int mask;
    int expected;
  };
  // The letter a stands at 1, 3 and 5 in "banana": mode 2 gives 5, mode 3 asks for a fourth and
  // gives -1, and mode 7 gives 3. "aa" in "aaaa" counts at 0 and 2 only, because a search goes on
  // after the end of a hit. In the row with two decomposed é the second one starts at 3; an index
  // taken from the composed form would be 2. In the last row "ss" is found as ß at 4 and as SS at
  // 11, so the second from the back is 4.
  const Case cases[] = {
      {"banana", "a", 0, 0, 1},
      {"banana", "a", 2, 0, 5},
      {"banana", "a", 3, 0, -1},
      {"banana", "a", 6, 0, 5},
      {"banana", "a", 7, 0, 3},
      {"banana", "a", 9, 0, -1},
      {"aaaa", "aa", 0, 0, 0},
      {"aaaa", "aa", 1, 0, 2},
      {"aaaa", "aa", 2, 0, -1},
      {"aaaa", "aa", 6, 0, 2},
      {"aaaa", "aa", 7, 0, 0},
      {"BANANA", "an", 1, 1, 3},
      {"BANANA", "an", 1, 0, -1},
      {"banana", "", 0, 0, -1},
      {"", "a", 0, 0, -1},
      {"banana", "a", -1, 0, -1},
      {"banana", "a", INT_MAX, 0, -1},
      // Found on the NFC form, at the index of the name as given.
      {"e\u0301te\u0301", "é", 1, 0, 3},
      {"Stra\u00DFe STRASSE", "ss", 7, 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " / " + c.text + " / mode " + std::to_string(c.mode));
    EXPECT_EQ(c.expected,
              Helper::findInsertionPointIn(fromUtf8(c.name), fromUtf8(c.text), c.mode, c.mask));
  }
}

TEST(OccurrenceSearch, FindsEveryOccurrenceInLongNames) {
  icu::UnicodeString name;
  // Puts an a at every odd index up to 99999. The sixth is then at 11, and the sixth from the back
  // at 99999 - 10 = 99989, whatever the number of hits in between.
  for (int i = 0; i < 50000; ++i) name.append(u"xa");
  const icu::UnicodeString a(u"a");
  EXPECT_EQ(1, Helper::findInsertionPointIn(name, a, 0, 0));
  EXPECT_EQ(11, Helper::findInsertionPointIn(name, a, 5, 0));
  EXPECT_EQ(99999, Helper::findInsertionPointIn(name, a, 6, 0));
  EXPECT_EQ(99989, Helper::findInsertionPointIn(name, a, 11, 0));
  EXPECT_EQ(99989, Helper::findInsertionPointIn(name, icu::UnicodeString(u"A"), 11, 1));
}

// Both functions return the new name and report through the output context: the place of insertion
// in the old name, and the range the new text fills in the new name. When the text is not found,
// the name comes back unchanged and neither script is created.
TEST(InsertNextToText, InsertsAndRecordsBothScripts) {
  struct Case {
    const char* name;
    bool after;
    const char* search;
    int mode;
    int mask;
    const char* expected;
    const char* nameScript;
    const char* finalScript;
  };
  // "an" stands at 1 and 3 in "banana". Mode 1 takes the one at 3, whose end is 5, so X goes in at
  // 5 and fills [5,1] in "bananXa". For "Straße" the text found is the single unit ß at 4, so the
  // place after it is 5; adding the length of "SS" instead would give 6 and put X behind the e.
  const Case cases[] = {
      {"banana", true, "an", 0, 0, "banXana", R"([{"position":3}])", R"([{"range":[3,1]}])"},
      {"banana", true, "an", 1, 0, "bananXa", R"([{"position":5}])", R"([{"range":[5,1]}])"},
      {"banana", false, "a", 6, 0, "bananXa", R"([{"position":5}])", R"([{"range":[5,1]}])"},
      {"banana", false, "xyz", 0, 0, "banana", "none", "none"},
      {"banana", true, "A", 0, 0, "banana", "none", "none"},
      // After the occurrence as found: after ß, and after e with its accent.
      {"Straße", true, "SS", 0, 1, "StraßXe", R"([{"position":5}])", R"([{"range":[5,1]}])"},
      {"Cafe\u0301s", true, "é", 0, 0, "Cafe\u0301Xs", R"([{"position":5}])",
       R"([{"range":[5,1]}])"},
      {"Cafe\u0301s", false, "é", 0, 0, "CafXe\u0301s", R"([{"position":3}])",
       R"([{"range":[3,1]}])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.after ? " after " : " in front of ") + c.search);
    OutputContext output;
    const icu::UnicodeString x(u"X");
    const icu::UnicodeString result =
        c.after ? Helper::insertAfterExistingText(x, fromUtf8(c.name), fromUtf8(c.search), c.mode,
                                                  c.mask, output)
                : Helper::insertInFrontOfExistingText(x, fromUtf8(c.name), fromUtf8(c.search),
                                                      c.mode, c.mask, output);
    EXPECT_EQ(c.expected, toUtf8(result));
    EXPECT_EQ(c.nameScript, scriptText(output.nameChangeScript));
    EXPECT_EQ(c.finalScript, scriptText(output.finalNameChangeScript));
  }
}

// Mode 0 counts from the start and mode 1 from the end. The length itself is a valid place,
// anything above it or below 0 is not, and then the name stays and no script is created.
TEST(InsertAtPosition, CountsFromEitherEndAndKeepsSurrogatePairs) {
  struct Case {
    const char* name;
    const char* text;
    int position;
    int mode;
    const char* expected;
    const char* nameScript;
    const char* finalScript;
  };
  // "a😀b" has four units, so position 2 is the middle of the pair from either side, and the
  // insertion moves to 1 in both rows. An empty text changes nothing in the name but is still
  // recorded, with the range [1,0].
  const Case cases[] = {
      {"abc", "X", 0, 1, "abcX", R"([{"position":3}])", R"([{"range":[3,1]}])"},
      {"abc", "X", 3, 1, "Xabc", R"([{"position":0}])", R"([{"range":[0,1]}])"},
      {"abc", "X", 1, 0, "aXbc", R"([{"position":1}])", R"([{"range":[1,1]}])"},
      {"abc", "X", 3, 0, "abcX", R"([{"position":3}])", R"([{"range":[3,1]}])"},
      {"abc", "X", 4, 0, "abc", "none", "none"},
      {"abc", "X", 4, 1, "abc", "none", "none"},
      {"abc", "X", -1, 0, "abc", "none", "none"},
      {"abc", "", 1, 0, "abc", R"([{"position":1}])", R"([{"range":[1,0]}])"},
      {"a😀b", "X", 2, 0, "aX😀b", R"([{"position":1}])", R"([{"range":[1,1]}])"},
      {"a😀b", "X", 2, 1, "aX😀b", R"([{"position":1}])", R"([{"range":[1,1]}])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.position) + " mode " +
                 std::to_string(c.mode));
    // Made afresh for each row, because the helpers append to the scripts they find.
    OutputContext output;
    EXPECT_EQ(c.expected, toUtf8(Helper::insertAtPosition(fromUtf8(c.text), fromUtf8(c.name),
                                                          c.position, c.mode, output)));
    EXPECT_EQ(c.nameScript, scriptText(output.nameChangeScript));
    EXPECT_EQ(c.finalScript, scriptText(output.finalNameChangeScript));
  }
}

TEST(ChangeScripts, EntriesAppendInOrderAndFlushEmpties) {
  OutputContext output;
  // Creates the one script that was asked for and returns a reference into the output context; the
  // other stays unset.
  ChangeScript& names = Helper::getOrCreateArrayWithKey(ChangeScriptKey::NameChangeScript, output);
  EXPECT_TRUE(output.nameChangeScript.has_value());
  EXPECT_FALSE(output.finalNameChangeScript.has_value());
  EXPECT_TRUE(names.empty());

  Helper::addRangeToNameChangeScript(2, 3, output);
  Helper::addPositionToNameChangeScript(7, output);
  Helper::addPositionToNameChangeScript(7, output);  // duplicates stay
  // The same kind of entry from a TextRange, whose members are start and length: {0, 4} is stored
  // as [0,4].
  Helper::addRangeToFinalNameChangeScript(TextRange{0, 4}, output);
  Helper::addPositionToFinalNameChangeScript(1, output);
  // Later additions have to go into the script that was created first. If they replaced it with a
  // new object, or worked on a copy, the reference held here would no longer see them.
  EXPECT_EQ(&names, &*output.nameChangeScript);
  EXPECT_EQ(R"([{"range":[2,3]},{"position":7},{"position":7}])",
            scriptText(output.nameChangeScript));
  EXPECT_EQ(R"([{"range":[0,4]},{"position":1}])", scriptText(output.finalNameChangeScript));

  // Flushing empties one script and leaves the other alone. It does not unset the script, which is
  // why the text is "[]" and not "none".
  Helper::flushNameChangeScript(output);
  EXPECT_EQ("[]", scriptText(output.nameChangeScript));
  EXPECT_EQ(R"([{"range":[0,4]},{"position":1}])", scriptText(output.finalNameChangeScript));
  Helper::flushFinalNameChangeScript(output);
  EXPECT_EQ("[]", scriptText(output.finalNameChangeScript));
}

TEST(ChangeScripts, JsonTextIsCompactAndReadsBack) {
  const ChangeScript script = {ChangeScriptEntry::range(2, 3), ChangeScriptEntry::position(7)};
  // The order of the entries is part of the value, so the text has to come out exactly like this,
  // without blanks, and give an equal script when read back.
  const std::string json = encodeChangeScript(script);
  EXPECT_EQ(R"([{"range":[2,3]},{"position":7}])", json);
  EXPECT_EQ(script, decodeChangeScript(json));
  EXPECT_EQ("[]", encodeChangeScript({}));
  // An empty list reads back as an empty script and not as a failure, in step with the difference
  // between "[]" and "none".
  EXPECT_EQ(ChangeScript{}, decodeChangeScript("[]"));
  // Writing leaves out all blanks, but reading accepts them between any two parts.
  EXPECT_EQ(script, decodeChangeScript(" [ {\"range\": [2, 3]}, {\"position\": 7} ] "));
}

TEST(ChangeScripts, GarbageDecodesToNone) {
  // A single bad entry spoils the whole text; there is no partial result. The cases cover a wrong
  // outer type, a missing bracket, too few or too many numbers, and values that are negative,
  // fractional or given as text. In [2147483647,1] each number fits an int but their sum does not.
  // 4294967296 is 2 to the power 32 and would turn into a harmless 0 if it were cut to 32 bits. An
  // entry has to hold exactly one known key, and nothing may follow the list.
  const char* garbage[] = {
      "",
      "nope",
      "{}",
      "[1]",
      "[{\"range\":[1,2]}",
      R"([{"range":[1]}])",
      R"([{"range":[1,2,3]}])",
      R"([{"range":[-1,2]}])",
      R"([{"range":[2147483647,1]}])",
      R"([{"position":-1}])",
      R"([{"position":1.5}])",
      R"([{"position":"3"}])",
      R"([{"position":4294967296}])",
      R"([{"position":1,"range":[1,1]}])",
      R"([{"other":1}])",
      R"([{}])",
      R"([{"position":1}] trailing)",
  };
  for (const char* text : garbage) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(decodeChangeScript(text).has_value());
  }
}

// Sequence number i of the old text is compared with sequence number i of the new one, without any
// attempt to line them up again. Marks go on the old name only.
TEST(MarkDifferences, ComparesComposedCharacterSequencesInStep) {
  struct Case {
    const char* oldString;
    const char* newString;
    const char* expected;
  };
  // For "abc" and "bc", a meets b and b meets c, so both are marked, while the c of the old text
  // has no partner and gets no mark. A base letter and its accent form one sequence, so the
  // decomposed é is marked as [3,2] even if only the accent differs. An emoji is marked as a whole
  // pair, [1,2], although only its second unit has changed.
  const Case cases[] = {
      {"Café", "Cafe", R"([{"range":[3,1]}])"},
      {"Cafe\u0301", "Cafe", R"([{"range":[3,2]}])"},
      {"Cafe\u0301", "Café", R"([{"range":[3,2]}])"},  // the same text in another form
      {"abc", "abc", "none"},
      {"abcd", "xbc", R"([{"range":[0,1]}])"},
      {"abc", "abxdef", R"([{"range":[2,1]}])"},
      {"abc", "bc", R"([{"range":[0,1]},{"range":[1,1]}])"},
      {"a😀b", "a😁b", R"([{"range":[1,2]}])"},
      {"", "abc", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.oldString) + " -> " + c.newString);
    OutputContext output;
    Helper::markDifferencesBetweenString(fromUtf8(c.oldString), fromUtf8(c.newString), output);
    EXPECT_EQ(c.expected, scriptText(output.nameChangeScript));
    EXPECT_FALSE(output.finalNameChangeScript.has_value());
  }
}

TEST(Descriptions, PositionsOccurrencesAndCaseNote) {
  EXPECT_EQ("3 from the start", Helper::descriptionForPosition(3, 0));
  EXPECT_EQ("3 from the end", Helper::descriptionForPosition(3, 1));
  // Any value but 0 means the end, negative ones included.
  EXPECT_EQ("0 from the end", Helper::descriptionForPosition(0, -2));

  struct Case {
    int mode;
    const char* search;
    const char* replacement;
  };
  // The replacement modes are shifted by one against the search modes: 0 stands for all
  // occurrences, so 1 is the first and 7 the last, where searching uses 0 and 6. That is why 12
  // still has a text for replacing and none for searching. Texts for replacing end in a blank and
  // those for searching do not, which matters when they are joined with what follows.
  const Case cases[] = {
      {-1, "", ""},
      {0, "the 1st occurrence of", "all occurrences of "},
      {1, "the 2nd occurrence of", "only the 1st occurrence of "},
      {2, "the 3rd occurrence of", "only the 2nd occurrence of "},
      {5, "the 6th occurrence of", "only the 5th occurrence of "},
      {6, "the last occurrence of", "only the 6th occurrence of "},
      {7, "the 2nd to last occurrence of", "only the last occurrence of "},
      {8, "the 3rd to last occurrence of", "only the 2nd to last occurrence of "},
      {11, "the 6th to last occurrence of", "only the 5th to last occurrence of "},
      {12, "", "only the 6th to last occurrence of "},
      {13, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(c.search, Helper::descriptionForOccurrenceSearchMode(c.mode));
    EXPECT_EQ(c.replacement, Helper::descriptionForOccurrenceReplacementMode(c.mode));
  }

  // Only exactly 1 adds the note. The value 2 gives the plain full stop, in line with searches
  // that respect case for it.
  EXPECT_EQ(" while ignoring case.", Helper::userDescriptionIgnore(1));
  EXPECT_EQ(".", Helper::userDescriptionIgnore(0));
  EXPECT_EQ(".", Helper::userDescriptionIgnore(2));
}

// --- Strategies and content-based actions ---

// Gives the `text` parameter, or none when it is empty.
class FixedTextContentStrategy final : public ContentStrategy {
 public:
  // The key "mode" is also used by the insertion strategies, with another default. The clash is
  // what the test of merged defaults looks at: the 9 given here has to lose against their 0.
  ParameterList defaultParameters() const override {
    return {{"text", PlistValue("X")}, {"mode", PlistValue(9)}};
  }
  std::optional<icu::UnicodeString> processName(const icu::UnicodeString& name,
                                                const std::string& path, InputContext& input,
                                                OutputContext& output) override {
    ContentStrategy::processName(name, path, input, output);
    const icu::UnicodeString text = getParamString("text");
    // Giving no value tells the action that there is nothing to insert, and it then leaves the
    // name and both scripts alone. An empty text given as a value would be a different answer.
    if (text.isEmpty()) return std::nullopt;
    return text;
  }
};

// Cuts the first occurrence of `text` (case ignored) out of the name, as a move does.
class CutTextContentStrategy final : public ContentStrategy {
 public:
  std::optional<icu::UnicodeString> processName(const icu::UnicodeString& name, const std::string&,
                                                InputContext& input,
                                                OutputContext& output) override {
    // The range covers the text as it stands in the name, which may differ from the search text in
    // case and in length, so everything below works with the range and not with the parameter.
    const std::optional<TextRange> found =
        findText(name, getParamString("text"), TextComparison::CaseInsensitive);
    if (!found) return std::nullopt;
    // Records the cut in units of the name as given, before any insertion adds its own mark after
    // it.
    RenameActionHelper::addRangeToNameChangeScript(*found, output);
    // Leaves the two texts the adapter needs in the input context. For "Trip 2019" and the
    // parameter "trip" they are "Trip", spelled as in the name, and " 2019".
    input.strings[std::string(kTextAsFoundKey)] =
        name.tempSubString(found->location, found->length);
    // Cuts from a copy, since the name comes in as a constant reference and stays needed as it
    // was.
    input.strings[std::string(kNameMinusTextKey)] =
        icu::UnicodeString(name).remove(found->location, found->length);
    // Some value has to come back, because no value would mean that there is nothing to insert.
    // Its text does not reach the name when the adapter is in use, and would show in a result if
    // it did.
    return icu::UnicodeString(u"ignored by the adapter");
  }
};

using ContentFactory = std::function<std::unique_ptr<ContentStrategy>()>;
using InsertionFactory = std::function<std::unique_ptr<InsertionStrategy>()>;

// Joins any content strategy with any insertion strategy, so that each pairing in the tables needs
// no class of its own. It holds factories instead of finished strategies, because the action asks
// for them through the two virtual functions and then owns what it gets.
class TestContentAction final : public ContentBasedAction {
 public:
  TestContentAction(ContentFactory content, InsertionFactory insertion)
      : content_(std::move(content)), insertion_(std::move(insertion)) {}
  std::string actionName() const override { return "Content based (test)"; }

 protected:
  std::unique_ptr<ContentStrategy> createContentStrategy() const override { return content_(); }
  std::unique_ptr<InsertionStrategy> createInsertionStrategy() const override {
    return insertion_();
  }

 private:
  ContentFactory content_;
  InsertionFactory insertion_;
};

ContentFactory fixedText() {
  return [] { return std::make_unique<FixedTextContentStrategy>(); };
}
ContentFactory cutText() {
  return [] { return std::make_unique<CutTextContentStrategy>(); };
}

// Returns a factory for the given strategy. The arguments are captured by copy, as the factory
// runs later, inside the action, and may run more than once; a string literal is kept as a
// pointer, which stays valid.
template <typename Strategy, typename... Args>
InsertionFactory insertion(Args... args) {
  return [=] { return std::make_unique<Strategy>(args...); };
}

// Like insertion, but wraps the strategy in the adapter, which takes ownership of it. The inner
// strategy then works on the shortened name instead of the full one.
template <typename Strategy, typename... Args>
InsertionFactory transposed(Args... args) {
  return [=] {
    return std::make_unique<TranspositionInsertionStrategyAdapter>(
        std::make_unique<Strategy>(args...));
  };
}

// The outcome as plain text, so that failed checks print readable values. A missing name is shown
// as "(none)", a missing script as "none".
struct Result {
  std::string newName;
  std::string nameScript;
  std::string finalScript;
};

Result run(TestContentAction& action, const char* name) {
  // The whole name takes part, extension included. It is set here, after the caller has given the
  // row's parameters, so a row cannot change it by accident.
  action.setValue(PlistValue(0), "fragmentSelection");
  InputContext input;
  input.currentName = fromUtf8(name);
  OutputContext output;
  action.executeWithInputContext(input, output);
  return {output.newName ? toUtf8(*output.newName) : "(none)", scriptText(output.nameChangeScript),
          scriptText(output.finalNameChangeScript)};
}

TEST(ContentBasedAction, DefaultsMergeTheStrategiesWithTheInsertionStrategyWinning) {
  auto action =
      BaseAction::make<TestContentAction>(fixedText(), insertion<PositionInsertionStrategy>());
  // Holds one "mode" although both strategies declare it, with the 0 of the insertion strategy and
  // not the 9 of the content strategy.
  const ParameterList expected = {{"active", PlistValue(1)},
                                  {"fragmentSelection", PlistValue(1)},
                                  {"text", PlistValue("X")},
                                  {"mode", PlistValue(0)},
                                  {"position", PlistValue(0)}};
  EXPECT_EQ(expected, action->parameterList());

  // The adapter passes on the defaults of the strategy it wraps, under the switch name given to
  // that strategy. The cutting strategy declares none of its own, so "text" is absent here even
  // though it reads that key.
  auto move = BaseAction::make<TestContentAction>(
      cutText(), transposed<AfterExistingTextInsertionStrategy>("ignoreCaseOfInsertionStrategy"));
  const ParameterList moveExpected = {{"active", PlistValue(1)},
                                      {"fragmentSelection", PlistValue(1)},
                                      {"searchTerm", PlistValue("")},
                                      {"mode", PlistValue(0)},
                                      {"ignoreCaseOfInsertionStrategy", PlistValue(1)}};
  EXPECT_EQ(moveExpected, move->parameterList());
}

TEST(ContentBasedAction, StrategiesExistWithTheActionAndPointBackAtIt) {
  auto action = BaseAction::make<TestContentAction>(
      fixedText(), transposed<InFrontOfExistingTextInsertionStrategy>());
  ASSERT_NE(nullptr, action->contentStrategy());
  // Strategies read their parameters through the action, so the pointer back has to be set by the
  // time they are used.
  EXPECT_EQ(action.get(), action->contentStrategy()->action());
  // The action hands out its insertion strategy by the base type, so the cast is needed to reach
  // the wrapped one.
  auto* adapter = dynamic_cast<TranspositionInsertionStrategyAdapter*>(action->insertionStrategy());
  ASSERT_NE(nullptr, adapter);
  EXPECT_EQ(action.get(), adapter->action());
  ASSERT_NE(nullptr, adapter->insertionStrategy());
  // The inner strategy also needs the action, and nobody but the adapter can pass it on.
  EXPECT_EQ(action.get(), adapter->insertionStrategy()->action());
  EXPECT_EQ(action->contentStrategy(), action->contentStrategy());  // made once
}

TEST(ContentBasedAction, InsertionStrategiesPutTheContentInPlace) {
  struct Case {
    const char* label;
    InsertionFactory insertion;
    ParameterList parameters;
    const char* expected;
    const char* nameScript;
    const char* finalScript;
  };
  // Inserting at the front or at the end records only the range in the new name; the other
  // strategies also mark the place in the old one. Position 2 from the end of "banana" is 6 - 2 =
  // 4. The last a starts at 5, so the place after it is 6. In the row with its own switch,
  // ignoreCase is set to 0 but the strategy reads "mySwitch", which is still at its default, so
  // "AN" is found at 1 and X goes in at 3.
  const Case cases[] = {
      {"front",
       insertion<AddAtFrontInsertionStrategy>(),
       {},
       "Xbanana",
       "none",
       R"([{"range":[0,1]}])"},
      {"end",
       insertion<AddToEndInsertionStrategy>(),
       {},
       "bananaX",
       "none",
       R"([{"range":[6,1]}])"},
      {"position",
       insertion<PositionInsertionStrategy>(),
       {{"position", PlistValue(2)}, {"mode", PlistValue(1)}},
       "banaXna",
       R"([{"position":4}])",
       R"([{"range":[4,1]}])"},
      {"position beyond the end",
       insertion<PositionInsertionStrategy>(),
       {{"position", PlistValue(7)}},
       "banana",
       "none",
       "none"},
      {"in front, case ignored",
       insertion<InFrontOfExistingTextInsertionStrategy>(),
       {{"searchTerm", PlistValue("AN")}, {"mode", PlistValue(1)}},
       "banXana",
       R"([{"position":3}])",
       R"([{"range":[3,1]}])"},
      {"in front, case kept",
       insertion<InFrontOfExistingTextInsertionStrategy>(),
       {{"searchTerm", PlistValue("AN")}, {"ignoreCase", PlistValue(0)}},
       "banana",
       "none",
       "none"},
      {"in front, switch other than 1",
       insertion<InFrontOfExistingTextInsertionStrategy>(),
       {{"searchTerm", PlistValue("AN")}, {"ignoreCase", PlistValue(2)}},
       "banana",
       "none",
       "none"},
      {"after",
       insertion<AfterExistingTextInsertionStrategy>(),
       {{"searchTerm", PlistValue("an")}},
       "banXana",
       R"([{"position":3}])",
       R"([{"range":[3,1]}])"},
      {"after the last",
       insertion<AfterExistingTextInsertionStrategy>(),
       {{"searchTerm", PlistValue("a")}, {"mode", PlistValue(6)}},
       "bananaX",
       R"([{"position":6}])",
       R"([{"range":[6,1]}])"},
      {"after, own switch",
       insertion<AfterExistingTextInsertionStrategy>("mySwitch"),
       {{"searchTerm", PlistValue("AN")}, {"ignoreCase", PlistValue(0)}},
       "banXana",
       R"([{"position":3}])",
       R"([{"range":[3,1]}])"},
      // The content strategy gives nothing: nothing is inserted, nothing recorded.
      {"no content",
       insertion<AddAtFrontInsertionStrategy>(),
       {{"text", PlistValue("")}},
       "banana",
       "none",
       "none"},
      // The adapter wants the cut text; a plain content strategy leaves none.
      {"adapter without a cut",
       transposed<AddAtFrontInsertionStrategy>(),
       {},
       "banana",
       "none",
       "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto action = BaseAction::make<TestContentAction>(fixedText(), c.insertion);
    // Rows name only the keys they care about and the rest fall back to the defaults, which is
    // where the inserted X comes from in rows without "text".
    action->setParameterList(c.parameters);
    const Result result = run(*action, "banana");
    EXPECT_EQ(c.expected, result.newName);
    EXPECT_EQ(c.nameScript, result.nameScript);
    EXPECT_EQ(c.finalScript, result.finalScript);
  }
}

TEST(ContentBasedAction, AdapterInsertsTheTextAsFoundIntoTheShortenedName) {
  struct Case {
    const char* label;
    InsertionFactory insertion;
    ParameterList parameters;
    const char* name;
    const char* expected;
    const char* nameScript;
    const char* finalScript;
  };
  // The two kinds of mark count in different texts. In "axbz" the x is cut at [1,1], counted in
  // the name as given. The insertion then works on "abz", where the place after z is 3, and that 3
  // is recorded as a position of the shortened name. Putting x there gives "abzx" with the range
  // [3,1]. The strategies for front and end add no position, so only the cut is listed for them.
  const Case cases[] = {
      {"to the end, as found",
       transposed<AddToEndInsertionStrategy>(),
       {{"text", PlistValue("trip")}},
       "Trip 2019",
       " 2019Trip",
       R"([{"range":[0,4]}])",
       R"([{"range":[5,4]}])"},
      {"to the front",
       transposed<AddAtFrontInsertionStrategy>(),
       {{"text", PlistValue("2019")}},
       "Trip 2019",
       "2019Trip ",
       R"([{"range":[5,4]}])",
       R"([{"range":[0,4]}])"},
      {"to position 0 from the end",
       transposed<PositionInsertionStrategy>(),
       {{"text", PlistValue("b")}, {"mode", PlistValue(1)}},
       "abc",
       "acb",
       R"([{"range":[1,1]},{"position":2}])",
       R"([{"range":[2,1]}])"},
      {"after existing text",
       transposed<AfterExistingTextInsertionStrategy>(),
       {{"text", PlistValue("x")}, {"searchTerm", PlistValue("z")}},
       "axbz",
       "abzx",
       R"([{"range":[1,1]},{"position":3}])",
       R"([{"range":[3,1]}])"},
      {"text that does not occur",
       transposed<AddToEndInsertionStrategy>(),
       {{"text", PlistValue("q")}},
       "abc",
       "abc",
       "none",
       "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each row gets a new action, so parameters and strategies of one row cannot reach the next.
    auto action = BaseAction::make<TestContentAction>(cutText(), c.insertion);
    action->setParameterList(c.parameters);
    const Result result = run(*action, c.name);
    EXPECT_EQ(c.expected, result.newName);
    EXPECT_EQ(c.nameScript, result.nameScript);
    EXPECT_EQ(c.finalScript, result.finalScript);
  }
}

TEST(Strategies, UsingAStrategyWithoutItsActionIsAnInternalInconsistency) {
  // Made on its own, not by an action, so its pointer back is not set. Using it this way is a
  // mistake in the program, not in the user's input, and has to surface as an exception instead of
  // an unchanged name.
  PositionInsertionStrategy strategy;
  OutputContext output;
  EXPECT_THROW(
      strategy.insert(icu::UnicodeString(u"X"), icu::UnicodeString(u"abc"), InputContext{}, output),
      InternalInconsistency);
}

}  // namespace
}  // namespace velmora
