/*
 * Tests how platform window events become bus events. emitWindowEvent serializes each event into
 * its payload shape and emits it for a window label, and closeRequested emits the close event and
 * reports whether the close is vetoed. The fixture's bus is backed by a FakePage and records each
 * delivery of the listened events as "name payload".
 */
#include "bridge/core/window_events.h"

#include <gtest/gtest.h>

#include "fake_page.h"

namespace mv::bridge {
namespace {

class WindowEvents : public ::testing::Test {
 protected:
  std::shared_ptr<testing::FakePage> page = std::make_shared<testing::FakePage>();
  EventBus bus{page};
  std::vector<std::string> heard;
  void SetUp() override {
    for (auto name : {shell_event::kResize, shell_event::kDragDrop, shell_event::kDragEnter,
                      shell_event::kCloseRequested, shell_event::kWindowCreated})
      bus.listen(std::string(name), EmitTarget::any(), [this](const Event& e) { heard.push_back(e.name + " " + e.payload); });
  }
};

TEST_F(WindowEvents, PayloadShapes) {
  EXPECT_TRUE(emitWindowEvent(bus, "main", platform::WindowResized{{1280, 800}}));
  EXPECT_TRUE(emitWindowEvent(bus, "main", platform::FileDragDrop{{"/tmp/a b", "/x"}, {120.7, 33.2}}));
  EXPECT_TRUE(emitWindowEvent(bus, "main", platform::WindowCreated{}));
  // The drop position 120.7, 33.2 comes out as 120.0, 33.0, so the fractional parts are dropped.
  // WindowCreated carries the window label as its payload.
  EXPECT_EQ(heard, (std::vector<std::string>{
                       "hearth://resize {\"width\":1280,\"height\":800}",
                       "hearth://drag-drop {\"paths\":[\"/tmp/a b\",\"/x\"],\"position\":{\"x\":120.0,\"y\":33.0}}",
                       "hearth://window-created {\"label\":\"main\"}"}));
}

TEST_F(WindowEvents, InvalidPathFailsAndDeliversNothing) {
  // The whole event fails when any path is not valid UTF-8, even though the first path is fine.
  auto status = emitWindowEvent(bus, "main", platform::FileDragEnter{{"/ok", "/bad\xff"}, {1, 2}});
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "path contains invalid UTF-8 characters");
  EXPECT_TRUE(heard.empty());
}

TEST_F(WindowEvents, CloseVetoOnlyForWindowScopedPageListeners) {
  // Only the bus listener exists, so there is no veto, yet the event is still delivered with a
  // null payload.
  EXPECT_FALSE(closeRequested(bus, "main"));
  EXPECT_EQ(heard, (std::vector<std::string>{"hearth://close-requested null"}));
  // A page listener that targets any window does not veto.
  bus.recordPageListener("main", "hearth://close-requested", bus.nextId(), EmitTarget::any());
  EXPECT_FALSE(closeRequested(bus, "main"));
  bus.recordPageListener("main", "hearth://close-requested", bus.nextId(), EmitTarget::window("main"));
  // A page listener scoped to "main" vetoes that window's close and no other's.
  EXPECT_TRUE(closeRequested(bus, "main"));
  EXPECT_FALSE(closeRequested(bus, "other"));
}

}  // namespace
}  // namespace mv::bridge
