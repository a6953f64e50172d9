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
#include <variant>
#include <vector>

#include "ui/theme.hpp"

namespace sketvane::ui {

inline constexpr std::string_view kFontQueryId = "font_query";
inline constexpr float kFontRowHeight = 26.0f;
inline constexpr float kFontListMaxHeight = 380.0f;

// One entry of the font list: a section title, or a family.
struct FontListRow {
  // A title such as "Recent" (translated); not interactive.
  struct Header {
    std::string text;
    friend bool operator==(const Header&, const Header&) = default;
  };
  struct Family {
    std::string name;
    friend bool operator==(const Family&, const Family&) = default;
  };
  std::variant<Header, Family> value;
  friend bool operator==(const FontListRow&, const FontListRow&) = default;
};

// The search text trimmed and lower-cased (all of Unicode).
std::string font_query(std::string_view search);
// The families whose lower-cased name contains the query, in order.
std::vector<std::string> font_matches(std::span<const std::string> families, std::string_view query);
// The list's rows: for an empty query the installed recent families (ASCII
// case ignored, spelled as stored) under "Recent", then every family under
// "All fonts" (no headers without recent ones); else the matches.
std::vector<FontListRow> font_picker_rows(std::span<const std::string> families,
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

// What the list's body is lent for one frame: the rows in view [first,
// end) of `rows`, the colours, the family to mark with a check (ASCII case
// ignored) and where a clicked family's name goes.
struct FontListRowsInput {
  std::size_t first = 0, end = 0;
  std::span<const FontListRow> rows;
  Rgba text = 0;        // names and the check mark of rows not hovered
  Rgba header = 0;      // header texts
  Rgba hover_fill = 0;  // the hovered row's background
  std::optional<std::string_view> current_family;
  const FamilyPreview* preview = nullptr;
  std::optional<std::string>* picked = nullptr;
};

// Draws rows first..end-1 one below the other, 26 points each and the
// item spacing apart, from the cursor on; nothing when end < first or end
// is past the rows. A family row's widget id keeps to its place in the
// list, wherever the list is scrolled.
void font_list_rows(const FontListRowsInput& in);

// The picker for the current family (empty when none or several);
// `just_opened` on the frame its popup opened. The family picked this
// frame, if any.
std::optional<std::string> font_picker(std::string_view current_family, bool just_opened,
                                       const FamilyPreview& preview);

}  // namespace sketvane::ui
