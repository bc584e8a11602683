/*
 * Runs a task on the main thread for callers on other threads and blocks until the task answers.
 * Each call pairs a Delivery, which holds the answer, with a Ticket that travels inside the posted
 * function. All calls share one State, whose mutex and condition variable guard every answer and
 * the closed flag.
 */
#include "bridge/commands/main_thread_line.h"

#include <optional>
#include <utility>

namespace mv::bridge {

namespace {
constexpr const char* kLostReply = "failed to receive message";
}

MainThreadLine::MainThreadLine(Post postToMain, std::function<bool()> onMainThread)
    : state_(std::make_shared<State>()) {
  state_->post = std::move(postToMain);
  state_->onMainThread = std::move(onMainThread);
}

Result<Json> MainThreadLine::call(std::function<Result<Json>()> task) const {
  // On the main thread the task runs in place, because waiting there would block the very thread
  // that must run it.
  if (state_->onMainThread()) return task();

  // One call's answer, filled under the line's mutex.
  struct Delivery {
    std::shared_ptr<State> state;
    std::optional<Result<Json>> answer;
    void give(Result<Json> value) {
      std::lock_guard lock(state->mutex);
      // Only the first answer counts, so the Ticket's destructor, which always gives the
      // lost-reply error, cannot overwrite a real result.
      if (!answer) answer.emplace(std::move(value));
      state->answered.notify_all();
    }
  };
  // Travels with the posted task; a task destroyed unrun still answers.
  struct Ticket {
    std::shared_ptr<Delivery> delivery;
    std::function<Result<Json>()> task;
    ~Ticket() { delivery->give(fail(kLostReply)); }
  };
  auto delivery = std::make_shared<Delivery>();
  delivery->state = state_;
  {
    std::lock_guard lock(state_->mutex);
    // A closed line fails at once without posting.
    if (state_->closed) return fail(kLostReply);
  }
  auto ticket = std::make_shared<Ticket>();
  ticket->delivery = delivery;
  ticket->task = std::move(task);
  state_->post([ticket = std::move(ticket)] { ticket->delivery->give(ticket->task()); });
  std::unique_lock lock(state_->mutex);
  // Waking on closed as well as on an answer lets close() release callers whose task will never
  // run.
  state_->answered.wait(lock, [&] { return delivery->answer.has_value() || state_->closed; });
  if (!delivery->answer) return fail(kLostReply);
  return std::move(*delivery->answer);
}

void MainThreadLine::close() const {
  std::lock_guard lock(state_->mutex);
  state_->closed = true;
  state_->answered.notify_all();
}

}  // namespace mv::bridge
