/*
 * Works out what a selection's strokes have in common and draws one labelled row per setting from
 * it. stroke_style_values gathers the shared record and the cap flag, and stroke_style_section
 * reads that result without looking at the document again. The small functions in between turn a
 * stored setting into the text or number a control shows. An edit goes the other way: a field or
 * menu builds command arguments from the new value plus the parts that must survive, and the app
 * runs the command. Without a shared record, rows that need one are left out.
 */
#include "ui/right/stroke_style_section.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "pathops/brush.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/editor_app.hpp"
#include "ui/right/field_edit.hpp"
#include "ui/right/panel_rows.hpp"
#include "ui/right/stroke_menus.hpp"
#include "ui/right/stroke_previews.hpp"
#include "ui/theme.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/popup.hpp"
#include "ui/widgets/scrub_field.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }

// The address test saves a field-by-field comparison when two nodes point at the same record.
// Separate records are compared by value.
bool shares(const doc::Node& a, const doc::Node& b) {
  // One shared record is equal without a look inside.
  return &a.stroke.get() == &b.stroke.get() || a.stroke.get() == b.stroke.get();
}

// The picture inside a drop-down: 56 × 10, its right edge 22 points in.
Rect field_preview_rect(const Rect& field) {
  const float cy = (field.min_y + field.max_y) / 2;
  // A field ending at x 200 gets a picture from 122 to 178, which leaves the last 22 points free.
  return {field.max_x - 22 - 56, cy - 5, field.max_x - 22, cy + 5};
}

}  // namespace

// Every layer is measured against the first one found, which is enough because equality with the
// first means equality among all. The result is a copy, so it stays valid if the document changes
// later.
std::optional<doc::StrokeProps> common_stroke_props(const doc::Document& document, std::span<const doc::NodeId> ids) {
  const doc::Node* first = nullptr;
  for (const doc::NodeId id : ids) {
    const doc::Node* node = document.node(id);
    if (!node) continue;
    if (!first) {
      first = node;
    } else if (!shares(*first, *node)) {
      // One differing layer settles the answer, so the remaining ids are not looked at.
      return std::nullopt;
    }
  }
  if (!first) return std::nullopt;
  return first->stroke.get();
}

StrokeStyleValues stroke_style_values(const doc::Document& document, std::span<const doc::NodeId> ids) {
  StrokeStyleValues out;
  out.common = common_stroke_props(document, ids);
  // all_of is true for an empty range, so the empty selection is ruled out first. An id that names
  // no layer makes this false, whereas common_stroke_props skips it.
  out.caps = !ids.empty() && std::all_of(ids.begin(), ids.end(), [&](doc::NodeId id) {
    const doc::Node* node = document.node(id);
    return node && (node->is(doc::NodeType::Line) || node->is(doc::NodeType::Vector));
  });
  return out;
}

// A hairline of 0.5 counts as 1, so its dashes do not shrink below those of a 1 point stroke. A
// weight of 3 stays 3.
double dash_reference_weight(const std::optional<doc::StrokeProps>& common) {
  return common ? std::max(common->weight, 1.0) : 1.0;
}

// A list of one entry repeats it for the gap, so {5} gives 5 and 5. {4, 2, 1} gives 4 and 2, and
// the third entry does not show in the fields.
std::pair<double, double> dash_and_gap(const std::vector<double>& dashes) {
  if (dashes.empty()) return {0, 0};
  return {dashes[0], dashes.size() > 1 ? dashes[1] : dashes[0]};
}

double miter_angle(double miter_limit) {
  // The lower bound keeps 1 / m inside the domain of asin, which ends at 1. The upper bound makes
  // 1.15 the smallest angle.
  const double m = std::clamp(miter_limit, 1.0, 100.0);
  // For a limit of 4, asin(0.25) is about 14.48 degrees, and doubled and rounded that gives 28.96.
  const double degrees = 2 * std::asin(1 / m) * (180 / std::numbers::pi);
  return std::round(degrees * 100) / 100;
}

std::string_view width_profile_text(const std::optional<doc::WidthProfile>& profile) {
  if (!profile) return "Uniform";
  // The match is exact, so a preset with one point moved by the smallest step already reads
  // "Custom".
  const std::optional<doc::WidthPreset> preset = profile->matching_preset();
  return preset ? doc::width_preset_label(*preset) : std::string_view("Custom");
}

std::string_view brush_text(const std::optional<doc::Brush>& brush) {
  if (!brush) return "None";
  const std::optional<pathops::BrushPreset> preset = pathops::brush_preset_by_name(brush->preset);
  return preset ? preset->label : std::string_view("None");
}

bool brush_has_settings(const std::optional<doc::Brush>& brush) {
  if (!brush) return false;
  const std::optional<pathops::BrushPreset> preset = pathops::brush_preset_by_name(brush->preset);
  // A known preset that does not scatter has no settings either, so both conditions are needed.
  return preset && preset->scattered;
}

json::Value flipped_profile_points(const doc::WidthProfile& profile) {
  json::Array out;
  out.reserve(profile.points.size());
  // Walking backwards while turning t into 1 - t keeps the positions ascending when they were
  // ascending before.
  for (auto it = profile.points.rbegin(); it != profile.points.rend(); ++it) {
    json::Array point;
    point.push_back(json::Value::f64_or_null(1 - it->t));
    // A centred point needs one width for both sides, so it takes the two-entry form.
    if (it->bias == 0) {
      point.push_back(json::Value::f64_or_null(it->scale));
    } else {
      // Scale 2 with bias 0.5 becomes 1 on the left and 3 on the right. The sides are not swapped:
      // the flip moves a point along the stroke and keeps its lean.
      point.push_back(json::Value::f64_or_null(it->scale * (1 - it->bias)));
      point.push_back(json::Value::f64_or_null(it->scale * (1 + it->bias)));
    }
    out.emplace_back(std::move(point));
  }
  return json::Value(std::move(out));
}

namespace {

// The enum value doubles as the index into kStrokeCapEntries, so the table must stay in the enum's
// order. A value past the end falls back to the last entry.
std::string_view cap_text(const std::optional<doc::StrokeProps>& common, bool start) {
  if (!common) return tr("Mixed");
  const auto index = static_cast<std::size_t>(start ? common->cap_start : common->cap_end);
  return tr(kStrokeCapEntries[std::min(index, kStrokeCapEntries.size() - 1)].label);
}

std::string_view join_text(const std::optional<doc::StrokeProps>& common) {
  if (!common) return tr("Mixed");
  const auto index = static_cast<std::size_t>(common->join);
  return tr(kStrokeJoinEntries[std::min(index, kStrokeJoinEntries.size() - 1)].label);
}

// Describes one scrub field of the brush rows. shown gives the number in display units, and build
// takes the edited number together with the whole current brush.
struct BrushField {
  std::string_view caption;
  std::string_view id;
  Icon icon;
  std::string_view tooltip;
  std::string_view suffix;
  double step;
  double (*shown)(const doc::Brush&);
  json::Value (*build)(std::span<const doc::NodeId>, std::string_view, double, const doc::Brush&);
};

// The section walks this table two entries to a row, so the number of entries must stay even. The
// jitters are stored as fractions and shown as percentages: 0.25 appears as 25%.
const BrushField kBrushFields[] = {
    {"Spacing", "brush_spacing", Icon::Gap, "Brush spacing", "\u00d7", 0.1,
     [](const doc::Brush& b) { return b.spacing; }, node_set_args_brush_spacing},
    {"Scatter", "brush_scatter", Icon::Dots, "Brush scatter", "\u00d7", 0.1,
     [](const doc::Brush& b) { return b.scatter; }, node_set_args_brush_scatter},
    {"Size jitter", "brush_size_jitter", Icon::Scale, "Brush size jitter", "%", 1.0,
     [](const doc::Brush& b) { return b.size_jitter * 100; }, node_set_args_brush_size_jitter},
    {"Rotation jitter", "brush_rotation_jitter", Icon::Rotate, "Brush rotation jitter", "%", 1.0,
     [](const doc::Brush& b) { return b.rotation_jitter * 100; }, node_set_args_brush_rotation_jitter},
};

}  // namespace

// Must run inside an open ImGui window, because it measures the space left there and draws the
// previews into that window's draw list.
void stroke_style_section(EditorApp& app, const std::vector<doc::NodeId>& ids, const StrokeStyleValues& values) {
  const std::optional<doc::StrokeProps>& common = values.common;
  const float full = ImGui::GetContentRegionAvail().x;
  // With 240 points available half is 100, so a pair of fields takes 200 and the other 40 stay for
  // the spacing and the right edge.
  const float half = (full - 32 - 8) / 2;
  const std::string_view mixed = tr("Mixed");
  const Rgba preview_colour = ui_tokens(memory()).icon_secondary;
  ImDrawList* draw = ImGui::GetWindowDrawList();

  // Stroke style.
  const bool dashed = common && !common->dashes.empty();
  // A mixed selection counts as not dashed, so this drop-down then reads "Solid" where the others
  // read "Mixed", and the dash and gap fields stay hidden.
  list_row(tr("Stroke style"), std::nullopt);
  {
    right::PropertyRow row;
    row.next(half);
    const double weight = dash_reference_weight(common);
    caption_dropdown("stroke_style", tr("Stroke style"), tr(dashed ? "Dash" : "Solid"), half,
                  [&] { stroke_dash_menu(app, ids, weight); });
  }

  // Dash and gap.
  if (dashed) {
    // Both fields rewrite the list as two entries, which is why each needs the other's current
    // value. Typing 6 for the dash of {4, 2, 1} leaves {6, 2}.
    const auto [d, g] = dash_and_gap(common->dashes);
    list_row(tr("Dash"), tr("Gap"));
    right::PropertyRow row;
    row.next(half);
    const ScrubResult dash =
        scrub_field(widget_id("stroke_dash"), LeadHidden{std::string(tr("Dash"))}, d, "", half, 1.0, NotBindable{}, mixed);
    commit_field_command(app, dash.change, "node.set",
                         [&, g = g](double x) { return node_set_args_dash(ids, "dashes", x, g); });
    row.next(half);
    const ScrubResult gap =
        scrub_field(widget_id("stroke_gap"), LeadHidden{std::string(tr("Gap"))}, g, "", half, 1.0, NotBindable{}, mixed);
    // The argument order differs from the dash field's: the edited gap comes first and the
    // unchanged dash second.
    commit_field_command(app, gap.change, "node.set",
                         [&, d = d](double x) { return node_set_args_dash_gap(ids, "dashes", x, d); });
  }

  // Width profile and its flip.
  list_row(tr("Width profile"), std::nullopt);
  {
    right::PropertyRow row;
    row.next(full - 64);
    const std::string_view shown = common ? tr(width_profile_text(common->width_profile)) : mixed;
    const Rect field = caption_dropdown("width_profile", tr("Width profile"), shown, full - 64,
                                     [&] { width_profile_menu(app, ids); });
    // A uniform stroke passes a null profile and still gets its picture. A mixed selection gets
    // none, as there is no single profile to draw.
    if (common) {
      width_profile_preview(*draw, field_preview_rect(field),
                            common->width_profile ? &*common->width_profile : nullptr, preview_colour);
    }
    row.next(24);
    // The button call comes first in the condition so that it is drawn in every case. A click
    // without a shared profile then does nothing.
    if (icon_button(widget_id("stroke_flip"), Icon::FlipH, 24.0f, std::nullopt, tr("Flip width profile")).clicked &&
        common && common->width_profile) {
      (void)app.run_command("stroke.widthProfile",
                            json::Value(json::Object{{"ids", node_ids_value(ids)},
                                                     {"points", flipped_profile_points(*common->width_profile)}}));
    }
  }

  // Brush and its settings.
  list_row(tr("Brush"), std::nullopt);
  {
    right::PropertyRow row;
    row.next(full - 32);
    const std::string_view shown = common ? tr(brush_text(common->brush)) : mixed;
    const Rect field = caption_dropdown("brush", tr("Brush"), shown, full - 32, [&] { brush_menu(app, ids); });
    // The picture goes by the stored preset name, not by the caption.
    if (common && common->brush) brush_preview(*draw, field_preview_rect(field), common->brush->preset, preview_colour);
  }
  if (common && brush_has_settings(common->brush)) {
    const doc::Brush& brush = *common->brush;
    for (std::size_t first = 0; first < std::size(kBrushFields); first += 2) {
      list_row(tr(kBrushFields[first].caption), tr(kBrushFields[first + 1].caption));
      right::PropertyRow row;
      for (std::size_t i = first; i < first + 2; ++i) {
        const BrushField& f = kBrushFields[i];
        row.next(half);
        const ScrubResult edit = scrub_field(widget_id(f.id), LeadIcon{f.icon, std::string(tr(f.tooltip))},
                                             f.shown(brush), f.suffix, half, f.step, NotBindable{}, mixed);
        // The builder gets the whole brush, so settings outside the edited field, such as the
        // seed, are carried along.
        commit_field_command(app, edit.change, "node.set",
                             [&](double x) { return f.build(ids, "brush", x, brush); });
      }
    }
  }

  // Join and miter angle.
  const bool miter = common && common->join == doc::StrokeJoin::Miter;
  // The "|stroke" part belongs to the translation key, and the label on screen reads "Join".
  list_row(tr("Join|stroke"), miter ? std::optional<std::string_view>(tr("Miter angle")) : std::nullopt);
  {
    right::PropertyRow row;
    row.next(half);
    caption_dropdown("stroke_join", tr("Join|stroke"), join_text(common), half, [&] { stroke_join_menu(app, ids); });
    if (miter) {
      row.next(half);
      // The stored limit is shown as an angle, and the edit is sent as "miterAngle" in degrees.
      // Turning it back into a limit is left to the command.
      const ScrubResult angle = scrub_field(widget_id("stroke_miter"), LeadHidden{std::string(tr("Miter angle"))},
                                            miter_angle(common->miter_limit), "\u00b0", half, 1.0, NotBindable{},
                                            mixed);
      commit_field_edit(app, ids, "miterAngle", node_set_args_plain, angle.change);
    }
  }

  // End caps.
  if (values.caps) {
    // Both caps come from the shared record, so a selection of lines with different strokes shows
    // "Mixed" twice.
    list_row(tr("Start point"), tr("End point"));
    right::PropertyRow row;
    row.next(half);
    caption_dropdown("start_cap", tr("Start point"), cap_text(common, true), half,
                  [&] { stroke_cap_menu("startCap", app, ids); });
    row.next(half);
    caption_dropdown("end_cap", tr("End point"), cap_text(common, false), half,
                  [&] { stroke_cap_menu("endCap", app, ids); });
  }
  right::vertical_space(4.0f);
}

}  // namespace sketvane::ui
