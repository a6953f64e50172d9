/*
 * Draws the section afresh on each call from the document and session it is given, keeping no
 * state of its own. The tool decides the branch: the width tool shows one point of the stroke's
 * width profile, while any other tool expands the selection into touched vertices, folds their
 * settings into shared values and hands those to the rows. A setting that differs between vertices
 * travels as an empty optional or as the mixed byte. The rows and menus get the application passed
 * in, and edits leave through them as commands.
 */
#include "ui/vector_panel/vector_edit_section.hpp"

#include <imgui.h>

#include "engine/vectoredit/point_edits.hpp"
#include "engine/vectoredit/session.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/right/panel_rows.hpp"
#include "ui/theme.hpp"
#include "ui/translate.hpp"
#include "ui/vector_panel/vector_point_rows.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/labels.hpp"

namespace sketvane::ui {

namespace {

WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }

// 16 points of space, then the text in the secondary colour.
void hint(std::string_view key) {
  right::vertical_space(16.0f);
  const std::string_view text = tr(key);
  ImGui::Indent(16.0f);
  const LabelResponse label = small_label(text, ui_tokens(memory()).text_secondary);
  ImGui::Unindent(16.0f);
  A11yNode node;
  // The id comes from the untranslated key, so it stays the same when the interface language
  // changes; the label carries the translated text.
  node.id = widget_id("vector_hint", key);
  node.role = A11yRole::ListItem;
  node.bounds = label.rect;
  node.label = std::string(text);
  a11y_publish(memory(), std::move(node));
}

// The first value while every later one equals it.
template <class T>
void agree(std::optional<T>& common, bool& mixed, const std::optional<T>& value, bool first) {
  // The caller has to say which value is first, because an empty `common` is a real value here: a
  // vertex without a cap followed by one with a round cap is mixed, not a late start.
  if (first) {
    common = value;
  } else if (!mixed && common != value) {
    mixed = true;
  }
}

std::uint8_t style_byte(bool mixed, const auto& value) {
  // Mixed is tested first because after a mismatch the optional still holds the first vertex's
  // value, which would otherwise pass for a shared one.
  if (mixed) return kMixedPointStyle;
  return value ? static_cast<std::uint8_t>(*value) : kLayerPointStyle;
}

void width_tool(EditorApp& app, const doc::Document& document, const engine::VectorEditSession& session) {
  section_header(tr("Width point"), false, {});
  const doc::Node* layer = document.node(session.id);
  const doc::StrokeProps* stroke = layer ? &layer->stroke.get() : nullptr;
  // The order matters, as each test guards the dereference in the next. An index equal to the
  // number of points is already out of range, so the hint is shown.
  const bool shown = stroke && session.width_point && stroke->width_profile &&
                     *session.width_point < stroke->width_profile->points.size();
  if (!shown) {
    hint("Drag the stroke to add a width point");
    right::vertical_space(8.0f);
    return;
  }
  const std::uint64_t index = *session.width_point;
  const doc::WidthPoint& p = stroke->width_profile->points[index];
  const float width = right::standard_field_width();
  list_row(tr("Position"), tr("Width"));
  width_point_row(p.t, p.scale, stroke->weight, width, app, index);
  list_row(tr("Left side"), tr("Right side"));
  // The bias shifts width between the sides while their sum stays twice the scale: scale 1.25 with
  // bias -0.2 gives 1.5 on the left and 1.0 on the right.
  width_sides_row((1 - p.bias) * p.scale, (1 + p.bias) * p.scale, stroke->weight, width, app, index);
  right::vertical_space(8.0f);
}

}  // namespace

// An empty list yields a count of 0, no radius, no mirroring and the layer's cap and join.
TouchedPointValues touched_point_values(const doc::VectorNetwork& network, std::span<const std::uint64_t> touched) {
  TouchedPointValues out;
  out.count = touched.size();
  bool radius_mixed = false, mirror_mixed = false, cap_mixed = false, join_mixed = false;
  std::optional<double> radius;
  std::optional<doc::HandleMirror> mirror;
  std::optional<doc::StrokeCap> cap;
  std::optional<doc::StrokeJoin> join;
  for (std::size_t i = 0; i < touched.size(); ++i) {
    const bool first = i == 0;
    const std::uint64_t v = touched[i];
    // Mirroring is asked for before the range check, so an index past the end still takes part in
    // the comparison.
    agree(mirror, mirror_mixed, std::optional(network.vertex_mirror(v)), first);
    if (v >= network.vertices.size()) {
      // A stale selection: nothing to compare with.
      radius_mixed = cap_mixed = join_mixed = true;
      continue;
    }
    const doc::Vertex& vertex = network.vertices[v];
    // Plain equality: a NaN radius never matches, not even itself.
    if (first) {
      radius = vertex.radius;
      // A value that differs from itself is NaN; without this test a single touched vertex with a
      // NaN radius would report it as shared.
      radius_mixed = radius_mixed || vertex.radius != vertex.radius;
    } else if (!radius || *radius != vertex.radius) {
      // The radius is still empty here when the first index was stale.
      radius_mixed = true;
    }
    agree(cap, cap_mixed, vertex.cap, first);
    agree(join, join_mixed, vertex.join, first);
  }
  if (!radius_mixed) out.radius = radius;
  if (!mirror_mixed) out.mirroring = mirror.value_or(doc::HandleMirror::None);
  out.cap = style_byte(cap_mixed, cap);
  out.join = style_byte(join_mixed, join);
  return out;
}

void vector_edit_section(EditorApp& app, const doc::Document& document, const engine::VectorEditSession& session) {
  if (session.tool == engine::VectorTool::Width) {
    width_tool(app, document, session);
    return;
  }
  const doc::Node* layer = document.node(session.id);
  const auto* vector = layer ? layer->as<doc::NodeKind::Vector>() : nullptr;
  // A missing layer or one of another kind draws nothing, not even the heading. The width tool has
  // branched off earlier and so shows its heading and hint regardless.
  if (!vector) return;
  const doc::VectorNetwork& network = vector->network;
  const std::vector<std::uint64_t> touched =
      engine::vectoredit::collect_touched_vertices(network, session.vertices, session.segments);
  // The heading counts touched vertices, not selected items: one selected segment gives two
  // vertices and therefore "Points".
  section_header(tr(touched.size() >= 2 ? "Points" : "Point"), false, {});
  if (touched.empty()) {
    hint("Select points to edit their position, radius and mirroring");
    right::vertical_space(8.0f);
    return;
  }
  const float width = right::standard_field_width();
  list_row(tr("Position"), std::nullopt);
  point_position_row(engine::vectoredit::points_top_left(document, session), width, app);
  if (touched.size() >= 2) {
    if (const auto box = engine::vectoredit::touched_vertices(document, session)) {
      list_row(tr("Dimensions"), std::nullopt);
      point_size_row(box->width, box->height, width, app);
    }
  }
  const TouchedPointValues values = touched_point_values(network, touched);
  list_row(tr("Corner radius"), std::nullopt);
  point_radius_row(values.radius, width, app);
  list_row(tr("Mirroring"), std::nullopt);
  point_mirroring_row(values.mirroring, width, app);
  list_row(tr("End point"), tr("Join|stroke"));
  stroke_caps_menu(values.cap, values.join, width, app);
  right::vertical_space(8.0f);
}

}  // namespace sketvane::ui
