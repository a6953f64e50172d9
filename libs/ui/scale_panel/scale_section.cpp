/*
 * Draws the Scale section for the selected layers and turns a committed width, height or factor
 * into one transform.scale command. The fields write into a shared pending factor as they are
 * drawn, so a later field overrides an earlier one. After the last field, scale_args checks that
 * factor and works out the fixed point from the layers' joint bounds and the anchor. The anchor
 * lives in the engine's tool settings, and the dot grid changes it through a command of its own.
 */
#include "ui/scale_panel/scale_section.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "doc/tree/geometry.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/editor_app.hpp"
#include "ui/right/field_edit.hpp"
#include "ui/right/panel_rows.hpp"
#include "ui/theme.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/scrub_field.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

// Read at row * 3 + column. The tips below use the same order, so the two tables must change
// together.
constexpr std::array<std::string_view, 9> kAnchors = {"tl", "t", "tr", "l", "c", "r", "bl", "b", "br"};
constexpr std::array<std::string_view, 9> kAnchorTips = {"Top left",    "Top",    "Top right",
                                                         "Left",        "Center", "Right",
                                                         "Bottom left", "Bottom", "Bottom right"};

double hundredths(double v) { return std::round(v * 100.0) / 100.0; }

// This frame's factor, shared by the rows: set by a committed field.
struct PendingFactor {
  bool changed = false;
  double factor = 1;
};

// A committed value (typed or stepped); drag steps are ignored.
std::optional<double> committed(const FieldResponse& response) {
  const std::optional<FieldEdit> edit = direct_edit(response);
  // Applying drag steps would scale the selection again at each one, on top of the last result.
  if (!edit || edit->scrubbing) return std::nullopt;
  return edit->value;
}

// The "Dimensions" row: W and H of the selection's bounds. A committed
// length sets the factor from the unrounded one; the height, handled after
// the width, is the factor left when both commit in one frame.
void scale_size_fields(float row_height, const geom::Bounds& bounds, float field_width, PendingFactor& pending) {
  right::PropertyRow row(row_height, (row_height - 24.0f) / 2);
  const auto field = [&](std::string_view key, std::string_view label, double length) {
    row.next(field_width);
    const ScrubResult r = scrub_field(widget_id(key), LeadText{std::string(label)}, hundredths(length), "",
                                      field_width, 1.0, NotBindable{}, tr("Mixed"));
    const std::optional<double> v = committed(r.change);
    // Dividing by the unrounded length makes the result land on the typed value: a width of 10.004
    // shows as 10, and typing 20 gives 20 / 10.004, about 1.9992. A length of about zero, such as
    // the height of a horizontal line, has no usable ratio and is left alone.
    if (v && length > 1e-9) pending = {true, *v / length};
  };
  field("scale_w", "W", bounds.width());
  field("scale_h", "H", bounds.height());
}

}  // namespace

std::optional<geom::Bounds> scale_union_bounds(const doc::Document& document, std::span<const doc::NodeId> ids) {
  std::optional<geom::Bounds> out;
  // Layers without bounds are skipped, and the result is none when no layer has them.
  for (const doc::NodeId id : ids) {
    const std::optional<geom::Bounds> b = doc::world_bounds(document, id);
    if (!b) continue;
    if (!out) {
      out = *b;
    } else {
      out = geom::Bounds{std::min(out->x0, b->x0), std::min(out->y0, b->y0), std::max(out->x1, b->x1),
                         std::max(out->y1, b->y1)};
    }
  }
  return out;
}

std::string_view scale_anchor_name(std::uint8_t column, std::uint8_t row) {
  // Values above 2 count as the last column or row: column 5, row 1 reads index 5, "r".
  const std::size_t c = std::min<std::uint8_t>(column, 2), r = std::min<std::uint8_t>(row, 2);
  return kAnchors[r * 3 + c];
}

std::optional<json::Value> scale_args(std::span<const doc::NodeId> ids, const geom::Bounds& bounds, double factor,
                                      std::uint8_t column, std::uint8_t row) {
  // NaN would pass both comparisons, so it needs the finite check. A factor of 1 would change
  // nothing and gives no arguments.
  if (!std::isfinite(factor) || factor <= 0 || std::abs(factor - 1) <= 1e-9) return std::nullopt;
  // Kept as doubles so that halving gives 0, 0.5 or 1: with x from 10 to 50, the middle column
  // puts cx at 30.
  const double c = std::min<std::uint8_t>(column, 2), r = std::min<std::uint8_t>(row, 2);
  json::Array list;
  list.reserve(ids.size());
  for (const doc::NodeId id : ids) list.emplace_back(id);
  // The factor is clamped, not refused, when it is out of range: a width of 10 typed as 5000 asks
  // for 500 and is sent as 100.
  return json::Value(json::Object{
      {"ids", json::Value(std::move(list))},
      {"factor", json::Value::f64_or_null(std::clamp(factor, 0.01, 100.0))},
      {"cx", json::Value::f64_or_null(bounds.x0 + (bounds.x1 - bounds.x0) * c / 2)},
      {"cy", json::Value::f64_or_null(bounds.y0 + (bounds.y1 - bounds.y0) * r / 2)},
  });
}

AnchorClick scale_anchor_grid(std::uint8_t column, std::uint8_t row) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const UiTokens tokens = ui_tokens(memory);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy({48.0f, 48.0f});
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(at, {at.x + 48, at.y + 48}, tokens.bg_field, 5.0f);
  AnchorClick out;
  for (std::uint8_t r = 0; r < 3; ++r) {
    for (std::uint8_t c = 0; c < 3; ++c) {
      const float cx = at.x + 8 + 16.0f * c, cy = at.y + 8 + 16.0f * r;
      const Rect target{cx - 8, cy - 8, cx + 8, cy + 8};
      // The id counts down the columns, the tip table along the rows: the top right dot has id 6
      // but tip 2, so the two numbers are not interchangeable.
      const ItemResponse response =
          sense_area(target, widget_id("scale_anchor_dot", static_cast<std::uint64_t>(c) * 3 + r));
      const std::string_view tip = tr(kAnchorTips[std::size_t{r} * 3 + c]);
      describe_toggle(memory, response, tip, c == column && r == row);
      if (response.hovered) show_tooltip(tip);
      if (c == column && r == row) {
        dl->AddRectFilled({cx - 3.5f, cy - 3.5f}, {cx + 3.5f, cy + 3.5f}, tokens.accent, 2.0f);
      } else if (response.hovered) {
        dl->AddRectFilled({cx - 3, cy - 3}, {cx + 3, cy + 3}, tokens.icon, 1.0f);
      } else {
        dl->AddRectFilled({cx - 2, cy - 2}, {cx + 2, cy + 2}, tokens.text_tertiary, 1.0f);
      }
      if (response.clicked) out = {true, c, r};
    }
  }
  dl->AddRect(at, {at.x + 48, at.y + 48}, tokens.border, 5.0f, 0, 1.0f);
  return out;
}

namespace {

// The factor field, whose committed value (not a drag step) is this
// frame's factor, and the anchor grid, whose dot picks the scale anchor.
void scale_factor_row(EditorApp& app, float cw, PendingFactor& pending, std::uint8_t column, std::uint8_t row) {
  right::PropertyRow factor_row(52.0f, 2.0f);
  factor_row.next(cw);
  // Drawn at 1 in each frame, so the typed value is relative to the present size: 2 doubles the
  // selection, and the field then shows 1 again.
  const ScrubResult k = scrub_field(widget_id("scale_k"), LeadHidden{std::string(tr("Scale factor"))}, 1.0, "x", cw,
                                    0.1, NotBindable{}, tr("Mixed"));
  if (const std::optional<double> v = committed(k.change)) pending = {true, *v};
  factor_row.next(48.0f);
  const AnchorClick dot = scale_anchor_grid(column, row);
  if (dot.clicked) {
    (void)app.run_command("tool.scaleAnchor",
                          json::Value(json::Object{{"anchor", json::Value(scale_anchor_name(dot.column, dot.row))}}));
  }
}

}  // namespace

void scale_section(EditorApp& app, const doc::Document& document, std::span<const doc::NodeId> ids) {
  const std::optional<geom::Bounds> bounds = scale_union_bounds(document, ids);
  if (!bounds) return;
  // 72 pixels are held back before the rest is halved: 300 available gives 114, and below 152 the
  // floor of 40 applies.
  const float cw = std::max(40.0f, (ImGui::GetContentRegionAvail().x - 32.0f - 8.0f - 32.0f) / 2.0f);
  const std::uint8_t column = app.engine.tool_settings.anchor_column;
  const std::uint8_t row = app.engine.tool_settings.anchor_row;
  PendingFactor pending;

  section_header(tr("Scale"), false, {});
  list_row(tr("Dimensions"), std::nullopt);
  scale_size_fields(32.0f, *bounds, cw, pending);
  list_row(tr("Scale"), tr("Anchor"));
  scale_factor_row(app, cw, pending, column, row);
  // Runs once all fields are drawn, so one frame gives at most one scale command. The bounds and
  // anchor are those read at the top, even when a dot was clicked in this frame.
  if (pending.changed) {
    if (auto args = scale_args(ids, *bounds, pending.factor, column, row)) {
      (void)app.run_command("transform.scale", *args);
    }
  }
  right::vertical_space(8.0f);
}

}  // namespace sketvane::ui
