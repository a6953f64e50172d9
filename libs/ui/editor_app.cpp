#include "ui/dialogs/dialog_host.hpp"
#include "ui/dialogs/themed_window.hpp"
#include "ui/editor_app.hpp"
#include "ui/present/present_mode.hpp"
#include "ui/present/present_pictures.hpp"
#include "ui/prototype/preview_pane.hpp"
#include "ui/comments/comment_navigation.hpp"
#include "ui/comments/comment_pins.hpp"
#include "ui/comments/comment_thread.hpp"

#include "ui/branch_ui/canvas_banners.hpp"
#include "ui/dev_mode/compare_window.hpp"
#include "ui/dev_mode/focus_bar.hpp"
#include "ui/colorpicker/picker_window.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <chrono>
#include <exception>

#include "base/log.hpp"
#include "doc/tree/geometry.hpp"
#include "engine/canvas/tool_overlay.hpp"
#include "engine/cmd/pointer_tools.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/branch_sync.hpp"
#include "engine/core/pointer_state.hpp"
#include "engine/core/server_requests.hpp"
#include "engine/core/view_math.hpp"
#include "engine/live/live.hpp"
#include "engine/shapebuilder/shape_builder.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/a11y/focus_imgui.hpp"
#include "ui/canvas/canvas_editor_hooks.hpp"
#include "ui/canvas/canvas_panel.hpp"
#include "ui/canvas/view_state.hpp"
#include "ui/control/control_frame.hpp"
#include "ui/control/ui_settings.hpp"
#include "ui/dialog_runner.hpp"
#include "ui/editor_services.hpp"
#include "ui/guides/guides_panel.hpp"
#include "ui/home/home_page.hpp"
#include "ui/home/recents_reader.hpp"
#include "ui/icon_gallery.hpp"
#include "ui/icons.hpp"
#include "ui/layers/layer_row.hpp"
#include "ui/layers/layer_search.hpp"
#include "ui/layers/left_panel.hpp"
#include "ui/live/cursor_chat.hpp"
#include "ui/live/peer_cursors.hpp"
#include "ui/live/people_panel.hpp"
#include "ui/menus/context_menu.hpp"
#include "ui/menus/main_menu.hpp"
#include "ui/menus/menu_actions.hpp"
#include "ui/menus/menu_bar.hpp"
#include "ui/overlays/canvas_handles.hpp"
#include "ui/overlays/edit_handles.hpp"
#include "ui/overlays/selection_box.hpp"
#include "ui/overlays/selection_facts.hpp"
#include "ui/overlays/text_overlay.hpp"
#include "ui/panel_edges.hpp"
#include "ui/prototype/proto_canvas.hpp"
#include "ui/prototype/proto_trigger.hpp"
#include "ui/right/field_edit.hpp"
#include "ui/right/top_bar.hpp"
#include "ui/shortcuts/shortcut_keys.hpp"
#include "ui/shortcuts/toolkit_input.hpp"
#include "ui/style_picker/style_picker.hpp"
#include "ui/theme.hpp"
#include "ui/toolbar/toolbar_app.hpp"
#include "ui/toolbar/toolbar_model.hpp"
#include "ui/translate.hpp"
#include "ui/typography/typography_section.hpp"
#include "ui/ui_motion.hpp"
#include "ui/variable_ui/picker_state.hpp"
#include "ui/variable_ui/variable_picker.hpp"
#include "ui/variables_panel/variables_window.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/escape_levels.hpp"
#include "ui/widgets/field_number.hpp"
#include "ui/widgets/screen_color.hpp"
#include "ui/widgets/scrub_field.hpp"
#include "ui/widgets/tab_menu.hpp"
#include "ui/widgets/text_fields.hpp"
#include "ui/windows/unsaved_dialog.hpp"
#include "ui/windows/window_logic.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

constexpr float kTabBarHeight = 40.0f;
constexpr float kRailWidth = 56.0f;
constexpr Rgba kCloseHover = hex(0xE81123);
constexpr Rgba kLogoBlue = hex(0x0D99FF);

json::Value empty_args() { return json::Value(json::Object{}); }

ImVec2 v(float x, float y) { return {x, y}; }

// An invisible widget over the rectangle; the caller draws it.
bool hit_button(const char* id, ImVec2 min, ImVec2 max, ImGuiButtonFlags flags = 0) {
  ImGui::SetCursorScreenPos(min);
  const bool clicked = ImGui::InvisibleButton(id, v(max.x - min.x, max.y - min.y), flags);
  note_clickable_item();
  return clicked;
}

// Publishes the accessibility node of the item `hit_button` just made.
void describe_hit(bool clicked, std::string_view text) {
  describe_button(widget_memory(ImGui::GetCurrentContext()), last_item_response(clicked), text);
}
void describe_hit_selectable(bool clicked, std::string_view text, bool selected) {
  describe_selectable(widget_memory(ImGui::GetCurrentContext()), last_item_response(clicked), text, selected);
}

// The tab bar's tooltips hang below the bar, towards the middle of the
// window from the pointer: beside the pointer, as tooltips elsewhere go,
// the theme button's would cover the window's own buttons at its right.
void tooltip_text(std::string_view text) {
  if (!ImGui::IsItemHovered() || !tooltip_due(widget_memory(ImGui::GetCurrentContext()), text)) return;
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  const float x = ImGui::GetIO().MousePos.x;
  const bool right_half = x > vp->Pos.x + vp->Size.x / 2;
  ImGui::SetNextWindowPos(v(right_half ? std::min(x + 8.0f, vp->Pos.x + vp->Size.x - 4.0f) : x,
                            vp->Pos.y + kTabBarHeight + 4.0f),
                          ImGuiCond_Always, v(right_half ? 1.0f : 0.0f, 0.0f));
  ImGui::SetTooltip("%.*s", static_cast<int>(text.size()), text.data());
}
void tooltip(std::string_view english) { tooltip_text(tr(english)); }

float pixels_per_point() { return ImGui::GetIO().DisplayFramebufferScale.x > 0 ? ImGui::GetIO().DisplayFramebufferScale.x : 1.0f; }

// The dialog host's dialogs, closed before the bar says that a tab has
// unsaved changes.
void close_dialogs(UiState& ui) {
  ui.colour_profile_choice.reset();
  ui.find_replace.reset();
  ui.rename_layers.reset();
  ui.export_open = false;
  ui.shortcuts_open = false;
  ui.preferences_open = false;
  ui.about_open = false;
}

std::optional<CursorCode> handle_cursor_code(HandleCursor cursor) {
  switch (cursor) {
    case HandleCursor::None: return std::nullopt;
    case HandleCursor::Grab: return StandardCursor::Grab;
    case HandleCursor::Grabbing: return StandardCursor::Grabbing;
    case HandleCursor::Copy: return StandardCursor::Copy;
    case HandleCursor::Move: return StandardCursor::Move;
    case HandleCursor::ResizeHorizontal: return StandardCursor::ResizeHorizontal;
    case HandleCursor::ResizeVertical: return StandardCursor::ResizeVertical;
    case HandleCursor::ResizeNeSw: return StandardCursor::ResizeNeSw;
    case HandleCursor::ResizeNwSe: return StandardCursor::ResizeNwSe;
  }
  return std::nullopt;
}

void icon_at(ImDrawList* dl, float cx, float cy, float side, Icon icon, Rgba colour) {
  paint_icon(dl, {cx - side / 2, cy - side / 2, cx + side / 2, cy + side / 2}, icon, colour, pixels_per_point());
}

// The band along the canvas's bottom that a fit leaves out: the toolbar's,
// and more, so that what is fitted ends, with the size label below it,
// above the place of a one-line notice. Neither the bar nor a "Saved"
// notice then covers a frame just fitted or its size.
double fit_covered_band(const Rect& canvas, float screen_bottom) {
  const float toolbar_band = canvas.max_y - toolbar_rect(canvas, kNormalBarWidth).min_y;
  const float notice_top = screen_bottom - kNoticeLift - kNoticeLineHeight;
  constexpr float kClearance = 8;
  const double notice_band =
      canvas.max_y - notice_top + kSizeLabelReach + kClearance - engine::kFitMargin / 2;
  const double band = std::max({0.0, double(toolbar_band), notice_band});
  return std::isfinite(band) ? band : 0.0;
}

struct AppSlot {
  std::unique_ptr<EditorApp> app;
  bool borrowed = false;
};

AppSlot& app_slot() {
  thread_local AppSlot slot;
  return slot;
}

}  // namespace

UiState::UiState(const UiState&) = default;
UiState::UiState(UiState&&) noexcept = default;
UiState& UiState::operator=(const UiState&) = default;
UiState& UiState::operator=(UiState&&) noexcept = default;
UiState::~UiState() = default;

WindowState::WindowState(WindowState&&) noexcept = default;
WindowState& WindowState::operator=(WindowState&&) noexcept = default;
WindowState::~WindowState() = default;

EditorApp::~EditorApp() = default;

EditorApp::EditorApp(engine::Engine e, HostHooks h) : engine(std::move(e)), host(std::move(h)) {
  written_prefs = engine.prefs;
  panel_widths = {static_cast<float>(engine.prefs.panel_widths[0]), static_cast<float>(engine.prefs.panel_widths[1])};
  if (!host.dialogs.open_file && !host.dialogs.save_file && !host.dialogs.pick_folder && !host.dialogs.runner) {
    host.dialogs = desktop_file_dialogs(host.wake);
  }
  request_hooks.layer_rows = [](const EditorApp& app) {
    std::vector<doc::NodeId> ids;
    if (const engine::OpenDoc* tab = app.engine.active_tab()) {
      for (const LayerRowEntry& row : panel_layer_rows(app.ui, *tab)) ids.push_back(row.id);
    }
    return ids;
  };
  request_hooks.start_layer_rename = [](EditorApp& app, doc::NodeId id) { begin_layer_rename(app, id); };
  request_hooks.open_batch_rename = [](EditorApp& app, std::vector<doc::NodeId> ids) {
    open_rename_dialog(app.ui, app.engine, ids);
  };
}

void EditorApp::set_notice(std::string text) {
  // A notice shows for three seconds of real time only; the debug line
  // keeps it for whoever reads the log afterwards (a test driving the window
  // on a busy machine may not ask for a frame within those seconds). Off
  // unless SKETVANE_LOG asks for the target.
  base::logger("sketvane_ui::notice")->debug("{}", text);
  notice = Notice{.text = std::move(text)};
}

bool EditorApp::copy_text(std::string_view text, std::string_view copied) {
  CopyOutcome outcome = ui::copy_text(clipboard.get(), text, copied);
  if (!outcome.copied) last_error = outcome.notice;
  set_notice(std::move(outcome.notice));
  return outcome.copied;
}

std::optional<json::Value> EditorApp::run_command(std::string_view id, const json::Value& args) {
  return ui::run_command(*this, id, args);
}

void EditorApp::apply_background_results(FrameContext& frame) {
  std::vector<engine::FinishedCommand> finished = engine::apply_background_results(engine);
  if (engine.notice) {
    set_notice(std::move(*engine.notice));
    engine.notice.reset();
  }
  for (engine::FinishedCommand& done : finished) {
    handle_ui_requests(*this);
    std::optional<Continuation> next;
    auto it = std::find_if(continuations.begin(), continuations.end(),
                           [&](const PendingContinuation& c) { return c.command == done.command; });
    if (it != continuations.end()) {
      next = std::move(it->call);
      continuations.erase(it);
    }
    if (!done.outcome) {
      report_command_error(*this, done.command, done.outcome.error());
      continue;
    }
    if (next && *next) (*next)(*this, ImGui::GetCurrentContext(), *done.outcome);
  }
  if (!finished.empty() && frame.request_repaint) frame.request_repaint(0);
}

std::string EditorApp::main_window_title() const {
  const engine::OpenDoc* tab = engine.active_tab();
  if (tab && window_of_tab(extra_windows, tab->id)) tab = nullptr;
  return window_title(tab);
}

std::vector<std::string> EditorApp::unsaved_names() const {
  std::vector<std::string> names;
  for (const auto& tab : engine.tabs) {
    if (window_of_tab(extra_windows, tab.id) == current_window && tab.unsaved()) names.push_back(tab.document->name);
  }
  return names;
}

// Queued closings are acted on by the main window's frame.
void EditorApp::repaint_main_window(FrameContext& frame) {
  if (window_system && current_window) {
    window_system->repaint(0);
  } else if (frame.request_repaint) {
    frame.request_repaint(0);
  }
}

void EditorApp::on_window_close_request(FrameContext& frame) {
  if (quit_confirmed || !frame.close_requested) return;
  frame.close_requested = false;
  if (!unsaved_names().empty()) {
    unsaved_dialog_open = true;
    if (frame.request_repaint) frame.request_repaint(0);
    return;
  }
  close_queue.push_back(current_window);
  repaint_main_window(frame);
}

void EditorApp::process_window_closes(FrameContext& frame) { ui::process_window_closes(*this, frame); }

void EditorApp::apply_language_pref() {
  if (applied_language == engine.prefs.language) return;
  const std::optional<std::string> system = host.system_languages ? host.system_languages() : std::nullopt;
  parse_language_pref(engine.prefs.language, system ? std::optional<std::string_view>(*system) : std::nullopt);
  applied_language = engine.prefs.language;
}

void EditorApp::prepare_window_frame(bool window_was_ready) {
  apply_language_pref();
  const engine::OpenDoc* tab = engine.active_tab();
  FontFrameInput in;
  in.database_built = font_database_built();
  in.language = language_table()[current_language()].code;
  in.preferences_open = ui.preferences_open;
  in.typed = typed_scripts(ImGui::GetIO());
  in.pointer_down = ImGui::IsAnyMouseDown();
  if (tab) {
    if (!fonts_document || !fonts_document->same_record(tab->document)) {
      fonts_document = tab->document;
      ++fonts_documents_seen;
    }
    in.active_document = DocumentStamp{tab->id, fonts_documents_seen};
  } else {
    fonts_document.reset();
  }
  prepare_window_fonts(fonts, window_was_ready, in, [tab] { return document_scripts(*tab->document); });
}

void EditorApp::save_changed_prefs() {
  // A panel edge being dragged changes the widths every frame: they are
  // written once the drag ends.
  if (panel_widths_dirty && ImGui::IsAnyMouseDown()) return;
  panel_widths_dirty = false;
  if (engine.prefs == written_prefs && !engine.prefs_changed) return;
  engine.prefs_changed = false;
  written_prefs = engine.prefs;
  if (host.save_prefs) host.save_prefs(engine.prefs);
}

namespace {

std::vector<RepaintCause>& noted_repaint_causes() {
  thread_local std::vector<RepaintCause> causes;
  return causes;
}

}  // namespace

void RepaintRequest::operator()(double seconds, std::source_location at) const {
  std::vector<RepaintCause>& causes = noted_repaint_causes();
  // A loop asking every frame must not grow this without bound between
  // two counts.
  if (causes.size() < 4096) causes.emplace_back(at.file_name(), at.line());
  if (fn_) fn_(seconds);
}

std::vector<RepaintCause> take_repaint_causes() { return std::exchange(noted_repaint_causes(), {}); }

void EditorApp::update(FrameContext& frame) {
  auto start = std::chrono::steady_clock::now();
  ++frames_drawn;
  for (RepaintCause& cause : take_repaint_causes()) ++repaint_causes[std::move(cause)];
  bool was_ready = window_ready;
  window_ready = true;
  prepare_window_frame(was_ready);
  if (next_autosave > frame.time) {
    if (frame.request_repaint) frame.request_repaint(next_autosave - frame.time);
  } else {
    if (next_autosave > 0) {
      std::size_t active = engine.active;
      for (std::size_t i = 0; i < engine.tabs.size(); ++i) {
        engine.active = i;
        (void)engine::execute_command(engine, "version.autosave", empty_args());
      }
      engine.active = active;
    }
    next_autosave = frame.time + kAutosaveSeconds;
    if (frame.request_repaint) frame.request_repaint(kAutosaveSeconds);
  }
  if (!was_ready) {
    if (frame.request_repaint) frame.request_repaint(0);
    return;
  }
  apply_background_results(frame);
  // Received changes, then this user's edit, then the presence.
  engine::live_tick(engine);
  // Dialogs that answered since the last frame: their answers act now, on
  // this thread.
  if (const std::shared_ptr<DialogRunner> runner = host.dialogs.runner; runner && runner->deliver(*this)) {
    if (frame.request_repaint) frame.request_repaint(0);
  }
  process_window_closes(frame);
  const engine::Prefs prefs_before = engine.prefs;
  const std::size_t tabs_before = engine.tabs.size();
  editor_frame(frame);
  follow_active_tab(*this, tabs_before);
  // The first drag on a large page finds its box index made.
  engine::prepare_box_indexes(engine);
  if (!(engine.prefs == prefs_before)) repaint_other_windows(*this);
  save_changed_prefs();
  show_extra_windows(*this);
  // What this frame asked for is counted with it.
  for (RepaintCause& cause : take_repaint_causes()) ++repaint_causes[std::move(cause)];
  frame_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void EditorApp::editor_frame(FrameContext& frame) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  frame_repaint = frame.request_repaint;
  const UiTokens& tokens = tokens_for_theme(engine.prefs.theme, frame.system_dark);
  ui.dark = tokens.dark;
  (void)engine::set_dark_appearance(engine, tokens.dark);
  const bool reduce_motion =
      engine.prefs.reduce_motion || (host.system_reduce_motion && host.system_reduce_motion());
  apply_theme(memory, ImGui::GetStyle(), tokens, reduce_motion);
  const UiTokens t = ui_tokens(memory);
  // Control clients are answered first, from the state the last frame left.
  control::process_control_requests(*this, control_state, frame, control_services);
  process_window_requests(*this);
  follow_present_documents(*this, frame.time);
  // Present mode takes the whole window; only the toast shows over it.
  if (present_mode_frame(*this, frame)) {
    ImGuiViewport* pv = ImGui::GetMainViewport();
    notice_area(notice, frame.time, pv->Pos.x, pv->Pos.y, pv->Size.x, pv->Size.y, frame.request_repaint);
    process_window_requests(*this);
    return;
  }
  // This window's canvas hovers with this window's right panel tab.
  engine::pointer_state(engine).inspect_mode = ui.right_tab == control::kRightTabInspect;
  auto holds_a_tab = [this] {
    return std::any_of(engine.tabs.begin(), engine.tabs.end(), [&](const engine::OpenDoc& tab) {
      return window_of_tab(extra_windows, tab.id) == current_window;
    });
  };
  const bool window_has_doc = holds_a_tab();
  const bool one_window = one_window_mode(*this);
  ImGuiContext* context = ImGui::GetCurrentContext();
  {
    const engine::OpenDoc* active = engine.active_tab();
    set_screen_conversion(memory, active ? active->document->color_profile : doc::ColorProfile::Srgb);
  }
  store_field_nudge(memory, engine.prefs.nudge_small, engine.prefs.nudge_big);
  if (!clipboard) clipboard = sdl_clipboard();
  const MenuActionHost menus = menu_action_host(*this, *clipboard, copied_text);

  // Escape closes the innermost of what is open over the canvas, and no
  // one else sees that press; a key being recorded or a layer row being
  // dragged keeps it.
  const bool layer_dragging = memory.get<LayerDragStart>(layer_drag_id()).has_value();
  begin_escape_frame(key_recording_holds_keyboard(memory, ImGui::GetFrameCount()) || layer_dragging);
  // The dialogs close one a press, in their own order.
  if (close_dialog_on_escape(ui, unsaved_dialog_open,
                             [] { return escape_closes(widget_id("dialogs"), WhileTyping::Closes); }) &&
      frame.request_repaint) {
    frame.request_repaint(0);
  }
  // The compare window takes Escape before the canvas: it closes the window
  // and leaves the selection and the focus view alone.
  if (dev_mode::close_compare_on_escape(*this) && frame.request_repaint) frame.request_repaint(0);
  // The join dialog, and the online files' rename and remove dialogs.
  if ((close_join_dialog_on_escape(join_dialog) || close_online_file_dialogs_on_escape(*this)) &&
      frame.request_repaint) {
    frame.request_repaint(0);
  }
  // Keyboard: focus regions first, then the shortcuts of whatever is left.
  FocusApp focus_app;
  focus_app.palette_open = ui.palette.has_value();
  focus_app.about_open = ui.about_open;
  focus_app.preferences_open = ui.preferences_open;
  focus_app.variables_open = ui.variables_window.has_value();
  focus_app.export_open = ui.export_open;
  focus_app.color_profile_open = ui.colour_profile_choice.has_value();
  focus_app.find_replace_open = ui.find_replace.has_value() || ui.rename_layers.has_value();
  focus_app.presenting = ui.presenting.has_value();
  focus_app.home_shown = ui.home_forced;
  focus_app.window_has_tab = window_has_doc;
  // A toolkit text box that holds the keyboard takes Tab the toolkit's way,
  // to the next text box of its form.
  focus_app.field_typing = numeric_field_typing(memory) || toolkit_text_input_active();
  focus_app.main_menu_open = ui.main_menu_open;
  focus_app.flyout_open = ui.open_flyout.has_value();
  focus_app.context_menu_open = ui.context_menu.has_value();
  focus_app.renaming_layer = ui.renaming_layer.active() || style_folder_renaming(memory);
  // Escape belongs to a layer row's drag while there is one: it cancels it.
  focus_app.layer_dragging = layer_dragging;
  // The pickers take the keyboard while open: Escape closes them.
  focus_app.variable_picker_open =
      variable_picker_state(memory).has_value() || ui.style_picker.has_value() || ui.color_target.has_value();
  focus_app.select_adjacent_layer = [this](NavKey key, bool extend) {
    switch (key) {
      case NavKey::Up: return select_adjacent_layer(*this, LayerKey::ArrowUp, extend);
      case NavKey::Down: return select_adjacent_layer(*this, LayerKey::ArrowDown, extend);
      case NavKey::Left: return select_adjacent_layer(*this, LayerKey::ArrowLeft, extend);
      case NavKey::Right: return select_adjacent_layer(*this, LayerKey::ArrowRight, extend);
      default: return false;
    }
  };
  if (std::isfinite(canvas_rect.min_x)) focus_app.canvas_rect = canvas_rect;
  focus_app.close_menus = [this] {
    ui.main_menu_open = false;
    ui.open_flyout.reset();
    ui.context_menu.reset();
  };
  focus_app.place_tool = [&menus](std::string_view id) { run_menu_action(menus, id); };
  focus_app.selection_menu_point = [this]() -> std::optional<Point> {
    const engine::OpenDoc* active = engine.active_tab();
    if (!active || active->selection.empty()) return std::nullopt;
    const std::optional<geom::Bounds> b = doc::nodes_bounds(*active->document, active->selection);
    if (!b) return std::nullopt;
    const ScreenPoint s = page_to_screen(active->view, {canvas_rect.min_x, canvas_rect.min_y}, {b->x0, b->y1});
    return Point{static_cast<float>(s.x), static_cast<float>(s.y)};
  };
  focus_app.open_context_menu = [this](Point at) {
    const engine::OpenDoc* active = engine.active_tab();
    ui.context_menu = ContextMenuAt{{at.x, at.y}, active ? active->selection : std::vector<doc::NodeId>{}};
  };
  if (ui.focus_request) {
    if (ui.focus_request->kind == PendingFocus::Kind::Move) {
      ui.focus.focus_request = FocusMove{ui.focus_request->count};
    } else {
      ui.focus.focus_request = FocusJump{static_cast<FocusRegion>(std::min<int>(ui.focus_request->region, 3))};
    }
    ui.focus_request.reset();
  }
  ImGuiFocusHost focus_host(nullptr, [&frame] {
    if (frame.request_repaint) frame.request_repaint(0);
  });
  // Under the Comment tool the arrow keys step through the comments before
  // the focus keys and the shortcuts see them.
  comment_arrow_keys(*this, ImGui::GetCurrentContext());
  keyboard_controller(ui.focus, focus_host, focus_app, memory);
  if (ui.select_box) {
    ui.shortcuts.selection_box = {true, ui.select_box->min_x, ui.select_box->min_y, ui.select_box->max_x,
                                  ui.select_box->max_y};
    ui.select_box.reset();
  }
  {
    ShortcutFrame keys;
    // A trigger key being recorded holds the keyboard: the key is the
    // recording's, not a shortcut.
    keys.widget_has_focus = ImGui::GetIO().WantTextInput || text_box_shown_lately(memory) ||
                            key_recording_holds_keyboard(memory, ImGui::GetFrameCount());
    keys.palette_open = ui.palette.has_value();
    // Escape belongs to the colour picker while it is open (it closes it)
    // and to a layer row's drag (it cancels it).
    // The home screen hides the window's documents: Escape is no canvas's
    // there.
    // A menu or a popover open over the canvas takes every key: typing
    // there is its own (the main menu searches its actions), never a
    // canvas shortcut. The toolkit's own popups (dropdowns, row menus)
    // count as well.
    keys.popover_open = ui.context_menu.has_value() || ui.main_menu_open || ui.color_target.has_value() ||
                        ui.style_picker.has_value() || variable_picker_state(memory).has_value() ||
                        ui.open_flyout.has_value() || type_settings_popup_open() ||
                        ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
    keys.menu_open = layer_dragging || !window_has_doc || ui.home_forced;
    keys.os_is_mac = ImGui::GetIO().ConfigMacOSXBehaviors;
    keys.time = frame.time;
    const engine::OpenDoc* active = engine.active_tab();
    const bool typing = active && active->edit.text_edit;
    std::vector<InputEvent> events = collect_input_events(ImGui::GetIO(), typing);
    withhold_preview_keys(*this, events);
    // Clicked last, or one of its rows holds the keyboard focus.
    keys.layers_have_focus = ui.layers_have_focus || ui.focus.last_regions.layer_row_focused;
    ShortcutHost host = shortcut_host(*this, menus);
    host.remove_selected_gradient_stop = [this, &memory] { return remove_gradient_stop(*this, memory); };
    host.select_adjacent_layer = [this](std::string_view key, bool shift) {
      return select_adjacent_layer(*this, key, shift);
    };
    handle_shortcuts(engine, ui.shortcuts, host, events, keys);
  }

  ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(vp->Pos);
  ImGui::SetNextWindowSize(vp->Size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, v(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::Begin("##sketvane_root", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoBackground |
                   ImGuiWindowFlags_NoScrollWithMouse);
  ImGui::PopStyleVar(3);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float left = vp->Pos.x, top = vp->Pos.y, right = vp->Pos.x + vp->Size.x, bottom = vp->Pos.y + vp->Size.y;
  const float c = top + kTabBarHeight / 2;

  // ---- tab bar strip
  dl->AddRectFilled(v(left, top), v(right, top + kTabBarHeight), t.bg_sunken);
  std::optional<std::size_t> pending_switch, pending_close;
  // A tab to open in a new window: chosen from its menu, or dragged off
  // the bar (with the pointer position in window points).
  std::optional<TabWindowRequest> pending_move;
  const float room = window_button_room(ui.title_bar_mode);
  if (ui.title_bar_mode == 1) {
    const std::array<Icon, 3> icons = {Icon::WinMinimize, frame.maximized ? Icon::WinRestore : Icon::WinMaximize,
                                       Icon::Close};
    const std::array<const char*, 3> names = {"Minimize", frame.maximized ? "Restore" : "Maximize", "Close"};
    for (int i = 0; i < 3; ++i) {
      float x0 = right - 138.0f + 46.0f * static_cast<float>(i);
      ImGui::PushID("window_button");
      ImGui::PushID(i);
      bool clicked = hit_button("##b", v(x0, top), v(x0 + 46, top + kTabBarHeight));
      bool hovered = ImGui::IsItemHovered();
      // "Close" alone would be taken for the Close of whatever panel or
      // dialog a reader looks for.
      describe_hit(clicked, tr(i == 2 ? "Close window" : names[static_cast<std::size_t>(i)]));
      tooltip(names[static_cast<std::size_t>(i)]);
      ImGui::PopID();
      ImGui::PopID();
      if (hovered) dl->AddRectFilled(v(x0, top), v(x0 + 46, top + kTabBarHeight), i == 2 ? kCloseHover : t.bg_hover);
      icon_at(dl, x0 + 23, c, 14, icons[static_cast<std::size_t>(i)], hovered && i == 2 ? hex(0xFFFFFF) : t.icon);
      if (!clicked) continue;
      if (i == 0 && frame.minimize) frame.minimize();
      if (i == 1 && frame.toggle_maximize) frame.toggle_maximize();
      if (i == 2) frame.close_requested = true;
    }
  }
  // Home tab.
  const float home_x = home_tab_left(left, ui.title_bar_mode);
  {
    bool clicked = hit_button("##home_tab", v(home_x, top), v(home_x + 44, top + kTabBarHeight));
    bool hovered = ImGui::IsItemHovered();
    tooltip("Home");
    bool selected = ui.home_forced || !window_has_doc;
    describe_hit_selectable(clicked, tr("Home"), selected);
    if (selected) {
      dl->AddRectFilled(v(home_x, top), v(home_x + 44, top + kTabBarHeight), t.bg_popup);
    } else if (hovered) {
      dl->AddRectFilled(v(home_x, top), v(home_x + 44, top + kTabBarHeight), t.bg_hover);
    }
    icon_at(dl, home_x + 22, c, 16, Icon::Home, t.icon);
    dl->AddLine(v(home_x + 44 - 0.5f, top), v(home_x + 44 - 0.5f, top + kTabBarHeight), t.border, 1.0f);
    if (clicked) ui.home_forced = true;
  }
  // Document tabs.
  float x = home_x + 44;
  for (std::size_t i = 0; i < engine.tabs.size(); ++i) {
    const auto& tab = engine.tabs[i];
    if (window_of_tab(extra_windows, tab.id) != current_window) continue;
    const bool unsaved = tab.unsaved();
    const TabLiveMark mark = tab_live_mark(engine.live, tab.id);
    const bool live_mark = mark != TabLiveMark::None;
    const float w = document_tab_width(tab.document->name, live_mark, unsaved);
    ImGui::PushID("tab");
    ImGui::PushID(static_cast<int>(tab.id));
    // The close button drawn over the tab later takes the pointer from it.
    bool clicked = hit_button("##t", v(x, top), v(x + w, top + kTabBarHeight),
                              ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonMiddle |
                                  ImGuiButtonFlags_AllowItemOverlap);
    ImGui::SetItemAllowOverlap();
    bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenOverlapped);
    bool middle = hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Middle);
    describe_hit_selectable(clicked, tab_accessible_text(tab.document->name, mark),
                            i == engine.active && !ui.home_forced);
    if (!one_window) {
      const ImVec2 pointer = ImGui::GetIO().MousePos;
      if (ImGui::IsItemDeactivated() && ImGui::IsMouseReleased(ImGuiMouseButton_Left) &&
          drag_leaves_bar(pointer.y, c)) {
        pending_move = TabWindowRequest{.index = i, .origin = 1, .drop_x = pointer.x, .drop_y = pointer.y};
      }
      if (ImGui::BeginPopupContextItem("tab_menu")) {
        tab_context_menu(t, pending_move, i);
        ImGui::EndPopup();
      }
    }
    ImGui::PopID();
    ImGui::PopID();
    const bool selected = i == engine.active && !ui.home_forced;
    if (selected) {
      dl->AddRectFilled(v(x, top), v(x + w, top + kTabBarHeight), t.bg_popup);
    } else if (hovered) {
      dl->AddRectFilled(v(x, top), v(x + w, top + kTabBarHeight), t.bg_hover);
    }
    icon_at(dl, x + 18, c, 14, Icon::Logo, kLogoBlue);
    const float label_w = document_tab_label_width(w, live_mark, unsaved);
    ImVec2 text_size = ImGui::CalcTextSize(tab.document->name.c_str());
    ImGui::PushClipRect(v(x + 32, top), v(x + 32 + label_w, top + kTabBarHeight), true);
    dl->AddText(v(x + 32, c - text_size.y / 2), t.text, tab.document->name.c_str());
    ImGui::PopClipRect();
    if (unsaved) {
      float end = x + 32 + std::min(text_size.x, label_w) + 4;
      dl->AddText(v(end, c - text_size.y / 2), t.text, "\xE2\x80\xA2");
    }
    if (mark == TabLiveMark::InLiveSession) icon_at(dl, x + w - 38, c, 14, Icon::LiveShared, t.success);
    if (mark == TabLiveMark::OpenOnlyToYou) icon_at(dl, x + w - 38, c, 14, Icon::LivePrivate, t.icon_secondary);
    if (selected || hovered) {
      ImVec2 cmin = v(x + w - 16 - 9, c - 9), cmax = v(x + w - 16 + 9, c + 9);
      ImGui::PushID("tabclose");
      ImGui::PushID(static_cast<int>(tab.id));
      bool close_clicked = hit_button("##c", cmin, cmax);
      bool close_hovered = ImGui::IsItemHovered();
      describe_hit(close_clicked, tr("Close tab"));
      tooltip("Close tab");
      ImGui::PopID();
      ImGui::PopID();
      if (close_hovered) dl->AddRectFilled(cmin, cmax, t.bg_pressed, 4.0f);
      paint_icon(dl, {cmin.x + 4, cmin.y, cmax.x - 4, cmax.y}, Icon::Close, t.icon_secondary, pixels_per_point());
      if (close_clicked) {
        pending_close = i;
        clicked = false;
      }
    }
    if (clicked) pending_switch = i;
    if (middle) pending_close = i;
    dl->AddLine(v(x + w - 0.5f, top + 10), v(x + w - 0.5f, top + kTabBarHeight - 10), t.border, 1.0f);
    x += w;
  }
  // New design file.
  {
    ImVec2 bmin = v(x + 20 - 14, c - 14), bmax = v(x + 20 + 14, c + 14);
    bool clicked = hit_button("##new_file", bmin, bmax);
    // Named apart from the home screen's own "New design file"; both texts
    // carry the command's shortcut.
    describe_hit(clicked, label_with_shortcut(tr("New tab"), "file.new"));
    if (ImGui::IsItemHovered()) dl->AddRectFilled(bmin, bmax, t.bg_hover, 5.0f);
    tooltip_text(label_with_shortcut(tr("New design file"), "file.new"));
    icon_at(dl, x + 20, c, 14, Icon::Plus, t.icon);
    if (clicked) {
      run_command("file.new", empty_args());
      ui.home_forced = false;
    }
  }
  // Theme switch.
  {
    float cx = right - room - 24;
    ImVec2 bmin = v(cx - 14, c - 14), bmax = v(cx + 14, c + 14);
    bool clicked = hit_button("##theme_switch", bmin, bmax);
    describe_hit(clicked, tr("Toggle light/dark theme"));
    if (ImGui::IsItemHovered()) dl->AddRectFilled(bmin, bmax, t.bg_hover, 5.0f);
    tooltip("Toggle light/dark theme");
    icon_at(dl, cx, c, 14, t.dark ? Icon::Sun : Icon::Moon, t.icon);
    if (clicked) run_command(t.dark ? "view.themeLight" : "view.themeDark", empty_args());
  }
  if (ui.title_bar_mode != 0 && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) && !ImGui::IsAnyItemHovered() &&
      ImGui::GetIO().MousePos.y >= top && ImGui::GetIO().MousePos.y < top + kTabBarHeight && frame.toggle_maximize) {
    frame.toggle_maximize();
  }
  if (pending_switch) {
    run_command("doc.switch", json::Value(json::Object{{"index", json::Value(*pending_switch)}}));
    ui.home_forced = false;
  }
  if (pending_move) {
    std::optional<Position> at;
    if (pending_move->origin == 1) {
      Rect inner = frame.window_rect;
      if (window_system) inner = window_system->inner_rect(current_window.value_or(0)).value_or(inner);
      at = Position{inner.min_x + pending_move->drop_x - 60, inner.min_y + pending_move->drop_y - 20};
    }
    auto moved = route_file_command(*this, pending_move->index, at);
    if (!moved) set_notice(moved.error());
  }
  if (pending_close && *pending_close < engine.tabs.size()) {
    if (engine::close_asks_to_save(engine.tabs[*pending_close])) {
      close_dialogs(ui);
      set_notice(tr_fill("Unsaved changes: save first, or close again with {key} to discard",
                         {{"key", platform_key_label("Alt")}}));
      if (frame.alt_held) {
        (void)run_command("file.close", json::Value(json::Object{{"index", json::Value(*pending_close)},
                                                                 {"force", json::Value(true)}}));
      }
    } else {
      run_command("file.close", json::Value(json::Object{{"index", json::Value(*pending_close)}}));
    }
  }

  // ---- body
  const float body_top = top + kTabBarHeight;
  // Set again by the canvas when it is drawn and hovered.
  canvas_cursor.reset();
  // The bar may have moved the window's last tab away.
  if (!holds_a_tab() || ui.home_forced) {
    dl->AddRectFilled(v(left, body_top), v(right, bottom), t.bg);
    home_page(*this, Rect{left, body_top, right, bottom});
  } else {
    // With the interface hidden (the tab's view option) the canvas has the
    // whole body: no rail, no side panels and no toolbar.
    const engine::OpenDoc* shown = engine.active_tab();
    const bool ui_hidden = shown && shown->view.ui_hidden;
    if (!ui_hidden) {
      dl->AddRectFilled(v(left, body_top), v(left + kRailWidth, bottom), token_colour(t, 1));
      dl->AddLine(v(left + kRailWidth - 0.5f, body_top), v(left + kRailWidth - 0.5f, bottom), token_colour(t, 3));
    }
    const float region_left = ui_hidden ? left : left + kRailWidth;
    auto [lw, rw] = fit_panel_widths(right - region_left, !ui.left_collapsed && !ui_hidden, panel_widths[0],
                                     panel_widths[1]);
    if (ui_hidden) rw = 0;
    if (lw > 0) {
      dl->AddRectFilled(v(region_left, body_top), v(region_left + lw, bottom), token_colour(t, 1));
      dl->AddLine(v(region_left + lw - 0.5f, body_top), v(region_left + lw - 0.5f, bottom), token_colour(t, 3));
    }
    if (rw > 0) {
      dl->AddRectFilled(v(right - rw, body_top), v(right, bottom), token_colour(t, 1));
      dl->AddLine(v(right - rw + 0.5f, body_top), v(right - rw + 0.5f, bottom), token_colour(t, 3));
    }
    dl->AddRectFilled(v(region_left + lw, body_top), v(right - rw, bottom), token_colour(t, 2));
    if (!ui_hidden) left_rail(*this, Rect{left, body_top, left + kRailWidth, bottom});
    if (lw > 0) {
      left_panel_header(*this, Rect{region_left, body_top, region_left + lw - 1, bottom},
                        {frame.time, [&frame](double s) {
                           if (frame.request_repaint) frame.request_repaint(s);
                         }});
    }
    const Rect canvas_place{region_left + lw, body_top, right - rw, bottom};
    // Set before the canvas draws, whose first sight of a tab fits its page.
    if (engine::OpenDoc* tab = engine.active_tab()) {
      tab->view.covered_bottom = ui_hidden ? 0.0 : fit_covered_band(canvas_place, bottom);
    }
    canvas_area(frame, canvas_place, t);
    preview_pane(*this, canvas_place);
    // Over the canvas and its overlays: a previewed version, else a branch,
    // else the focus view's bar.
    version_preview_banner(*this, canvas_place);
    branch_banner(*this, canvas_place);
    dev_mode::dev_focus_bar(*this, canvas_place);
    // The canvas and the toolbar tell the keyboard's focus regions where
    // they are, as the side panels do: a press there makes the region
    // current, so that the next Escape is the canvas's and not a step back
    // from the panel last clicked.
    ui.focus.regions.canvas = canvas.canvas_rect;
    ui.focus.regions.canvas_widget = canvas_a11y.canvas_id;
    const ToolbarFocus bar = ui_hidden ? ToolbarFocus{} : tools_toolbar(*this, ui.open_flyout);
    ui.focus.regions.toolbar = bar.toolbar_rect;
    ui.focus.regions.toolbar_target = bar.current_tool_button;
    if (rw > 0) right_panel_top_bar(*this, Rect{right - rw + 1.0f, body_top, right, bottom});
    std::vector<PanelEdge> edges;
    if (lw > 0) edges.push_back({"left", region_left + lw, lw, 1});
    if (rw > 0) edges.push_back({"right", right - rw, rw, -1});
    panel_edges(Rect{region_left, body_top, right, bottom}, edges, panel_widths, !current_window,
                engine.prefs.panel_widths, panel_widths_dirty);
  }

  // A field's drag ends with the frame in which the field stopped reporting.
  end_field_edits(*this);

  // ---- popups over the panels and the canvas
  // The variables window before the picker, which its cells open.
  variables_window(*this);
  variable_picker_popup(*this);
  style_picker_popup(*this);

  // ---- unsaved-changes dialog
  if (unsaved_dialog_open) {
    auto names = unsaved_names();
    if (names.empty()) {
      unsaved_dialog_open = false;
    } else {
      ImGui::SetNextWindowPos(v((left + right) / 2, (top + bottom) / 2), ImGuiCond_Always, v(0.5f, 0.5f));
      // The body is exactly 340 points wide inside the window's margins.
      const float wide = 340 + 2 * kThemedWindowMargin;
      ImGui::SetNextWindowSizeConstraints(v(wide, 0), v(wide, FLT_MAX));
      bool open = true;
      {
        const ThemedWindow dialog(tr("Unsaved changes"), "unsaved_changes", &open, t, ImGuiWindowFlags_NoMove);
        if (dialog.visible()) {
          const UnsavedDialogChoice choice = unsaved_dialog_body(names, t.text);
          if (choice.save) {
            // The file dialogs take over; the window closes once every
            // document is saved, and stays after a cancel.
            unsaved_dialog_open = false;
            const std::optional<std::uint64_t> window = current_window;
            save_unsaved_tabs(*this, window, [window](EditorApp& a) { a.close_queue.push_back(window); });
            repaint_main_window(frame);
          }
          if (choice.close) {
            close_queue.push_back(current_window);
            unsaved_dialog_open = false;
            repaint_main_window(frame);
          }
          if (choice.cancel) unsaved_dialog_open = false;
        }
      }
      if (!open) unsaved_dialog_open = false;
    }
  }

  // ---- a save waiting on a file another program changed
  changed_file_dialog(*this, (left + right) / 2, (top + bottom) / 2, t);

  // ---- previews last only while something asks for them
  if (ui.text_preview_requested) {
    ui.text_preview_requested = false;
  } else {
    end_preview(*this, [&] {
      if (frame.request_repaint) frame.request_repaint(0);
    });
  }

  // ---- shortcuts window, menus and the palette
  dialog_host(*this, [&] {
    ui.shortcuts_window.open = ui.shortcuts_open;
    shortcuts_window(ui.shortcuts_window, vp->Size.x, vp->Size.y, t, !platform_is_mac(), menu_label_of);
    ui.shortcuts_open = ui.shortcuts_window.open;
  });
  {
    MenuHostState menu_state{&ui.main_menu_open, &ui.context_menu, &ui.palette, &ui.context_menu_key_request};
    MenuHostHooks menu_hooks;
    menu_hooks.palette_body = [](std::string& search, std::optional<std::string>& chosen) {
      palette_body(search, chosen, engine::main_menu_entries());
    };
    menu_hooks.run_menu_action = [&menus](std::string_view id) { run_menu_action(menus, id); };
    const MenuBodyHost bodies = menu_body_host(*this, [&menus](std::string_view id) { run_menu_action(menus, id); });
    menu_hooks.main_menu = [&bodies](const UiTokens& tokens, bool& close) { main_menu(bodies, tokens, close); };
    menu_hooks.context_menu = [&bodies](const UiTokens& tokens, const ContextMenuAt& at, bool& close) {
      canvas_context_menu(bodies, tokens, at.position, at.layers, close);
    };
    menu_hooks.request_repaint = [&frame](double s) { frame.request_repaint(s); };
    menu_hooks.colour_pickers = [this] { color_picker_window(*this); };
    menu_hooks.place_context_menu_by_keyboard = [&] { place_keyboard_context_menu(ui.focus, focus_host, focus_app); };
    menu_host(menu_state, menu_hooks);
  }
  if (ui.icon_gallery_open) icon_gallery(t);
  focus_ring(ui.focus, focus_host, focus_app, memory, t);
  (void)context;

  // ---- notice
  notice_area(notice, frame.time, vp->Pos.x, vp->Pos.y, vp->Size.x, vp->Size.y, frame.request_repaint);
  ImGui::End();
  // A tooltip waiting out its delay shows in the frame drawn when it ends.
  if (const auto wait = take_tooltip_wait(memory); wait && frame.request_repaint)
    frame.request_repaint(*wait);
  process_window_requests(*this);
}

void EditorApp::canvas_area(FrameContext& frame, const Rect& rect, const UiTokens& tokens) {
  ImGuiContext* context = ImGui::GetCurrentContext();
  if (!render_worker) render_worker.emplace(start_render_worker({{}, host.wake}));
  if (!canvas_textures) canvas_textures = std::make_unique<GlCanvasTextures>();
  CanvasHooks hooks = editor_canvas_hooks(*this, context);
  hooks.close_menus = [this] {
    ui.main_menu_open = false;
    ui.open_flyout.reset();
    ui.context_menu.reset();
  };
  hooks.open_context_menu = [this] {
    ui.context_menu = ContextMenuAt{canvas.context_menu.position, canvas.context_menu.layers};
  };
  // A handle's or band's cursor holds also in a frame that hands the
  // pointer on to the tools (a hovered band).
  std::optional<CursorCode> handle_cursor;
  hooks.canvas_handles = [this, rect, &handle_cursor](float x, float y) {
    const ImGuiIO& io = ImGui::GetIO();
    const HandleInput in{{x, y}, io.MouseClicked[0], io.MouseReleased[0], io.MouseDown[0], io.KeyShift};
    WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
    const HandleFrame r = ui::canvas_handles(engine, memory, rect, in, canvas_handle_targets(*this, memory));
    handle_cursor = handle_cursor_code(r.cursor);
    return r.taken;
  };
  // The comment pins take the pointer before the tools; a frame in which
  // they do not see it ends any press on a pin.
  std::optional<CursorCode> pin_cursor;
  bool pins_saw_pointer = false;
  hooks.comment_pins = [this, &pin_cursor, &pins_saw_pointer](float x, float y, bool canvas_hovered) {
    // A window over the canvas (the thread's own) keeps its clicks; a
    // press already on a pin follows the pointer anywhere.
    if (!canvas_hovered && ui.comments.drag_phase == CommentsPanel::kDragIdle) return false;
    const ImGuiIO& io = ImGui::GetIO();
    const PinOutcome r = ui::comment_pins(*this, PinPointer{x, y, io.MouseClicked[0], io.MouseDown[0]});
    pins_saw_pointer = true;
    pin_cursor = r.cursor;
    return r.taken;
  };
  std::optional<GuideCursor> guide_cursor;
  hooks.guides_panel = [this, rect, &frame, &guide_cursor](float x, float y) {
    const ImGuiIO& io = ImGui::GetIO();
    WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
    GuidePointer in{x, y, io.MouseClicked[0], io.MouseReleased[0], io.MouseDown[0], io.KeyAlt,
                    io.MouseClicked[1], false};
    // Escape belongs to the drag while there is one.
    if (guide_drag(memory)) {
      in.escape = take_escape_press() || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
    }
    const GuidePanelResult r = ui::guides_panel(*this, memory, rect, in);
    guide_cursor = r.cursor;
    if (r.context_menu) ui.context_menu = ContextMenuAt{{x, y}, {}};
    if (r.repaint && frame.request_repaint) frame.request_repaint(0);
    return r.taken;
  };
  hooks.paint_overlays = [this, &frame, rect](ImDrawList* painter, const UiTokens& t) {
    CanvasContext ctx;
    ctx.engine = &engine;
    ctx.canvas = rect;
    ctx.tokens = t;
    ctx.overlay = engine.overlay;
    ctx.shape_handles = engine::overlay_shape_handles(engine);
    ctx.arc_handles = engine::overlay_arc_handles(engine);
    ctx.measure = toolkit_text_measure();
    ctx.time = frame.time;
    if (const float scale = ImGui::GetIO().DisplayFramebufferScale.x; scale > 0) ctx.pixels_per_point = scale;
    outline_cache.begin_frame();
    ctx.outlines = &outline_cache;
    ctx.request_repaint = [&frame](double s) { frame.request_repaint(s); };
    ctx.composition = frame_composition(widget_memory(ImGui::GetCurrentContext()), engine);
    // The layers panel's hovered row, else the layer under the canvas pointer.
    ctx.hovered_layer = ui.hovered_layer;
    if (!ctx.hovered_layer) ctx.hovered_layer = engine::hovered_layer(engine);
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    if (ImGui::IsMousePosValid(&mouse)) ctx.pointer = Vec2{mouse.x, mouse.y};
    if (const engine::OpenDoc* tab = engine.active_tab(); tab && !tab->selection.empty()) {
      ctx.selection_facts =
          cached_selection_facts(widget_memory(ImGui::GetCurrentContext()), tab->document, tab->selection);
    }
    if (const SelectionBox& box = ui.shortcuts.selection_box; box.active) {
      ctx.a11y_selection_box = engine::Quad{box.x0, box.y0, box.x1, box.y1};
    }
    // The regions the shape builder's pointer last worked with, while they
    // still belong to this document and selection.
    std::vector<std::vector<std::vector<geom::Point>>> builder_loops;
    if (const engine::OpenDoc* tab = engine.active_tab(); tab && engine.tool == engine::Tool::ShapeBuilder) {
      if (const engine::SharedBuilderState state = engine::cached_builder_state(engine, tab->selection)) {
        for (const engine::BuilderRegion& region : state->regions) builder_loops.push_back(region.loops);
        ctx.builder_regions = &builder_loops;
      }
    }
    // The guide being dragged, drawn where it would land.
    {
      WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
      const std::optional<GuideDrag> drag = guide_drag(memory);
      ctx.guide_drag_active = drag.has_value();
      // With Alt held, its distances join the measure overlay's lines.
      if (drag) ctx.overlay.guides.insert(ctx.overlay.guides.end(), guide_distances.begin(), guide_distances.end());
      const std::optional<GuideRef> preview = drag ? guide_preview(memory) : std::nullopt;
      if (preview && engine.active_tab()) {
        const bool replaces = !drag->is_new && !drag->duplicate && preview->index >= 0;
        DraggedGuide dragged;
        dragged.id = {preview->owner, replaces ? static_cast<std::uint32_t>(preview->index) : UINT32_MAX};
        dragged.vertical = preview->vertical;
        dragged.position = preview->offset;
        if (preview->kind == GuideKind::Frame) {
          dragged.frame = doc::world_transform(*engine.active_tab()->document, preview->owner);
        }
        ctx.dragged_guide = dragged;
      }
    }
    ShapeList shapes;
    frame_titles = canvas_view(ctx, shapes);
    // The next hover finds the frame names where they were drawn.
    std::vector<engine::NameLabel>& labels = engine::pointer_state(engine).name_labels;
    labels.clear();
    for (const FrameTitleHit& hit : frame_titles) labels.push_back({hit.node, hit.corners});
    annotation_cards(ctx, shapes, ui.annotation_cards, ui.dev_mode.canvas_annotation_filter, ui.right_tab == 2,
                     ui.presenting.has_value());
    proto_canvas_overlay(*this, shapes);
    WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
    paint_edit_handles(ctx, shapes, canvas_handle_targets(*this, memory),
                       memory.get<HandleDrag>(widget_id("sketvane_handle_drag")),
                       memory.get<std::size_t>(widget_id("cp_stop")).value_or(0));
    shapes.draw(painter);
    std::optional<std::array<float, 2>> hover;
    if (ctx.pointer) hover = std::array<float, 2>{ctx.pointer->x, ctx.pointer->y};
    comment_pin_overlay(*this, painter, hover);
    peer_text_carets(*this, ctx, painter);
    // The other people of a live session over everything the canvas draws.
    follow_view(*this, painter, frame);
  };
  std::optional<SelectionQuad> box;
  if (const SelectionBox& b = ui.shortcuts.selection_box; b.active) box = SelectionQuad{b.x0, b.y0, b.x1, b.y1};
  CanvasPanelContext cx{engine, canvas, *render_worker, *canvas_textures, canvas_a11y, hooks, box, {}};
  canvas_panel(cx, rect);
  canvas_cursor = canvas.cursor_code ? std::optional(canvas_cursor_name(*canvas.cursor_code)) : std::nullopt;
  if (!pins_saw_pointer) ui.comments.drag_phase = CommentsPanel::kDragIdle;
  track_own_pointer(*this);
  cursor_chat(*this, frame);
  spotlight_banner(*this, canvas.canvas_rect);
  // The composer of a new comment, or the open thread beside its pin.
  comment_composer(*this);
  if (pin_cursor) {
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    set_canvas_cursor(*pin_cursor, mouse.x, mouse.y);
    canvas_cursor = canvas_cursor_name(*pin_cursor);
  }
  if (handle_cursor) {
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    set_canvas_cursor(*handle_cursor, mouse.x, mouse.y);
    canvas_cursor = canvas_cursor_name(*handle_cursor);
  }
  if (guide_cursor) {
    constexpr ImGuiMouseCursor kCursors[] = {ImGuiMouseCursor_ResizeNS, ImGuiMouseCursor_ResizeNESW,
                                             ImGuiMouseCursor_ResizeEW, ImGuiMouseCursor_ResizeNWSE};
    constexpr const char* kNames[] = {"ns-resize", "nesw-resize", "ew-resize", "nwse-resize"};
    ImGui::SetMouseCursor(kCursors[static_cast<int>(*guide_cursor)]);
    canvas_cursor = kNames[static_cast<int>(*guide_cursor)];
  }
  (void)tokens;
  canvas_rect = canvas.canvas_rect;
  render_ms = canvas.picture.render_ms;
  render_work = render_work_to_value(canvas.picture.work);
}

// ---- slot

void install_app(std::unique_ptr<EditorApp> app) { app_slot().app = std::move(app); }
void uninstall_app() { app_slot().app.reset(); }

std::optional<AppBorrow> AppBorrow::take() {
  AppSlot& slot = app_slot();
  if (slot.borrowed || !slot.app) return std::nullopt;
  slot.borrowed = true;
  return AppBorrow(slot.app.get());
}

AppBorrow::~AppBorrow() {
  if (app_) app_slot().borrowed = false;
}

std::string panic_message(std::exception_ptr panic) {
  try {
    std::rethrow_exception(panic);
  } catch (const std::exception& e) {
    return e.what();
  } catch (const std::string& s) {
    return s;
  } catch (const char* s) {
    return s ? s : "panic";
  } catch (...) {
    return "panic";
  }
}

bool run_guarded(EditorApp& app, FrameContext& frame, const std::function<void()>& body) {
  try {
    body();
    return true;
  } catch (...) {
    std::string message = panic_message(std::current_exception());
    base::logger("sketvane_ui::windows")->error("UI panic: {}", message);
    app.set_notice(std::string(tr("Internal error (please report): ")) + message);
    if (frame.request_repaint) frame.request_repaint(0);
    if (app.host.write_recovery) app.host.write_recovery(app.engine);
    return false;
  }
}

}  // namespace sketvane::ui
