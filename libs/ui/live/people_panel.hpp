#pragma once

// The people of the active document's live session in the right panel's
// top bar: the user's own avatar, then the others overlapping like a stack
// of coins, an overflow badge when they do not all fit, and a button that
// lists everyone. Clicking a person starts or stops following their view;
// the user's own avatar offers to spotlight their view during a live
// session. A banner on the canvas says who spotlights and offers to stop
// or to follow again. Following and spotlighting are the engine's: the
// strip runs "collab.follow" and "collab.spotlight" and reads the session
// back on the next frame.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json/value.hpp"
#include "engine/core/live_state.hpp"
#include "engine/core/prefs_defaults.hpp"
#include "ui/theme.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

class EditorApp;

// How many places a strip `width` points wide has after the own avatar:
// floor((width − 42) / 20), at least 1.
std::size_t people_slots(float width);

// With `peers` people and `slots` places: how many avatars show and how
// many people the badge stands for (0: no badge). A badge never stands
// for one person alone.
struct StripCount {
  std::size_t shown = 0;
  std::size_t hidden = 0;
  friend bool operator==(const StripCount&, const StripCount&) = default;
};
StripCount strip_count(std::size_t peers, std::size_t slots);

struct PeerRow {
  std::string name;
  std::uint32_t client = 0;
  Rgba colour = 0;
};
std::vector<PeerRow> peer_rows(const engine::LiveSession& session);

// The user as the strip shows them: the session's name for them, else the
// user-name preference as stored; the session's colour, else #14AE5C.
std::string own_person_name(const engine::LiveSession& session, const engine::Prefs& prefs);
Rgba own_person_colour(const engine::LiveSession& session);

// The arguments of "collab.follow" for a click on `clicked`: none (stop)
// when that person is the one followed.
base::json::Value follow_arguments(std::uint32_t clicked, std::optional<std::uint32_t> following);

// The canvas banner about a spotlight, when one applies.
struct SpotlightBanner {
  std::string message;
  std::string action;  // the button's label
  // "collab.spotlight" off, or "collab.follow" this client.
  std::optional<std::uint32_t> follow;
};
std::optional<SpotlightBanner> spotlight_banner_model(const engine::LiveSession& session);

// The list's note when nobody else is in the session.
std::string_view people_list_note(engine::SessionStatus::Kind state);

// Draws the strip in `rect`, its popups, and runs what was clicked.
void people_panel(EditorApp& app, const Rect& rect);
// The spotlight banner over the canvas.
void spotlight_banner(EditorApp& app, const Rect& canvas);

}  // namespace sketvane::ui
