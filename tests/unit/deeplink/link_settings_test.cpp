/*
 * Tests parseLinkSettings, which reads the deep-link block into an optional LinkSettings of mobile
 * hosts and desktop protocol entries. The result has two levels: the outer one holds success or an
 * error text, and the inner optional is empty when the input is null. The block is accepted as an
 * object keyed mobile/desktop or as a two-element array in that order, and both forms must give
 * equal settings.
 */
#include "deeplink/link_settings.h"

#include <gtest/gtest.h>

namespace mv::deeplink {
namespace {

using Json = nlohmann::ordered_json;

TEST(LinkSettings, NullMeansNoSettings) {
  auto parsed = parseLinkSettings(nullptr);
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_FALSE(parsed->has_value());
}

TEST(LinkSettings, ShippedBlockGivesTheDesktopScheme) {
  // A single desktop object, not wrapped in an array, still yields a one-entry list with empty
  // domains and no name or role.
  auto parsed = parseLinkSettings(Json::parse(R"({"desktop": {"schemes": ["morvelant"]}})"));
  ASSERT_TRUE(parsed) << parsed.error();
  ASSERT_TRUE(parsed->has_value());
  const LinkSettings& s = **parsed;
  EXPECT_TRUE(s.mobile.empty());
  ASSERT_TRUE(s.desktop.has_value());
  ASSERT_EQ(s.desktop->size(), 1u);
  EXPECT_EQ((*s.desktop)[0].schemes, std::vector<std::string>{"morvelant"});
  EXPECT_TRUE((*s.desktop)[0].domains.empty());
  EXPECT_FALSE((*s.desktop)[0].name.has_value());
  EXPECT_FALSE((*s.desktop)[0].role.has_value());
}

TEST(LinkSettings, ObjectAndArrayFormsAgree) {
  // Here the object form spells host keys in kebab-case and carries an unknown key; the array form
  // spells them in camelCase. Both must parse to the same value.
  auto fromObject = parseLinkSettings(Json::parse(R"({
    "mobile": [{"host": "morvelant.de", "path-prefix": ["/open"], "app-link": true}],
    "desktop": [{"schemes": ["morvelant", "mv"], "domains": ["morvelant.de"], "name": "Links", "role": "Viewer"}],
    "ignored": 5})"));
  auto fromArray = parseLinkSettings(Json::parse(R"([
    [{"host": "morvelant.de", "pathPrefix": ["/open"], "appLink": true}],
    [{"schemes": ["morvelant", "mv"], "domains": ["morvelant.de"], "name": "Links", "role": "Viewer"}]])"));
  ASSERT_TRUE(fromObject) << fromObject.error();
  ASSERT_TRUE(fromArray) << fromArray.error();
  EXPECT_EQ(**fromObject, **fromArray);

  const AssociatedHost& host = (*fromObject)->mobile.at(0);
  EXPECT_EQ(host.scheme, (std::vector<std::string>{"https", "http"}));  // the default
  EXPECT_EQ(host.pathPrefix, std::vector<std::string>{"/open"});
  EXPECT_EQ(host.appLink, true);
  EXPECT_EQ((*fromObject)->desktop->at(0).role, ProtocolEntry::Role::Viewer);
}

TEST(LinkSettings, HostWithSchemeNamesTheHostAndThePrefix) {
  auto parsed = parseLinkSettings(Json::parse(R"({"mobile": [{"host": "https://morvelant.de"}]})"));
  ASSERT_FALSE(parsed);
  // The message quotes the whole host and the exact prefix, up to and including "://".
  EXPECT_EQ(parsed.error(),
            "host `https://morvelant.de` cannot start with a scheme, please remove the `https://` prefix");
}

TEST(LinkSettings, BlocksThatBreakTheSchemaAreRefused) {
  // Each case breaks one rule: a bare string block, a string desktop, a string or non-string
  // schemes, an unknown role, mobile as an object instead of an array, a host entry without host,
  // a non-boolean appLink, or an array form with wrong members.
  const char* cases[] = {
      R"("morvelant")",
      R"({"desktop": "morvelant"})",
      R"({"desktop": {"schemes": "morvelant"}})",
      R"({"desktop": {"schemes": [1]}})",
      R"({"desktop": {"schemes": [], "role": "Owner"}})",
      R"({"mobile": {"host": "a"}})",
      R"({"mobile": [{"path": ["/"]}]})",
      R"({"mobile": [{"host": "a", "appLink": "yes"}]})",
      R"([[], null, 3])",
  };
  for (const char* text : cases) {
    auto parsed = parseLinkSettings(Json::parse(text));
    EXPECT_FALSE(parsed) << text;
  }
}

}  // namespace
}  // namespace mv::deeplink
