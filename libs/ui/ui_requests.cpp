/*
 * Carries out the requests that the engine queues for the window. handle_ui_requests empties the
 * queue, passes window-level names on to app.window_requests and looks the others up in one table
 * of actions. Most actions just change fields of app.ui; those that depend on an optional part of
 * the window look at app.request_hooks first. The request_ readers turn JSON arguments into
 * optionals, so a missing or mistyped value is left for the caller to default or ignore. Players
 * get their document when they are made here, and follow_present_documents passes on later ones.
 */
#include "ui/ui_requests.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "ui/command_runner.hpp"
#include "ui/editor_app.hpp"
#include "ui/file_actions.hpp"
#include "ui/live/cursor_chat.hpp"
#include "ui/present/present_requests.hpp"
#include "ui/translate.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

// Arguments that are not an object count as having no keys. The pointer leads into `args` and
// lives no longer than it does.
const json::Value* arg(const json::Value& args, std::string_view key) {
  return args.is_object() ? args.find(key) : nullptr;
}

// A JSON integer that is not negative; floats never count, even whole ones.
std::optional<std::uint64_t> non_negative_integer(const json::Value& v) {
  if (v.kind() == json::Kind::U64) return v.as_u64();
  // The sign is tested before the cast, because -1 would otherwise become the largest 64-bit id.
  if (v.kind() == json::Kind::I64 && v.as_i64() >= 0) return static_cast<std::uint64_t>(v.as_i64());
  return std::nullopt;
}

// The finite test comes first, since clamping lets NaN through. With a lower limit of 200, 150
// becomes 200, 900 becomes 480 and NaN becomes 240.
float clamp_width(float w, float lo) { return std::isfinite(w) ? std::clamp(w, lo, 480.0f) : 240.0f; }

void save_prefs(EditorApp& app) {
  // The copy in written_prefs is brought up to date even when the host has no save function.
  app.written_prefs = app.engine.prefs;
  if (app.host.save_prefs) app.host.save_prefs(app.engine.prefs);
}

// The selected layers' ancestors below the current page, into the tree's
// expanded set.
void expand_ancestors(EditorApp& app, const engine::OpenDoc& tab, const std::vector<doc::NodeId>& ids) {
  for (doc::NodeId id : ids) {
    for (doc::NodeId a : doc::ancestor_ids(*tab.document, id)) {
      // The page can be among the ancestors, but the set is meant for layers below it.
      if (tab.page && a == *tab.page) continue;
      app.ui.expanded_layers.insert(a);
    }
  }
}

// A player at the frame that follows the active tab's document from the
// start, with the engine's commit steps for frames resized to a screen.
PresentState new_player(EditorApp& app, doc::NodeId start) {
  PresentState state = present_new(start);
  state.commit_steps = app.engine.services().commit;
  if (const engine::OpenDoc* tab = app.engine.active_tab()) {
    // The UI clock of the frame being handled; a request handled outside a
    // frame (a headless caller) starts the clock at 0.
    const double now = ImGui::GetCurrentContext() ? ImGui::GetTime() : 0.0;
    present_set_document(state, tab->document.shared(), now);
  }
  return state;
}

// The window's ability is checked before the arguments, so a window without a player refuses even
// a malformed request. A missing or unreadable start leaves a running player as it is; a good one
// replaces it whole.
void start_player(EditorApp& app, const json::Value& args) {
  if (!app.request_hooks.player_window) {
    refuse_unbuilt(app, "proto.present");
    return;
  }
  auto start = request_node_id(args, "start");
  if (!start) return;
  PresentState state = new_player(app, *start);
  // The options outlive the player: they are kept in app.ui and copied into each new one. Comments
  // are copied only here, as set_present_options does not touch them.
  const PresentOptions& o = app.ui.present_options;
  state.device_frame = o.device_frame;
  state.show_comments = o.comments;
  state.hotspot_hints = o.hotspot_hints;
  state.inspect = o.inspect;
  state.zoom_mode = o.scale;
  app.ui.presenting = std::move(state);
}

void open_preview(EditorApp& app, const json::Value& args) {
  if (!app.request_hooks.player_window) {
    refuse_unbuilt(app, "proto.preview");
    return;
  }
  auto start = request_node_id(args, "start");
  if (!start) return;
  PreviewPane pane;
  pane.player = new_player(app, *start);
  if (const engine::OpenDoc* tab = app.engine.active_tab()) {
    // Ties the pane to this tab; follow_present_documents updates its player only while the same
    // tab is active.
    pane.tab = tab->id;
    if (!tab->selection.empty()) {
      // Only the first selected layer counts: its own id comes first, then its ancestors. Without
      // a selection the path keeps its initial value.
      std::vector<doc::NodeId> path{tab->selection.front()};
      for (doc::NodeId a : doc::ancestor_ids(*tab->document, tab->selection.front())) path.push_back(a);
      pane.selection_path = std::move(path);
    }
  }
  app.ui.preview = std::move(pane);
}

// Options that are absent, mistyped or, for the scale, unknown by name keep their value. The
// choice is stored without a player too, so it applies to the next one started.
void set_present_options(EditorApp& app, const json::Value& args) {
  PresentOptions& o = app.ui.present_options;
  if (const json::Value* s = arg(args, "scale"); s && s->is_string()) {
    if (const std::optional<std::uint8_t> mode = present_scale_from_name(s->as_string())) o.scale = *mode;
  }
  if (auto b = request_bool(args, "deviceFrame")) o.device_frame = *b;
  if (auto b = request_bool(args, "hotspotHints")) o.hotspot_hints = *b;
  if (auto b = request_bool(args, "inspect")) o.inspect = *b;
  if (!app.ui.presenting) return;
  // Reached by every such request while a player runs, so the stage starts over even if no option
  // changed.
  PresentState& p = *app.ui.presenting;
  p.device_frame = o.device_frame;
  p.hotspot_hints = o.hotspot_hints;
  p.inspect = o.inspect;
  p.zoom_mode = o.scale;
  // The stage starts over: no pan, no scrolling in progress.
  p.pan.reset();
  p.fling.reset();
  p.drag_scroll.reset();
  p.wheel_velocity.reset();
  ++p.generation;
}

void set_panel_widths(EditorApp& app, const json::Value& args) {
  auto [left, right] = requested_panel_widths(args, {app.panel_widths[0], app.panel_widths[1]});
  app.panel_widths = {left, right};
  // Only window 0, or an app with no current window number, puts its widths into the preferences.
  // Other windows change their own widths alone.
  if (!app.current_window || *app.current_window == 0) app.engine.prefs.panel_widths = {left, right};
  save_prefs(app);
}

void select_area(EditorApp& app) {
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab) return;
  // The floor keeps the divisions by zoom below finite when the zoom is 0.
  const double z = std::max(tab->view.zoom, 1e-6);
  std::optional<geom::Bounds> all;
  for (doc::NodeId id : tab->selection) {
    auto b = doc::world_bounds(*tab->document, id);
    // A selected layer without bounds is skipped. If none has bounds, the box is placed as if
    // nothing were selected.
    if (!b) continue;
    all = all ? all->united(*b) : *b;
  }
  PageBox box;
  if (all) {
    // Eight screen points expressed in page units: 4 at zoom 2, 16 at zoom 0.5, so the margin
    // looks the same at each zoom.
    const double grow = 8.0 / z;
    box = {all->x0 - grow, all->y0 - grow, all->x1 + grow, all->y1 + grow};
  } else {
    const double zc = std::max(tab->view.zoom, 1e-9);
    const Rect& r = app.canvas_rect;
    const float sx = (r.min_x + r.max_x) / 2, sy = (r.min_y + r.max_y) / 2;
    double cx = tab->view.center_x, cy = tab->view.center_y;
    // Before the canvas is laid out its centre is not a point; the view's
    // centre is the same place on the page.
    if (std::isfinite(sx) && std::isfinite(sy)) {
      // The distance from the canvas edge is divided by the zoom and added to the page position of
      // the view's left edge. For a canvas from 56 to 956 at zoom 2 with a view width of 900, sx
      // is 506: 450 / 2 = 225 is added and 900 / 4 = 225 taken off, which gives center_x.
      cx = static_cast<double>(sx - r.min_x) / zc + tab->view.center_x - tab->view.view_width / (2 * zc);
      cy = static_cast<double>(sy - r.min_y) / zc + tab->view.center_y - tab->view.view_height / (2 * zc);
    }
    // A box of 200 by 150 screen points around the centre, so 100 by 75 page units at zoom 2.
    box = {cx - 100 / z, cy - 75 / z, cx + 100 / z, cy + 75 / z};
  }
  app.ui.select_box = box;
  const std::string cmd = app.request_hooks.key_label ? app.request_hooks.key_label("Cmd") : std::string("Ctrl");
  app.set_notice(fill_placeholders(
      tr("Selection box: arrows move it, Shift+arrows or {cmd}+arrows size it, Enter selects, Escape cancels"),
      {{"cmd", cmd}}));
}

// Moves requested before the pending one is taken add up: two steps of 1 leave a single request
// with count 2. A pending request of another kind is replaced and adds nothing.
void move_focus(EditorApp& app, const json::Value& args) {
  std::optional<std::int32_t> pending;
  if (app.ui.focus_request && app.ui.focus_request->kind == PendingFocus::Kind::Move) {
    pending = app.ui.focus_request->count;
  }
  app.ui.focus_request = PendingFocus{.kind = PendingFocus::Kind::Move, .count = focus_move_count(args, pending)};
}

// Two or more readable ids open the batch rename; a single one is renamed in its row. Entries that
// are neither an id text nor a non-negative integer are dropped before counting, so one good and
// one bad entry take the single path.
void rename_layers(EditorApp& app, const json::Value& args) {
  std::vector<doc::NodeId> ids;
  if (const json::Value* list = arg(args, "ids"); list && list->is_array()) {
    for (const json::Value& v : list->as_array()) {
      if (v.is_string()) {
        if (auto id = doc::parse_node_id(v.as_string())) ids.push_back(*id);
      } else if (auto n = non_negative_integer(v)) {
        ids.push_back(*n);
      }
    }
  }
  if (ids.size() >= 2) {
    if (!app.request_hooks.open_batch_rename) {
      app.set_notice(std::string(tr(kRenameUnavailable)));
      return;
    }
    app.request_hooks.open_batch_rename(app, std::move(ids));
    return;
  }
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab) return;
  // The parents are expanded before layer_rows is called, so that a layer inside a collapsed
  // parent can have a row to be found.
  expand_ancestors(app, *tab, ids);
  if (ids.empty()) return;
  if (!app.request_hooks.layer_rows || !app.request_hooks.start_layer_rename) {
    app.set_notice(std::string(tr(kRenameUnavailable)));
    return;
  }
  for (doc::NodeId row : app.request_hooks.layer_rows(app)) {
    // The first matching row wins. The layers tab is shown and the sidebar opened before the
    // rename starts; with no matching row neither changes.
    if (std::find(ids.begin(), ids.end(), row) == ids.end()) continue;
    app.ui.left_tab = 0;
    app.ui.left_collapsed = false;
    app.request_hooks.start_layer_rename(app, row);
    return;
  }
}

// The selected layers' ancestors are expanded again after the clear, so the selection stays
// reachable in the tree.
void collapse_layers(EditorApp& app) {
  app.ui.expanded_layers.clear();
  if (const engine::OpenDoc* tab = app.engine.active_tab()) expand_ancestors(app, *tab, tab->selection);
}

// A coordinate that is missing or not a number becomes 0, so the draft starts in any case.
void new_comment(EditorApp& app, const json::Value& args) {
  start_comment_draft(app.ui.comments, request_number(args, "x").value_or(0), request_number(args, "y").value_or(0));
}

void open_comment(EditorApp& app, const json::Value& args) {
  const json::Value* id = arg(args, "id");
  if (!id) return;
  // Thread ids must be JSON integers; unlike node ids, they are not read from text, so "4" does
  // nothing.
  if (auto n = non_negative_integer(*id)) open_thread(app.ui.comments, *n);
}

void dev_compare(EditorApp& app, const json::Value& args) {
  if (!app.request_hooks.dev_compare_window) {
    refuse_unbuilt(app, "dev.compare");
    return;
  }
  // Closed first, so a request without a usable id ends the comparison, and one with an id starts
  // it with fresh settings.
  app.ui.dev_compare.reset();
  if (auto id = request_node_id(args, "id")) app.ui.dev_compare = dev_mode::CompareState{.layer = *id};
}

using Action = void (*)(EditorApp&, const json::Value&);

// Every request name this window knows, and what it does.
const std::unordered_map<std::string_view, Action>& actions() {
  // Built on the first call and kept. The keys view string literals, which live as long as the
  // program, and the lambdas capture nothing, which lets them convert to the plain function
  // pointer.
  static const std::unordered_map<std::string_view, Action> table = {
      {"home", [](EditorApp& a, const json::Value&) { a.ui.home_forced = true; }},
      {"home.templates",
       [](EditorApp& a, const json::Value&) {
         a.ui.home_forced = true;
         // Index 2 is the templates section, as in home_section_name.
         a.ui.home_section = 2;
       }},
      {"home.gettingStarted",
       [](EditorApp& a, const json::Value&) {
         a.ui.home_forced = true;
         a.ui.home_section = 0;
         save_prefs(a);
       }},
      {"present", start_player},
      {"preview", open_preview},
      {"preview.close", [](EditorApp& a, const json::Value&) { a.ui.preview.reset(); }},
      {"present.options", set_present_options},
      {"open.help",
       [](EditorApp& a, const json::Value&) {
         if (a.host.open_url) a.host.open_url(kHelpPageAddress);
       }},
      {"dialog.about", [](EditorApp& a, const json::Value&) { open_about(a.ui); }},
      {"dialog.preferences", [](EditorApp& a, const json::Value&) { a.ui.preferences_open = true; }},
      {"dialog.plugins", [](EditorApp& a, const json::Value&) { a.ui.plugins_open = true; }},
      // Opens on the document's own profile; without a document it stays
      // closed.
      {"dialog.colorProfile",
       [](EditorApp& a, const json::Value&) {
         if (const engine::OpenDoc* tab = a.engine.active_tab()) {
           a.ui.colour_profile_choice = tab->document->color_profile;
         }
       }},
      {"dialog.saveAs", [](EditorApp& a, const json::Value&) { save_as(a); }},
      {"dialog.unsaved",
       [](EditorApp& a, const json::Value&) { a.set_notice(std::string(tr("This file has unsaved changes"))); }},
      {"dialog.cursorChat", [](EditorApp& a, const json::Value&) { open_cursor_chat(a); }},
      {"panel.design", [](EditorApp& a, const json::Value&) { a.ui.right_tab = 0; }},
      {"panel.prototype", [](EditorApp& a, const json::Value&) { a.ui.right_tab = 1; }},
      {"panel.devMode", [](EditorApp& a, const json::Value&) { a.ui.right_tab = a.ui.right_tab == 2 ? 0 : 2; }},
      {"panel.designPrototype",
       [](EditorApp& a, const json::Value&) { a.ui.right_tab = a.ui.right_tab == 1 ? 0 : 1; }},
      {"panel.layers", [](EditorApp& a, const json::Value&) { a.ui.left_tab = 0; }},
      {"panel.assets", [](EditorApp& a, const json::Value&) { a.ui.left_tab = 1; }},
      {"panel.libraries",
       [](EditorApp& a, const json::Value& args) {
         a.ui.left_tab = 1;
         a.ui.left_collapsed = false;
         a.ui.assets_libraries_open = true;
         // The comparison is with an optional: only an explicit true passes, while an absent or
         // mistyped value does not.
         if (request_bool(args, "publish") == true) a.ui.assets_publish_form_first = true;
       }},
      {"panel.leftSidebar", [](EditorApp& a, const json::Value&) { a.ui.left_collapsed = !a.ui.left_collapsed; }},
      {"panel.versionHistory",
       [](EditorApp& a, const json::Value&) {
         a.ui.version_history.open = true;
         a.ui.left_collapsed = false;
         a.ui.left_tab = 0;
       }},
      {"panel.shortcuts", [](EditorApp& a, const json::Value&) { a.ui.shortcuts_open = !a.ui.shortcuts_open; }},
      {"panel.widths", set_panel_widths},
      {"palette.actions", [](EditorApp& a, const json::Value&) { a.ui.palette = std::string(); }},
      {"contextMenu", [](EditorApp& a, const json::Value&) { a.ui.context_menu_key_request = true; }},
      {"selectArea", [](EditorApp& a, const json::Value&) { select_area(a); }},
      {"focus.region", move_focus},
      {"layers.rename", rename_layers},
      {"layers.collapseAll", [](EditorApp& a, const json::Value&) { collapse_layers(a); }},
      {"comment.new", new_comment},
      {"comment.open", open_comment},
      {"view.devCompare", dev_compare},
  };
  return table;
}

bool for_window_shell(std::string_view name) {
  return name == "window.new" || name == "window.focus" || name == "window.fullscreen";
}

}  // namespace

// Accepts an id as text or as a non-negative integer. A float such as 5.0 gives none, as does text
// that parse_node_id cannot read.
std::optional<doc::NodeId> request_node_id(const json::Value& args, std::string_view key) {
  const json::Value* v = arg(args, key);
  if (!v) return std::nullopt;
  if (v->is_string()) {
    auto id = doc::parse_node_id(v->as_string());
    return id ? std::optional(*id) : std::nullopt;
  }
  return non_negative_integer(*v);
}

std::optional<double> request_number(const json::Value& args, std::string_view key) {
  const json::Value* v = arg(args, key);
  return v ? v->number_as_f64() : std::nullopt;
}

// Only a real JSON boolean counts; 1 or "true" gives none, so callers keep their present setting.
std::optional<bool> request_bool(const json::Value& args, std::string_view key) {
  const json::Value* v = arg(args, key);
  if (!v || !v->is_bool()) return std::nullopt;
  return v->as_bool();
}

// One request moves at most 4 either way, while the pending sum may grow past that: a step of 10
// becomes 4, and with 3 pending the result is 7. A missing or non-integer step counts as 1.
std::int32_t focus_move_count(const json::Value& args, std::optional<std::int32_t> pending_move) {
  std::int64_t step = 1;
  if (const json::Value* v = arg(args, "step")) {
    if (v->kind() == json::Kind::I64) step = v->as_i64();
    // A larger unsigned value would not fit the signed type, so it is passed over and the step
    // stays 1.
    if (v->kind() == json::Kind::U64 && v->as_u64() <= static_cast<std::uint64_t>(INT64_MAX)) {
      step = static_cast<std::int64_t>(v->as_u64());
    }
  }
  step = std::clamp<std::int64_t>(step, -4, 4);
  if (!pending_move) return static_cast<std::int32_t>(step);
  // Added in 64 bits, so the sum cannot overflow before it is clamped to the 32-bit range.
  const std::int64_t sum = static_cast<std::int64_t>(*pending_move) + step;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
}

// With neither side given both go back to 240; with one given the other keeps its current width.
// From 240 and 300, a left of 600 gives 480 and 300, while a right of 100 gives 240 and 240.
std::pair<float, float> requested_panel_widths(const json::Value& args, std::pair<float, float> current) {
  auto left = request_number(args, "left");
  auto right = request_number(args, "right");
  float l = 240.0f, r = 240.0f;
  if (left || right) {
    l = left ? static_cast<float>(*left) : current.first;
    r = right ? static_cast<float>(*right) : current.second;
  }
  return {clamp_width(l, 200.0f), clamp_width(r, 240.0f)};
}

// The presenter follows whichever tab is active, but the preview keeps its last document while
// another tab is in front. With no active tab both stay as they are.
void follow_present_documents(EditorApp& app, double now) {
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab) return;
  if (app.ui.presenting) present_set_document(*app.ui.presenting, tab->document.shared(), now);
  if (app.ui.preview && app.ui.preview->tab == tab->id) {
    present_set_document(app.ui.preview->player, tab->document.shared(), now);
  }
}

void handle_ui_requests(EditorApp& app) {
  // The queue is taken over before any action runs, so a request queued by an action waits for the
  // next call and cannot disturb this loop.
  std::vector<engine::UiRequest> requests = std::move(app.engine.ui_requests);
  app.engine.ui_requests.clear();
  for (engine::UiRequest& request : requests) {
    if (for_window_shell(request.name)) {
      app.window_requests.push_back(std::move(request));
      continue;
    }
    auto it = actions().find(request.name);
    // A name missing from the table is dropped without a notice.
    if (it != actions().end()) it->second(app, request.arguments);
  }
  if (app.engine.notice) {
    app.set_notice(std::move(*app.engine.notice));
    // Moving the text out leaves the optional engaged, so without the reset an emptied notice
    // would be handed over on the next call. This runs after the actions, so the engine's notice
    // is set later than theirs.
    app.engine.notice.reset();
  }
}

}  // namespace sketvane::ui
