/*
 * Builds the type-mismatch texts of the updater's JSON readers. describeJsonValue names a value's
 * kind, adding the value itself for scalars. typeMismatch joins that description with the expected
 * type.
 */
#pragma once
// Type errors of the updater's JSON readers, worded as "invalid type: integer `5`, expected a string".

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace mv::updater {

template <class Json>
std::string describeJsonValue(const Json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return std::string("boolean `") + (value.template get<bool>() ? "true" : "false") + "`";
    // dump() keeps the JSON quotes, so the string abc reads as string "abc", while numbers appear
    // bare inside backticks.
    case nlohmann::json::value_t::string: return "string " + value.dump();
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case nlohmann::json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    // Any other kind, such as a discarded or binary value, is described only as "value".
    default: return "value";
  }
}

template <class Json>
std::string typeMismatch(const Json& value, std::string_view expected) {
  return "invalid type: " + describeJsonValue(value) + ", expected " + std::string(expected);
}

}  // namespace mv::updater
