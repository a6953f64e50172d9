// A .fig file as the console program writes and reads it: the design
// system of the script test fig_design_system, saved and exported as .fig,
// gives the same pictures from both files within the reference pictures'
// tolerance: the whole page, and its instance with its own text, hidden
// badge and label fill.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "base/test_paths.hpp"
#include "cli_test_program.hpp"
#include "render/golden_support.hpp"

namespace sketvane::cli {
namespace {

class FigProgram : public testing::ScratchTest {};

// The steps of the script that build the design system, before it reads
// anything back.
std::string design_system_steps() {
  std::ifstream in(std::string(SKETVANE_TEST_DATA_DIR) + "/../scripts/fig_design_system.jsonl");
  std::ostringstream out;
  for (std::string line; std::getline(in, line);) {
    if (line.find("\"node.get\"") != std::string::npos) break;
    out << line << "\n";
  }
  return out.str();
}

TEST_F(FigProgram, TheDesignSystemLooksTheSameReadBackFromItsFigFile) {
  const std::string steps = design_system_steps();
  ASSERT_NE(steps.find("instance.setProperties"), std::string::npos) << "the script's steps";
  std::ofstream(path("system.jsonl")) << steps;
  auto built = run({"run", "system.jsonl", "--out", "system.sketvane"});
  ASSERT_EQ(built.status, 0) << built.err;
  auto exported = run({"export", "system.sketvane", "-o", "system.fig"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  const auto same_picture = [&](std::vector<std::string> before, std::vector<std::string> after) {
    auto a_run = run(before);
    ASSERT_EQ(a_run.status, 0) << a_run.err;
    auto b_run = run(after);
    ASSERT_EQ(b_run.status, 0) << b_run.err;
    const auto a = render::testing::read_png(path(before[3]));
    const auto b = render::testing::read_png(path(after[3]));
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->width, b->width);
    ASSERT_EQ(a->height, b->height);
    EXPECT_LE(render::testing::mismatch(*b, *a, 8), 0.01) << before[3];
  };
  same_picture({"render", "system.sketvane", "-o", "page_before.png", "--no-system-fonts"},
               {"render", "system.fig", "-o", "page_after.png", "--no-system-fonts"});
  same_picture({"export", "system.sketvane", "-o", "buy_before.png", "--node", "Buy button", "--scale", "4", "--no-system-fonts"},
               {"export", "system.fig", "-o", "buy_after.png", "--node", "Buy button", "--scale", "4", "--no-system-fonts"});
  // The instance's picture is its own, not its main component's.
  same_picture({"export", "system.sketvane", "-o", "main.png", "--node", "Button", "--scale", "4", "--no-system-fonts"},
               {"export", "system.fig", "-o", "main_again.png", "--node", "Button", "--scale", "4", "--no-system-fonts"});
  const auto own = render::testing::read_png(path("buy_after.png"));
  const auto main = render::testing::read_png(path("main_again.png"));
  ASSERT_TRUE(own && main);
  EXPECT_GT(render::testing::mismatch(*own, *main, 8), 0.01);
  // Nothing was left out on the way.
  auto info = run({"info", "--json", "system.fig"});
  ASSERT_EQ(info.status, 0) << info.err;
  auto parsed = base::json::parse(info.out);
  ASSERT_TRUE(parsed.has_value()) << info.out;
  EXPECT_EQ(base::json::to_string(*parsed->find("notes")), "[]");
}

}  // namespace
}  // namespace sketvane::cli
