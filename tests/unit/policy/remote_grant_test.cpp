/*
 * Checks that a capability holding a URL pattern becomes a remote grant, using a minimal manifest
 * with one command. The grant answers only pages whose scheme, port and path fit the pattern, and
 * a local call gets nothing from it.
 */
#include <gtest/gtest.h>

#include "bridge/policy/policy_builder.h"

namespace mv {
namespace {

Url url(std::string_view text) {
  auto u = Url::parse(text);
  EXPECT_TRUE(u.ok()) << text;
  return *u;
}

std::vector<PermissionManifest> titleManifest() {
  // Allow-title and deny-title with no default set and no sets, just enough to resolve
  // core:window:allow-title.
  return {{"core:window", {}, {{"allow-title", {"title"}, {}}, {"deny-title", {}, {"title"}}}, {}}};
}

TEST(AccessPolicyRule, RemoteGrantMatchesItsUrlPatternOnly) {
  Capability remote{"remote", {"main"}, {}, true, {"https://*.morvelant.de/app/*"}, {"core:window:allow-title"}};
  auto policy = buildAccessPolicy(titleManifest(), {remote});
  ASSERT_TRUE(policy.ok()) << policy.error();
  // The remote capability yields exactly one table entry for plugin:window|title.
  const auto& entries = policy->grants.at("plugin:window|title");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<GrantEntry::Remote>(entries.front().origin));

  struct Case {
    const char* page;
    bool granted;
  };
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

}  // namespace
}  // namespace mv
