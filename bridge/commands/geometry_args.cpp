/*
 * Turns the JSON forms of sizes, positions and themes into typed values, and writes sizes,
 * positions and monitors back as JSON. A size or position is an object with a single "Physical" or
 * "Logical" key: decodeUnit picks the variant from that key, and decodePair reads its two named
 * fields. Physical fields decode as integers and logical fields as doubles. toLogical and
 * toPhysical convert between the units with a scale factor. Errors come back as plain text for the
 * caller to attach to an argument name.
 */
#include "bridge/commands/geometry_args.h"

#include <cmath>

#include "bridge/core/args.h"

namespace mv::bridge {

namespace {

// The two fields of one variant's record, each decoded as its type.
template <class Record, class Field>
Result<Record> decodePair(const Json& value, const char* first, const char* second) {
  // A record that is not an object fails with a message naming both expected fields.
  if (!value.is_object())
    return fail(detail::typeError(value, std::string("a map with `") + first + "` and `" + second + "`"));
  Field parts[2];
  const char* names[2] = {first, second};
  for (int i = 0; i < 2; ++i) {
    const auto found = value.find(names[i]);
    // Both fields are required. Any extra keys in the record are never looked at and so are
    // ignored.
    if (found == value.end()) return fail(std::string("missing field `") + names[i] + "`");
    auto decoded = decodeJson<Field>(*found);
    if (!decoded) return fail(std::move(decoded).error());
    parts[i] = *decoded;
  }
  // For example, {"width": 800, "height": 600} with a uint32 field type gives Record{800, 600}.
  return Record{parts[0], parts[1]};
}

// {"Physical": …} or {"Logical": …}: exactly one key naming the unit.
template <class Physical, class PhysicalField, class Logical>
Result<std::variant<Physical, Logical>> decodeUnit(const Json& value, std::string_view what, const char* first,
                                                   const char* second) {
  // An empty object, or one with two keys, fails here before any key is read.
  if (!value.is_object() || value.size() != 1) {
    return fail(detail::typeError(value, std::string(what) + " as {\"Physical\": …} or {\"Logical\": …}"));
  }
  const auto entry = value.begin();
  const std::string& unit = entry.key();
  const Json& record = entry.value();
  if (unit == "Physical") {
    auto physical = decodePair<Physical, PhysicalField>(record, first, second);
    if (!physical) return fail(std::move(physical).error());
    return std::variant<Physical, Logical>(*physical);
  }
  if (unit == "Logical") {
    // Logical records always decode as doubles, whatever the physical field type is.
    auto logical = decodePair<Logical, double>(record, first, second);
    if (!logical) return fail(std::move(logical).error());
    return std::variant<Physical, Logical>(*logical);
  }
  // Keys are matched case-sensitively, so "physical" ends here as an unknown variant.
  return fail("unknown variant `" + unit + "`, expected `Physical` or `Logical`");
}

}  // namespace

Result<SizeArgument> parseSizeArgument(const Json& value) {
  return decodeUnit<platform::PhysicalSize, std::uint32_t, LogicalSize>(value, "a size", "width", "height");
}

Result<PositionArgument> parsePositionArgument(const Json& value) {
  return decodeUnit<platform::PhysicalPosition, std::int32_t, LogicalPosition>(value, "a position", "x", "y");
}

// A logical size is returned as it is; a physical size is divided by the scale.
LogicalSize toLogical(const SizeArgument& size, double scaleFactor) {
  if (const auto* logical = std::get_if<LogicalSize>(&size)) return *logical;
  const auto& physical = std::get<platform::PhysicalSize>(size);
  // A zero or negative scale would divide to infinity or flip signs, so it is treated as 1.
  const double scale = scaleFactor > 0 ? scaleFactor : 1.0;
  // For example, 2560 × 1600 pixels at scale 2 give 1280 × 800 points.
  return {physical.width / scale, physical.height / scale};
}

platform::PhysicalPosition toPhysical(const PositionArgument& position, double scaleFactor) {
  if (const auto* physical = std::get_if<platform::PhysicalPosition>(&position)) return *physical;
  const auto& logical = std::get<LogicalPosition>(position);
  const double scale = scaleFactor > 0 ? scaleFactor : 1.0;
  // lround rounds halves away from zero. For example, x = 10.25 at scale 2 gives 20.5, which
  // becomes 21.
  return {static_cast<std::int32_t>(std::lround(logical.x * scale)),
          static_cast<std::int32_t>(std::lround(logical.y * scale))};
}

Result<std::optional<Theme>> parseThemeArgument(const Json& value) {
  // Null is a success meaning no theme, not an error.
  if (value.is_null()) return std::optional<Theme>();
  if (!value.is_string()) return fail(detail::typeError(value, "a theme"));
  const auto& name = value.get_ref<const std::string&>();
  if (name == "light") return std::optional(Theme::Light);
  if (name == "dark") return std::optional(Theme::Dark);
  return fail("unknown variant `" + name + "`, expected `light` or `dark`");
}

Json sizeJson(const platform::PhysicalSize& size) { return Json{{"width", size.width}, {"height", size.height}}; }

Json positionJson(const platform::PhysicalPosition& position) { return Json{{"x", position.x}, {"y", position.y}}; }

Json monitorJson(const platform::Monitor& monitor) {
  // A monitor without a name gets null rather than an empty string.
  return Json{{"name", monitor.name ? Json(*monitor.name) : Json(nullptr)},
              {"size", sizeJson(monitor.size)},
              {"position", positionJson(monitor.position)},
              {"workArea", Json{{"position", positionJson(monitor.workArea.position)},
                                {"size", sizeJson(monitor.workArea.size)}}},
              {"scaleFactor", monitor.scaleFactor}};
}

}  // namespace mv::bridge
