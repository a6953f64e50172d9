#pragma once

// People as the comments and live sessions show them: a round avatar in the
// person's own colour with their initials. A session hands colours over as
// "#RRGGBB" texts; comment authors get a colour chosen from their name
// alone, so one person has one colour in every row, pin and message.

#include <string>
#include <string_view>

#include "ui/theme.hpp"

struct ImDrawList;

namespace sketvane::ui {

// The accent of comment and live marks, the same in both themes.
inline constexpr Rgba kCommentAccent = hex(0x0D99FF);
// The colour of every person whose colour text cannot be read.
inline constexpr Rgba kDefaultPersonColor = kCommentAccent;

// The opaque colour of a "#RRGGBB" text, or #0D99FF when it is not one.
Rgba person_color(std::string_view text);

// #1E1E1E on light colours (luminance above 170), white on the others.
Rgba contrast_text_color(Rgba color);

// The first characters of the first two words, upper-cased with the full
// mapping (so "ß" gives "SS"); "?" for a blank name.
std::string avatar_initials(std::string_view name);

// One of eight colours, picked by a hash of the name's bytes.
Rgba author_color(std::string_view name);

// A disc of `radius` in `color` with the initials centred on it, in the
// semibold family at 0.8 × radius, in the colour that reads on `color`.
void user_avatar(ImDrawList* painter, float cx, float cy, float radius, std::string_view name, Rgba color);

}  // namespace sketvane::ui
