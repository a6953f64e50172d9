#pragma once

// What the left panel keeps of its own in the window's UI state: the layer
// being renamed in its row and the page being renamed in the pages list.

#include <cstdint>
#include <optional>
#include <string>

#include "doc/tree/node_id.hpp"

namespace sketvane::ui {

// The layer whose name is edited in its row: starting (the field takes the
// keyboard when the row is drawn next), editing (the field holds it) or
// none.
struct LayerRename {
  enum class State : std::uint8_t { None, Starting, Editing };
  doc::NodeId id = 0;
  State state = State::None;
  bool active() const { return state != State::None; }
  friend bool operator==(const LayerRename&, const LayerRename&) = default;
};

// The page whose name is edited in the pages list, with the edit's text;
// the text is absent once the rename was committed.
struct PageRename {
  doc::NodeId id = 0;
  std::optional<std::string> text;
  friend bool operator==(const PageRename&, const PageRename&) = default;
};

}  // namespace sketvane::ui
