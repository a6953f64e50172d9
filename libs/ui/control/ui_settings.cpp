/*
 * Turns the members of one JSON object into changes of the editor's interface state and answers
 * with the state that results. A table pairs each key with a small handler; apply_ui_settings
 * walks the table in its own order, calls the handler of each key that is present, and stops at
 * the first one that returns an error text. Handlers mostly write fields of app.ui or the
 * preferences, while a few run an engine command or open a review. Some of them build on state
 * that an earlier one set, so the table's order is part of the behaviour. The handlers that store
 * into widget memory use the current ImGui context, so one must be current when they run.
 */
#include "ui/control/ui_settings.hpp"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "base/utf8.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/devmode/annotations.hpp"
#include "ui/canvas/pointer_events.hpp"
#include "ui/command_runner.hpp"
#include "ui/editor_app.hpp"
#include "ui/prototype/proto_panel.hpp"
#include "ui/style_picker/style_lists.hpp"
#include "ui/ui_inspect.hpp"
#include "ui/plugins_ui/plugins_window.hpp"
#include "ui/ui_requests.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui::control {

namespace {

using Step = std::expected<void, std::string>;
using Apply = Step (*)(EditorApp&, ControlContext&, const json::Value&);

// Success with nothing to report. Handlers also return it for a value they ignore, so a caller
// can't tell an ignored value from an applied one except by reading the state in the answer.
Step done() { return {}; }

// The cast matters: std::tolower is undefined for negative values, and a plain char holding a byte
// of a multi-byte UTF-8 character can be negative.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Lets handlers match names whatever their case and outer blanks: " Display P3" becomes "display
// p3", with the inner blank kept. It works byte by byte, so it suits comparison with ASCII names,
// not text that is stored or shown.
std::string folded(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), lower);
  return out;
}

// Compares exactly; a caller that wants case ignored passes text through folded first.
bool one_of(std::string_view text, std::initializer_list<std::string_view> options) {
  return std::find(options.begin(), options.end(), text) != options.end();
}

// Guards the as_u64 calls below: a negative number, a fraction, a text or null is no index. What a
// handler does then differs, from closing something to returning an error.
bool is_index(const json::Value& v) { return v.kind() == json::Kind::U64; }

// ---- panels and home screen

Step right_tab(EditorApp& app, ControlContext&, const json::Value& v) {
  // Only a value that isn't text leaves the tab alone. Any text other than "inspect" or
  // "prototype", even a misspelt one, selects the design tab, and case counts.
  auto text = v.if_string();
  if (!text) return done();
  app.ui.right_tab = *text == "inspect" ? kRightTabInspect : *text == "prototype" ? kRightTabPrototype : kRightTabDesign;
  return done();
}

Step left_tab(EditorApp& app, ControlContext&, const json::Value& v) {
  auto text = v.if_string();
  if (!text) return done();
  app.ui.left_tab = *text == "assets" ? kLeftTabAssets : kLeftTabLayers;
  return done();
}

Step theme(EditorApp& app, ControlContext&, const json::Value& v) {
  if (auto text = v.if_string()) app.engine.prefs.theme = std::string(*text);
  return done();
}

Step home(EditorApp& app, ControlContext&, const json::Value& v) {
  if (v.is_bool()) app.ui.home_forced = v.as_bool();
  return done();
}

Step home_section(EditorApp& app, ControlContext&, const json::Value& v) {
  auto text = v.if_string();
  if (!text) return done();
  // An unknown section name is ignored without an error, so the current section stays.
  if (auto section = parse_home_section(*text)) app.ui.home_section = *section;
  return done();
}

Step home_recents_view(EditorApp& app, ControlContext&, const json::Value& v) {
  auto text = v.if_string();
  if (!text) return done();
  if (auto list = parse_recents_view(*text)) set_recents_view(*list, app.engine.prefs);
  return done();
}

Step home_recents_sort(EditorApp& app, ControlContext&, const json::Value& v) {
  auto text = v.if_string();
  // Folds two cases into one empty result: the value isn't text, or the text names no sort key.
  // Either way the present sorting is kept.
  const std::optional<std::uint8_t> key = text ? recents_sort_key(*text) : std::nullopt;
  if (!key) return done();
  // A name sorts from A, dates from the newest.
  set_recents_sort(*key != 0, *key, app.engine.prefs);
  return done();
}

// Comes after homeRecentsSort in the table, so when a request carries both, the explicit order is
// written last.
Step home_recents_order(EditorApp& app, ControlContext&, const json::Value& v) {
  auto text = v.if_string();
  if (!text || !one_of(*text, {"asc", "desc"})) return done();
  app.engine.prefs.home_order = std::string(*text);
  return done();
}

// ---- menus, palette, plugins and focus

Step palette(EditorApp& app, ControlContext&, const json::Value& v) {
  // Opening stores an empty text, so sending true while the palette is already open also drops
  // whatever it held. False removes the text altogether, which is a different state from an empty
  // one.
  if (!v.is_bool()) return done();
  if (v.as_bool()) {
    app.ui.palette = std::string();
  } else {
    app.ui.palette.reset();
  }
  return done();
}

// A bool only opens or closes the menu. A text opens it and also records that text as the open
// submenu in widget memory; it isn't checked here against the submenus that exist.
Step main_menu(EditorApp& app, ControlContext&, const json::Value& v) {
  if (v.is_bool()) {
    app.ui.main_menu_open = v.as_bool();
  } else if (auto submenu = v.if_string()) {
    app.ui.main_menu_open = true;
    widget_memory(ImGui::GetCurrentContext()).store<std::string>(widget_id("main_open"), std::string(*submenu));
  }
  return done();
}

// False goes through close_plugins_window only when the window is open, so a repeated close does
// nothing.
Step plugins_window(EditorApp& app, ControlContext&, const json::Value& v) {
  if (!v.is_bool()) return done();
  // Closing abandons the directory requests as the window's close control does.
  if (v.as_bool()) {
    app.ui.plugins_open = true;
  } else if (app.ui.plugins_open) {
    close_plugins_window(app);
  }
  return done();
}

Step plugins_tab(EditorApp& app, ControlContext&, const json::Value& v) {
  if (auto text = v.if_string()) app.ui.plugins_browse_tab = *text == "browse";
  return done();
}

// Null withdraws the pending confirmation and a text sets the id it is for; other kinds of value
// leave it as it was.
Step plugin_confirm(EditorApp& app, ControlContext&, const json::Value& v) {
  if (v.is_null()) {
    app.ui.pending_install_id.reset();
  } else if (auto text = v.if_string()) {
    app.ui.pending_install_id = std::string(*text);
  }
  return done();
}

// Null drops the form. Anything else must be an object with a text "id", or the request fails
// here, before the plugin is run. A "command" that is missing or isn't text is passed on as an
// empty view.
Step plugin_form(EditorApp& app, ControlContext&, const json::Value& v) {
  if (v.is_null()) {
    app.ui.plugin_form.reset();
    return done();
  }
  const json::Value* id = v.is_object() ? v.find("id") : nullptr;
  if (!id || !id->is_string()) return std::unexpected(std::string("pluginForm: {id, command?}"));
  const json::Value* command = v.find("command");
  // The run's refusal is the answer, not only a notice on the screen.
  if (!run_plugin_from_ui(app, id->as_string(), command && command->is_string() ? command->as_string() : std::string_view()))
    return std::unexpected("pluginForm: " + app.last_error.value_or("the plugin did not run"));
  return done();
}

// Only records a jump request in focus_request; the focus itself doesn't move during this call. An
// unknown region is an error and leaves an earlier pending request untouched.
Step focus_region(EditorApp& app, ControlContext&, const json::Value& v) {
  auto text = v.if_string();
  if (!text) return done();
  const std::optional<FocusRegion> region = parse_region_name(*text);
  if (!region) return std::unexpected("unknown region `" + std::string(*text) + "`");
  app.ui.focus_request = PendingFocus{.kind = PendingFocus::Kind::Jump, .region = static_cast<std::uint8_t>(*region)};
  return done();
}

// A window coordinate of a position array: a missing, non-numeric or
// non-finite element counts as 0, and one beyond the toolkit's range is
// held at its edge.
double window_coordinate(const json::ArrayView& xy, std::size_t i) {
  const std::optional<double> n = i < xy.size() ? xy[i].number_as_f64() : std::nullopt;
  // The finite test has to come before the clamp, since std::clamp hands NaN back unchanged.
  if (!n || !std::isfinite(*n)) return 0;
  return std::clamp(*n, -1e9, 1e9);
}

// A right click at a window point, as the canvas takes one: the layer there
// is selected unless it already is, and the menu opens at the point.
Step context_menu(EditorApp& app, ControlContext& ctx, const json::Value& v) {
  if (v.is_null()) {
    app.ui.context_menu.reset();
    return done();
  }
  if (!v.is_array()) return done();
  const json::ArrayView xy = v.as_array();
  // "cmd" is a sibling key of the request, not part of the position array, so it is read through
  // ctx.params. It defaults to false.
  const bool cmd = ctx.params && bool_param(*ctx.params, "cmd").value_or(false);
  open_canvas_context_menu(app.engine, app.canvas, window_coordinate(xy, 0), window_coordinate(xy, 1), cmd);
  // The canvas fills in its own context menu first; the interface then takes the position and
  // layers from there. Reversing the two steps would show the data of the previous menu.
  app.ui.context_menu = ContextMenuAt{app.canvas.context_menu.position, app.canvas.context_menu.layers};
  return done();
}

Step context_select_layer(EditorApp&, ControlContext&, const json::Value& v) {
  if (!v.is_bool()) return done();
  widget_memory(ImGui::GetCurrentContext()).store<bool>(widget_id("ctx_select_layer_open"), v.as_bool());
  return done();
}

Step icon_gallery(EditorApp& app, ControlContext&, const json::Value& v) {
  if (v.is_bool()) app.ui.icon_gallery_open = v.as_bool();
  return done();
}

// ---- comments

Step comment_open(EditorApp& app, ControlContext&, const json::Value& v) {
  CommentsPanel& c = app.ui.comments;
  if (is_index(v)) {
    open_thread(c, v.as_u64());
  } else {
    close_thread(c);
  }
  return done();
}

Step comment_draft(EditorApp& app, ControlContext&, const json::Value& v) {
  CommentsPanel& c = app.ui.comments;
  const json::Value* x = v.find("x");
  const json::Value* y = v.find("y");
  if (v.is_object() && x && y && x->is_number() && y->is_number()) {
    start_comment_draft(c, *x->number_as_f64(), *y->number_as_f64());
  } else {
    c.new_comment.reset();
  }
  return done();
}

// True maps to the "all" filter and false to "open". A commentFilter in the same request runs
// later and overrides this.
Step show_resolved_comments(EditorApp& app, ControlContext&, const json::Value& v) {
  if (v.is_bool()) app.ui.comments.filter = v.as_bool() ? CommentFilter::All : CommentFilter::Open;
  return done();
}

Step comment_filter(EditorApp& app, ControlContext&, const json::Value& v) {
  auto text = v.if_string();
  if (!text) return done();
  static constexpr std::pair<std::string_view, CommentFilter> kFilters[] = {
      {"all", CommentFilter::All},   {"open", CommentFilter::Open},     {"resolved", CommentFilter::Resolved},
      {"mine", CommentFilter::Mine}, {"unread", CommentFilter::Unread}};
  // Folding makes " Mine " match "mine". A name outside the table is an error and the filter in
  // force stays.
  const std::string key = folded(*text);
  for (const auto& [name, filter] : kFilters) {
    if (key != name) continue;
    app.ui.comments.filter = filter;
    return done();
  }
  return std::unexpected(std::string("commentFilter: open|resolved|mine|unread|all"));
}

Step comment_sort(EditorApp& app, ControlContext&, const json::Value& v) {
  auto text = v.if_string();
  if (!text) return done();
  const std::string key = folded(*text);
  if (!one_of(key, {"date", "page"})) return std::unexpected(std::string("commentSort: date|page"));
  app.ui.comments.sort = key == "page" ? CommentSort::Page : CommentSort::Date;
  return done();
}

Step comment_search(EditorApp& app, ControlContext&, const json::Value& v) {
  if (auto text = v.if_string()) app.ui.comments.search = std::string(*text);
  return done();
}

// Replaces the reply draft; the open thread's reply box then takes the
// keyboard with the caret at the end of the text.
Step comment_reply(EditorApp& app, ControlContext&, const json::Value& v) {
  auto text = v.if_string();
  if (!text) return done();
  CommentsPanel& c = app.ui.comments;
  // The draft is stored even with no thread open; only the focus request depends on one. The caret
  // position is counted in characters rather than bytes, so "añb" puts it at 3 although the text
  // takes 4 bytes.
  c.reply_draft = std::string(*text);
  if (c.open_thread) focus_comment_reply(c, *c.open_thread, base::utf8::char_count(c.reply_draft));
  return done();
}

// Starts editing message `v` of the open thread in place, with its text.
Step comment_edit(EditorApp& app, ControlContext&, const json::Value& v) {
  CommentsPanel& c = app.ui.comments;
  // Without an open thread, or with a value that isn't an index, any edit in progress is dropped
  // and the request still succeeds.
  if (!c.open_thread || !is_index(v)) {
    c.edit_draft.reset();
    return done();
  }
  const std::uint64_t n = v.as_u64();
  const engine::OpenDoc* tab = app.engine.active_tab();
  // Message 0 is the comment's own text and message n is reply n - 1. With two replies, 0, 1 and 2
  // are valid, while 3 leaves this pointer null and gives the error below. The same happens when
  // no document is open or the thread's id isn't in it. The upper bound is tested before indexing,
  // and an error leaves an earlier edit draft as it was.
  const doc::Message* message = nullptr;
  if (tab) {
    for (const doc::Comment& comment : tab->document->comments) {
      if (comment.id != *c.open_thread) continue;
      if (n == 0) message = &comment.message;
      if (n > 0 && n <= comment.replies.size()) message = &comment.replies[n - 1];
    }
  }
  if (!message) return std::unexpected(std::string("commentEdit: no such message"));
  c.edit_thread = *c.open_thread;
  c.edit_index = n;
  c.edit_draft = message->text;
  // Mention state left from other text would not fit the newly loaded draft, so it starts empty.
  c.mentions = {};
  return done();
}

// Sets the stored option and also the running presentation, if there is one, which keeps its own
// flag.
Step present_comments(EditorApp& app, ControlContext&, const json::Value& v) {
  if (!v.is_bool()) return done();
  app.ui.present_options.comments = v.as_bool();
  if (app.ui.presenting) app.ui.presenting->show_comments = v.as_bool();
  return done();
}

// ---- pickers, variables and layers

// The picker opens on the selection's paint; any other value closes it.
Step color_picker(EditorApp& app, ControlContext&, const json::Value& v) {
  if (!v.is_object()) {
    app.ui.color_target.reset();
    return done();
  }
  // Holds a requested index to at most 1000 before it is narrowed to size_t: 5000 becomes 1000. An
  // index that is missing or isn't a non-negative integer becomes 0. "fills" counts as true unless
  // it is the bool false, so an empty object opens the picker on fill 0.
  constexpr std::uint64_t kLastIndex = 1000;
  const json::Value* fills = v.find("fills");
  const json::Value* index = v.find("index");
  app.ui.color_target = ColorTarget{ColorTarget::LayerPaint{
      .ids = engine::current_selection(app.engine),
      .index = index && is_index(*index) ? static_cast<std::size_t>(std::min(index->as_u64(), kLastIndex)) : 0,
      .fill = !(fills && fills->is_bool()) || fills->as_bool()}};
  return done();
}

// true opens the window fresh, false closes it, a text opens it on that
// collection, an object on its "library" and "collection".
Step variables(EditorApp& app, ControlContext&, const json::Value& v) {
  // An empty result means the value asks for nothing, and the window is left as it is.
  if (auto state = variables_request_state(v)) app.ui.variables_window = std::move(*state);
  return done();
}

// Its first 200 characters become the layers panel's search text, and the
// search row opens; anything but a text clears the search.
Step layer_filter(EditorApp& app, ControlContext&, const json::Value& v) {
  if (!v.is_string()) {
    app.ui.layer_search.clear();
    return done();
  }
  // Must live until the text is copied below, because the view that lossy returns may point into
  // it.
  std::string scratch;
  const std::string_view text = base::utf8::lossy(v.as_string(), scratch);
  // Turns the limit of 200 characters into a byte offset, so that the cut never splits a
  // character: for 300 times "é" it is byte 400. When there is no such offset the whole text is
  // kept.
  const std::size_t end = base::utf8::char_to_byte(text, 200).value_or(text.size());
  app.ui.layer_search = std::string(text.substr(0, end));
  app.ui.layer_search_open = true;
  return done();
}

// Only true acts, by forgetting which layers are expanded; false does not expand anything.
Step collapse_layers(EditorApp& app, ControlContext&, const json::Value& v) {
  if (v.is_bool() && v.as_bool()) app.ui.expanded_layers.clear();
  return done();
}

// ---- prototype and presentation

Step proto_editor(EditorApp&, ControlContext&, const json::Value& v) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  if (v.is_null()) {
    set_interaction_editor(memory, std::nullopt);
    return done();
  }
  // One or two indices are needed: [7] targets interaction 0 of layer 7, and [7, 2] its
  // interaction 2. Further elements are ignored. An empty array, or a value that isn't an array,
  // is an error, while null closes the editor.
  auto items = v.if_array();
  const bool good = items && !items->empty() && is_index((*items)[0]) && (items->size() < 2 || is_index((*items)[1]));
  if (!good) return std::unexpected(std::string("protoEditor: [layer id, interaction index]"));
  const std::size_t index = items->size() < 2 ? 0 : static_cast<std::size_t>((*items)[1].as_u64());
  // The tab closes it again on its next frame when the layer is not the
  // first selected one or holds no interaction at that index.
  set_interaction_editor(memory, InteractionEditorTarget{(*items)[0].as_u64(), index});
  return done();
}

// False or null ends the preview. True runs the command without arguments, a number passes that
// value on as "start", and any other kind is ignored.
Step preview(EditorApp& app, ControlContext&, const json::Value& v) {
  if (v.is_null() || (v.is_bool() && !v.as_bool())) {
    app.ui.preview.reset();
    return done();
  }
  json::Value args;
  if (v.is_bool()) {
    args = json::Value(json::Object{});
  } else if (v.is_number()) {
    args = json::Value(json::Object{{"start", v}});
  } else {
    return done();
  }
  auto result = engine::execute_command(app.engine, "proto.preview", args);
  if (!result) return std::unexpected(result.error().to_string());
  // Handles the interface requests now instead of leaving them for later, so that a presentScroll
  // in the same request, which comes after this in the table, meets their outcome.
  handle_ui_requests(app);
  return done();
}

Step present_scroll(EditorApp& app, ControlContext&, const json::Value& v) {
  if (!v.is_array()) return done();
  if (!app.ui.presenting && !app.ui.preview) return std::unexpected(std::string("nothing is presented"));
  // A missing element, or one that is not a number, counts as 0.
  const json::ArrayView xy = v.as_array();
  const auto coordinate = [&](std::size_t i) { return i < xy.size() ? xy[i].number_as_f64().value_or(0.0) : 0.0; };
  // A running presentation takes precedence over a preview. The check above guarantees that at
  // least one exists, so the dereference holds.
  PresentState& player = app.ui.presenting ? *app.ui.presenting : app.ui.preview->player;
  (void)present_scroll_to(player, coordinate(0), coordinate(1));
  return done();
}

// ---- styles, colour profile, export

Step style_picker(EditorApp& app, ControlContext& ctx, const json::Value& v) {
  // A value that isn't text and a name of no known slot both end up empty here, and both close the
  // picker.
  const std::optional<StyleSlot> slot = v.if_string() ? parse_style_slot(*v.if_string()) : std::nullopt;
  if (!slot) {
    app.ui.style_picker.reset();
    return done();
  }
  // A sibling key that names the style to edit. It has no table entry of its own, so it has no
  // effect unless stylePicker is present too.
  const json::Value* edit = ctx.params ? ctx.params->find("stylePickerEdit") : nullptr;
  const std::optional<std::string_view> style = edit ? edit->if_string() : std::nullopt;
  const engine::OpenDoc* tab = app.engine.active_tab();
  app.ui.style_picker = style_picker_for_request(tab ? &*tab->document : nullptr,
                                                 engine::current_selection(app.engine), *slot, style);
  return done();
}

Step style_picker_view(EditorApp& app, ControlContext&, const json::Value& v) {
  // Any text but "grid" turns the grid off; a value that isn't text changes nothing.
  if (auto text = v.if_string()) app.ui.style_picker_grid = *text == "grid";
  return done();
}

// Opens the colour profile dialog with that profile chosen (it stays
// closed without a document); any other value closes it.
Step color_profile_dialog(EditorApp& app, ControlContext&, const json::Value& v) {
  auto text = v.if_string();
  // A value that isn't text becomes an empty key, which matches no profile and so takes the
  // closing branch. "P3" and "displayP3" mean the same profile.
  const std::string key = text ? folded(*text) : std::string();
  if (key != "srgb" && key != "p3" && key != "displayp3") {
    app.ui.colour_profile_choice.reset();
    return done();
  }
  if (!app.engine.active_tab()) return done();
  app.ui.colour_profile_choice = key == "srgb" ? doc::ColorProfile::Srgb : doc::ColorProfile::DisplayP3;
  return done();
}

Step export_preview(EditorApp& app, ControlContext&, const json::Value& v) {
  if (v.is_bool()) app.ui.export_preview = v.as_bool();
  return done();
}

// ---- dev mode and branches

Step dev_compare(EditorApp& app, ControlContext&, const json::Value& v) {
  // A node id starts a new comparison, replacing the old state with its mode and split. The mode
  // and split settings therefore have to follow this one in the table.
  if (auto id = engine::value_as_node_id(v)) {
    app.ui.dev_compare = dev_mode::CompareState{.layer = *id};
  } else {
    app.ui.dev_compare.reset();
  }
  return done();
}

Step dev_compare_mode(EditorApp& app, ControlContext&, const json::Value& v) {
  auto text = v.if_string();
  // Without a comparison the text isn't even checked, so a wrong mode name is an error only while
  // one is open.
  if (!text || !app.ui.dev_compare) return done();
  if (*text != "sideBySide" && *text != "overlay") {
    return std::unexpected(std::string("devCompareMode: sideBySide|overlay"));
  }
  app.ui.dev_compare->mode = *text == "overlay" ? 1 : 0;
  return done();
}

Step dev_compare_split(EditorApp& app, ControlContext&, const json::Value& v) {
  if (!v.is_number() || !app.ui.dev_compare) return done();
  const double split = *v.number_as_f64();
  // NaN and infinities are dropped before the clamp, which would let NaN through. Finite values
  // are held to 0..1, so 1.7 is stored as 1.
  if (!std::isfinite(split)) return done();
  app.ui.dev_compare->split = static_cast<float>(std::clamp(split, 0.0, 1.0));
  return done();
}

Step branch_review(EditorApp& app, ControlContext&, const json::Value& v) {
  auto text = v.if_string();
  if (!text) {
    app.branch_review.reset();
    return done();
  }
  open_branch_review(app, *text);
  return done();
}

// Needs an open review, which branchReview can provide earlier in the same request; otherwise the
// picks are ignored.
Step branch_review_picks(EditorApp& app, ControlContext&, const json::Value& v) {
  if (!app.branch_review) return done();
  auto members = v.if_object();
  if (!members) return done();
  // Picks are written one at a time, replacing an earlier pick for the same key and leaving keys
  // not named here alone. A bad side stops the loop but keeps what went before: with "a": "main"
  // then "b": "x", the pick for "a" stays and the request fails.
  for (const json::Member& m : *members) {
    auto side = m.value.if_string();
    if (!side || (*side != "branch" && *side != "main")) {
      return std::unexpected(std::string("branchReviewPicks: \"branch\" or \"main\""));
    }
    app.branch_review->picks.insert_or_assign(std::string(m.key),
                                              *side == "branch" ? ConflictSide::Branch : ConflictSide::Main);
  }
  return done();
}

Step annotation_filter(EditorApp& app, ControlContext&, const json::Value& v) {
  auto text = v.if_string();
  if (!text) return done();
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab) return std::unexpected(doc::CommandError::no_open_document().to_string());
  // Trimmed but with its case kept, since the category lookup takes the text as the caller wrote
  // it. The folded copy serves only the two reserved words.
  std::string_view t = *text;
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
  const std::string key = folded(t);
  // The reserved words are tested before the categories, so a category named "All" can't be chosen
  // by that name. "none" shows the annotations without a category, not an empty canvas.
  if (key == "all" || key == "none") {
    app.ui.dev_mode.canvas_annotation_filter =
        key == "all" ? dev_mode::CanvasAnnotationFilter(dev_mode::ShowAllAnnotations{})
                     : dev_mode::CanvasAnnotationFilter(dev_mode::ShowUncategorised{});
    return done();
  }
  if (const auto c = engine::find_annotation_category(doc::annotation_categories_or_default(*tab->document), t)) {
    // Keeps the category's id even when the caller gave its name.
    app.ui.dev_mode.canvas_annotation_filter = dev_mode::ShowCategory{c->id};
    return done();
  }
  return std::unexpected(std::string("annotationFilter: all|none|a category id or name"));
}

// ---- diagnostics

Step reset_frame_stats(EditorApp& app, ControlContext&, const json::Value& v) {
  // Stands last in the table, so the counters are cleared after the other settings of the request
  // have run, just before the answer is built.
  if (v.is_bool() && v.as_bool()) {
    app.frames_drawn = 0;
    app.repaint_causes.clear();
  }
  return done();
}

// Pairs a request key with its handler. Keys are compared exactly, and a handler sees only its own
// value unless it looks up a sibling through ctx.params.
struct Setting {
  std::string_view key;
  Apply apply;
};

// The order here, not the order of members in the request, decides what runs first. Keep an opener
// ahead of the settings that need its state: commentOpen before commentReply and commentEdit,
// preview before presentScroll, devCompare before its mode and split, branchReview before
// branchReviewPicks.
constexpr Setting kSettings[] = {
    {"rightTab", right_tab},
    {"leftTab", left_tab},
    {"theme", theme},
    {"home", home},
    {"homeSection", home_section},
    {"homeRecentsView", home_recents_view},
    {"homeRecentsSort", home_recents_sort},
    {"homeRecentsOrder", home_recents_order},
    {"palette", palette},
    {"mainMenu", main_menu},
    {"pluginsWindow", plugins_window},
    {"pluginsTab", plugins_tab},
    {"pluginConfirm", plugin_confirm},
    {"pluginForm", plugin_form},
    {"focusRegion", focus_region},
    {"contextMenu", context_menu},
    {"contextSelectLayer", context_select_layer},
    {"iconGallery", icon_gallery},
    {"commentOpen", comment_open},
    {"commentDraft", comment_draft},
    {"showResolvedComments", show_resolved_comments},
    {"commentFilter", comment_filter},
    {"commentSort", comment_sort},
    {"commentSearch", comment_search},
    {"commentReply", comment_reply},
    {"commentEdit", comment_edit},
    {"presentComments", present_comments},
    {"colorPicker", color_picker},
    {"variables", variables},
    {"layerFilter", layer_filter},
    {"collapseLayers", collapse_layers},
    {"protoEditor", proto_editor},
    {"preview", preview},
    {"presentScroll", present_scroll},
    {"stylePicker", style_picker},
    {"stylePickerView", style_picker_view},
    {"colorProfileDialog", color_profile_dialog},
    {"exportPreview", export_preview},
    {"devCompare", dev_compare},
    {"devCompareMode", dev_compare_mode},
    {"devCompareSplit", dev_compare_split},
    {"branchReview", branch_review},
    {"branchReviewPicks", branch_review_picks},
    {"annotationFilter", annotation_filter},
    {"resetFrameStats", reset_frame_stats},
};

}  // namespace

// A request isn't all or nothing: when a handler fails, the settings applied before it stay and
// the later ones don't run. Keys that the table lacks are passed over without an error, and a
// request without known keys simply returns the current state.
Outcome apply_ui_settings(EditorApp& app, ControlContext& ctx, const json::Value& params) {
  // Set before the loop because the context menu and style picker handlers read sibling keys
  // through it. It points at the caller's object and doesn't own it.
  ctx.params = &params;
  for (const Setting& s : kSettings) {
    const json::Value* value = params.find(s.key);
    if (!value) continue;
    if (auto step = s.apply(app, ctx, *value); !step) return std::unexpected(step.error());
  }
  return ui_state_json(app);
}

}  // namespace sketvane::ui::control
