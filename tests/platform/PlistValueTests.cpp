/*
 * Checks that property list values survive being written as XML and read back, that unusable input
 * is refused with a reason, and that files are replaced as a whole. Values built by everyKind go
 * through both the in-memory and the file round trip and are compared by kind as well as content.
 * Further tables pin down typed reads, fallbacks and the readable description. Tests that touch
 * the disk work in temporary folders made for them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <limits>

#include "platform/PlistValue.h"
#include "support/TestEnvironment.h"

namespace velmora::platform {
namespace {

using Array = PlistValue::Array;
using Data = PlistValue::Data;
using Date = PlistValue::Date;
using Dictionary = PlistValue::Dictionary;

PlistValue everyKind() {
  Data allBytes;
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never end.
  for (int b = 0; b < 256; ++b) allBytes.push_back(static_cast<std::uint8_t>(b));
  // Holds the edges of each kind: both int64 limits, empty text and containers, and 3.0, which
  // must not come back as the integer 3. The dates are whole seconds because writing drops
  // fractions, which would break the comparison.
  return Dictionary{
      {"string", "Résumé <draft> & \"notes\" 😀"},
      {"empty string", ""},
      {"zero", 0},
      {"negative", -1},
      {"smallest", std::numeric_limits<std::int64_t>::min()},
      {"largest", std::numeric_limits<std::int64_t>::max()},
      {"tenth", 0.1},
      {"negative real", -2.5},
      {"huge real", 1e300},
      {"whole real", 3.0},
      {"yes", true},
      {"no", false},
      {"reference date", Date{0}},
      {"recent date", Date{725857445}},
      {"older date", Date{-100}},
      {"bytes", allBytes},
      {"no bytes", Data{}},
      {"empty array", Array{}},
      {"empty dictionary", Dictionary{}},
      {"nested", Array{1, "two", Array{3.5, Dictionary{{"deep", true}}}, Dictionary{{"k", "v"}}}},
  };
}

TEST(PlistValue, EveryKindSurvivesXmlRoundTrip) {
  const PlistValue original = everyKind();
  const std::string xml = serializePlistXml(original);
  std::string error;
  const std::optional<PlistValue> parsed = parsePlist(xml, &error);
  ASSERT_TRUE(parsed) << error;
  EXPECT_EQ(original, *parsed) << xml;
  // Each member compared on its own too, so a failure names the kind.
  for (const auto& [key, value] : *original.dictionaryValue()) {
    SCOPED_TRACE(key);
    // Comparing the kind first tells a changed type from changed content when a member fails.
    EXPECT_EQ(value.kind(), (*parsed)[key].kind());
    EXPECT_EQ(value, (*parsed)[key]);
  }
}

TEST(PlistValue, EveryKindSurvivesFileRoundTrip) {
  const std::string path = velmora::testing::makeTemporaryFolder("plist") + "/values.plist";
  std::string error;
  ASSERT_TRUE(writePlistFileAtomically(path, everyKind(), &error)) << error;
  const std::optional<PlistValue> read = readPlistFile(path, &error);
  ASSERT_TRUE(read) << error;
  // Builds the value afresh, which equals the written one because everyKind has no varying input.
  EXPECT_EQ(everyKind(), *read);
}

TEST(PlistValue, TopLevelMayBeAnyKind) {
  const PlistValue values[] = {"text", 42, 2.5, true, Date{12}, Data{1, 2}, Array{"a"}};
  for (const PlistValue& value : values) {
    SCOPED_TRACE(value.description());
    // The value is compared with an optional, so text that fails to parse counts as unequal
    // instead of being dereferenced.
    EXPECT_EQ(value, parsePlist(serializePlistXml(value)));
  }
}

TEST(PlistValue, ReadsFilesWrittenByOtherTools) {
  const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>flag</key><true/>
	<key>count</key><integer>-7</integer>
	<key>ratio</key><real>0.25</real>
	<key>when</key><date>2024-01-02T03:04:05Z</date>
	<key>blob</key><data>AAEC</data>
	<key>list</key><array><string>a&amp;b</string></array>
</dict>
</plist>
)";
  const std::optional<PlistValue> value = parsePlist(xml);
  ASSERT_TRUE(value);
  EXPECT_EQ(PlistValue(true), (*value)["flag"]);
  EXPECT_EQ(PlistValue(-7), (*value)["count"]);
  EXPECT_EQ(PlistValue(0.25), (*value)["ratio"]);
  // 2024-01-02T03:04:05Z is 1704164645 Unix seconds; the reference date is 978307200.
  EXPECT_EQ(PlistValue(Date{1704164645.0 - 978307200.0}), (*value)["when"]);
  // Base64 "AAEC" stands for the sextets 0, 0, 4, 2, which regroup into the bytes 0, 1, 2.
  EXPECT_EQ(PlistValue(Data{0, 1, 2}), (*value)["blob"]);
  EXPECT_EQ(PlistValue(Array{"a&b"}), (*value)["list"]);
}

TEST(PlistValue, DatesAreWrittenAsTheSecondTheyFallIn) {
  struct Case {
    double seconds;
    double expected;
  };
  // Dates are rounded down, not towards zero: -0.5 lies in the second that starts at -1, where
  // truncation would give 0.
  constexpr Case kCases[] = {{1.75, 1}, {-0.5, -1}, {725857445.999, 725857445}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.seconds);
    const auto parsed = parsePlist(serializePlistXml(PlistValue(Date{c.seconds})));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(PlistValue(Date{c.expected}), *parsed);
  }
}

TEST(PlistValue, NonesInsideContainersAreLeftOutOfFiles) {
  const PlistValue value = Dictionary{{"kept", 1}, {"gone", PlistValue()}};
  // A none in an array is dropped and later elements move up, so the dictionary at index 1 comes
  // back at index 0. Positions are therefore not stable for arrays that contain nones.
  const auto parsed = parsePlist(serializePlistXml(Array{PlistValue(), value}));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(PlistValue(Array{Dictionary{{"kept", 1}}}), *parsed);
  // A none at the top level leaves nothing to write, so the result is empty text and not an empty
  // document.
  EXPECT_EQ("", serializePlistXml(PlistValue()));
}

TEST(PlistValue, TextThatDoesNotParseGivesNoneAndAReason) {
  // Empty text, text that is not XML, a document cut off before its closing tags, and a closing
  // tag that does not match its opening one.
  const char* kBroken[] = {
      "",
      "garbage",
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><string>x</string>",
      "<plist version=\"1.0\"><integer>12</string></plist>",
  };
  for (const char* text : kBroken) {
    SCOPED_TRACE(text);
    // Declared inside the loop, so a reason left by an earlier case cannot satisfy the check.
    std::string error;
    EXPECT_FALSE(parsePlist(text, &error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(PlistValue, MissingOrBrokenFileGivesNoneAndAReasonNamingIt) {
  const std::string folder = velmora::testing::makeTemporaryFolder("plist");
  const std::string broken = folder + "/broken.plist";
  velmora::testing::writeFile(broken, "<plist version=\"1.0\"><dict><key>a</key>");
  // One path fails on opening and the other on parsing; the reason must name the file in both
  // cases.
  for (const std::string& path : {folder + "/missing.plist", broken}) {
    SCOPED_TRACE(path);
    std::string error;
    EXPECT_FALSE(readPlistFile(path, &error));
    EXPECT_NE(std::string::npos, error.find(path)) << error;
  }
}

TEST(PlistValue, AtomicWriteReplacesTheFileAndLeavesNothingBehind) {
  const std::string folder = velmora::testing::makeTemporaryFolder("plist");
  const std::string path = folder + "/settings.plist";
  ASSERT_TRUE(writePlistFileAtomically(path, Dictionary{{"v", 1}}));
  // Under the common umask of 022 a new file would get 0644, so 0640 shows that the mode came from
  // the replaced file.
  ASSERT_EQ(0, ::chmod(path.c_str(), 0640));
  ASSERT_TRUE(writePlistFileAtomically(path, Dictionary{{"v", 2}}));

  EXPECT_EQ(PlistValue(Dictionary{{"v", 2}}), readPlistFile(path));
  struct stat info {};
  ASSERT_EQ(0, ::stat(path.c_str(), &info));
  // The mask removes the file type bits, which st_mode holds along with the permissions.
  EXPECT_EQ(0640u, info.st_mode & 07777) << "a replaced file keeps its permissions";
  int entries = 0;
  // The iterator skips only "." and "..", so a leftover with a hidden name would be counted too.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++entries;
  EXPECT_EQ(1, entries) << "no temporary file is left";
}

TEST(PlistValue, AtomicWriteIntoMissingFolderFailsWithReason) {
  // The folder "absent" is never created: writing a file must not make its parents.
  const std::string path = velmora::testing::makeTemporaryFolder("plist") + "/absent/x.plist";
  std::string error;
  EXPECT_FALSE(writePlistFileAtomically(path, Dictionary{{"v", 1}}, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(PlistValue, TypedReadsConvertNumbersAndFallBackForOtherKinds) {
  struct Case {
    PlistValue value;
    std::int64_t integer;
    double real;
    bool boolean;
    const char* string;
  };
  // Reals lose their fraction towards zero (-2.75 gives -2) and are clamped to the int64 range
  // (1e30 gives the maximum). Text is not parsed, so "12" yields the fallback, and any number
  // other than zero reads as true.
  const Case kCases[] = {
      {42, 42, 42.0, true, ""},
      {0, 0, 0.0, false, ""},
      {-2.75, -2, -2.75, true, ""},
      {1e30, std::numeric_limits<std::int64_t>::max(), 1e30, true, ""},
      {true, 1, 1.0, true, ""},
      {false, 0, 0.0, false, ""},
      {"12", -1, -1.0, false, "12"},
      {PlistValue(), -1, -1.0, false, ""},
      {Array{1}, -1, -1.0, false, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value.description());
    // No convertible row yields -1, so seeing it proves that the fallback was used.
    EXPECT_EQ(c.integer, c.value.integerValue(-1));
    EXPECT_EQ(c.real, c.value.realValue(-1.0));
    EXPECT_EQ(c.boolean, c.value.boolValue(false));
    EXPECT_EQ(c.string, c.value.stringValue());
  }
}

TEST(PlistValue, KindAccessorsAnswerOnlyForTheirKind) {
  const PlistValue dict = Dictionary{{"a", 1}};
  EXPECT_NE(nullptr, dict.dictionaryValue());
  EXPECT_EQ(nullptr, dict.arrayValue());
  EXPECT_EQ(PlistValue(1), dict["a"]);
  EXPECT_TRUE(dict["b"].isNone());
  // Indexing something other than a dictionary gives none as well, so nested lookups need no check
  // at each level.
  EXPECT_TRUE(PlistValue("x")["a"].isNone());
  EXPECT_FALSE(PlistValue("x").dateValue());
  EXPECT_EQ(Date{5}, PlistValue(Date{5}).dateValue());
  EXPECT_TRUE(PlistValue(2.5).isNumber());
  EXPECT_TRUE(PlistValue(true).isNumber());
  EXPECT_FALSE(PlistValue("2").isNumber());
  EXPECT_TRUE(PlistValue(static_cast<const char*>(nullptr)).isNone());
  EXPECT_NE(PlistValue(1), PlistValue(1.0)) << "an integer and a real are different values";
}

TEST(PlistValue, DescriptionIsShortAndReadable) {
  struct Case {
    PlistValue value;
    const char* expected;
  };
  // Text stands bare at the top level but is quoted inside containers when it is empty or contains
  // a space: "b c" gets quotes, a does not. Data is printed in groups of four bytes, so five bytes
  // give "<0001abff 10>".
  const Case kCases[] = {
      {"plain text", "plain text"},
      {-12, "-12"},
      {0.1, "0.1"},
      {true, "YES"},
      {false, "NO"},
      {PlistValue(), "(null)"},
      {Date{0}, "2001-01-01 00:00:00 +0000"},
      {Date{725857445}, "2024-01-02 03:04:05 +0000"},
      {Data{0, 1, 0xab, 0xff, 0x10}, "<0001abff 10>"},
      {Array{1, "a", "b c", ""}, "(1, a, \"b c\", \"\")"},
      {Dictionary{{"a", 1}, {"b key", Array{true}}}, "{a = 1; \"b key\" = (YES);}"},
      {Dictionary{}, "{}"},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.expected, c.value.description());
}

}  // namespace
}  // namespace velmora::platform
