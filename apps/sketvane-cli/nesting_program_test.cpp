// Commands that put layers under other layers keep the whole result within
// the nesting limit, through the console program: the depth a moved,
// wrapped or pasted subtree reaches counts, not only its new parent's.

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "cli_test_program.hpp"
#include "doc/tree/node_id.hpp"
#include "doc/tree/walk_limits.hpp"

namespace sketvane::cli {
namespace {

using doc::NodeId;

class NestingProgram : public testing::ScratchTest {
 protected:
  // "chain.json": page 1 holding chains of frames of the given depths, each
  // frame inside the one before; ids run from 2 down each chain in turn, so
  // the first chain's frames are 2 to its depth + 1. Written as document
  // text directly: building the chain through the tree edits walks up from
  // every new layer, which a chain this deep makes slow.
  void write_chains(const std::vector<std::size_t>& depths) {
    std::string nodes;
    std::vector<std::string> tops;
    NodeId next = 2;
    for (const std::size_t depth : depths) {
      tops.push_back(std::to_string(next));
      for (std::size_t level = 0; level < depth; ++level, ++next) {
        const NodeId parent = level == 0 ? 1 : next - 1;
        const std::string children = level + 1 < depth ? std::to_string(next + 1) : "";
        nodes += fmt::format(R"(,"{0}":{{"id":{0},"type":"frame","name":"F","parent":{1},"children":[{2}],)"
                             R"("width":10,"height":10}})",
                             next, parent, children);
      }
    }
    std::ofstream(path("chain.json"))
        << fmt::format(R"({{"format":"sketvane","version":1,"name":"Chains","next_id":{},"pages":[1],"nodes":{{)"
                       R"("1":{{"id":1,"type":"page","name":"Page 1","children":[{}],"width":0,"height":0}}{}}}}})",
                       next, fmt::join(tops, ","), nodes);
  }

  // Runs the script lines on the chain; the lines the program printed.
  std::vector<std::string> run_on_chain(const std::vector<std::string>& steps, int status) {
    std::ofstream script(path("steps.jsonl"));
    for (const std::string& step : steps) script << step << "\n";
    script.close();
    const testing::ProgramRun r = run({"run", "steps.jsonl", "--in", "chain.json"});
    EXPECT_EQ(r.status, status) << r.err;
    return testing::lines_of(r.out);
  }
};

const std::string kTooDeep = "layers can't be nested more than 9999 levels deep";

// A chain of 5,000 frames fits one level below the 4,999th frame of
// another such chain (its deepest frame then 9,999 deep) and not below the
// 5,000th.
TEST_F(NestingProgram, AMovedSubtreeCountsItsDeepestLayer) {
  static_assert(doc::kMaxLayerDepth == 9999);
  write_chains({5000, 5000});
  auto lines = run_on_chain({R"({"command": "node.reparent", "params": {"ids": [5002], "parent": 5001}})"}, 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(kTooDeep), std::string::npos) << lines[0];
  lines = run_on_chain({R"({"command": "node.reparent", "params": {"ids": [5002], "parent": 5000}})"}, 0);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(R"("ok":true)"), std::string::npos) << lines[0];
}

// Wrapping the top of a chain that is already as deep as the limit, or
// pasting a copy of it into the chain's own top frame, would put its bottom
// past the limit.
TEST_F(NestingProgram, WrappingAndPastingCountTheDeepestLayer) {
  write_chains({9999});
  for (const char* wrap : {R"({"command": "object.group", "params": {"ids": [2]}})",
                           R"({"command": "object.frameSelection", "params": {"ids": [2]}})"}) {
    const auto lines = run_on_chain({wrap}, 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(kTooDeep), std::string::npos) << lines[0];
  }
  const auto lines = run_on_chain({R"({"command": "edit.copy", "params": {"ids": [2]}})",
                                   R"({"command": "select.set", "params": {"ids": [3]}})",
                                   R"({"command": "edit.paste"})"},
                                  1);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[2].find(kTooDeep), std::string::npos) << lines[2];
}

}  // namespace
}  // namespace sketvane::cli
