/*
 * Tests what the action base classes do themselves: choosing the part of a name to transform, and
 * storing, merging, converting and announcing parameters. A minimal action that appends "X" and
 * records what it was given stands in for real ones, so an expected name shows directly where the
 * base class cut and rejoined the text. Each test builds its actions with BaseAction::make, and
 * the table-driven ones run many small cases.
 */
#include <gtest/gtest.h>

#include <climits>

#include "actions/BaseAction.h"
#include "actions/UnicodeText.h"

namespace velmora {
namespace {

using platform::PlistValue;

// Appends "X" to the part it receives and counts its calls.
class AppendXAction final : public BaseRenameAction {
 public:
  std::string actionName() const override { return "Append X (test)"; }
  icu::UnicodeString processName(const icu::UnicodeString& name, const std::string&,
                                 const InputContext&, OutputContext&) override {
    ++calls;
    received = name;
    return name + u"X";
  }
  // Tells an action that was never called from one called with an empty part, since received is
  // empty in both cases.
  int calls = 0;
  icu::UnicodeString received;
};

// Runs a new action on one name, so the call count starts from zero each time. The two pointers
// are optional and are filled after the run; "(none)" means the action left no new name.
std::string newNameFor(const char* name, int mode, int* calls = nullptr,
                       std::string* received = nullptr) {
  auto action = BaseAction::make<AppendXAction>();
  action->setValue(PlistValue(mode), "fragmentSelection");
  InputContext input;
  input.currentName = fromUtf8(name);
  OutputContext output;
  action->executeWithInputContext(input, output);
  if (calls != nullptr) *calls = action->calls;
  if (received != nullptr) *received = toUtf8(action->received);
  return output.newName ? toUtf8(*output.newName) : "(none)";
}

// Mode 0 passes the whole name, 1 the part before the last dot, 2 the part after it and 3 that
// part with its dot. For "archive.tar.gz" in mode 2 the cut falls at the second dot: "gz" becomes
// "gzX" and "archive.tar." is put back in front.
TEST(FragmentSelection, CutsAtTheLastDotAndGluesTheResultBack) {
  struct Case {
    const char* name;
    int mode;
    const char* expected;
    const char* transformed;  // the part the action received; nullptr: not called
  };
  // A missing part and an empty part differ. "README" has no dot, so modes 2 and 3 skip the action
  // and keep the name, whereas "name." has an empty extension, which is passed on and gives
  // "name.X".
  const Case cases[] = {
      {"photo.jpg", 1, "photoX.jpg", "photo"},
      {"photo.jpg", 0, "photo.jpgX", "photo.jpg"},
      {"photo.jpg", 2, "photo.jpgX", "jpg"},
      {"photo.jpg", 3, "photo.jpgX", ".jpg"},
      {"archive.tar.gz", 2, "archive.tar.gzX", "gz"},
      {"README", 1, "READMEX", "README"},
      {"README", 2, "README", nullptr},
      {"README", 3, "README", nullptr},
      {"name.", 1, "nameX.", "name"},
      {"name.", 2, "name.X", ""},
      {".profile", 1, "X.profile", ""},
      // A dot carrying a combining mark is not a dot.
      {"photo.\xcc\x81jpg", 1, "photo.\xcc\x81jpgX", "photo.\xcc\x81jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(c.mode));
    int calls = 0;
    std::string received;
    EXPECT_EQ(c.expected, newNameFor(c.name, c.mode, &calls, &received));
    // Without this count, a skipped call could not be told from a transformation that changed
    // nothing.
    EXPECT_EQ(c.transformed != nullptr ? 1 : 0, calls);
    if (c.transformed != nullptr) EXPECT_EQ(c.transformed, received);
  }
}

TEST(ParameterLists, StoredListsMergeWithOldKeySpellings) {
  struct Case {
    ParameterList stored;
    int expectedFragmentSelection;
  };
  // The old spelling alone supplies the value 2; when both spellings are stored, the new one wins
  // and gives 0.
  const Case cases[] = {
      {{{"fragment selection", PlistValue(2)}}, 2},
      {{{"fragment selection", PlistValue(2)}, {"fragmentSelection", PlistValue(0)}}, 0},
  };
  for (const Case& c : cases) {
    auto action = BaseAction::make<AppendXAction>();
    // Moved away from its default of 1, so that the check below can tell a kept value from a reset
    // one.
    action->setValue(PlistValue(0), "active");
    action->setParameterList(c.stored);
    const ParameterList merged = action->parameterList();
    EXPECT_EQ(c.expectedFragmentSelection, action->getParamInt("fragmentSelection", -1));
    EXPECT_EQ(1u, merged.count("fragment selection"));  // the old spelling stays too
    EXPECT_EQ(0, action->getParamInt("active", -1));    // lacking keys keep their values
  }
  EXPECT_EQ("fragmentSelection", BaseAction::internalKeyToExternalKey("fragment selection"));
  // Each space is dropped and the letter after it becomes a capital; a key without spaces passes
  // unchanged.
  EXPECT_EQ("aBC", BaseAction::internalKeyToExternalKey("a b c"));
  EXPECT_EQ("plainKey", BaseAction::internalKeyToExternalKey("plainKey"));
}

TEST(ParameterLists, TypedReadsAcceptNumbersAndTextAndIgnoreOtherKinds) {
  auto action = BaseAction::make<AppendXAction>();
  struct Case {
    PlistValue value;
    std::int32_t expected;
  };
  // Text is read as far as its leading number goes, after skipping blanks and accepting a sign.
  // Values outside 32 bits stop at the nearest limit instead of wrapping, so 2 to the power 40
  // reads as INT32_MAX, and fractions are cut, so 3.9 gives 3.
  const Case cases[] = {
      {PlistValue("12abc"), 12},
      {PlistValue("abc"), 0},  // text without a number: 0, not the default
      {PlistValue("  -7 apples"), -7},
      {PlistValue("+5"), 5},
      {PlistValue("99999999999"), INT32_MAX},
      {PlistValue("-99999999999"), INT32_MIN},
      {PlistValue(3.9), 3},
      {PlistValue(std::int64_t{1} << 40), INT32_MAX},
      {PlistValue(true), 1},
      {PlistValue(PlistValue::Array{PlistValue(4)}), 42},  // counts as missing
      {PlistValue(PlistValue::Dictionary{}), 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.description());
    action->setValue(c.value, "number");
    // The default 42 is a result no convertible row produces, so seeing it proves the value was
    // treated as missing.
    EXPECT_EQ(c.expected, action->getParamInt("number", 42));
  }
  EXPECT_EQ(42, action->getParamInt("missing", 42));
  // An array read as text counts as missing too, while a number is turned into its digits.
  action->setValue(PlistValue(PlistValue::Array{}), "text");
  EXPECT_EQ("", action->getParamUtf8("text"));
  EXPECT_EQ("", action->getParamUtf8("missing"));
  action->setValue(PlistValue(7), "text");
  EXPECT_EQ("7", action->getParamUtf8("text"));
}

TEST(ParameterLists, ClearingAControlStoresEmptyValuesAndTellsObservers) {
  auto action = BaseAction::make<AppendXAction>();
  action->setValue(PlistValue("abc"), "searchTerm");
  action->setValue(PlistValue(5), "count");
  action->setValue(PlistValue(PlistValue::Array{PlistValue(1)}), "list");
  std::vector<std::string> changed;
  // Registered after the three values are set, so the list of changes starts with the first
  // clearing.
  action->registerObserverForAllValues(
      [&](BaseAction&, const std::string& key) { changed.push_back(key); });

  // What an empty value stores depends on the kind already there: text becomes "", a number
  // becomes 0, an array stays as it was, and an absent key stays absent.
  action->setValue(PlistValue(), "searchTerm");
  action->setValue(PlistValue(), "count");
  action->setValue(PlistValue(), "list");
  action->setValue(PlistValue(), "absent");
  EXPECT_EQ(PlistValue(""), action->valueForUndefinedKey("searchTerm"));
  EXPECT_EQ(PlistValue(0), action->valueForUndefinedKey("count"));
  EXPECT_EQ(1u, action->valueForUndefinedKey("list").arrayValue()->size());
  EXPECT_TRUE(action->valueForUndefinedKey("absent").isNone());
  // Looks at the first three notifications, those of clearing "searchTerm": the key itself and
  // both descriptions, since a description can depend on any parameter. Summing the counts leaves
  // their order open.
  EXPECT_EQ(3, std::count(changed.begin(), changed.begin() + 3, "searchTerm") +
                   std::count(changed.begin(), changed.begin() + 3, "userDescription") +
                   std::count(changed.begin(), changed.begin() + 3, "userDescription2"));
}

TEST(ParameterLists, SingleCharacterFieldsKeepTheirFirstCodeUnit) {
  auto action = BaseAction::make<AppendXAction>();
  action->setValue(PlistValue("__"), "filler");
  EXPECT_EQ(icu::UnicodeString(u"_"), action->limitTextFieldInputTo1Character("filler"));
  // The shortened text is also written back to the parameter, not just returned.
  EXPECT_EQ("_", action->getParamUtf8("filler"));
  action->setValue(PlistValue(""), "filler");
  EXPECT_EQ(icu::UnicodeString(), action->limitTextFieldInputTo1Character("filler"));
  action->setValue(PlistValue("\xf0\x9f\x98\x80x"), "filler");  // an emoji, then x
  // The emoji takes two code units and comes back whole, with only the x dropped; keeping a single
  // unit would leave half a pair.
  EXPECT_EQ("\xf0\x9f\x98\x80", toUtf8(action->limitTextFieldInputTo1Character("filler")));
}

TEST(ParameterLists, DefaultsAndDescription) {
  auto action = BaseAction::make<AppendXAction>();
  // Mode 1 is the default, so an action that is not configured leaves the extension alone.
  EXPECT_EQ((ParameterList{{"active", PlistValue(1)}, {"fragmentSelection", PlistValue(1)}}),
            action->parameterList());
  // Only the start is fixed; how the parameters are printed after it is left open.
  EXPECT_EQ(0u, action->description().find("Action: Append X (test) param: "));
  // A list handed out earlier does not follow later changes.
  const ParameterList before = action->parameterList();
  action->setValue(PlistValue(0), "active");
  EXPECT_EQ(PlistValue(1), before.at("active"));
}

}  // namespace
}  // namespace velmora
