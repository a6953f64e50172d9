#pragma once

// The frame of the command fuzz targets: the input read as a script (a
// JSON array of [command id, arguments] steps) and run on an engine with
// one tab of the target's own small document, and the layer rules that
// every step must keep.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/json/reader.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
#include "engine/core/engine.hpp"
#include "fuzz_check.hpp"
#include "tree_check.hpp"

namespace fuzz_script {

namespace json = sketvane::base::json;
namespace doc = sketvane::doc;
namespace engine = sketvane::engine;

// The input as a script; none unless it is a JSON array.
inline std::optional<json::Value> parse_script(const std::uint8_t* data, std::size_t size) {
  auto script = json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!script || !script->is_array()) return std::nullopt;
  return std::move(*script);
}

// A target's small document in the making: `add` makes a layer named "L"
// (0 when it cannot be made) and `finish` hands the document over with its
// change list cleared.
struct ScriptDocument {
  doc::Document document{"Fuzz"};

  doc::NodeId add(doc::NodeId parent, doc::NodeKind kind, double x, double y, double w, double h) {
    return doc::insert_new_node(document, parent, std::move(kind), "L", x, y, w, h).value_or(0);
  }
  doc::NodeId add(doc::NodeId parent, doc::NodeType type, double x, double y, double w, double h) {
    return add(parent, doc::NodeKind::of_type(type), x, y, w, h);
  }
  doc::Document finish() {
    document.changed.clear();
    return std::move(document);
  }
};

// An engine with one tab of the document.
inline engine::Engine engine_with(doc::Document document) {
  engine::Engine e;
  engine::add_tab(e, engine::open_document(std::move(document)));
  return e;
}

// `step(command id, arguments)` for each of the script's first `max_steps`
// entries that is a [command id, arguments] pair; an entry of another shape
// counts towards the limit and is skipped.
template <class Step>
void for_each_step(const json::Value& script, std::size_t max_steps, Step&& step) {
  std::size_t steps = 0;
  for (const json::Value& entry : script.as_array()) {
    if (++steps > max_steps) break;
    if (!entry.is_array() || entry.as_array().size() != 2 || !entry.as_array()[0].is_string()) continue;
    step(std::string(entry.as_array()[0].as_string()), entry.as_array()[1]);
  }
}

// The tree holds together and every layer's transform and size are finite.
inline void check_layers(const doc::Document& d) {
  check_tree_links(d);
  for (const auto& [id, ref] : d.nodes()) {
    SKETVANE_FUZZ_CHECK(ref->transform.is_finite());
    SKETVANE_FUZZ_CHECK(std::isfinite(ref->width) && std::isfinite(ref->height));
  }
}

}  // namespace fuzz_script
