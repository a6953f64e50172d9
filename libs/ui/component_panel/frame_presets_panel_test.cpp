#include "ui/component_panel/frame_presets_panel.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cmd/frame_presets.hpp"
#include "ui/component_panel/section_test_support.hpp"
#include "ui/translate.hpp"

namespace sketvane::ui::component_panel {
namespace {

using testing::SectionFixture;

TEST(FramePresetSize, RoundsToTwoDecimalsAndDropsAWholeFraction) {
  struct Case {
    double width, height;
    std::string_view shown;
  };
  for (const Case c : {Case{393, 852, "393\xC3\x97" "852"}, Case{100.004, 99.5, "100\xC3\x97" "99.5"},
                       Case{0.125, 1.999, "0.13\xC3\x97" "2"}, Case{-2.5, 7.005, "-2.5\xC3\x97" "7.01"},
                       Case{1e-12, 12.3456, "0\xC3\x97" "12.35"}}) {
    EXPECT_EQ(frame_preset_size(c.width, c.height), c.shown) << c.width << " " << c.height;
  }
}

struct FramePresetsPanel : SectionFixture {
  void SetUp() override {
    SectionFixture::SetUp();
    show([this] { frame_presets_panel(*app); });
  }
  std::vector<std::string> listed() {
    std::vector<std::string> out;
    for (const A11yNode& n : nodes()) {
      if (n.role == A11yRole::Button && n.toggled) out.push_back((*n.toggled ? "v " : "> ") + n.label);
      if (n.role == A11yRole::ListItem) out.push_back(n.label + " " + n.value.value_or(""));
    }
    return out;
  }
};

// The table is the engine's: the seven categories in the order of their
// first preset, only "Phone" open at first, and its presets with sizes.
TEST_F(FramePresetsPanel, OnlyPhoneIsOpenAtFirst) {
  EXPECT_EQ(frame_preset_categories(), (std::vector<std::string_view>{"Phone", "Tablet", "Desktop", "Presentation",
                                                                      "Watch", "Paper", "Social media"}));
  const std::vector<std::string> want{"v Phone",
                                      "iPhone 16 393\xC3\x97" "852",
                                      "iPhone 16 Pro 402\xC3\x97" "874",
                                      "iPhone 16 Pro Max 440\xC3\x97" "956",
                                      "iPhone 16 Plus 430\xC3\x97" "932",
                                      "iPhone SE 320\xC3\x97" "568",
                                      "Android Compact 412\xC3\x97" "917",
                                      "Android Medium 700\xC3\x97" "840",
                                      "> Tablet",
                                      "> Desktop",
                                      "> Presentation",
                                      "> Watch",
                                      "> Paper",
                                      "> Social media"};
  EXPECT_EQ(listed(), want);
  EXPECT_TRUE(has(A11yRole::Heading, "Frame") || has(A11yRole::Button, "Frame"));
}

// Opening "Tablet" keeps "Phone" open; closing "Phone" leaves "Tablet"
// open, with its names' inch marks kept.
TEST_F(FramePresetsPanel, AnyNumberOfCategoriesCanBeOpen) {
  click("Tablet");
  EXPECT_TRUE(frame_preset_category_open("Phone"));
  EXPECT_TRUE(frame_preset_category_open("Tablet"));
  EXPECT_TRUE(has(A11yRole::ListItem, "iPhone 16"));
  EXPECT_TRUE(has(A11yRole::ListItem, "iPad Pro 11\""));
  click("Phone");
  EXPECT_FALSE(frame_preset_category_open("Phone"));
  EXPECT_FALSE(has(A11yRole::ListItem, "iPhone 16"));
  EXPECT_TRUE(has(A11yRole::ListItem, "iPad Pro 12.9\""));
  EXPECT_TRUE(sent().empty());
}

// The categories speak the interface language; the preset names and
// sizes stay as the table has them.
TEST_F(FramePresetsPanel, CategoriesAreTranslatedAndPresetsAreNot) {
  parse_language_pref("de", std::nullopt);
  const std::vector<std::string> shown = listed();
  parse_language_pref("en", std::nullopt);
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown[0], "v Smartphone");
  EXPECT_EQ(shown[1], "iPhone 16 393\xC3\x97" "852");
  EXPECT_EQ(shown.back(), "> Soziale Medien");
}

// A pick runs the three commands in order, each whatever the one before
// made of its own: the frame of the preset's size is made and selected.
TEST_F(FramePresetsPanel, APickCreatesTheFrameThenMovesAndZooms) {
  click("Presentation");
  forget_sent();
  click("Slide 16:9");
  const auto log = sent();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], (std::pair<std::string, std::string>{"frame.create", R"({"preset":"Slide 16:9"})"}));
  EXPECT_EQ(log[1], (std::pair<std::string, std::string>{"tool.set", R"({"tool":"move"})"}));
  EXPECT_EQ(log[2], (std::pair<std::string, std::string>{"view.zoomSelection", "{}"}));
  const auto& selection = app->engine.active_tab()->selection;
  ASSERT_EQ(selection.size(), 1u);
  const doc::Node* frame = document().node(selection.front());
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->is(doc::NodeType::Frame));
  EXPECT_EQ(frame->name, "Slide 16:9");
  EXPECT_EQ(frame->width, 1920);
  EXPECT_EQ(frame->height, 1080);
  EXPECT_EQ(app->engine.tool, engine::Tool::Move);
}

}  // namespace
}  // namespace sketvane::ui::component_panel
