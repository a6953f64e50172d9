/*
 * Runs the player over the whole editor window and turns one UI frame's keys and bar clicks into
 * toggles or the end of the presentation. The player's state is moved out of the app at the start
 * and moved back as the last step; leaving it out is what ends the presentation. Key presses are
 * gathered before the player runs but judged after it, since only then is it known which keys it
 * took. The options are copied to the app before the end is decided, so they outlast the
 * presentation.
 */
#include "ui/present/present_mode.hpp"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "engine/devmode/inspect_layer.hpp"
#include "ui/comments/comment_thread.hpp"
#include "ui/comments/comments_state.hpp"
#include "ui/dev_mode/copy_values.hpp"
#include "ui/dev_mode/inspect_panel.hpp"
#include "ui/editor_app.hpp"
#include "ui/present/present_view.hpp"
#include "ui/shortcuts/toolkit_input.hpp"
#include "ui/translate.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/escape_levels.hpp"
#include "ui/widgets/labels.hpp"

namespace sketvane::ui {

namespace json = base::json;

PresentKeyActions present_key_actions(const PresentKeys& keys) {
  PresentKeyActions out;
  // Set before the focus test, so Escape gets through while a widget has focus but C and F do not.
  out.end = keys.escape;
  if (keys.widget_has_focus) return out;
  for (const PresentKeys::Press& p : keys.presses) {
    if (p.ctrl || p.cmd) continue;
    // The player never saw a Shift+C; any other key it took is its own.
    const bool withheld = is_shift_c(p.key, p.shift, p.ctrl, p.cmd);
    // A withheld Shift+C skips this test: the player can have taken only a plain C of the same
    // name.
    if (!withheld && std::ranges::find(keys.taken, p.key) != keys.taken.end()) continue;
    // Set, not flipped, so C and Shift+C in one UI frame still toggle once. The next line does
    // flip, so two presses of F cancel out; it does not look at Shift, so Shift+F works too.
    if (p.key == "C") out.toggle_comments = true;
    if (p.key == "F") out.toggle_full_screen = !out.toggle_full_screen;
  }
  return out;
}

namespace {

// The inspect pane: the inspected layer's sections, else a hint.
void inspect_pane(EditorApp& app, const PresentState& state, const UiTokens& tokens) {
  ImGui::BeginChild("present_inspect_scroll");
  const doc::Document* d = state.shown_document.get();
  // Looked up anew each UI frame: if the inspected layer is not in the document shown, this is
  // null and the hint appears.
  const doc::Node* layer = d && state.inspected ? d->node(*state.inspected) : nullptr;
  if (!layer) {
    (void)section_header(tr("Inspect"), false, {});
    ImGui::PushStyleColor(ImGuiCol_Text, tokens.text_secondary);
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + 16);
    // The cursor already stands 16 points in, so 280 less 32 leaves a text width of 248 and the
    // same margin on the right.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 280 - 32);
    ImGui::TextUnformatted(tr("Hover a layer to see its properties").data());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
  } else {
    (void)section_header(layer->name, false, {});
    const auto format = static_cast<engine::ColorFormat>(dev_mode::color_format(widget_memory(ImGui::GetCurrentContext())));
    for (const engine::InspectSection& section : engine::inspect_layer(*d, *state.inspected, format)) {
      dev_mode::inspect_section_view(app, section);
    }
  }
  ImGui::EndChild();
}

}  // namespace

bool present_mode_frame(EditorApp& app, FrameContext& frame) {
  if (!app.ui.presenting) return false;
  const double now = frame.time;
  // From here until the state is put back, app.ui.presenting is empty, and code called in between
  // must get the state as an argument. The reset is needed because an optional still holds a value
  // after being moved from.
  PresentState state = std::move(*app.ui.presenting);
  app.ui.presenting.reset();
  const UiTokens& tokens = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
  // An infinite wait means no repaint is due and is dropped; a time already past becomes 0.
  auto repaint = [&frame](double s) {
    if (frame.request_repaint && std::isfinite(s)) frame.request_repaint(std::max(s, 0.0));
  };
  // Made at the first presented UI frame and kept in the app, so its thread and waiting jobs carry
  // over to later UI frames.
  if (!app.present_pictures) app.present_pictures = std::make_shared<PresentPictures>(app.host.wake);

  // Polled before the player runs, so that controller input can be answered in the same UI frame.
  poll_gamepad(app, state, SDL_GetKeyboardFocus() != nullptr, repaint);

  const ImGuiIO& io = ImGui::GetIO();
  const bool widget_focus = io.WantTextInput || (ImGui::GetActiveID() != 0 && io.WantCaptureKeyboard);
  PresentKeys keys;
  keys.widget_has_focus = widget_focus;
  // Escape steps out one level at a time here too: with a thread window or
  // a menu open over the player, the press closes that and the
  // presentation goes on; only a press nothing open takes ends it.
  begin_escape_frame(false);
  keys.escape = ImGui::IsKeyPressed(SDL_SCANCODE_ESCAPE, false);
  // Kept in a local until the keys are judged, because PresentKeys::Press holds views of the key
  // names, not copies.
  const std::vector<InputEvent> events = collect_input_events(io, false);
  for (const InputEvent& e : events) {
    // Repeats are skipped, or holding F would keep switching full screen.
    if (e.kind != InputEvent::Kind::Key || e.press.repeat) continue;
    keys.presses.push_back({e.press.key, e.press.modifiers.ctrl, e.press.modifiers.mac_cmd, e.press.modifiers.shift});
  }

  ImGuiViewport* vp = ImGui::GetMainViewport();
  const Rect window{vp->Pos.x, vp->Pos.y, vp->Pos.x + vp->Size.x, vp->Pos.y + vp->Size.y};
  std::uint8_t action = kBarNone;
  ImGui::SetNextWindowPos(vp->Pos);
  ImGui::SetNextWindowSize(vp->Size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::Begin("##sketvane_present", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoBackground |
                   ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoScrollbar);
  // The three styles are meant for this window alone; popped right after Begin, they do not reach
  // the windows and panes inside it.
  ImGui::PopStyleVar(3);
  Rect player = window;
  if (state.inspect) {
    const Rect pane{window.max_x - 280, window.min_y, window.max_x, window.max_y};
    // The player gives up the pane's 280 points: a window 1280 wide leaves it 1000.
    player.max_x = pane.min_x;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled({pane.min_x, pane.min_y}, {pane.max_x, pane.max_y}, tokens.bg_panel);
    dl->AddRect({pane.min_x, pane.min_y}, {pane.max_x, pane.max_y}, tokens.border, 0, 0, 1.0f);
    ImGui::SetCursorScreenPos({pane.min_x + 1, pane.min_y + 1});
    ImGui::PushID("present_inspect");
    // 278 wide and 2 less in height, so the border drawn around the pane stays visible on all
    // sides.
    ImGui::BeginChild("pane", {278, pane.max_y - pane.min_y - 2}, false, ImGuiWindowFlags_NoBackground);
    inspect_pane(app, state, tokens);
    ImGui::EndChild();
    ImGui::PopID();
  }
  PresentViewOptions options;
  options.keys_to_player = !widget_focus;
  options.withhold_shift_c = true;
  const PresentViewResult shown = present_view(state, *app.present_pictures, player, now, options, tokens, repaint);
  if (shown.action != kBarNone) action = shown.action;
  // The comment pins of the frame on screen, and the open thread beside
  // its pin, where the stage last drew it.
  if (state.show_comments && state.shown_layout) {
    // Read after present_view, so the pins use the layout of the picture just drawn and do not
    // trail behind while it scrolls or zooms.
    const ShownLayout& at = *state.shown_layout;
    present_comment_pins(app, at.frame,
                         PresentPinView{.origin = {at.offset_x, at.offset_y},
                                        .scale = static_cast<float>(at.zoom),
                                        .visible = at.rect,
                                        .page_origin = std::array<double, 2>{at.origin_x, at.origin_y},
                                        .screen = player});
  } else if (app.ui.comments.open_thread) {
    // No pins, so no thread beside one: it does not come back with them.
    close_thread(app.ui.comments);
  }
  ImGui::End();

  std::vector<std::string_view> taken(shown.consumed_keys.begin(), shown.consumed_keys.end());
  keys.taken = taken;
  const PresentKeyActions key_actions = present_key_actions(keys);
  // A key wins over a bar click made in the same UI frame, since there is only one action.
  if (key_actions.toggle_comments) action = kBarComments;
  if (key_actions.toggle_full_screen && app.window_system) {
    const std::uint64_t id = app.current_window.value_or(0);
    app.window_system->set_fullscreen(id, !app.window_system->fullscreen(id));
  }
  if (action == kBarComments) state.show_comments = !state.show_comments;
  if (action == kBarInspect) state.inspect = !state.inspect;

  deliver_player_requests(app, state);
  PresentOptions& o = app.ui.present_options;
  o.device_frame = state.device_frame;
  o.comments = state.show_comments;
  o.hotspot_hints = state.hotspot_hints;
  o.inspect = state.inspect;
  o.scale = state.zoom_mode;
  if (action == kBarFixed || action == kBarResponsive) {
    (void)app.run_command("proto.settings",
                          json::Value(json::Object{{"responsive", json::Value(action == kBarResponsive)}}));
  }
  // Returns without putting the state back, which ends the presentation. The result is still true,
  // because the player has already drawn this UI frame.
  if (action == kBarClose || key_actions.end) return true;
  app.ui.presenting = std::move(state);
  return true;
}

}  // namespace sketvane::ui
