/*
 * Draws rows for the share popover with Dear ImGui and builds the short texts they show. The
 * drawing functions need a current window, since they reserve space at its cursor before placing
 * or painting anything there. Clicks are either handed to the app, as for copying, or returned to
 * the caller, who keeps the open state. Expiry times pass through plain calendar arithmetic,
 * without the system's time zone.
 */
#include "ui/live/share_rows.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>

#include <fmt/format.h>

#include "base/utf8.hpp"
#include "ui/editor_app.hpp"
#include "ui/icons.hpp"
#include "ui/layers/caption_value_block.hpp"
#include "ui/live/share_state.hpp"
#include "ui/text_faces.hpp"
#include "ui/translate.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"

namespace sketvane::ui {

namespace {

// copy_row takes this off the row's width and starts the button there, so it has to hold the
// translated "Copy".
constexpr float kCopyButtonRoom = 64.0f;

// A scale of zero or less falls back to 1, so icons are never painted at zero scale.
float pixels_per_point() {
  const float s = ImGui::GetIO().DisplayFramebufferScale.x;
  return s > 0 ? s : 1.0f;
}

// The end pointer is passed because a string_view need not end in a null character. FLT_MAX and 0
// turn off the width limit and wrapping.
float text_width(const KitFont& font, std::string_view text) {
  ImFont* face = face_for_size(font.font ? font.font : ImGui::GetFont(), font.size);
  return face->CalcTextSizeA(font.size, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

// Days since 1970-01-01 to a proleptic Gregorian (year, month, day).
struct CivilDate {
  std::int64_t year = 1970;
  unsigned month = 1, day = 1;
};
// Years are counted from 1 March, which puts the leap day last, and grouped into eras of 400 years
// or 146097 days. Day 11016 becomes 730484: era 4, year 399 of the era, day-of-year 365, hence
// 2000-02-29.
CivilDate civil_from_days(std::int64_t days) {
  days += 719468;
  // Division truncates toward zero, so negative days are shifted first to round down.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned day = doy - (153 * mp + 2) / 5 + 1;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  // January and February close the March-based year, so they belong to the next calendar year.
  return {static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

}  // namespace

// Repeated calls with the same id keep the report text; a new id drops it, so it cannot show under
// another session.
void track_share_session(SharePopover& popover, std::uint64_t session) {
  if (popover.seen_session == session) return;
  popover.seen_session = session;
  popover.report_text.reset();
}

std::string short_server_address(std::string_view text) {
  const std::size_t scheme = text.find("://");
  if (scheme != std::string_view::npos) text.remove_prefix(scheme + 3);
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return std::string(text);
}

std::string utc_minute_text(std::uint64_t unix_seconds) {
  const std::uint64_t days = unix_seconds / 86400;
  const std::uint64_t rest = unix_seconds % 86400;
  const CivilDate date = civil_from_days(static_cast<std::int64_t>(days));
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02} UTC", date.year, date.month, date.day, rest / 3600,
                     rest % 3600 / 60);
}

std::string copy_hover_text(std::string_view label) {
  return tr_fill("Copy the {label}", {{"label", base::utf8::to_lower(label)}});
}

void copy_row(EditorApp& app, std::string_view label, std::string_view value, std::string_view notice) {
  const UiTokens tokens = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
  // Each row's button has the same caption, so the label keeps their ImGui ids apart. Two rows
  // with one label in the same scope would clash.
  ImGui::PushID(label.data(), label.data() + label.size());
  const float block = std::max(ImGui::GetContentRegionAvail().x - kCopyButtonRoom, 1.0f);
  const ImVec2 start = ImGui::GetCursorScreenPos();
  // The row's space above the block belongs to the row: the Copy button
  // centres on both.
  ImGui::BeginGroup();
  ImGui::Dummy({block, 0.0f});
  caption_value_block(block, label, tokens.text_secondary, value);
  ImGui::EndGroup();
  // Must directly follow EndGroup, as ImGui reports the size of the last item.
  const float block_height = ImGui::GetItemRectSize().y;
  ImGui::SameLine();
  // Centres a 24-point button: a block 44 high moves it down 10, and one under 24 leaves it at the
  // top.
  ImGui::SetCursorScreenPos({start.x + block, start.y + std::max(0.0f, (block_height - 24.0f) / 2)});
  const ItemResponse copy = button(tr("Copy"), false);
  if (copy.hovered) show_tooltip(copy_hover_text(label));
  if (copy.clicked) app.copy_text(value, notice);
  ImGui::PopID();
}

void deletion_date_note(Rgba colour, std::optional<std::uint64_t> expires) {
  if (!expires) return;
  small_label(tr_fill("The server deletes this file if nobody opens it before {date}.",
                      {{"date", utc_minute_text(*expires)}}),
              colour);
}

bool disclosure_row(const UiTokens& tokens, std::string_view text, bool open) {
  const KitFont font = ui_font(11.0f);
  // The text starts 18 points in, after the chevron, which leaves 4 on the right.
  const float width = text_width(font, text) + 22.0f;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const Rect row{at.x, at.y, at.x + width, at.y + 24.0f};
  ImGui::Dummy({width, 24.0f});
  ImGui::PushID("disclosure");
  const ItemResponse response = sense_area(row, ImGui::GetID(text.data(), text.data() + text.size()));
  ImGui::PopID();
  describe_toggle(widget_memory(ImGui::GetCurrentContext()), response, text, open);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Painted first so that the chevron and text lie on top.
  if (response.hovered) dl->AddRectFilled({row.min_x, row.min_y}, {row.max_x, row.max_y}, tokens.bg_hover, 4.0f);
  const float cy = (row.min_y + row.max_y) / 2;
  paint_icon(dl, {row.min_x + 3.0f, cy - 5.0f, row.min_x + 13.0f, cy + 5.0f}, open ? Icon::Chevron : Icon::ChevronRight,
             tokens.icon, pixels_per_point());
  ImFont* face = face_for_size(font.font ? font.font : ImGui::GetFont(), font.size);
  const float text_height = face->CalcTextSizeA(font.size, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).y;
  // Adding 0.5 before flooring rounds to whole coordinates, which keeps the glyphs sharp.
  dl->AddText(face, font.size, {IM_FLOOR(row.min_x + 18.0f + 0.5f), IM_FLOOR(cy - text_height / 2 + 0.5f)},
              tokens.text_secondary, text.data(), text.data() + text.size());
  return response.clicked;
}

}  // namespace sketvane::ui
