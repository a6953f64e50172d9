// The Prototype tab without a selection in the real editor, with real
// input at the places the accessibility tree gives: on a page with frames
// A, B and C two starting points are added (at A, then B), one flow is
// renamed in place, and the device, its colour, its rotation, a custom
// width and the background are set; each edit is read back from the saved
// file and is one undo step. A custom size dragged by its W or H label
// follows the pointer and is one undo step. Reference pictures of the tab,
// light, dark and German.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "format/container.hpp"
#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class PrototypeTabWindowTest : public RealInputWindowTest {
 protected:
  // A new file with frames A, B and C side by side, nothing selected, and
  // the right panel on its Prototype tab.
  void page_of_three_frames() {
    new_file();
    a_ = make("frame", 0, 0, 120, 200, R"(,"name":"A")");
    b_ = make("frame", 200, 0, 120, 200, R"(,"name":"B")");
    c_ = make("frame", 400, 0, 120, 200, R"(,"name":"C")");
    select({});
    editor_->result("ui.set", R"({"rightTab":"prototype"})");
    page_ = json::to_string(member(exec("page.list").as_array()[0], "id"));
  }
  void rest_hand() { hand().move({640, 700}); }

  // The in-place name field of the flow named `name` (other panels have
  // name fields too).
  Widget flow_name_field(std::string_view name) {
    for (int i = 0; i < kPanelFrames; ++i) {
      const json::Value nodes = a11y();
      for (int n = 0; auto w = find_in(nodes, "button", "Name", n); ++n)
        if (member(w->node, "value").if_string().value_or("") == name) return *w;
    }
    ADD_FAILURE() << "no name field shows " << name;
    return {};
  }

  json::Value flows() { return prop(page_, "flows"); }
  std::string flow_starts() {
    std::string out;
    const json::Value list = flows();
    if (!list.is_array()) return out;
    for (const json::Value& f : list.as_array()) out += (out.empty() ? "" : ",") + json::to_string(member(f, "start"));
    return out;
  }
  std::string flow_name(std::size_t i) {
    const json::Value list = flows();
    if (!list.is_array() || list.as_array().size() <= i) return "";
    return std::string(member(list.as_array()[i], "name").if_string().value_or(""));
  }

  // The page's prototype settings as the saved file holds them.
  doc::PrototypeSettings saved_settings() {
    const std::filesystem::path file = scratch_.path / "prototype.sketvane";
    exec("file.save", R"({"path":")" + file.string() + R"("})");
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto opened = format::read_document_file(bytes);
    EXPECT_TRUE(opened) << (opened ? "" : opened.error().text());
    if (!opened || opened->document.pages.empty()) return {};
    const doc::Node* page = opened->document.node(opened->document.pages.front());
    const auto* data = page ? page->as<doc::NodeKind::Page>() : nullptr;
    return data ? data->prototype : doc::PrototypeSettings{};
  }

  // The edit is in the document, is one undo step, and comes back with redo.
  template <class Holds>
  void expect_one_undo_step(std::size_t steps_before, Holds holds, const std::string& what) {
    ASSERT_TRUE(wait_until(holds)) << what;
    EXPECT_EQ(undo_steps(), steps_before + 1) << what;
    exec("edit.undo");
    EXPECT_FALSE(holds()) << what << " is undone by one edit.undo";
    exec("edit.redo");
    EXPECT_TRUE(holds()) << what << " again after edit.redo";
  }

  void choose(std::string_view combo, std::string_view role, std::string_view entry) {
    rest_hand();
    hand().click(wait_steady("comboBox", combo).centre());
    hand().click(wait_steady(role, entry).centre());
  }

  std::string a_, b_, c_, page_;
};

TEST_F(PrototypeTabWindowTest, FlowsAndSettingsAreEditedAsCommandsOneUndoStepEach) {
  page_of_three_frames();
  rest_hand();

  // "Add starting point" twice: flows at A, then B.
  std::size_t steps = undo_steps();
  hand().click(wait_steady("button", "Add starting point").centre());
  expect_one_undo_step(steps, [&] { return flow_starts() == a_; }, "the flow at A");
  steps = undo_steps();
  rest_hand();
  hand().click(wait_steady("button", "Add starting point").centre());
  expect_one_undo_step(steps, [&] { return flow_starts() == a_ + "," + b_; }, "the flow at B");

  // The second flow renamed in place: a double click, typing, Enter.
  steps = undo_steps();
  rest_hand();
  const Widget second = flow_name_field("Flow 2");
  ASSERT_EQ(json::to_string(member(second.node, "value")), R"("Flow 2")");
  hand().double_click(second.centre());
  hand().key("a", {.ctrl = true});
  hand().type("Checkout");
  hand().key("Return");
  expect_one_undo_step(steps, [&] { return flow_name(1) == "Checkout"; }, "the rename");
  EXPECT_EQ(flow_name(0), "Flow 1") << "the other flow keeps its name";

  // The device, its colour and the rotation.
  steps = undo_steps();
  choose("Device", "checkMenuItem", "iPhone 16");
  expect_one_undo_step(steps, [&] { return saved_settings().device == "iPhone 16"; }, "the device");
  steps = undo_steps();
  choose("Color", "menuItem", "    Pink");
  expect_one_undo_step(steps, [&] { return saved_settings().color == "Pink"; }, "the colour");
  steps = undo_steps();
  rest_hand();
  hand().click(wait_steady("button", "Rotate to landscape").centre());
  expect_one_undo_step(steps, [&] { return saved_settings().rotation == doc::DeviceRotation::Landscape; },
                       "the rotation");
  (void)wait_steady("button", "Rotate to portrait");

  // A custom width of 12345 is capped at 10000.
  steps = undo_steps();
  choose("Device", "checkMenuItem", "Custom size");
  expect_one_undo_step(steps, [&] { return saved_settings().device == "Custom size"; }, "the custom size");
  steps = undo_steps();
  rest_hand();
  hand().click(wait_steady("button", "Width").centre());
  hand().type("12345");
  hand().key("Return");
  expect_one_undo_step(steps, [&] { return saved_settings().custom_size.x == 10000; }, "the width");

  // A translucent black background.
  steps = undo_steps();
  rest_hand();
  hand().click(wait_steady("button", "Background").centre());
  hand().key("a", {.ctrl = true});
  hand().type("00000080");
  hand().key("Return");
  expect_one_undo_step(
      steps, [&] { return saved_settings().background.to_hex() == "#00000080"; }, "the background");
  // Text that is no colour changes nothing.
  steps = undo_steps();
  rest_hand();
  hand().click(wait_steady("button", "Background").centre());
  hand().key("a", {.ctrl = true});
  hand().type("red");
  hand().key("Return");
  frames(5);
  EXPECT_EQ(undo_steps(), steps);
  EXPECT_EQ(saved_settings().background.to_hex(), "#00000080");
}

// A drag of the custom size's W or H label changes that side at every
// step, while the button is still held, and the drag is one undo step.
TEST_F(PrototypeTabWindowTest, DraggingACustomSizeLabelResizesLiveInOneUndoStep) {
  page_of_three_frames();
  exec("proto.settings", R"({"width":400,"height":300})");
  struct Side {
    const char* field;
    double before;
    std::function<double(const doc::PrototypeSettings&)> of;
  };
  const Side cases[] = {
      {"Width", 400, [](const doc::PrototypeSettings& s) { return s.custom_size.x; }},
      {"Height", 300, [](const doc::PrototypeSettings& s) { return s.custom_size.y; }},
  };
  for (const Side& c : cases) {
    SCOPED_TRACE(c.field);
    const std::size_t steps = undo_steps();
    rest_hand();
    const Widget field = wait_steady("button", c.field);
    // The shown value, as the field's accessible node says.
    const auto shown = [&] {
      const std::optional<Widget> now = find_in(a11y(), "button", c.field);
      return now ? json::to_string(member(now->node, "value")) : std::string("<no field>");
    };
    const std::string before = shown();
    ASSERT_EQ(before, "\"" + std::to_string(static_cast<int>(c.before)) + "\"");
    // The label stands left of the value; the pointer goes 60 points right
    // with the button held.
    const std::array<float, 2> from{field.bounds[0] - 12, field.centre()[1]};
    hand().press_and_move(from, {from[0] + 60, from[1]});
    EXPECT_TRUE(wait_until([&] { return shown() != before; }))
        << "the size follows the drag before the release";
    hand().finish_drag();
    double after = c.before;
    EXPECT_TRUE(wait_until([&] {
      after = c.of(saved_settings());
      return after > c.before;
    }));
    EXPECT_EQ(undo_steps(), steps + 1) << "one drag, one undo step";
    EXPECT_EQ(undo_titles().front(), "Edit");
    exec("edit.undo");
    EXPECT_EQ(c.of(saved_settings()), c.before) << "one undo takes the whole drag back";
  }
}

// A flow renamed to white space only is refused by the command, and the
// refusal is the window's notice; the name stays.
TEST_F(PrototypeTabWindowTest, ANameOfSpacesIsSentAndItsRefusalShown) {
  page_of_three_frames();
  exec("proto.flow.add", R"({"start":)" + a_ + "}");
  rest_hand();
  const std::size_t steps = undo_steps();
  const Widget name = flow_name_field("Flow 1");
  ASSERT_EQ(json::to_string(member(name.node, "value")), R"("Flow 1")");
  hand().double_click(name.centre());
  hand().key("a", {.ctrl = true});
  hand().type("   ");
  hand().key("Return");
  expect_notice("invalid parameters for `proto.flow.rename`: `name` can't be empty");
  EXPECT_EQ(flow_name(0), "Flow 1");
  EXPECT_EQ(undo_steps(), steps);
}

// The tab as it looks: two flows (one described), the device with its
// colour row, light and German; a custom size with its size row, dark.
TEST_F(PrototypeTabWindowTest, Screenshots) {
  struct Scene {
    std::string theme, language, device, name;
  };
  const std::vector<Scene> scenes = {{"Light", "en", "iPhone 16", "prototype_tab_device_light"},
                                     {"Light", "de", "iPhone 16", "prototype_tab_device_de"},
                                     {"Dark", "en", "Custom size", "prototype_tab_size_dark"}};
  for (const Scene& s : scenes) {
    exec("pref.language", R"({"language":")" + s.language + R"("})");
    (void)new_file_in_theme(s.theme);
    const std::string a = make("frame", 0, 0, 120, 200, R"(,"name":"A")");
    const std::string b = make("frame", 200, 0, 120, 200, R"(,"name":"B")");
    exec("proto.flow.add", R"({"start":)" + a + "}");
    exec("proto.flow.add", R"({"start":)" + b + "}");
    exec("proto.flow.rename", R"({"start":)" + b + R"(,"description":"From the cart to the receipt"})");
    exec("proto.settings", R"({"device":")" + s.device + R"("})");
    if (s.device == "iPhone 16") exec("proto.settings", R"({"color":"Teal"})");
    select({});
    editor_->result("ui.set", R"({"rightTab":"prototype"})");
    (void)wait_for("heading", s.language == "de" ? "Prototyp-Einstellungen" : "Prototype settings");
    rest_pointer();
    ASSERT_NO_FATAL_FAILURE(expect_scene(s.name));
    exec("file.close", R"({"force":true})");
  }
  exec("pref.language", R"({"language":"en"})");
}

}  // namespace
}  // namespace sketvane::app
