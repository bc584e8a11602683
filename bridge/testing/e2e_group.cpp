/*
 * Defines the "e2e" command group for tests and a policy granting it. Its commands echo values,
 * produce byte and JSON payloads of exact sizes, stream over a channel, act on the caller's
 * window, add handles and read request headers. e2eAccessPolicy adds an e2e manifest to the
 * shipped ones. It builds the shipped capability alongside a test capability that also grants
 * shipped commands left out of the defaults.
 */
#include "bridge/testing/e2e_group.h"

#include <algorithm>

#include "bridge/core/args.h"
#include "bridge/core/bridge_env.h"
#include "bridge/policy/capability.h"
#include "bridge/policy/policy_builder.h"
#include "bridge/policy/shipped_manifests.h"

namespace mv::bridge {

namespace {

Bytes countingBytes(std::uint64_t length) {
  Bytes out(length);
  // Byte i is i modulo 256, so length 300 gives 0 through 255, then 0 through 43.
  for (std::uint64_t i = 0; i < length; ++i) out[i] = static_cast<std::uint8_t>(i % 256);
  return out;
}

// A JSON string value whose JSON text is exactly `size` bytes.
Result<std::string> jsonStringText(std::uint64_t size) {
  if (size < 2) return fail("a JSON string takes at least 2 bytes");
  // Size 2 gives two quotes with nothing between them; size 5 gives a quote, three 'a's and a
  // quote.
  return "\"" + std::string(size - 2, 'a') + "\"";
}

void echo(const CommandCall& call, Responder responder) {
  auto value = Args(call).get<Json>("value");
  (void)responder.finish(std::move(value));
}

void bytes(const CommandCall& call, Responder responder) {
  auto length = Args(call).get<std::uint64_t>("length");
  // An argument error rejects the call with its message.
  if (!length) {
    (void)responder.reject(length.error());
    return;
  }
  (void)responder.resolveRaw(countingBytes(*length));
}

void jsonOfSize(const CommandCall& call, Responder responder) {
  auto size = Args(call).get<std::uint64_t>("size");
  if (!size) {
    (void)responder.reject(size.error());
    return;
  }
  auto text = jsonStringText(*size);
  if (!text) {
    (void)responder.reject(text.error());
    return;
  }
  (void)responder.reply(CommandReply::okText(std::move(*text)));
}

void stream(const CommandCall& call, Responder responder) {
  Args args(call);
  auto count = args.get<std::uint64_t>("count");
  auto size = args.get<std::uint64_t>("size");
  auto binary = args.optional<bool>("binary");
  // Checks count, size and binary in that order and rejects with the first error. binary may be
  // absent, which means false.
  for (const std::string* error : {count ? nullptr : &count.error(), size ? nullptr : &size.error(),
                                   binary ? nullptr : &binary.error()}) {
    if (error) {
      (void)responder.reject(*error);
      return;
    }
  }
  std::string text;
  // The JSON text is made before the channel is opened, so a size under 2 rejects before any
  // message. Binary mode accepts size 0 and sends empty byte messages.
  if (!binary->value_or(false)) {
    auto made = jsonStringText(*size);
    if (!made) {
      (void)responder.reject(made.error());
      return;
    }
    text = std::move(*made);
  }
  {
    auto channel = args.channel("onEvent");
    if (!channel) {
      (void)responder.reject(channel.error());
      return;
    }
    // The payload is built once, and each of the count messages repeats it.
    const Bytes raw = binary->value_or(false) ? countingBytes(*size) : Bytes{};
    for (std::uint64_t i = 0; i < *count; ++i) {
      if (binary->value_or(false)) {
        channel->sendBytes(raw);
      } else {
        channel->sendJsonText(text);
      }
    }
  }  // the channel is dropped here: the page gets the end message
  (void)responder.resolve(nullptr);
}

// A handle type with no state of its own.
struct Token final : Resource {
  std::string_view typeName() const override { return "Token"; }
};

}  // namespace

CommandGroup e2eCommandGroup(WindowFinder windows) {
  CommandGroup group("e2e");
  // window_action exists only when a window finder is given, and it acts on the caller's own
  // window, found by its label.
  if (windows) {
    group.sync("window_action", ValueHandler([windows](const CommandCall& call) -> Result<Json> {
      Args args(call);
      auto action = args.get<std::string>("action");
      if (!action) return fail(std::move(action).error());
      platform::Window* window = windows(call.windowLabel);
      if (window == nullptr) return fail("window not found");
      if (*action == "resize") {
        auto width = args.get<double>("width");
        auto height = args.get<double>("height");
        if (!width || !height) return fail("resize needs width and height");
        window->setInnerSize({*width, *height});
      } else if (*action == "close") {
        window->requestClose();
      } else if (*action == "destroy") {
        window->destroy();
      } else {
        return fail("unknown action " + *action);
      }
      return Json(nullptr);
    }));
  }
  group.sync("echo", CommandHandler(echo))
      .sync("bytes", CommandHandler(bytes))
      .sync("json_of_size", CommandHandler(jsonOfSize))
      .async("stream", CommandHandler(stream))
      .sync("new_handle", ValueHandler([](const CommandCall& call) -> Result<Json> {
        // Adds a Token to the caller's web view handle table and answers with what add returns.
        return Json(call.env->handles().webview(call.webviewLabel)->add(std::make_shared<Token>()));
      }))
      .sync("header", ValueHandler([](const CommandCall& call) -> Result<Json> {
        auto name = Args(call).get<std::string>("name");
        if (!name) return fail(std::move(name).error());
        const std::string* value = call.headers.find(*name);
        // An absent header yields JSON null rather than an error.
        return value ? Json(*value) : Json(nullptr);
      }));
  return group;
}

Result<AccessPolicy> e2eAccessPolicy() {
  auto manifests = shippedPermissionManifests();
  PermissionManifest e2e;
  e2e.name = "e2e";
  // "missing" is granted but not a command of the group: the bridge answers it as not found.
  for (const char* command : {"echo", "bytes", "json_of_size", "stream", "window_action", "new_handle", "header",
                              "missing"}) {
    // Mirrors the shipped manifests: one allow- and one deny- per command, and every allow- in the
    // default set. For example, "json_of_size" gives "allow-json-of-size".
    std::string hyphenated = command;
    std::replace(hyphenated.begin(), hyphenated.end(), '_', '-');
    e2e.permissions.push_back({"allow-" + hyphenated, {command}, {}});
    e2e.permissions.push_back({"deny-" + hyphenated, {}, {command}});
    e2e.defaultSet.push_back("allow-" + hyphenated);
  }
  manifests.push_back(std::move(e2e));
  // A second local capability for window "main". Its entries follow the shipped capability's, so
  // commands granted by both carry two entries.
  Capability tests;
  tests.identifier = "e2e";
  tests.windows = {"main"};
  tests.local = true;
  // The deep-link registration commands and the web view commands that act, which the shipped
  // capability does not grant.
  tests.permissions = {"e2e:default",
                       "deep-link:allow-register",
                       "deep-link:allow-unregister",
                       "deep-link:allow-is-registered",
                       "core:webview:allow-set-webview-zoom",
                       "core:webview:allow-set-webview-size",
                       "core:webview:allow-create-webview-window",
                       "core:webview:allow-webview-close"};
  // Window setters and the default icon, which the shipped capability does not grant either.
  for (const char* permission : {"core:window:allow-set-title", "core:window:allow-set-size",
                                 "core:window:allow-set-min-size", "core:window:allow-set-closable",
                                 "core:window:allow-create", "core:window:allow-destroy",
                                 "core:app:allow-default-window-icon"}) {
    tests.permissions.push_back(permission);
  }
  return buildAccessPolicy(std::move(manifests), {shippedCapability(), tests});
}

}  // namespace mv::bridge
