// The annotation commands, driven by scripts from agents and the control
// channel: a JSON array of [command, arguments] steps run through the
// dispatcher on a document with a frame in auto layout, a text, a group, a
// stroked and turned rectangle and two pages, with layer edits and undo
// mixed in so that pinned values are read from changing layers. After every
// step the limits hold (64 annotations a layer, notes of at most 5,000
// characters, pinned ids of the table each once, 64 categories with unique
// ids and opaque colours), every listing row names a pinned property, and a
// failed step has changed no annotation and no category.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.hpp"
#include "command_script.hpp"
#include "doc/tree/tree.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/devmode/annotations.hpp"
#include "geom/transform.hpp"
#include "fuzz_check.hpp"

namespace json = sketvane::base::json;
namespace doc = sketvane::doc;
namespace engine = sketvane::engine;

namespace {

constexpr std::size_t kMaxSteps = 64;

doc::Document script_document() {
  using doc::NodeType;
  fuzz_script::ScriptDocument d;
  const doc::NodeId frame = d.add(1, NodeType::Frame, 0, 0, 200, 200);
  d.add(frame, NodeType::Text, 10, 10, 80, 20);
  const doc::NodeId group = d.add(frame, NodeType::Group, 50, 50, 60, 60);
  const doc::NodeId turned = d.add(group, NodeType::Rectangle, 0, 0, 30, 30);
  d.add(1, NodeType::Ellipse, 300, 0, 40, 40);
  const doc::NodeId page = doc::add_page(d.document, "Two").value_or(0);
  d.add(page, NodeType::Rectangle, 0, 0, 80, 80);
  if (doc::Node* n = d.document.get_node_mut(frame)) n->layout = doc::AutoLayout{};
  if (doc::Node* n = d.document.get_node_mut(turned)) {
    n->transform = sketvane::geom::rotate_about(n->transform, 15, 15, 30);
    n->strokes.mut().push_back(doc::Paint{});
  }
  return d.finish();
}

bool is_annotation_step(std::string_view id) {
  return id.starts_with("annotation.") || id == "node.set" || id == "transform.resize" ||
         id == "transform.rotate" || id == "edit.delete" || id == "edit.undo" || id == "edit.redo" ||
         id == "command.batch" || id == "object.group" || id == "select.set" || id == "fill.add" ||
         id == "stroke.add" || id == "effect.add" || id == "layout.add" || id == "page.select";
}

// Every layer's annotations and the document's categories.
struct AnnotationState {
  std::map<doc::NodeId, std::vector<doc::Annotation>> annotations;
  std::optional<std::vector<doc::AnnotationCategory>> categories;
  friend bool operator==(const AnnotationState&, const AnnotationState&) = default;
};

AnnotationState state_of(const doc::Document& d) {
  AnnotationState s{.annotations = {}, .categories = d.annotation_categories};
  for (const auto& [id, ref] : d.nodes())
    if (!ref->rare().annotations.empty()) s.annotations[id] = ref->rare().annotations;
  return s;
}

void check_limits(const doc::Document& d) {
  for (const auto& [id, ref] : d.nodes()) {
    const auto& list = ref->rare().annotations;
    SKETVANE_FUZZ_CHECK(list.size() <= engine::kMaxAnnotationsPerLayer);
    SKETVANE_FUZZ_CHECK(list.empty() || !ref->is(doc::NodeType::Page));
    for (const doc::Annotation& a : list) {
      SKETVANE_FUZZ_CHECK(sketvane::base::utf8::char_count(a.label) <= engine::kMaxAnnotationNoteChars);
      std::set<std::string> seen;
      for (const std::string& p : a.properties) {
        const engine::AnnotationProperty* found = engine::find_property(p);
        SKETVANE_FUZZ_CHECK(found != nullptr && found->id == p);
        SKETVANE_FUZZ_CHECK(seen.insert(p).second);
      }
    }
  }
  if (!d.annotation_categories) return;
  SKETVANE_FUZZ_CHECK(d.annotation_categories->size() <= engine::kMaxAnnotationCategories);
  std::set<std::string> ids;
  for (const doc::AnnotationCategory& c : *d.annotation_categories) {
    SKETVANE_FUZZ_CHECK(ids.insert(c.id).second);
    SKETVANE_FUZZ_CHECK(c.color.a == 1);
    SKETVANE_FUZZ_CHECK(!sketvane::base::utf8::trim_white_space(c.name).empty());
    SKETVANE_FUZZ_CHECK(sketvane::base::utf8::char_count(c.name) <= engine::kMaxCategoryNameChars);
  }
}

// Each listed annotation's rows are its pinned properties that name a row
// of the table, in order.
void check_listing(const doc::Document& d, const json::Value& result) {
  const json::Value* list = result.find("annotations");
  SKETVANE_FUZZ_CHECK(list && list->is_array());
  for (const json::Value& entry : list->as_array()) {
    const auto id = entry.find("id")->number_as_f64();
    const auto index = entry.find("index")->number_as_f64();
    SKETVANE_FUZZ_CHECK(id && index);
    const doc::Node* n = d.node(static_cast<doc::NodeId>(*id));
    SKETVANE_FUZZ_CHECK(n && *index < static_cast<double>(n->rare().annotations.size()));
    const doc::Annotation& a = n->rare().annotations[static_cast<std::size_t>(*index)];
    const auto rows = entry.find("properties")->as_array();
    SKETVANE_FUZZ_CHECK(rows.size() == a.properties.size());
    for (std::size_t i = 0; i < rows.size(); ++i) SKETVANE_FUZZ_CHECK(rows[i].find("property")->as_string() == a.properties[i]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto script = fuzz_script::parse_script(data, size);
  if (!script) return 0;
  engine::Engine e = fuzz_script::engine_with(script_document());
  fuzz_script::for_each_step(*script, kMaxSteps, [&](const std::string& id, const json::Value& args) {
    if (!is_annotation_step(id)) return;
    const AnnotationState before = state_of(*e.active_tab()->document);
    auto r = engine::execute_command(e, id, args);
    const doc::Document& d = *e.active_tab()->document;
    if (!r) SKETVANE_FUZZ_CHECK(state_of(d) == before);
    if (r && id == "annotation.list") check_listing(d, *r);
    check_limits(d);
    fuzz_script::check_layers(d);
  });
  return 0;
}
