#include "sketvane/editor_host.hpp"

#include <algorithm>
#include <mutex>

#include "base/log.hpp"

#include "sketvane/control_bridge.hpp"
#include "sketvane/host_services.hpp"
#include "ui/editor_app.hpp"

namespace sketvane::app {

namespace {

// Whether a test asked this instance to hold its copies back: it then
// reopened a dead instance's copies and writes none of its own.
bool holds_copies(const std::optional<RecoveryState>& state, const platform::Environment& env) {
  if (!state || (state->adopted.empty() && state->pending.empty())) return false;
  if (env.variable(kHoldCopiesVariable) != "1") return false;
  base::logger("sketvane")->warn("recovery: writing no copies of this instance, as {} asks", kHoldCopiesVariable);
  return true;
}

}  // namespace

EditorHost::EditorHost(std::shared_ptr<ControlQueue> queue, std::shared_ptr<UiContextSlot> ui_context,
                       std::shared_ptr<RecoveryStateSlot> recovery, ui::WakeUp wake,
                       const platform::Environment& env, std::shared_ptr<const AppServices> host,
                       std::function<bool()> terminating)
    : queue_(std::move(queue)),
      ui_context_(std::move(ui_context)),
      recovery_(std::move(recovery)),
      wake_(std::move(wake)),
      env_(env),
      host_(std::move(host)),
      terminating_(std::move(terminating)) {}

void EditorHost::before_frame(ui::FrameContext& frame) {
  if (ending_) return;
  if (terminating_ && terminating_()) {
    // No question about unsaved work: nobody is there to answer it. The
    // work stays in the recovery copies, which the exit writes.
    base::logger("sketvane")->info("ending on the system's request; unsaved work stays in the recovery copies");
    ending_ = true;
    if (frame.close_window) frame.close_window();
    return;
  }
  {
    std::lock_guard lock(ui_context_->mutex);
    if (!ui_context_->request_repaint) ui_context_->request_repaint = wake_;
  }
  if (auto borrow = ui::AppBorrow::take()) {
    ui::EditorApp& app = borrow->app();
    take_control_requests(*queue_, app.control_state.held);
    app.on_window_close_request(frame);
    std::string title = app.main_window_title();
    if (title != window_title_) {
      if (frame.set_title) frame.set_title(title);
      window_title_ = std::move(title);
    }
  }
  const double t = frame.time;
  if (auto borrow = ui::AppBorrow::take()) {
    std::pair<bool, double> wake{false, 0.0};
    {
      std::lock_guard lock(recovery_->mutex);
      if (!holds_copies_) holds_copies_ = holds_copies(recovery_->state, env_);
      if (recovery_->state && !*holds_copies_) wake = recovery_tick(*recovery_->state, borrow->app().engine, t);
    }
    if (wake.first && frame.request_repaint) frame.request_repaint(wake.second);
  }
}

void EditorHost::update(ui::FrameContext& frame) {
  if (ending_) return;
  auto borrow = ui::AppBorrow::take();
  if (!borrow) return;
  ui::EditorApp& app = borrow->app();
  ui::run_guarded(app, frame, [&] { app.update(frame); });
}

void EditorHost::on_exit() {
  if (auto borrow = ui::AppBorrow::take()) {
    host_->save_prefs_at_exit(borrow->app().engine.prefs, env_);
    borrow->app().control_state.held.clear();
    // Ended by the system with unsaved work, the copies stay for the next
    // start; with none the end is a quit's.
    const auto& tabs = borrow->app().engine.tabs;
    if (ending_ && std::any_of(tabs.begin(), tabs.end(), [](const engine::OpenDoc& tab) { return tab_needs_copy(tab); })) {
      keep_recovery(*recovery_, borrow->app().engine, !holds_copies_.value_or(false));
      return;
    }
  }
  finish_recovery(*recovery_);
}

}  // namespace sketvane::app
