// The clipboard, delete, selection and structure commands (groups, frames,
// sections, masks, auto layout, nudges), the paint, effect, grid and export
// lists, renames and find and replace, and the component commands (making
// components, sets and variants, defining and binding properties), driven
// by scripts from
// agents and plugins: a JSON array of [command, arguments] steps, run
// through the dispatcher on a small document with two pages, a frame, a
// group, a component, an instance and a frame scaled up past the largest
// coordinates. After every step the tree must still
// hold together, every transform must be finite, every pasted instance must
// name an existing main component, and the selection must lie on the current
// page.

#include <cstddef>
#include <cstdint>
#include <string>

#include "command_script.hpp"
#include "doc/tree/tree.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "fuzz_check.hpp"
#include "geom/transform.hpp"

namespace json = sketvane::base::json;
namespace doc = sketvane::doc;
namespace engine = sketvane::engine;

namespace {

// The kind of an instance of the main component.
doc::NodeKind instance_of(doc::NodeId main) {
  doc::NodeKind::Instance instance;
  instance.component = main;
  return doc::NodeKind{std::move(instance)};
}

// Scripts longer than this are cut: every step costs a document walk.
constexpr std::size_t kMaxSteps = 48;

doc::Document script_document() {
  using doc::NodeKind;
  using doc::NodeType;
  fuzz_script::ScriptDocument d;
  const doc::NodeId frame = d.add(1, NodeKind::of_type(NodeType::Frame), 0, 0, 100, 100);
  d.add(frame, NodeKind::of_type(NodeType::Rectangle), 10, 10, 20, 20);
  const doc::NodeId group = d.add(frame, NodeKind::of_type(NodeType::Group), 40, 40, 30, 30);
  d.add(group, NodeKind::of_type(NodeType::Ellipse), 0, 0, 10, 10);
  const doc::NodeId main = d.add(1, NodeKind::of_type(NodeType::Component), 200, 0, 50, 50);
  d.add(main, NodeKind::of_type(NodeType::Text), 0, 0, 20, 10);
  d.add(1, instance_of(main), 300, 0, 50, 50);
  d.add(1, NodeKind::of_type(NodeType::Section), 0, 300, 80, 80);
  const doc::NodeId page = doc::add_page(d.document, "Two").value_or(0);
  d.add(page, NodeKind::of_type(NodeType::Line), 0, 0, 40, 0);
  // A frame scaled up so far that the rectangle in it ends past the largest
  // number on the page.
  const doc::NodeId far = d.add(1, NodeKind::of_type(NodeType::Frame), 0, 600, 100, 100);
  d.document.get_node_mut(far)->transform = sketvane::geom::Transform{1e307, 0, 0, 1e307, 0, 600};
  d.add(far, NodeKind::of_type(NodeType::Rectangle), 10, 10, 20, 20);
  return d.finish();
}

void check_document(const engine::Engine& e) {
  const engine::OpenDoc* tab = e.active_tab();
  if (!tab) return;
  const doc::Document& d = *tab->document;
  fuzz_script::check_layers(d);
  for (doc::NodeId id : tab->selection) SKETVANE_FUZZ_CHECK(doc::page_of(d, id) == tab->page);
}

// A pasted instance names a main component, or an id that no layer has (its
// main component stayed behind, or was deleted since the copy): never
// another kind of layer.
void check_pasted(const engine::Engine& e, const json::Value& result) {
  const engine::OpenDoc* tab = e.active_tab();
  const json::Value* ids = result.find("ids");
  if (!tab || !ids || !ids->is_array()) return;
  const doc::Document& d = *tab->document;
  for (const json::Value& root : ids->as_array()) {
    for (doc::NodeId id : doc::subtree_ids(d, root.as_u64())) {
      const doc::Node* n = d.node(id);
      const auto* inst = n ? n->as<doc::NodeKind::Instance>() : nullptr;
      if (!inst) continue;
      const doc::Node* main = d.node(inst->component);
      SKETVANE_FUZZ_CHECK(main == nullptr || main->is(doc::NodeType::Component));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto script = fuzz_script::parse_script(data, size);
  if (!script) return 0;
  engine::Engine e = fuzz_script::engine_with(script_document());
  fuzz_script::for_each_step(*script, kMaxSteps, [&](const std::string& id, const json::Value& args) {
    // Only the commands this target is about.
    if (!id.starts_with("edit.") && !id.starts_with("select.") && !id.starts_with("object.") &&
        !id.starts_with("layout.") && !id.starts_with("transform.nudge") && !id.starts_with("component."))
      return;
    // A picture at the largest scale (64) of the fixture's layers runs to tens
    // of millions of pixels, minutes under the sanitizers, and reaches no code
    // a small one does not: the target keeps its own work small.
    json::Value small = args;
    if (id == "object.rasterize" && small.is_object()) {
      const json::Value* scale = small.find("scale");
      const std::optional<double> value = scale ? scale->number_as_f64() : std::nullopt;
      if (value && !(*value <= 4)) small.mut_object().insert("scale", json::Value(4));
    }
    auto r = engine::execute_command(e, id, small);
    check_document(e);
    if (r && id.starts_with("edit.paste")) check_pasted(e, *r);
  });
  return 0;
}
