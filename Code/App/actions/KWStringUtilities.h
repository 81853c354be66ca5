#pragma once

#include <unicode/unistr.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PlistValue.h"

namespace velmora {

// Stateless string operations shared by the engine, the preview and several actions. Every
// operation is safe to call from any thread.
class KWStringUtilities final {
 public:
  KWStringUtilities() = delete;

  // The compact UTF-8 JSON text (no white space between tokens, non-ASCII characters written
  // as they are) of a structure of arrays, dictionaries, strings, integers, reals and Booleans;
  // none when the structure holds anything else (dates, data, none values), a real that is not
  // finite, a string that is not UTF-8, or is nested deeper than kMaxJSONDepth.
  static std::optional<std::string> encodeJSON(const platform::PlistValue& structure);
  // The structure read from JSON text; none when the text is not valid JSON (RFC 8259, UTF-8)
  // or holds what a property-list structure cannot: null, an integer beyond 64 bits, nesting
  // deeper than kMaxJSONDepth. JSON integers become integers, other numbers reals.
  static std::optional<platform::PlistValue> decodeJSON(std::string_view bytes);
  static constexpr int kMaxJSONDepth = 512;

  // The display form of a name with invisible characters shown: blank "·", tab "→", carriage
  // return "␍", line feed "␤", every other control or format character (Cc, Cf) "‣". Each
  // code unit of a replaced character becomes one symbol, so the result is exactly as long as
  // the text and change marks measured on the text stay aligned.
  static icu::UnicodeString makeInvisiblesVisible(const icu::UnicodeString& text);

  // One string per UTF-16 code unit, in order (the halves of a surrogate pair apart).
  static std::vector<icu::UnicodeString> characterArrayFrom(const icu::UnicodeString& text);

  // The first character in upper case, the rest in lower case (full case mapping, root
  // locale; the length may change, as for "ß" -> "SS"). "The first character" is the first
  // code unit, or the whole pair when the text starts with a surrogate pair. An empty or bogus
  // text comes back unchanged.
  static icu::UnicodeString sentenceCase(const icu::UnicodeString& text);

  // The sortable form of a name: every maximal run of the digits 0-9 replaced by its value
  // written with 32 digits (leading zeros); a value beyond 2147483647 counts as 2147483647.
  static icu::UnicodeString expandNumberBlocks(const icu::UnicodeString& text);

  // Every ":" replaced by "/", and the other way round (the file system keeps a "/" of a
  // displayed name as ":").
  static icu::UnicodeString replaceColonWithForwardSlash(const icu::UnicodeString& text);
  static icu::UnicodeString replaceForwardSlashWithColon(const icu::UnicodeString& text);
};

}  // namespace velmora
