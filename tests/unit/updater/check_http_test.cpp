// The update check against real servers on 127.0.0.1: plain HTTP, HTTPS with a throw-away CA, and
// tinyproxy as a forward proxy.
#include <gtest/gtest.h>

#include "tests/unit/updater/test_support.h"
#include "updater/checker.h"

namespace mv::updater {
namespace {

using nlohmann::json;
using CheckResult = UpdateResult<std::optional<UpdateHandle>>;

// Route description for the test server: a status, 200 unless given, and the response body.
json manifestRoute(const std::string& body, int status = 200) { return {{"status", status}, {"body", body}}; }

// Url and signature sit at the top level rather than per platform. raw_json must dump back to
// exactly this text, so it stays compact and in this key order.
const char* kDynamic = R"({"version":"2.0.0","notes":"New","pub_date":"2024-05-01T10:00:00Z",)"
                       R"("url":"https://cdn.example/app.tar.gz","signature":"c2ln"})";

class CheckHttp : public ::testing::Test {
 protected:
  // The executable's parent directory becomes the handle's install location, so /opt/app/bin/app
  // gives /opt/app/bin.
  UpdaterContext context(const char* version = "1.0.0") {
    return {*SemVer::parse(version), std::filesystem::path("/opt/app/bin/app"), {}, &http, buildPlatform(), std::nullopt};
  }

  UpdateServiceConfig config(const std::vector<std::string>& endpoints) {
    UpdateServiceConfig c;
    for (const auto& e : endpoints) c.endpoints.push_back(*Url::parse(e));
    // Lets the local server's plain http endpoints through; the certificate test turns this off
    // for its https endpoints.
    c.dangerousInsecureTransportProtocol = true;
    return c;
  }

  // Builds a checker, starts the asynchronous check and blocks until the callback delivers. A
  // passed engine replaces the fixture's own, and a checker that cannot be built comes back as its
  // error without any request being made.
  CheckResult check(const UpdateServiceConfig& c, UpdateCheckOptions options = {}, const char* version = "1.0.0",
                    HttpEngine* engine = nullptr) {
    auto ctx = context(version);
    if (engine) ctx.http = engine;
    auto checker = build_checker(c, std::move(options), ctx);
    if (!checker) return fail(checker.error());
    test::Waiter<CheckResult> waiter;
    checker->check(waiter.callback());
    return waiter.get();
  }

  // dir is declared before server because members are constructed in declaration order and the
  // server is given dir.path().
  test::TempDir dir;
  HttpEngine http;
  test::UpdateServer server{dir.path()};
};

TEST_F(CheckHttp, FindsAnUpdateAndBuildsTheHandle) {
  server.setRoutes({{"/api/linux/1.0.0", manifestRoute(kDynamic)}});
  UpdateCheckOptions options;
  options.headers = {{"X-Channel", "stable"}};
  // {{target}} becomes linux and {{current_version}} becomes 1.0.0, which matches the only route
  // the server answers here.
  auto r = check(config({server.url("/api/{{target}}/{{current_version}}")}), options);
  ASSERT_TRUE(r.ok()) << r.error().message;
  ASSERT_TRUE(r->has_value());
  const UpdateHandle& h = **r;
  EXPECT_EQ(h.current_version, "1.0.0");
  EXPECT_EQ(h.version, "2.0.0");
  EXPECT_EQ(h.body, "New");
  ASSERT_TRUE(h.date);
  EXPECT_EQ(h.date->year, 2024);
  EXPECT_EQ(h.raw_json.dump(), kDynamic);
  EXPECT_EQ(h.package_url.href(), "https://cdn.example/app.tar.gz");
  EXPECT_EQ(h.signature, "c2ln");
  EXPECT_EQ(h.headers, (HeaderList{{"X-Channel", "stable"}}));  // without the added Accept
  EXPECT_FALSE(h.timeout);
  EXPECT_EQ(h.install_location, std::filesystem::path("/opt/app/bin"));

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  json headers = json::object();
  // Recorded headers arrive as name/value pairs; folding them into an object keeps the last value
  // of a repeated name.
  for (const auto& pair : requests[0]["headers"]) headers[pair[0].get<std::string>()] = pair[1];
  EXPECT_EQ(headers["Accept"], "application/json");
  EXPECT_EQ(headers["X-Channel"], "stable");
  // The check adds Accept and a User-Agent of its own besides the caller's headers.
  EXPECT_TRUE(headers["User-Agent"].get<std::string>().starts_with("morvelant-updater/"));
}

TEST_F(CheckHttp, EndpointLoopOutcomes) {
  // A free port with nothing listening, so requests to it fail to connect and never appear in the
  // server's log.
  const std::string dead = "http://127.0.0.1:" + std::to_string(test::freePort()) + "/m";
  server.setRoutes({{"/204", {{"status", 204}}},
                    {"/500", manifestRoute("oops", 500)},
                    {"/valid", manifestRoute(kDynamic)},
                    {"/noversion", manifestRoute(R"({"url":"https://x/p","signature":"s"})")},
                    {"/dup", manifestRoute(R"({"name":"2.0.0","version":"2.0.0","url":"https://x/p","signature":"s"})")},
                    {"/html", manifestRoute("<html><body>Sign in</body></html>")}});
  struct Case {
    const char* what;
    std::vector<std::string> endpoints;
    std::optional<UpdateErrorKind> error;  // none: success
    bool update;
    std::size_t requests;
  };
  // requests counts only hits on the server. A 204 means no update and stops the loop, while 404
  // on every endpoint is NoRelease after trying both. An unreachable endpoint's transport error
  // outlives a later 500, and an invalid manifest moves on to the next endpoint. name counts as
  // the version, so giving both is invalid. HTML stops the loop at once, and a later success wins
  // over an earlier failure.
  const Case cases[] = {
      {"204 ends the loop", {server.url("/204"), server.url("/valid")}, std::nullopt, false, 1},
      {"404 everywhere", {server.url("/a"), server.url("/b")}, UpdateErrorKind::NoRelease, false, 2},
      {"unreachable then 500 keeps the transport error", {dead, server.url("/500")}, UpdateErrorKind::Transport, false, 1},
      {"invalid manifest then a valid one", {server.url("/noversion"), server.url("/valid")}, std::nullopt, true, 2},
      {"duplicate version is an invalid manifest", {server.url("/dup")}, UpdateErrorKind::ManifestInvalid, false, 1},
      {"HTML ends the check", {server.url("/html"), server.url("/valid")}, UpdateErrorKind::Transport, false, 1},
      {"a later success clears the error", {dead, server.url("/valid")}, std::nullopt, true, 1},
  };
  for (const auto& c : cases) {
    // The server's log spans all cases, so each case counts the difference.
    const std::size_t before = server.requests().size();
    auto r = check(config(c.endpoints));
    EXPECT_EQ(server.requests().size() - before, c.requests) << c.what;
    if (c.error) {
      ASSERT_FALSE(r.ok()) << c.what;
      EXPECT_EQ(r.error().kind, *c.error) << c.what << ": " << r.error().message;
    } else {
      ASSERT_TRUE(r.ok()) << c.what << ": " << r.error().message;
      EXPECT_EQ(r->has_value(), c.update) << c.what;
    }
  }
  auto noRelease = check(config({server.url("/a")}));
  EXPECT_EQ(noRelease.error().message, "Could not fetch a valid release JSON from the remote");
  auto dup = check(config({server.url("/dup")}));
  // The message calls the field version even though the first copy was spelled name.
  EXPECT_EQ(dup.error().message, "duplicate field `version`");
  auto unreachable = check(config({dead, server.url("/500")}));
  EXPECT_NE(unreachable.error().message.find("127.0.0.1"), std::string::npos) << unreachable.error().message;
}

TEST_F(CheckHttp, PlatformResolution) {
  // Only a windows entry is present; the check fails on the missing platform although the version
  // is older than the current one.
  const std::string staticOther = R"({"version":"0.5.0","platforms":{"windows-x86_64":{"url":"https://x/w","signature":"w"}}})";
  const std::string staticBeta = R"({"version":"2.0.0","platforms":{"beta":{"url":"https://x/b","signature":"b"},)"
                                 R"("linux-x86_64":{"url":"https://x/l","signature":"l"}}})";
  server.setRoutes({{"/linux/other", manifestRoute(staticOther)},
                    {"/beta/beta", manifestRoute(staticBeta)},
                    {"/linux/beta", manifestRoute(staticBeta)},
                    {"/gamma/beta", manifestRoute(staticBeta)}});
  // No candidate key, even for an older version.
  auto missing = check(config({server.url("/{{target}}/other")}));
  ASSERT_FALSE(missing.ok());
  // Without an explicit target the only key tried on this host is linux-x86_64.
  EXPECT_EQ(missing.error(), (UpdateError{UpdateErrorKind::PlatformsMissing,
                                          "None of the fallback platforms `[\"linux-x86_64\"]` were found in the "
                                          "response `platforms` object"}));

  UpdateCheckOptions beta;
  beta.target = "beta";
  // An explicit target replaces the OS both in the URL and as the key looked up in platforms.
  auto withTarget = check(config({server.url("/{{target}}/beta")}), beta);
  ASSERT_TRUE(withTarget.ok()) << withTarget.error().message;
  EXPECT_EQ((*withTarget)->package_url.href(), "https://x/b");

  // Without a target the URL gets linux and the lookup gets linux-x86_64, so the same manifest
  // yields the other package.
  auto byOs = check(config({server.url("/{{target}}/beta")}));
  ASSERT_TRUE(byOs.ok());
  EXPECT_EQ((*byOs)->package_url.href(), "https://x/l");

  UpdateCheckOptions gamma;
  gamma.target = "gamma";
  // An explicit target has no fallback: gamma fails as PlatformMissing even though linux-x86_64 is
  // present.
  auto absent = check(config({server.url("/{{target}}/beta")}), gamma);
  ASSERT_FALSE(absent.ok());
  EXPECT_EQ(absent.error(), (UpdateError{UpdateErrorKind::PlatformMissing,
                                         "the platform `gamma` was not found in the response `platforms` object"}));
}

TEST_F(CheckHttp, VersionInUrlAndComparators) {
  server.setRoutes({{"/v/1.0.0%2Bbuild.5", manifestRoute(kDynamic)},
                    {"/old", manifestRoute(R"({"version":"0.9.0","url":"https://x/p","signature":"s"})")}});
  // The + of the build metadata is percent-encoded when the version goes into the path.
  auto r = check(config({server.url("/v/{{current_version}}")}), {}, "1.0.0+build.5");
  ASSERT_TRUE(r.ok()) << r.error().message;
  const auto last = server.requests().back();
  EXPECT_EQ(last["path"], "/v/1.0.0%2Bbuild.5");

  // 0.9.0 against 1.0.0 is no update under the default comparator; allowDowngradesComparator
  // accepts it, and the handle carries the older version.
  EXPECT_FALSE(check(config({server.url("/old")}))->has_value());
  UpdateCheckOptions downgrade;
  downgrade.comparator = allowDowngradesComparator();
  auto older = check(config({server.url("/old")}), downgrade);
  ASSERT_TRUE(older.ok());
  ASSERT_TRUE(older->has_value());
  EXPECT_EQ((*older)->version, "0.9.0");
}

TEST_F(CheckHttp, RedirectsAndTimeout) {
  // moved redirects to a relative location and loop redirects to itself. slow sends the manifest
  // four bytes every 0.2 seconds, so a 1 ms limit runs out.
  server.setRoutes({{"/moved", {{"status", 302}, {"headers", {{"Location", "/valid"}}}}},
                    {"/loop", {{"status", 302}, {"headers", {{"Location", "/loop"}}}}},
                    {"/valid", manifestRoute(kDynamic)},
                    {"/slow", {{"body", kDynamic}, {"chunk_size", 4}, {"chunk_delay", 0.2}}}});
  auto moved = check(config({server.url("/moved")}));
  ASSERT_TRUE(moved.ok()) << moved.error().message;
  EXPECT_TRUE(moved->has_value());

  // The self-redirect is followed until the engine gives up, reported as a transport error whose
  // message contains 10.
  auto loop = check(config({server.url("/loop")}));
  ASSERT_FALSE(loop.ok());
  EXPECT_EQ(loop.error().kind, UpdateErrorKind::Transport);
  EXPECT_NE(loop.error().message.find("10"), std::string::npos) << loop.error().message;

  UpdateCheckOptions quick;
  quick.timeout = std::chrono::milliseconds(1);
  auto timedOut = check(config({server.url("/slow")}), quick);
  ASSERT_FALSE(timedOut.ok());
  EXPECT_EQ(timedOut.error().kind, UpdateErrorKind::Transport);
  EXPECT_NE(timedOut.error().message.find("timed out"), std::string::npos) << timedOut.error().message;
}

TEST_F(CheckHttp, CertificateSwitches) {
  // A test CA plus two server certificates. wrongName's certificate fails only on its name, as the
  // hostname switch below shows.
  const auto certs = test::makeCertificates(dir.path());
  test::UpdateServer tls(dir.path(), std::make_pair(certs.serverCert, certs.serverKey));
  test::UpdateServer wrongName(dir.path(), std::make_pair(certs.otherCert, certs.otherKey));
  tls.setRoutes({{"/m", manifestRoute(kDynamic)}});
  wrongName.setRoutes({{"/m", manifestRoute(kDynamic)}});
  // This engine trusts the test CA file, while the fixture's engine relies on the system's trust
  // store.
  HttpEngine trusting(HttpEngineOptions{certs.caCert.string()});

  auto secure = config({tls.url("/m")});
  secure.dangerousInsecureTransportProtocol = false;
  auto trusted = check(secure, {}, "1.0.0", &trusting);
  ASSERT_TRUE(trusted.ok()) << trusted.error().message;

  // The system does not trust the test CA.
  auto untrusted = check(secure);
  ASSERT_FALSE(untrusted.ok());
  EXPECT_EQ(untrusted.error().kind, UpdateErrorKind::Transport);
  EXPECT_NE(untrusted.error().message.find("certificate"), std::string::npos) << untrusted.error().message;
  // Accepting invalid certificates lets the fixture's engine through without the CA.
  secure.dangerousAcceptInvalidCerts = true;
  EXPECT_TRUE(check(secure).ok());

  auto mismatch = config({wrongName.url("/m")});
  auto refused = check(mismatch, {}, "1.0.0", &trusting);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, UpdateErrorKind::Transport);
  // The hostname switch alone lifts the name mismatch for the CA-trusting engine.
  mismatch.dangerousAcceptInvalidHostnames = true;
  auto accepted = check(mismatch, {}, "1.0.0", &trusting);
  EXPECT_TRUE(accepted.ok()) << accepted.error().message;
}

TEST_F(CheckHttp, Proxies) {
  test::ForwardProxy proxy(dir.path());
  server.setRoutes({{"/m", manifestRoute(kDynamic)}});
  // The forward proxy adds a Via header, so its presence on the server's last request shows the
  // check went through the proxy.
  auto viaProxy = [&] {
    const auto last = server.requests().back();
    for (const auto& pair : last["headers"])
      if (pair[0] == "Via") return true;
    return false;
  };
  // Unsets every proxy variable, in both spellings, so the machine's own settings cannot route the
  // first check.
  const std::map<std::string, std::optional<std::string>> clean = {
      {"http_proxy", std::nullopt}, {"HTTP_PROXY", std::nullopt}, {"https_proxy", std::nullopt},
      {"HTTPS_PROXY", std::nullopt}, {"all_proxy", std::nullopt}, {"ALL_PROXY", std::nullopt},
      {"no_proxy", std::nullopt}, {"NO_PROXY", std::nullopt}};
  test::ScopedEnv none(clean);

  ASSERT_TRUE(check(config({server.url("/m")})).ok());
  EXPECT_FALSE(viaProxy());

  UpdateCheckOptions explicitProxy;
  explicitProxy.proxy = *Url::parse(proxy.url());
  auto r = check(config({server.url("/m")}), explicitProxy);
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_TRUE(viaProxy());
  // The handle records the proxy it used, normalised with a trailing slash.
  EXPECT_EQ((*r)->proxy->href(), proxy.url() + "/");

  {
    test::ScopedEnv upper(std::map<std::string, std::optional<std::string>>{{"HTTP_PROXY", proxy.url()}});
    ASSERT_TRUE(check(config({server.url("/m")})).ok());
    EXPECT_TRUE(viaProxy()) << "upper-case HTTP_PROXY";
    // NO_PROXY naming the server's address bypasses the proxy even while HTTP_PROXY is still set.
    test::ScopedEnv bypass(std::map<std::string, std::optional<std::string>>{{"NO_PROXY", "127.0.0.1"}});
    ASSERT_TRUE(check(config({server.url("/m")})).ok());
    EXPECT_FALSE(viaProxy()) << "NO_PROXY";
  }
  {
    // ALL_PROXY alone also covers the plain http request.
    test::ScopedEnv all(std::map<std::string, std::optional<std::string>>{{"ALL_PROXY", proxy.url()}});
    ASSERT_TRUE(check(config({server.url("/m")})).ok());
    EXPECT_TRUE(viaProxy()) << "ALL_PROXY";
  }

  UpdateCheckOptions rejected;
  // A proxy with an unsupported scheme fails as a transport error before any request, even with
  // two endpoints to try.
  rejected.proxy = *Url::parse("ftp://127.0.0.1:1/");
  const std::size_t before = server.requests().size();
  auto bad = check(config({server.url("/m"), server.url("/m")}), rejected);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().kind, UpdateErrorKind::Transport);
  EXPECT_EQ(server.requests().size(), before);
}

}  // namespace
}  // namespace mv::updater
