#pragma once

// The small floating banner centred at the top of the canvas while the
// canvas is in a special state (an earlier version shown, a branch open):
// one frame and one place for all of them. The banner keeps no state: a
// frame whose owner does not call it shows none.

#include <string_view>
#include <type_traits>

#include "ui/icons.hpp"
#include "ui/theme.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

// Where the banner's top centre sits: the canvas's horizontal centre, 12
// points below its top. The banner grows to both sides alike.
Point banner_anchor(const Rect& canvas);

// Opens the banner's area under `id` and its one horizontal row (8 points
// between items, each 24 high); false when the toolkit shows nothing this
// frame. Always pair with `end_banner`.
bool begin_banner(std::string_view id, const Rect& canvas);
void end_banner();

// A text of the row, vertically centred in it.
void banner_text(std::string_view text, float size, Rgba colour, bool semibold);

// `contents` inside the banner, returning what it returns (a value made by
// default when the toolkit shows nothing this frame).
template <class Contents>
auto banner_area(std::string_view id, const Rect& canvas, Contents&& contents) -> decltype(contents()) {
  using Result = decltype(contents());
  if constexpr (std::is_void_v<Result>) {
    if (begin_banner(id, canvas)) contents();
    end_banner();
  } else {
    Result out{};
    if (begin_banner(id, canvas)) out = contents();
    end_banner();
    return out;
  }
}

}  // namespace sketvane::ui
