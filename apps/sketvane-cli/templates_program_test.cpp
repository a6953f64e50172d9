// Each built starter template as a user would check it: the command script
// opens and saves it, `render` draws each of its pages with the built-in
// fonts only, compared with tests/data/templates/<id>[-<page>].png,
// `info --json` lists no notes, the tree validates and every style and
// variable a layer names exists. SKETVANE_UPDATE_GOLDEN=1 writes the
// references instead.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/reader.hpp"
#include "base/test_paths.hpp"
#include "cli_test_golden.hpp"
#include "cli_test_program.hpp"
#include "doc/tree/normalize.hpp"
#include "doc/variables/style.hpp"
#include "doc/variables/variable.hpp"
#include "format/container.hpp"

namespace sketvane::cli {
namespace {

namespace fs = std::filesystem;

class TemplatesProgram : public testing::ScratchTest {
 protected:
  // The saved file reads back with no notes under the name given, its tree
  // validates, and every style and variable a layer names exists. Returns
  // how many layers name a style.
  std::size_t expect_sound_file(const std::string& file, std::string_view name) {
    const testing::ProgramRun info = run({"--no-system-fonts", "info", file, "--json"});
    EXPECT_EQ(info.status, 0) << info.err;
    auto report = base::json::parse(info.out);
    EXPECT_TRUE(report) << info.out;
    if (!report) return 0;
    EXPECT_NE(report->find("notes"), nullptr) << info.out;
    if (const base::json::Value* notes = report->find("notes")) { EXPECT_TRUE(notes->as_array().empty()) << info.out; }
    EXPECT_EQ(report->find("name")->as_string(), name);

    const std::string bytes = testing::read_file(path(file));
    auto opened = format::read_document_file(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_TRUE(opened) << opened.error().text();
    if (!opened) return 0;
    const doc::Document& d = opened->document;
    EXPECT_EQ(doc::validate_tree(d), std::vector<std::string>{});
    const std::span<const doc::Style> styles(d.styles.data(), d.styles.size());
    std::size_t styled = 0;
    d.nodes().for_each([&](doc::NodeId id, const doc::NodeRef& record) {
      const doc::Node& n = record.get();
      for (const auto* ref : {&n.rare().styles.fill, &n.rare().styles.stroke, &n.rare().styles.effect,
                              &n.rare().styles.grid, &n.rare().styles.text}) {
        if (!*ref) continue;
        ++styled;
        EXPECT_NE(doc::style_by_name(styles, **ref), nullptr) << id << " names " << **ref;
      }
      for (const auto& [field, variable] : n.rare().bound)
        EXPECT_NE(doc::variable_by_id(d.variables, variable), nullptr) << id << " " << field << " names " << variable;
    });
    return styled;
  }

  // `render` draws the page (the first without a name) with the built-in
  // fonts only, as its reference under tests/data/templates.
  void expect_page_as_reference(const std::string& file, const std::string& page, const std::string& reference,
                                const std::string& scale = "1") {
    std::vector<std::string> args{"--no-system-fonts", "render", file, "-o", reference, "--scale", scale};
    if (!page.empty()) {
      args.push_back("--page");
      args.push_back(page);
    }
    const testing::ProgramRun drawn = run(args);
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    testing::expect_matches_reference(path(reference), fs::path(SKETVANE_TEST_DATA_DIR) / "templates" / reference);
  }

  testing::ProgramRun run_script(std::string_view name) {
    const fs::path script = fs::path(SKETVANE_TEST_DATA_DIR) / ".." / "scripts" / (std::string(name) + ".jsonl");
    return run({"--no-system-fonts", "run", script.string()});
  }

  struct Page {
    std::string name, reference;
    std::string scale = "1";
  };
  // The script saves the file, which is sound and draws each page as its
  // reference.
  void expect_opens_and_draws(std::string_view script, const std::string& file, std::string_view name,
                              std::size_t styled, const std::vector<Page>& pages) {
    const testing::ProgramRun done = run_script(script);
    ASSERT_EQ(done.status, 0) << done.err;
    ASSERT_TRUE(fs::exists(path(file))) << done.out;
    EXPECT_GT(expect_sound_file(file, name), styled);
    for (const Page& page : pages) expect_page_as_reference(file, page.name, page.reference, page.scale);
  }
};

TEST_F(TemplatesProgram, TheIconSetOpensSavesAndDrawsAsItsReference) {
  const testing::ProgramRun done = run_script("template_icon_set");
  ASSERT_EQ(done.status, 1) << done.err;  // the script ends on the refused id
  ASSERT_TRUE(fs::exists(path("icon-set.sketvane"))) << done.out;
  EXPECT_GT(expect_sound_file("icon-set.sketvane", "My icons"), 100u);
  expect_page_as_reference("icon-set.sketvane", "", "icon-set.png");
}

// Both pages as their references; the Dark screen is drawn in the Dark
// values (its panel #121816 where the Light one is white).
TEST_F(TemplatesProgram, TheDesignSystemOpensSavesAndDrawsBothPagesAsTheirReferences) {
  // Only texts name styles here: every colour is a variable.
  expect_opens_and_draws("template_design_system", "design-system.sketvane", "Design system starter", 80,
                         {{"Foundations", "design-system-foundations.png"},
                          {"Components", "design-system-components.png"}});

  // The page is drawn from the Button set's top-left corner, 20 outside
  // its first variant at (0, 0); the screens stand at x 1120 and 1600.
  const auto picture = render::testing::read_png(path("design-system-components.png"));
  ASSERT_TRUE(picture);
  const auto hex = [&](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = picture->at(x, y);
    return fmt::format("#{:02X}{:02X}{:02X}", p[0], p[1], p[2]);
  };
  EXPECT_EQ(hex(1120 + 200 + 20, 10 + 20), "#FFFFFF");
  EXPECT_EQ(hex(1600 + 200 + 20, 10 + 20), "#121816");
}

TEST_F(TemplatesProgram, TheWireframeKitOpensSavesAndDrawsBothPagesAsTheirReferences) {
  expect_opens_and_draws("template_wireframe_kit", "wireframe-kit.sketvane", "Wireframe kit", 100,
                         {{"Wireframes", "wireframe-kit-wireframes.png"}, {"Components", "wireframe-kit-components.png"}});
}

// The screen at full size: its grid is where layout regressions show.
TEST_F(TemplatesProgram, TheDashboardOpensSavesAndDrawsAsItsReference) {
  expect_opens_and_draws("template_dashboard", "dashboard.sketvane", "Dashboard", 100,
                         {{"Dashboard", "dashboard.png", "1"}});
}

// The desktop and the phone build side by side, at half size.
TEST_F(TemplatesProgram, TheLandingPageOpensSavesAndDrawsBothBuildsAsTheirReference) {
  expect_opens_and_draws("template_landing_page", "landing-page.sketvane", "Landing page", 100,
                         {{"Landing page", "landing-page.png", "0.5"}});
}

TEST_F(TemplatesProgram, TheMobileAppOpensSavesAndDrawsItsScreensAsTheirReference) {
  expect_opens_and_draws("template_mobile_app", "mobile-app.sketvane", "Mobile app", 100,
                         {{"Screens", "mobile-app.png", "0.5"}});
}

// The five slides at a quarter of their size, and the chart slide alone at
// half size, exported by name, whose bars must stand over their labels.
TEST_F(TemplatesProgram, TheSlidesOpenSaveAndDrawAsTheirReferences) {
  expect_opens_and_draws("template_slides", "slides.sketvane", "Presentation slides", 60,
                         {{"Slides", "slides.png", "0.25"}});
  const testing::ProgramRun chart = run({"--no-system-fonts", "export", "slides.sketvane", "-o", "slides-chart.png",
                                         "--format", "png", "--node", "4 Chart", "--scale", "0.5"});
  ASSERT_EQ(chart.status, 0) << chart.err;
  testing::expect_matches_reference(path("slides-chart.png"),
                                    fs::path(SKETVANE_TEST_DATA_DIR) / "templates" / "slides-chart.png");
}

// Five posts side by side, 5100 wide: drawn at half size.
TEST_F(TemplatesProgram, TheSocialPostsOpenSaveAndDrawAsTheirReference) {
  expect_opens_and_draws("template_social_posts", "social-posts.sketvane", "Social post sizes", 20,
                         {{"Posts", "social-posts.png", "0.5"}});
}

}  // namespace
}  // namespace sketvane::cli
