#include "ui/right/common_values.hpp"

#include <gtest/gtest.h>

#include "doc/tree/document_test_fixture.hpp"
#include "ui/style_picker/style_lists.hpp"

namespace sketvane::ui {
namespace {

using doc::NodeType;

struct CommonValues : ::testing::Test {
  doc::testing::TestDoc t;
  doc::NodeId a = t.add(NodeType::Rectangle, 1);
  doc::NodeId b = t.add(NodeType::Rectangle, 1);
  doc::NodeId c = t.add(NodeType::Rectangle, 1);
  static constexpr doc::NodeId kMissing = 9999;
};

// Slot by slot: equal links, absent links, one absent, differing, and ids
// that no longer resolve (skipped, and mixed when none is left).
TEST_F(CommonValues, StyleRefBySlot) {
  t.edit(a).rare_mut().styles.fill = "S:fill";
  t.edit(a).rare_mut().styles.text = "S:text";
  t.edit(b).rare_mut().styles.text = "S:text";
  t.edit(c).rare_mut().styles.text = "S:other";
  const SharedStyle mixed{SharedStyle::Mixed{}};
  const SharedStyle none{SharedStyle::None{}};
  struct Case {
    std::vector<doc::NodeId> ids;
    StyleSlot slot;
    SharedStyle want;
  } cases[] = {
      {{b, c}, StyleSlot::Fill, none},
      {{a, b}, StyleSlot::Fill, mixed},
      {{b, a}, StyleSlot::Fill, mixed},
      {{a}, StyleSlot::Fill, {SharedStyle::Id{"S:fill"}}},
      {{a, kMissing, b}, StyleSlot::Text, {SharedStyle::Id{"S:text"}}},
      {{a, b, c}, StyleSlot::Text, mixed},
      {{kMissing, a}, StyleSlot::Stroke, none},
      {{kMissing}, StyleSlot::Fill, mixed},
      {{}, StyleSlot::Grid, mixed},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(shared_style_of_layers(t.doc, k.ids, k.slot), k.want) << "case with " << k.ids.size() << " ids";
    // The design tab's one pass over the selection gives the same.
    const std::unique_ptr<LayerFold<SharedStyle>> fold = shared_style_fold(k.slot);
    fold->add(selected_records(t.doc, k.ids));
    EXPECT_EQ(fold->result(t.doc, k.ids), k.want) << "folded, case with " << k.ids.size() << " ids";
  }
  // Each slot reads its own link.
  t.edit(b).rare_mut().styles = {.fill = "F", .stroke = "S", .effect = "E", .grid = "G", .text = "T"};
  const std::pair<StyleSlot, std::string> slots[] = {{StyleSlot::Fill, "F"},   {StyleSlot::Stroke, "S"},
                                                     {StyleSlot::Effect, "E"}, {StyleSlot::Grid, "G"},
                                                     {StyleSlot::Text, "T"}};
  for (const auto& [slot, id] : slots) EXPECT_EQ(style_ref_in_slot(slot, t.get(b)), id);
}

// The same list in another order is no common list; one layer gives its
// own list, an empty one included; missing ids are skipped.
TEST_F(CommonValues, ExportLists) {
  doc::ExportSetting png;
  doc::ExportSetting pdf;
  pdf.format = doc::ExportFormat::Pdf;
  t.edit(a).rare_mut().exports = {png, pdf};
  t.edit(b).rare_mut().exports = {pdf, png};
  t.edit(c).rare_mut().exports = {png, pdf};
  EXPECT_EQ(common_exports(t.doc, std::vector{a, b}), std::nullopt);
  EXPECT_EQ(common_exports(t.doc, std::vector{a, kMissing, c}), (std::vector{png, pdf}));
  EXPECT_EQ(common_exports(t.doc, std::vector{b}), (std::vector{pdf, png}));
  const doc::NodeId empty = t.add(NodeType::Frame, 1);
  EXPECT_EQ(common_exports(t.doc, std::vector{empty}), std::vector<doc::ExportSetting>{});
  EXPECT_EQ(common_exports(t.doc, std::vector{empty, a}), std::nullopt);
  EXPECT_EQ(common_exports(t.doc, std::vector{kMissing}), std::nullopt);
  // Entries differing in one field only.
  doc::ExportSetting suffixed = png;
  suffixed.suffix = "@2x";
  t.edit(c).rare_mut().exports = {suffixed, pdf};
  EXPECT_EQ(common_exports(t.doc, std::vector{a, c}), std::nullopt);
}

doc::TextStyle styled(std::string style) {
  doc::TextStyle s;
  s.font_family = "Old";
  s.font_style = std::move(style);
  s.variations = {{"wght", 650}, {"ital", 1}, {"slnt", -10}, {"wdth", 90}};
  return s;
}

TEST(ApplyFontFamily, KeepsOrReplacesTheStyle) {
  const std::vector<std::string> with_bold{"Light", "REGULAR", "Bold"};
  const std::vector<std::string> no_regular{"Thin", "Black"};
  const std::map<std::string, double, std::less<>> all_axes{{"wght", 650}, {"ital", 1}, {"slnt", -10}, {"wdth", 90}};
  const std::map<std::string, double, std::less<>> width_only{{"wdth", 90}};
  struct Case {
    std::string style;
    std::vector<std::string> faces;
    std::string want_style;
    std::map<std::string, double, std::less<>> want_axes;
  } cases[] = {
      {"Bold", with_bold, "Bold", all_axes},           // the family has the style: all stays
      {"Medium", with_bold, "REGULAR", width_only},    // "regular" in capitals wins
      {"bold", with_bold, "REGULAR", width_only},      // faces compare byte for byte
      {"Medium", no_regular, "Thin", width_only},      // else the first face
      {"Medium", {}, "Medium", all_axes},              // an unknown family: only the name
  };
  for (const Case& c : cases) {
    doc::TextStyle s = styled(c.style);
    apply_font_family("New", c.faces, s);
    EXPECT_EQ(s.font_family, "New");
    EXPECT_EQ(s.font_style, c.want_style) << c.style;
    EXPECT_EQ(s.variations, c.want_axes) << c.style;
  }
}

// Through the font database: the built-in family has a regular face; a
// family it does not hold changes only the name.
TEST(ApplyFontFamily, AsksTheFontDatabase) {
  doc::TextStyle s = styled("No Such Style");
  apply_font_family("Inter", s);
  EXPECT_EQ(s.font_family, "Inter");
  EXPECT_EQ(s.font_style, "Regular");
  EXPECT_EQ(s.variations.count("wght"), 0u);
  doc::TextStyle t = styled("Medium");
  apply_font_family("No Such Family 7f3a", t);
  EXPECT_EQ(t.font_family, "No Such Family 7f3a");
  EXPECT_EQ(t.font_style, "Medium");
  EXPECT_EQ(t.variations.size(), 4u);
}

}  // namespace
}  // namespace sketvane::ui
