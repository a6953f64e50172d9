#include "ui/colorpicker/image_settings.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "format/image_store.hpp"
#include "ui/colorpicker/paint_kind.hpp"
#include "ui/colorpicker/picker_frames_test_support.hpp"

namespace sketvane::ui {
namespace {

using testing::PickerSectionFrames;

// A 1 × 1 PNG.
const std::vector<std::uint8_t> kPng = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
    0x0A, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01, 0x0D, 0x0A, 0x2D,
    0xB4, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

TEST(ImagePresets, LabelsInTheirOrder) {
  const doc::ImageFilters vivid = built_in_presets()[0].filters;
  // Two of these collide with other labels on purpose: "Mine" has Vivid's values, so the built-in
  // has to win, and "Flat" is all zeros, so a saved name has to win over "No preset".
  const std::vector<doc::ImagePreset> saved = {{"Mine", vivid}, {"Calm", {.tint = 0.5f}}, {"Flat", {}}};
  struct Case {
    const char* name;
    doc::ImageFilters filters;
    std::vector<doc::ImagePreset> presets;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"all 0", {}, {}, "No preset"},
      {"all 0 and a saved preset of zeros", {}, saved, "Flat"},
      {"a built-in before a saved one", vivid, saved, "Vivid"},
      {"a saved preset", {.tint = 0.5f}, saved, "Calm"},
      {"near zero", {.exposure = 0.0001f}, saved, "Custom"},
      {"black and white", built_in_presets()[4].filters, {}, "Black & white"},
  };
  for (const Case& c : cases) EXPECT_EQ(preset_label(c.filters, c.presets), c.want) << c.name;
  EXPECT_EQ(built_in_presets().size(), 7u);
  EXPECT_EQ(built_in_presets().back().id, "reset");
  // The logged image.adjust command carries a preset's id and not its values, so both tables have
  // to agree for the label to recognise a look that was just applied.
  for (const BuiltInPreset& p : built_in_presets()) {
    EXPECT_EQ(doc::ImageFilters::preset(p.id), p.filters) << p.id << ": the same table as the document's";
  }
}

TEST(ImagePresets, ProposedAndTrimmedNames) {
  EXPECT_EQ(proposed_preset_name(0), "Preset 1");
  EXPECT_EQ(proposed_preset_name(2), "Preset 3");
  // Only the ends are trimmed; the space inside "Warm look" stays. The wide and no-break spaces
  // below take several bytes in UTF-8, so a byte-wise trim would miss them.
  EXPECT_EQ(trimmed_preset_name("  Warm look\t"), "Warm look");
  EXPECT_EQ(trimmed_preset_name("\u3000\u00A0 "), "") << "Unicode white space";
  EXPECT_EQ(trimmed_preset_name("\u2003Noon\u2003"), "Noon");
}

TEST(ImageAdjustments, NamesSelectTheirValues) {
  doc::ImageFilters f;
  float v = 0.1f;
  for (const std::string_view name : kAdjustmentNames) {
    adjustment_named(f, name) = v;
    v += 0.1f;
  }
  // The loop writes 0.1, 0.2 and so on in the order of kAdjustmentNames, so the first and last
  // values show that names and fields line up. Shadows is compared loosely because its 0.7 is a
  // sum of rounded steps.
  EXPECT_EQ(f.exposure, 0.1f);
  EXPECT_NEAR(f.shadows, 0.7f, 1e-6f);
  EXPECT_EQ(&adjustment_named(f, "Grain"), &f.shadows) << "any other name: shadows";
  // The track runs from x = 0 to 200, so 100 is the middle and gives 0, while -50 and 500 lie
  // outside and are held at the ends.
  const Rect track{0, 0, 200, 4};
  EXPECT_EQ(adjustment_value_at(track, -50), -1.0f);
  EXPECT_EQ(adjustment_value_at(track, 100), 0.0f);
  EXPECT_EQ(adjustment_value_at(track, 500), 1.0f);
}

// Images come in through a stand-in dialog; the file is written in a
// scratch folder removed with the test.
struct ImageFrames : PickerSectionFrames {
  // The process id and the test's name keep runs side by side from sharing, and deleting, one
  // another's folder.
  std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                 ("sketvane-picker-image-" + std::to_string(::getpid()) + "-" +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::optional<std::string> answer;
  // One line for each dialog opened: the title, then the extensions, separated by spaces.
  std::vector<std::string> asked;

  void SetUp() override {
    PickerSectionFrames::SetUp();
    std::filesystem::create_directories(folder);
    // The hook captures the fixture and reads `answer` when the dialog is opened, so a test can
    // change the answer between two clicks.
    app->host.dialogs.open_file = [this](std::string_view title, std::span<const std::string> extensions) {
      std::string line(title);
      for (const std::string& e : extensions) line += " " + e;
      asked.push_back(line);
      return DialogAnswer(answer);
    };
  }
  void TearDown() override {
    std::filesystem::remove_all(folder);
    PickerSectionFrames::TearDown();
  }
  // The stream is a temporary that closes at the end of its statement, so the bytes are in the
  // file before the path is handed out.
  std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return (folder / name).string();
  }
  // std::get throws when the fill is not an image, so a test has to know the kind before calling
  // this.
  const doc::ImagePaint& image(doc::NodeId id) { return std::get<doc::ImagePaint>(fill(id).kind); }
  // Starts from a solid fill and switches it through the picker. `answer` still names dot.png
  // afterwards, and the switch has its own undo step, so tests take their counts after this call.
  doc::NodeId with_image() {
    const doc::NodeId id = filled_with(R"(["#3366FF"])");
    open_fill(id);
    answer = write("dot.png", kPng);
    click("Image");
    return id;
  }
};

// The chosen file's bytes and the new paint are one undo step under the
// store's SHA-256 key; the same file twice is stored once; a cancelled
// dialog or a file that is no image changes nothing.
TEST_F(ImageFrames, ChoosingAFile) {
  const doc::NodeId id = filled_with(R"(["#3366FF"])");
  open_fill(id);
  const std::size_t steps = undo_count();
  answer = std::nullopt;
  click("Image");
  EXPECT_TRUE(std::holds_alternative<doc::SolidPaint>(fill(id).kind)) << "cancelled";
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "Choose image png jpg jpeg webp gif tif tiff");
  // The name ends in .png but the content is plain text: the bytes decide, not the extension.
  answer = write("notes.png", {'h', 'e', 'l', 'l', 'o'});
  click("Image");
  EXPECT_TRUE(std::holds_alternative<doc::SolidPaint>(fill(id).kind)) << "no image";
  EXPECT_TRUE(document().images.empty());

  // Counted again after the two attempts that set no image, so the + 1 below measures the
  // successful choice alone.
  const std::size_t before = undo_count();
  answer = write("dot.png", kPng);
  click("Image");
  const std::string key = *format::image_hash(kPng);
  ASSERT_TRUE(std::holds_alternative<doc::ImagePaint>(fill(id).kind));
  // Comparing the whole struct also checks that scale mode, rotation and adjustments are at their
  // defaults.
  EXPECT_EQ(image(id), (doc::ImagePaint{.image = key}));
  EXPECT_EQ(fill(id).opacity, 1.0f);
  ASSERT_EQ(document().images.count(key), 1u);
  EXPECT_EQ(document().images.at(key).width, 1u);
  EXPECT_EQ(undo_count(), before + 1) << "bytes and paint in one step";
  EXPECT_GE(before, steps);
  // The same file is chosen again. Its key is a hash of the content, so the second choice finds
  // the same entry; it is still a step of its own, hence the two undos below.
  click("Image");
  EXPECT_EQ(document().images.size(), 1u) << "stored once";
  ASSERT_TRUE(app->run_command("edit.undo", base::json::Value(base::json::Object{})));
  ASSERT_TRUE(app->run_command("edit.undo", base::json::Value(base::json::Object{})));
  EXPECT_TRUE(std::holds_alternative<doc::SolidPaint>(fill(id).kind));
  EXPECT_TRUE(document().images.empty()) << "undo takes the bytes away with the paint";
}

// Rotate four times comes back to 0, each press one step; a scale mode
// already set still applies; the image section shows its profile line.
TEST_F(ImageFrames, FitRowAndProfile) {
  const doc::NodeId id = with_image();
  // Three ways to the same text: a stored image without a profile, no document, and a key the
  // document does not hold.
  EXPECT_EQ(image_profile_text(&document(), image(id)), "Unknown — treated as sRGB") << "the dot has no profile";
  EXPECT_EQ(image_profile_text(nullptr, image(id)), "Unknown — treated as sRGB");
  EXPECT_EQ(image_profile_text(&document(), doc::ImagePaint{.image = "missing"}), "Unknown — treated as sRGB");
  const std::size_t steps = undo_count();
  for (int i = 1; i <= 4; ++i) {
    click("Rotate 90°", A11yRole::Button);
    // Rotation counts quarter turns: the presses give 1, 2, 3 and then 0.
    EXPECT_EQ(image(id).rotation, i % 4);
  }
  EXPECT_EQ(undo_count(), steps + 4);
  pick("Image scale mode", "Fit");
  EXPECT_EQ(image(id).scale_mode, doc::ScaleMode::Fit);
  const std::size_t logged_before = logged();
  pick("Image scale mode", "Fit");
  EXPECT_EQ(logged(), logged_before + 1) << "the same mode applies once more";
}

// A slider drag is many live steps and one undo step; it can't pass 1;
// the preset label and the Reset button follow the adjustments.
TEST_F(ImageFrames, SliderDragIsOneStep) {
  const doc::NodeId id = with_image();
  // The box may be found by the value it shows or by its label, so either name will do.
  EXPECT_TRUE(find("No preset", A11yRole::ComboBox) || find("Adjustment presets", A11yRole::ComboBox));
  std::optional<A11yNode> reset = find("Reset", A11yRole::Button);
  ASSERT_TRUE(reset);
  EXPECT_TRUE(reset->disabled) << "nothing to reset";
  const std::optional<A11yNode> exposure = find("Exposure", A11yRole::Button);
  ASSERT_TRUE(exposure);
  const std::size_t steps = undo_count();
  const std::size_t logged_before = logged();
  // The first move stays near the start and the second goes 600 to the right, past the track's
  // end, so the drag has more than one live value and finishes on the limit.
  drag(cx(*exposure), cy(*exposure), {{cx(*exposure) + 20, cy(*exposure)}, {cx(*exposure) + 600, cy(*exposure)}});
  EXPECT_EQ(image(id).filters.exposure, 1.0f) << "held at the end";
  EXPECT_EQ(undo_count(), steps + 1);
  EXPECT_EQ(last_undo_title(), "Color");
  EXPECT_GT(logged(), logged_before + 1) << "live steps";
  // find returned a copy of the node as it was, so the button is looked up again to see its new
  // state.
  reset = find("Reset", A11yRole::Button);
  ASSERT_TRUE(reset);
  EXPECT_FALSE(reset->disabled);
  click("Reset", A11yRole::Button);
  EXPECT_EQ(image(id).filters, doc::ImageFilters{}) << "through image.adjust";
}

// A built-in preset runs "image.adjust"; "Save as preset…" proposes the
// next number, Enter in an empty field keeps the row open and saves
// nothing; a saved preset is applied and deleted from the menu.
TEST_F(ImageFrames, PresetsMenuAndNameRow) {
  const doc::NodeId id = with_image();
  const std::size_t from = logged();
  pick("Adjustment presets", "Vivid");
  EXPECT_EQ(image(id).filters, built_in_presets()[0].filters);
  const std::vector<std::string> ran = commands_since(from);
  ASSERT_FALSE(ran.empty());
  // The command names the preset by its id and the paint by layer, list and index; the adjustment
  // values are not in it.
  EXPECT_EQ(ran.back(), "image.adjust {\"ids\":[" + std::to_string(id) +
                            "],\"index\":0,\"preset\":\"vivid\",\"target\":\"fill\"}");
  click("Adjustment presets", A11yRole::ComboBox);
  toolkit->frame(draw());
  EXPECT_FALSE(find("Reset", A11yRole::MenuItem)) << "the button is the only way to it";
  click("Save as preset…", A11yRole::MenuItem);
  toolkit->frame(draw());
  toolkit->frame(draw());
  std::optional<A11yNode> field = find("Preset name");
  ASSERT_TRUE(field);
  EXPECT_EQ(field->value.value_or(""), "Preset 1");

  ImGuiIO& io = ImGui::GetIO();
  // Ctrl is held for the A alone, to select the proposed name; Backspace then empties the field
  // before Enter is pressed.
  io.KeyCtrl = true;
  toolkit->key(ImGuiKey_A, draw());
  io.KeyCtrl = false;
  toolkit->key(ImGuiKey_Backspace, draw());
  toolkit->key(ImGuiKey_Enter, draw());
  toolkit->frame(draw());
  EXPECT_TRUE(document().image_presets.empty());
  EXPECT_TRUE(find("Preset name")) << "the row stays open";
  // Typed characters go to the active field, so this also needs the name field to have kept the
  // focus after Enter. The spaces around the name are there to be trimmed on saving.
  io.AddInputCharactersUTF8("  Punchy ");
  toolkit->frame(draw());
  click("Save", A11yRole::Button);
  ASSERT_EQ(document().image_presets.size(), 1u);
  EXPECT_EQ(document().image_presets[0].name, "Punchy");
  EXPECT_FALSE(find("Preset name")) << "closed after saving";

  // The image still has Vivid's values, which are also Punchy's. Without this reset the check
  // after the click would pass even if the saved preset did nothing.
  click("Reset", A11yRole::Button);
  click("Adjustment presets", A11yRole::ComboBox);
  toolkit->frame(draw());
  click("Punchy", A11yRole::Button);
  EXPECT_EQ(image(id).filters, built_in_presets()[0].filters);
  click("Adjustment presets", A11yRole::ComboBox);
  toolkit->frame(draw());
  click("Delete preset", A11yRole::Button);
  EXPECT_TRUE(document().image_presets.empty());
}

}  // namespace
}  // namespace sketvane::ui
