// The style and variable commands, and the list of a page's colours,
// driven by scripts from agents and plugins: a JSON array of [command, arguments] steps, run through the
// dispatcher on a document with a theme collection, variables of every
// type and an alias, styles of every kind, a text, an instance and a
// library's collection and style. After every step ids stay unique, every
// binding a layer holds names a variable that exists, every link names a
// style that exists, and the tree still holds together.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "base/json/reader.hpp"
#include "engine/cmd/styles_test_fixture.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "fuzz_check.hpp"

namespace json = sketvane::base::json;
namespace doc = sketvane::doc;
namespace engine = sketvane::engine;

namespace {

// Scripts longer than this are cut: every step costs a document walk.
constexpr std::size_t kMaxSteps = 48;

void check_document(const engine::Engine& e) {
  const engine::OpenDoc* tab = e.active_tab();
  if (!tab) return;
  const doc::Document& d = *tab->document;
  std::set<std::string, std::less<>> variables;
  for (const doc::Variable& v : d.variables.variables) SKETVANE_FUZZ_CHECK(variables.insert(v.id).second);
  std::set<std::string, std::less<>> collections;
  for (const doc::Collection& c : d.variables.collections) {
    SKETVANE_FUZZ_CHECK(collections.insert(c.id).second);
    std::set<std::string, std::less<>> modes;
    for (const doc::Mode& m : c.modes) SKETVANE_FUZZ_CHECK(modes.insert(m.id).second);
  }
  std::set<std::string, std::less<>> styles;
  for (const doc::Style& s : d.styles) SKETVANE_FUZZ_CHECK(styles.insert(s.id).second);
  const auto linked = [&](const std::optional<std::string>& link) { return !link || styles.contains(*link); };
  for (const auto& [id, ref] : d.nodes()) {
    const doc::Node& n = *ref;
    SKETVANE_FUZZ_CHECK(n.id == id);
    if (n.parent) SKETVANE_FUZZ_CHECK(d.node(*n.parent) != nullptr);
    for (const auto& [key, variable] : n.rare().bound)
      SKETVANE_FUZZ_CHECK(variables.contains(variable));
    const doc::StyleRefs& refs = n.rare().styles;
    SKETVANE_FUZZ_CHECK(linked(refs.fill) && linked(refs.stroke) && linked(refs.effect) && linked(refs.grid) &&
                        linked(refs.text));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto script = json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!script || !script->is_array()) return 0;
  engine::Engine e = engine::testing::styles_engine();
  std::size_t steps = 0;
  for (const json::Value& step : script->as_array()) {
    if (++steps > kMaxSteps) break;
    if (!step.is_array() || step.as_array().size() != 2 || !step.as_array()[0].is_string()) continue;
    const std::string id(step.as_array()[0].as_string());
    // Only the commands this target is about, and undo and redo; of the
    // image commands those that read no files.
    const bool image = id == "image.adjust" || id == "image.savePreset" || id == "image.deletePreset" ||
                       id == "image.presets";
    if (!id.starts_with("style.") && !id.starts_with("variable.") && id != "edit.undo" && id != "edit.redo" &&
        !id.starts_with("text.edit.") && !image && id != "paint.documentColors")
      continue;
    (void)engine::execute_command(e, id, step.as_array()[1]);
    check_document(e);
    // Saved image presets are named and at most 500.
    if (const engine::OpenDoc* tab = e.active_tab()) {
      SKETVANE_FUZZ_CHECK(tab->document->image_presets.size() <= 500);
      for (const doc::ImagePreset& p : tab->document->image_presets) SKETVANE_FUZZ_CHECK(!p.name.empty());
    }
  }
  return 0;
}
