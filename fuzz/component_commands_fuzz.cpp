// The component and instance commands driven by scripts from agents and
// plugins: a JSON array of [command, arguments] steps, run through the
// dispatcher on a document with a main component holding a slot and a
// nested instance, a component set of two variants and instances of them.
// After every step ids stay unique, parents and children name each other,
// and no instance lies inside the main component it shows.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "base/json/reader.hpp"
#include "doc/tree/walk_limits.hpp"
#include "engine/cmd/component_test_fixture.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "fuzz_check.hpp"
#include "tree_check.hpp"

namespace json = sketvane::base::json;
namespace doc = sketvane::doc;
namespace engine = sketvane::engine;

namespace {

// Scripts longer than this are cut: every step costs a document walk.
constexpr std::size_t kMaxSteps = 48;

bool inside_own_main(const doc::Document& d, const doc::Node& n) {
  const auto* instance = n.as<doc::NodeKind::Instance>();
  if (!instance) return false;
  const doc::Node* at = &n;
  for (std::size_t step = 0; at && at->parent && step < doc::kMaxAncestors; ++step) {
    if (*at->parent == instance->component) return true;
    at = d.node(*at->parent);
  }
  return false;
}

void check_document(const engine::Engine& e) {
  const engine::OpenDoc* tab = e.active_tab();
  if (!tab) return;
  const doc::Document& d = *tab->document;
  check_tree_links(d);
  for (const auto& [id, ref] : d.nodes()) SKETVANE_FUZZ_CHECK(!inside_own_main(d, *ref));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto script = json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!script || !script->is_array()) return 0;
  engine::Engine e;
  engine::add_tab(e, engine::open_document(engine::testing::component_document()));
  std::size_t steps = 0;
  for (const json::Value& step : script->as_array()) {
    if (++steps > kMaxSteps) break;
    if (!step.is_array() || step.as_array().size() != 2 || !step.as_array()[0].is_string()) continue;
    const std::string id(step.as_array()[0].as_string());
    // Only the commands this target is about, and undo and redo.
    if (!id.starts_with("component.") && !id.starts_with("instance.") && id != "edit.undo" && id != "edit.redo" &&
        id != "edit.delete")
      continue;
    (void)engine::execute_command(e, id, step.as_array()[1]);
    check_document(e);
  }
  return 0;
}
