/*
 * Implements the updater's page commands. check validates its optional arguments, runs an
 * UpdateChecker, stores a found UpdateHandle in the calling web view's handle table and answers
 * with its rid. download and download_and_install copy that handle and apply per-call headers and
 * timeout. They fetch the package while sending progress events over the page's channel, then
 * either store the bytes under a new rid or install them on a worker. install takes both rids,
 * installs synchronously and then closes the bytes resource.
 */
#include "updater/commands.h"

#include <algorithm>
#include <cctype>

#include "base/rfc3339.h"
#include "bridge/core/args.h"
#include "bridge/core/bridge_env.h"
#include "updater/download.h"
#include "updater/install.h"

namespace mv::updater {
namespace {

using bridge::Args;
using bridge::CommandCall;
using bridge::Json;
using bridge::Responder;
using Runtime = std::shared_ptr<const UpdaterRuntime>;

bool isTokenChar(unsigned char c) {
  return std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool sameName(std::string_view a, std::string_view b) {
  // Names compare ASCII case-insensitively, so "Accept" and "accept" count as the same header.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The "headers" argument: an array of [name, value] string pairs, or absent/null.
Result<std::optional<std::vector<std::pair<std::string, std::string>>>> headerArgument(const Args& args) {
  auto raw = args.optional<Json>("headers");
  if (!raw) return fail(std::move(raw).error());
  // An absent or null argument yields an empty optional, which leaves the default headers in
  // place.
  if (!*raw) return std::optional<std::vector<std::pair<std::string, std::string>>>{};
  const Json& value = **raw;
  if (!value.is_array()) return fail(args.error("headers", bridge::detail::typeError(value, "a sequence")));
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const auto& pair : value) {
    // Each element must be exactly two strings. ["a"] or ["a", 1] rejects the whole call, and the
    // message names the offending element.
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
      return fail(args.error("headers", "invalid value: " + bridge::describeJson(pair) +
                                            ", expected a tuple of two strings"));
    pairs.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
  }
  return std::optional(std::move(pairs));
}

// check: a later pair replaces an earlier one of the same name. download: every pair is sent.
UpdateResult<HeaderList> headerMap(const std::vector<std::pair<std::string, std::string>>& pairs, bool replace) {
  HeaderList out;
  for (const auto& [name, value] : pairs) {
    // Every pair is validated, and one bad name or value fails the whole list.
    if (auto ok = checkHeaderPair(name, value); !ok) return fail(std::move(ok).error());
    auto same = [&](const auto& entry) { return sameName(entry.first, name); };
    if (replace) {
      // The first entry of a name takes the newest value and keeps its spelling and position, so
      // [("A","1"),("a","2")] becomes [("A","2")].
      if (auto it = std::find_if(out.begin(), out.end(), same); it != out.end()) {
        it->second = value;
        out.erase(std::remove_if(std::next(it), out.end(), same), out.end());
        continue;
      }
    }
    out.emplace_back(name, value);
  }
  return out;
}

std::shared_ptr<bridge::HandleTable> tableOf(const CommandCall& call) {
  // Handles live in a table per web view label, so a rid is found only by the web view it was
  // returned to.
  return call.env->handles().webview(call.webviewLabel);
}

// The bridge's worker pool for blocking work (verification, installation); inline without one.
Executor workerPool(const CommandCall& call) {
  // Without a configured spawn function, the task runs on the calling thread.
  if (call.env && call.env->setup().spawn) return call.env->setup().spawn;
  return [](std::function<void()> task) { task(); };
}

void checkCommand(const Runtime& runtime, const CommandCall& call, Responder responder) {
  Args args(call);
  auto headers = headerArgument(args);
  // The arguments are read in turn, and the first malformed one rejects the call before anything
  // is built.
  if (!headers) return (void)responder.reject(headers.error());
  auto timeout = args.optional<std::uint64_t>("timeout");
  if (!timeout) return (void)responder.reject(timeout.error());
  auto proxy = args.optional<std::string>("proxy");
  if (!proxy) return (void)responder.reject(proxy.error());
  auto target = args.optional<std::string>("target");
  if (!target) return (void)responder.reject(target.error());
  auto allowDowngrades = args.optional<bool>("allowDowngrades");
  if (!allowDowngrades) return (void)responder.reject(allowDowngrades.error());

  UpdateCheckOptions options;
  if (*headers) {
    auto map = headerMap(**headers, true);
    if (!map) return (void)responder.reject(map.error().message);
    options.headers = std::move(*map);
  }
  if (*timeout) options.timeout = std::chrono::milliseconds(**timeout);
  if (*proxy) {
    auto url = Url::parse(**proxy);
    if (!url) return (void)responder.reject(url.error());
    options.proxy = std::move(*url);
  }
  // This is assigned even when absent, so a missing target leaves resolution to the fallback keys.
  options.target = *target;
  if (allowDowngrades->value_or(false)) options.comparator = allowDowngradesComparator();

  auto checker = build_checker(runtime->config, std::move(options), runtime->context);
  if (!checker) return (void)responder.reject(checker.error().message);
  auto table = tableOf(call);
  checker->check([runtime, table, responder](UpdateResult<std::optional<UpdateHandle>> result) {
    if (!result) return (void)responder.reject(result.error().message);
    // An empty result means no update and resolves with null.
    if (!*result) return (void)responder.resolve(Json());
    UpdateHandle& handle = **result;
    Json date;
    if (handle.date) {
      auto text = rfc3339::format(*handle.date);
      // A date that cannot be formatted rejects the call even though an update was found.
      if (!text) return (void)responder.reject("Failed to format date");
      date = *text;
    }
    Json reply = Json::object();
    reply["rid"] = 0;
    reply["currentVersion"] = handle.current_version;
    reply["version"] = handle.version;
    reply["date"] = date;
    reply["body"] = handle.body ? Json(*handle.body) : Json();
    reply["rawJson"] = handle.raw_json;
    // The handle is moved into the table only after every reply field has been read from it.
    reply["rid"] = table->add(std::make_shared<UpdateResource>(std::move(handle)));
    (void)responder.resolve(reply);
  });
}

using AfterDownload = std::function<void(Bytes bytes, const UpdateHandle& handle, Responder responder)>;

// Steps shared by download and download_and_install: look up, copy, re-header, fetch with events.
void downloadThen(const Runtime& runtime, const CommandCall& call, Responder responder, AfterDownload after) {
  Args args(call);
  auto rid = args.get<std::uint32_t>("rid");
  if (!rid) return (void)responder.reject(rid.error());
  auto channel = args.channel("onEvent");
  if (!channel) return (void)responder.reject(channel.error());
  auto headers = headerArgument(args);
  if (!headers) return (void)responder.reject(headers.error());
  auto timeout = args.optional<std::uint64_t>("timeout");
  if (!timeout) return (void)responder.reject(timeout.error());

  auto stored = tableOf(call)->get<UpdateResource>(*rid);
  if (!stored) return (void)responder.reject(stored.error());
  // The stored handle is copied, so per-call headers and timeout never change what later calls
  // find in the table.
  auto handle = std::make_shared<UpdateHandle>((*stored)->handle());
  if (*headers) {
    auto map = headerMap(**headers, false);
    if (!map) return (void)responder.reject(map.error().message);
    // Given headers replace the check's headers instead of merging with them, and duplicate names
    // are all kept.
    handle->headers = std::move(*map);
  }
  // A missing timeout clears any earlier one, so each download states its own.
  handle->timeout = *timeout ? std::optional(std::chrono::milliseconds(**timeout)) : std::nullopt;

  auto events = std::make_shared<bridge::Channel>(std::move(*channel));
  auto started = std::make_shared<bool>(false);
  const Executor pool = workerPool(call);
  fetch_package(
      *handle, *runtime->http,
      [events, started](std::size_t chunk, std::optional<std::uint64_t> length) {
        // The first chunk sends Started with the expected length before its Progress event, and
        // later chunks send only Progress.
        if (!std::exchange(*started, true))
          events->sendJson(DownloadProgressEvent{DownloadProgressEvent::Started{length}}.toJson());
        events->sendJson(DownloadProgressEvent{DownloadProgressEvent::Progress{chunk}}.toJson());
      },
      [events] { events->sendJson(DownloadProgressEvent{DownloadProgressEvent::Finished{}}.toJson()); },
      [handle, responder, after, events](UpdateResult<Bytes> result) mutable {
        if (!result) return (void)responder.reject(result.error().message);
        // The lambda's copy of the shared handle keeps it alive while `after` reads it by
        // reference.
        after(std::move(*result), *handle, responder);
      },
      pool);
}

void downloadCommand(const Runtime& runtime, const CommandCall& call, Responder responder) {
  auto table = tableOf(call);
  downloadThen(runtime, call, std::move(responder), [table](Bytes bytes, const UpdateHandle&, Responder r) {
    (void)r.resolve(table->add(std::make_shared<DownloadedPackage>(std::move(bytes))));
  });
}

void installCommand(const Runtime& runtime, const CommandCall& call, Responder responder) {
  Args args(call);
  auto updateRid = args.get<std::uint32_t>("updateRid");
  if (!updateRid) return (void)responder.reject(updateRid.error());
  auto bytesRid = args.get<std::uint32_t>("bytesRid");
  if (!bytesRid) return (void)responder.reject(bytesRid.error());
  auto table = tableOf(call);
  auto update = table->get<UpdateResource>(*updateRid);
  if (!update) return (void)responder.reject(update.error());
  auto package = table->get<DownloadedPackage>(*bytesRid);
  if (!package) return (void)responder.reject(package.error());
  auto installed = install_package((*update)->handle(), (*package)->bytes(), *runtime->elevation);
  // On failure both resources stay in the table. On success only the bytes rid is closed, and the
  // update rid remains usable.
  if (!installed) return (void)responder.reject(installed.error().message);
  (void)table->close(*bytesRid);
  (void)responder.resolve(Json());
}

void downloadAndInstallCommand(const Runtime& runtime, const CommandCall& call, Responder responder) {
  // The install step copies the handle and holds the bytes in a shared_ptr, so the queued task can
  // be copied without copying the package.
  const Executor pool = workerPool(call);
  downloadThen(runtime, call, std::move(responder),
               [runtime, pool](Bytes bytes, const UpdateHandle& handle, Responder r) {
                 // Installing blocks: never on the HTTP thread.
                 pool([runtime, bytes = std::make_shared<Bytes>(std::move(bytes)), handle, r] {
                   // No bytes rid is created on this path, so the table gains nothing from the
                   // download.
                   auto installed = install_package(handle, *bytes, *runtime->elevation);
                   if (!installed) return (void)r.reject(installed.error().message);
                   (void)r.resolve(Json());
                 });
               });
}

}  // namespace

UpdateStatus checkHeaderPair(std::string_view name, std::string_view value) {
  // A name must be a non-empty run of token characters: "X-Token" passes, while "X Token" fails on
  // the space.
  if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return isTokenChar(static_cast<unsigned char>(c)); }))
    return updateError(UpdateErrorKind::HeaderInvalid, "invalid HTTP header name");
  for (char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    // Tabs and bytes above 0x7F are allowed, but other control characters and DEL are not.
    if ((c < 0x20 && c != '\t') || c == 0x7F)
      return updateError(UpdateErrorKind::HeaderInvalid, "failed to parse header value");
  }
  return {};
}

// Each handler holds the shared runtime, so the runtime lives as long as any registered command.
bridge::CommandGroup updaterCommands(std::shared_ptr<const UpdaterRuntime> runtime) {
  bridge::CommandGroup group("updater");
  group.async("check", [runtime](const CommandCall& call, Responder r) { checkCommand(runtime, call, std::move(r)); });
  group.async("download",
              [runtime](const CommandCall& call, Responder r) { downloadCommand(runtime, call, std::move(r)); });
  group.async("install", [runtime](const CommandCall& call, Responder r) { installCommand(runtime, call, std::move(r)); });
  group.async("download_and_install", [runtime](const CommandCall& call, Responder r) {
    downloadAndInstallCommand(runtime, call, std::move(r));
  });
  return group;
}

}  // namespace mv::updater
