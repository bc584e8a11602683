/*
 * Tests resource handle tables. A table hands out distinct ids for shared resources, looks them up
 * by concrete type and closes each one at most once. HandleTables groups an app table with
 * per-window and per-web-view tables and searches them in order when closing by id.
 */
#include "bridge/core/handle_tables.h"

#include <gtest/gtest.h>

#include <set>

namespace mv::bridge {
namespace {

// Counts close() calls through a pointer, so the test can still see the count after the table has
// dropped the resource.
struct Counter final : Resource {
  explicit Counter(int* counter) : closes(counter) {}
  std::string_view typeName() const override { return "Counter"; }
  void close() override { ++*closes; }
  int* closes;
};
// A second resource type, used to show that a lookup by the wrong type fails.
struct Other final : Resource {
  std::string_view typeName() const override { return "Other"; }
};

TEST(HandleTable, TypedLookupAndCloseOnce) {
  HandleTable table;
  int closes = 0;
  auto id = table.add(std::make_shared<Counter>(&closes));
  EXPECT_TRUE(table.get<Counter>(id));
  // A lookup with the wrong type gives the same invalid-id text as an unknown id.
  auto wrongType = table.get<Other>(id);
  ASSERT_FALSE(wrongType);
  EXPECT_EQ(wrongType.error(), "The resource id " + std::to_string(id) + " is invalid.");
  EXPECT_TRUE(table.close(id));
  EXPECT_EQ(closes, 1);
  // close removes the entry, so a second close fails without calling close() again.
  auto again = table.close(id);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "The resource id " + std::to_string(id) + " is invalid.");
  EXPECT_EQ(closes, 1);
}

TEST(HandleTable, IdsAreDistinct) {
  HandleTable table;
  std::set<HandleId> ids;
  for (int i = 0; i < 1000; ++i) ids.insert(table.add(std::make_shared<Other>()));
  EXPECT_EQ(ids.size(), 1000u);
  EXPECT_EQ(table.size(), 1000u);
}

TEST(HandleTables, CloseLooksInWebviewThenWindowThenApp) {
  HandleTables tables;
  int closes = 0;
  auto inApp = tables.app().add(std::make_shared<Counter>(&closes));
  auto inWindow = tables.window("main")->add(std::make_shared<Counter>(&closes));
  auto inWebview = tables.webview("main")->add(std::make_shared<Counter>(&closes));
  for (auto id : {inWebview, inWindow, inApp}) EXPECT_TRUE(tables.close("main", "main", id));
  EXPECT_EQ(closes, 3);
  // The app handle was already closed through the search, so it is no longer found in any table.
  EXPECT_FALSE(tables.close("main", "main", inApp));

  // A handle of another web view is not reachable from this one.
  auto elsewhere = tables.webview("other")->add(std::make_shared<Counter>(&closes));
  EXPECT_EQ(tables.close("main", "main", elsewhere).error(), "The resource id " + std::to_string(elsewhere) + " is invalid.");
}

TEST(HandleTables, ClearAllReleasesWithoutClosing) {
  HandleTables tables;
  int closes = 0;
  auto object = std::make_shared<Counter>(&closes);
  std::weak_ptr<Counter> watch = object;
  tables.webview("main")->add(std::move(object));
  tables.app().add(std::make_shared<Counter>(&closes));
  // clearAll drops the tables' references, which frees the object, without calling close() on any
  // resource.
  tables.clearAll();
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(closes, 0);
  EXPECT_EQ(tables.app().size(), 0u);
}

}  // namespace
}  // namespace mv::bridge
