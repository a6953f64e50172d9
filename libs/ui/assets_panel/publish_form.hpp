#pragma once

// The Libraries view's body: this file's own library (what to publish, the
// publish buttons, where a server copy is used) and the libraries the file
// uses (remove, swap, add from a file or a pasted link). Nothing changes
// the document directly: each change is a library command run through the
// command runner; requests that go to a team server show as in flight while
// the engine waits for their answer, with a Cancel that forgets them.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::ui {

class EditorApp;

// The form's edits, kept in the widget memory across frames and across
// closing and reopening the view; per window, never saved.
struct PublishFormState {
  // Absent until the user commits one.
  std::optional<std::string> description;
  // "c" + a component's node id in decimal, "s" + a style id, "v" + a
  // collection id; only assets the user ticked or unticked by hand.
  std::map<std::string, bool, std::less<>> ticks;
};

// What a library of this file can offer, and which of it a publish ticks
// before the user changes anything.
struct PublishOffer {
  std::vector<doc::NodeId> components;
  std::vector<std::string> styles;
  std::vector<std::string> collections;
  std::vector<doc::NodeId> default_components;
  std::vector<std::string> default_styles;
  std::vector<std::string> default_collections;
  bool empty() const { return components.empty() && styles.empty() && collections.empty(); }
};
PublishOffer publish_offer(const doc::Document& document);

// A swap chosen in a library row's popup: from one enabled library's id to
// another's.
struct SwapRequest {
  std::string from;
  std::string to;
  friend bool operator==(const SwapRequest&, const SwapRequest&) = default;
};

// Draws the view for one frame in the current toolkit window.
void publish_form(EditorApp& app, float width, const engine::DocHandle& document);

// One asset's row: its tick (the stored one, else `by_default`); a click
// stores the toggled tick. The tick now shown.
bool publish_check_row(PublishFormState& state, std::string_view key, bool by_default, std::string_view name);

// The body of a library row's swap popup: "Swap to {name}" for every other
// library of the document; a choice sets `pending` and closes the popup.
void swap_library_menu(const doc::Document& document, const doc::LibraryLink& link,
                       std::optional<SwapRequest>& pending);

// The notice after "library.swap", from its result.
std::string swap_notice(const base::json::Value& result);

// The notice after a local publish of version `version`, by whether the
// file now has a path and no unsaved changes.
std::string published_notice(std::uint64_t version, bool saved);

// A pasted link trimmed of white space; none when nothing is left.
std::optional<std::string> pasted_link(std::string_view typed);

}  // namespace sketvane::ui
