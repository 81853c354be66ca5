/*
 * Encodes property-list values as JSON and decodes them again, and rewrites names for display,
 * sorting, case and separator exchange. Encoding first builds a complete JSON tree by recursion
 * and then writes it out; decoding has the parser drive PlistBuilder, which assembles values on a
 * stack of open containers. In both directions one unsuitable value makes the whole conversion
 * give none, not a partial structure. The name operations index text by UTF-16 code unit and
 * return new strings.
 */
#include "actions/KWStringUtilities.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

namespace velmora {

using platform::PlistValue;

namespace {

using Json = nlohmann::json;

std::optional<Json> toJson(const PlistValue& value, int depth) {
  // Tested on entry, which bounds the recursion itself as well as the accepted nesting.
  if (depth > KWStringUtilities::kMaxJSONDepth) return std::nullopt;
  switch (value.kind()) {
    case PlistValue::Kind::String:
      return Json(value.stringValue());
    case PlistValue::Kind::Integer:
      return Json(value.integerValue());
    case PlistValue::Kind::Real:
      // JSON has no infinity or NaN, and the library would write null in their place.
      if (!std::isfinite(value.realValue())) return std::nullopt;
      return Json(value.realValue());
    case PlistValue::Kind::Boolean:
      return Json(value.boolValue());
    case PlistValue::Kind::Array: {
      Json array = Json::array();
      for (const PlistValue& member : *value.arrayValue()) {
        std::optional<Json> encoded = toJson(member, depth + 1);
        if (!encoded) return std::nullopt;
        array.push_back(std::move(*encoded));
      }
      return array;
    }
    case PlistValue::Kind::Dictionary: {
      Json object = Json::object();
      for (const auto& [key, member] : *value.dictionaryValue()) {
        std::optional<Json> encoded = toJson(member, depth + 1);
        if (!encoded) return std::nullopt;
        object[key] = std::move(*encoded);
      }
      return object;
    }
    default:
      return std::nullopt;  // none, dates and data have no JSON form
  }
}

// Builds the structure straight from the parser's events, so no intermediate JSON tree is
// made and the nesting depth is checked before anything deep is built.
class PlistBuilder {
 public:
  std::optional<PlistValue> result;

  bool null() { return false; }  // a property-list structure cannot hold it
  bool boolean(bool b) { return add(PlistValue(b)); }
  // The parser reports negative integers here and the others through number_unsigned.
  bool number_integer(Json::number_integer_t i) { return add(PlistValue(std::int64_t{i})); }
  bool number_unsigned(Json::number_unsigned_t u) {
    // 9223372036854775807 still fits; one more would turn negative in the cast below, so it is
    // refused.
    if (u > static_cast<Json::number_unsigned_t>(std::numeric_limits<std::int64_t>::max())) {
      return false;
    }
    return add(PlistValue(static_cast<std::int64_t>(u)));
  }
  bool number_float(Json::number_float_t f, const Json::string_t&) {
    return std::isfinite(f) && add(PlistValue(f));
  }
  bool string(Json::string_t& s) { return add(PlistValue(std::move(s))); }
  bool binary(Json::binary_t&) { return false; }
  bool start_object(std::size_t) { return open(PlistValue(PlistValue::Dictionary{})); }
  bool key(Json::string_t& k) {
    // Held until add takes it. Each open container has its own slot, so a nested dictionary's keys
    // leave the outer key intact.
    keys_.back() = std::move(k);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(PlistValue(PlistValue::Array{})); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

 private:
  // Puts a finished value where it belongs: into the innermost open container, or into result when
  // none is open. In a dictionary a repeated key overwrites the earlier member.
  bool add(PlistValue value) {
    if (open_.empty()) {
      result = std::move(value);
      return true;
    }
    PlistValue& container = open_.back();
    if (PlistValue::Array* array = container.arrayValue()) {
      array->push_back(std::move(value));
    } else {
      (*container.dictionaryValue())[keys_.back()] = std::move(value);
    }
    return true;
  }
  bool open(PlistValue container) {
    if (static_cast<int>(open_.size()) >= KWStringUtilities::kMaxJSONDepth) return false;
    open_.push_back(std::move(container));
    // Arrays get an unused key slot too, which keeps keys_ and open_ the same length for close.
    keys_.emplace_back();
    return true;
  }
  bool close() {
    // Popped before add runs, so that add sees the parent. For {"a":[1]} the array takes 1, leaves
    // the stack and is stored under a; closing the dictionary then fills result.
    PlistValue done = std::move(open_.back());
    open_.pop_back();
    keys_.pop_back();
    return add(std::move(done));
  }

  std::vector<PlistValue> open_;   // the containers being filled, outermost first
  std::vector<std::string> keys_;  // per open container: the key of the next dictionary member
};

icu::UnicodeString replaceAll(const icu::UnicodeString& text, char16_t from, char16_t to) {
  icu::UnicodeString result(text);
  for (int32_t i = 0; i < result.length(); ++i) {
    if (result.charAt(i) == from) result.setCharAt(i, to);
  }
  return result;
}

}  // namespace

std::optional<std::string> KWStringUtilities::encodeJSON(const PlistValue& structure) {
  std::optional<Json> json = toJson(structure, 0);
  if (!json) return std::nullopt;
  try {
    // Strict: a string that is not UTF-8 fails rather than being altered.
    return json->dump(-1, ' ', false, Json::error_handler_t::strict);
  } catch (const Json::exception&) {
    return std::nullopt;
  }
}

std::optional<PlistValue> KWStringUtilities::decodeJSON(std::string_view bytes) {
  // The parser would stop quietly at a NUL byte; no JSON text holds one.
  if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
  PlistBuilder builder;
  try {
    // Strict by default: text after the first complete value also fails the parse.
    if (!Json::sax_parse(bytes.begin(), bytes.end(), &builder)) return std::nullopt;
  } catch (const Json::exception&) {
    return std::nullopt;
  }
  return std::move(builder.result);
}

icu::UnicodeString KWStringUtilities::makeInvisiblesVisible(const icu::UnicodeString& text) {
  icu::UnicodeString visible;
  for (int32_t i = 0; i < text.length();) {
    const UChar32 c = text.char32At(i);
    const int32_t next = text.moveIndex32(i, 1);
    switch (c) {
      case u' ':
        visible.append(char16_t{0x00B7});
        break;
      case u'\t':
        visible.append(char16_t{0x2192});
        break;
      case u'\r':
        visible.append(char16_t{0x240D});
        break;
      case u'\n':
        visible.append(char16_t{0x2424});
        break;
      default: {
        const int8_t category = u_charType(c);
        if (category == U_CONTROL_CHAR || category == U_FORMAT_CHAR) {
          // A format character outside the basic plane, such as U+E0001, takes two code units and
          // so yields two symbols.
          for (int32_t unit = i; unit < next; ++unit) visible.append(char16_t{0x2023});
        } else {
          visible.append(text, i, next - i);
        }
        break;
      }
    }
    i = next;
  }
  return visible;
}

std::vector<icu::UnicodeString> KWStringUtilities::characterArrayFrom(
    const icu::UnicodeString& text) {
  std::vector<icu::UnicodeString> units;
  units.reserve(text.length());
  for (int32_t i = 0; i < text.length(); ++i) units.emplace_back(text.charAt(i));
  return units;
}

icu::UnicodeString KWStringUtilities::sentenceCase(const icu::UnicodeString& text) {
  if (text.isBogus() || text.isEmpty()) return text;
  const icu::Locale& root = icu::Locale::getRoot();
  const int32_t firstLength = text.moveIndex32(0, 1);
  icu::UnicodeString first(text, 0, firstLength);
  // Lower-case the whole text so context-dependent mappings of the rest (a final sigma) see
  // their neighbours; the first character's own lower form has no context before it, so it
  // is what the whole text's lower form begins with.
  icu::UnicodeString lower(text);
  lower.toLower(root);
  icu::UnicodeString firstLower(first);
  firstLower.toLower(root);
  icu::UnicodeString rest;
  // Cut by the length of the lower-cased first character, which can differ from firstLength:
  // U+0130 becomes two code units. For "ΑΣ" the whole text gives "ας", so the result is "Ας";
  // lower-casing "Σ" alone would give "σ".
  if (lower.startsWith(firstLower)) {
    rest.setTo(lower, firstLower.length());
  } else {
    // Fallback when the prefix does not match: the rest is lower-cased without its context.
    rest.setTo(text, firstLength);
    rest.toLower(root);
  }
  return first.toUpper(root) + rest;
}

icu::UnicodeString KWStringUtilities::expandNumberBlocks(const icu::UnicodeString& text) {
  icu::UnicodeString expanded;
  for (int32_t i = 0; i < text.length();) {
    const char16_t c = text.charAt(i);
    if (c < u'0' || c > u'9') {
      expanded.append(c);
      ++i;
      continue;
    }
    std::int64_t value = 0;
    for (; i < text.length() && text.charAt(i) >= u'0' && text.charAt(i) <= u'9'; ++i) {
      // Stops growing once past the limit, so value stays below 21474836480 however long the run
      // is, while i still moves over the remaining digits.
      if (value <= INT32_MAX) value = value * 10 + (text.charAt(i) - u'0');
    }
    if (value > INT32_MAX) value = INT32_MAX;
    char digits[40];
    // Writes 32 digits and the terminator, within the 40 bytes. "a7" becomes a, 31 zeros and 7, so
    // it sorts before "a10"; "a007" gives the same form as "a7".
    std::snprintf(digits, sizeof digits, "%032d", static_cast<int>(value));
    expanded.append(icu::UnicodeString(digits, -1, US_INV));
  }
  return expanded;
}

// Not undone by the opposite call when the text holds both characters: "a:b/c" becomes "a/b/c",
// and back "a:b:c".
icu::UnicodeString KWStringUtilities::replaceColonWithForwardSlash(const icu::UnicodeString& text) {
  return replaceAll(text, u':', u'/');
}

icu::UnicodeString KWStringUtilities::replaceForwardSlashWithColon(const icu::UnicodeString& text) {
  return replaceAll(text, u'/', u':');
}

}  // namespace velmora
