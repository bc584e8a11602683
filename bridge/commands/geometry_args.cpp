#include "bridge/commands/geometry_args.h"

#include <cmath>

namespace mv::bridge {

namespace {

// The two numbers under keys a and b of the one variant "Physical" or "Logical"; physical is true for
// the former.
Result<std::pair<double, double>> variantPair(const Json& value, const char* a, const char* b, bool& physical) {
  if (!value.is_object() || value.size() != 1) return fail("expected a map with one key `Physical` or `Logical`");
  const auto first = value.begin();
  const std::string kind = first.key();
  const Json& inner = first.value();
  if (kind != "Physical" && kind != "Logical") {
    return fail("unknown variant `" + kind + "`, expected `Physical` or `Logical`");
  }
  physical = kind == "Physical";
  for (const char* key : {a, b}) {
    if (!inner.is_object() || !inner.contains(key)) return fail(std::string("missing field `") + key + "`");
    if (!inner[key].is_number()) return fail(std::string("invalid type for field `") + key + "`, expected a number");
  }
  return std::pair{inner[a].get<double>(), inner[b].get<double>()};
}

}  // namespace

Result<platform::LogicalSize> sizeArgument(const Json& value, double scale) {
  bool physical = false;
  auto pair = variantPair(value, "width", "height", physical);
  if (!pair) return fail(std::move(pair).error());
  if (pair->first < 0 || pair->second < 0) return fail("a size cannot be negative");
  if (physical) return platform::LogicalSize{pair->first / scale, pair->second / scale};
  return platform::LogicalSize{pair->first, pair->second};
}

Result<platform::PhysicalPosition> positionArgument(const Json& value, double scale) {
  bool physical = false;
  auto pair = variantPair(value, "x", "y", physical);
  if (!pair) return fail(std::move(pair).error());
  const double factor = physical ? 1.0 : scale;
  return platform::PhysicalPosition{static_cast<std::int32_t>(std::lround(pair->first * factor)),
                                    static_cast<std::int32_t>(std::lround(pair->second * factor))};
}

Json sizeJson(const platform::PhysicalSize& size) { return Json{{"width", size.width}, {"height", size.height}}; }

Json positionJson(const platform::PhysicalPosition& position) { return Json{{"x", position.x}, {"y", position.y}}; }

Json monitorJson(const platform::Monitor& monitor) {
  return Json{{"name", monitor.name ? Json(*monitor.name) : Json(nullptr)},
              {"size", sizeJson(monitor.size)},
              {"position", positionJson(monitor.position)},
              {"workArea", Json{{"position", positionJson(monitor.workArea.position)},
                                {"size", sizeJson(monitor.workArea.size)}}},
              {"scaleFactor", monitor.scaleFactor}};
}

}  // namespace mv::bridge
