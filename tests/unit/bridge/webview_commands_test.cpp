/*
 * Tests the webview command layer. It covers argument parsing for sizes, positions and labels, and
 * the MainThreadLine that hands work to a main thread and waits for the result. It also runs the
 * webview command group against a host that has no native windows. MainLoop stands in for a real
 * main thread, with its own worker thread and task queue. The WebviewGroup fixture builds a
 * CommandGroup from a WebviewHost whose callbacks are test lambdas, then drives each command
 * through find and its handler and keeps the reply's JSON text.
 */
#include "bridge/commands/webview_commands.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace mv::bridge {
namespace {

TEST(WebviewArguments, SizesAndPositions) {
  struct Case {
    const char* json;
    const char* error;  // empty: parses
  };
  // A size must be an object with exactly one key, Physical or Logical. Physical values must be
  // non-negative integers, while Logical values may be fractional.
  const Case sizes[] = {
      {R"({"Physical": {"width": 800, "height": 600}})", ""},
      {R"({"Logical": {"width": 1.5, "height": 2}})", ""},
      {R"({"Physical": {"width": -1, "height": 1}})", "invalid value: integer `-1`, expected u32"},
      {R"({"Physical": {"width": 1.5, "height": 1}})", "invalid type: floating point `1.5`, expected u32"},
      {R"({"Logical": {"width": 1}})", "missing field `height`"},
      {R"({"Logical": [1, 2]})", "invalid type: sequence, expected a map with `width` and `height`"},
      {R"({"Inches": {"width": 1, "height": 1}})", "unknown variant `Inches`, expected `Physical` or `Logical`"},
      {R"({"Physical": {"width": 1, "height": 1}, "Logical": {"width": 1, "height": 1}})",
       "invalid type: map, expected a size as {\"Physical\": …} or {\"Logical\": …}"},
      {"800", "invalid type: integer `800`, expected a size as {\"Physical\": …} or {\"Logical\": …}"},
  };
  for (const auto& c : sizes) {
    const auto parsed = parseSizeArgument(Json::parse(c.json));
    // A successful parse maps to the empty string, so one comparison checks both outcomes.
    EXPECT_EQ(parsed ? "" : parsed.error(), c.error) << c.json;
  }
  // Physical coordinates are signed 32-bit, so -5 is accepted but 2147483648 overflows.
  const Case positions[] = {
      {R"({"Physical": {"x": -5, "y": 3}})", ""},
      {R"({"Logical": {"x": -0.5, "y": 3}})", ""},
      {R"({"Physical": {"x": 2147483648, "y": 0}})", "invalid value: integer `2147483648`, expected i32"},
      {R"({"Physical": {"width": 1, "height": 1}})", "missing field `x`"},
      {"null", "invalid type: null, expected a position as {\"Physical\": …} or {\"Logical\": …}"},
  };
  for (const auto& c : positions) {
    const auto parsed = parsePositionArgument(Json::parse(c.json));
    EXPECT_EQ(parsed ? "" : parsed.error(), c.error) << c.json;
  }

  const auto negative = parsePositionArgument(Json::parse(R"({"Physical": {"x": -5, "y": 3}})"));
  EXPECT_EQ(std::get<platform::PhysicalPosition>(*negative), (platform::PhysicalPosition{-5, 3}));
  // A physical position passes through toPhysical unchanged, whatever the scale.
  EXPECT_EQ(toPhysical(*negative, 2.0), (platform::PhysicalPosition{-5, 3}));
  // Points become pixels at the window's scale, rounded.
  const auto points = parsePositionArgument(Json::parse(R"({"Logical": {"x": 10.4, "y": -3}})"));
  // 10.4 × 2 = 20.8, which rounds to 21, and -3 × 2 = -6.
  EXPECT_EQ(toPhysical(*points, 2.0), (platform::PhysicalPosition{21, -6}));
  // Physical pixels become points at the window's scale; logical sizes pass unchanged.
  const auto physical = parseSizeArgument(Json::parse(R"({"Physical": {"width": 800, "height": 601}})"));
  // 800 / 2 = 400 and 601 / 2 = 300.5, so this conversion is not rounded.
  EXPECT_EQ(toLogical(*physical, 2.0).width, 400.0);
  EXPECT_EQ(toLogical(*physical, 2.0).height, 300.5);
  const auto logical = parseSizeArgument(Json::parse(R"({"Logical": {"width": 1.5, "height": 2}})"));
  EXPECT_EQ(toLogical(*logical, 2.0).width, 1.5);

  // The window keeps room for its menu bar (50 pixels at scale 2) around the web view's new size.
  const auto window = windowSizeFor(*physical, {1000, 750}, {1000, 700}, 2.0);
  EXPECT_EQ(window.width, 400.0);
  EXPECT_EQ(window.height, 325.5);
  // A web view not laid out yet (larger than its window) adds nothing.
  EXPECT_EQ(windowSizeFor(*logical, {10, 10}, {20, 20}, 1.0).height, 2.0);
}

TEST(WebviewArguments, LabelResolution) {
  const std::vector<std::string> existing{"main", "second"};
  struct Case {
    std::optional<std::string> label;
    std::string caller;
    const char* want;  // the label, or the error
  };
  const Case cases[] = {
      {std::nullopt, "main", "main"},
      {std::string(), "second", "second"},
      {std::string("second"), "main", "second"},
      {std::string("third"), "main", "webview not found"},
      // The caller's own web view closed meanwhile.
      {std::nullopt, "gone", "webview not found"},
  };
  for (const auto& c : cases) {
    // An absent or empty label falls back to the caller's own label. Whichever label results must
    // be in the existing list.
    const auto resolved = resolveWebviewLabel(c.label, c.caller, existing);
    EXPECT_EQ(resolved ? *resolved : resolved.error(), c.want) << c.label.value_or("(absent)") << " from " << c.caller;
  }
}

// A main thread of its own: runs posted tasks in order until told to stop.
class MainLoop {
 public:
  // thread_ is declared last, so the mutex, condition variable and queue exist before run starts
  // on the new thread.
  MainLoop() : thread_([this] { run(); }) {}
  // stop_ is set under the lock before notifying, so the worker cannot miss the wakeup. Tasks
  // still queued at that point are dropped without running.
  ~MainLoop() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  void post(std::function<void()> task) {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    wake_.notify_all();
  }
  // This lets the line tell whether the caller is already on the loop's thread.
  bool here() const { return std::this_thread::get_id() == thread_.get_id(); }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    while (true) {
      // The predicate makes spurious wakeups loop back into the wait.
      wake_.wait(lock, [this] { return stop_ || !tasks_.empty(); });
      if (stop_) return;
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      // The lock is released while the task runs, so a task can post further tasks without
      // deadlocking on mutex_.
      lock.unlock();
      task();
      lock.lock();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stop_ = false;
  std::thread thread_;
};

TEST(MainThreadLine, RunsTasksOnTheMainThreadAndNeverWaitsForever) {
  MainLoop loop;
  MainThreadLine line([&loop](std::function<void()> task) { loop.post(std::move(task)); },
                      [&loop] { return loop.here(); });
  // The lambda reports whether it ran on the loop's thread, so a true answer shows the call was
  // posted rather than run in place.
  auto answer = line.call([&loop]() -> Result<Json> { return Json(loop.here()); });
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, Json(true));
  auto failed = line.call([]() -> Result<Json> { return fail("no such thing"); });
  EXPECT_EQ(failed.error(), "no such thing");

  // Already on the main thread: in place, not posted behind itself.
  std::promise<Result<Json>> nested;
  // This task calls line.call from inside the loop. Because here() is true it must run in place;
  // if it were queued, it would wait on a task behind itself and never finish.
  loop.post([&] { nested.set_value(line.call([]() -> Result<Json> { return Json(7); })); });
  EXPECT_EQ(*nested.get_future().get(), Json(7));

  // A loop that drops the task unrun.
  MainThreadLine dropping([](std::function<void()>) {}, [] { return false; });
  // The poster throws the task away without running it, and call returns this error instead of
  // waiting.
  EXPECT_EQ(dropping.call([]() -> Result<Json> { return Json(1); }).error(), "failed to receive message");

  // A loop that has ended keeps the task but never runs it: closing lets the waiting call go.
  std::vector<std::function<void()>> kept;
  std::mutex keptMutex;
  // This poster keeps the task alive but never runs it, so only close can release the waiting
  // call.
  MainThreadLine ended(
      [&](std::function<void()> task) {
        std::lock_guard lock(keptMutex);
        kept.push_back(std::move(task));
      },
      [] { return false; });
  std::thread waiting(
      [&] { EXPECT_EQ(ended.call([]() -> Result<Json> { return Json(1); }).error(), "failed to receive message"); });
  // Spin until the waiting thread has posted its task, so close happens while the call is blocked.
  while (true) {
    std::lock_guard lock(keptMutex);
    if (!kept.empty()) break;
  }
  ended.close();
  waiting.join();
  // Once the line is closed, call fails straight away.
  EXPECT_EQ(ended.call([]() -> Result<Json> { return Json(1); }).error(), "failed to receive message");
  std::lock_guard lock(keptMutex);
  EXPECT_EQ(kept.size(), 1u);  // the closed line posts nothing more
}

// The group where no native window exists: the checks before and around the main thread's step.
class WebviewGroup : public ::testing::Test {
 protected:
  // The host lists two labels but returns no native window for either. createWindow records every
  // spec and rejects "main" as a duplicate.
  WebviewGroup() {
    WebviewHost host;
    host.labels = [] { return std::vector<std::string>{"main", "gone"}; };
    host.window = [](const std::string&) -> platform::Window* { return nullptr; };
    host.createWindow = [this](const WindowSpec& spec) -> Status {
      created.push_back(spec);
      if (spec.label == "main") return fail("a webview with label `main` already exists");
      return {};
    };
    // The poster runs each task in place and reports being on the main thread, so every handler
    // finishes within run.
    group = std::make_unique<CommandGroup>(webviewCommandGroup(
        std::move(host), MainThreadLine([](std::function<void()> t) { t(); }, [] { return true; })));
  }

  // The reply's JSON text.
  std::string run(const std::string& command, Json args, std::string caller = "main") {
    CommandCall call;
    call.command = "plugin:webview|" + command;
    call.group = "webview";
    call.name = command;
    call.body = std::move(args);
    call.webviewLabel = std::move(caller);
    std::string text;
    // Commands are looked up by bare name; the prefixed command string is only carried in the
    // call.
    const auto* entry = group->find(command);
    if (entry == nullptr) return "(no such command)";
    // The responder keeps only the reply's json field, so success and error replies are both
    // compared as text.
    entry->handler(call, Responder([&text](CommandReply reply) { text = reply.json; }));
    return text;
  }

  std::unique_ptr<CommandGroup> group;
  std::vector<WindowSpec> created;
};

TEST_F(WebviewGroup, ChecksAndTexts) {
  struct Case {
    const char* command;
    const char* args;
    const char* reply;
  };
  // Arguments are validated before the window lookup. A bad value reports its parse error, while a
  // valid one, including a null colour, reaches the lookup and fails with "webview not found".
  const Case cases[] = {
      {"get_all_webviews", "{}", R"([{"window_label":"main","label":"main"},{"window_label":"gone","label":"gone"}])"},
      // The label is checked before any other argument.
      {"set_webview_zoom", R"({"label": "nope", "value": "x"})", R"("webview not found")"},
      {"set_webview_zoom", R"({"value": "x"})",
       R"("invalid args `value` for command `set_webview_zoom`: invalid type: string \"x\", expected f64")"},
      {"set_webview_size", R"({"value": {"Logical": {"width": 1}}})",
       R"("invalid args `value` for command `set_webview_size`: missing field `height`")"},
      {"set_webview_background_color", R"({"value": "red"})",
       R"("invalid args `value` for command `set_webview_background_color`: invalid type: string \"red\", expected \"#rrggbb\", \"#rrggbbaa\" or an array of 3 or 4 bytes")"},
      {"webview_size", R"({"label": 5})",
       R"("invalid args `label` for command `webview_size`: invalid type: integer `5`, expected a string")"},
      // Listed, but its window went away before the main thread's step.
      {"webview_size", R"({"label": "gone"})", R"("webview not found")"},
      {"set_webview_background_color", R"({"value": null})", R"("webview not found")"},
      {"reparent", R"({"window": "other"})", R"("window not found")"},
      {"reparent", R"({"label": "nope", "window": "other"})", R"("webview not found")"},
      {"create_webview", "{}", R"("child webviews are not available in this build")"},
      {"create_webview_window", R"({"options": []})",
       R"("invalid args `options` for command `create_webview_window`: invalid window configuration: expected an object")"},
      {"create_webview_window", R"({"options": {}})", R"("a webview with label `main` already exists")"},
      {"create_webview_window", R"({"options": {"label": "second", "width": 320}})", "null"},
  };
  // Every case runs against the same fixture, so created builds up across cases.
  for (const auto& c : cases) EXPECT_EQ(run(c.command, Json::parse(c.args)), c.reply) << c.command << " " << c.args;
  // Two specs reach createWindow: the empty options, which default to the label "main" and are
  // rejected, and "second". The malformed options never get that far.
  ASSERT_EQ(created.size(), 2u);
  EXPECT_EQ(created[1].label, "second");
  EXPECT_EQ(created[1].width, 320);
}

}  // namespace
}  // namespace mv::bridge
