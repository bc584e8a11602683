/*
 * Builds the "path" command group, whose commands are thin wrappers over path helpers. Each
 * command reads its arguments, calls one helper, and returns the resulting text or flag as JSON. A
 * page script fixes "/" and ":" as the separators exposed to pages. resolve_directory maps a
 * directory number through the supplied table and may join a path to the result. resolve puts the
 * process's current directory before its inputs and then joins and normalizes them.
 */
#include "bridge/commands/path_commands.h"

#include <filesystem>
#include <system_error>

#include "bridge/core/args.h"

namespace mv::bridge {

namespace {

// The property is defined as non-writable and non-configurable, and its object is frozen, so page
// code can neither replace it nor change its fields.
constexpr std::string_view kPathPageScript = R"JS((function () {
  Object.defineProperty(window.__HEARTH__.plugins, 'path', {
    value: Object.freeze({ sep: '/', delimiter: ':' }), writable: false, configurable: false, enumerable: true
  });
})();)JS";

// Turns a helper's text result into a JSON string, passing any error through unchanged.
Result<Json> textResult(Result<std::string> text) {
  if (!text) return fail(std::move(text).error());
  return Json(std::move(*text));
}

// A handler of one required string argument `path`.
template <class F>
ValueHandler onPath(F f) {
  // A missing or non-string path fails with the decoder's error before f runs.
  return ValueHandler([f](const CommandCall& call) -> Result<Json> {
    auto path = Args(call).get<std::string>("path");
    if (!path) return fail(std::move(path).error());
    return f(call, *path);
  });
}

Result<Json> resolveDirectory(const CommandCall& call, const BaseDirectories& directories) {
  Args args(call);
  auto number = args.get<std::int64_t>("directory");
  if (!number) return fail(std::move(number).error());
  auto path = args.optional<std::string>("path");
  if (!path) return fail(std::move(path).error());
  // A number that baseDirectory rejects fails with its error, returned as it is.
  auto base = baseDirectory(*number, directories);
  if (!base) return fail(std::move(base).error());
  // With no path, the base directory itself is returned unjoined.
  if (!*path) return Json(std::move(*base));
  return Json(joinPaths({*base, **path}));
}

Result<Json> resolve(const CommandCall& call) {
  auto paths = Args(call).get<std::vector<std::string>>("paths");
  if (!paths) return fail(std::move(paths).error());
  std::error_code error;
  const auto cwd = std::filesystem::current_path(error);
  if (error) return fail("failed to read current dir: " + error.message());
  // The current directory goes first, so the inputs are joined onto it before normalizing.
  paths->insert(paths->begin(), cwd.string());
  return Json(normalizePath(joinPaths(*paths)));
}

// Unlike resolve, join adds no current directory, so relative inputs stay relative.
Result<Json> join(const CommandCall& call) {
  auto paths = Args(call).get<std::vector<std::string>>("paths");
  if (!paths) return fail(std::move(paths).error());
  return Json(normalizePath(joinPaths(*paths)));
}

}  // namespace

CommandGroup pathCommandGroup(BaseDirectories directories) {
  CommandGroup group("path");
  group.pageScript(std::string(kPathPageScript));
  // The directory table is moved into the handler, which keeps it for as long as the handler
  // lives.
  group.sync("resolve_directory", ValueHandler([directories = std::move(directories)](const CommandCall& call) {
         return resolveDirectory(call, directories);
       }))
      .sync("resolve", ValueHandler(resolve))
      .sync("join", ValueHandler(join))
      .sync("normalize", onPath([](const CommandCall&, const std::string& path) -> Result<Json> {
              return Json(normalizePath(path));
            }))
      .sync("dirname", onPath([](const CommandCall&, const std::string& path) { return textResult(parentOf(path)); }))
      .sync("extname",
            onPath([](const CommandCall&, const std::string& path) { return textResult(extensionOf(path)); }))
      .sync("basename", onPath([](const CommandCall& call, const std::string& path) -> Result<Json> {
              // ext is optional and is passed to baseNameOf still wrapped, absent or present.
              auto ext = Args(call).optional<std::string>("ext");
              if (!ext) return fail(std::move(ext).error());
              return textResult(baseNameOf(path, *ext));
            }))
      .sync("is_absolute", onPath([](const CommandCall&, const std::string& path) -> Result<Json> {
              return Json(isAbsolutePath(path));
            }));
  return group;
}

}  // namespace mv::bridge
