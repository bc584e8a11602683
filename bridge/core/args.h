#pragma once
// Named arguments of a call, taken from the JSON body object by key, with the page-facing error texts:
// "invalid args `{key}` for command `{handler}`: {detail}".

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/result.h"
#include "bridge/core/channel.h"
#include "bridge/core/command.h"

namespace mv::bridge {

// Short description of a JSON value for type errors: `string "x"`, `integer 5`, `null`, `map` ...
std::string describeJson(const Json& value);

// Converts one JSON value to T; the error is the decoder's message ("invalid type: ..., expected ...").
template <class T>
Result<T> decodeJson(const Json& value);

class Args {
 public:
  explicit Args(const CommandCall& call) : call_(call) {}

  // A required argument. Missing (or null for a non-optional type) is "command {} missing required key {}".
  template <class T>
  Result<T> get(std::string_view key) const;
  // An optional argument: absent or null gives std::nullopt.
  template <class T>
  Result<std::optional<T>> optional(std::string_view key) const;
  // A channel argument in the string form "__CHANNEL__:<id>", bound to the calling web view.
  Result<Channel> channel(std::string_view key) const;
  // The whole body as one argument.
  const InvokeBody& body() const { return call_.body; }

  // "invalid args `{key}` for command `{handler}`: {detail}"
  std::string error(std::string_view key, std::string_view detail) const;

 private:
  // The value under key, nullptr when absent, or the error for a bytes body.
  Result<const Json*> lookup(std::string_view key) const;

  const CommandCall& call_;
};

// ---- implementation of the templates ----

namespace detail {
std::string typeError(const Json& value, std::string_view expected);
template <class T>
constexpr std::string_view integerName() {
  if constexpr (std::is_same_v<T, std::uint8_t>) return "u8";
  else if constexpr (std::is_same_v<T, std::uint16_t>) return "u16";
  else if constexpr (std::is_same_v<T, std::uint32_t>) return "u32";
  else if constexpr (std::is_same_v<T, std::uint64_t>) return "u64";
  else if constexpr (std::is_same_v<T, std::int8_t>) return "i8";
  else if constexpr (std::is_same_v<T, std::int16_t>) return "i16";
  else if constexpr (std::is_same_v<T, std::int32_t>) return "i32";
  else return "i64";
}
template <class>
struct IsVector : std::false_type {};
template <class U>
struct IsVector<std::vector<U>> : std::true_type {};
}  // namespace detail

template <class T>
Result<T> decodeJson(const Json& value) {
  if constexpr (std::is_same_v<T, Json>) {
    return value;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!value.is_boolean()) return fail(detail::typeError(value, "a boolean"));
    return value.get<bool>();
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!value.is_string()) return fail(detail::typeError(value, "a string"));
    return value.get<std::string>();
  } else if constexpr (std::is_integral_v<T>) {
    constexpr auto name = detail::integerName<T>();
    if (value.is_number_unsigned()) {
      auto v = value.get<std::uint64_t>();
      if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
        return fail("invalid value: integer `" + std::to_string(v) + "`, expected " + std::string(name));
      return static_cast<T>(v);
    }
    if (value.is_number_integer()) {
      auto v = value.get<std::int64_t>();
      if constexpr (std::is_unsigned_v<T>) {
        if (v < 0 || static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
          return fail("invalid value: integer `" + std::to_string(v) + "`, expected " + std::string(name));
        return static_cast<T>(v);
      } else {
        if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
          return fail("invalid value: integer `" + std::to_string(v) + "`, expected " + std::string(name));
        return static_cast<T>(v);
      }
    }
    return fail(detail::typeError(value, name));
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!value.is_number()) return fail(detail::typeError(value, "f64"));
    return value.get<T>();
  } else if constexpr (detail::IsVector<T>::value) {
    if (!value.is_array()) return fail(detail::typeError(value, "a sequence"));
    T out;
    out.reserve(value.size());
    for (const auto& item : value) {
      auto one = decodeJson<typename T::value_type>(item);
      if (!one) return fail(std::move(one).error());
      out.push_back(std::move(*one));
    }
    return out;
  } else {
    static_assert(sizeof(T) == 0, "decodeJson: add a conversion for this type");
  }
}

template <class T>
Result<T> Args::get(std::string_view key) const {
  auto found = lookup(key);
  if (!found) return fail(std::move(found).error());
  const Json* value = *found;
  if (value == nullptr || (value->is_null() && !std::is_same_v<T, Json>))
    return fail(error(key, "command " + call_.name + " missing required key " + std::string(key)));
  auto decoded = decodeJson<T>(*value);
  if (!decoded) return fail(error(key, decoded.error()));
  return decoded;
}

template <class T>
Result<std::optional<T>> Args::optional(std::string_view key) const {
  auto found = lookup(key);
  if (!found) return fail(std::move(found).error());
  const Json* value = *found;
  if (value == nullptr || value->is_null()) return std::optional<T>{};
  auto decoded = decodeJson<T>(*value);
  if (!decoded) return fail(error(key, decoded.error()));
  return std::optional<T>(std::move(*decoded));
}

}  // namespace mv::bridge
