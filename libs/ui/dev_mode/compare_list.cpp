/*
 * Draws the summary and the scrolling list of changed layers, and reports the hovered layer as its
 * result and a click through `action`. Each entry's height is worked out first: a visible entry is
 * drawn as a row with its property lines, and one out of sight only reserves that height and
 * publishes its node. The measuring and the drawing must therefore agree, or the list would shift
 * while it scrolls.
 */
#include "ui/dev_mode/compare_list.hpp"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <string>
#include <vector>

#include "ui/dev_mode/dev_mode_widgets_p.hpp"
#include "ui/text_faces.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/change_rows.hpp"

namespace sketvane::ui::dev_mode {

namespace {

ChangeKind row_kind(engine::ChangeKind kind) {
  // Has no default case, so a compiler can warn when the engine gains a kind; the return at the
  // end covers values outside the enum.
  switch (kind) {
    case engine::ChangeKind::Added:
      return ChangeKind::Added;
    case engine::ChangeKind::Removed:
      return ChangeKind::Removed;
    case engine::ChangeKind::Changed:
      return ChangeKind::Changed;
  }
  return ChangeKind::Changed;
}

// Depth 0 gives 16, depth 3 gives 46, and from depth 6 on it stays at 76, so deep layers keep room
// for their text.
float property_indent(std::uint64_t depth) { return 16.0f + 10.0f * static_cast<float>(std::min<std::uint64_t>(depth, 6)); }

ImFont* property_face() {
  const KitFont font = ui_font(10.0f);
  return face_for_size(font.font ? font.font : ImGui::GetFont(), font.size);
}

float property_wrap(std::uint64_t depth) {
  // The 28 covers the 12 points by which `property_line` shifts the text past the indent and 16 on
  // the right. At 300 wide and depth 2 that leaves 300 - 36 - 28 = 236.
  return std::max(std::max(ImGui::GetContentRegionAvail().x, 0.0f) - property_indent(depth) - 28.0f, 40.0f);
}

float property_line_height(std::string_view text, std::uint64_t depth) {
  const ImVec2 size =
      property_face()->CalcTextSizeA(10.0f, FLT_MAX, property_wrap(depth), text.data(), text.data() + text.size());
  // The 4 extra points are split by `property_line`, which starts the text 2 points down.
  return size.y + 4.0f;
}

void property_line(std::string_view text, std::uint64_t depth, const UiTokens& tokens) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float avail = std::max(ImGui::GetContentRegionAvail().x, 0.0f);
  const float height = property_line_height(text, depth);
  // The cursor is back at the left edge afterwards, so `property_wrap` finds the same width as
  // when the height was measured.
  ImGui::Dummy({avail, height});
  ImGui::GetWindowDrawList()->AddText(property_face(), 10.0f, {at.x + property_indent(depth) + 12.0f, at.y + 2.0f},
                                      tokens.text_secondary, text.data(), text.data() + text.size(),
                                      property_wrap(depth));
}

// The height an entry takes: its row, its property lines and the space
// after them.
float entry_height(const engine::LayerChange& change) {
  // Has to match what the visible branch of `compare_change_list` lays out: two property lines of
  // 14 add 28, and the closing space 4 more.
  float height = kChangeRowHeight;
  for (const engine::PropertyChange& property : change.properties) {
    height += property_line_height(property.text, change.depth);
  }
  return change.properties.empty() ? height : height + 4.0f;
}

// An entry scrolled out of sight takes its room and stays known to
// assistive technology, but draws nothing: two thousand drawn rows would
// overflow one draw list.
void hidden_entry(const engine::LayerChange& change, ChangeKind kind, float height) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = std::max(ImGui::GetContentRegionAvail().x, 0.0f);
  ImGui::Dummy({width, height});
  A11yNode node;
  // The kind is part of the id, so entries for the same layer with different kinds don't share a
  // node.
  node.id = widget_id("compare_row", std::to_string(change.id) + "/" + std::to_string(static_cast<int>(kind)));
  node.role = A11yRole::ListItem;
  // Covers the row alone, although the space reserved above includes the property lines.
  node.bounds = {at.x, at.y, at.x + width, at.y + kChangeRowHeight};
  node.label = std::string(tr(change_kind_word(kind))) + " " + change_row_label(change.name, change.layers);
  node.selected = false;
  a11y_publish(memory(), std::move(node));
}

}  // namespace

std::string compare_summary(const engine::LayerChangeList& compare) {
  // Comes before the test for an empty list: with no snapshot to compare against, an empty list
  // doesn't mean that nothing changed.
  if (!compare.snapshot) return std::string(tr("Changes unknown"));
  if (compare.changes.empty()) return std::string(tr("No changes"));
  // Three entries with two changed, none added and one removed give "3 layers · 2 changed, 1
  // removed".
  const std::pair<std::string_view, std::uint64_t> counts[] = {
      {"{n} changed", compare.modified}, {"{n} added", compare.added}, {"{n} removed", compare.removed}};
  std::string parts;
  for (const auto& [text, n] : counts) {
    if (n == 0) continue;
    if (!parts.empty()) parts += ", ";
    parts += tr_plural(text, text, static_cast<std::int64_t>(n));
  }
  return tr_plural("{n} layers · {parts}", "{n} layer · {parts}", static_cast<std::int64_t>(compare.changes.size()),
                   {{"parts", parts}});
}

// `action` is written only on a click, so the caller's value stands in other frames; the result is
// empty when no row is hovered.
std::optional<doc::NodeId> compare_change_list(const engine::LayerChangeList& compare, CompareAction& action) {
  const UiTokens tokens = ui_tokens(memory());
  const std::string summary = compare_summary(compare);
  {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = std::max(ImGui::GetContentRegionAvail().x, 0.0f);
    ImGui::Dummy({width, 36.0f});
    paint_text_left(ImGui::GetWindowDrawList(), summary, semibold_font(11.0f), tokens.text, at.x + 16.0f,
                    at.y + 18.0f, at.x + width);
    A11yNode node;
    node.id = widget_id("compare_summary");
    node.role = A11yRole::Status;
    node.bounds = {at.x, at.y, at.x + width, at.y + 36.0f};
    node.label = summary;
    a11y_publish(memory(), std::move(node));
  }
  std::optional<doc::NodeId> hovered;
  // The child takes the height that is left, so the summary above stays put while the rows scroll.
  ImGui::BeginChild("compare_list", {0.0f, 0.0f}, false);
  // Any item spacing would come on top of the heights from `entry_height` and put visible and
  // hidden entries out of step.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {0.0f, 0.0f});
  for (std::size_t i = 0; i < compare.changes.size(); ++i) {
    const engine::LayerChange& change = compare.changes[i];
    const bool removed = change.change == engine::ChangeKind::Removed;
    const float height = entry_height(change);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Only the vertical position matters, so a strip one point wide is enough to test against the
    // clip area.
    if (!ImGui::IsRectVisible(at, {at.x + 1.0f, at.y + height})) {
      hidden_entry(change, row_kind(change.change), height);
      continue;
    }
    // Layers can share a name, so the position tells their rows apart. Hidden entries leave the
    // loop before this push and need no pop.
    ImGui::PushID(static_cast<int>(i));
    const ItemResponse row = change_row(row_kind(change.change), change.name, change.depth, change.layers, false,
                                        removed ? tr("Removed since it was marked") : tr("Select layer"));
    ImGui::PopID();
    // Also set for removed layers, so the window learns of the hover even where a click does
    // nothing.
    if (row.hovered) hovered = change.id;
    // A removed layer is no longer there to select.
    if (row.clicked && !removed) action = {CompareAction::Kind::Select, change.id};
    for (const engine::PropertyChange& property : change.properties) property_line(property.text, change.depth, tokens);
    if (!change.properties.empty()) ImGui::Dummy({0.0f, 4.0f});
  }
  if (compare.truncated) {
    hint_text(tr_fill("Only the first {n} changed layers are listed.",
                      {{"n", std::to_string(engine::kMaxLayerChanges)}}),
              tokens.text_secondary);
  }
  // Popped before `EndChild` because the style was pushed inside the child; ImGui requires
  // `EndChild` whatever `BeginChild` returned.
  ImGui::PopStyleVar();
  ImGui::EndChild();
  return hovered;
}

}  // namespace sketvane::ui::dev_mode
