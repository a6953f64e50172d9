/*
 * Draws the rows that edit a pattern paint and turns what their fields report into one change of
 * the target. The section hands its copy of the pattern to the rows by reference, together with
 * one shared flag, and touches the caller's paint only if that flag was set. Numbers pass through
 * the two clamp functions before they are stored, on live steps as well as final ones. A final
 * change also ends the colour drag.
 */
#include "ui/colorpicker/pattern_settings.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "doc/tree/document.hpp"
#include "ui/colorpicker/color_target.hpp"
#include "ui/colorpicker/picker_rows.hpp"
#include "ui/editor_app.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/scrub_field.hpp"

namespace sketvane::ui {

namespace {

// The order must follow the enum's values, since choice_dropdown casts between index and enum both
// ways. The names are translated when they are drawn.
constexpr std::array<std::string_view, 3> kTiles = {"Grid", "Horizontal hex", "Vertical hex"};
constexpr std::array<std::string_view, 3> kAligns = {"Start", "Center", "End"};

// A value a scrub field reports: the new number and whether a drag still
// goes on; nothing when the field reports nothing.
std::optional<std::pair<double, PatternChange>> field_value(const ScrubResult& r) {
  const auto* edit = std::get_if<FieldEdit>(&r.change);
  if (!edit) return std::nullopt;
  // The frame of the release already counts as final, and so does a typed value, which involves no
  // scrubbing.
  const bool live = edit->scrubbing && !edit->released;
  return std::pair{edit->value, live ? PatternChange::Live : PatternChange::Final};
}

template <class E, std::size_t N>
void choice_dropdown(std::string_view key, std::string_view caption, const std::array<std::string_view, N>& names,
                     E& value, float width, const DropdownLead& lead, PatternChange& change) {
  // A value beyond the names shows the last one instead of reading past the array: 7 of 3 gives
  // index 2.
  const auto index = std::min<std::size_t>(static_cast<std::size_t>(value), N - 1);
  picker_dropdown(key, tr(caption), tr(names[index]), width, lead, 0.0f, [&] {
    for (std::size_t i = 0; i < N; ++i) {
      // Picking the entry that is already marked also reports a final change.
      if (!check_menu_item(i == index, tr(names[i]))) continue;
      value = static_cast<E>(i);
      change = PatternChange::Final;
      ImGui::CloseCurrentPopup();
    }
  });
}

}  // namespace

double pattern_scale_from_percent(double percent) {
  // std::clamp would let NaN through, because each comparison with it is false, so it is replaced
  // first. Otherwise 150 gives 1.5 and 0 gives 0.01.
  if (std::isnan(percent)) return 0.01;
  return std::clamp(percent / 100.0, 0.01, 100.0);
}

double pattern_spacing(double value) {
  // NaN needs the same test before the clamp; -5 gives 0 and 20'000 gives 10'000.
  if (std::isnan(value)) return 0;
  return std::clamp(value, 0.0, 10'000.0);
}

std::string pattern_source_name(const doc::Document* document, doc::NodeId source) {
  const doc::Node* node = document ? document->node(source) : nullptr;
  if (!node) return std::string(tr("Missing layer"));
  return node->name;
}

void pattern_source_row(std::string_view source_text, std::span<const PatternSourceCandidate> candidates,
                        doc::NodeId& source, PatternChange& change) {
  row_indent(16.0f);
  picker_dropdown("cp_pattern_source", tr("Pattern source"), source_text, 208.0f, DropdownNone{}, 0.0f, [&] {
    for (const PatternSourceCandidate& c : candidates) {
      // Layers may share a name, so the id keeps their entries apart. It is popped before the loop
      // can continue, which keeps ImGui's id stack balanced.
      ImGui::PushID(static_cast<int>(c.id));
      const bool picked = check_menu_item(c.id == source, c.name);
      ImGui::PopID();
      if (!picked) continue;
      source = c.id;
      change = PatternChange::Final;
      ImGui::CloseCurrentPopup();
    }
  });
}

void pattern_tile_row(doc::PatternTile& tile, doc::PatternAlign& align, PatternChange& change) {
  row_indent(16.0f);
  // With the picker's item spacing of 8, 120 + 8 + 80 makes 208, the width of the source row; the
  // three fields of 64 below, with two gaps, come to the same.
  choice_dropdown("cp_pattern_tile", "Tile type", kTiles, tile, 120.0f, DropdownIcon{Icon::ViewGrid}, change);
  ImGui::SameLine();
  choice_dropdown("cp_pattern_align", "Pattern alignment", kAligns, align, 80.0f, DropdownNone{}, change);
}

void pattern_scale_row(double& scale, double& spacing_x, double& spacing_y, PatternChange& change) {
  row_indent(16.0f);
  const std::string_view mixed = tr("Mixed");
  // The scale is stored as a factor but edited as a percentage, so 1.5 is shown as 150 and divided
  // by 100 again on the way back.
  const ScrubResult s = scrub_field(widget_id("cp_pattern_scale"), LeadIcon{Icon::Scale, std::string(tr("Pattern scale"))},
                                    scale * 100.0, "%", 64.0f, 1.0, NotBindable{}, mixed);
  if (const auto v = field_value(s)) {
    scale = pattern_scale_from_percent(v->first);
    change = v->second;
  }
  ImGui::SameLine();
  const ScrubResult x = scrub_field(widget_id("cp_pattern_gap_x"),
                                    LeadIcon{Icon::PaddingH, std::string(tr("Horizontal spacing"))}, spacing_x, "",
                                    64.0f, 1.0, NotBindable{}, mixed);
  if (const auto v = field_value(x)) {
    spacing_x = pattern_spacing(v->first);
    change = v->second;
  }
  ImGui::SameLine();
  const ScrubResult y = scrub_field(widget_id("cp_pattern_gap_y"),
                                    LeadIcon{Icon::PaddingV, std::string(tr("Vertical spacing"))}, spacing_y, "",
                                    64.0f, 1.0, NotBindable{}, mixed);
  if (const auto v = field_value(y)) {
    spacing_y = pattern_spacing(v->first);
    change = v->second;
  }
}

void pattern_section(EditorApp& app, const ColorTarget& target, doc::Paint& paint, const doc::Document* document) {
  const auto* pattern = std::get_if<doc::PatternPaint>(&paint.kind);
  if (!pattern) return;
  doc::PatternPaint copy = *pattern;
  // Read before the rows run, so a newly picked source shows its name from the next frame on.
  const std::string source_text = pattern_source_name(document, copy.source);
  const std::vector<PatternSourceCandidate> candidates = pattern_source_candidates(app, target);
  PatternChange change = PatternChange::None;
  pattern_source_row(source_text, candidates, copy.source, change);
  pattern_tile_row(copy.tile, copy.align, change);
  pattern_scale_row(copy.scale, copy.spacing.x, copy.spacing.y, change);
  if (change == PatternChange::None) return;
  // The caller's paint is updated too, so whatever the picker draws after this section already
  // sees the new pattern.
  paint.kind = copy;
  const bool live = change == PatternChange::Live;
  apply_color(app, target, paint, live);
  if (!live) end_color_drag(app);
}

}  // namespace sketvane::ui
