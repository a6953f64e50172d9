// The inspect commands, driven by scripts from agents and the control
// channel: a JSON array of [command, arguments] steps run through the
// dispatcher on a document with an auto-layout frame, a text, a shape with
// a gradient and effects, an icon, an image fill, marked frames and two
// pages, with edits mixed in that turn, fade, round, lay out and mark the
// layers. An inspect step must leave the document and the selection as
// they were, answer in its documented form within its limits, and never
// write a text that is not UTF-8 or a row without label and value.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.hpp"
#include "command_script.hpp"
#include "doc/tree/tree.hpp"
#include "engine/codegen/codegen.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/devmode/dev_status.hpp"
#include "engine/export/export_names.hpp"
#include "fuzz_check.hpp"

namespace json = sketvane::base::json;
namespace doc = sketvane::doc;
namespace engine = sketvane::engine;

namespace {

constexpr std::size_t kMaxSteps = 64;

doc::Document script_document() {
  using doc::NodeType;
  fuzz_script::ScriptDocument d;
  const doc::NodeId frame = d.add(1, NodeType::Frame, 0, 0, 200, 100);
  const doc::NodeId text = d.add(frame, NodeType::Text, 10, 10, 80, 20);
  const doc::NodeId shape = d.add(frame, NodeType::Rectangle, 100, 10, 40, 40);
  const doc::NodeId icon = d.add(1, NodeType::Frame, 300, 0, 24, 24);
  d.add(icon, NodeType::Vector, 2, 2, 20, 20);
  const doc::NodeId photo = d.add(1, NodeType::Ellipse, 400, 0, 50, 50);
  const doc::NodeId group = d.add(frame, NodeType::Group, 150, 50, 20, 20);
  d.add(group, NodeType::Star, 0, 0, 10, 10);
  const doc::NodeId page = doc::add_page(d.document, "Two").value_or(0);
  const doc::NodeId section = d.add(page, NodeType::Section, 0, 0, 300, 300);
  doc::Document& doc = d.document;
  if (doc::Node* n = doc.get_node_mut(frame)) {
    n->layout = doc::AutoLayout{};
    n->rare_mut().dev_status = doc::DevStatus::ReadyForDev;
  }
  if (doc::Node* n = doc.get_node_mut(text)) n->as<doc::NodeKind::Text>()->characters = "Hello";
  if (doc::Node* n = doc.get_node_mut(shape)) {
    doc::Gradient g;
    g.stops = {{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 0.5f}}};
    n->fills = {doc::Paint{.kind = g}};
    n->cold_mut().effects = {doc::Effect{doc::DropShadow{}}, doc::Effect{doc::Noise{}}, doc::Effect{doc::Glass{}}};
    n->rare_mut().bound["fills/0/color"] = "V:1";
  }
  if (doc::Node* n = doc.get_node_mut(photo)) n->fills = {doc::Paint{.kind = doc::ImagePaint{.image = "img"}}};
  if (doc::Node* n = doc.get_node_mut(section)) n->rare_mut().dev_status = doc::DevStatus::Completed;
  return d.finish();
}

// The inspect commands and the edits that give the listing other forms.
bool is_inspect_step(std::string_view id) {
  return id.starts_with("inspect.") || id == "node.set" || id == "layout.add" || id == "fill.set" ||
         id == "stroke.add" || id == "effect.add" || id == "export.add" || id == "select.set" ||
         id == "edit.delete" || id == "edit.undo" || id == "object.group" || id == "text.style";
}

bool is_text(const json::Value* v) { return v && v->is_string() && sketvane::base::utf8::is_valid(v->as_string()); }

void check_answer(std::string_view id, const json::Value& r) {
  if (id == "inspect.properties") {
    const json::Value* sections = r.find("sections");
    SKETVANE_FUZZ_CHECK(sections && sections->is_array() && !sections->as_array().empty());
    for (const json::Value& s : sections->as_array()) {
      SKETVANE_FUZZ_CHECK(is_text(s.find("title")));
      const json::Value* rows = s.find("rows");
      SKETVANE_FUZZ_CHECK(rows && rows->is_array() && !rows->as_array().empty());
      for (const json::Value& row : rows->as_array()) {
        SKETVANE_FUZZ_CHECK(is_text(row.find("label")) && is_text(row.find("value")));
        if (const json::Value* c = row.find("color")) SKETVANE_FUZZ_CHECK(is_text(c) && c->as_string().starts_with("#"));
        if (const json::Value* t = row.find("token")) SKETVANE_FUZZ_CHECK(is_text(t));
      }
    }
  } else if (id == "inspect.assets") {
    const json::Value* assets = r.find("assets");
    SKETVANE_FUZZ_CHECK(assets && assets->is_array() && assets->as_array().size() <= engine::kAssetLimit);
  } else if (id == "inspect.code") {
    const json::Value* language = r.find("language");
    SKETVANE_FUZZ_CHECK(is_text(r.find("code")) && is_text(language) &&
                        engine::parse_code_language(language->as_string()).has_value());
    SKETVANE_FUZZ_CHECK(r.find("connected") && r.find("connected")->is_bool());
  } else if (id == "inspect.componentCode") {
    SKETVANE_FUZZ_CHECK(is_text(r.find("definition")) && is_text(r.find("name")));
    const json::Value* properties = r.find("properties");
    SKETVANE_FUZZ_CHECK(properties && properties->is_array());
  } else if (id == "inspect.readyForDev") {
    const json::Value* items = r.find("items");
    SKETVANE_FUZZ_CHECK(items && items->is_array() && items->as_array().size() <= engine::kDevStatusItemLimit);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto script = fuzz_script::parse_script(data, size);
  if (!script) return 0;
  engine::Engine e = fuzz_script::engine_with(script_document());
  fuzz_script::for_each_step(*script, kMaxSteps, [&](const std::string& id, const json::Value& args) {
    if (!is_inspect_step(id)) return;
    const engine::OpenDoc* tab = e.active_tab();
    const engine::DocHandle before = tab->document;
    const std::vector<doc::NodeId> selection = tab->selection;
    auto r = engine::execute_command(e, id, args);
    tab = e.active_tab();
    SKETVANE_FUZZ_CHECK(tab != nullptr);
    if (id.starts_with("inspect.")) {
      SKETVANE_FUZZ_CHECK(tab->document.same_record(before));
      SKETVANE_FUZZ_CHECK(tab->selection == selection);
      if (r) check_answer(id, *r);
    }
    fuzz_script::check_layers(*tab->document);
  });
  return 0;
}
