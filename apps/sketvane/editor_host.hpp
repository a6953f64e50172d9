#pragma once

// The record the window shell drives: before every frame it lets control
// requests in, handles a close request, keeps the window title and runs the
// recovery tick; every frame it runs the editor under a panic guard; at
// the end it saves the preferences and shuts recovery down. The editor
// itself lives in the UI thread's application slot and is borrowed for
// each call.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/folders.hpp"
#include "sketvane/control_server.hpp"
#include "sketvane/host_services.hpp"
#include "sketvane/online_files.hpp"
#include "sketvane/recovery.hpp"
#include "ui/window_shell.hpp"

namespace sketvane::app {

class EditorHost : public ui::WindowHooks {
 public:
  // `terminating` tells whether the system asked the editor to end
  // (SIGTERM); the next frame then ends it without asking anything and
  // keeps the recovery copies.
  EditorHost(std::shared_ptr<ControlQueue> queue, std::shared_ptr<UiContextSlot> ui_context,
             std::shared_ptr<RecoveryStateSlot> recovery, ui::WakeUp wake, const platform::Environment& env,
             std::shared_ptr<const AppServices> host, std::function<bool()> terminating = {});

  void before_frame(ui::FrameContext& frame) override;
  void update(ui::FrameContext& frame) override;
  void on_exit() override;

  const std::string& window_title() const { return window_title_; }

 private:
  std::string window_title_;
  std::shared_ptr<ControlQueue> queue_;
  std::shared_ptr<UiContextSlot> ui_context_;
  std::shared_ptr<RecoveryStateSlot> recovery_;
  ui::WakeUp wake_;
  const platform::Environment& env_;
  std::shared_ptr<const AppServices> host_;
  // Decided at the first recovery tick.
  std::optional<bool> holds_copies_;
  std::function<bool()> terminating_;
  // The system's request was taken: the loop is ending.
  bool ending_ = false;
};

// Set to "1" (tests only), an editor that reopened a dead instance's copies
// at start writes no copies of its own and lets none of the dead ones go,
// so that a test can kill it at the moment between the two.
inline constexpr const char* kHoldCopiesVariable = "SKETVANE_TEST_HOLD_RECOVERY_COPIES";

// Answers the held control requests that no method of this build serves:
// "unknown method `<name>`".
void answer_unserved_requests(std::vector<ControlRequestPtr>& held);

}  // namespace sketvane::app
