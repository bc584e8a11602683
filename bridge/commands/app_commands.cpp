/*
 * Builds the "app" command group from fixed application facts and from callbacks that change
 * visibility and theme. Every command is registered as sync. Most commands answer with a value
 * captured when the group is built. The default icon becomes an image kept in the calling web
 * view's handle table. The dock and data-store commands check their arguments and then act on
 * nothing.
 */
#include "bridge/commands/app_commands.h"

#include "bridge/commands/geometry_args.h"
#include "bridge/commands/image_commands.h"
#include "bridge/core/args.h"
#include "bridge/core/bridge_env.h"

namespace mv::bridge {

namespace {

// Wraps a value captured at build time in a handler that ignores its arguments and returns a copy
// of the value on every call.
ValueHandler constant(Json value) {
  return [value = std::move(value)](const CommandCall&) -> Result<Json> { return value; };
}

}  // namespace

CommandGroup appCommandGroup(AppFacts facts, AppControls controls) {
  CommandGroup group("app");
  // Each fact is captured once, so later changes to facts are not seen. A missing bundle type
  // answers null.
  group.sync("version", constant(facts.version))
      .sync("name", constant(facts.name))
      .sync("identifier", constant(facts.identifier))
      .sync("shell_version", constant(facts.shellVersion))
      .sync("bundle_type", constant(facts.bundleType ? Json(*facts.bundleType) : Json(nullptr)))
      .sync("app_show", ValueHandler([setVisible = controls.setVisible](const CommandCall&) -> Result<Json> {
              setVisible(true);
              return Json(nullptr);
            }))
      .sync("app_hide", ValueHandler([setVisible = controls.setVisible](const CommandCall&) -> Result<Json> {
              setVisible(false);
              return Json(nullptr);
            }))
      .sync("default_window_icon", ValueHandler([facts](const CommandCall& call) -> Result<Json> {
              // With no icon bytes the command answers null rather than an error.
              if (facts.defaultIcon.empty()) return Json(nullptr);
              // The icon goes through makeImage, so icon bytes that are not size × size × 4 long
              // give an error. With the default size of 32 that is 4096 bytes.
              auto image = makeImage(Bytes(facts.defaultIcon.begin(), facts.defaultIcon.end()), facts.defaultIconSize,
                                     facts.defaultIconSize);
              if (!image) return fail(image.error());
              // Answers with the handle id of a new image added to the calling web view's table.
              // Image commands such as rgba and size can find it there by that id.
              return Json(call.env->handles().webview(call.webviewLabel)->add(std::move(*image)));
            }))
      .sync("set_app_theme", ValueHandler([setTheme = controls.setTheme](const CommandCall& call) -> Result<Json> {
              Args args(call);
              // A missing theme is read as null, which parseThemeArgument turns into no theme
              // before it is passed to setTheme.
              auto value = args.optional<Json>("theme");
              if (!value) return fail(std::move(value).error());
              auto theme = parseThemeArgument(value->value_or(Json(nullptr)));
              if (!theme) return fail(args.error("theme", theme.error()));
              setTheme(*theme);
              return Json(nullptr);
            }))
      // There is no dock here; the setting is taken and has nothing to act on.
      .sync("set_dock_visibility", ValueHandler([](const CommandCall& call) -> Result<Json> {
              auto visible = Args(call).get<bool>("visible");
              if (!visible) return fail(std::move(visible).error());
              return Json(nullptr);
            }))
      // WebKitGTK keeps one website data store per web context and names none.
      .sync("fetch_data_store_identifiers", constant(Json::array()))
      .sync("remove_data_store", ValueHandler([](const CommandCall& call) -> Result<Json> {
              Args args(call);
              auto uuid = args.get<Bytes>("uuid");
              if (!uuid) return fail(std::move(uuid).error());
              // Only the length is checked; any 16 bytes are accepted and nothing is removed.
              if (uuid->size() != 16) return fail(args.error("uuid", "expected an array of 16 bytes"));
              return Json(nullptr);
            }));
  return group;
}

}  // namespace mv::bridge
