/*
 * Checks the fallback rules of buildNotice and notifyRequestFor. A missing title takes the product
 * name only when one exists, and an empty title is kept as it is. With neither, the request's
 * summary and body are both empty strings.
 */
#include "notification/native_notice.h"

#include <gtest/gtest.h>

namespace mv::notification {
namespace {

TEST(NativeNotice, TitleFallsBackToTheProductNameAndOnlyThen) {
  NotificationOptions o;
  EXPECT_EQ(buildNotice(o, {"com.morvelant.desktop", "Morvelant"}).title, "Morvelant");
  EXPECT_EQ(buildNotice(o, {"com.morvelant.desktop", std::nullopt}).title, std::nullopt);
  o.title = "";
  EXPECT_EQ(buildNotice(o, {"com.morvelant.desktop", "Morvelant"}).title, "") << "an empty title is a title";

  auto request = notifyRequestFor(buildNotice(NotificationOptions{}, {"com.morvelant.desktop", std::nullopt}),
                                  {"com.morvelant.desktop", std::nullopt}, false);
  EXPECT_EQ(request.summary, "");
  EXPECT_EQ(request.body, "");
}

}  // namespace
}  // namespace mv::notification
