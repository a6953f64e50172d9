// Each built starter template as a user would check it: the command script
// opens and saves it, `render` draws its first page with the built-in fonts
// only, compared with tests/data/templates/<id>.png, `info --json` lists no
// notes, the tree validates and every style and variable a layer names
// exists. SKETVANE_UPDATE_GOLDEN=1 writes the reference instead.

#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>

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

class TemplatesProgram : public testing::ScratchTest {};

TEST_F(TemplatesProgram, TheIconSetOpensSavesAndDrawsAsItsReference) {
  const fs::path data(SKETVANE_TEST_DATA_DIR);
  const fs::path script = data / ".." / "scripts" / "template_icon_set.jsonl";
  const testing::ProgramRun done = run({"--no-system-fonts", "run", script.string()});
  ASSERT_EQ(done.status, 1) << done.err;  // the script ends on the refused id
  ASSERT_TRUE(fs::exists(path("icon-set.sketvane"))) << done.out;

  const testing::ProgramRun info = run({"--no-system-fonts", "info", "icon-set.sketvane", "--json"});
  ASSERT_EQ(info.status, 0) << info.err;
  auto report = base::json::parse(info.out);
  ASSERT_TRUE(report) << info.out;
  ASSERT_NE(report->find("notes"), nullptr) << info.out;
  EXPECT_TRUE(report->find("notes")->as_array().empty()) << info.out;
  EXPECT_EQ(report->find("name")->as_string(), "My icons");

  const std::string bytes = testing::read_file(path("icon-set.sketvane"));
  auto opened = format::read_document_file(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(opened) << opened.error().text();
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
  EXPECT_GT(styled, 100u);

  const testing::ProgramRun drawn = run({"--no-system-fonts", "render", "icon-set.sketvane", "-o", "icon-set.png"});
  ASSERT_EQ(drawn.status, 0) << drawn.err;
  testing::expect_matches_reference(path("icon-set.png"), data / "templates" / "icon-set.png");
}

}  // namespace
}  // namespace sketvane::cli
