#pragma once

// The way most text commands find what they change and change it: the
// selected characters of the tab's text-edit session (editing mode), or
// every text layer in the targets and their subtrees (layer mode); then the
// document is taken for writing, each text changed, the change committed,
// and {"ok": true} answered. A command reads its own arguments first.

#include <cstdint>
#include <functional>

#include "base/json/value.hpp"
#include "doc/text/text.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::engine::text_cmd {

// The name the text commands read their targets under.
inline constexpr std::string_view kTextTargets = "text";

// One text layer's change: its text and the characters [start, end) the
// command works on (the whole text in layer mode, and in editing mode
// when the session has no selection).
using TextChange = std::function<void(doc::TextData& text, std::uint64_t start, std::uint64_t end)>;

struct PatternOptions {
  // The change belongs to the layer as a whole: in editing mode it gets the
  // whole text whatever is selected.
  bool whole_layer = false;
  // In editing mode a session node that has gone fails with "no such node"
  // instead of being passed over.
  bool missing_session_node_fails = false;
  // In editing mode a caret without a selection stands for the whole text;
  // paragraph commands turn this off, since a caret covers its paragraph.
  bool caret_covers_whole_text = true;
};

// Layer mode reads targets as `target_ids` does under the name "text".
// Every node reached is taken for writing, text or not.
[[nodiscard]] CommandResult change_texts(Engine& engine, const base::json::Value& args,
                                         const TextChange& change, PatternOptions options = {});

// The pattern with one style edit made to every character reached through
// range styling; in editing mode a session node that has gone fails.
[[nodiscard]] CommandResult change_styles(Engine& engine, const base::json::Value& args,
                                          const std::function<void(doc::TextStyle&)>& edit);

}  // namespace sketvane::engine::text_cmd
