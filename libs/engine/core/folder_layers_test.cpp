// The engine's folders depend on one another one way: core at the bottom,
// the command modules at the top, and no folder reaching, through its own
// (non-test) sources, a folder that reaches it back. Tests may include any
// fixture they need. A private header (`_p.hpp`) is included from its own
// folder only, apart from tests and fuzz targets, which may reach inside.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include "base/test_paths.hpp"

namespace sketvane::engine {
namespace {

namespace fs = std::filesystem;

using FolderGraph = std::map<std::string, std::map<std::string, std::vector<std::string>>>;

fs::path engine_root() { return fs::path(SKETVANE_TEST_DATA_DIR) / ".." / ".." / "libs" / "engine"; }

// A test, its support files and fixtures: "x_test.cpp", "x_test_support.hpp";
// never a source that merely has "_test" in its name ("hit_testing.cpp").
bool is_test_file(const fs::path& p) {
  const std::string stem = p.stem().string();
  return stem.ends_with("_test") || stem.find("_test_") != std::string::npos;
}

// folder -> included folder -> "file -> header" lines, from the non-test
// sources of every sub-folder.
FolderGraph read_folder_graph() {
  FolderGraph graph;
  const std::regex include_line(R"re(#include "engine/([a-z_]+)/([^"]+)")re");
  const fs::path root = engine_root();
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || is_test_file(entry.path())) continue;
    const fs::path rel = fs::relative(entry.path(), root);
    if (rel.begin() == rel.end() || std::next(rel.begin()) == rel.end()) continue;  // a file at the root
    const std::string folder = rel.begin()->string();
    graph[folder];
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      std::smatch m;
      if (!std::regex_search(line, m, include_line) || m[1] == folder) continue;
      graph[folder][m[1]].push_back(rel.string() + " -> " + m[1].str() + "/" + m[2].str());
    }
  }
  return graph;
}

// One cycle of the graph as "a -> b -> a", or empty when it has none.
std::string find_cycle(const FolderGraph& graph) {
  std::map<std::string, int> state;  // 1 on the path, 2 done
  std::vector<std::string> path;
  std::string cycle;
  auto visit = [&](auto&& self, const std::string& folder) -> bool {
    state[folder] = 1;
    path.push_back(folder);
    auto it = graph.find(folder);
    if (it != graph.end()) {
      for (const auto& [to, lines] : it->second) {
        if (state[to] == 1) {
          bool on = false;
          for (const auto& p : path) {
            if (p == to) on = true;
            if (on) cycle += p + " -> ";
          }
          cycle += to;
          return true;
        }
        if (state[to] == 0 && self(self, to)) return true;
      }
    }
    path.pop_back();
    state[folder] = 2;
    return false;
  };
  for (const auto& [folder, edges] : graph) {
    if (state[folder] == 0 && visit(visit, folder)) return cycle;
  }
  return {};
}

std::string edge_lines(const FolderGraph& graph, const std::string& from, const std::string& to) {
  std::ostringstream out;
  for (const auto& line : graph.at(from).at(to)) out << "\n  " << line;
  return out.str();
}

TEST(FolderLayers, EveryFileLivesInAFolder) {
  std::vector<std::string> at_root;
  for (const auto& entry : fs::directory_iterator(engine_root())) {
    if (entry.is_regular_file() && entry.path().filename() != "CMakeLists.txt")
      at_root.push_back(entry.path().filename().string());
  }
  EXPECT_TRUE(at_root.empty()) << "files at the engine's root: " << testing::PrintToString(at_root);
}

TEST(FolderLayers, CoreIncludesNoOtherFolder) {
  const FolderGraph graph = read_folder_graph();
  ASSERT_TRUE(graph.contains("core"));
  for (const auto& [to, lines] : graph.at("core")) ADD_FAILURE() << "core includes " << to << edge_lines(graph, "core", to);
}

TEST(FolderLayers, FoldersIncludeOneAnotherWithoutCycles) {
  const FolderGraph graph = read_folder_graph();
  ASSERT_GT(graph.size(), 5u);
  const std::string cycle = find_cycle(graph);
  if (cycle.empty()) return;
  std::ostringstream detail;
  std::istringstream parts(cycle);
  std::vector<std::string> folders;
  for (std::string f; parts >> f;) {
    if (f != "->") folders.push_back(f);
  }
  for (std::size_t i = 0; i + 1 < folders.size(); ++i) detail << edge_lines(graph, folders[i], folders[i + 1]);
  ADD_FAILURE() << "the engine's folders include one another in a cycle: " << cycle << detail.str();
}

TEST(FolderLayers, PrivateHeadersStayInTheirFolder) {
  const std::regex private_include(R"re(#include "engine/([a-z_]+)/([^"]+_p\.hpp)")re");
  const fs::path libs = engine_root() / "..";
  std::vector<std::string> outside;
  for (const fs::path& top : {libs, libs / ".." / "apps", libs / ".." / "bench"}) {
    if (!fs::exists(top)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(top)) {
      if (!entry.is_regular_file() || is_test_file(entry.path())) continue;
      const std::string ext = entry.path().extension().string();
      if (ext != ".cpp" && ext != ".hpp" && ext != ".inc") continue;
      const fs::path rel = fs::relative(entry.path(), libs);
      auto it = rel.begin();
      const bool in_engine = it != rel.end() && *it == "engine";
      const std::string folder = in_engine && std::next(it) != rel.end() ? std::next(it)->string() : "";
      std::ifstream in(entry.path());
      std::string line;
      while (std::getline(in, line)) {
        std::smatch m;
        if (std::regex_search(line, m, private_include) && m[1] != folder)
          outside.push_back(rel.string() + " -> " + m[1].str() + "/" + m[2].str());
      }
    }
  }
  EXPECT_TRUE(outside.empty()) << "private headers included from outside their folder: "
                               << testing::PrintToString(outside);
}

}  // namespace
}  // namespace sketvane::engine
