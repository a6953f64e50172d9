// Gestures sent two ways end the same: as one "ui.input" batch through the
// control connection, and as a hand's input through the X server (XTEST).
// The toolkit reads the pointer and the keys once a frame, so a batch that
// gave it a move and a press in one frame clicked buttons but focused no
// field; each gesture here runs both ways from the same start, and the
// document or the saved preference must come out the same.

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

// One step of a gesture, in the form each way sends it.
struct Step {
  enum class Kind { Click, Key, Type, Drag };
  Kind kind = Kind::Click;
  std::array<float, 2> at{};
  std::array<float, 2> to{};
  // A key by the toolkit's name (the batch) and by the X server's (the hand).
  std::string key;
  std::string x_key;
  bool ctrl = false;
  std::string text;
};

Step click_step(std::array<float, 2> p) {
  Step s;
  s.at = p;
  return s;
}
Step key_step(std::string name, std::string x_name, bool ctrl = false) {
  Step s;
  s.kind = Step::Kind::Key;
  s.key = std::move(name);
  s.x_key = std::move(x_name);
  s.ctrl = ctrl;
  return s;
}
Step type_step(std::string text) {
  Step s;
  s.kind = Step::Kind::Type;
  s.text = std::move(text);
  return s;
}
Step drag_step(std::array<float, 2> from, std::array<float, 2> to) {
  Step s;
  s.kind = Step::Kind::Drag;
  s.at = from;
  s.to = to;
  return s;
}

// Clicks a field, selects what it holds, types and presses Enter.
std::vector<Step> entry_steps(std::array<float, 2> field, const std::string& text) {
  return {click_step(field), key_step("A", "a", true), type_step(text), key_step("Enter", "Return")};
}

// The whole gesture as one request's events.
std::string batch_of(const std::vector<Step>& steps) {
  std::string events;
  auto add = [&](const std::string& event) { events += (events.empty() ? "" : ",") + event; };
  for (const Step& s : steps) {
    switch (s.kind) {
      case Step::Kind::Click:
        add(R"({"move":)" + at(s.at) + "}");
        add(R"({"down":)" + at(s.at) + "}");
        add(R"({"up":)" + at(s.at) + "}");
        break;
      case Step::Kind::Key:
        add(R"({"key":")" + s.key + "\"" + (s.ctrl ? R"(,"ctrl":true)" : "") + "}");
        break;
      case Step::Kind::Type:
        add(R"({"text":")" + s.text + R"("})");
        break;
      case Step::Kind::Drag:
        add(R"({"move":)" + at(s.at) + "}");
        add(R"({"down":)" + at(s.at) + "}");
        for (int i = 1; i <= kDragSteps; ++i) {
          const float f = static_cast<float>(i) / kDragSteps;
          add(R"({"move":)" + at({s.at[0] + (s.to[0] - s.at[0]) * f, s.at[1] + (s.to[1] - s.at[1]) * f}) +
              "}");
        }
        add(R"({"up":)" + at(s.to) + "}");
        break;
    }
  }
  return R"({"events":[)" + events + "]}";
}

class BatchInputTest : public RealInputWindowTest {
 protected:
  enum class Way { Batch, Hand };

  void send(Way way, const std::vector<Step>& steps) {
    if (way == Way::Batch) {
      (void)editor_->result("ui.input", batch_of(steps));
      return;
    }
    for (const Step& s : steps) {
      switch (s.kind) {
        case Step::Kind::Click:
          hand().click(s.at);
          break;
        case Step::Kind::Key:
          hand().key(s.x_key, Held{.ctrl = s.ctrl});
          break;
        case Step::Kind::Type:
          hand().type(s.text);
          break;
        case Step::Kind::Drag:
          hand().drag(s.at, s.to);
          break;
      }
    }
  }

  // Runs the gesture that `start` sets up (it answers the steps, found
  // where the window shows them then) both ways, and expects `read` to
  // give `want` after each. The batch is answered once the window has
  // acted on all of it, so its result shows at the first question.
  void expect_both_ways(const std::string& what, const std::function<std::vector<Step>()>& start,
                        const std::function<std::string()>& read, const std::string& want) {
    for (Way way : {Way::Batch, Way::Hand}) {
      const char* name = way == Way::Batch ? "batch" : "hand";
      const std::vector<Step> steps = start();
      if (HasFatalFailure()) return;
      ASSERT_NE(read(), want) << what << ", " << name << ": the start already gives the result";
      send(way, steps);
      if (way == Way::Batch) {
        EXPECT_EQ(read(), want) << what << ": the batch was answered before the window acted on it";
      }
      EXPECT_TRUE(wait_until([&] { return read() == want; })) << what << ", " << name << ": " << read();
    }
  }

  // The last node with the role and label (a dialog's, drawn over the
  // panels), once it stands still for a few frames.
  Widget steady_last(std::string_view role, std::string_view label) {
    std::optional<Box> seen;
    int still = 0;
    for (int i = 0; i < kPanelFrames && still < 5; ++i) {
      const std::vector<Box> all = find_all(role, label);
      if (all.empty()) {
        seen.reset();
        still = 0;
        continue;
      }
      still = seen && seen->b == all.back().b ? still + 1 : 0;
      seen = all.back();
    }
    EXPECT_TRUE(seen) << "no " << role << " \"" << label << "\"";
    return Widget{seen.value_or(Box{}).b, {}};
  }

};

// A number field takes the keyboard from a click: typed entries in the
// fields of a layer, an expression over mixed widths, and a scrub of the
// height on its lead.
TEST_F(BatchInputTest, DesignPanelFieldsTakeClicksTypingAndScrubs) {
  struct Entry {
    std::string type, field, text, key, want;
  };
  const Entry entries[] = {
      {"rectangle", "Width", "120", "width", "120.0"},
      {"star", "Count", "7", "pointCount", "7"},
      {"rectangle", "Opacity", "50", "opacity", "0.5"},
      {"line", "Stroke weight", "4", "strokeWeight", "4.0"},
  };
  std::string rect;
  for (const Entry& e : entries) {
    expect_both_ways(
        e.field,
        [&] {
          rect = selected_in_new_file(e.type, 100, 100, 100, 80);
          return entry_steps(wait_steady("button", e.field).centre(), e.text);
        },
        [&] { return prop_text(rect, e.key); }, e.want);
  }

  std::string wide, narrow;
  expect_both_ways(
      "doubled mixed widths",
      [&] {
        wide = selected_in_new_file("rectangle", 100, 100, 100, 80);
        narrow = make("rectangle", 300, 100, 50, 80);
        select({wide, narrow});
        return entry_steps(wait_steady("button", "Width").centre(), "*2");
      },
      [&] { return prop_text(wide, "width") + " " + prop_text(narrow, "width"); }, "200.0 100.0");

  expect_both_ways(
      "scrubbed height",
      [&] {
        rect = selected_in_new_file("rectangle", 100, 100, 100, 80);
        const Widget height = wait_steady("button", "Height");
        const std::array<float, 2> lead{height.bounds[0] - 12, height.centre()[1]};
        return std::vector<Step>{drag_step(lead, {lead[0] + 20, lead[1]})};
      },
      [&] { return prop_text(rect, "height"); }, "100.0");
}

// A layer row: a click selects its layer, F2 opens its name for typing, and
// Enter keeps the typed name.
TEST_F(BatchInputTest, LayerRowsSelectAndRename) {
  std::string lower, upper;
  expect_both_ways(
      "renamed row",
      [&] {
        new_file();
        lower = create(R"({"type":"rectangle","name":"Alpha","x":0,"y":0,"width":40,"height":40})");
        upper = create(R"({"type":"rectangle","name":"Beta","x":100,"y":0,"width":40,"height":40})");
        exec("select.none");
        const Widget row = wait_steady("treeItem", "Alpha");
        return std::vector<Step>{click_step(row.centre()), key_step("F2", "F2"), type_step("Hero"),
                                 key_step("Enter", "Return")};
      },
      [&] {
        return (selection() == "[" + lower + "]" ? std::string("Alpha selected")
                                                 : "selected " + selection()) +
               ", named " + prop_text(lower, "name");
      },
      "Alpha selected, named \"Hero\"");
}

// Names typed where a window asks for them: the variables window's new
// collection, whose name its "+" opens for typing, and a paint style's
// name in the style editor, which Escape keeps as it closes the editor.
TEST_F(BatchInputTest, NamesTypedInTheVariablesWindowAndTheStyleEditor) {
  auto collection_names = [&] {
    std::string out;
    const json::Value all = member(exec("variable.list"), "collections");
    if (!all.is_array()) return std::string("no collections");
    for (const json::Value& c : all.as_array()) out += json::to_string(member(c, "name"));
    return out;
  };
  expect_both_ways(
      "collection name",
      [&] {
        new_file();
        editor_->result("ui.set", R"({"variables":true})");
        return std::vector<Step>{click_step(wait_steady("button", "Create collection").centre()),
                                 key_step("A", "a", true), type_step("Theme"), key_step("Enter", "Return")};
      },
      collection_names, R"("Theme")");
  editor_->result("ui.set", R"({"variables":false})");

  std::string style;
  auto style_name = [&] {
    const json::Value all = member(editor_->result("document.inspect", R"({"depth":0})"), "styles");
    if (!all.is_array() || all.as_array().size() != 1) return json::to_string(all);
    return json::to_string(member(all.as_array()[0], "name"));
  };
  expect_both_ways(
      "style name",
      [&] {
        const std::string rect = selected_in_new_file("rectangle", 100, 100, 80, 60, R"(,"fills":"#FF0000")");
        style = std::string(
            member(exec("style.create", R"({"type":"paint","name":"Brand","from":)" + rect + "}"), "id")
                .if_string()
                .value_or(""));
        exec("style.apply", R"({"ids":[)" + rect + R"(],"style":")" + style + R"(","target":"fill"})");
        hand().move({640, 700});
        hand().click(wait_steady("button", "Styles").centre());
        hand().move(wait_steady("menuItem", "Brand").centre());
        hand().click(wait_steady("button", "Edit style").centre());
        (void)wait_steady("heading", "Edit style");
        return std::vector<Step>{click_step(wait_steady("comboBox", "Name").centre()), key_step("A", "a", true),
                                 type_step("Primary"), key_step("Escape", "Escape")};
      },
      style_name, R"("Primary")");
}

// The Export dialog's bleed field takes a typed length. The dialog keeps
// its print options for the session, so each way types a length the field
// does not hold yet.
TEST_F(BatchInputTest, TheExportDialogsBleedTakesATypedLength) {
  auto bleed = [&] {
    const std::optional<Widget> field = find_in(a11y(), "button", "0 mm");
    return field ? json::to_string(member(field->node, "value")) : std::string("no bleed field");
  };
  std::string typed;
  expect_both_ways(
      "bleed",
      [&] {
        new_file();
        select({make("frame", 40, 40, 200, 100)});
        input(R"({"key":"E","ctrl":true,"shift":true})");
        const Widget field = wait_steady("button", "0 mm");
        typed = bleed() == R"("3 mm")" ? "5" : "3";
        return entry_steps(field.centre(), typed + "mm");
      },
      [&] { return bleed() == "\"" + typed + " mm\"" ? std::string("typed") : bleed(); }, "typed");
}

// A Preferences switch turns its preference on and saves it.
TEST_F(BatchInputTest, APreferencesSwitchTurnsOn) {
  new_file();
  editor_->result("ui.menu.invoke", R"({"id":"app.preferences"})");
  expect_both_ways(
      "keep tool switch",
      [&] {
        exec("pref.keepTool", R"({"on":false})");
        return std::vector<Step>{click_step(steady_last("button", "Keep tool selected after use").centre())};
      },
      [&] { return stored_pref("keep_tool"); }, "true");
}

}  // namespace
}  // namespace sketvane::app
