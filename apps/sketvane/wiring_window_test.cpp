// The real editor program answers every control method with the part of
// the editor that serves it: one row per method and service, each called
// once with valid arguments. A row fails on any "isn't available yet" or
// "needs the desktop app" answer, except the rows of features whose code is
// not in this build, which must refuse with exactly their text. Adding a
// service or a method adds a row.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "sketvane/window_test_support.hpp"
#include "ui/control/control_methods.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

// The ui.inspect key after `path`, read until it shows `want` (each read is a
// frame drawn on request) or a generous number of frames went by.
std::string inspected_until(EditorProcess& e, std::initializer_list<std::string_view> path, std::string_view want) {
  std::string got;
  for (int frame = 0; frame < 300; ++frame) {
    json::Value v = e.result("ui.inspect");
    for (std::string_view key : path) v = member(v, key);
    got = json::to_string(v);
    if (got == want) break;
  }
  return got;
}

bool says_missing(const std::string& text) {
  return text.find("isn't available yet") != std::string::npos ||
         text.find("needs the desktop app") != std::string::npos;
}

// Whether the last frame published an accessibility node with the label
// and the value (any value when none is given).
bool a11y_has(EditorProcess& e, std::string_view label, std::optional<std::string_view> value = std::nullopt) {
  const json::Value tree = member(e.result("ui.inspect"), "a11y");
  if (!tree.is_array()) return false;
  return std::any_of(tree.as_array().begin(), tree.as_array().end(), [&](const json::Value& n) {
    return member(n, "label").if_string() == std::optional<std::string_view>(label) &&
           (!value || member(n, "value").if_string() == value);
  });
}

std::string id_text(const json::Value& v) { return v.kind() == json::Kind::U64 ? std::to_string(v.as_u64()) : "0"; }

// The controls drawn disabled as "Not available yet" are exactly these:
// each label names such a node, and no other node is described so. A
// control whose subsystem has landed leaves the list and its panel.
void expect_unavailable(const json::Value& nodes, std::initializer_list<std::string_view> labels) {
  ASSERT_TRUE(nodes.is_array()) << json::to_string(nodes);
  for (std::string_view label : labels) {
    bool found = false;
    for (const json::Value& n : nodes.as_array()) {
      const json::Value l = member(n, "label");
      if (!l.is_string() || l.as_string() != label) continue;
      found = true;
      EXPECT_EQ(json::to_string(member(n, "disabled")), "true") << json::to_string(n);
      EXPECT_EQ(json::to_string(member(n, "description")), R"("Not available yet")") << json::to_string(n);
    }
    EXPECT_TRUE(found) << "no control " << label << " in " << json::to_string(nodes);
  }
  for (const json::Value& n : nodes.as_array()) {
    if (member(n, "description").if_string() != std::optional<std::string_view>("Not available yet")) continue;
    const json::Value label_value = member(n, "label");
    const std::optional<std::string_view> label = label_value.if_string();
    EXPECT_TRUE(label && std::find(labels.begin(), labels.end(), *label) != labels.end())
        << "drawn as not available, and not listed: " << json::to_string(n);
  }
}

struct Row {
  // What the row shows to be installed.
  std::string service;
  std::string method;
  std::string params;
  // Requests that put the editor into the state the row needs.
  std::function<void(EditorProcess&)> prepare = {};
  // Checks of the result, and of the document through further requests.
  std::function<void(EditorProcess&, const json::Value&)> check = {};
  // For a feature whose code is not in this build: its refusal, exactly.
  std::string not_built = {};
};

using WiringWindowTest = EditorTest;

TEST_F(WiringWindowTest, EveryMethodReachesTheServiceThatServesIt) {
  EditorProcess& c = *editor_;
  c.result("engine.execute", R"({"command":"file.new"})");
  const json::Value made = c.result(
      "engine.execute",
      R"({"command":"node.create","params":{"type":"rectangle","x":40,"y":40,"width":200,"height":100}})");
  const std::string rect = id_text(member(made, "id"));
  const std::string select_rect = R"({"command":"select.set","params":{"ids":[)" + rect + "]}}";
  const fs::path render = scratch_.path / "render.png", shot = scratch_.path / "shot.png";

  const std::vector<Row> rows = {
      {"document inspection",
       "document.inspect",
       "{}",
       {},
       [](EditorProcess&, const json::Value& r) { EXPECT_TRUE(r.is_object()) << json::to_string(r); }},
      {"node reading",
       "node.get",
       R"({"id":)" + rect + "}",
       {},
       [](EditorProcess&, const json::Value& r) {
         EXPECT_EQ(json::to_string(member(r, "type")), R"("RECTANGLE")");
       }},
      {"menu of a command",
       "engine.commands",
       "{}",
       {},
       [](EditorProcess&, const json::Value& r) {
         ASSERT_TRUE(r.is_array());
         std::string menu = "none";
         for (const json::Value& e : r.as_array()) {
           if (member(e, "id").if_string() == std::optional<std::string_view>("file.new")) {
             menu = json::to_string(member(e, "menu"));
           }
         }
         EXPECT_EQ(menu, R"("File")");
       }},
      {"engine commands", "engine.execute", select_rect},
      {"team-server client",
       "engine.execute",
       R"({"command":"collab.peers"})",
       {},
       [](EditorProcess&, const json::Value& r) {
         EXPECT_EQ(json::to_string(member(r, "available")), "true");
       }},
      {"menu items",
       "ui.menu.invoke",
       R"({"id":"select.none"})",
       {},
       [](EditorProcess& e, const json::Value& r) {
         EXPECT_EQ(json::to_string(r), R"({"lastError":null,"ok":true})");
         const json::Value status = member(e.result("ui.inspect"), "status");
         EXPECT_EQ(json::to_string(member(status, "selection")), "[]") << json::to_string(status);
       }},
      {"number keys for opacity", "ui.key", R"({"key":"5"})",
       [&](EditorProcess& e) { e.result("engine.execute", select_rect); },
       [&](EditorProcess& e, const json::Value& r) {
         EXPECT_EQ(json::to_string(r), R"({"opacity":true})");
         EXPECT_EQ(json::to_string(member(e.result("node.get", R"({"id":)" + rect + "}"), "opacity")), "0.5");
       }},
      {"shortcut commands",
       "ui.key",
       R"({"key":"Escape"})",
       {},
       [](EditorProcess&, const json::Value& r) {
         EXPECT_EQ(json::to_string(r), R"({"command":"select.none"})");
       }},
      {"focus and tool state",
       "ui.inspect",
       "{}",
       {},
       [](EditorProcess&, const json::Value& r) {
         const json::Value focus = member(r, "focus");
         EXPECT_EQ(json::to_string(member(focus, "region")), R"("canvas")") << json::to_string(focus);
         EXPECT_TRUE(member(focus, "control").is_string()) << "the focused control's label";
         EXPECT_TRUE(member(member(r, "tool"), "overlay").is_object());
         // The home screen reports its recent and online files, the
         // live-session panels their session (none here).
         EXPECT_TRUE(member(member(r, "homeRecents"), "files").is_array()) << "homeRecents";
         EXPECT_TRUE(member(member(r, "online"), "files").is_array()) << "online";
         EXPECT_EQ(json::to_string(member(member(r, "live"), "state")), R"("off")") << "live";
       }},
      {"colour picker target", "ui.set", R"({"colorPicker":{"fills":true,"index":0}})",
       [&](EditorProcess& e) { e.result("engine.execute", select_rect); },
       [](EditorProcess& e, const json::Value& r) {
         EXPECT_EQ(json::to_string(member(r, "rightTab")), R"("Design")");
         // The picker's window shows the selection's fill.
         for (int i = 0; i < 300 && !a11y_has(e, "Saturation and brightness"); ++i) {}
         EXPECT_TRUE(a11y_has(e, "Saturation and brightness"));
         EXPECT_EQ(json::to_string(member(member(e.result("ui.inspect"), "colorPicker"), "kind")), R"("layerPaint")");
         (void)e.result("ui.set", R"({"colorPicker":null})");
       }},
      {"document pictures",
       "ui.render",
       R"({"path":")" + render.string() + R"("})",
       {},
       [&](EditorProcess&, const json::Value&) { EXPECT_TRUE(fs::exists(render)); }},
      {"window pictures",
       "ui.screenshot",
       R"({"path":")" + shot.string() + R"("})",
       {},
       [&](EditorProcess&, const json::Value&) { EXPECT_TRUE(fs::exists(shot)); }},
      {"typed text", "ui.type", R"({"text":"Hi"})",
       [](EditorProcess& e) {
         const json::Value text = e.result("engine.execute", R"({"command":"node.create","params":{"type":"text"}})");
         e.result("engine.execute",
                  R"({"command":"text.edit.begin","params":{"id":)" + id_text(member(text, "id")) + "}}");
       },
       [](EditorProcess& e, const json::Value& r) {
         EXPECT_EQ(json::to_string(r), R"({"ok":true})");
         e.result("engine.execute", R"({"command":"text.edit.end"})");
       }},
      // The layers panel's services: the search the control protocol sets
      // and the inline rename that "object.rename" without a name asks for.
      {"layer search", "ui.set", R"({"layerFilter":"Rect"})",
       {}, [](EditorProcess& e, const json::Value&) {
         e.result("window.list");
         EXPECT_TRUE(a11y_has(e, "Find layers", "Rect")) << "the search field shows the text";
         e.result("ui.set", R"({"layerFilter":null})");
       }},
      {"inline layer rename", "engine.execute", R"({"command":"object.rename","params":{"ids":[)" + rect + "]}}",
       {}, [](EditorProcess& e, const json::Value&) {
         e.result("window.list");
         e.result("window.list");
         EXPECT_TRUE(a11y_has(e, "Name")) << "the row shows its name field";
         e.result("ui.input", R"({"events":[{"key":"Escape"}]})");
         e.result("window.list");
       }},
      // The Assets panel's libraries view, which "libraries.open" shows.
      {"libraries list", "engine.execute", R"({"command":"libraries.open"})",
       {}, [](EditorProcess& e, const json::Value&) {
         e.result("window.list");
         e.result("window.list");
         EXPECT_TRUE(a11y_has(e, "Back to assets")) << "the libraries view is open";
         e.result("ui.set", R"({"leftTab":"layers"})");
         e.result("window.list");
       }},
      // The main menu's "Publish to server…", which opens the publish
      // dialog; Escape closes it.
      {"publish dialog", "ui.menu.invoke", R"({"id":"collab.publish"})",
       {}, [](EditorProcess& e, const json::Value&) {
         e.result("window.list");
         e.result("window.list");
         EXPECT_TRUE(a11y_has(e, "Server address")) << "the publish dialog is open";
         e.result("ui.input", R"({"events":[{"key":"Escape"}]})");
         e.result("window.list");
         e.result("window.list");
         EXPECT_FALSE(a11y_has(e, "Server address")) << "Escape closes it";
       }},
      {"toolkit input",
       "ui.input",
       R"({"events":[{"move":[700,450]}]})",
       {},
       [](EditorProcess&, const json::Value& r) { EXPECT_EQ(json::to_string(r), R"({"queued":1})"); }},
      {"canvas tools",
       "ui.pointer",
       R"({"x":60,"y":60})",
       [](EditorProcess& e) { e.result("engine.execute", R"({"command":"select.none"})"); },
       [&](EditorProcess&, const json::Value& r) {
         EXPECT_EQ(json::to_string(member(r, "selection")), "[" + rect + "]") << json::to_string(r);
       }},
      {"guide keys",
       "ui.key",
       R"({"key":"ArrowDown"})",
       [](EditorProcess& e) {
         e.result("engine.execute", R"({"command":"select.none"})");
         e.result("engine.execute", R"({"command":"guide.add","params":{"vertical":false,"offset":100}})");
         e.result("engine.execute", R"({"command":"guide.select","params":{"index":0}})");
       },
       [](EditorProcess&, const json::Value& r) { EXPECT_EQ(json::to_string(r), R"({"ok":true})"); }},
      // Comment stepping under the Comment tool; not in this build: a
      // prototype player for the controller buttons.
      {"comment stepping",
       "ui.key",
       R"({"key":"ArrowDown"})",
       [](EditorProcess& e) {
         e.result("engine.execute", R"({"command":"guide.select"})");
         e.result("engine.execute", R"({"command":"tool.set","params":{"tool":"comment"}})");
         e.result("engine.execute", R"({"command":"comment.add","params":{"x":5,"y":5,"text":"step"}})");
       },
       [](EditorProcess& e, const json::Value& r) {
         const json::Value reached = member(r, "comment");
         EXPECT_EQ(reached.kind(), json::Kind::U64) << json::to_string(r);
         e.result("engine.execute", R"({"command":"comment.delete","params":{"id":)" + id_text(reached) + "}}");
       }},
      {"controller buttons",
       "ui.input",
       R"({"events":[{"gamepad":"A"}]})",
       {},
       {},
       "controller buttons go to a prototype that is playing: run proto.present or proto.preview"},
      // Controls of the right panel whose bodies are not in this build
      // would be drawn disabled, described as "Not available yet"; the
      // Share button opens its popover now, so none is.
      {"right panel controls not in this build", "ui.inspect", "{}",
       [rect](EditorProcess& e) {
         // The comment tool of an earlier row shows the comments instead.
         e.result("engine.execute", R"({"command":"tool.set","params":{"tool":"move"}})");
         const json::Value text =
             e.result("engine.execute", R"({"command":"node.create","params":{"type":"text","text":"Hi"}})");
         const json::Value section =
             e.result("engine.execute", R"({"command":"node.create","params":{"type":"section","x":400}})");
         e.result("engine.execute", R"({"command":"select.set","params":{"ids":[)" + rect + "," +
                                        id_text(member(text, "id")) + "," + id_text(member(section, "id")) +
                                        "]}}");
       },
       [](EditorProcess& e, const json::Value& r) {
         expect_unavailable(member(r, "a11y"), {});
         // The page settings draw none of their own.
         e.result("engine.execute", R"({"command":"select.none"})");
         for (int i = 0; i < 300 && !a11y_has(e, "Color profile"); ++i) {}
         expect_unavailable(member(e.result("ui.inspect"), "a11y"), {});
       }},
      // The component section draws an instance's header: its main
      // component's field that swaps it and the actions on it.
      {"instance header", "ui.inspect", "{}",
       [](EditorProcess& e) {
         const json::Value made =
             e.result("engine.execute", R"({"command":"node.create","params":{"type":"component","x":700}})");
         const json::Value instance =
             e.result("engine.execute", R"({"command":"instance.create","params":{"component":)" +
                                            id_text(member(made, "id")) + R"(,"x":900}})");
         e.result("engine.execute",
                  R"({"command":"select.set","params":{"ids":[)" + id_text(member(instance, "id")) + "]}}");
       },
       [](EditorProcess& e, const json::Value&) {
         for (int i = 0; i < 300 && !a11y_has(e, "Swap instance"); ++i) {}
         EXPECT_TRUE(a11y_has(e, "Swap instance")) << "the main component's field";
         EXPECT_TRUE(a11y_has(e, "Reset all changes")) << "the header's actions";
       }},
      // The dialog host: the menu items open About and Preferences, the
      // control key the colour profile dialog; Escape closes them again.
      {"About dialog",
       "ui.menu.invoke",
       R"({"id":"help.about"})",
       {},
       [](EditorProcess& e, const json::Value&) {
         EXPECT_EQ(inspected_until(e, {"dialogs", "about"}, "true"), "true");
         EXPECT_EQ(json::to_string(member(member(e.result("ui.inspect"), "dialogs"), "aboutTab")), "0");
         (void)e.result("ui.input", R"({"events":[{"key":"Escape"}]})");
         EXPECT_EQ(inspected_until(e, {"dialogs", "about"}, "false"), "false");
       }},
      {"Preferences dialog",
       "ui.menu.invoke",
       R"({"id":"app.preferences"})",
       {},
       [](EditorProcess& e, const json::Value&) {
         EXPECT_EQ(inspected_until(e, {"dialogs", "preferences"}, "true"), "true");
         (void)e.result("ui.input", R"({"events":[{"key":"Escape"}]})");
         EXPECT_EQ(inspected_until(e, {"dialogs", "preferences"}, "false"), "false");
       }},
      {"colour profile dialog",
       "ui.set",
       R"({"colorProfileDialog":"displayP3"})",
       {},
       [](EditorProcess& e, const json::Value&) {
         EXPECT_EQ(inspected_until(e, {"colorProfileDialog"}, R"("displayP3")"), R"("displayP3")");
         (void)e.result("ui.input", R"({"events":[{"key":"Escape"}]})");
         EXPECT_EQ(inspected_until(e, {"colorProfileDialog"}, "null"), "null");
       }},
      // The export preview's fold: set through the control protocol and
      // reported back by the next inspection.
      {"export preview flag",
       "ui.set",
       R"({"exportPreview":true})",
       {},
       [](EditorProcess& e, const json::Value& r) {
         EXPECT_EQ(json::to_string(member(r, "exportPreview")), "true");
         EXPECT_EQ(json::to_string(member(e.result("ui.inspect", "{}"), "exportPreview")), "true");
         (void)e.result("ui.set", R"({"exportPreview":false})");
         EXPECT_EQ(json::to_string(member(e.result("ui.inspect", "{}"), "exportPreview")), "false");
       }},
      {"plugins window",
       "ui.set",
       R"({"pluginsWindow":true})",
       {},
       [](EditorProcess& e, const json::Value&) {
         EXPECT_EQ(inspected_until(e, {"dialogs", "plugins"}, "true"), "true");
         for (int i = 0; i < 300 && !a11y_has(e, "Import plugin from manifest…"); ++i) {}
         EXPECT_TRUE(a11y_has(e, "Import plugin from manifest…")) << "the window's body";
         (void)e.result("ui.set", R"({"pluginsWindow":false})");
       }},
      // Last, as a new window holds a new file of its own.
      {"windows",
       "window.new",
       "{}",
       {},
       [](EditorProcess&, const json::Value& r) { EXPECT_EQ(json::to_string(r), R"({"window":1})"); }},
      {"window list",
       "window.list",
       "{}",
       {},
       [](EditorProcess&, const json::Value& r) {
         EXPECT_EQ(r.as_array().size(), 2u) << json::to_string(r);
       }},
      {"window focus",
       "window.focus",
       R"({"id":0})",
       {},
       [](EditorProcess&, const json::Value& r) { EXPECT_EQ(json::to_string(r), R"({"focused":0})"); }},
  };

  std::set<std::string> covered;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.service + ": " + row.method + " " + row.params);
    covered.insert(row.method);
    if (row.prepare) row.prepare(c);
    auto reply = c.call(row.method, row.params);
    ASSERT_TRUE(reply) << reply.error();
    const std::string text = json::to_string(*reply);
    if (!row.not_built.empty()) {
      EXPECT_EQ(json::to_string(member(*reply, "error")), json::to_string(json::Value(row.not_built)));
      continue;
    }
    EXPECT_FALSE(says_missing(text)) << text;
    const json::Value* ok = reply->find("ok");
    ASSERT_TRUE(ok && ok->is_bool() && ok->as_bool()) << text;
    if (row.check) row.check(c, member(*reply, "result"));
  }
  // "app.quit" is the last row: it ends the program, cleanly.
  covered.insert("app.quit");
  const std::optional<int> status = c.quit();
  ASSERT_TRUE(status) << "the editor did not end after app.quit";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << c.log();
  for (std::string_view method : ui::control::control_method_names()) {
    EXPECT_TRUE(covered.contains(std::string(method))) << "no row for " << method;
  }
}

}  // namespace
}  // namespace sketvane::app
