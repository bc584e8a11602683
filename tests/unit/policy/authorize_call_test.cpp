/*
 * Checks how authorizeCall decides a command call from its window label, web view label and
 * origin, first against the shipped policy and then against small manifests built here. The grant
 * table is keyed by the full command name. Each entry holds window and web view globs, an origin
 * that is either local or a remote URL pattern, and an optional scope. A granted call returns
 * every matching entry. buildAccessPolicy resolves capability permission names through the
 * manifests and fails with a message on anything it cannot resolve.
 */
#include <gtest/gtest.h>

#include "bridge/policy/origin_classifier.h"
#include "bridge/policy/policy_builder.h"

namespace mv {
namespace {

// Parses page text into a Url, recording a failed parse against the running test together with the
// offending text.
Url url(std::string_view text) {
  auto u = Url::parse(text);
  EXPECT_TRUE(u.ok()) << text;
  return *u;
}

// Builds the shipped policy afresh for each test; the ASSERT in SetUp ends the test before its
// body runs if the shipped data cannot be resolved.
class ShippedAuthorize : public ::testing::Test {
 protected:
  void SetUp() override {
    auto built = buildShippedAccessPolicy();
    ASSERT_TRUE(built.ok()) << built.error();
    policy = std::move(*built);
  }
  AccessPolicy policy;
  // The two origins every shipped case is tried from: the app's own pages, and a remote https page
  // with a real URL.
  const CallOrigin local = CallOrigin::local();
  const CallOrigin platformPage = CallOrigin::remote(url("https://app.morvelant.de/dashboard"));
};

TEST_F(ShippedAuthorize, DecidesByNameLabelsAndOrigin) {
  struct Case {
    const char* command;
    const char* window;
    const char* webview;
    bool fromLocal;
    bool granted;
  };
  // Only the exact command text, the window label main in lower case and a local origin get
  // through. A trailing space, a capital letter, a missing plugin: prefix or an empty name each
  // refuse, as do commands the shipped table never lists, such as setting a window title.
  const Case cases[] = {
      {"plugin:updater|check", "main", "main", true, true},
      {"plugin:app|shell_version", "main", "main", true, true},
      {"plugin:tray|new", "main", "main", true, true},  // granted although no tray group answers it
      {"plugin:updater|check", "main", "main", false, false},
      {"plugin:updater|check", "main2", "main2", true, false},
      {"plugin:updater|check", "Main", "Main", true, false},
      {"plugin:updater|check", "", "main", true, false},  // the web view label alone has no pattern to match
      {"plugin:window|set_title", "main", "main", true, false},
      {"plugin:deep-link|register", "main", "main", true, false},
      {"plugin:app|platform_version", "main", "main", true, false},
      {"plugin:updater|check ", "main", "main", true, false},
      {"plugin:updater|Check", "main", "main", true, false},
      {"updater|check", "main", "main", true, false},
      {"", "main", "main", true, false},
  };
  for (const auto& c : cases) {
    // All cases run in one test, so the trace names the case behind any failure.
    SCOPED_TRACE(std::string(c.command) + " window=" + c.window + (c.fromLocal ? " local" : " remote"));
    auto result = policy.authorizeCall(c.command, c.window, c.webview, c.fromLocal ? local : platformPage);
    ASSERT_EQ(result.has_value(), c.granted);
    if (c.granted) {
      // Shipped entries carry no scope, so a granted call returns exactly one unscoped entry.
      ASSERT_EQ(result->size(), 1u);
      EXPECT_FALSE(result->front().scope.has_value());
    }
  }
}

TEST_F(ShippedAuthorize, PlatformPageIsRefusedEveryCommand) {
  // Each command the shipped table lists is allowed from a local page and refused from a remote
  // page, with or without a URL, so no shipped grant is remote.
  for (const auto& [command, entries] : policy.grants) {
    EXPECT_TRUE(policy.authorizeCall(command, "main", "main", local).has_value()) << command;
    EXPECT_FALSE(policy.authorizeCall(command, "main", "main", platformPage).has_value()) << command;
    EXPECT_FALSE(policy.authorizeCall(command, "main", "main", CallOrigin::remote(std::nullopt)).has_value());
  }
}

TEST(AccessPolicyText, RefusalNamesTheFullCommand) {
  // The refusal text repeats the command exactly as called, prefix and separator included.
  EXPECT_EQ(notAllowedMessage("plugin:window|set_title"), "Command plugin:window|set_title not allowed by ACL");
  EXPECT_EQ(notAllowedMessage("plugin:deep-link|register"), "Command plugin:deep-link|register not allowed by ACL");
}

TEST(AccessPolicyCheck, OnlyGroupCommandsButNotTheChannelFetchAreChecked) {
  // On a default-built policy needsCheck goes by the command text alone, so it holds even for
  // plugin commands no manifest declares.
  AccessPolicy policy;
  EXPECT_TRUE(policy.needsCheck("plugin:updater|check"));
  EXPECT_TRUE(policy.needsCheck("plugin:nonexistent|x"));
  // The channel fetch bypasses the check despite its plugin: prefix, and the prefix match is
  // case-sensitive.
  EXPECT_FALSE(policy.needsCheck("plugin:__HEARTH_CHANNEL__|fetch"));
  EXPECT_FALSE(policy.needsCheck("my_app_command"));
  EXPECT_FALSE(policy.needsCheck("Plugin:updater|check"));
  // Setting applicationManifest brings plain app commands under the check but still exempts the
  // channel fetch.
  policy.applicationManifest = true;
  EXPECT_TRUE(policy.needsCheck("my_app_command"));
  EXPECT_FALSE(policy.needsCheck("plugin:__HEARTH_CHANNEL__|fetch"));
  // The guarded wrapper answers needsCheck as the policy moved into it does.
  const GuardedAccessPolicy guarded(std::move(policy));
  EXPECT_TRUE(guarded.needsCheck("my_app_command"));
}

// A small manifest set to exercise the parts of the rule the shipped data leaves empty.
std::vector<PermissionManifest> testManifests() {
  // One manifest, core:window, whose commands become plugin:window|... keys. Its default set is
  // allow-title, title and close each have an allow and a deny permission, and the set closing
  // bundles allow-close with allow-title.
  return {{"core:window", {"allow-title"}, {
               {"allow-title", {"title"}, {}},
               {"deny-title", {}, {"title"}},
               {"allow-close", {"close"}, {}},
               {"deny-close", {}, {"close"}},
           }, {{"closing", {"allow-close", "allow-title"}}}}};
}

TEST(AccessPolicyRule, DenialForTheOriginWinsWhateverTheLabels) {
  // Capabilities are written positionally: identifier, window globs, web view globs, a flag that
  // is true in every test here, remote URL patterns, and permission names qualified by their
  // manifest.
  Capability grant{"grant", {"*"}, {}, true, {}, {"core:window:allow-title"}};
  Capability deny{"deny", {"other"}, {}, true, {}, {"core:window:deny-title"}};
  auto policy = buildAccessPolicy(testManifests(), {grant, deny});
  ASSERT_TRUE(policy.ok()) << policy.error();
  // grant matches every window and deny only windows labelled other, yet the call from main is
  // refused, so the denial takes effect without its labels being matched.
  EXPECT_FALSE(policy->authorizeCall("plugin:window|title", "main", "main", CallOrigin::local()).has_value());
}

TEST(AccessPolicyRule, KeepsEveryMatchingEntryInTableOrder) {
  // byWindow matches main- followed by anything and grants both commands through the closing set;
  // byWebview matches view- plus exactly one character and grants only title through the default
  // set.
  Capability byWindow{"by-window", {"main-*"}, {}, true, {}, {"core:window:closing"}};
  Capability byWebview{"by-webview", {}, {"view-?"}, true, {}, {"core:window:default"}};
  auto policy = buildAccessPolicy(testManifests(), {byWindow, byWebview});
  ASSERT_TRUE(policy.ok()) << policy.error();

  auto both = policy->authorizeCall("plugin:window|title", "main-1", "view-a", CallOrigin::local());
  ASSERT_TRUE(both.has_value());
  // Both entries match main-1 and view-a, and they come back in capability order, the window match
  // first.
  ASSERT_EQ(both->size(), 2u);
  EXPECT_EQ((*both)[0].windows.front().source(), "main-*");
  EXPECT_EQ((*both)[1].webviews.front().source(), "view-?");

  // Window x matches nothing, so only the web view entry grants.
  auto viaWebview = policy->authorizeCall("plugin:window|title", "x", "view-b", CallOrigin::local());
  ASSERT_TRUE(viaWebview.has_value());
  EXPECT_EQ(viaWebview->size(), 1u);

  // close is granted only through the window glob: view-b alone is not enough, while main-x is
  // enough even with an empty web view label.
  EXPECT_FALSE(policy->authorizeCall("plugin:window|close", "x", "view-b", CallOrigin::local()).has_value());
  EXPECT_TRUE(policy->authorizeCall("plugin:window|close", "main-x", "", CallOrigin::local()).has_value());
  // main lacks the hyphen for main-* and view-ab is one character too long for view-?, so neither
  // glob matches.
  EXPECT_FALSE(policy->authorizeCall("plugin:window|title", "main", "view-ab", CallOrigin::local()).has_value());
}

TEST(AccessPolicyRule, RemoteGrantMatchesItsUrlPatternOnly) {
  Capability remote{"remote", {"main"}, {}, true, {"https://*.morvelant.de/app/*"}, {"core:window:allow-title"}};
  auto policy = buildAccessPolicy(testManifests(), {remote});
  ASSERT_TRUE(policy.ok()) << policy.error();
  const auto& entries = policy->grants.at("plugin:window|title");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<GrantEntry::Remote>(entries.front().origin));

  struct Case {
    const char* page;
    bool granted;
  };
  // Scheme and port must match the pattern and the path must sit under /app/. Query, fragment and
  // user info are ignored, and a host that merely begins with the pattern's domain is refused.
  const Case cases[] = {
      {"https://app.morvelant.de/app/home", true},
      {"https://app.morvelant.de/app/home?x=1#top", true},
      {"http://app.morvelant.de/app/home", false},
      {"https://app.morvelant.de:8443/app/home", false},
      {"https://user:pw@app.morvelant.de/app/home", true},
      {"https://app.morvelant.de/other", false},
      {"https://morvelant.de.evil.example/app/home", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(policy->authorizeCall("plugin:window|title", "main", "main", CallOrigin::remote(url(c.page))).has_value(),
              c.granted)
        << c.page;
  }
  // A remote grant is never a local one.
  EXPECT_FALSE(policy->authorizeCall("plugin:window|title", "main", "main", CallOrigin::local()).has_value());
}

TEST(AccessPolicyBuild, FailsOnWhatCannotBeResolved) {
  struct Case {
    Capability capability;
    const char* message;
  };
  // Each unresolvable reference fails the whole build with the quoted message. The failures are an
  // unknown permission in a known manifest, an unknown manifest, a name without its manifest
  // prefix, and a malformed window glob reported under the capability's identifier.
  const Case cases[] = {
      {{"c", {"main"}, {}, true, {}, {"core:window:allow-nothing"}}, "Permission core:window:allow-nothing not found"},
      {{"c", {"main"}, {}, true, {}, {"updater:default"}}, "Permission updater:default not found"},
      {{"c", {"main"}, {}, true, {}, {"allow-title"}}, "Permission allow-title not found"},
      {{"c", {"main["}, {}, true, {}, {"core:window:allow-title"}},
       "Capability c: unclosed character class in glob pattern: main["},
  };
  for (const auto& c : cases) {
    auto policy = buildAccessPolicy(testManifests(), {c.capability});
    ASSERT_FALSE(policy.ok()) << c.message;
    EXPECT_EQ(policy.error(), c.message);
  }

  auto looping = testManifests();
  // A set whose only member is itself is rejected when the capability resolves it.
  looping.front().sets.push_back({"loop", {"core:window:loop"}});
  auto policy = buildAccessPolicy(looping, {{"c", {"main"}, {}, true, {}, {"core:window:loop"}}});
  ASSERT_FALSE(policy.ok());
  EXPECT_EQ(policy.error(), "Permission set core:window:loop refers to itself");

  auto twice = testManifests();
  // Two manifests with the same name fail the build even with no capabilities to resolve.
  twice.push_back(twice.front());
  EXPECT_FALSE(buildAccessPolicy(twice, {}).ok());
}

}  // namespace
}  // namespace mv
