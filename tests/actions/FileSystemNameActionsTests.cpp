/*
 * Checks four actions that fit names to file system limits: Truncate, Convert to Mac OS 9,
 * Truncate to DOS and Convert to NTFS. Table rows go to runCases with the action, the received
 * name, the parameters, the expected name and two expected change scripts, where "-" stands for a
 * script that is not set. A range such as "(0,8)" gives start and length, in UTF-16 code units, of
 * a piece of the received name that survives. The rows work on the whole name; tests of the
 * fragment selection pass its number to run.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "ActionTestSupport.h"
#include "actions/ActionFactory.h"
#include "actions/BaseAction.h"
#include "actions/UnicodeText.h"
#include "actions/text/FileSystemNameActions.h"
#include "platform/TextEncoding.h"

namespace velmora {
namespace {

using platform::PlistValue;
using testing::execute;
using testing::noNewLoneSurrogates;
using testing::Parameters;
using testing::run;
using testing::runCases;
using testing::scriptText;

Parameters limit(int characters, int smart = 0) {
  return {{"numberOfCharacters", characters}, {"smart", smart}};
}

// With smart at 1 the extension, dot included, is counted first: for "Holiday Photos.jpeg" and a
// limit of 8, ".jpeg" takes 5 units, so 3 remain for "Hol", and the second range starts at 14,
// where the dot stood. An extension longer than the limit loses its front: "a.verylongextension"
// has 19 units, so the last 8, from 11 on, survive.
TEST(Truncate, CutsToTheLimitAndMarksWhatSurvives) {
  // A negative limit leaves the name whole, while 0 empties it. Pairs are protected at both kinds
  // of cut: in "x.😀abcdefg" the last 8 of 11 units would start at 3, inside the pair, so the kept
  // piece starts at 4 and has 7 units.
  runCases({
      {"Truncate", "Holiday Photos", {}, "Holiday ", "(0,8)", "-"},
      {"Truncate", "Holiday Photos.jpeg", limit(8, 1), "Hol.jpeg", "(0,3)(14,5)", "-"},
      {"Truncate", "a.verylongextension", limit(8, 1), "xtension", "(11,8)", "-"},
      {"Truncate", "0123456789", limit(20), "0123456789", "(0,10)", "-"},
      {"Truncate", "0123456789", limit(10, 1), "0123456789", "(0,10)", "-"},
      {"Truncate", "0123456789", limit(-1), "0123456789", "(0,10)", "-"},
      {"Truncate", "0123456789", limit(INT_MIN, 1), "0123456789", "(0,10)", "-"},
      {"Truncate", "0123456789", limit(0), "", "(0,0)", "-"},
      {"Truncate", "0123456789", limit(0, 1), "", "(10,0)", "-"},
      {"Truncate", "", limit(3, 1), "", "(0,0)", "-"},
      // The extension runs from the first dot.
      {"Truncate", "backup.tar.gz", limit(9, 1), "ba.tar.gz", "(0,2)(6,7)", "-"},
      {"Truncate", "backup.tar.gz", limit(5, 1), "ar.gz", "(8,5)", "-"},
      {"Truncate", "no extension here", limit(5, 1), "no ex", "(0,5)(17,0)", "-"},
      // Only exactly 1 keeps the extension.
      {"Truncate", "Holiday Photos.jpeg", limit(8, 2), "Holiday ", "(0,8)", "-"},
      // Cuts never split a surrogate pair; the result keeps fewer code units instead.
      {"Truncate", "abcdefg😀xyz", limit(8), "abcdefg", "(0,7)", "-"},
      {"Truncate", "abcdefg😀xyz", limit(9), "abcdefg😀", "(0,9)", "-"},
      {"Truncate", "abc😀def.txt", limit(8, 1), "abc.txt", "(0,3)(8,4)", "-"},
      {"Truncate", "ab😀.txt", limit(7, 1), "ab.txt", "(0,2)(4,4)", "-"},
      {"Truncate", "x.😀abcdefg", limit(8, 1), "abcdefg", "(4,7)", "-"},
  });
}

// With selection 1 the limit of 4 applies to "Holiday Photos" alone, and ".jpeg" comes back uncut.
// The script covers the selected part and has no entry for the extension.
TEST(Truncate, FragmentSelectionOneKeepsTheExtensionOutOfTheCount) {
  const OutputContext output = run("Truncate", fromUtf8("Holiday Photos.jpeg"), limit(4), 1);
  EXPECT_EQ("Holi.jpeg", toUtf8(*output.newName));
  EXPECT_EQ("(0,4)", scriptText(output.nameChangeScript));
}

// The name has 36 + 4 = 40 units. The extension takes 4 of the 31, which leaves 27 for the base.
// The selection of 1 passed here must not matter; if it did, 31 units of the base would stay.
TEST(ConvertToMacOS9, Truncates31CodeUnitsOfTheWholeNameKeepingTheExtension) {
  const std::string base(36, 'b');
  const OutputContext output = run("Convert to Mac OS 9", fromUtf8(base + ".jpg"), {}, 1);
  EXPECT_EQ(std::string(27, 'b') + ".jpg", toUtf8(*output.newName));
  EXPECT_EQ("(0,27)(36,4)", scriptText(output.nameChangeScript));

  // The inherited truncation settings do not count, nor does the fragment selection.
  runCases({
      {"Convert to Mac OS 9", "short.txt", limit(3, 0), "short.txt", "(0,9)", "-"},
      {"Convert to Mac OS 9", "0123456789012345678901234567890123456789", limit(3, 0),
       "0123456789012345678901234567890", "(0,31)(40,0)", "-"},
  });
  EXPECT_EQ(
      "012345678901234567890123456.txt",
      toUtf8(*run("Convert to Mac OS 9", fromUtf8("0123456789012345678901234567890.txt"), {}, 2)
                  .newName));
  auto action = BaseAction::make<ConvertToMacOS9Action>();
  EXPECT_FALSE(action->isFragmentSelectionSupported());
  EXPECT_EQ(PlistValue(0), action->parameterList().at("fragmentSelection"));
}

// Unlike Truncate, this action splits at the last dot: "archive.tar.gz" is "archive.tar" plus
// ".gz", and the first 8 units of the former end in a dot, so the result has two in a row. The
// extension may have 4 units with its dot. A leading dot leaves an empty base, recorded as
// "(0,0)".
TEST(TruncateToDOS, CutsToEightDotThree) {
  runCases({
      {"Truncate to DOS", "VeryLongName.html", {}, "VeryLong.htm", "(0,8)(12,4)", "-"},
      {"Truncate to DOS", "README", {}, "README", "(0,6)", "-"},
      {"Truncate to DOS", "Letter to Grandma", {}, "Letter t", "(0,8)", "-"},
      {"Truncate to DOS", "photo.jpg", {}, "photo.jpg", "(0,5)(5,4)", "-"},
      {"Truncate to DOS", "archive.tar.gz", {}, "archive..gz", "(0,8)(11,3)", "-"},
      {"Truncate to DOS", ".profile", {}, ".pro", "(0,0)(0,4)", "-"},
      {"Truncate to DOS", "name.", {}, "name.", "(0,4)(4,1)", "-"},
      {"Truncate to DOS", "", {}, "", "(0,0)", "-"},
      // Cuts never split a surrogate pair.
      {"Truncate to DOS", "abcdefg😀.txt", {}, "abcdefg.txt", "(0,7)(9,4)", "-"},
      {"Truncate to DOS", "a.tx😀", {}, "a.tx", "(0,1)(1,3)", "-"},
      {"Truncate to DOS", "abcdefg😀", {}, "abcdefg", "(0,7)", "-"},
  });
  // With the default fragment selection only the name before the extension is cut.
  EXPECT_EQ("VeryLong.html",
            toUtf8(*run("Truncate to DOS", fromUtf8("VeryLongName.html"), {}, 1).newName));
}

Parameters filler(const char* character) { return {{"fillerCharacter", character}}; }

// Forbidden and control characters become the filler, blanks at either end and a dot at the end
// are replaced, and a reserved or empty name gets a character added. Reserved names are compared
// whole and without regard to case, so "con" changes while "CON.txt" and "COM10" stay.
TEST(ConvertToNTFS, MakesNamesWindowsAccepts) {
  // The row with control characters splits its literal because "\x01b" would be read as one
  // escape, 0x1B. "CO?" with the filler "N" needs two steps: replacing gives "CON", which is
  // reserved, so the filler is appended and the name ends as "CONN".
  runCases({
      {"Convert to NTFS", "What? Why", {}, "What_ Why", "-", "-"},
      {"Convert to NTFS", "a<b>c", {}, "a_b_c", "-", "-"},
      {"Convert to NTFS", "name.", {}, "name_", "-", "-"},
      {"Convert to NTFS", "con", {}, "con_", "-", "-"},
      {"Convert to NTFS", "CON.txt", {}, "CON.txt", "-", "-"},
      {"Convert to NTFS", "   ", {}, "___", "-", "-"},
      {"Convert to NTFS", "a ", filler("-"), "a-", "-", "-"},
      {"Convert to NTFS", "\"*/<>?\\|[]=+;:,", {}, "_______________", "-", "-"},
      {"Convert to NTFS",
       "a\x01"
       "b\x1F"
       "c\x7F",
       {},
       "a_b_c\x7F",
       "-",
       "-"},
      {"Convert to NTFS", "  two  ", {}, "__two__", "-", "-"},
      {"Convert to NTFS", "Clock$", {}, "Clock$_", "-", "-"},
      {"Convert to NTFS", "lpt9", {}, "lpt9_", "-", "-"},
      {"Convert to NTFS", "COM10", {}, "COM10", "-", "-"},
      {"Convert to NTFS", "CON ", {}, "CON_", "-", "-"},
      {"Convert to NTFS", "name. ", {}, "name._", "-", "-"},
      {"Convert to NTFS", "", {}, "_", "-", "-"},
      {"Convert to NTFS", "😀?.txt", {}, "😀_.txt", "-", "-"},
      // With a dot as filler the last-character and unique-name fillers are "_".
      {"Convert to NTFS", "a?b", filler("."), "a.b", "-", "-"},
      {"Convert to NTFS", "name.", filler("."), "name_", "-", "-"},
      {"Convert to NTFS", "a?", filler("."), "a_", "-", "-"},
      {"Convert to NTFS", "PRN", filler("."), "PRN_", "-", "-"},
      {"Convert to NTFS", "a ", filler("."), "a_", "-", "-"},
      // A blank as filler: blanks at the ends become "_".
      {"Convert to NTFS", "a?b?", filler(" "), "a b_", "-", "-"},
      // An empty filler removes; the passes go on until nothing changes.
      {"Convert to NTFS", "a?b", filler(""), "ab", "-", "-"},
      {"Convert to NTFS", "...", filler(""), "_", "-", "-"},
      {"Convert to NTFS", "CON.", filler(""), "CON_", "-", "-"},
      {"Convert to NTFS", "x. . ", filler(""), "x", "-", "-"},
      {"Convert to NTFS", "?", filler(""), "_", "-", "-"},
      // A filler that passes make a reserved name of is caught by the next pass.
      {"Convert to NTFS", "CO?", filler("N"), "CONN", "-", "-"},
  });
}

// The filler is cut to its first character, and "_" takes its place when that character is
// forbidden or lies outside a single code unit: "x😀" gives "x", but "😀x" gives "_". An empty
// filler is valid and stays empty.
TEST(ConvertToNTFS, AForbiddenOrLongFillerIsCorrected) {
  struct Filler {
    const char* stored;
    const char* corrected;
    const char* expected;  // for "a?b"
  };
  const Filler cases[] = {
      {"?", "_", "a_b"},  {":", "_", "a_b"},  {"\x01", "_", "a_b"},
      {"ab", "a", "aab"}, {"--", "-", "a-b"}, {"😀", "_", "a_b"},
      {"😀x", "_", "a_b"}, {"x😀", "x", "axb"}, {"", "", "ab"},
  };
  for (const Filler& c : cases) {
    SCOPED_TRACE(c.stored);
    auto action = BaseAction::make<ConvertToNTFSAction>();
    action->setValue(PlistValue(c.stored), "fillerCharacter");
    EXPECT_EQ(c.expected, toUtf8(*execute(*action, fromUtf8("a?b")).newName));
    EXPECT_EQ(PlistValue(c.corrected), action->parameterList().at("fillerCharacter"));
  }
  // Showing the summary corrects the stored filler too, so the panel shows the one in use.
  auto action = BaseAction::make<ConvertToNTFSAction>();
  // No name is processed here, so the summary call alone has to cause the correction, and the
  // parameter must be read after it.
  action->setValue(PlistValue("|"), "fillerCharacter");
  EXPECT_EQ("Make file names Windows NTFS/SMB compatible.", action->userDescription2());
  EXPECT_EQ(PlistValue("_"), action->parameterList().at("fillerCharacter"));
}

TEST(ConvertToNTFS, IgnoresTheFragmentSelection) {
  EXPECT_EQ("a_b.t_t", toUtf8(*run("Convert to NTFS", fromUtf8("a?b.t?t"), {}, 1).newName));
  EXPECT_EQ("a_b.t_t", toUtf8(*run("Convert to NTFS", fromUtf8("a?b.t?t"), {}, 3).newName));
  auto action = BaseAction::make<ConvertToNTFSAction>();
  EXPECT_FALSE(action->isFragmentSelectionSupported());
  EXPECT_EQ((ParameterList{{"active", 1}, {"fragmentSelection", 0}, {"fillerCharacter", "_"}}),
            action->parameterList());
}

// The fillers "." and " " are themselves not accepted at the end of a name, and the empty one
// keeps exposing a new last character, so these are settings where repeated passes could fail to
// settle.
TEST(ConvertToNTFS, ReachesAFixedPointOnLongHostileNames) {
  for (const char* filler : {"_", "", ".", " ", "N"}) {
    SCOPED_TRACE(filler);
    for (const icu::UnicodeString& name :
         {icu::UnicodeString(255, U' ', 255), icu::UnicodeString(255, U'.', 255),
          icu::UnicodeString(255, U'?', 255), icu::UnicodeString(u". . . . . . . . . . . .")}) {
      auto action = BaseAction::make<ConvertToNTFSAction>();
      action->setValue(PlistValue(filler), "fillerCharacter");
      const icu::UnicodeString result = *execute(*action, name).newName;
      EXPECT_FALSE(result.isEmpty());
      EXPECT_EQ(result, action->processTheNameOneTime(result));
      EXPECT_EQ(result, *execute(*action, result).newName);
    }
  }
}

// Names that are not UTF-8 hold lone surrogates U+DC80 + byte for the stray bytes.
TEST(FileSystemNameActions, BytesThatAreNotUtf8StayBytes) {
  // Each stray byte takes one code unit, so limits count it like a letter: for DOS the base keeps
  // 0xFF, 0xFE, "?" and "abcde", 8 units, and the extension keeps its dot, 0xE9 and "xy".
  const icu::UnicodeString name = platform::fromFileSystemBytes("\xFF\xFE?abcdefgh.\xE9xyz");
  struct Bytes {
    const char* action;
    Parameters params;
    const char* expected;
  };
  const Bytes cases[] = {
      {"Convert to NTFS", {}, "\xFF\xFE_abcdefgh.\xE9xyz"},
      {"Truncate", limit(4), "\xFF\xFE?a"},
      {"Truncate", limit(8, 1), "\xFF\xFE?.\xE9xyz"},
      {"Truncate to DOS", {}, "\xFF\xFE?abcde.\xE9xy"},
      {"Convert to Mac OS 9", {}, "\xFF\xFE?abcdefgh.\xE9xyz"},
  };
  for (const Bytes& c : cases) {
    SCOPED_TRACE(c.action);
    EXPECT_EQ(c.expected, platform::toFileSystemBytes(*run(c.action, name, c.params).newName));
  }
}

TEST(FileSystemNameActions, SummariesDescribeTheSettings) {
  struct Summary {
    const char* action;
    Parameters params;
    const char* expected;
  };
  const Summary cases[] = {
      {"Truncate", {}, "Truncate to 8 characters."},
      {"Truncate", limit(31, 1),
       "Truncate to 31 characters, preserving file extensions where possible."},
      {"Truncate", limit(5, 2),
       "Truncate to 5 characters, preserving file extensions where possible."},
      {"Convert to Mac OS 9", limit(5, 0), "Convert to valid Mac OS 9 file name."},
      {"Truncate to DOS", {}, "Truncate to DOS 8.3 format."},
      {"Convert to NTFS", {}, "Make file names Windows NTFS/SMB compatible."},
  };
  for (const Summary& c : cases) {
    SCOPED_TRACE(c.expected);
    std::unique_ptr<BaseAction> action = createActionNamed(c.action);
    for (const auto& [key, value] : c.params) action->setValue(value, key);
    EXPECT_EQ(c.expected, action->userDescription2());
  }
}

// Convert to Mac OS 9 differs from Truncate in the selection alone, so its expected list is a copy
// of Truncate's with that one key changed.
TEST(FileSystemNameActions, Defaults) {
  const ParameterList truncate{
      {"active", 1}, {"fragmentSelection", 1}, {"numberOfCharacters", 8}, {"smart", 0}};
  EXPECT_EQ(truncate, BaseAction::make<TruncateAction>()->parameterList());
  ParameterList mac = truncate;
  mac["fragmentSelection"] = PlistValue(0);
  EXPECT_EQ(mac, BaseAction::make<ConvertToMacOS9Action>()->parameterList());
  EXPECT_EQ((ParameterList{{"active", 1}, {"fragmentSelection", 1}}),
            BaseAction::make<TruncateToDOSAction>()->parameterList());
  EXPECT_TRUE(BaseAction::make<TruncateAction>()->isFragmentSelectionSupported());
  EXPECT_TRUE(BaseAction::make<TruncateToDOSAction>()->isFragmentSelectionSupported());
}

// Awkward names and extreme settings: no crash, marks inside their texts, no new lone
// surrogates, and a truncated name never longer than its limit.
TEST(FileSystemNameActions, AwkwardNamesAndExtremeSettings) {
  std::vector<icu::UnicodeString> names = {
      fromUtf8(""),
      fromUtf8("..."),
      fromUtf8("   "),
      fromUtf8("e\xCC\x81\xCC\x82x.t\xCC\x81"),
      fromUtf8("😀👩‍👩‍👧x😀.😀"),
      fromUtf8("שלום עולם.txt"),
      fromUtf8("\x01\x1F\x7F"),
      platform::fromFileSystemBytes("\xFF\xC3(\xED\xA0\x80.txt")};
  names.push_back(icu::UnicodeString(255, U'a', 255));
  // This name has 254 + 2 = 256 units, with pairs starting at even offsets. With a limit of 255
  // and smart at 1, ".x" leaves 253 for the base, which falls inside a pair, so 252 units of it
  // can stay.
  names.push_back(icu::UnicodeString(127, U'😀', 127).append(u".x"));
  names.push_back(icu::UnicodeString(u"x.").append(icu::UnicodeString(127, U'😀', 127)));
  std::vector<Parameters> settings = {{}};
  for (int n : {INT_MIN, -1, 0, 1, 2, 3, 8, 31, 254, 255, 256, INT_MAX}) {
    settings.push_back(limit(n, 0));
    settings.push_back(limit(n, 1));
  }
  for (const char* f : {"", ".", " ", "?", "😀", "ab", "\x01"}) settings.push_back(filler(f));
  for (const char* action :
       {"Truncate", "Truncate to DOS", "Convert to NTFS", "Convert to Mac OS 9"}) {
    for (const icu::UnicodeString& name : names) {
      for (const Parameters& params : settings) {
        const OutputContext output = run(action, name, params);
        // ASSERT ends the test here, because the next line dereferences the name.
        ASSERT_TRUE(output.newName);
        const icu::UnicodeString& result = *output.newName;
        if (output.nameChangeScript) {
          for (const ChangeScriptEntry& e : *output.nameChangeScript) {
            EXPECT_LE(e.location + e.length, name.length()) << action;
          }
        }
        // action is a const char*, so it is turned into a std::string to compare the text and not
        // the pointers.
        if (std::string(action) == "Convert to Mac OS 9") {
          EXPECT_LE(result.length(), 31);
        }
        if (std::string(action) == "Truncate to DOS") {
          // At most 8 units before the extension plus 4 for the extension with its dot.
          EXPECT_LE(result.length(), 12);
        }
        EXPECT_TRUE(noNewLoneSurrogates(name, result)) << action;
      }
    }
  }
}

}  // namespace
}  // namespace velmora
