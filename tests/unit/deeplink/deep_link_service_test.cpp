/*
 * Tests DeepLinkService, which hands each batch of opened URLs to an emit callback and only then
 * stores it as the current batch. It also tests parseHandedOverUrls and batchToJson. The fixture's
 * callback records every event together with what current() answered at that moment, so the order
 * of emitting and storing can be checked.
 */
#include "deeplink/deep_link_service.h"

#include <gtest/gtest.h>

namespace mv::deeplink {
namespace {

using Json = nlohmann::ordered_json;

struct Emitted {
  std::string event;
  Json payload;
  Json currentAtEmit;  // what get_current answered while the event went out
};

class DeepLinkServiceTest : public ::testing::Test {
 protected:
  // The lambda touches emitted, which is declared after service, but it only runs once a test
  // calls onUrlsOpened, when both members exist.
  DeepLinkService service{std::nullopt, [this](const char* event, const Json& payload) {
                            emitted.push_back({event, payload, service.current()});
                          }};
  std::vector<Emitted> emitted;
};

TEST_F(DeepLinkServiceTest, CurrentIsNullBeforeAnyBatch) { EXPECT_TRUE(service.current().is_null()); }

TEST_F(DeepLinkServiceTest, EachBatchIsEmittedThenReplacesTheStoredOne) {
  service.onUrlsOpened(parseHandedOverUrls({"morvelant://open/a", "https://morvelant.de/x"}));
  service.onUrlsOpened(parseHandedOverUrls({"morvelant://open/b"}));

  ASSERT_EQ(emitted.size(), 2u);
  EXPECT_EQ(emitted[0].event, "deep-link://new-url");
  EXPECT_EQ(emitted[0].payload, Json::parse(R"(["morvelant://open/a", "https://morvelant.de/x"])"));
  EXPECT_TRUE(emitted[0].currentAtEmit.is_null()) << "the event goes out before the batch is stored";
  EXPECT_EQ(emitted[1].payload, Json::parse(R"(["morvelant://open/b"])"));
  EXPECT_EQ(emitted[1].currentAtEmit, emitted[0].payload);
  EXPECT_EQ(service.current(), Json::parse(R"(["morvelant://open/b"])"));
}

TEST_F(DeepLinkServiceTest, UnparsableUrlsAreDroppedAndAnEmptyBatchStillCounts) {
  // All three strings fail to parse and are dropped, yet the empty batch is still emitted and
  // stored, replacing null with [].
  service.onUrlsOpened(parseHandedOverUrls({"not a url", "", "http://[::1"}));
  ASSERT_EQ(emitted.size(), 1u);
  EXPECT_EQ(emitted[0].payload, Json::array());
  EXPECT_EQ(service.current(), Json::array());
}

TEST(HandedOverUrls, KeepOrderAndSerialiseAsHref) {
  // Scheme and host come out lower-cased and the dot segment resolved, so "a/../b" becomes "/b".
  // "nope" is dropped while the rest keep their order.
  auto batch = parseHandedOverUrls({"MORVELANT://open/x?y#z", "nope", "HTTPS://Morvelant.de/a/../b"});
  EXPECT_EQ(batchToJson(batch), Json::parse(R"(["morvelant://open/x?y#z", "https://morvelant.de/b"])"));
}

}  // namespace
}  // namespace mv::deeplink
