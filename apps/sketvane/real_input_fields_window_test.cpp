// The editor's fields and forms under a real mouse and keyboard: a click
// into a one-line value field selects its value so that what is typed
// replaces it, Tab and Shift+Tab go through a form's fields in reading
// order, a saved form is gone from the screen without more input, and an
// annotation being typed is kept when a click on the canvas takes the
// keyboard. Every gesture reaches the editor through the X server
// (XTEST); the document is read back through the control protocol.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

// The pixel value that occurs most often.
std::uint32_t most_common(const std::vector<std::uint32_t>& pixels) {
  std::map<std::uint32_t, std::size_t> counts;
  for (std::uint32_t p : pixels) ++counts[p];
  const auto top = std::max_element(counts.begin(), counts.end(),
                                    [](const auto& a, const auto& b) { return a.second < b.second; });
  return top == counts.end() ? 0 : top->first;
}

class RealInputFieldsTest : public RealInputWindowTest {
 public:
  using RealInputWindowTest::editor;
  using RealInputWindowTest::exec;
  using RealInputWindowTest::make;
  using RealInputWindowTest::prop;
  using RealInputWindowTest::scratch_;
  using RealInputWindowTest::select;
  using RealInputWindowTest::wait_steady;
  using RealInputWindowTest::hand;
  using RealInputWindowTest::a11y;
  using RealInputWindowTest::frames;
  using RealInputWindowTest::on_screen;
  using RealInputWindowTest::tool;
  template <class Condition>
  bool wait_until(Condition holds) {
    return RealInputWindowTest::wait_until(holds);
  }

  std::string fill_of(const std::string& id) {
    const json::Value fills = prop(id, "fills");
    if (!fills.is_array() || fills.as_array().empty()) return "none";
    const json::Value colour = member(fills.as_array()[0], "color");
    return colour.is_string() ? std::string(colour.as_string()) : json::to_string(colour);
  }
  // The value the field with this label shows, as its accessible node says.
  std::string value_of(std::string_view label) {
    const std::optional<Widget> field = find_in(a11y(), "button", label);
    return field ? json::to_string(member(field->node, "value")) : "<no field>";
  }
};

// The colour picker's Hex field: a click selects the value, so the typed
// colour and Return replace it.
TEST_F(RealInputFieldsTest, AClickIntoTheHexFieldSelectsItsValue) {
  new_file();
  const std::string rect = make("rectangle", 100, 100, 120, 80);
  set_props(rect, R"({"fills":["#FF0000"]})");
  select({rect});
  (void)editor().result("ui.set", R"({"colorPicker":{"fills":true}})");
  hand().click(wait_steady("button", "Hex").centre());
  hand().type("3366FF");
  hand().key("Return");
  EXPECT_TRUE(wait_until([&] { return fill_of(rect) == "#3366FF"; })) << fill_of(rect);
}

// Tab and Shift+Tab in every form go through its fields in reading order:
// the first field is typed into, Tab opens the second, Shift+Tab goes back
// to the first (a one-line field with its text selected, so the third text
// replaces the first). A form of one field (a branch's name, a comment)
// keeps both keys in that field: all three texts go into it and no typed
// key reaches the shortcuts. Each form is then finished as a person
// finishes it, and the document (or the preference) holds what was typed.
TEST_F(RealInputFieldsTest, TabAndShiftTabMoveThroughEveryFormsFields) {
  struct Form {
    const char* name;
    const char* first;
    const char* second;
    std::array<const char*, 3> texts;  // typed first, after Tab, after Shift+Tab
    std::function<void(RealInputFieldsTest&)> open;
    std::function<void(RealInputFieldsTest&)> finish;
    std::function<void(RealInputFieldsTest&)> check;
  };
  std::string layer;
  const Form forms[] = {
      {"Save version", "Title", "Describe what changed", {"First", "Second", "Third"},
       [](RealInputFieldsTest& t) {
         t.exec("file.save", R"({"path":")" + (t.scratch_.path / "Design.sketvane").string() + R"("})");
         (void)t.editor().result("ui.menu.invoke", R"({"id":"file.versionHistory"})");
         t.hand().click(t.wait_steady("button", "Save version").centre());
       },
       // Saved with a click on "Save"; with no input since, the form goes
       // from the screen by itself. The screen is watched, not asked for a
       // frame: an editor that draws only on input would show the form for
       // good, and a busy machine only makes the wait longer.
       [](RealInputFieldsTest& t) {
         // The form's two fields and the gap between them, down to its
         // buttons' row: more than half of it is the fields' fill while the
         // form shows, whatever has the focus, and little once the panel
         // shows its versions there, a hovered row included. The wait ends
         // on what the screen shows, not on a quiet spell, which a loaded
         // machine can give while frames are still owed.
         const std::array<float, 4> title = t.wait_steady("button", "Title").bounds;
         const std::array<float, 4> save = t.wait_steady("button", "Save").bounds;
         const std::array<float, 4> box{title[0], title[1], title[2], save[1] - 8};
         const std::vector<std::uint32_t> with_form = t.hand().shown(box);
         const std::uint32_t field = most_common(with_form);
         const auto form_shown = [&](const std::vector<std::uint32_t>& shown) {
           return 2 * std::count(shown.begin(), shown.end(), field) > std::ptrdiff_t(shown.size());
         };
         ASSERT_TRUE(form_shown(with_form));
         // The confirm button leads the form's row and "Cancel" follows it.
         EXPECT_LT(save[2], t.wait_steady("button", "Cancel").bounds[0]);
         t.hand().click(t.wait_steady("button", "Save").centre());
         bool gone = false;
         for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
              !gone && std::chrono::steady_clock::now() < until;) {
           std::this_thread::sleep_for(std::chrono::milliseconds(50));
           gone = !form_shown(t.hand().shown(box));
         }
         EXPECT_TRUE(gone) << "the form stayed on the screen after the save until a frame was asked for";
         // Frames drawn on request show the panel as it is after the save.
         t.frames(3);
         EXPECT_FALSE(form_shown(t.hand().shown(box))) << "the form stays after saving";
       },
       [](RealInputFieldsTest& t) {
         // The form goes with the click's frame; the version is there once
         // the save that the click asked for has run.
         json::Value versions;
         EXPECT_TRUE(t.wait_until([&] {
           versions = t.exec("version.list");
           return versions.is_array() && !versions.as_array().empty();
         }));
         ASSERT_TRUE(versions.is_array());
         ASSERT_EQ(versions.as_array().size(), 1u) << json::to_string(versions);
         EXPECT_EQ(json::to_string(member(versions.as_array()[0], "name")), R"("Third")");
         EXPECT_EQ(json::to_string(member(versions.as_array()[0], "description")), R"("Second")");
       }},
      {"Preferences", "You", "Server for online sharing", {"First", "ws://127.0.0.1:47900/", "Third"},
       [](RealInputFieldsTest& t) {
         t.hand().move({700, 450});
         t.hand().key("comma", Held{.ctrl = true});
       },
       [](RealInputFieldsTest& t) { t.hand().key("Return"); },
       [](RealInputFieldsTest& t) {
         EXPECT_TRUE(t.wait_until([&] { return t.value_of("You") == R"("Third")"; })) << t.value_of("You");
         EXPECT_EQ(t.value_of("Server for online sharing"), R"("ws://127.0.0.1:47900/")");
       }},
      {"annotation", "Add a note for developers", "Add an annotation for developers", {"First", "Second", "Third"},
       [&layer](RealInputFieldsTest& t) {
         layer = t.make("rectangle", 100, 100, 120, 80);
         t.exec("annotation.add", R"({"id":)" + layer + R"(,"label":"First note"})");
         t.select({layer});
         (void)t.editor().result("ui.set", R"({"rightTab":"inspect"})");
       },
       // A click on the note's heading ends the note's field.
       [](RealInputFieldsTest& t) { t.hand().click(t.wait_steady("heading", "Annotations").centre()); },
       [&layer](RealInputFieldsTest& t) {
         // A note has several lines: a click puts the caret where it lands
         // (after the text here) and nothing is selected. What was typed
         // before the Tab is kept, and the text typed after Shift+Tab goes
         // into the note too.
         std::string annotations;
         EXPECT_TRUE(t.wait_until([&] {
           annotations = json::to_string(t.prop(layer, "annotations"));
           return annotations.find("First noteFirst") != std::string::npos &&
                  annotations.find("Third") != std::string::npos &&
                  annotations.find(R"("label":"Second")") != std::string::npos;
         })) << annotations;
         EXPECT_LT(annotations.find("Third"), annotations.find("Second")) << "the note stays first";
       }},
      {"Export", "Export size", "Suffix", {"3x", "-big", "2x"},
       [&layer](RealInputFieldsTest& t) {
         layer = t.make("frame", 40, 40, 200, 100);
         t.select({layer});
         (void)t.editor().result("ui.set", R"({"rightTab":"design"})");
         t.exec("export.add", R"({"ids":[)" + layer + R"(],"setting":{"size":"1x"}})");
         // The section lies at the foot of the Design tab: scrolled to.
         for (int turn = 0; turn < 40; ++turn) {
           const std::optional<Widget> size = find_in(t.a11y(), "button", "Export size");
           if (size && size->bounds[3] < kScreenHeight - 60) break;
           t.hand().move({1300, 600});
           t.hand().wheel(-3);
           t.frames(3);
         }
       },
       [](RealInputFieldsTest& t) { t.hand().key("Return"); },
       [&layer](RealInputFieldsTest& t) {
         std::string exports;
         EXPECT_TRUE(t.wait_until([&] {
           exports = json::to_string(t.prop(layer, "exports"));
           return exports.find(R"("size":{"by":"scale","value":2.0})") != std::string::npos &&
                  exports.find(R"("suffix":"-big")") != std::string::npos;
         })) << exports;
       }},
      {"branch name", "Branch name", "Branch name", {"Feature", "Second", "Third"},
       [](RealInputFieldsTest& t) {
         t.exec("file.save", R"({"path":")" + (t.scratch_.path / "Branched.sketvane").string() + R"("})");
         (void)t.editor().result("ui.menu.invoke", R"({"id":"file.versionHistory"})");
         t.hand().click(t.wait_steady("button", "Create branch").centre());
       },
       [](RealInputFieldsTest& t) { t.hand().key("Return"); },
       [](RealInputFieldsTest& t) {
         std::string branches;
         EXPECT_TRUE(t.wait_until([&] {
           branches = json::to_string(t.exec("branch.list"));
           return branches.find(R"("name":"FeatureSecondThird")") != std::string::npos;
         })) << branches;
         EXPECT_EQ(t.tool(), R"("move")") << "no typed key reached the shortcuts";
       }},
      {"comment", "Add a comment", "Add a comment", {"Feature", "Second", "Third"},
       [](RealInputFieldsTest& t) {
         t.make("frame", 100, 100, 400, 300);
         t.exec("select.none");
         t.hand().move(t.on_screen(600, 500));
         t.hand().key("c");
         t.wait_until([&] { return t.tool() == R"("comment")"; });
         t.hand().click(t.on_screen(200, 200));
       },
       [](RealInputFieldsTest& t) { t.hand().key("Return"); },
       [](RealInputFieldsTest& t) {
         std::string threads;
         EXPECT_TRUE(t.wait_until([&] {
           threads = json::to_string(member(t.exec("comment.list", R"({"filter":"all"})"), "comments"));
           return threads.find(R"("text":"FeatureSecondThird")") != std::string::npos;
         })) << threads;
         EXPECT_EQ(t.tool(), R"("comment")") << "no typed key reached the shortcuts";
       }},
      {"share", "Your name", "Join code or invite link", {"Ada", "ABCDE", "Grace"},
       [](RealInputFieldsTest& t) { t.hand().click(t.wait_steady("button", "Share").centre()); },
       [](RealInputFieldsTest& t) { t.hand().key("Return"); },
       [](RealInputFieldsTest& t) {
         EXPECT_TRUE(t.wait_until([&] { return t.value_of("Your name") == R"("Grace")"; })) << t.value_of("Your name");
         EXPECT_EQ(t.value_of("Join code or invite link"), R"("ABCDE")");
       }},
  };
  for (const Form& form : forms) {
    SCOPED_TRACE(form.name);
    new_file();
    form.open(*this);
    hand().click(wait_steady("button", form.first).centre());
    hand().type(form.texts[0]);
    hand().key("Tab");
    hand().type(form.texts[1]);
    hand().key("Tab", {.shift = true});
    hand().type(form.texts[2]);
    form.finish(*this);
    form.check(*this);
    hand().key("Escape");
    exec("file.close", R"({"force":true})");
  }
}

// Tab out of a component property's name, which the commit renames, goes
// on to the property's own value beside it (a text property's default, a
// variant property's first value), and never out of the properties to the
// component's description.
TEST_F(RealInputFieldsTest, TabOutOfARenamedPropertyGoesToItsValue) {
  new_file();
  const auto made = [&](const json::Value& v) { return std::to_string(member(v, "id").as_u64()); };
  const std::string frame = make("frame", 100, 100, 160, 120, R"(,"name":"Card")");
  const std::string card = made(exec("component.create", R"({"ids":[)" + frame + "]}"));
  exec("component.addProperty", R"({"id":)" + card + R"(,"name":"Label","type":"text","default":"Text"})");
  select({card});
  const auto text = [](const json::Value& v) { return json::to_string(v); };
  // The first "Name" field is the file's, in the left panel.
  hand().click(wait_steady("button", "Name", 1).centre());
  hand().type("Title");
  hand().key("Tab");
  hand().type("Welcome");
  hand().key("Return");
  std::string definitions;
  EXPECT_TRUE(wait_until([&] {
    definitions = text(prop(card, "componentPropertyDefinitions"));
    return definitions.find(R"("Title")") != std::string::npos && definitions.find("Welcome") != std::string::npos;
  })) << definitions;
  EXPECT_EQ(text(prop(card, "description")).find("Welcome"), std::string::npos) << text(prop(card, "description"));
  exec("file.close", R"({"force":true})");

  new_file();
  const std::string small = made(exec("component.create", R"({"ids":[)" +
                                                             make("frame", 100, 100, 80, 80, R"(,"name":"Size=Small")") +
                                                             "]}"));
  const std::string large = made(exec("component.create", R"({"ids":[)" +
                                                             make("frame", 300, 100, 80, 80, R"(,"name":"Size=Large")") +
                                                             "]}"));
  const std::string set = made(exec("component.combineVariants", R"({"ids":[)" + small + "," + large + "]}"));
  select({set});
  hand().click(wait_steady("button", "Name", 1).centre());
  hand().type("Scale");
  hand().key("Tab");
  hand().type("Tiny");
  hand().key("Return");
  EXPECT_TRUE(wait_until([&] { return text(prop(small, "name")) == R"("Scale=Tiny")"; })) << text(prop(small, "name"));
  EXPECT_EQ(text(prop(set, "description")).find("Tiny"), std::string::npos) << text(prop(set, "description"));
}

// A note typed into the Inspect tab's new-annotation field is added when a
// click on the empty canvas ends it, though that click also deselects the
// layer and so takes the field away.
TEST_F(RealInputFieldsTest, AnAnnotationTypedIsKeptWhenTheCanvasIsClicked) {
  new_file();
  const std::string rect = make("rectangle", 100, 100, 120, 80);
  select({rect});
  (void)editor().result("ui.set", R"({"rightTab":"inspect"})");
  hand().click(wait_steady("button", "Add an annotation for developers").centre());
  hand().type("Use the brand red");
  hand().click(on_screen(600, 450));
  EXPECT_TRUE(wait_until([&] { return selected_ids().empty(); }));
  std::string annotations;
  EXPECT_TRUE(wait_until([&] {
    annotations = json::to_string(prop(rect, "annotations"));
    return annotations.find("Use the brand red") != std::string::npos;
  })) << annotations;
}

// The style editor's description box, as the other fields keep what was
// typed: Return breaks the line, Backspace takes back a character (not the
// selected layer), and the text is written in one step when Escape closes
// the picker or the back arrow leaves the editor.
TEST_F(RealInputFieldsTest, TheStyleDescriptionKeepsWhatWasTyped) {
  new_file();
  const std::string rect = make("rectangle", 100, 100, 120, 80);
  exec("style.create", R"({"type":"paint","name":"Brand","value":"#FF0000"})");
  auto description = [&] {
    const json::Value list = exec("style.list");
    if (!list.is_array() || list.as_array().empty()) return std::string("<no style>");
    return json::to_string(member(list.as_array()[0], "description"));
  };
  auto picker_open = [&] { return !member(inspect(), "stylePicker").is_null(); };
  select({rect});
  const struct {
    std::string typed, leave, after;
  } cases[] = {
      {"Mainx", "Escape", R"("Main\nred")"},
      {" too", "back", R"("Main\nred too")"},
      {" now", "outside", R"("Main\nred too now")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.leave);
    (void)editor().result("ui.set", R"({"stylePicker":"fill","stylePickerEdit":"Brand"})");
    hand().click(wait_steady("comboBox", "Description").centre());
    const std::size_t steps = undo_steps();
    if (c.leave == "Escape") {
      hand().type(c.typed);
      hand().key("BackSpace");
      hand().key("Return");
      hand().type("red");
      hand().key("Escape");
      EXPECT_TRUE(wait_until([&] { return !picker_open(); })) << "Escape closes the picker";
    } else {
      hand().key("End", {.ctrl = true});
      hand().type(c.typed);
    }
    if (c.leave == "back") {
      hand().click(wait_steady("button", "Back to styles").centre());
      (void)wait_for("button", "Create style");
    }
    // A press outside the picker closes it; this one lands on the
    // rectangle, which stays selected.
    if (c.leave == "outside") {
      hand().click(on_screen(160, 140));
      EXPECT_TRUE(wait_until([&] { return !picker_open(); })) << "a press outside closes the picker";
    }
    EXPECT_TRUE(wait_until([&] { return description() == c.after; })) << description();
    EXPECT_EQ(undo_steps(), steps + 1);
    EXPECT_EQ(selected_ids(), std::vector<std::string>{rect}) << "the keys stayed in the box";
  }
}

}  // namespace
}  // namespace sketvane::app
