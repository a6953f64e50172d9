// The shape builder commands driven by scripts from agents and plugins: a
// JSON array of [command, arguments] steps, run through the dispatcher on a
// small document of overlapping shapes (a stroked one, a ring, a line, a
// boolean group, a text and a layer inside a turned frame), with undo, redo,
// deletions and selection changes among them. After every step the tree
// must still hold together, every transform and size must be finite, and
// every region the builder reports must lie in finite bounds.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "command_script.hpp"
#include "doc/tree/tree.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/shapebuilder/shape_builder.hpp"
#include "fuzz_check.hpp"

namespace json = sketvane::base::json;
namespace doc = sketvane::doc;
namespace engine = sketvane::engine;

namespace {

// Scripts longer than this are cut: every step may rebuild the regions.
constexpr std::size_t kMaxSteps = 32;

doc::Document script_document() {
  using doc::NodeKind;
  using doc::NodeType;
  fuzz_script::ScriptDocument d;
  d.add(1, NodeKind::of_type(NodeType::Rectangle), 0, 0, 40, 30);    // 2
  const doc::NodeId stroked = d.add(1, NodeKind::of_type(NodeType::Rectangle), 20, 10, 40, 40);  // 3
  d.document.get_node_mut(stroked)->strokes = doc::SharedList<doc::Paint>{doc::solid_paint({1, 0, 0, 1})};
  d.add(1, NodeKind{NodeKind::Ellipse{0, 6.283185307179586, 0.5}}, 10, 0, 50, 50);  // 4
  d.add(1, NodeKind::of_type(NodeType::Line), -10, 20, 90, 0);                      // 5
  const doc::NodeId u = d.add(1, NodeKind::of_type(NodeType::BooleanOp), 30, 20, 30, 30);  // 6
  d.add(u, NodeKind::of_type(NodeType::Rectangle), 0, 0, 20, 20);                   // 7
  d.add(u, NodeKind::of_type(NodeType::Ellipse), 10, 10, 20, 20);                   // 8
  d.add(1, NodeKind::of_type(NodeType::Text), 0, 20, 40, 20);                       // 9
  const doc::NodeId frame = d.add(1, NodeKind::of_type(NodeType::Frame), 0, 0, 100, 100);  // 10
  d.document.get_node_mut(frame)->transform = sketvane::geom::Transform{0, 1, -1, 0, 60, 0};
  d.add(frame, NodeKind::of_type(NodeType::Rectangle), 0, 0, 30, 30);              // 11
  return d.finish();
}

void check_state(engine::Engine& e) {
  const engine::OpenDoc* tab = e.active_tab();
  if (!tab) return;
  fuzz_script::check_layers(*tab->document);
  const std::vector<doc::NodeId> all{2, 3, 4, 5, 6, 9, 11};
  auto state = engine::shape_builder_state(e, all);
  if (!state) return;
  for (const engine::BuilderRegion& r : (*state)->regions) {
    SKETVANE_FUZZ_CHECK(std::isfinite(r.bounds.x0) && std::isfinite(r.bounds.y1));
    SKETVANE_FUZZ_CHECK(!r.parts.empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto script = fuzz_script::parse_script(data, size);
  if (!script) return 0;
  engine::Engine e = fuzz_script::engine_with(script_document());
  fuzz_script::for_each_step(*script, kMaxSteps, [&](const std::string& id, const json::Value& args) {
    // The shape builder commands and the edits that change what they work on.
    if (!id.starts_with("shapeBuilder.") && id != "edit.undo" && id != "edit.redo" && id != "edit.delete" &&
        id != "select.set" && id != "tool.shapeBuilder" && id != "tool.move")
      return;
    (void)engine::execute_command(e, id, args);
    check_state(e);
  });
  return 0;
}
