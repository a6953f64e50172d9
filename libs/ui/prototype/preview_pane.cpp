/*
 * Plays the active document's prototype in a floating window and decides which key presses belong
 * to it. For each window frame preview_pane takes the pane's state out of the app, gives the
 * player the tab's current document, follows the selection, draws, and puts the state back unless
 * the pane closes. Drawing also records the stage rectangle, which withhold_preview_keys later
 * tests the pointer against. Both use the same typing test, so keys are not held back from the
 * editor while the player is told to ignore them.
 */
#include "ui/prototype/preview_pane.hpp"

#include <SDL.h>
#include <imgui.h>

#include <cmath>

#include "doc/tree/tree.hpp"
#include "ui/editor_app.hpp"
#include "ui/present/present_actions.hpp"
#include "ui/present/present_input.hpp"
#include "ui/present/present_view.hpp"
#include "ui/translate.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {

namespace json = base::json;

// The 336 is the 320 of the window's first width plus a margin of 16 on the right.
PanePosition preview_pane_position(const Rect& canvas) { return {canvas.max_x - 336.0f, canvas.min_y + 16.0f}; }

bool follow_preview_selection(PreviewPane& pane, const doc::Document& document,
                              const std::optional<doc::NodeId>& first_selected, double now) {
  if (!first_selected) return false;
  const std::optional<doc::NodeId> frame = doc::top_level_frame(document, *first_selected);
  if (!frame) return false;
  // The pane remembers the path of the selection it followed last; its
  // top-level frame is the frame followed.
  std::optional<doc::NodeId> followed;
  if (pane.selection_path && !pane.selection_path->empty()) {
    // Looked up afresh in the current document, so a remembered layer that has moved to another
    // frame counts with its new one.
    followed = doc::top_level_frame(document, pane.selection_path->front());
  }
  if (followed == frame) return false;
  // Stored before the test for the shown frame. Otherwise a frame that is already showing would
  // not count as followed, and the pane would be pulled back to it after the user plays on
  // elsewhere.
  pane.selection_path = std::vector<doc::NodeId>{*frame};
  if (pane.player.current_frame == *frame) return false;
  navigate_to_frame(pane.player, *frame, 0, 0, 0, {}, now, false, false);
  return true;
}

namespace {

// Keys reach the pane's player while nothing takes typing.
bool pane_takes_keys(const engine::OpenDoc& tab) { return !ImGui::GetIO().WantTextInput && !tab.edit.text_edit; }

}  // namespace

void withhold_preview_keys(const EditorApp& app, std::vector<InputEvent>& events) {
  // The stage is empty until the pane has been drawn once, and until then the editor keeps all
  // keys.
  if (!app.ui.preview || !app.ui.preview->stage) return;
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab || tab->id != app.ui.preview->tab || !pane_takes_keys(*tab)) return;
  const ImVec2 m = ImGui::GetIO().MousePos;
  // An open popup keeps the keys with the editor even when the pointer is over the stage.
  if (!app.ui.preview->stage->contains(m.x, m.y) || ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)) return;
  const PresentState& player = app.ui.preview->player;
  // Only key presses the player claims are removed; other events and unclaimed keys stay, in their
  // order.
  std::erase_if(events, [&](const InputEvent& e) {
    return e.kind == InputEvent::Kind::Key && pane_player_claims_key(player, player_key_press(e.press), e.press.repeat);
  });
}

void preview_pane(EditorApp& app, const Rect& canvas) {
  if (!app.ui.preview) return;
  PreviewPane pane = std::move(*app.ui.preview);
  // From here on the app holds no preview, so any return before the pane is stored again closes
  // it.
  app.ui.preview.reset();
  const engine::OpenDoc* tab = app.engine.active_tab();
  // Another document, or none: the preview closes.
  if (!tab || tab->id != pane.tab) return;
  const double now = ImGui::GetTime();
  // Comes before following the selection, so that the player and the selection are judged against
  // the same document.
  present_set_document(pane.player, tab->document.shared(), now);
  (void)follow_preview_selection(pane, *tab->document,
                                 tab->selection.empty() ? std::nullopt : std::optional(tab->selection.front()), now);
  auto repaint = [&app](double s) {
    // Skips delays that are infinite or not a number, and raises negative ones to 0.
    if (app.frame_repaint && std::isfinite(s)) app.frame_repaint(std::max(s, 0.0));
  };
  poll_gamepad(app, pane.player, SDL_GetKeyboardFocus() != nullptr, repaint);
  if (!app.present_pictures) app.present_pictures = std::make_shared<PresentPictures>(app.host.wake);

  const PanePosition at = preview_pane_position(canvas);
  ImGui::SetNextWindowPos({at.x, at.y}, ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize({320, 600}, ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSizeConstraints({220, 260}, {FLT_MAX, FLT_MAX});
  // ImGui takes the window's identity from the part after ###, so a change of language alters the
  // title without making a new window.
  const std::string title = std::string(tr("Prototype preview")) + "###proto_preview_pane";
  std::uint8_t request = kBarNone;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
  if (ImGui::Begin(title.c_str(), nullptr, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoScrollbar |
                                               ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoSavedSettings)) {
    const ImVec2 min = ImGui::GetWindowContentRegionMin(), max = ImGui::GetWindowContentRegionMax();
    const ImVec2 pos = ImGui::GetWindowPos();
    const Rect inner{pos.x + min.x, pos.y + min.y, pos.x + max.x, pos.y + max.y};
    const UiTokens& tokens = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
    PresentViewOptions options;
    options.bar_height = 36;
    options.padding = 12;
    options.corner_radius = ImGui::GetStyle().WindowRounding;
    options.pane = true;
    options.keys_to_player = pane_takes_keys(*tab);
    // Leaves out the 36-point bar at the top: with the pointer there, keys still go to the editor.
    pane.stage = Rect{inner.min_x, inner.min_y + options.bar_height, inner.max_x, inner.max_y};
    request = present_view(pane.player, *app.present_pictures, inner, now, options, tokens, repaint).action;
  }
  // ImGui requires End even when Begin returns false, as it may for a fully hidden window; the
  // request then stays kBarNone.
  ImGui::End();
  ImGui::PopStyleVar();
  // Runs before the close test, so what the player asked for in this frame still arrives when the
  // pane closes.
  deliver_player_requests(app, pane.player);
  if (request == kBarClose) return;
  // Copied out before the move, after which the pane must not be read.
  const doc::NodeId shown = pane.player.current_frame;
  app.ui.preview = std::move(pane);
  if (request == kBarPresent) {
    (void)app.run_command("proto.present", json::Value(json::Object{{"start", json::Value(shown)}}));
  }
}

}  // namespace sketvane::ui
