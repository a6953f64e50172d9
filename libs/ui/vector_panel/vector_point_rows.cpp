/*
 * Draws the property rows for the points being edited, turning stored numbers into what the fields
 * show and passing on what the user enters. Each numeric row places its columns with a PropertyRow
 * and goes through `field`, which draws one scrub field and hands its change straight to
 * `commit_point_edit`. The drop-down rows only show the current choice; the menus they open make
 * the change. No state is kept here between frames, so the caller passes current values in each
 * time.
 */
#include "ui/vector_panel/vector_point_rows.hpp"

#include <imgui.h>

#include <cmath>
#include <functional>
#include <string>

#include "ui/a11y/describe.hpp"
#include "ui/right/panel_rows.hpp"
#include "ui/right/stroke_menus.hpp"
#include "ui/translate.hpp"
#include "ui/vector_panel/vector_point_menus.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/popup.hpp"
#include "ui/widgets/scrub_field.hpp"
#include "base/numbers.hpp"

namespace sketvane::ui {

namespace {

// Rounds what is shown, not what is stored. An unset value stays unset, so it reaches the field as
// mixed and not as 0.
std::optional<double> hundredths_of(std::optional<double> v) {
  return v ? std::optional<double>(point_hundredths(*v)) : std::nullopt;
}

void field(EditorApp& app, WidgetId id, const FieldLead& lead, std::optional<double> value, std::string_view suffix,
           float width, PointField kind, std::uint64_t index = 0, std::string_view side = {}) {
  const ScrubResult result = scrub_field(id, lead, value, suffix, width, 1.0, NotBindable{}, tr("Mixed"));
  // This runs in every frame, touched or not, so the commit has to tell from the response whether
  // there is anything to do.
  commit_point_edit(app, kind, result.change, index, side);
}

}  // namespace

double point_hundredths(double v) { return base::round_to_hundredths(v); }

void width_point_row(double t, double scale, double weight, float width, EditorApp& app, std::uint64_t index) {
  right::PropertyRow row;
  row.next(width);
  // The field shows t as a percentage with two decimals: 0.12346 becomes 1234.6, rounds to 1235
  // and shows as 12.35. The commit of this kind divides by 100 again, so the two scales must stay
  // paired.
  field(app, widget_id("wpt_t"), LeadHidden{std::string(tr("Position"))}, std::round(t * 100 * 100) / 100, "%",
        width, PointField::WidthPointT, index);
  row.next(width);
  field(app, widget_id("wpt_w"), LeadIcon{Icon::StrokeIcon, std::string(tr("Width"))},
        point_hundredths(scale * weight), "", width, PointField::WidthPointWidth, index);
}

void width_sides_row(double left_scale, double right_scale, double weight, float width, EditorApp& app,
                     std::uint64_t index) {
  right::PropertyRow row;
  row.next(width);
  // A side is half the weight times its own scale: scale 1.5 at weight 4 shows 3, where
  // `width_point_row` would show 6. Both sides share one kind, so the side text alone tells the
  // commit which one changed.
  field(app, widget_id("wpt_side", "left"), LeadIcon{Icon::StrokeIcon, std::string(tr("Left side width"))},
        point_hundredths(left_scale * weight * 0.5), "", width, PointField::WidthPointSide, index, "left");
  row.next(width);
  field(app, widget_id("wpt_side", "right"), LeadIcon{Icon::StrokeIcon, std::string(tr("Right side width"))},
        point_hundredths(right_scale * weight * 0.5), "", width, PointField::WidthPointSide, index, "right");
}

void point_position_row(std::optional<geom::Point> position, float width, EditorApp& app) {
  right::PropertyRow row;
  row.next(width);
  field(app, widget_id("vpt_x"), LeadText{"X"}, hundredths_of(position ? std::optional(position->x) : std::nullopt),
        "", width, PointField::X);
  row.next(width);
  field(app, widget_id("vpt_y"), LeadText{"Y"}, hundredths_of(position ? std::optional(position->y) : std::nullopt),
        "", width, PointField::Y);
}

void point_size_row(double box_width, double box_height, float width, EditorApp& app) {
  right::PropertyRow row;
  row.next(width);
  field(app, widget_id("vpt_w"), LeadText{"W"}, point_hundredths(box_width), "", width, PointField::Width);
  row.next(width);
  field(app, widget_id("vpt_h"), LeadText{"H"}, point_hundredths(box_height), "", width, PointField::Height);
}

void point_radius_row(std::optional<double> radius, float width, EditorApp& app) {
  right::PropertyRow row;
  row.next(width);
  field(app, widget_id("vpt_radius"), LeadIcon{Icon::CornerRadius, std::string(tr("Corner radius"))},
        hundredths_of(radius), "", width, PointField::Radius);
}

void point_mirroring_row(std::optional<doc::HandleMirror> mirroring, float width, EditorApp& app) {
  constexpr std::string_view kTexts[] = {"No mirroring", "Mirror angle", "Mirror angle and length"};
  // The enum value indexes the texts; the clamp to 2 keeps a value past the end inside the array,
  // where it reads as the last text.
  const std::string_view shown =
      mirroring ? tr(kTexts[std::min<std::size_t>(static_cast<std::size_t>(*mirroring), 2)]) : tr("Mixed");
  right::PropertyRow row;
  row.next(2 * width + 8);
  caption_dropdown("vpt_mirror", tr("Mirroring"), shown, 2 * width + 8, [&] { vertex_mirroring_menu(app); });
}

std::string_view point_cap_text(std::uint8_t cap) {
  if (cap == kMixedPointStyle) return "Mixed";
  // Only a byte inside the table names a cap; kLayerPointStyle (255) falls through to the layer
  // text.
  if (cap < kStrokeCapEntries.size()) return kStrokeCapEntries[cap].label;
  return "Same as layer";
}

std::string_view point_join_text(std::uint8_t join) {
  if (join == kMixedPointStyle) return "Mixed";
  if (join < kStrokeJoinEntries.size()) return kStrokeJoinEntries[join].label;
  return "Same as layer";
}

void stroke_caps_menu(std::uint8_t cap, std::uint8_t join, float width, EditorApp& app) {
  right::PropertyRow row;
  row.next(width);
  caption_dropdown("vpt_cap", tr("End point"), tr(point_cap_text(cap)), width, [&] { vertex_cap_menu(app); });
  row.next(width);
  caption_dropdown("vpt_join", tr("Join|stroke"), tr(point_join_text(join)), width, [&] { vertex_join_menu(app); });
}

}  // namespace sketvane::ui
