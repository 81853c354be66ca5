#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

namespace velmora::store {

// One attribute value as the store keeps it: none, an integer (also Booleans and the ids of
// related records), a real, or bytes (strings and data alike; strings are file-system bytes).
class StoreValue {
 public:
  StoreValue() = default;
  StoreValue(std::int64_t i) : v_(i) {}
  StoreValue(int i) : v_(static_cast<std::int64_t>(i)) {}
  StoreValue(std::uint64_t u) : v_(static_cast<std::int64_t>(u)) {}
  StoreValue(bool b) : v_(static_cast<std::int64_t>(b ? 1 : 0)) {}
  StoreValue(double d) : v_(d) {}
  StoreValue(std::string s) : v_(std::move(s)) {}
  StoreValue(const char* s) : v_(std::string(s)) {}

  bool isNone() const { return std::holds_alternative<std::monostate>(v_); }
  bool isInteger() const { return std::holds_alternative<std::int64_t>(v_); }
  bool isReal() const { return std::holds_alternative<double>(v_); }
  bool isBytes() const { return std::holds_alternative<std::string>(v_); }

  std::int64_t toInteger(std::int64_t fallback = 0) const {
    if (auto* i = std::get_if<std::int64_t>(&v_)) return *i;
    if (auto* d = std::get_if<double>(&v_)) return static_cast<std::int64_t>(*d);
    return fallback;
  }
  double toReal(double fallback = 0) const {
    if (auto* d = std::get_if<double>(&v_)) return *d;
    if (auto* i = std::get_if<std::int64_t>(&v_)) return static_cast<double>(*i);
    return fallback;
  }
  bool toBool(bool fallback = false) const { return isNone() ? fallback : toInteger() != 0; }
  const std::string& bytes() const {
    static const std::string kEmpty;
    auto* s = std::get_if<std::string>(&v_);
    return s ? *s : kEmpty;
  }

  // For logs and the database dump.
  std::string description() const;

  bool operator==(const StoreValue&) const = default;

 private:
  std::variant<std::monostate, std::int64_t, double, std::string> v_;
};

}  // namespace velmora::store
