// The version history and branch commands driven by scripts from agents
// and plugins: a JSON array of [command, arguments] steps run through the
// dispatcher, with edits and tab switches between them. After every step the
// histories keep their limits and unique ids, each branch is shown in one
// tab at most, every branch tab names an open main file that holds its
// branch, and the active index points at a tab.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "base/json/reader.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "fuzz_check.hpp"

namespace json = sketvane::base::json;
namespace engine = sketvane::engine;

namespace {

// Each step may copy a history or walk both sides of a branch.
constexpr std::size_t kMaxSteps = 64;

void check_history(const std::vector<engine::FileVersion>& versions) {
  SKETVANE_FUZZ_CHECK(versions.size() <= 100);
  SKETVANE_FUZZ_CHECK(std::ranges::count_if(versions, &engine::FileVersion::is_auto) <= 20);
  std::set<std::string_view> ids;
  for (const auto& v : versions) SKETVANE_FUZZ_CHECK(ids.insert(v.id).second);
}

void check_engine(const engine::Engine& e) {
  SKETVANE_FUZZ_CHECK(e.tabs.empty() || e.active < e.tabs.size());
  std::set<std::pair<engine::TabId, std::string_view>> shown;
  for (const engine::OpenDoc& tab : e.tabs) {
    check_history(tab.file.versions);
    SKETVANE_FUZZ_CHECK(tab.file.branches.size() <= 100);
    std::set<std::string_view> branch_ids;
    for (const auto& b : tab.file.branches) {
      SKETVANE_FUZZ_CHECK(branch_ids.insert(b.id).second);
      SKETVANE_FUZZ_CHECK(b.base && b.head);
    }
    const auto& link = tab.file.branch_link;
    if (!link) continue;
    SKETVANE_FUZZ_CHECK(shown.emplace(link->main_tab, link->branch_id).second);
    const engine::OpenDoc* main = e.tab_by_id(link->main_tab);
    SKETVANE_FUZZ_CHECK(main != nullptr && !main->file.branch_link);
    SKETVANE_FUZZ_CHECK(std::ranges::any_of(main->file.branches,
                                            [&](const engine::BranchRecord& b) { return b.id == link->branch_id; }));
  }
}

bool wanted(std::string_view id) {
  return id.starts_with("version.") || id.starts_with("branch.") || id == "file.saveVersion" ||
         id == "file.versionHistory" || id == "file.new" || id == "file.close" || id == "file.rename" ||
         id.starts_with("doc.") || id == "node.create" || id == "node.set" || id == "edit.delete" ||
         id == "edit.undo" || id == "edit.redo";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto script = json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!script || !script->is_array()) return 0;
  engine::Engine e;
  (void)engine::execute_command(e, "file.new", json::Value(json::Object{{"name", "Fuzz"}}));
  std::size_t steps = 0;
  for (const json::Value& step : script->as_array()) {
    if (++steps > kMaxSteps) break;
    if (!step.is_array() || step.as_array().size() != 2 || !step.as_array()[0].is_string()) continue;
    const std::string id(step.as_array()[0].as_string());
    if (!wanted(id)) continue;
    (void)engine::execute_command(e, id, step.as_array()[1]);
    check_engine(e);
  }
  return 0;
}
