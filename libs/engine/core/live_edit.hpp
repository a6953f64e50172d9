#pragma once

// The step of every drag that edits the document: the whole edit for the
// current pointer rebuilt on a copy of the document the open gesture
// started from, brought in line by the commit, and installed only when it
// differs from what the tab shows. Steps never add up increments, and a
// step that changes nothing costs no redraw.

#include <expected>
#include <functional>
#include <vector>

#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine {

class Engine;

using DocumentEdit = std::function<std::expected<void, CommandError>(doc::Document&)>;

// Applies the edit to a copy of the gesture's start document, commits it
// and installs it only when it or the shown selection differs from what
// the tab shows: the gesture's start selection, or `shown` as the edit
// left it. No open document, or "no gesture in progress"; an error of the
// edit installs nothing.
[[nodiscard]] std::expected<void, CommandError> live_edit(Engine& engine, const DocumentEdit& edit,
                                                          const std::vector<NodeId>* shown = nullptr);

}  // namespace sketvane::engine
