#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmora::platform {

// One property-list value: string, integer, real, Boolean, date, data, array or dictionary.
// Dates are seconds from 2001-01-01 00:00:00 UTC, as in property-list files. Strings are UTF-8.
// A default-constructed value is "none" (isNone()), which a property-list file cannot hold.
class PlistValue {
 public:
  enum class Kind { None, String, Integer, Real, Boolean, Date, Data, Array, Dictionary };
  using Array = std::vector<PlistValue>;
  using Dictionary = std::map<std::string, PlistValue, std::less<>>;
  using Data = std::vector<std::uint8_t>;
  struct Date {
    double secondsSinceReferenceDate = 0;
    bool operator==(const Date&) const = default;
  };

  PlistValue() = default;
  PlistValue(std::string s);
  PlistValue(const char* s);
  PlistValue(std::int64_t i);
  PlistValue(int i) : PlistValue(static_cast<std::int64_t>(i)) {}
  PlistValue(double d);
  PlistValue(bool b);
  PlistValue(Date d);
  PlistValue(Data d);
  PlistValue(Array a);
  PlistValue(Dictionary d);

  Kind kind() const;
  bool isNone() const { return kind() == Kind::None; }
  bool isString() const { return kind() == Kind::String; }
  bool isNumber() const;  // integer, real or Boolean

  // Typed reads; each returns its fallback when the value is of another kind.
  const std::string& stringValue() const;  // "" unless a string
  std::int64_t integerValue(
      std::int64_t fallback = 0) const;         // integers, reals (truncated), Booleans
  double realValue(double fallback = 0) const;  // integers, reals, Booleans
  bool boolValue(bool fallback = false) const;  // Booleans, numbers != 0
  std::optional<Date> dateValue() const;
  const Data* dataValue() const;
  const Array* arrayValue() const;
  Array* arrayValue();
  const Dictionary* dictionaryValue() const;
  Dictionary* dictionaryValue();

  // Dictionary member or none when this is not a dictionary or has no such key.
  const PlistValue& operator[](std::string_view key) const;

  // A short human-readable form for logs ("%@"): strings as they are, numbers in decimal,
  // Booleans as YES/NO, containers in a bracketed form.
  std::string description() const;

  bool operator==(const PlistValue& other) const;

 private:
  using Storage = std::variant<std::monostate, std::string, std::int64_t, double, bool, Date, Data,
                               Array, Dictionary>;
  Storage storage_;
};

// XML property lists through libplist. Reading returns none and sets *error when the text
// or file does not parse (binary property lists are read too); writing a file is atomic
// (temporary file in the same folder, then rename) and returns false with *error on failure.
// Writing leaves out nones inside containers, and a none at the top writes nothing ("" or false).
// Dates are written as whole seconds (the second the time falls in), between 1933 and 2069.
std::optional<PlistValue> parsePlist(std::string_view bytes, std::string* error = nullptr);
std::string serializePlistXml(const PlistValue& value);
std::optional<PlistValue> readPlistFile(const std::string& path, std::string* error = nullptr);
bool writePlistFileAtomically(const std::string& path, const PlistValue& value,
                              std::string* error = nullptr);

}  // namespace velmora::platform
