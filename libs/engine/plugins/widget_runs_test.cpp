// Canvas widgets through the dispatcher: inserting, clicking, listing and
// the player's click, with scripted widget plugins in place of modules;
// beside them the drawing turned into layers, the state reader, the widget
// lookup and the click-target hit test.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/base64.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "engine/canvas/hit_testing.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/undo.hpp"
#include "engine/plugins/plugin_host_test_support.hpp"
#include "render/image/image_test_support.hpp"

namespace sketvane::engine {
namespace {

namespace json = base::json;
using json::Value;
using testing::call_ok;
using testing::import_script;
using testing::parse;
using testing::result_text;

// A widget plugin's manifest.
Value widget_manifest(std::string_view id, bool widget = true) {
  // The doubled braces are fmt's escapes for single ones. The name becomes "W counter" for the id
  // counter, which is the undo title the tests expect. The allowed commands cover what the scripts
  // call: node.create and edit.delete.
  return parse(fmt::format(R"({{"id":"{}","name":"W {}","main":"plugin.wasm","api":3,"widget":{},)"
                           R"("permissions":{{"access":"write","commands":["node.*","select.*","edit.*"]}}}})",
                           id, id, widget ? "true" : "false"));
}

// Answers with a text for other kinds of paint too, so a mismatch shows up in the assertion
// instead of ending the test.
std::string solid_hex(const doc::Paint& paint) {
  const auto* solid = std::get_if<doc::SolidPaint>(&paint.kind);
  return solid ? solid->color.to_hex() : "not solid";
}

// Sends the drawing through check_widget, so scripts hand back a checked widget. A drawing that
// doesn't pass marks the test failed and comes back without a widget.
RunOutput drawn(std::string_view drawing, std::string output = "") {
  RunOutput o;
  auto checked = check_widget(drawing);
  EXPECT_TRUE(checked.has_value()) << drawing << ": " << (checked ? "" : checked.error());
  if (checked) o.widget = std::move(*checked);
  o.output = std::move(output);
  return o;
}

// The counter: a "+" target whose clicks count up in the state, the count
// written in a text beside it; each click also leaves a setting.
std::expected<RunOutput, PluginError> counter(PluginHost& host, const std::string& input) {
  // Keeps nothing between runs: the count comes in with the widget's state and goes out with the
  // drawing. An insertion finds no count and a null event, so it draws 0; a click on "plus" with a
  // count of 1 draws 2.
  const Value in = parse(input);
  const Value* widget = in.find("widget");
  std::uint64_t count = 0;
  if (const Value* c = widget->find("state")->find("count")) count = c->as_u64();
  const Value* event = widget->find("event");
  if (!event->is_null() && event->find("target")->as_string() == "plus") ++count;
  // Something done beside the document, by which the player's test can see that it never reaches
  // the real engine.
  if (!event->is_null()) { EXPECT_EQ(host.host_setting_set("clicked", "true"), std::nullopt); }
  // Two layers share the target "plus", yet the tests expect the list of targets to be plus, dot,
  // with each name once. The output is the count as text and shows up as a number in the command's
  // result.
  return drawn(fmt::format(R"({{"root":{{"width":120,"height":60,"fill":"#ffffff","layout":null,"children":[)"
                           R"({{"type":"rectangle","name":"Plus","target":"plus","x":10,"y":10,"width":40,"height":40,)"
                           R"("fill":"#00ff00","children":[]}},)"
                           R"({{"type":"text","text":"{}","x":60,"y":20,"target":"plus"}},)"
                           R"({{"type":"ellipse","target":"dot","x":100,"y":5,"width":10,"height":10}}]}},)"
                           R"("state":{{"count":{}}}}})",
                           count, count),
               fmt::format("{}", count));
}

// An engine with one open document whose plugin modules are replaced by the C++ functions below,
// looked up by name. Each test gets a fresh engine, sandbox and `drawing`.
class Widgets : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& s = sandbox->scripts;
    s["counter"] = counter;
    // Hands back no drawing: an insertion must fail on it, while a click must leave the widget
    // alone.
    s["blank"] = [](PluginHost&, const std::string&) -> std::expected<RunOutput, PluginError> { return RunOutput{}; };
    // Draws normally when inserted. When clicked it deletes its own widget and still hands back a
    // drawing, so the redraw finds no frame to draw into.
    s["deleter"] = [](PluginHost& h, const std::string& input) -> std::expected<RunOutput, PluginError> {
      const Value in = parse(input);
      const Value* widget = in.find("widget");
      if (!widget->find("event")->is_null())
        call_ok(h, "edit.delete", fmt::format(R"({{"ids":[{}]}})", widget->find("id")->as_u64()));
      return drawn(R"({"root":{"children":[{"type":"rectangle","target":"go"}]}})");
    };
    // Asks for a panel along with its drawing; the run has to drop that request.
    s["panel"] = [](PluginHost&, const std::string&) -> std::expected<RunOutput, PluginError> {
      RunOutput o = drawn(R"({"root":{}})");
      o.panel = PanelShown{Panel{.title = "Widget panel", .controls = {}}};
      return o;
    };
    // Reads the fixture's `drawing` at the time of the run, so a test picks what is drawn by
    // setting that field before its command.
    s["drawing"] = [this](PluginHost&, const std::string&) -> std::expected<RunOutput, PluginError> {
      return drawn(drawing);
    };
    // Creates a layer before it crashes, so its refusal passes only if the fence takes that layer
    // away again.
    s["trap"] = [](PluginHost& h, const std::string&) -> std::expected<RunOutput, PluginError> {
      call_ok(h, "node.create", R"({"type":"rectangle","name":"Lost"})");
      return std::unexpected(PluginError{PluginError::Crashed{"unreachable"}});
    };
    for (const char* name : {"counter", "blank", "deleter", "panel", "drawing", "trap"})
      import_script(engine, widget_manifest(name), name);
    // Shares the blank script but declares no widget, so it has to be refused by its manifest
    // before any script runs.
    import_script(engine, widget_manifest("plain", false), "blank");
    // A centre away from the origin with different coordinates, so that swapped or ignored axes
    // give wrong positions.
    engine.tabs[0].view.center_x = 500;
    engine.tabs[0].view.center_y = 300;
  }

  // Goes through the command dispatcher, so the tests cover the arguments and errors a caller of
  // the commands meets.
  CommandResult run(std::string_view id, std::string_view args) { return execute_command(engine, id, parse(args)); }
  Value ok(std::string_view id, std::string_view args) {
    auto r = run(id, args);
    // The streamed text is evaluated only when the expectation fails, so error() isn't called on a
    // result that has none.
    EXPECT_TRUE(r.has_value()) << id << " " << args << ": " << r.error().to_string();
    return r ? *r : Value();
  }
  std::string error(std::string_view id, std::string_view args) {
    auto r = run(id, args);
    EXPECT_FALSE(r.has_value()) << id << " " << args;
    return r ? "" : r.error().to_string();
  }
  // `extra` is pasted in right after the plugin's value, so it has to be empty or start with a
  // comma, as in `,"x":20`.
  NodeId insert(std::string_view plugin, std::string_view extra = "") {
    return ok("widget.insert", fmt::format(R"({{"plugin":"{}"{}}})", plugin, extra)).find("id")->as_u64();
  }
  const doc::Document& doc() const { return *engine.tabs[0].document; }
  // The id must exist, as the lookup is dereferenced unchecked; tests that expect a layer to be
  // gone ask doc().node instead.
  const doc::Node& node(NodeId id) const { return *doc().node(id); }
  std::vector<NodeId> children(NodeId id) const {
    return {node(id).children.begin(), node(id).children.end()};
  }
  std::string state(NodeId id) const { return json::to_string(read_widget_state(doc(), id)); }

  std::string drawing;
  // Must stay above `engine`: members are initialised in the order they are declared, and the
  // engine's services take this sandbox.
  std::shared_ptr<testing::ScriptedSandbox> sandbox = std::make_shared<testing::ScriptedSandbox>();
  Engine engine = Engine::from_document(default_document("Doc"), testing::scripted_services(sandbox));
};

TEST_F(Widgets, AnInsertionIsPlacedSelectedAndOneUndoStep) {
  // The view's centre is (500, 300); the counter draws itself 120 by 60.
  const struct {
    // The rows differ in which coordinates are given. With none, the drawing is centred: 500 - 120
    // / 2 = 440 and 300 - 60 / 2 = 270. With one, the other is the plain centre, not shifted by
    // half the size. Null counts as not given, and the text "12px" reads as 12.
    std::string extra;
    double x, y;
  } cases[] = {
      {"", 440, 270},
      {R"(,"x":20)", 20, 300},
      {R"(,"y":-40.5)", 500, -40.5},
      {R"(,"x":5,"y":7)", 5, 7},
      {R"(,"x":20000000)", 20000000, 300},
      {R"(,"x":null,"y":null)", 440, 270},
      {R"(,"x":"12px")", 12, 300},
  };
  for (const auto& c : cases) {
    // Counted anew for each row, because the widgets and undo steps of earlier rows stay.
    const std::size_t steps = engine.tabs[0].undo.size();
    const Value result = ok("widget.insert", R"({"plugin":"counter")" + c.extra + "}");
    const NodeId id = result.find("id")->as_u64();
    // Compares the whole result, so a key added to widget_result_json has to be added here too. No
    // host calls are counted, since the counter runs no commands.
    EXPECT_EQ(json::to_string(result),
              fmt::format(R"({{"calls":0,"fuel":0,"id":{},"logs":[],"output":0,"plugin":"counter",)"
                          R"("state":{{"count":0}},"targets":["plus","dot"]}})",
                          id))
        << c.extra;
    const doc::Node& frame = node(id);
    EXPECT_EQ(frame.name, "W counter");
    EXPECT_EQ(frame.transform.e, c.x) << c.extra;
    EXPECT_EQ(frame.transform.f, c.y) << c.extra;
    EXPECT_FALSE(frame.locked);
    EXPECT_EQ(engine.tabs[0].selection, std::vector<NodeId>{id});
    // Creating the frame, drawing it and centring it have to come out as a single step. This is an
    // ASSERT because back() below needs a step to exist.
    ASSERT_EQ(engine.tabs[0].undo.size(), steps + 1) << c.extra;
    EXPECT_EQ(engine.tabs[0].undo.back().title, "W counter");
  }
  // Takes away only the last of the seven insertions, so the list must still name a counter.
  ok("edit.undo", "{}");
  EXPECT_EQ(json::to_string(ok("widget.list", "{}")).find("\"plugin\":\"counter\"") != std::string::npos, true);
  // Starts at 1 because one undo is already done; six more take back the remaining insertions and
  // the list is empty.
  for (std::size_t i = 1; i < std::size(cases); ++i) ok("edit.undo", "{}");
  EXPECT_EQ(json::to_string(ok("widget.list", "{}")), R"({"widgets":[]})");
}

// The rows share one engine and one document, so a refusal that left something behind would also
// upset the rows after it.
TEST_F(Widgets, RefusedInsertionsAndClicksLeaveTheDocumentAsItWas) {
  const NodeId widget = insert("counter");
  // A layer inside the widget: clicking "minus" through it must complain about the target, which
  // shows that the layer was traced to its widget first.
  const NodeId inner = children(widget).front();
  // A layer outside any widget, for the refusal that names its id.
  const NodeId lone = ok("node.create", R"({"type":"rectangle"})").find("id")->as_u64();
  ok("select.none", "{}");
  // Taken after the setup commands, so the comparisons cover only the refused ones.
  const DocHandle before = engine.tabs[0].document;
  const std::size_t steps = engine.tabs[0].undo.size();
  const std::string w = std::to_string(widget);
  const struct {
    // The texts are compared whole. The rows cover missing and wrongly typed arguments, unknown
    // and unsuitable plugins, a script that crashes midway, and coordinates out of range. An id
    // written with ".0" is refused even though its value is whole, and so is a negative one. The
    // crash is reported under the plugin's name, without a command in front.
    std::string command, args, error;
  } cases[] = {
      {"widget.insert", "{}", "invalid parameters for `widget.insert`: `plugin` required (a widget plugin's id; see plugin.list)"},
      {"widget.insert", R"({"plugin":{"id":"counter"}})", "invalid parameters for `widget.insert`: `plugin` required (a widget plugin's id; see plugin.list)"},
      {"widget.insert", R"({"plugin":"nope"})", "invalid parameters for `widget.insert`: no plugin `nope` is installed"},
      {"widget.insert", R"({"plugin":"plain"})", "invalid parameters for `widget.insert`: W plain doesn't draw a widget"},
      {"widget.insert", R"({"plugin":"blank"})", "invalid parameters for `widget.insert`: W blank drew no widget"},
      {"widget.insert", R"({"plugin":"trap"})", "W trap: the plugin crashed: unreachable"},
      {"widget.insert", R"({"plugin":"counter","x":1e308})", "invalid parameters for `widget.insert`: `x` out of range"},
      {"widget.insert", R"({"plugin":"counter","x":5,"y":-1e9})", "invalid parameters for `widget.insert`: `y` out of range"},
      {"widget.insert", R"({"plugin":"counter","x":"left"})", "invalid parameters for `widget.insert`: `x` must be a number"},
      {"widget.insert", R"({"plugin":"counter","y":[1]})", "invalid parameters for `widget.insert`: `y` must be a number"},
      {"widget.click", R"({"target":"plus"})", "invalid parameters for `widget.click`: `id` required (a widget, or a layer in one)"},
      {"widget.click", R"({"id":)" + w + R"(.0,"target":"plus"})", "invalid parameters for `widget.click`: `id` required (a widget, or a layer in one)"},
      {"widget.click", R"({"id":-1,"target":"plus"})", "invalid parameters for `widget.click`: `id` required (a widget, or a layer in one)"},
      {"widget.click", R"({"id":)" + w + "}", "invalid parameters for `widget.click`: `target` required (see widget.list)"},
      {"widget.click", R"({"id":)" + std::to_string(lone) + R"(,"target":"plus"})",
       "invalid parameters for `widget.click`: " + std::to_string(lone) + " isn't a widget or inside one"},
      {"widget.click", R"({"id":)" + std::to_string(inner) + R"(,"target":"minus"})",
       "invalid parameters for `widget.click`: the widget has no `minus` to click (it has: plus, dot)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error(c.command, c.args), c.error) << c.args;
    EXPECT_TRUE(engine.tabs[0].document.same_record(before)) << c.args;
    EXPECT_EQ(engine.tabs[0].undo.size(), steps) << c.args;
  }
  // A widget whose plugin is gone cannot be clicked, and nothing changes.
  ok("plugin.remove", R"({"id":"counter"})");
  // A fresh handle, so that only the click is measured and not the removal before it.
  const DocHandle kept = engine.tabs[0].document;
  EXPECT_EQ(error("widget.click", R"({"id":)" + w + R"(,"target":"plus"})"),
            "invalid parameters for `widget.click`: no plugin `counter` is installed");
  EXPECT_TRUE(engine.tabs[0].document.same_record(kept));
}

// Separates what belongs to the user from what belongs to the plugin: position, rotation, name and
// effects of the frame survive a redraw, while its fill, strokes and inner layers come from the
// drawing.
TEST_F(Widgets, ClicksRedrawWithNewLayersAndKeepTheUsersFrameEdits) {
  const NodeId widget = insert("counter", R"(,"x":0,"y":0)");
  // Sets both kinds of property at once. The red fill has to give way to the drawing's white and
  // the blue stroke has to go, since the drawing has none; the rest must stay.
  ok("node.set", fmt::format(R"({{"ids":[{}],"x":30,"y":40,"rotation":15,"name":"Mine","fill":"#FF0000",)"
                             R"("stroke":"#0000FF","effects":[{{"type":"dropShadow"}}]}})",
                             widget));
  // The whole transform is kept for the comparison, so a lost rotation is noticed as well as a
  // lost position.
  const geom::Transform moved = node(widget).transform;
  const std::vector<NodeId> first = children(widget);
  // Drawn layers are locked, yet the click below still reaches the widget through one of them.
  for (NodeId id : first) EXPECT_TRUE(node(id).locked);
  EXPECT_TRUE(doc().node(first.front())->rare().plugin_data.contains("sketvane.widget.target"));

  // A locked layer of the widget clicks the widget, by number or id text.
  const Value once = ok("widget.click", fmt::format(R"({{"id":{},"target":"plus"}})", first.front()));
  // The result names the widget's frame, not the layer that was clicked.
  EXPECT_EQ(once.find("id")->as_u64(), widget);
  EXPECT_EQ(json::to_string(*once.find("state")), R"({"count":1})");
  // The same node given as the text "0:" and its number, which must be accepted like the plain
  // number.
  ok("widget.click", fmt::format(R"({{"id":"0:{}","target":"plus"}})", widget));
  EXPECT_EQ(state(widget), R"({"count":2})");
  // "dot" is a real target that the counter doesn't count, so the widget is redrawn and stays at
  // 2.
  ok("widget.click", fmt::format(R"({{"id":{},"target":"dot"}})", widget));
  EXPECT_EQ(state(widget), R"({"count":2})");

  // Even the click that left the count alone has replaced the layers: as many as before, all with
  // new ids, and the old nodes gone from the document.
  const std::vector<NodeId> now = children(widget);
  ASSERT_EQ(now.size(), first.size());
  for (std::size_t i = 0; i < now.size(); ++i) {
    EXPECT_NE(now[i], first[i]);
    EXPECT_EQ(doc().node(first[i]), nullptr);
  }
  const doc::Node& frame = node(widget);
  EXPECT_EQ(frame.transform, moved);
  EXPECT_EQ(frame.name, "Mine");
  EXPECT_EQ(frame.cold().effects.size(), 1u);
  ASSERT_EQ(frame.fills.size(), 1u);
  EXPECT_EQ(solid_hex(frame.fills.front()), "#FFFFFF");
  EXPECT_TRUE(frame.strokes.empty());
  EXPECT_EQ(engine.tabs[0].undo.back().title, "W counter");
  // The first undo takes back the click on "dot", which leaves 2; the second takes back the second
  // click on "plus", which leaves 1.
  ok("edit.undo", "{}");
  ok("edit.undo", "{}");
  EXPECT_EQ(state(widget), R"({"count":1})");
}

TEST_F(Widgets, ClicksThatDeleteTheWidgetOrDrawNothing) {
  const NodeId gone = insert("deleter");
  // Taken with the widget in place, so the check after the click also proves that the deleted
  // widget came back.
  const DocHandle before = engine.tabs[0].document;
  const std::size_t steps = engine.tabs[0].undo.size();
  // The error names widget.render because it arises in the redraw, after the plugin's deletion has
  // gone through; the fence then undoes that deletion.
  EXPECT_EQ(error("widget.click", fmt::format(R"({{"id":{},"target":"go"}})", gone)),
            "invalid parameters for `widget.render`: the widget was removed while its plugin ran");
  EXPECT_TRUE(engine.tabs[0].document.same_record(before));
  EXPECT_EQ(engine.tabs[0].undo.size(), steps);

  // A click whose plugin hands no drawing leaves the widget as it was.
  const NodeId widget = insert("counter");
  const std::vector<NodeId> layers = children(widget);
  // Hands the frame to the blank plugin while the counter's layers and state stay. "plus" is
  // therefore still a valid target, but the click now runs the script that draws nothing.
  ok("node.set", fmt::format(R"({{"ids":[{}],"pluginData":{{"sketvane.widget":"blank"}}}})", widget));
  ok("widget.click", fmt::format(R"({{"id":{},"target":"plus"}})", widget));
  EXPECT_EQ(children(widget), layers);
  EXPECT_EQ(state(widget), R"({"count":0})");
}

// The script does hand back a shown panel, so a null here means run_widget has replaced it with
// "unchanged".
TEST_F(Widgets, AWidgetRunShowsNoPanel) {
  insert("panel");
  EXPECT_EQ(json::to_string(ok("plugin.ui", "{}")), "null");
}

TEST_F(Widgets, TheListNamesEveryWidgetFrameWithItsPage) {
  const NodeId a = insert("counter");
  // Puts the second widget on another page that is then shown, so the first one is listed only if
  // the search covers all pages.
  const NodeId page2 = ok("page.add", R"({"name":"Second"})").find("id")->as_u64();
  ok("page.select", fmt::format(R"({{"id":{}}})", page2));
  const NodeId b = insert("counter");
  // Gives the second widget a count of 1, so the two entries differ in their state as well.
  ok("widget.click", fmt::format(R"({{"id":{},"target":"plus"}})", b));
  // A rectangle with the key is no widget; a frame with it and no state is.
  doc::Document& d = engine.tabs[0].document.make_mut();
  // These layers are marked directly on the document, with no plugin run, to get frames and
  // rectangles that an insertion wouldn't make.
  const NodeId rect = *doc::insert_new_node(d, page2, doc::NodeKind::of_type(doc::NodeType::Rectangle), "R", 0, 0, 5, 5);
  d.get_node_mut(rect)->rare_mut().plugin_data["sketvane.widget"] = "counter";
  const NodeId bare = *doc::insert_new_node(d, page2, doc::NodeKind::of_type(doc::NodeType::Frame), "F", 0, 0, 5, 5);
  d.get_node_mut(bare)->rare_mut().plugin_data["sketvane.widget"] = "x";
  // The rectangle is missing from the expected list although it has the key. The bare frame is in
  // it with an empty state and no targets, although no plugin "x" is installed, since listing
  // looks only at the document.
  EXPECT_EQ(json::to_string(ok("widget.list", "{}")),
            fmt::format(R"({{"widgets":[{{"id":{},"name":"W counter","page":1,"plugin":"counter","state":{{"count":0}},)"
                        R"("targets":["plus","dot"]}},{{"id":{},"name":"W counter","page":{},"plugin":"counter",)"
                        R"("state":{{"count":1}},"targets":["plus","dot"]}},{{"id":{},"name":"F","page":{},"plugin":"x",)"
                        R"("state":{{}},"targets":[]}}]}})",
                        a, b, page2, bare, page2));
  // A frame whose parent chain ends without a page has none.
  d.get_node_mut(bare)->parent = std::nullopt;
  // Asks widget_entry directly for the frame whose parent was just cut: the climb ends at the
  // frame itself and the page comes out as null.
  EXPECT_EQ(json::to_string(*widget_entry(d, bare)->find("page")), "null");
}

TEST_F(Widgets, ThePlayersClickChangesOnlyItsCopy) {
  const NodeId widget = insert("counter");
  const DocHandle before = engine.tabs[0].document;
  const std::size_t steps = engine.tabs[0].undo.size();
  // The document is passed by value, so the click works on a copy of what the handle holds.
  auto clicked = widget_click_from_player(engine, *before, widget, "plus");
  ASSERT_TRUE(clicked.has_value()) << clicked.error().to_string();
  EXPECT_EQ(json::to_string(read_widget_state(*clicked, widget)), R"({"count":1})");
  // Continues from the copy that came back, which already has the count at 1. Starting from
  // `before` again would give 1 once more.
  auto twice = widget_click_from_player(engine, *clicked, widget, "plus");
  ASSERT_TRUE(twice.has_value());
  EXPECT_EQ(json::to_string(read_widget_state(*twice, widget)), R"({"count":2})");
  // The played document, its undo steps, the tabs and the plugin settings of the real engine must
  // all be as they were, although the counter stored a setting on each click.
  EXPECT_TRUE(engine.tabs[0].document.same_record(before));
  EXPECT_EQ(engine.tabs[0].undo.size(), steps);
  EXPECT_EQ(engine.tabs.size(), 1u);
  EXPECT_TRUE(engine.prefs.plugin_settings.empty()) << "the setting stays in the scratch engine";

  ok("plugin.remove", R"({"id":"counter"})");
  // The installed plugins are copied over on every click, so a removal in the real engine counts
  // from the next click on, even for a document drawn earlier.
  auto refused = widget_click_from_player(engine, *before, widget, "plus");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().to_string(), "invalid parameters for `widget.click`: no plugin `counter` is installed");
}

// ---- the drawing as layers

TEST_F(Widgets, DrawingsBecomeLayersThroughTheLayerRules) {
  // Makes a Base64 picture of the given size with every byte of its pixels at 200, four bytes to a
  // pixel; for 4096 by 10 that is 163,840 bytes before encoding. Only the size matters to the
  // rows.
  const auto png = [](std::uint32_t w, std::uint32_t h) {
    const std::vector<std::uint8_t> bytes = render::testing::encode_png(w, h, std::vector<std::uint8_t>(w * h * 4, 200));
    return base::base64_encode(bytes);
  };
  // A row has either a check, run on the frame once the insertion has worked, or an empty check
  // and an error. The error is compared as a beginning only, so a row can leave out the detail
  // that follows it.
  const struct {
    std::string what, drawing;
    std::function<void(const doc::Document&, const doc::Node& frame)> check;
    std::string error = "";
  } cases[] = {
      {"an empty root", R"({"root":{}})",
       [](const doc::Document&, const doc::Node& f) {
         // A root that gives nothing leaves a bare frame: no fill, stroke, layout or layers.
         EXPECT_TRUE(f.fills.empty());
         EXPECT_TRUE(f.strokes.empty());
         EXPECT_FALSE(f.layout.has_value());
         EXPECT_TRUE(f.children.empty());
       }},
      {"layers without fills or sizes", R"({"root":{"children":[{"type":"rectangle"},{"type":"ellipse"},{}]}})",
       [](const doc::Document& d, const doc::Node& f) {
         // Layers with no size get 100 by 100, no fill, and a name after their type. The empty
         // object has no type and becomes a frame.
         ASSERT_EQ(f.children.size(), 3u);
         for (NodeId id : f.children) {
           const doc::Node& n = *d.node(id);
           EXPECT_TRUE(n.fills.empty()) << n.name;
           EXPECT_EQ(n.width, 100);
           EXPECT_EQ(n.height, 100);
           EXPECT_TRUE(n.locked);
         }
         EXPECT_EQ(d.node(f.children[0])->name, "Rectangle");
         EXPECT_EQ(d.node(f.children[1])->name, "Ellipse");
         EXPECT_EQ(d.node(f.children[2])->name, "Frame");
       }},
      {"a hugging and a fixed layout",
       R"({"root":{"children":[{"layout":"horizontal","padding":5,"children":[{"type":"rectangle","width":30,"height":20}]},)"
       R"({"layout":"vertical","width":200,"align":null,"children":[{"type":"rectangle","width":30,"height":20}]}]}})",
       [](const doc::Document& d, const doc::Node& f) {
         // Without a size of its own, a frame with a layout fits its content: 30 + 2 * 5 = 40 wide
         // and 20 + 2 * 5 = 30 high.
         const doc::Node& hug = *d.node(f.children[0]);
         EXPECT_EQ(hug.width, 40);
         EXPECT_EQ(hug.height, 30);
         // A given width wins over fitting: it stays 200 although the only child is 30 wide. The
         // null `align` in this drawing has to pass as if it were absent.
         const doc::Node& fixed = *d.node(f.children[1]);
         EXPECT_EQ(fixed.width, 200);
         ASSERT_TRUE(fixed.layout.has_value());
       }},
      {"texts with and without width",
       R"({"root":{"children":[{"type":"text","text":"Hi","fill":"#FF0000"},{"type":"text","text":"Wide","width":150,"color":"#00FF00","bold":true,"size":20}]}})",
       [](const doc::Document& d, const doc::Node& f) {
         // A width decides how a text grows: without one it follows its content both ways, with
         // one it keeps the 150 and grows in height only. The colour is taken from `color`, so the
         // first text, which gives just `fill`, comes out black.
         const doc::Node& free = *d.node(f.children[0]);
         const doc::Node& wide = *d.node(f.children[1]);
         EXPECT_EQ(free.as<doc::NodeKind::Text>()->auto_resize, doc::TextAutoResize::WidthAndHeight);
         EXPECT_EQ(wide.as<doc::NodeKind::Text>()->auto_resize, doc::TextAutoResize::Height);
         EXPECT_EQ(wide.width, 150);
         ASSERT_EQ(free.fills.size(), 1u);
         EXPECT_EQ(solid_hex(free.fills.front()), "#000000");
         EXPECT_EQ(solid_hex(wide.fills.front()), "#00FF00");
       }},
      {"an image takes the picture's size", R"({"root":{"children":[{"type":"image","data":" )" + png(4096, 10) + R"( "}]}})",
       [](const doc::Document& d, const doc::Node& f) {
         // The spaces around the Base64 text in this row must be tolerated. 4096 is the largest
         // side that is let through; the next row is one pixel wider and is refused.
         const doc::Node& image = *d.node(f.children[0]);
         EXPECT_EQ(image.width, 4096);
         EXPECT_EQ(image.height, 10);
         ASSERT_EQ(image.fills.size(), 1u);
         EXPECT_TRUE(std::holds_alternative<doc::ImagePaint>(image.fills.front().kind));
         // The rows share one document, so this counts the pictures of every row so far; a row
         // with an image placed above this one would change the number.
         EXPECT_EQ(d.images.size(), 1u);
       }},
      {"a picture too wide", R"({"root":{"children":[{"type":"image","data":")" + png(4097, 10) + R"("}]}})", nullptr,
       "invalid parameters for `widget.render`: an image is larger than 4096 pixels on a side"},
      {"no Base64", R"({"root":{"children":[{"type":"image","data":"abc"}]}})", nullptr,
       "invalid parameters for `widget.render`: an image's `data`: "},
      {"no picture", R"({"root":{"children":[{"type":"image","data":"aGVsbG8gd29ybGQ="}]}})", nullptr,
       "invalid parameters for `widget.render`: "},
      {"a picture cut short", R"({"root":{"children":[{"type":"image","data":")" + png(8, 8).substr(0, 80) + R"("}]}})",
       nullptr, "invalid parameters for `widget.render`: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Sets what the "drawing" script hands out during the insertion below.
    drawing = c.drawing;
    auto r = run("widget.insert", R"({"plugin":"drawing","x":0,"y":0})");
    // A row without a check expects a refusal, and calling its empty function would throw, so the
    // loop moves on before reaching that call.
    if (!c.check) {
      ASSERT_FALSE(r.has_value());
      EXPECT_TRUE(r.error().to_string().starts_with(c.error)) << r.error().to_string();
      continue;
    }
    ASSERT_TRUE(r.has_value()) << r.error().to_string();
    c.check(doc(), node(r->find("id")->as_u64()));
  }
}

TEST_F(Widgets, ARedrawKeepsTheNameAndStateItIsNotGiven) {
  // Starts with one stroke and a stored state, so the redraws below have something to keep or to
  // drop.
  drawing = R"({"root":{"stroke":"#112233"},"state":{"a":1}})";
  const NodeId widget = insert("drawing");
  EXPECT_EQ(node(widget).strokes.size(), 1u);
  const struct {
    // Each row builds on the one before. The name is trimmed, and an empty or absent one keeps
    // "Named". An absent state keeps the stored one, while an empty object replaces it. Strokes
    // are never carried over: the counts go 0, 1, 0, following each drawing.
    std::string drawing, name, state;
    std::size_t strokes;
  } redraws[] = {
      {R"({"root":{"name":"  Named  "}})", "Named", R"({"a":1})", 0},
      {R"({"root":{"name":"","stroke":"#000"}})", "Named", R"({"a":1})", 1},
      {R"({"root":{},"state":{}})", "Named", "{}", 0},
  };
  for (const auto& r : redraws) {
    drawing = r.drawing;
    // Draws straight into the document with render_widget_layers, so only the redraw rules are
    // tested, without a plugin run or a fence.
    doc::Document& d = engine.tabs[0].document.make_mut();
    auto checked = check_widget(r.drawing);
    ASSERT_TRUE(checked.has_value());
    ASSERT_TRUE(render_widget_layers(d, widget, "drawing", *checked, engine.services().commit).has_value());
    EXPECT_EQ(node(widget).name, r.name) << r.drawing;
    EXPECT_EQ(state(widget), r.state) << r.drawing;
    EXPECT_EQ(node(widget).strokes.size(), r.strokes) << r.drawing;
  }
  doc::Document& d = engine.tabs[0].document.make_mut();
  auto any = check_widget(R"({"root":{}})");
  // The frame is marked for "drawing", so a redraw in the name of another plugin has to be
  // refused.
  EXPECT_EQ(render_widget_layers(d, widget, "other", *any, {}).error().to_string(),
            "invalid parameters for `widget.render`: the layer is no longer this plugin's widget");
}

// ---- lookups

TEST(WidgetLookups, StatesReadAsObjectsOrNothing) {
  doc::Document d;
  const NodeId f = *doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Frame), "W", 0, 0, 10, 10);
  // The text around the value, {"k":""}, takes 8 characters, so filling up with the limit less 8
  // gives a state of exactly the limit.
  const std::string padded = R"({"k":")" + std::string(kWidgetStateMaxBytes - 8, 'x') + R"("})";
  ASSERT_EQ(padded.size(), kWidgetStateMaxBytes);
  // Valid JSON that is no object, JSON cut short, and a state one byte over the limit all read as
  // {}. The last is still valid JSON, as a trailing space is allowed, so only its size can be the
  // reason.
  const std::pair<std::string, std::string> cases[] = {
      {"[]", "{}"}, {"42", "{}"}, {"{", "{}"}, {R"({"n":3})", R"({"n":3})"}, {padded + " ", "{}"},
  };
  for (const auto& [stored, read] : cases) {
    d.get_node_mut(f)->rare_mut().plugin_data["sketvane.widget.state"] = stored;
    EXPECT_EQ(json::to_string(read_widget_state(d, f)), read) << stored.substr(0, 20);
  }
  // The same text without the extra space sits right on the limit and must be read in full.
  d.get_node_mut(f)->rare_mut().plugin_data["sketvane.widget.state"] = padded;
  EXPECT_EQ(read_widget_state(d, f).find("k")->as_string().size(), kWidgetStateMaxBytes - 8);
  // No layer has this id; the reader answers with an empty object instead of failing.
  EXPECT_EQ(json::to_string(read_widget_state(d, 999)), "{}");
}

TEST(WidgetLookups, TheNearestWidgetFrameOwnsALayerAndTheInnermostTargetWins) {
  doc::Document d;
  // Positions are relative to the parent: `inner`, at (100, 100) in a frame that is itself at
  // (100, 100), lies at (200, 200) on the canvas.
  const auto add = [&](doc::NodeType type, NodeId parent, double x, double y, double w, double h) {
    return *doc::insert_new_node(d, parent, doc::NodeKind::of_type(type), "L", x, y, w, h);
  };
  const auto mark = [&](NodeId id, std::string_view key, std::string_view value) {
    d.get_node_mut(id)->rare_mut().plugin_data[std::string(key)] = std::string(value);
  };
  const NodeId outer = add(doc::NodeType::Frame, 1, 100, 100, 200, 200);
  const NodeId marked_rect = add(doc::NodeType::Rectangle, outer, 0, 0, 50, 50);
  const NodeId inner = add(doc::NodeType::Frame, outer, 100, 100, 80, 80);
  const NodeId in_inner = add(doc::NodeType::Rectangle, inner, 10, 10, 20, 20);
  const NodeId group_child = add(doc::NodeType::Rectangle, 1, 500, 500, 10, 10);
  const NodeId group = *doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Group), "G", 0, 0, 0, 0);
  ASSERT_TRUE(doc::move_node(d, group_child, group).has_value());
  // The rectangle and the group get the key as well, to show that it makes a widget only of a
  // frame.
  for (NodeId id : {outer, marked_rect, inner, group}) mark(id, "sketvane.widget", "p");
  // The marked rectangle belongs to the frame around it, not to itself. A layer in the inner frame
  // belongs to that one and not to the outer, and a widget frame is its own owner. The marked
  // group owns nothing, so its child has no owner, and an unknown id has none either.
  const std::pair<NodeId, std::optional<NodeId>> owners[] = {
      {marked_rect, outer}, {in_inner, inner}, {inner, inner}, {outer, outer}, {group_child, std::nullopt},
      {group, std::nullopt}, {12345, std::nullopt},
  };
  for (const auto& [layer, owner] : owners) EXPECT_EQ(find_widget_node(d, layer), owner) << layer;

  // Targets: the widget frame itself, a button and a label inside it, and
  // a hidden one over the label.
  const NodeId button = add(doc::NodeType::Rectangle, outer, 20, 120, 60, 40);
  // On the canvas the button covers x 120 to 180 and y 220 to 260; the label inside it covers x
  // 130 to 150 and y 230 to 240. The hidden layer has the label's exact place and is added after
  // it.
  const NodeId label = add(doc::NodeType::Rectangle, outer, 30, 130, 20, 10);
  const NodeId hidden = add(doc::NodeType::Rectangle, outer, 30, 130, 20, 10);
  // The widget's own frame is a target too, and answers wherever no target inside it does.
  mark(outer, "sketvane.widget.target", "frame");
  mark(button, "sketvane.widget.target", "button");
  mark(label, "sketvane.widget.target", "label");
  mark(hidden, "sketvane.widget.target", "hidden");
  // Without this the topmost layer at the label's place would be this one; an invisible target
  // must not catch the click.
  d.get_node_mut(hidden)->visible = false;
  const std::vector<NodeId> layers = doc::subtree_ids(d, outer);
  const struct {
    // Left and top edges belong to a target, right and bottom edges don't: x 180 is already past
    // the button, and 299.5 is still inside the outer frame while 300 isn't.
    double x, y;
    std::optional<std::string> target;
  } points[] = {
      {120, 220, "button"},  // the button's left and top edges
      {180, 230, "frame"},   // its right edge is outside
      {150, 260, "frame"},   // its bottom edge too
      {135, 235, "label"},   // inside the label, under the hidden target
      {100, 100, "frame"},   {299.5, 299.5, "frame"}, {300, 150, std::nullopt}, {50, 50, std::nullopt},
  };
  for (const auto& p : points) EXPECT_EQ(widget_target_at(d, layers, {p.x, p.y}), p.target) << p.x << "," << p.y;
  // The frame's own target has to come first in the list, ahead of those of the layers inside it.
  EXPECT_EQ(json::to_string(Value(json::Array{Value(widget_targets(d, outer).front())})), R"(["frame"])");
}

}  // namespace
}  // namespace sketvane::engine
