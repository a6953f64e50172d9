// View commands: how the editor shows and handles documents rather than the
// design itself. This file holds their list and the preference and theme
// commands; those write the engine's preferences, which hold across tabs
// and need no open document, and the editor saves them when it sees them
// change.

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "base/json/value.hpp"
#include "base/quote_input.hpp"
#include "base/utf8.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/cmd/view_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::engine {

namespace {

using base::json::Object;
using base::json::Value;

// Counted in code points after control characters are dropped, not in bytes, so the stored UTF-8
// text can be longer than 64 bytes.
constexpr std::size_t kMaxUserNameChars = 64;
// Counted in bytes, unlike the name limit. An address of exactly 500 bytes still passes and one of
// 501 is refused.
constexpr std::size_t kMaxServerBytes = 500;
// The one explanation given for every refused address, whether the scheme, the length or a
// character was at fault. It states the accepted form, so it has to change together with
// acceptable_server.
constexpr std::string_view kServerDetail =
    "the server's address is ws://host:port/ or wss://host/path/, without a key (it is saved with your preferences)";

// True for the C0 controls (0 to 31), DEL (127) and the C1 controls (128 to 159). A tab (9) or
// newline (10) counts, while a space (32) and a no-break space (160) do not, so the address check
// tests white space separately.
bool is_control(char32_t cp) { return cp < 32 || (cp >= 127 && cp <= 159); }

// Stores the name as given, with no check of its own. That holds because the callers are the three
// handlers below, each passing a fixed word. A new theme needs its own handler and its own entry
// in the list.
CommandResult set_theme(Engine& engine, std::string_view theme) {
  engine.prefs.theme = std::string(theme);
  return ok_result();
}

// These three ignore their arguments: the theme is part of the command id, so choosing the same
// one twice simply stores it again.
CommandResult theme_light(Engine& engine, const Value&) { return set_theme(engine, "light"); }
CommandResult theme_dark(Engine& engine, const Value&) { return set_theme(engine, "dark"); }
CommandResult theme_system(Engine& engine, const Value&) { return set_theme(engine, "system"); }

// A switch takes `on` when it reads as a boolean, else flips.
template <bool Prefs::*Member>
CommandResult switch_pref(Engine& engine, const Value& args) {
  // A reference, so the assignment below writes the preference itself. The member is a template
  // argument, which gives each preference its own plain function with the common handler signature
  // and no state to carry.
  bool& value = engine.prefs.*Member;
  const std::optional<bool> on = arg_bool_opt(args, "on");
  // With keep_tool false, {} flips it to true, while {"on": false} leaves it false. Sending `on`
  // is therefore repeatable, and leaving it out is not.
  value = on.value_or(!value);
  // Answers the state after the change, so a caller that flipped the switch learns where it ended
  // up.
  return Value(Object{{"on", value}});
}

// Both amounts are optional and handled separately. With {} nothing new is taken and the call
// answers the current amounts, after the same clamping. An out-of-range number is not an error: it
// is pulled to the nearest limit and the answer shows what was kept.
CommandResult pref_nudge(Engine& engine, const Value& args) {
  Prefs& p = engine.prefs;
  // An infinite or NaN argument is skipped like a missing one, so the earlier amount stays instead
  // of falling to the default below.
  if (auto small = arg_number_opt(args, "small"); small && std::isfinite(*small)) p.nudge_small = *small;
  if (auto big = arg_number_opt(args, "big"); big && std::isfinite(*big)) p.nudge_big = *big;
  // Stored values are clamped too, so a damaged preferences file heals here.
  p.nudge_small = std::isfinite(p.nudge_small) ? std::clamp(p.nudge_small, 0.01, 1000.0) : 1.0;
  // The finite test has to come before the clamp: NaN compares false with both limits, so
  // std::clamp would hand it back unchanged. For example, 0 becomes 0.01, 50000 becomes 10000, and
  // a stored NaN becomes 10. The small amount follows the same pattern with an upper limit of 1000
  // and a default of 1.
  p.nudge_big = std::isfinite(p.nudge_big) ? std::clamp(p.nudge_big, 0.01, 10000.0) : 10.0;
  return Value(Object{{"small", Value::f64_or_null(p.nudge_small)}, {"big", Value::f64_or_null(p.nudge_big)}});
}

// Cleans the name rather than refusing it: outer white space goes, control characters are dropped,
// the rest is cut to the limit, and a name with nothing left becomes the default. The only error
// is the one from reading the argument.
CommandResult pref_user_name(Engine& engine, const Value& args) {
  auto name = arg_str_required("pref.userName", args, "name");
  if (!name) return std::unexpected(name.error());
  // This is only a view of the text, so `name` has to stay alive until the loop below is done.
  const std::string_view trimmed = base::utf8::trim_white_space(*name);
  std::string kept;
  std::size_t chars = 0;
  // Stops at the end of the text or at the limit, whichever comes first. Working by code point
  // means the cut never falls inside a multi-byte character, as a cut by bytes could.
  for (std::size_t at = 0; at < trimmed.size() && chars < kMaxUserNameChars;) {
    const auto d = base::utf8::decode(trimmed, at);
    // Advance before the control test: the `continue` below would otherwise decode the same
    // character forever.
    at += d.length;
    // Dropped characters do not use up the limit: 64 letters with a newline among them keep all 64
    // letters.
    if (is_control(d.code_point)) continue;
    // Encodes the decoded code point again instead of copying the source bytes, so the kept text
    // is built entirely from what decode returned.
    base::utf8::append(kept, d.code_point);
    ++chars;
  }
  // Tested on the filtered text, not on the argument, so a name made only of control characters
  // gets the default just as a blank one does.
  if (kept.empty()) kept = "You";
  engine.prefs.user_name = kept;
  // Answers the name as stored, which can differ from the one sent.
  return Value(Object{{"name", Value(kept)}});
}

// Checks the scheme, the length and the characters of an address that the caller has already
// trimmed. It changes nothing and gives no reason for a refusal; the caller supplies the text.
bool acceptable_server(std::string_view url) {
  // Empty is a real setting, meaning online sharing is off, so it has to pass before the scheme
  // test, which would refuse it.
  if (url.empty()) return true;
  if (!url.starts_with("ws://") && !url.starts_with("wss://")) return false;
  if (url.size() > kMaxServerBytes) return false;
  // Walks whole code points rather than bytes, so white space outside ASCII is recognised too.
  for (std::size_t at = 0; at < url.size();) {
    const auto d = base::utf8::decode(url, at);
    at += d.length;
    if (base::utf8::is_white_space(d.code_point) || is_control(d.code_point) || d.code_point == '#' ||
        d.code_point == '?')
      return false;
  }
  return true;
}

// Three cases lead to a stored address: no `url` restores the built-in server, an empty one turns
// online sharing off, and any other text has to pass acceptable_server.
CommandResult pref_publish_server(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "pref.publishServer";
  // Start from the built-in address, so leaving out `url` needs no branch of its own. This default
  // does not go through the check below.
  std::string url = kDefaultPublishServer;
  // Presence is tested apart from the value because a missing `url` and an empty one mean
  // different things here. Reading it straight away with arg_str_required would lose the reset.
  if (arg_value(args, "url")) {
    auto given = arg_str_required(kCmd, args, "url");
    if (!given) return std::unexpected(given.error());
    url = std::string(base::utf8::trim_white_space(*given));
    if (!acceptable_server(url))
      return std::unexpected(CommandError::invalid_params_with(kCmd, std::string(kServerDetail)));
  }
  // The preference is written only after every check, so a refused address leaves the earlier one
  // in place.
  engine.prefs.publish_server = url;
  // The built-in address goes along with the chosen one, so a caller can tell whether the default
  // is in use and offer a way back to it.
  return Value(Object{{"url", Value(url)}, {"default", Value(kDefaultPublishServer)}});
}

// Parts split at "-" and "_", each 1 to 8 ASCII letters or digits, the
// whole under 36 bytes: "en", "es-419", "zh-Hans", "system".
bool is_language_code(std::string_view code) {
  // The longest code accepted is 35 bytes.
  if (code.empty() || code.size() >= 36) return false;
  // Length of the part being read. Zero means no character has followed the start or the last
  // separator, which is how empty parts are found.
  std::size_t part = 0;
  for (char c : code) {
    if (c == '-' || c == '_') {
      // Catches a separator at the start, as in "-en", and two in a row, as in "en--US".
      if (part == 0) return false;
      part = 0;
      continue;
    }
    // Spelled out as ASCII ranges so that the result does not depend on the locale and bytes of
    // multi-byte characters simply fail.
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    // The count goes up only for an accepted character, and the ninth in one part is refused.
    // "zh-Hans" counts to 2, resets at the hyphen, counts to 4 and passes.
    if (!alnum || ++part > 8) return false;
  }
  // A trailing separator leaves the count at zero, so "en-" is refused here; the loop itself
  // cannot see that nothing follows.
  return part > 0;
}

// Only the form of the code is checked, not whether the interface has that language: a well-formed
// code outside the list is stored as it is, and the interface then falls back to English. Letter
// case and the kind of separator are kept as sent.
CommandResult pref_language(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "pref.language";
  auto language = arg_str_required(kCmd, args, "language");
  if (!language) return std::unexpected(language.error());
  const std::string code(base::utf8::trim_white_space(*language));
  if (!is_language_code(code))
    return std::unexpected(
        CommandError::invalid_params_with(kCmd, "`" + base::quote_input(code) + "` is not a language code"));
  // Reached only with a well-formed code, so a refused one leaves the current language unchanged.
  engine.prefs.language = code;
  return Value(Object{{"language", Value(code)}});
}

}  // namespace

// The view list, in its fixed order. None of these is an undoable edit of
// the document; "tool.place" makes a layer through the tool's own gesture,
// which records its own step.
void register_view_commands(CommandRegistry& r) {
  using namespace view_cmd;
  // Shared help for switches that need no further words. Entries with more to explain write their
  // own text, which still starts with "{on?" because the handler takes the same argument.
  constexpr std::string_view kSwitch = "{on?}";
  // Designated initialisers must follow the order in which the fields are declared, so a field
  // added to an entry has to keep its place in that order.
  r.add({.id = "view.zoomIn", .label = "Zoom in", .params_help = "{}", .handler = zoom_in});
  r.add({.id = "view.zoomOut", .label = "Zoom out", .params_help = "{}", .handler = zoom_out});
  r.add({.id = "view.zoom100", .label = "Zoom to 100%", .params_help = "{}", .handler = zoom_100});
  r.add({.id = "view.zoom50", .label = "Zoom to 50%", .params_help = "{}", .handler = zoom_50});
  r.add({.id = "view.zoom200", .label = "Zoom to 200%", .params_help = "{}", .handler = zoom_200});
  r.add({.id = "view.zoomFit", .label = "Zoom to fit", .params_help = "{}", .handler = zoom_fit});
  r.add({.id = "view.zoomSelection", .label = "Zoom to selection", .params_help = "{}", .handler = zoom_selection});
  r.add({.id = "view.set", .label = "Set view",
         .params_help = "{zoom?, cx?, cy? (page coordinate at the centre), vw?, vh? (viewport size)}",
         .handler = view_set});
  r.add({.id = "view.zoomAt", .label = "Zoom tool",
         .params_help = "{x, y (page point kept in place), out? (zoom out a step), width?, height? (an area to fit "
                        "instead)}",
         .handler = zoom_at});
  r.add({.id = "view.get", .label = "Get view", .params_help = "{}", .handler = view_get});
  r.add({.id = "view.prevFrame", .label = "Zoom to previous frame", .params_help = "{}", .handler = prev_frame});
  r.add({.id = "view.nextFrame", .label = "Zoom to next frame", .params_help = "{}", .handler = next_frame});
  r.add({.id = "view.prevPage", .label = "Previous page", .params_help = "{}", .handler = prev_page});
  r.add({.id = "view.nextPage", .label = "Next page", .params_help = "{}", .handler = next_page});
  // view_switch turns a ViewState member into a handler at compile time. A new plain flag needs
  // only its member there and an entry here, with no function of its own.
  r.add({.id = "view.pixelGrid", .label = "Pixel grid", .params_help = kSwitch,
         .handler = view_switch<&ViewState::pixel_grid>});
  r.add({.id = "view.layoutGrids", .label = "Layout grids", .params_help = kSwitch,
         .handler = view_switch<&ViewState::layout_grids>});
  r.add({.id = "view.rulers", .label = "Rulers", .params_help = kSwitch, .handler = view_switch<&ViewState::rulers>});
  r.add({.id = "view.slices", .label = "Slices", .params_help = kSwitch,
         .handler = view_switch<&ViewState::show_slices>});
  r.add({.id = "view.comments", .label = "Comments", .params_help = kSwitch,
         .handler = view_switch<&ViewState::comments>});
  r.add({.id = "view.multiplayerCursors", .label = "Multiplayer cursors",
         .params_help = "{on?}  others' cursors in a live session",
         .handler = view_switch<&ViewState::multiplayer_cursors>});
  // The arguments count steps, not pixels or page units: dx 1 with `big` moves as far as dx 10
  // without it.
  r.add({.id = "view.pan", .label = "Pan the view",
         .params_help = "{dx, dy (arrow-key steps, e.g. 1 or -1), big? (ten times as far, like Shift)}",
         .handler = view_pan});
  r.add({.id = "view.outlines", .label = "Outlines", .params_help = kSwitch,
         .handler = view_switch<&ViewState::outlines>});
  r.add({.id = "view.outlinesSelection", .label = "Outlines for selection",
         .params_help = "{on?}  outline mode for the selected layers only",
         .handler = view_switch<&ViewState::outlines_selection>});
  r.add({.id = "view.outlinesHiddenLayers", .label = "Include hidden layers in outlines",
         .params_help = "{on?}  outline mode (and outlines for the selection) outlines hidden layers too; they can "
                        "be clicked there",
         .handler = view_switch<&ViewState::outline_hidden>});
  r.add({.id = "view.outlinesObjectBounds", .label = "Include object bounds in outlines",
         .params_help = "{on?}  outline mode also draws each layer's box (groups, text, vectors); a click on a box's "
                        "edge picks its layer",
         .handler = view_switch<&ViewState::outline_bounds>});
  r.add({.id = "view.maskOutlines", .label = "Mask outlines", .params_help = kSwitch,
         .handler = view_switch<&ViewState::mask_outlines>});
  // Has its own handler instead of view_switch because it also takes `scale`, which the plain
  // switch would not read.
  r.add({.id = "view.pixelPreview", .label = "Pixel preview",
         .params_help = "{on?, scale? (1|2: rendered pixels per page pixel; turns it on)}", .handler = pixel_preview});
  r.add({.id = "view.frameOutlines", .label = "Frame outlines", .params_help = kSwitch,
         .handler = view_switch<&ViewState::frame_outlines>});
  r.add({.id = "view.proofSrgb", .label = "Soft-proof sRGB",
         .params_help = "{on?}  mark the colours of a Display P3 file that sRGB screens and files can't show",
         .handler = view_switch<&ViewState::proof_srgb>});
  r.add({.id = "view.snapGeometry", .label = "Snap to geometry", .params_help = kSwitch,
         .handler = view_switch<&ViewState::snap_geometry>});
  r.add({.id = "view.snapObjects", .label = "Snap to objects", .params_help = kSwitch,
         .handler = view_switch<&ViewState::snap_objects>});
  r.add({.id = "view.snapPixel", .label = "Snap to pixel grid", .params_help = kSwitch,
         .handler = view_switch<&ViewState::snap_pixel>});
  // The flag records that the interface is hidden, so {"on": true} hides it and {"on": false}
  // shows it, the reverse of what the label's first word suggests.
  r.add({.id = "view.toggleUi", .label = "Show/Hide UI", .params_help = kSwitch,
         .handler = view_switch<&ViewState::ui_hidden>});
  // Not a ViewState flag like the switches around it: filling the screen belongs to the window, so
  // this goes to a handler of its own.
  r.add({.id = "view.fullscreen", .label = "Full screen",
         .params_help = "{on?}  the window fills the screen (the desktop app; a no-op headless)", .handler = fullscreen});
  r.add({.id = "view.layers", .label = "Layers panel", .params_help = "{}", .handler = show_layers});
  r.add({.id = "view.assets", .label = "Assets panel", .params_help = "{}", .handler = show_assets});
  r.add({.id = "view.design", .label = "Design panel", .params_help = "{}", .handler = show_design});
  r.add({.id = "view.prototype", .label = "Prototype panel", .params_help = "{}", .handler = show_prototype});
  r.add({.id = "view.designPrototype", .label = "Switch between Design and Prototype", .params_help = "{}",
         .handler = switch_design_prototype});
  r.add({.id = "view.devMode", .label = "Dev Mode", .params_help = "{}", .handler = show_dev_mode});
  r.add({.id = "view.leftSidebar", .label = "Show/Hide left sidebar", .params_help = "{}",
         .handler = toggle_left_sidebar});
  r.add({.id = "view.panelWidths", .label = "Reset panel widths",
         .params_help = "{left?, right? (the panels' widths in pixels, kept within their limits)}  without either, "
                        "both go back to their default width (a double-click on a panel's edge does it for that "
                        "panel)",
         .handler = panel_widths});
  // The one entry in this list that sets `reaches_outside`.
  r.add({.id = "window.new", .label = "New window",
         .params_help = "{path?, index?}  a new window with a new file, the file at `path`, or open file `index` "
                        "moved into it",
         .handler = window_new,
         .reaches_outside = true});
  r.add({.id = "window.focus", .label = "Bring window to front",
         .params_help = "{id}  a window id (control channel `window.list`)", .handler = window_focus});
  r.add({.id = "view.nextRegion", .label = "Focus next region", .params_help = "{}", .handler = next_region});
  r.add({.id = "view.previousRegion", .label = "Focus previous region", .params_help = "{}",
         .handler = previous_region});
  r.add({.id = "view.contextMenu", .label = "Show context menu",
         .params_help = "{}  the selection's context menu at its layer row (when the layers panel has the keyboard) "
                        "or on the canvas; the menu takes the keyboard",
         .handler = context_menu});
  // The ids begin with "view." but these write a preference, not the view state of a tab.
  r.add({.id = "view.themeLight", .label = "Light theme", .params_help = "{}", .handler = theme_light});
  r.add({.id = "view.themeDark", .label = "Dark theme", .params_help = "{}", .handler = theme_dark});
  r.add({.id = "view.themeSystem", .label = "Follow system theme", .params_help = "{}", .handler = theme_system});
  // switch_pref follows the same {on?} rule as view_switch but takes a member of Prefs, so the
  // choice between the two templates decides where the setting lives.
  r.add({.id = "pref.keepTool", .label = "Keep tool selected after use", .params_help = kSwitch,
         .handler = switch_pref<&Prefs::keep_tool>});
  r.add({.id = "pref.highlightHover", .label = "Highlight layers on hover", .params_help = kSwitch,
         .handler = switch_pref<&Prefs::highlight_on_hover>});
  r.add({.id = "pref.renameDuplicates", .label = "Rename duplicated layers", .params_help = kSwitch,
         .handler = switch_pref<&Prefs::rename_duplicates>});
  r.add({.id = "pref.showDimensions", .label = "Show dimensions on objects", .params_help = kSwitch,
         .handler = switch_pref<&Prefs::show_dimensions>});
  r.add({.id = "pref.numberKeysOpacity", .label = "Use number keys for opacity", .params_help = kSwitch,
         .handler = switch_pref<&Prefs::number_keys_opacity>});
  r.add({.id = "pref.reduceMotion", .label = "Reduce motion", .params_help = kSwitch,
         .handler = switch_pref<&Prefs::reduce_motion>});
  r.add({.id = "pref.nudge", .label = "Nudge amount", .params_help = "{small?, big?}", .handler = pref_nudge});
  r.add({.id = "pref.userName", .label = "Your name in comments",
         .params_help = "{name (blank: the default, \"You\")}", .handler = pref_user_name});
  // The help describes the same three cases as pref_publish_server; keep the two in step, as
  // callers tell an empty `url` from an omitted one by this text.
  r.add({.id = "pref.publishServer", .label = "Server for online sharing",
         .params_help = "{url?: ws://host:port/ or wss://host/path/ (no key; empty: online sharing off; omit: back to "
                        "the built-in server)} → {url, default (the built-in server)}: where Share ▸ Online keeps "
                        "files and where join codes are asked",
         .handler = pref_publish_server});
  r.add({.id = "pref.language", .label = "Interface language",
         .params_help = "{language: system|en|es|es-419|fr|de|pt-BR|ja|ko|zh-Hans|…; else English}",
         .handler = pref_language});
  r.add({.id = "app.preferences", .label = "Preferences", .params_help = "{}", .handler = open_preferences});
  r.add({.id = "app.actions", .label = "Actions", .params_help = "{}", .handler = open_actions});
  r.add({.id = "help.shortcuts", .label = "Keyboard shortcuts", .params_help = "{}", .handler = open_shortcuts});
  r.add({.id = "help.about", .label = "About tallowbay UI", .params_help = "{}", .handler = open_about});
  r.add({.id = "help.page", .label = "Help page", .params_help = "{}", .handler = open_help_page});
  r.add({.id = "help.gettingStarted", .label = "Getting started",
         .params_help = "{show? (default true; false closes them)}  the Getting started tips on the home screen: "
                        "shows them again (the app opens the home screen), or closes them until asked for → {shown}",
         .handler = getting_started});
  r.add({.id = "libraries.open", .label = "Libraries", .params_help = "{}", .handler = open_libraries});
  // The names in this help match the "tool.*" entries below that choose one tool each. A new tool
  // needs its name here as well as its own entry.
  r.add({.id = "tool.set", .label = "Choose tool",
         .params_help = "{tool: move|scale|hand|frame|section|slice|rectangle|line|arrow|ellipse|polygon|star|pen|"
                        "pencil|text|comment|shapeBuilder}",
         .handler = tool_set});
  r.add({.id = "tool.place", .label = "Place with the tool",
         .params_help = "{tool? (a shape or frame tool; default the current one), x?, y? (its centre, page coords; "
                        "default the middle of the view)} — what a click with the tool makes, selected (Enter with "
                        "the tool chosen)",
         .handler = tool_place});
  r.add({.id = "tool.pencilBrush", .label = "Pencil brush",
         .params_help = "{preset? (taper|ink|ribbon|bristle|dots|stars|confetti|leaves | null: plain), spacing?, "
                        "sizeJitter?, rotationJitter?, scatter?, seed?} (the brush new Pencil strokes get; omit "
                        "`preset` to read it)",
         .handler = tool_pencil_brush});
  r.add({.id = "tool.scaleAnchor", .label = "Scale anchor",
         .params_help = "{anchor?: tl|t|tr|l|c|r|bl|b|br} (the point of the selection that stays put when the Scale "
                        "tool scales; omit to read it)",
         .handler = tool_scale_anchor});
  // From here on, each entry fixes its tool as a template argument, so one template serves them
  // all and no arguments are read.
  r.add({.id = "tool.move", .label = "Move", .params_help = "{}", .handler = tool_command<Tool::Move>});
  r.add({.id = "tool.scale", .label = "Scale", .params_help = "{}", .handler = tool_command<Tool::Scale>});
  r.add({.id = "tool.hand", .label = "Hand", .params_help = "{}", .handler = tool_command<Tool::Hand>});
  r.add({.id = "tool.frame", .label = "Frame", .params_help = "{}", .handler = tool_command<Tool::Frame>});
  r.add({.id = "tool.section", .label = "Section", .params_help = "{}", .handler = tool_command<Tool::Section>});
  r.add({.id = "tool.slice", .label = "Slice", .params_help = "{}", .handler = tool_command<Tool::Slice>});
  r.add({.id = "tool.rectangle", .label = "Rectangle", .params_help = "{}", .handler = tool_command<Tool::Rectangle>});
  r.add({.id = "tool.line", .label = "Line", .params_help = "{}", .handler = tool_command<Tool::Line>});
  r.add({.id = "tool.arrow", .label = "Arrow", .params_help = "{}", .handler = tool_command<Tool::Arrow>});
  r.add({.id = "tool.ellipse", .label = "Ellipse", .params_help = "{}", .handler = tool_command<Tool::Ellipse>});
  r.add({.id = "tool.polygon", .label = "Polygon", .params_help = "{}", .handler = tool_command<Tool::Polygon>});
  r.add({.id = "tool.star", .label = "Star", .params_help = "{}", .handler = tool_command<Tool::Star>});
  r.add({.id = "tool.pen", .label = "Pen", .params_help = "{}", .handler = tool_command<Tool::Pen>});
  r.add({.id = "tool.pencil", .label = "Pencil", .params_help = "{}", .handler = tool_command<Tool::Pencil>});
  r.add({.id = "tool.text", .label = "Text", .params_help = "{}", .handler = tool_command<Tool::Text>});
  r.add({.id = "tool.comment", .label = "Comment", .params_help = "{}", .handler = tool_command<Tool::Comment>});
  r.add({.id = "tool.shapeBuilder", .label = "Shape builder", .params_help = "{}",
         .handler = tool_command<Tool::ShapeBuilder>});
  // Chooses a tool like the entries above, though its id is in the "edit." group and the help of
  // "tool.set" does not list it.
  r.add({.id = "edit.pickColor", .label = "Pick color", .params_help = "{}",
         .handler = tool_command<Tool::Eyedropper>});
}

}  // namespace sketvane::engine
