// The Text tool's press (place the caret in the text being edited, edit
// the text layer under the pointer, or create an empty text layer there and
// edit it) and the Pick color tool's press (the colour the canvas shows
// under the pointer becomes the selection's fill).

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "engine/canvas/drawn_layers.hpp"
#include "engine/cmd/pointer_tools.hpp"
#include "engine/cmd/pointer_tools_p.hpp"
#include "engine/cmd/text_session.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/undo.hpp"
#include "pathops/commit.hpp"
#include "render/encode/image_encode.hpp"
#include "render/page_render.hpp"
#include "render/text_layout_adapter.hpp"
#include "text/layout_text.hpp"

namespace sketvane::engine {

namespace {

namespace json = base::json;
using geom::Point;

// Upper bound on the recent colours list; pick_color drops entries from its back once a new one at
// the front takes it past 16.
constexpr std::size_t kRecentColors = 16;
// A new text layer's frame before its first layout; the press point is its
// vertical middle.
constexpr double kNewTextHeight = 14;

// Expects an active tab and a finite point in page coordinates. The layer is fully built and
// measured before it is inserted, then committed, selected and opened for editing, in that order,
// because the last two steps need its id in the document.
std::expected<void, CommandError> create_text_at(Engine& engine, Point at) {
  OpenDoc& tab = *engine.active_tab();
  const NodeId page = tab.page.value_or(0);
  // The gesture starts before the layer exists, so that the typed text and
  // the layer are one undo step, and an edit left empty leaves none.
  if (auto r = begin_gesture(engine, "Edit text"); !r) return r;
  const std::shared_ptr<const LayerBoxIndex> page_index = page_box_index(engine, tab);
  // Held from before the first change: the two failure paths put it back, and commit_document
  // takes it as the earlier state.
  const DocHandle before = tab.document;
  doc::Document& d = tab.document.make_mut();
  const NodeId parent = container_under(d, page, at, page_index.get());
  auto id = d.new_node_id();
  if (!id) {
    tab.document = before;
    return std::unexpected(doc::command_error_from(id.error()));
  }
  doc::Node layer = new_named_node(*id, doc::NodeKind::of_type(doc::NodeType::Text), "Text", 1, kNewTextHeight);
  if (auto white = page_text_fill(d, page)) layer.fills = std::move(*white);
  // The parent's inverse cancels its own placement, so the text lands upright and unscaled on the
  // page. With a parent merely moved to (100, 50) and a press at (130.4, 80), the page position is
  // (130, 73) and the stored offset (30, 23).
  const geom::Transform to_parent = geom::affine_inverse(doc::world_transform(d, parent));
  layer.transform = geom::affine_mul(to_parent, geom::Transform{1, 0, 0, 1, std::round(at.x),
                                                                std::round(at.y - kNewTextHeight / 2)});
  // Empty text can measure zero wide, hence the floor of 1. Without a measurement the 1 by 14
  // frame stays.
  if (auto size = text::text_auto_size(layer)) {
    layer.width = std::max(size->width, 1.0);
    layer.height = size->height;
  }
  if (auto r = doc::insert_node(d, std::move(layer), parent, std::nullopt); !r) {
    tab.document = before;
    return std::unexpected(doc::command_error_from(r.error()));
  }
  (void)pathops::commit_document(d, *before, engine.services().commit);
  set_selection(engine, {*id});
  if (auto r = begin_text_edit(engine, *id, 0, true); !r) return r;
  // Reached only once editing has begun, so a failed start leaves the tool as it was.
  if (!engine.prefs.keep_tool) engine.tool = Tool::Move;
  return {};
}

}  // namespace

// Three outcomes: nullopt means the press is still free for the caller to use, a value means it
// was consumed here, and an error means a step failed. A press outside the text ends the edit and
// still returns nullopt, so the same press can go on to start something else. The margin is in
// screen units.
std::optional<std::expected<void, CommandError>> press_in_edited_text(Engine& engine, const PointerEvent& event,
                                                                      double margin) {
  OpenDoc* tab = engine.active_tab();
  if (!tab || !tab->edit.text_edit) return std::nullopt;
  const Point at{event.x, event.y};
  const NodeId node = tab->edit.text_edit->node;
  const std::optional<geom::Bounds> b = doc::world_bounds(*tab->document, node);
  const double m = margin * page_per_screen(event.zoom);
  // Half-open on both axes: for a box from 10 to 50 with m at 2, 8 is inside and 52 is outside. A
  // node without bounds counts as missed, which ends the edit.
  if (b && b->x0 - m <= at.x && at.x < b->x1 + m && b->y0 - m <= at.y && at.y < b->y1 + m) {
    auto index = text_index_at_point(engine, node, at);
    if (!index) return std::unexpected(index.error());
    if (auto r = set_text_caret(engine, *index, event.shift); !r) return r;
    pointer_state(engine).drag = TextSelectDrag{node};
    return std::expected<void, CommandError>{};
  }
  if (auto r = end_text_edit(engine); !r) return r;
  return std::nullopt;
}

std::expected<void, CommandError> text_tool_press(Engine& engine, const PointerEvent& event) {
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const Point at{event.x, event.y};
  if (!geom::is_finite(at)) return {};
  // Runs before the hit test so that an edit in progress is ended before another begins.
  if (auto handled = press_in_edited_text(engine, event, 0)) return *handled;
  if (const std::optional<NodeId> hit = layer_at_point(engine, at, 2 * page_per_screen(event.zoom))) {
    const doc::Node* n = engine.active_tab()->document->node(*hit);
    // A hit on any other kind of layer falls through, and new text is created at that point.
    if (n && n->is(doc::NodeType::Text)) {
      auto index = text_index_at_point(engine, *hit, at);
      if (!index) return std::unexpected(index.error());
      if (auto r = begin_text_edit(engine, *hit, *index, false); !r) return r;
      pointer_state(engine).drag = TextSelectDrag{*hit};
      return {};
    }
  }
  return create_text_at(engine, at);
}

// Renders a single pixel at the press point, so the pick sees the blended result of the layers
// there, not one layer's fill.
std::expected<void, CommandError> pick_color(Engine& engine, const PointerEvent& event) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // The renderer's text services are built once and only read.
  static const render::TextServices text = render::text_layout_services();
  const render::CanvasViewport viewport{
      .x = event.x, .y = event.y, .zoom = std::max(event.zoom, 0.01), .width = 1, .height = 1};
  // std::max hands back a NaN first argument unchanged, so a NaN zoom passes the clamp above and
  // is caught here.
  if (!std::isfinite(event.x) || !std::isfinite(event.y) || !std::isfinite(viewport.zoom)) return {};
  const render::PixelBuffer pixel = render::render_parallel(*tab->document, tab->page.value_or(0), viewport, {}, &text);
  // Straight alpha; a fully transparent pixel comes out black.
  const std::vector<std::uint8_t> straight = render::unpremultiply(pixel);
  // A missing byte reads as 0, so a short or empty buffer gives black.
  auto channel = [&](std::size_t i) -> std::uint8_t { return i < straight.size() ? straight[i] : 0; };
  const std::uint8_t r = channel(0), g = channel(1), b = channel(2);
  // Alpha is fixed at 1, whatever the pixel's own. Bytes 255, 128, 0 give the text #FF8000.
  const doc::Color color{r / 255.0f, g / 255.0f, b / 255.0f, 1};
  const std::string hex = fmt::format("#{:02X}{:02X}{:02X}", r, g, b);
  if (!tab->selection.empty()) {
    json::Array ids;
    for (NodeId id : tab->selection) ids.emplace_back(id);
    const json::Value args(json::Object{{"ids", json::Value(std::move(ids))},
                                        {"props", json::Value(json::Object{{"fill", hex}})}});
    // A failure returns here, before the recent list, the notice and the tool change.
    if (auto done = execute_command(engine, "node.set", args); !done) return std::unexpected(std::move(done.error()));
  }
  std::vector<doc::Color>& recent = pointer_state(engine).recent_colors;
  // Erasing first moves a repeated colour to the front: picking B from A, B, C gives B, A, C.
  std::erase(recent, color);
  recent.insert(recent.begin(), color);
  if (recent.size() > kRecentColors) recent.resize(kRecentColors);
  engine.notice = "Picked " + hex;
  reset_tool_state(engine, Tool::Move);
  return {};
}

}  // namespace sketvane::engine
