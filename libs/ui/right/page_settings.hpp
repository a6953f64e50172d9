#pragma once

// What the Design tab shows with nothing selected: the current page's
// background, the document's colour profile, its own variables and its
// own styles.

#include <cstddef>
#include <optional>
#include <string>

#include "doc/paint/color.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::doc {
class Document;
}

namespace sketvane::ui {

class EditorApp;

// The background of the page `page` names, or the default page colour
// (F5F5F5) when it names no page.
doc::Color page_background(const doc::Document& document, std::optional<doc::NodeId> page);

// Typed background text: the "page.setBackground" colour text ("#" and six
// or eight upper-case digits) of the colour it reads as; none when it is
// no hexadecimal colour.
std::optional<std::string> background_colour_text(std::string_view typed);

// The document's own variables and styles: those not recorded as copies
// from a team library.
std::size_t local_variable_count(const doc::Document& document);
std::size_t local_style_count(const doc::Document& document);

// The body of the colour profile drop-down's menu: "sRGB" and "Display
// P3". Choosing the profile the document does not have asks for the
// colour profile dialog through `pending`; either choice closes the menu.
void color_profile_menu(doc::ColorProfile current, std::optional<doc::ColorProfile>& pending);

// The settings, for the frame's snapshot.
void page_settings(EditorApp& app, const engine::DocHandle& document);

}  // namespace sketvane::ui
