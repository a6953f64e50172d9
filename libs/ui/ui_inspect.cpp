/*
 * Turns the editor's interface state into one JSON object for control clients, and converts a few
 * view settings to and from their text names. ui_state_json gathers everything in a single pass,
 * calling small helpers that each write one part and reading the app without changing it. Closed
 * or unset things mostly become null, while values from the optional inspect sources are left out
 * when no source is installed. The accessibility and variable picker parts come from the widget
 * memory of the current ImGui context, so that context decides which window they describe.
 */
#include "ui/ui_inspect.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/cmd/text_session.hpp"
#include "engine/core/state_summary.hpp"
#include "engine/json/arg_writers.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/editor_app.hpp"
#include "ui/present/present_report.hpp"
#include "ui/style_picker/style_lists.hpp"
#include "ui/variable_ui/picker_state.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

// The position is the section's stored number, and both parse_home_section and home_section_name
// index this list, so reordering it changes the meaning of numbers already held.
constexpr std::array<std::string_view, 3> kHomeSections = {"recents", "online", "templates"};
// Bounds the walk up the parents in visible_dev_focus, so that a loop in the parent links cannot
// hang it.
constexpr std::size_t kMaxFocusSteps = 10'000;

json::Value num(double d) { return json::Value::f64_or_null(d); }

// A string that is present but empty stays a string; only an absent one becomes null.
json::Value text_or_null(const std::optional<std::string>& s) { return s ? json::Value(*s) : json::Value(); }

// Numbers past the end of the list fall back to the first name: 2 gives "fill" and 9 gives "fit".
std::string_view scale_name(std::uint8_t scale) {
  static constexpr std::array<std::string_view, 4> kScales = {"fit", "fitWidth", "fill", "actual"};
  return kScales[scale < kScales.size() ? scale : 0];
}

json::Value present_options_json(const PresentOptions& o) {
  return json::Value(json::Object{{"scale", json::Value(scale_name(o.scale))},
                                  {"deviceFrame", json::Value(o.device_frame)},
                                  {"comments", json::Value(o.comments)},
                                  {"hotspotHints", json::Value(o.hotspot_hints)},
                                  {"inspect", json::Value(o.inspect)}});
}

// An installed player source replaces the plain report entirely. Both the presentation and the
// preview go through here, so they have the same form.
json::Value player_json(const EditorApp& app, const PresentState& p) {
  if (app.inspect_sources.player) return app.inspect_sources.player(p);
  return present_state_json(p);
}

// Any number other than 1 or 2 reads as the Design tab.
std::string_view right_tab_name(int tab) {
  if (tab == 1) return "Prototype";
  if (tab == 2) return "Inspect";
  return "Design";
}

json::Value style_picker_json(const UiState& ui) {
  if (!ui.style_picker) return json::Value();
  return json::Value(style_slot_field(ui.style_picker->slot));
}

// Null means that no choice is pending. Every profile other than Display P3 is written as "srgb".
json::Value color_profile_json(const UiState& ui) {
  if (!ui.colour_profile_choice) return json::Value();
  return json::Value(*ui.colour_profile_choice == doc::ColorProfile::DisplayP3 ? "displayP3" : "srgb");
}

// "none" stands for showing uncategorised annotations, not for showing no annotations. A single
// category is given by its id, and what remains is "all".
json::Value annotation_filter_json(const dev_mode::CanvasAnnotationFilter& f) {
  if (std::holds_alternative<dev_mode::ShowUncategorised>(f)) return json::Value("none");
  if (const auto* one = std::get_if<dev_mode::ShowCategory>(&f)) return json::Value(one->id);
  return json::Value("all");
}

// The new comment is reported by its position as [x, y], and an edit by its thread and index. The
// text of the edit draft is not included.
json::Value comments_json(const CommentsPanel& c) {
  json::Value draft;
  if (c.new_comment) draft = json::Value(json::Array{num(c.new_comment->x), num(c.new_comment->y)});
  json::Value editing;
  if (c.edit_draft) editing = json::Value(json::Array{json::Value(c.edit_thread), json::Value(c.edit_index)});
  json::Array mentions;
  for (const std::string& m : c.mentions.suggestions) mentions.emplace_back(m);
  return json::Value(json::Object{
      {"open", c.open_thread ? json::Value(*c.open_thread) : json::Value()},
      {"draft", std::move(draft)},
      {"filter", json::Value(comment_filter_name(c.filter))},
      {"sort", json::Value(comment_sort_name(c.sort))},
      {"search", json::Value(c.search)},
      {"editing", std::move(editing)},
      {"mentions", json::Value(std::move(mentions))},
  });
}

json::Value canvas_json(const EditorApp& app) {
  const Rect& r = app.canvas_rect;
  json::Array distances;
  distances.reserve(app.guide_distances.size());
  for (const engine::MeasureLine& line : app.guide_distances) distances.push_back(engine::measure_line_to_value(line));
  // The rectangle is written as two corners, not as a position and a size: [10, 20, 110, 70] is
  // 100 wide and 50 high.
  return json::Value(json::Object{
      {"rect", json::Value(json::Array{num(r.min_x), num(r.min_y), num(r.max_x), num(r.max_y)})},
      {"renderWork", app.render_work},
      {"guideDistances", json::Value(std::move(distances))},
  });
}

// The user's preference is checked first, and the host is asked only when it is off. A host
// without the callback counts as not asking for reduced motion.
bool reduce_motion(const EditorApp& app) {
  if (app.engine.prefs.reduce_motion) return true;
  return app.host.system_reduce_motion && app.host.system_reduce_motion();
}

// Which of the dialog host's dialogs are open, for control clients.
json::Value dialogs_json(const EditorApp& app) {
  const UiState& ui = app.ui;
  return json::Value(json::Object{{"about", json::Value(ui.about_open)},
                                  {"aboutTab", json::Value(static_cast<std::uint64_t>(ui.about_tab))},
                                  {"preferences", json::Value(ui.preferences_open)},
                                  {"shortcuts", json::Value(ui.shortcuts_open)},
                                  {"findReplace", json::Value(ui.find_replace.has_value())},
                                  {"renameLayers", json::Value(ui.rename_layers.has_value())},
                                  {"export", json::Value(ui.export_open)},
                                  {"plugins", json::Value(ui.plugins_open)},
                                  {"unsaved", json::Value(app.unsaved_dialog_open)},
                                  {"changedFile", json::Value(app.changed_file_question.has_value())}});
}

// Without a source the key is missing altogether, not null, so a client can tell an uninstalled
// source from one that answered null.
void insert_source(json::Object& out, std::string_view key,
                   const std::function<json::Value(const EditorApp&)>& source, const EditorApp& app) {
  if (source) out.insert(key, source(app));
}

}  // namespace

// Gives the focused node only if it lies on the page the tab shows. The walk climbs from the focus
// to its page: for a frame inside a section on page P, it checks the frame, the section and P,
// then returns the frame when P is the current page and nothing when another page is.
std::optional<std::uint64_t> visible_dev_focus(const EditorApp& app) {
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab || !tab->edit.dev_focus || !tab->page) return std::nullopt;
  doc::NodeId at = *tab->edit.dev_focus;
  for (std::size_t step = 0; step <= kMaxFocusSteps; ++step) {
    const doc::Node* node = tab->document->node(at);
    // The focus can name a node that the document does not hold; that counts as no focus.
    if (!node) return std::nullopt;
    if (node->is(doc::NodeType::Page)) {
      if (at != *tab->page) return std::nullopt;
      // By now `at` is the page, so the original id is read again from the edit state.
      return *tab->edit.dev_focus;
    }
    // A chain that ends before reaching a page belongs to no page and cannot be visible.
    if (!node->parent) return std::nullopt;
    at = *node->parent;
  }
  return std::nullopt;
}

// Values are taken as they stand at the call, and ImGui::GetCurrentContext must give the context
// of the window being asked about.
json::Value ui_state_json(const EditorApp& app) {
  const UiState& ui = app.ui;
  json::Object out;
  out.insert("rightTab", json::Value(right_tab_name(ui.right_tab)));
  out.insert("leftTab", json::Value(ui.left_tab == 1 ? "Assets" : "File"));
  out.insert("panels", json::Value(json::Object{{"left", num(app.panel_widths[0])},
                                                {"right", num(app.panel_widths[1])},
                                                {"leftCollapsed", json::Value(ui.left_collapsed)}}));
  out.insert("mainMenu", json::Value(ui.main_menu_open));
  // For these optional states only their presence is reported, not their contents.
  out.insert("palette", json::Value(ui.palette.has_value()));
  out.insert("variables", json::Value(ui.variables_window.has_value()));
  out.insert("versionHistory", json::Value(ui.version_history.open));
  // The accessibility nodes of the window's last finished frame.
  out.insert("a11y", a11y_tree_json(widget_memory(ImGui::GetCurrentContext())));
  // The click-sensing items of that frame that no node describes.
  out.insert("a11yUnlabelled", a11y_unlabelled_json(widget_memory(ImGui::GetCurrentContext())));
  out.insert("stylePicker", style_picker_json(ui));
  // What the open colour picker edits, or null.
  out.insert("colorPicker", ui.color_target ? color_target_json(*ui.color_target) : json::Value());
  out.insert("variablePicker", variable_picker_json(widget_memory(ImGui::GetCurrentContext())));
  out.insert("stylePickerView", json::Value(ui.style_picker_grid ? "grid" : "list"));
  out.insert("colorProfileDialog", color_profile_json(ui));
  out.insert("dialogs", dialogs_json(app));
  out.insert("exportPreview", json::Value(ui.export_preview));
  out.insert("home", json::Value(ui.home_forced));
  out.insert("homeSection", json::Value(home_section_name(ui.home_section)));
  out.insert("tabs", engine::tab_list_json(app.engine));
  out.insert("dark", json::Value(ui.dark));
  out.insert("reduceMotion", json::Value(reduce_motion(app)));
  out.insert("presenting", json::Value(ui.presenting.has_value()));
  // The player report is built only while there is a player, since the optional is dereferenced
  // for it.
  out.insert("presenter", ui.presenting ? player_json(app, *ui.presenting) : json::Value());
  out.insert("presentOptions", present_options_json(ui.present_options));
  out.insert("preview", ui.preview ? player_json(app, ui.preview->player) : json::Value());
  out.insert("textPreview", json::Value(engine::preview_active(app.engine)));
  // Stays null unless a comparison is open. Mode 1 is "overlay" and every other number
  // "sideBySide".
  json::Value compare;
  if (ui.dev_compare) {
    compare = json::Value(json::Object{{"id", json::Value(ui.dev_compare->layer)},
                                       {"mode", json::Value(ui.dev_compare->mode == 1 ? "overlay" : "sideBySide")},
                                       {"split", num(ui.dev_compare->split)}});
  }
  out.insert("devCompare", std::move(compare));
  // Null here does not mean that the edit state holds no focus: it may name a node on another
  // page, which visible_dev_focus filters out.
  auto focus = visible_dev_focus(app);
  out.insert("devFocus", focus ? json::Value(*focus) : json::Value());
  json::Value review;
  if (app.branch_review) {
    review = json::Value(json::Object{{"id", json::Value(app.branch_review->branch_id)},
                                      {"picks", resolutions_json(app.branch_review->picks)},
                                      {"mode", json::Value(app.branch_review->overlay ? "overlay" : "sideBySide")}});
  }
  out.insert("branchReview", std::move(review));
  out.insert("annotationFilter", annotation_filter_json(ui.dev_mode.canvas_annotation_filter));
  json::Array cards;
  // Cards keep the order of the shown list. A card without a category has null there, but its key
  // is still present.
  for (const ShownCard& card : ui.annotation_cards.shown) {
    json::Array values;
    for (const std::string& v : card.values) values.push_back(json::Value(v));
    cards.push_back(json::Value(json::Object{{"id", json::Value(card.layer)},
                                             {"index", json::Value(static_cast<std::uint64_t>(card.index))},
                                             {"category", card.category ? json::Value(*card.category) : json::Value()},
                                             {"values", json::Value(std::move(values))}}));
  }
  out.insert("annotationCards", json::Value(std::move(cards)));
  out.insert("comments", comments_json(ui.comments));
  out.insert("canvas", canvas_json(app));
  out.insert("frameMs", num(app.frame_ms));
  out.insert("renderMs", app.render_ms ? num(*app.render_ms) : json::Value());
  out.insert("framesDrawn", json::Value(app.frames_drawn));
  // An unset current window is written as 0, not as null.
  out.insert("window", json::Value(app.current_window.value_or(0)));
  out.insert("windows", window_list_json(app.engine, app.extra_windows, app.focused_window));
  out.insert("cursor", text_or_null(app.canvas_cursor));
  out.insert("status", engine::engine_state_json(app.engine));
  out.insert("lastError", text_or_null(app.last_error));
  const InspectSources& s = app.inspect_sources;
  insert_source(out, "focus", s.focus, app);
  insert_source(out, "tool", s.tool, app);
  insert_source(out, "homeRecents", s.home_recents, app);
  insert_source(out, "online", s.online, app);
  insert_source(out, "live", s.live, app);
  out.insert("repaintCauses", repaint_causes_json(app.repaint_causes));
  return json::Value(std::move(out));
}

// Ranks the causes by count and keeps the twelve highest. Counts of 3, 7 and 3 for the keys a, b
// and c come out as b, a, c. Each "at" joins the two halves of the key with a colon, so ("x", 5)
// becomes "x:5".
json::Value repaint_causes_json(const std::map<RepaintCause, std::uint64_t>& causes) {
  constexpr std::size_t kShown = 12;
  // Pointers to the map's keys avoid copying their strings while sorting. They stay valid because
  // the map is not changed in this function.
  std::vector<std::pair<const RepaintCause*, std::uint64_t>> ranked;
  ranked.reserve(causes.size());
  for (const auto& [cause, count] : causes) ranked.emplace_back(&cause, count);
  // The stable sort leaves equal counts in the map's key order, so the same counts always give the
  // same list.
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  if (ranked.size() > kShown) ranked.resize(kShown);
  json::Array out;
  out.reserve(ranked.size());
  for (const auto& [cause, count] : ranked) {
    out.emplace_back(json::Object{{"at", json::Value(cause->first + ":" + std::to_string(cause->second))},
                                  {"count", json::Value(count)}});
  }
  return json::Value(std::move(out));
}

// The match is exact, including case: "online" gives 1, while "Online" gives nothing. The result
// is the number that home_section_name turns back into the same text.
std::optional<std::uint8_t> parse_home_section(std::string_view text) {
  for (std::size_t i = 0; i < kHomeSections.size(); ++i) {
    if (kHomeSections[i] == text) return static_cast<std::uint8_t>(i);
  }
  return std::nullopt;
}

// A number outside the list reads as "recents", so a caller always gets a valid section name.
std::string_view home_section_name(std::uint8_t section) {
  return kHomeSections[section < kHomeSections.size() ? section : 0];
}

// True means the list and false the grid; unknown text gives no value, which leaves the fallback
// to the caller.
std::optional<bool> parse_recents_view(std::string_view text) {
  if (text == "list") return true;
  if (text == "grid") return false;
  return std::nullopt;
}

// Writes the same two words that parse_recents_view accepts, adding the "recents" entry if there
// is none. It changes only the Prefs object passed in and saves nothing itself.
void set_recents_view(bool list, engine::Prefs& prefs) { prefs.home_views["recents"] = list ? "list" : "grid"; }

}  // namespace sketvane::ui
