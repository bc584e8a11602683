// Downloads from a real local server, verified against signatures made by the real minisign.
#include <gtest/gtest.h>

#include <mutex>

#include "tests/unit/updater/test_support.h"
#include "updater/download.h"
#include "updater/minisign.h"

namespace mv::updater {
namespace {

using nlohmann::json;

// The fixture package is 300000 bytes of a repeating arithmetic pattern, written to disk and
// signed once with minisign. Each test chooses which key the handle verifies with and how the
// server delivers the bytes.
class Download : public ::testing::Test {
 protected:
  void SetUp() override {
    keys = test::makeMinisignKeys(dir.path(), "release");
    package = std::string(300000, '\0');
    // A varied byte pattern means that one changed byte, or a chunk delivered twice or out of
    // place, alters the content that the signature covers.
    for (std::size_t i = 0; i < package.size(); ++i) package[i] = static_cast<char>(i * 7 % 251);
    test::writeFile(dir / "pkg.tar.gz", package);
    signature = test::minisignSign(keys, dir / "pkg.tar.gz", false);
  }

  // Builds an UpdateHandle between the version strings 1.0.0 and 2.0.0 that fetches path from the
  // local server and checks the fixture's signature with pubkey. It is returned by value, so tests
  // can set timeout and headers on their own copy.
  UpdateHandle handle(const std::string& path, const std::string& pubkey) {
    UpdateServiceConfig config;
    config.pubkey = pubkey;
    return UpdateHandle{"1.0.0", "2.0.0", std::nullopt, std::nullopt, OrderedJson(), *Url::parse(server.url(path)),
                        signature, {}, std::nullopt, std::nullopt, config, "/nowhere", {}};
  }

  struct Outcome {
    UpdateResult<Bytes> result;
    std::vector<std::string> events;  // the JSON the page would receive
  };

  // Turns fetch_package's callbacks into the JSON the page would get: the first chunk also emits
  // Started with the reported length, every chunk emits Progress, and the finish callback emits
  // Finished. An empty body calls no chunk callback, so Finished comes alone. started lives on
  // this frame, so no callback may run after waiter.get() returns.
  Outcome fetch(const UpdateHandle& h) {
    auto events = std::make_shared<std::vector<std::string>>();
    bool started = false;
    test::Waiter<UpdateResult<Bytes>> waiter;
    fetch_package(
        h, http,
        [events, &started](std::size_t chunk, std::optional<std::uint64_t> length) {
          // std::exchange returns the old value, false only on the first chunk, and sets it to
          // true for the rest.
          if (!std::exchange(started, true))
            events->push_back(DownloadProgressEvent{DownloadProgressEvent::Started{length}}.toJson().dump());
          events->push_back(DownloadProgressEvent{DownloadProgressEvent::Progress{chunk}}.toJson().dump());
        },
        [events] { events->push_back(DownloadProgressEvent{DownloadProgressEvent::Finished{}}.toJson().dump()); },
        waiter.callback());
    auto result = waiter.get();
    return {std::move(result), *events};
  }

  // Sums chunkLength over the Progress events. This equals the bytes received when every chunk is
  // reported exactly once.
  static std::uint64_t progressTotal(const std::vector<std::string>& events) {
    std::uint64_t total = 0;
    for (const auto& e : events) {
      const auto j = json::parse(e);
      if (j["event"] == "Progress") total += j["data"]["chunkLength"].get<std::uint64_t>();
    }
    return total;
  }

  test::TempDir dir;
  HttpEngine http;
  test::UpdateServer server{dir.path()};
  test::MinisignKeys keys;
  std::string package;
  std::string signature;
};

// With 65536-byte chunks, the 300000 bytes arrive as four full chunks and one of 37856. That gives
// Started, several Progress events and Finished.
TEST_F(Download, VerifiedPackageWithEventsInOrder) {
  server.setRoutes({{"/pkg", {{"body_file", (dir / "pkg.tar.gz").string()}, {"chunk_size", 65536}}}});
  auto out = fetch(handle("/pkg", keys.pubkeyBase64));
  ASSERT_TRUE(out.result.ok()) << out.result.error().message;
  EXPECT_EQ(std::string(out.result->begin(), out.result->end()), package);
  ASSERT_GE(out.events.size(), 3u);
  EXPECT_EQ(out.events.front(), R"({"event":"Started","data":{"contentLength":300000}})");
  EXPECT_EQ(out.events.back(), R"({"event":"Finished"})");
  EXPECT_EQ(progressTotal(out.events), package.size());

  // With no headers on the handle, the request carries Accept: application/octet-stream.
  const auto request = server.requests().back();
  bool accept = false;
  for (const auto& pair : request["headers"])
    if (pair[0] == "Accept") accept = pair[1] == "application/octet-stream";
  EXPECT_TRUE(accept);
}

// The byte at 1234 gets one bit flipped, so the length stays the same and only signature
// verification can notice the change.
TEST_F(Download, FailuresAndTheEventsBeforeThem) {
  std::string changed = package;
  changed[1234] ^= 0x40;
  test::writeFile(dir / "changed", changed);
  server.setRoutes({
      {"/pkg", {{"body_file", (dir / "pkg.tar.gz").string()}}},
      {"/changed", {{"body_file", (dir / "changed").string()}}},
      {"/nolength", {{"body_file", (dir / "pkg.tar.gz").string()}, {"no_length", true}}},
      {"/empty", {{"body", ""}}},
      {"/truncated", {{"body", "only a part"}, {"content_length", "100000"}}},
      {"/slow", {{"body_file", (dir / "pkg.tar.gz").string()}, {"chunk_size", 1000}, {"chunk_delay", 0.01}}},
  });
  struct Case {
    const char* what;
    std::string path;
    std::string pubkey;
    std::optional<std::chrono::milliseconds> timeout;
    UpdateErrorKind kind;
    std::string message;  // empty: only the kind is checked
    std::string firstEvent;
    bool finished;
  };
  const std::string started = R"({"event":"Started","data":{"contentLength":300000}})";
  const std::string startedNull = R"({"event":"Started","data":{"contentLength":null}})";
  // Empty-key cases download the whole body and fail only at verification, so Finished is sent. A
  // missing Content-Length reports a null length. A 404 fails before any event. A body shorter
  // than its declared 100000 bytes, or the slow route hitting the 300 ms limit, fails in transport
  // after Started and without Finished.
  const Case cases[] = {
      {"shipped empty key", "/pkg", "", {}, UpdateErrorKind::SignatureInvalid, kMinisignEncodingError, started, true},
      {"changed byte", "/changed", keys.pubkeyBase64, {}, UpdateErrorKind::SignatureInvalid, kMinisignVerifyFailed, started, true},
      {"no Content-Length", "/nolength", "", {}, UpdateErrorKind::SignatureInvalid, kMinisignEncodingError, startedNull, true},
      {"404", "/missing", keys.pubkeyBase64, {}, UpdateErrorKind::DownloadFailed,
       "`Download request failed with status: 404 Not Found`", "", false},
      {"empty body: Finished alone", "/empty", "", {}, UpdateErrorKind::SignatureInvalid, kMinisignEncodingError,
       R"({"event":"Finished"})", true},
      {"body cut short", "/truncated", keys.pubkeyBase64, {}, UpdateErrorKind::Transport, "",
       R"({"event":"Started","data":{"contentLength":100000}})", false},
      {"time limit while bytes arrive", "/slow", keys.pubkeyBase64, std::chrono::milliseconds(300),
       UpdateErrorKind::Transport, "", started, false},
  };
  for (const auto& c : cases) {
    auto h = handle(c.path, c.pubkey);
    // Cases without a timeout leave it unset on the handle.
    h.timeout = c.timeout;
    auto out = fetch(h);
    ASSERT_FALSE(out.result.ok()) << c.what;
    EXPECT_EQ(out.result.error().kind, c.kind) << c.what << ": " << out.result.error().message;
    if (!c.message.empty()) {
      EXPECT_EQ(out.result.error().message, c.message) << c.what;
    }
    if (c.firstEvent.empty()) {
      EXPECT_TRUE(out.events.empty()) << c.what;
    } else {
      ASSERT_FALSE(out.events.empty()) << c.what;
      EXPECT_EQ(out.events.front(), c.firstEvent) << c.what;
    }
    // finished holds only when Finished was the last event recorded, which marks a failure found
    // after the transfer ended.
    EXPECT_EQ(!out.events.empty() && out.events.back() == R"({"event":"Finished"})", c.finished) << c.what;
  }
}

// Headers on the handle replace the default Accept rather than being added to it, and repeated
// names are all sent in the order given.
TEST_F(Download, HeadersOfTheHandleAreSentAsGiven) {
  server.setRoutes({{"/pkg", {{"body_file", (dir / "pkg.tar.gz").string()}}}});
  auto h = handle("/pkg", keys.pubkeyBase64);
  h.headers = {{"Accept", "application/x-custom"}, {"X-Channel", "beta"}, {"X-Channel", "stable"}};
  ASSERT_TRUE(fetch(h).result.ok());
  std::vector<std::string> accept;
  std::vector<std::string> channel;
  const auto request = server.requests().back();
  for (const auto& pair : request["headers"]) {
    if (pair[0] == "Accept") accept.push_back(pair[1]);
    if (pair[0] == "X-Channel") channel.push_back(pair[1]);
  }
  EXPECT_EQ(accept, (std::vector<std::string>{"application/x-custom"}));
  EXPECT_EQ(channel, (std::vector<std::string>{"beta", "stable"}));
}

// Accepts decimal digits with an optional leading '+'. Text that is empty, signed with '-',
// contains spaces, or overflows 64 bits gives nullopt. statusWithReason adds the reason phrase to
// known codes and gives a bare number otherwise.
TEST(ContentLength, OnlyDigitsWithAnOptionalPlus) {
  EXPECT_EQ(parseContentLength("42"), 42u);
  EXPECT_EQ(parseContentLength("+42"), 42u);
  // This is the largest 64-bit unsigned value, and the next case is one more than it.
  EXPECT_EQ(parseContentLength("18446744073709551615"), 18446744073709551615ull);
  EXPECT_EQ(parseContentLength("18446744073709551616"), std::nullopt);
  EXPECT_EQ(parseContentLength("-1"), std::nullopt);
  EXPECT_EQ(parseContentLength("4 2"), std::nullopt);
  EXPECT_EQ(parseContentLength(""), std::nullopt);
  EXPECT_EQ(statusWithReason(404), "404 Not Found");
  EXPECT_EQ(statusWithReason(599), "599");
}

}  // namespace
}  // namespace mv::updater
