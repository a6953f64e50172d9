#pragma once

// What commands ask of the interface. A command handler leaves a UiRequest
// in the engine; `handle_ui_requests` takes them all after the command ran
// and acts on each in turn, in the state of the window that ran it: panels
// and tabs, dialogs, the presentation player, comments, keyboard focus, the
// layer tree. Unknown names are dropped; arguments of the wrong type count
// as absent.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/node_id.hpp"

namespace sketvane::ui {

class EditorApp;

// Services of panels that are drawn elsewhere; a request that needs a
// missing one says so in the notice.
struct UiRequestHooks {
  // Set by a window that draws the presentation player and the preview
  // pane. Without them "present" and "preview" would start a player nothing
  // shows, so the requests are refused with the not-available toast and the
  // Play control is drawn disabled.
  bool player_window = false;
  // Set by a window that draws the dev-mode compare view; without it
  // "view.devCompare" is refused the same way.
  bool dev_compare_window = false;
  // The node ids of the current page's layer rows as the layers panel shows
  // them now (its search matches, else the tree with `expanded_layers`).
  std::function<std::vector<doc::NodeId>(const EditorApp&)> layer_rows;
  // Opens the inline name field of the layer in the layers panel.
  std::function<void(EditorApp&, doc::NodeId)> start_layer_rename;
  // Opens the rename dialog for several layers.
  std::function<void(EditorApp&, std::vector<doc::NodeId>)> open_batch_rename;
  // The display form of a key name in the window's shortcut style.
  std::function<std::string(std::string_view key)> key_label;
};

// The address "open.help" opens.
inline constexpr std::string_view kHelpPageAddress = "https://help.sketvane.app/";

// Shown by a request whose panel service is missing from this build.
inline constexpr std::string_view kRenameUnavailable = "Renaming layers is not available in this window";

// Takes every request the engine holds and acts on each in the order
// queued, then moves the engine's pending notice to the window's notice.
void handle_ui_requests(EditorApp& app);

// Gives the present window's player, and the preview pane's while the
// active tab is the one it follows, the active tab's document version
// (nothing happens while that version is the one they hold). Called once per
// UI frame before anything is drawn.
void follow_present_documents(EditorApp& app, double now);

// Argument readers shared by the requests: a key that is missing or holds
// the wrong type is absent; when `args` is not an object every key is.
std::optional<doc::NodeId> request_node_id(const base::json::Value& args, std::string_view key);
std::optional<double> request_number(const base::json::Value& args, std::string_view key);
std::optional<bool> request_bool(const base::json::Value& args, std::string_view key);

// The step of "focus.region" (1 when unusable) clamped to -4…4, added to a
// pending move with saturation.
std::int32_t focus_move_count(const base::json::Value& args, std::optional<std::int32_t> pending_move);

// The widths "panel.widths" stores for the arguments and the current pair.
std::pair<float, float> requested_panel_widths(const base::json::Value& args, std::pair<float, float> current);

}  // namespace sketvane::ui
