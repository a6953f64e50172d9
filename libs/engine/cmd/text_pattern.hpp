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
#include "engine/registry.hpp"

namespace sketvane::engine::text_cmd {

// One text layer's change: its text and the characters [start, end) the
// command works on (the whole text in layer mode, and in editing mode
// when the session has no selection).
using TextChange = std::function<void(doc::TextData& text, std::uint64_t start, std::uint64_t end)>;

// Layer mode reads targets as `target_ids` does under the name "text".
// Every node reached is taken for writing, text or not.
[[nodiscard]] CommandResult change_texts(Engine& engine, const base::json::Value& args, const TextChange& change);

}  // namespace sketvane::engine::text_cmd
