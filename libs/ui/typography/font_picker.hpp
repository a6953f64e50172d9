#pragma once

// The searchable list of font families inside the font family popups: a
// search box, then the recent families and all families, or the families
// that match the search, each drawn in its own typeface when its preview
// is ready. It reports the picked family and changes nothing itself.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/theme.hpp"

namespace sketvane::ui {

inline constexpr std::string_view kFontQueryId = "font_query";
inline constexpr float kFontRowHeight = 26.0f;
inline constexpr float kFontListMaxHeight = 380.0f;

struct FontPickerRow {
  bool header = false;
  std::string text;  // a header's translated text, or a family name
  friend bool operator==(const FontPickerRow&, const FontPickerRow&) = default;
};

// The search text trimmed and lower-cased (all of Unicode).
std::string font_query(std::string_view search);
// The families whose lower-cased name contains the query, in order.
std::vector<std::string> font_matches(std::span<const std::string> families, std::string_view query);
// The list's rows: for an empty query the installed recent families (ASCII
// case ignored, spelled as stored) under "Recent", then every family under
// "All fonts" (no headers without recent ones); else the matches.
std::vector<FontPickerRow> font_picker_rows(std::span<const std::string> families,
                                            std::span<const std::string> recent, std::string_view query);

// The rows of a list `count` long that lie within [scroll, scroll + view)
// for rows `pitch` apart: [first, last).
struct RowWindow {
  std::size_t first = 0, last = 0;
  friend bool operator==(const RowWindow&, const RowWindow&) = default;
};
RowWindow visible_rows(std::size_t count, float pitch, float scroll, float view);

// A family's name drawn in its own face: paints it at (x, centre y) within
// the width and height in the tint and gives the width painted, or nothing
// while no preview is ready (the row then shows the name as text).
using FamilyPreview =
    std::function<std::optional<float>(std::string_view family, float x, float centre_y, float max_width,
                                       float max_height, Rgba tint)>;

// The picker for the current family (empty when none or several);
// `just_opened` on the frame its popup opened. The family picked this
// frame, if any.
std::optional<std::string> font_picker(std::string_view current_family, bool just_opened,
                                       const FamilyPreview& preview);

}  // namespace sketvane::ui
