#pragma once

// Where consumers ask for laid-out text: any text record at an optional wrap
// width and box height, a text layer inside its box, and the size a text
// layer takes under its auto-resize mode. Layouts come from the process-wide
// cache or are shaped and stored there; any thread may call these.

#include <optional>
#include <utility>

#include "doc/text/text.hpp"
#include "doc/tree/node.hpp"
#include "text/text_layout.hpp"

namespace sketvane::text {

// Never fails; the same record asked for twice gives the same shared layout
// while it stays cached.
TextLayoutPtr layout_text(const doc::TextData& text, std::optional<double> wrap_width,
                          std::optional<double> box_height);

// A text layer as drawn in its box, with where the layout's top sits inside
// the box (its vertical alignment; negative when the text overflows a fixed
// box). Nothing for a layer that is not text.
std::optional<std::pair<TextLayoutPtr, double>> layout_text_node(const doc::Node& node);

struct AutoSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const AutoSize&, const AutoSize&) = default;
};

// The size a text layer takes under its auto-resize mode; nothing when its
// size is not driven by its text (fixed and truncating boxes, text on a path).
std::optional<AutoSize> text_auto_size(const doc::Node& node);

}  // namespace sketvane::text
