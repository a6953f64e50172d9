/*
 * Reduces the selected layers to one display value per field and draws the sections that edit
 * them. arc_fields and point_fields convert each layer's stored numbers to shown units, then
 * agreed_value merges them into one value or none. Rounding comes before comparing, so layers
 * whose difference is too small to be shown still agree. The sections draw those values and hand
 * each field's response to commit_field_edit, with the property name and the function that builds
 * its arguments. Fields and ids must therefore describe the same selection.
 */
#include "ui/right/shape_geometry.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/components/instance_scope.hpp"
#include "ui/right/alignment_section.hpp"
#include "ui/right/field_edit.hpp"
#include "ui/right/panel_rows.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/property_field.hpp"
#include "ui/widgets/scrub_field.hpp"

namespace sketvane::ui {

namespace {

// Rounded to 0.01 by whole hundredths, so that 25.004 and 25 agree exactly.
double hundredths(double v) { return std::round(v * 100.0) / 100.0; }

// An owned copy, because the sections hold a span while property_field is given a vector.
std::vector<doc::NodeId> id_list(std::span<const doc::NodeId> ids) { return {ids.begin(), ids.end()}; }

}  // namespace

// Every value is compared with the first, not with its neighbour, so tiny differences cannot add
// up along the list. 25 and 25 give 25; 25 and 25.01 give none. The empty check must come first,
// since front() and subspan(1) need an element.
ShownValue agreed_value(std::span<const double> shown) {
  if (shown.empty()) return std::nullopt;
  for (const double v : shown.subspan(1)) {
    // Written as a negated "less than" so that a NaN difference also counts as disagreement.
    if (!(std::abs(v - shown.front()) < 1e-9)) return std::nullopt;
  }
  return shown.front();
}

double shown_arc_start(double radians) {
  double degrees = std::fmod(radians * 180.0 / std::numbers::pi, 360.0);
  // fmod keeps the sign of its input, so negative angles are brought up by one turn: -π/2 becomes
  // -90, then 270.
  if (degrees < 0) degrees += 360.0;
  return hundredths(degrees);
}
// A percentage of a full turn that keeps its sign: π gives 50 and -π/2 gives -25.
double shown_arc_sweep(double radians) { return hundredths(radians / (2.0 * std::numbers::pi) * 100.0); }
double shown_arc_ratio(double inner) { return hundredths(inner * 100.0); }
// Scales by 1000 and divides by 10 to keep one decimal: 0.382 becomes 382, then 38.2.
double shown_star_ratio(double inner_ratio) { return std::round(inner_ratio * 1000.0) / 10.0; }

std::optional<ArcFields> arc_fields(const doc::Document& document, std::span<const doc::NodeId> ids) {
  return arc_fields(selected_records(document, ids));
}

std::optional<ArcFields> arc_fields(std::span<const SelectedLayer> layers) {
  // Most selections are answered by their first layer: room for every
  // layer's values is taken only once that one is an ellipse.
  const auto is_ellipse = [](const SelectedLayer& layer) {
    return layer.node && layer.node->as<doc::NodeKind::Ellipse>();
  };
  if (layers.empty() || !is_ellipse(layers.front())) return std::nullopt;
  std::vector<double> start, sweep, ratio;
  start.reserve(layers.size());
  sweep.reserve(layers.size());
  ratio.reserve(layers.size());
  for (const SelectedLayer& layer : layers) {
    const doc::Node* node = layer.node;
    const auto* ellipse = node ? node->as<doc::NodeKind::Ellipse>() : nullptr;
    // One layer that is missing or not an ellipse discards everything gathered, so the arc fields
    // exist for the whole selection or not at all.
    if (!ellipse) return std::nullopt;
    start.push_back(shown_arc_start(ellipse->start));
    sweep.push_back(shown_arc_sweep(ellipse->sweep));
    ratio.push_back(shown_arc_ratio(ellipse->inner));
  }
  if (layers.empty()) return std::nullopt;
  // Each field is merged by itself: two ellipses can agree on the start and still show "Mixed" for
  // the sweep.
  return ArcFields{agreed_value(start), agreed_value(sweep), agreed_value(ratio)};
}

std::optional<PointFields> point_fields(const doc::Document& document, std::span<const doc::NodeId> ids) {
  return point_fields(selected_records(document, ids));
}

// Stars and polygons may be mixed, because both have a point count. A star and a polygon with 5
// points each give the count 5, stars false and no ratio.
std::optional<PointFields> point_fields(std::span<const SelectedLayer> layers) {
  if (layers.empty()) return std::nullopt;
  // Turns away other selections by their first layer, before room for the values is taken.
  if (const doc::Node* first = layers.front().node;
      !first || (!first->as<doc::NodeKind::Star>() && !first->as<doc::NodeKind::Polygon>()))
    return std::nullopt;
  std::vector<double> counts, ratios;
  counts.reserve(layers.size());
  bool stars = true;
  for (const SelectedLayer& layer : layers) {
    const doc::Node* node = layer.node;
    if (!node) return std::nullopt;
    if (const auto* star = node->as<doc::NodeKind::Star>()) {
      counts.push_back(star->count);
      // Only stars add a ratio, so this list can be shorter than `counts`.
      ratios.push_back(shown_star_ratio(star->inner_ratio));
    } else if (const auto* polygon = node->as<doc::NodeKind::Polygon>()) {
      counts.push_back(polygon->count);
      // One polygon is enough to clear the flag, and no later star sets it again.
      stars = false;
    } else {
      return std::nullopt;
    }
  }
  PointFields out;
  out.stars = stars;
  out.count = agreed_value(counts);
  // The ratios cover every layer only when all are stars; otherwise the field stays empty and
  // point_section does not draw it.
  if (stars) out.ratio = agreed_value(ratios);
  return out;
}

// One layer inside an instance locks the whole selection; an empty selection is not locked.
bool position_locked(const doc::Document& document, std::span<const doc::NodeId> ids) {
  for (const doc::NodeId id : ids) {
    if (engine::is_inside_instance(document, id)) return true;
  }
  return false;
}

// Reads the flag already held in each record instead of asking the document about each id.
bool position_locked(std::span<const SelectedLayer> layers) {
  return std::any_of(layers.begin(), layers.end(), [](const SelectedLayer& layer) { return layer.inside_instance; });
}

void position_section(EditorApp& app, const doc::Document& document, std::span<const doc::NodeId> ids) {
  position_section(app, ids, position_locked(document, ids), position_facts(document, ids));
}

void position_section(EditorApp& app, std::span<const doc::NodeId> ids, bool locked, const PositionFacts& facts) {
  // The header is part of the area that names the lock.
  right::DisabledArea area(locked, kPositionLockedTip);
  section_header(tr("Position"), false, {});
  alignment_section(app, ids, facts);
  right::vertical_space(8.0f);
}

void arc_section(EditorApp& app, const ArcFields& fields, std::span<const doc::NodeId> ids) {
  const std::vector<doc::NodeId> list = id_list(ids);
  const std::string_view mixed = tr("Mixed");
  section_header(tr("Arc"), false, {});
  list_row(tr("Start"), tr("Sweep"));
  const float width = right::standard_field_width();
  {
    // The braces end this row object before the next label row is drawn. Each field is preceded by
    // its own next(width).
    right::PropertyRow row;
    row.next(width);
    const FieldResponse start = property_field(app, list, "arcStart", widget_id("arc", "arcStart"),
                                               LeadIcon{Icon::ArcStart, std::string(tr("Arc start"))},
                                               fields.start, "\xC2\xB0", width, mixed);
    // Drawing and writing are separate steps: the field only reports its response, and this call
    // turns it into an edit of all the ids. The sweep and the ratio use argument builders of their
    // own.
    commit_field_edit(app, ids, "arcStart", node_set_args_plain, start);
    row.next(width);
    const FieldResponse sweep = property_field(app, list, "arcSweep", widget_id("arc", "arcSweep"),
                                               LeadIcon{Icon::ArcSweep, std::string(tr("Arc sweep"))},
                                               fields.sweep, "%", width, mixed);
    commit_field_edit(app, ids, "arcSweep", node_set_args_sweep, sweep);
  }
  list_row(tr("Ratio"), std::nullopt);
  {
    right::PropertyRow row;
    row.next(width);
    const FieldResponse ratio = property_field(app, list, "arcInner", widget_id("arc", "arcInner"),
                                               LeadIcon{Icon::ArcRatio, std::string(tr("Arc ratio"))},
                                               fields.ratio, "%", width, mixed);
    commit_field_edit(app, ids, "arcInner", node_set_args_arc_inner, ratio);
  }
  right::vertical_space(8.0f);
}

void point_section(EditorApp& app, const PointFields& fields, std::span<const doc::NodeId> ids) {
  const std::string_view mixed = tr("Mixed");
  section_header(tr(fields.stars ? "Star" : "Polygon"), false, {});
  // The title, the second label and the second field all follow `stars`, so a label never stands
  // above a missing field.
  list_row(tr("Count"), fields.stars ? std::optional<std::string_view>(tr("Ratio")) : std::nullopt);
  const float width = right::standard_field_width();
  {
    right::PropertyRow row;
    row.next(width);
    // These are scrub fields marked NotBindable, unlike the arc fields, and are not given the ids;
    // the selection comes in only at the commit.
    const ScrubResult count =
        scrub_field(widget_id("pts_count"), LeadIcon{Icon::Polygon, std::string(tr("Count"))}, fields.count,
                    "", width, 1.0, NotBindable{}, mixed);
    // The scrub result wraps the edit, so its `change` part is what gets committed.
    commit_field_edit(app, ids, "pointCount", node_set_args_point_count, count.change);
    if (fields.stars) {
      row.next(width);
      const ScrubResult ratio =
          scrub_field(widget_id("pts_ratio"), LeadIcon{Icon::Star, std::string(tr("Ratio"))}, fields.ratio,
                      "%", width, 1.0, NotBindable{}, mixed);
      commit_field_edit(app, ids, "innerRadius", node_set_args_star_ratio, ratio.change);
    }
  }
  right::vertical_space(8.0f);
}

}  // namespace sketvane::ui
