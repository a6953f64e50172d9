/*
 * Converts a paint from one kind to another and draws the picker's kind switch and blend row. A
 * click in paint_kind_switch takes one of three paths: segments 0 to 4 are computed at once by
 * switched_paint, 5 opens a file dialog and is finished in its callback, and 6 tiles the first
 * layer pattern_source_candidates offers. The builders copy the whole paint and replace its kind,
 * which is how opacity, visibility and blend carry over. Segment numbers are shared by
 * paint_kind_index, the segment table, switched_paint and the switch, so a change of order has to
 * reach all four.
 */
#include "ui/colorpicker/paint_kind.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <unordered_set>

#include "doc/tree/document.hpp"
#include "engine/cmd/stored_image.hpp"
#include "engine/core/undo.hpp"
#include "ui/colorpicker/color_target.hpp"
#include "ui/colorpicker/picker_rows.hpp"
#include "ui/editor_app.hpp"
#include "ui/file_actions.hpp"
#include "ui/right/blend_mode_menu.hpp"
#include "ui/translate.hpp"

namespace sketvane::ui {

namespace {

// Ends the walk in is_above even if parent links formed a loop.
constexpr std::size_t kParentChainLimit = 10'000;

const doc::Gradient* gradient_of(const doc::Paint& paint) { return std::get_if<doc::Gradient>(&paint.kind); }

// Puts the handles at their starting places and leaves the stops alone. `width` is at right angles
// to the line from `from` to `to` and equally long: for linear, (0.5, 0) to (0.5, 1) and to (-0.5,
// 0) are both 1; for the other kinds, which start at the centre, both are 0.5.
doc::Gradient reset_geometry(doc::Gradient g, doc::GradientKind kind) {
  g.kind = kind;
  if (kind == doc::GradientKind::Linear) {
    g.from = {0.5, 0};
    g.to = {0.5, 1};
    g.width = {-0.5, 0};
  } else {
    g.from = {0.5, 0.5};
    g.to = {0.5, 1};
    g.width = {1, 0.5};
  }
  return g;
}

// The target's own layers, which a pattern of it must not tile.
std::vector<doc::NodeId> target_layers(const ColorTarget& target) {
  if (const auto* t = std::get_if<ColorTarget::LayerPaint>(&target.value)) return t->ids;
  if (const auto* t = std::get_if<ColorTarget::TextRange>(&target.value)) return {t->id};
  // Other targets have no layer of their own here, so nothing is ruled out for them.
  return {};
}

// Whether `ancestor` is on `id`'s parent chain (followed a bounded way).
bool is_above(const doc::Document& document, doc::NodeId ancestor, doc::NodeId id) {
  const doc::Node* n = document.node(id);
  // The walk begins at the parent, so a layer is not above itself and callers compare ids
  // separately. An unknown id, a broken chain or the step limit gives false.
  for (std::size_t steps = 0; n && n->parent && steps < kParentChainLimit; ++steps) {
    if (*n->parent == ancestor) return true;
    n = document.node(*n->parent);
  }
  return false;
}

}  // namespace

std::size_t paint_kind_index(const doc::Paint& paint) {
  // A gradient kind with value 2 is segment 3; switched_paint subtracts the 1 again.
  if (const doc::Gradient* g = gradient_of(paint)) return 1 + static_cast<std::size_t>(g->kind);
  if (std::holds_alternative<doc::ImagePaint>(paint.kind)) return 5;
  if (std::holds_alternative<doc::PatternPaint>(paint.kind)) return 6;
  return 0;
}

std::vector<SegmentOption> paint_kind_segments() {
  struct Segment {
    Icon icon;
    std::string_view label;
  };
  // The position in this table is the index a click reports. The labels are kept in English and
  // translated on each call, so the static table does not fix a language.
  static constexpr std::array<Segment, kPaintKindCount> kSegments = {{{Icon::Fill, "Solid"},
                                                                      {Icon::LayoutH, "Linear"},
                                                                      {Icon::Ellipse, "Radial"},
                                                                      {Icon::Rotate, "Angular"},
                                                                      {Icon::Instance, "Diamond"},
                                                                      {Icon::Image, "Image"},
                                                                      {Icon::ViewGrid, "Pattern"}}};
  std::vector<SegmentOption> out;
  out.reserve(kSegments.size());
  for (const Segment& s : kSegments) out.push_back({s.icon, std::string(tr(s.label))});
  return out;
}

doc::Color switch_colour(const doc::Paint& paint) {
  if (const auto* solid = std::get_if<doc::SolidPaint>(&paint.kind)) {
    return {solid->color.r, solid->color.g, solid->color.b, 1};
  }
  if (const doc::Gradient* g = gradient_of(paint)) {
    const doc::Color c = g->color_at(0);
    return {c.r, c.g, c.b, 1};
  }
  return {kPictureGrey, kPictureGrey, kPictureGrey, 1};
}

doc::Paint switched_paint(const doc::Paint& paint, std::size_t index) {
  // Image and pattern need a key or a source layer, which this function does not have, so the
  // paint comes back unchanged.
  if (index > 4) return paint;
  const doc::Color colour = switch_colour(paint);
  doc::Paint out = paint;
  if (index == 0) {
    out.kind = doc::SolidPaint{colour};
    return out;
  }
  doc::Gradient g;
  // A gradient's stops are taken as they are, transparency included, so going from linear to
  // radial keeps its colours.
  if (const doc::Gradient* current = gradient_of(paint); current && current->stops.size() >= 2) {
    g.stops = current->stops;
  } else {
    // The far stop is the same colour with alpha 0, so the fade changes opacity and not hue: a
    // solid blue runs from opaque blue at 0 to clear blue at 1.
    doc::Color clear = colour;
    clear.a = 0;
    g.stops = {doc::ColorStop{0, colour}, doc::ColorStop{1, clear}};
  }
  out.kind = reset_geometry(std::move(g), static_cast<doc::GradientKind>(index - 1));
  return out;
}

doc::Paint image_paint_of(const doc::Paint& paint, std::string key) {
  doc::Paint out = paint;
  out.kind = doc::ImagePaint{.image = std::move(key)};
  return out;
}

doc::Paint pattern_paint_of(const doc::Paint& paint, doc::NodeId source) {
  doc::Paint out = paint;
  out.kind = doc::PatternPaint{.source = source};
  return out;
}

std::vector<PatternSourceCandidate> pattern_source_candidates(const doc::Document& document,
                                                              std::optional<doc::NodeId> page,
                                                              const ColorTarget& target) {
  const std::vector<doc::NodeId> own = target_layers(target);
  std::vector<PatternSourceCandidate> out;
  // A component can also be a top-level layer of the page; this keeps it from being listed twice.
  std::unordered_set<doc::NodeId> listed;
  const auto consider = [&](doc::NodeId id, const doc::Node& node) {
    if (listed.contains(id)) return;
    // A layer is refused if it is one of the target's, contains one or lies inside one, since a
    // pattern of an ancestor would include the layer it paints. The limit is not checked here, so
    // both loops below test it before they call.
    for (const doc::NodeId t : own) {
      if (t == id || is_above(document, id, t) || is_above(document, t, id)) return;
    }
    listed.insert(id);
    out.push_back({id, node.name});
  };
  // Components come first and share the limit with the page's layers: with 64 components listed,
  // no other layer is added.
  for (auto it = document.nodes().begin(); it != document.nodes().end() && out.size() < kPatternCandidateLimit; ++it) {
    const doc::Node& node = it->second.get();
    if (node.is(doc::NodeType::Component)) consider(it->first, node);
  }
  // Without a page, or with an id the document does not know, the components alone are the answer.
  const doc::Node* current = page ? document.node(*page) : nullptr;
  if (!current) return out;
  for (const doc::NodeId id : current->children) {
    if (out.size() >= kPatternCandidateLimit) break;
    if (const doc::Node* node = document.node(id)) consider(id, *node);
  }
  return out;
}

std::vector<PatternSourceCandidate> pattern_source_candidates(const EditorApp& app, const ColorTarget& target) {
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab) return {};
  return pattern_source_candidates(*tab->document, tab->page, target);
}

std::span<const std::string> paint_image_extensions() {
  // Static because the returned span only points at the strings, which have to outlive the call.
  static const std::array<std::string, 7> kExtensions = {"png", "jpg", "jpeg", "webp", "gif", "tif", "tiff"};
  return kExtensions;
}

void choose_image_paint(EditorApp& app, const doc::Paint& paint, const ColorTarget& target) {
  ask_open_path(app, "Choose image", paint_image_extensions(),
                [paint, target](EditorApp& a, const std::string& path) {
                  // The last tab may have been closed while the dialog was open.
                  if (!a.engine.active_tab()) return;
                  // The bytes are untrusted: the store reads them with its
                  // bounded reader and learns the size from the header
                  // alone. A file that is no image changes nothing and, as
                  // a cancel, says nothing. The bytes and the paint set
                  // after them are one step of the gesture.
                  (void)engine::begin_gesture(a.engine, "Color");
                  auto added = engine::store_image_file(a.engine, path);
                  // The gesture is already open at this point, so the failure path has to finish
                  // it too before leaving.
                  if (!added) {
                    (void)engine::finish_gesture(a.engine);
                    return;
                  }
                  apply_color(a, target, image_paint_of(paint, std::move(added->image)), false);
                  end_color_drag(a);
                });
}

void paint_kind_switch(EditorApp& app, const std::vector<SegmentOption>& segments, std::size_t current,
                       doc::Paint& paint, const ColorTarget& target) {
  row_indent(12.0f);
  const std::optional<std::size_t> clicked = segmented(segments, true, current, 30.0f);
  if (!clicked) return;
  doc::Paint next = paint;
  if (*clicked <= 4) {
    next = switched_paint(paint, *clicked);
  } else if (*clicked == 5) {
    // The image is applied once the dialog answers.
    choose_image_paint(app, paint, target);
    // Nothing is written to `paint` yet: until a file is chosen the old paint stays in place.
    return;
  } else {
    const std::vector<PatternSourceCandidate> candidates = pattern_source_candidates(app, target);
    if (candidates.empty()) {
      app.set_toast(tr("Add a layer or component to tile first"));
    } else {
      // The first candidate is taken without asking, so a component is preferred to a layer of the
      // page.
      next = pattern_paint_of(paint, candidates.front().id);
    }
  }
  // The caller's paint is updated before the apply, so both hold the same value afterwards.
  paint = std::move(next);
  apply_color(app, target, paint, false);
}

void blend_mode_row(EditorApp& app, doc::Paint& paint, const ColorTarget& target) {
  row_indent(16.0f);
  const std::string_view shown = tr(doc::blend_mode_label(paint.blend));
  picker_dropdown("cp_blend", tr("Blend mode"), shown, 208.0f, DropdownIcon{Icon::Blend}, 200.0f, [&] {
    // The menu yields a mode when one is picked; in other frames nothing is applied. Only the
    // blend field changes, so the paint's kind and opacity stay.
    if (const std::optional<doc::BlendMode> mode = blend_mode_menu(false)) {
      paint.blend = *mode;
      apply_color(app, target, paint, false);
    }
  });
}

}  // namespace sketvane::ui
