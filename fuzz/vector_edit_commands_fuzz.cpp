// The vector edit commands driven by scripts from agents and plugins: a
// JSON array of [command, arguments] steps, run through the dispatcher on a
// small document with shapes, a boolean group, a text and a vector inside a
// turned frame and a rectangle in a frame squashed flat, with undo, redo,
// deletions and page switches among them. After every step the tree must
// still hold together, every transform, size and vector point must be
// finite, and an open vector edit session must name a vector
// layer on the current page with every index in range.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "command_script.hpp"
#include "doc/tree/tree.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "fuzz_check.hpp"
#include "geom/point.hpp"
#include "geom/transform.hpp"

namespace json = sketvane::base::json;
namespace doc = sketvane::doc;
namespace engine = sketvane::engine;

namespace {

// Scripts longer than this are cut: every step may convert layers.
constexpr std::size_t kMaxSteps = 48;

doc::Document script_document() {
  using doc::NodeKind;
  using doc::NodeType;
  fuzz_script::ScriptDocument d;
  d.add(1, NodeKind::of_type(NodeType::Rectangle), 0, 0, 40, 30);         // 2
  d.add(1, NodeKind{NodeKind::Star{5, 0.4}}, 100, 0, 50, 50);             // 3
  d.add(1, NodeKind{NodeKind::Ellipse{0, 3, 0.5}}, 200, 0, 40, 40);       // 4
  d.add(1, NodeKind::of_type(NodeType::Line), 300, 0, 40, 0);              // 5
  const doc::NodeId u = d.add(1, NodeKind::of_type(NodeType::BooleanOp), 400, 0, 30, 30);  // 6
  d.add(u, NodeKind::of_type(NodeType::Rectangle), 0, 0, 20, 20);          // 7
  d.add(u, NodeKind::of_type(NodeType::Ellipse), 10, 10, 20, 20);          // 8
  d.add(1, NodeKind::of_type(NodeType::Text), 0, 100, 40, 20);             // 9
  const doc::NodeId frame = d.add(1, NodeKind::of_type(NodeType::Frame), 0, 200, 100, 100);  // 10
  d.document.get_node_mut(frame)->transform = sketvane::geom::Transform{0, 1, -1, 0, 100, 200};
  const std::vector<sketvane::geom::Point> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  d.add(frame, NodeKind{NodeKind::Vector{doc::VectorNetwork::from_points(square, true)}}, 0, 0, 10, 10);  // 11
  const doc::NodeId page = doc::add_page(d.document, "Two").value_or(0);  // 12
  d.add(page, NodeKind::of_type(NodeType::Rectangle), 0, 0, 10, 10);      // 13
  // A frame squashed flat: nothing in it has an inverse to the page.
  const doc::NodeId flat = d.add(1, NodeKind::of_type(NodeType::Frame), 0, 400, 100, 100);  // 14
  d.document.get_node_mut(flat)->transform = sketvane::geom::Transform{0, 0, 0, 0, 5, 400};
  d.add(flat, NodeKind::of_type(NodeType::Rectangle), 10, 10, 20, 20);    // 15
  return d.finish();
}

void check_indices(const std::vector<std::uint64_t>& list, std::size_t n) {
  for (std::uint64_t i : list) SKETVANE_FUZZ_CHECK(i < n);
}

void check_state(const engine::Engine& e) {
  const engine::OpenDoc* tab = e.active_tab();
  if (!tab) return;
  const doc::Document& d = *tab->document;
  fuzz_script::check_layers(d);
  // A vector's points are numbers, or the document could not be saved.
  for (const auto& [id, ref] : d.nodes()) {
    const auto* vector = ref->as<doc::NodeKind::Vector>();
    if (!vector) continue;
    for (const doc::Vertex& v : vector->network.vertices) SKETVANE_FUZZ_CHECK(std::isfinite(v.x) && std::isfinite(v.y));
    for (const doc::Segment& g : vector->network.segments)
      SKETVANE_FUZZ_CHECK(sketvane::geom::is_finite(g.ta) && sketvane::geom::is_finite(g.tb));
  }
  if (!tab->edit.vector_edit) return;
  const engine::VectorEditSession& s = *tab->edit.vector_edit;
  const doc::Node* active = d.node(s.id);
  SKETVANE_FUZZ_CHECK(active && active->is(doc::NodeType::Vector));
  SKETVANE_FUZZ_CHECK(doc::page_of(d, s.id) == tab->page);
  const doc::VectorNetwork& net = active->as<doc::NodeKind::Vector>()->network;
  check_indices(s.vertices, net.vertices.size());
  check_indices(s.segments, net.segments.size());
  for (const auto& [segment, start] : s.handles) SKETVANE_FUZZ_CHECK(segment < net.segments.size());
  if (s.anchor) SKETVANE_FUZZ_CHECK(*s.anchor < net.vertices.size());
  if (!s.anchor) SKETVANE_FUZZ_CHECK(!s.pen_handle);
  if (s.regions.empty()) SKETVANE_FUZZ_CHECK(s.region_vertices.empty());
  for (std::uint64_t v : s.region_vertices)
    SKETVANE_FUZZ_CHECK(std::find(s.vertices.begin(), s.vertices.end(), v) != s.vertices.end());
  for (const engine::EditedLayer& other : s.others) {
    const doc::Node* n = d.node(other.id);
    SKETVANE_FUZZ_CHECK(n && n->is(doc::NodeType::Vector));
    const doc::VectorNetwork& o = n->as<doc::NodeKind::Vector>()->network;
    check_indices(other.vertices, o.vertices.size());
    check_indices(other.segments, o.segments.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto script = fuzz_script::parse_script(data, size);
  if (!script) return 0;
  engine::Engine e = fuzz_script::engine_with(script_document());
  fuzz_script::for_each_step(*script, kMaxSteps, [&](const std::string& id, const json::Value& args) {
    // The vector edit commands and the edits that change what they work on.
    if (!id.starts_with("vector.") && id != "edit.undo" && id != "edit.redo" && id != "edit.delete" &&
        id != "page.select" && id != "select.set" && !id.starts_with("tool."))
      return;
    (void)engine::execute_command(e, id, args);
    check_state(e);
  });
  return 0;
}
