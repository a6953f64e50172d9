/*
 * Checks how layer names become relative file names and how export_layers_files keeps them apart.
 * The fixture holds one document; layer adds a rectangle to it and names runs the plan and returns
 * just the file names, so most cases compare plain lists of strings. Expected numbers depend on
 * the order of the assets and of the settings within each.
 */
#include "engine/export/export_names.hpp"

#include <gtest/gtest.h>

#include "doc/tree/tree.hpp"

namespace sketvane::engine {
namespace {

using doc::ExportFormat;
using doc::ExportSetting;

ExportSetting setting(double scale, ExportFormat format = ExportFormat::Png, std::string suffix = "") {
  ExportSetting s;
  s.size = doc::ExportByScale{scale};
  s.format = format;
  s.suffix = std::move(suffix);
  return s;
}

struct ExportNamesTest : ::testing::Test {
  doc::Document document{"Doc"};

  NodeId layer(std::string_view name) {
    // Layers differ in name alone, and their ids come from the document. value() throws if the
    // insertion fails, so a test never goes on with a bad id.
    return doc::insert_new_node(document, 1, doc::NodeKind::of_type(doc::NodeType::Rectangle), name, 0, 0, 10, 10)
        .value();
  }

  std::vector<std::string> names(const std::vector<ExportAsset>& assets) {
    std::vector<std::string> out;
    for (const auto& f : export_layers_files(assets, document)) out.push_back(f.file_name);
    return out;
  }
};

TEST(ExportBaseName, PiecesAreMadeSafe) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Icons/Home", "Icons/Home"},
      {" /a./ .. /b ", "a/b"},
      {"///", "Untitled"},
      {"...", "Untitled"},
      {"", "Untitled"},
      {"a:b*c?", "a_b_c_"},
      {"tab\there", "tab_here"},
      {"x\\y", "x_y"},  // a backslash never makes a folder
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(export_base_name(name), want) << name;

  std::string deep;
  // Forty pieces, of which eight must be dropped without an error.
  for (int i = 0; i < 40; ++i) deep += "d/";
  std::string want;
  for (int i = 0; i < 32; ++i) want += i ? "/d" : "d";
  EXPECT_EQ(export_base_name(deep), want);  // only the first 32 pieces
  EXPECT_EQ(export_base_name(std::string(300, 'x')), std::string(200, 'x'));
}

TEST_F(ExportNamesTest, NamesCollideRegardlessOfCase) {
  const NodeId a = layer("Button"), b = layer("Button"), c = layer("button");
  // The three names share one counter, yet the third keeps its own lower-case "b" in the result.
  EXPECT_EQ(names({{a, {setting(1)}}, {b, {setting(1)}}, {c, {setting(1)}}}),
            (std::vector<std::string>{"Button.png", "Button 2.png", "button 3.png"}));
}

TEST_F(ExportNamesTest, SuffixesAndExtensions) {
  const NodeId n = layer("Name");
  // A scale of exactly 1 adds no suffix, whereas 1.004 does and is written as "@1x". SVG and PDF
  // get none even at scale 2.
  EXPECT_EQ(names({{n,
                    {setting(1), setting(2), setting(2, ExportFormat::Svg), setting(1.5, ExportFormat::Webp),
                     setting(2, ExportFormat::Pdf), setting(1, ExportFormat::Png, "/big"),
                     setting(1.004), setting(3, ExportFormat::Jpg)}}}),
            (std::vector<std::string>{"Name.png", "Name@2x.png", "Name.svg", "Name@1.5x.webp", "Name.pdf",
                                      "Name_big.png", "Name@1x.png", "Name@3x.jpg"}));
}

TEST_F(ExportNamesTest, FolderNamesAndSameNameInOneAsset) {
  const NodeId n = layer("Icons/Home");
  EXPECT_EQ(names({{n, {setting(1), setting(1), setting(1)}}}),
            (std::vector<std::string>{"Icons/Home.png", "Icons/Home 2.png", "Icons/Home 3.png"}));
}

TEST_F(ExportNamesTest, MissingLayersAreSkippedAndTheCountIsCapped) {
  const NodeId a = layer("A");
  EXPECT_EQ(names({{999, {setting(1)}}, {a, {setting(1)}}}), (std::vector<std::string>{"A.png"}));

  std::vector<ExportAsset> assets;
  // Three layers with 400 settings each ask for 1200 files. The first fills places 0 to 399, the
  // second 400 to 799 and the third only 800 to 999, so the cut falls inside its settings. The
  // first file has no number, so the thousandth is "L 1000.png".
  for (int i = 0; i < 3; ++i) assets.push_back({layer("L"), std::vector<ExportSetting>(400, setting(1))});
  const auto files = export_layers_files(assets, document);
  ASSERT_EQ(files.size(), 1000u);
  EXPECT_EQ(files[0].file_name, "L.png");
  EXPECT_EQ(files[999].file_name, "L 1000.png");
  EXPECT_EQ(files[399].node, assets[0].node);
  EXPECT_EQ(files[400].node, assets[1].node);
  EXPECT_EQ(files[999].node, assets[2].node);
}

}  // namespace
}  // namespace sketvane::engine
