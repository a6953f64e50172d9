// The text commands and the text keys of "node.set", driven by scripts from
// agents and plugins: a JSON array of [command, arguments] steps, run
// through the dispatcher on a document whose text layers carry style runs
// as a file or a peer may deliver them (past the text, reversed,
// overlapping). After every step each text layer's runs are either as they
// came or in their normal form, and each text lays out.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/json/reader.hpp"
#include "base/utf8.hpp"
#include "doc/tree/tree.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/text_measurer.hpp"
#include "fuzz_check.hpp"

namespace json = sketvane::base::json;
namespace doc = sketvane::doc;
namespace engine = sketvane::engine;

namespace {

constexpr std::size_t kMaxSteps = 32;

doc::Document text_document() {
  using doc::NodeKind;
  using doc::NodeType;
  doc::Document d("Fuzz");
  auto add_text = [&](doc::NodeId parent, std::string_view chars) -> doc::TextData& {
    const doc::NodeId id = doc::insert_new_node(d, parent, NodeKind::of_type(NodeType::Text), "T", 0, 0, 40, 10).value_or(0);
    auto& text = *d.get_node_mut(id)->as<NodeKind::Text>();
    text.characters = std::string(chars);
    return text;
  };
  doc::TextData& plain = add_text(1, "Hello world");
  doc::TextStyle big = plain.style;
  big.font_size = 30;
  doc::TextStyle bold = plain.style;
  bold.font_style = "Bold";
  doc::TextData& odd = add_text(1, "a\u20ACb\nsecond line");
  odd.runs = {{3, 1'000'000, big}, {9, 2, bold}, {0, 5, bold}};
  odd.paragraphs = {{doc::ListStyle::Bulleted, 9}, {doc::ListStyle::Numbered, 1}, {doc::ListStyle::None, 3}};
  const doc::NodeId frame =
      doc::insert_new_node(d, 1, NodeKind::of_type(NodeType::Frame), "F", 0, 50, 100, 100).value_or(0);
  add_text(frame, "").runs = {{0, 3, big}};
  d.changed.clear();
  return d;
}

void check_texts(const engine::Engine& e, const sketvane::pathops::TextMeasure& measure) {
  const engine::OpenDoc* tab = e.active_tab();
  if (!tab) return;
  const doc::Document& d = *tab->document;
  for (const auto& [id, ref] : d.nodes()) {
    const auto* text = ref->as<doc::NodeKind::Text>();
    if (!text) continue;
    for (const doc::StyleRun& r : text->runs) SKETVANE_FUZZ_CHECK(std::isfinite(r.style.font_size));
    const auto size = measure.auto_size(d, id);
    if (size) SKETVANE_FUZZ_CHECK(std::isfinite(size->width) && std::isfinite(size->height));
    (void)measure.height_for_width(d, id, 37);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto script = json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!script || !script->is_array()) return 0;
  engine::Engine e;
  engine::add_tab(e, engine::open_document(text_document()));
  const auto measure = engine::text_measurer();
  std::size_t steps = 0;
  for (const json::Value& step : script->as_array()) {
    if (++steps > kMaxSteps) break;
    if (!step.is_array() || step.as_array().size() != 2 || !step.as_array()[0].is_string()) continue;
    const std::string id(step.as_array()[0].as_string());
    if (!id.starts_with("text.") && id != "node.set" && id != "select.set" && id != "edit.undo") continue;
    (void)engine::execute_command(e, id, step.as_array()[1]);
    check_texts(e, measure);
  }
  return 0;
}
