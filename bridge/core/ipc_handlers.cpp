/*
 * Turns the two page transports into dispatched commands and shapes their answers. A scheme
 * request is filtered by method and web view, then parsed by readSchemeRequest. It is handed to
 * dispatchCommand with a Responder that builds the HTTP answer and delivers it on the main thread.
 * A script message is parsed by parseMessage and answered by evaluating a replyScript in the same
 * web view. Every scheme answer passes through addCors.
 */
#include "bridge/core/ipc_handlers.h"

#include "bridge/core/dispatcher.h"
#include "bridge/core/ipc_request.h"
#include "bridge/core/reply_script.h"

namespace mv::bridge {

namespace {
void addCors(platform::SchemeResponse& response) {
  response.headers.emplace_back("Access-Control-Allow-Origin", "*");
  // Expose-Headers lets page script read the Hearth-Response header of a cross-origin answer;
  // without it the page could not tell an ok reply from an error.
  response.headers.emplace_back("Access-Control-Expose-Headers", std::string(kResponseHeader));
}
std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }
}  // namespace

platform::SchemeResponse schemeReplyResponse(const CommandReply& reply) {
  platform::SchemeResponse response;
  // Status is 200 even for an error reply; the outcome travels in the response header as "error"
  // or "ok".
  response.status = 200;
  const bool raw = reply.kind == CommandReply::Kind::RawBytes;
  response.headers.emplace_back("Content-Type", raw ? "application/octet-stream" : "application/json");
  response.headers.emplace_back(std::string(kResponseHeader), reply.kind == CommandReply::Kind::Error ? "error" : "ok");
  response.body = raw ? reply.bytes : bytesOf(reply.json);
  addCors(response);
  return response;
}

platform::SchemeResponse schemeTextResponse(int status, std::string_view text) {
  platform::SchemeResponse response;
  response.status = status;
  response.headers.emplace_back("Content-Type", "text/plain");
  response.body = bytesOf(text);
  addCors(response);
  return response;
}

platform::SchemeResponse schemePreflightResponse() {
  platform::SchemeResponse response;
  response.status = 200;
  response.headers.emplace_back("Access-Control-Allow-Headers", "*");
  addCors(response);
  return response;
}

void handleSchemeRequest(BridgeEnv& env, const WebviewLookup& webviewExists, platform::SchemeRequest request,
                         platform::SchemeResponder responder) {
  // Checks run in this order: preflight, method (405), web view existence (500), then parsing (500
  // with the parser's text).
  if (request.method == "OPTIONS") {
    responder.respond(schemePreflightResponse());
    return;
  }
  if (request.method != "POST") {
    responder.respond(schemeTextResponse(405, "only POST and OPTIONS are allowed"));
    return;
  }
  if (request.webViewLabel.empty() || !webviewExists(request.webViewLabel)) {
    responder.respond(schemeTextResponse(500, "failed to acquire webview reference"));
    return;
  }
  auto call = readSchemeRequest(request);
  if (!call) {
    responder.respond(schemeTextResponse(500, call.error()));
    return;
  }
  call->webviewLabel = request.webViewLabel;
  call->windowLabel = request.webViewLabel;  // every web view is its window's content

  // The scheme responder may only be used on the main thread; asynchronous handlers answer elsewhere.
  auto shared = std::make_shared<platform::SchemeResponder>(std::move(responder));
  // The SchemeResponder sits in a shared_ptr so the closure and the task posted to the main thread
  // reach the same responder. The response is built on the replying thread, and only the respond
  // call moves to the main thread.
  Responder reply([&env, shared](CommandReply r) {
    auto answer = [shared, response = schemeReplyResponse(r)]() mutable { shared->respond(std::move(response)); };
    if (env.setup().onMainThread()) {
      answer();
    } else {
      env.setup().postToMain(std::move(answer));
    }
  });
  dispatchCommand(env, std::move(*call), std::move(reply));
}

void handleScriptMessage(BridgeEnv& env, const platform::ScriptMessage& message) {
  if (!message.body) return;
  const std::string label = message.webViewLabel;
  auto call = parseMessage(*message.body, message.frameUrl);
  if (!call) {
    // Parse failures go to the page console; the text is dumped as a JSON string so quotes in it
    // cannot break the script.
    env.page().evaluateScript(label, "console.error(" + Json(call.error()).dump() + ")");
    return;
  }
  call->webviewLabel = label;
  call->windowLabel = label;
  // callback and error are copied out because call is moved into dispatchCommand below.
  const auto callback = call->callback;
  const auto error = call->error;
  Responder reply([page = env.pagePtr(), label, callback, error](CommandReply r) {
    page->evaluateScript(label, replyScript(r, callback, error));
  });
  dispatchCommand(env, std::move(*call), std::move(reply));
}

}  // namespace mv::bridge
