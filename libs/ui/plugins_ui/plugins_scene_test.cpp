// The plugins window's Installed and Browse views, the install
// confirmation, a parameters form with every kind of control and four
// tiled plugin panels, drawn in a real window with the editor's fonts and
// compared with their reference pictures, in English and in German (the
// panels, which show only the plugins' own texts, in English). The
// directory's address is fixed, so the pictures read the same on every
// run.

#include <gtest/gtest.h>
#include <imgui.h>

#include <array>
#include <memory>
#include <string>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "engine/plugins/plugin_host.hpp"
#include "engine/plugins/plugins.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/editor_app.hpp"
#include "ui/plugins_ui/plugin_controls.hpp"
#include "ui/plugins_ui/plugins_window.hpp"
#include "ui/runner_test_support.hpp"
#include "ui/scene_test_support.hpp"
#include "ui/translate.hpp"

namespace sketvane::ui {
namespace {

namespace json = base::json;

// Each entry has the same fixed digest, so the confirmation's digest line is the same in each
// picture. Author, description, commands and widget are left for the caller to set.
collab::PluginEntry listed(std::string id, std::string name, std::string version, std::string access,
                           std::uint64_t bytes) {
  collab::PluginEntry e;
  e.id = std::move(id);
  e.name = std::move(name);
  e.version = std::move(version);
  e.access = std::move(access);
  e.bytes = bytes;
  e.sha256 = "9f2c4e1ab07d35c8e6f1a2b3c4d5e6f70123456789abcdef0123456789abcdef";
  return e;
}

// Fills the engine's preferences, listing and panels by hand, so the pictures need neither a
// server nor a plugin module.
struct PluginsScene : testing::AppFixture {
  // Appends straight to the preferences without the import command. A path makes the row read as a
  // development plugin, a source as one from a server. A failed ASSERT here ends only this helper,
  // not the test that called it.
  void install(std::string_view manifest, std::optional<std::string> path, std::optional<std::string> source) {
    auto value = json::parse(manifest);
    ASSERT_TRUE(value) << manifest;
    app->engine.prefs.plugins.push_back({*value, std::move(path), std::move(source)});
  }
  // One plugin has a path and the other a source, so both kinds of origin line are drawn. Lorem's
  // single command has one parameter of each of six types for the form's picture. Call it once per
  // test: a second call would add both plugins again.
  void fill() {
    install(R"({"id":"lorem","name":"Lorem ipsum","version":"1.9","main":"m.wasm",)"
            R"("permissions":{"access":"write"},"commands":[{"id":"fill","label":"Fill text…","params":[)"
            R"({"name":"words","label":"Words","type":"number","min":1,"max":500,"default":40},)"
            R"({"name":"start","label":"Start with","type":"text","default":"Lorem ipsum"},)"
            R"({"name":"title","label":"Title case","type":"boolean","default":true},)"
            R"({"name":"language","label":"Language","type":"select","options":["Latin","English"]},)"
            R"({"name":"tint","label":"Colour","type":"color","default":"#FF5A5F"},)"
            R"({"name":"style","label":"Style","type":"list","options":["Plain","Bold","Italic"]}]}]})",
            "/home/ada/plugins/lorem/sketvane-plugin.json", std::nullopt);
    install(R"({"id":"charts","name":"Charts","version":"2.0.0","main":"m.wasm"})", std::nullopt,
            "ws://team.example:47900/");
    // The three sizes show each unit once: 18431 bytes round up to 18 KB, 1572864 are 1.5 MB, and
    // 1023 stay in bytes.
    collab::PluginEntry lorem = listed("lorem", "Lorem ipsum", "1.10", "write", 18431);
    lorem.author = "Ada";
    lorem.description = "Fills text layers with placeholder text in the length you choose.";
    collab::PluginEntry charts = listed("charts", "Charts", "2.0", "read", 1572864);
    charts.description = "Bar and line charts from pasted numbers.";
    collab::PluginEntry icons = listed("icons", "Icon set", "0.3.1", "write", 1023);
    icons.author = "Grace";
    icons.commands = {"node.create", "node.set"};
    icons.widget = true;
    app->engine.prefs.plugin_directory = "ws://team.example:47900/";
    app->engine.directory_listing = engine::DirectoryListing{"ws://team.example:47900/", {lorem, charts, icons}};
  }
  // The manifest and the controls pass the engine's own checks, as a real panel's would. If either
  // is refused, the failure is recorded and an empty panel returned, so the caller can still use
  // the pointer. `values` is not checked and must be valid JSON.
  std::shared_ptr<engine::PluginPanel> panel(std::string id, std::string title, std::string controls,
                                             std::string values) {
    auto manifest = engine::check_manifest(R"({"id":")" + id + R"(","name":")" + title + R"(","main":"m.wasm"})");
    auto checked = engine::check_panel(R"({"title":")" + title + R"(","controls":)" + controls + "}");
    EXPECT_TRUE(manifest && checked) << (checked ? "" : checked.error());
    auto p = std::make_shared<engine::PluginPanel>();
    if (!manifest || !checked) return p;
    p->manifest = *manifest;
    p->title = checked->title;
    p->controls = checked->controls;
    p->values = *json::parse(values);
    return p;
  }
  void TearDown() override {
    // The language is set without naming an app, so it outlives the fixture. The picture test ends
    // in German, and later tests expect English texts.
    parse_language_pref("en", std::nullopt);
    AppFixture::TearDown();
  }
  // Draws the plugins step alone in a window of that size.
  testing::ScenePicture draw(testing::SceneWindow& window) {
    // ImGui knows the size of a window's content only once it has drawn it, so a centred window
    // can need more than one frame to settle.
    return window.draw([&](int) { plugins_window(*app); }, 6);
  }
};

// One app is taken through the views by setting its UI state directly. `plugins_window` draws
// everything that is open, so each state has to be undone before the next picture is taken.
TEST_F(PluginsScene, WindowViewsConfirmationFormAndPanels) {
  fill();
  const struct {
    const char* language;
    const char* suffix;
  } looks[] = {{"en", "light"}, {"de", "german"}};
  for (const auto& look : looks) {
    parse_language_pref(look.language, std::nullopt);
    const std::string suffix = std::string("_") + look.suffix;
    auto window = testing::SceneWindow::open(720, 560);
    ASSERT_TRUE(window) << window.error();

    app->ui.plugins_open = true;
    // Needed for the second language, as the first round leaves the Browse view selected.
    app->ui.plugins_browse_tab = false;
    // The comparison returns a value only when something is wrong, so an empty result is a pass.
    EXPECT_FALSE(testing::compare_with_reference(draw(**window), "plugins_installed" + suffix).has_value());

    // Lorem's 1.10 is newer than the installed 1.9, Charts' 2.0 the same
    // as 2.0.0, Icon set not installed.
    app->ui.plugins_browse_tab = true;
    EXPECT_FALSE(testing::compare_with_reference(draw(**window), "plugins_browse" + suffix).has_value());

    // Icon set is the entry with both a command list and a widget, so its confirmation shows all
    // three permission lines. The plugins window must still be open, since the confirmation is
    // drawn only with it.
    app->ui.pending_install_id = "icons";
    EXPECT_FALSE(testing::compare_with_reference(draw(**window), "plugins_confirm" + suffix).has_value());
    app->ui.pending_install_id.reset();
    app->ui.plugins_open = false;

    // "fill" has parameters, so this opens the form and returns true without running anything.
    ASSERT_TRUE(run_plugin_from_ui(*app, "lorem", "fill"));
    ASSERT_TRUE(app->ui.plugin_form);
    EXPECT_FALSE(testing::compare_with_reference(draw(**window), "plugin_form" + suffix).has_value());
    app->ui.plugin_form.reset();
    // Closes the first window before the wide one opens.
    window->reset();
    // The panels hold only the plugins' own texts: one picture serves
    // every language.
    if (std::string(look.language) != "en") continue;

    auto wide = testing::SceneWindow::open(1400, 420);
    ASSERT_TRUE(wide) << wide.error();
    const std::string buttons = R"([{"name":"make","label":"Make","type":"button"},)"
                                R"({"name":"reset","label":"Reset","type":"button"}])";
    // Four panels, so that the last one starts the second row. With the viewport at 0 and 1400
    // wide, the right edges are at 1148, 776 and 404, and the fourth is at 1148 again, 28 lower.
    app->engine.plugin_panels = {
        panel("greeter", "Greeter", R"([{"name":"greeting","label":"Greeting","type":"text"},)"
                                    R"({"name":"make","label":"Make","type":"button"}])",
              R"({"greeting":"Hello"})"),
        panel("tints", "Tints", R"([{"name":"tint","label":"Tint","type":"color"},)"
                                R"({"name":"steps","label":"Steps","type":"number","min":2,"max":9}])",
              R"({"tint":"#3366FF","steps":5})"),
        panel("notes", "Notes", R"([{"name":"about","label":"Counts the layers on the page.","type":"note"}])",
              "{}"),
        panel("grid", "Grid", buttons, "{}"),
    };
    EXPECT_FALSE(testing::compare_with_reference(draw(**wide), "plugin_panels").has_value());
    // Panels belong to the app and not to the window, so without this they would also appear in
    // the German pictures.
    app->engine.plugin_panels.clear();
  }
}

// The centre of the last frame's first node labelled `label` with the role.
std::optional<ImVec2> centre_of(const testing::SceneWindow& window, std::string_view role, std::string_view label) {
  // The nodes are those of the last frame drawn: draw before asking, and ask again once something
  // may have moved.
  for (const A11yNode& n : a11y_nodes(widget_memory(window.context()))) {
    if (n.label == label && a11y_role_name(n.role) == role) {
      return ImVec2((n.bounds.min_x + n.bounds.max_x) / 2, (n.bounds.min_y + n.bounds.max_y) / 2);
    }
  }
  return std::nullopt;
}

// Presses and lets go of the left button at the point.
testing::SceneInput click_at(ImVec2 at) {
  // The button is down during frame 1 alone, so the draw needs a further frame after it: ImGui's
  // usual buttons report a click on release.
  return [at](ImGuiIO& io, int frame) {
    io.MousePos = at;
    io.MouseDown[0] = frame == 1;
  };
}

// A text control without a value shows an empty field, with no hint in it;
// choosing the option that a select control shows already reports it.
TEST_F(PluginsScene, AnEmptyTextControlHasNoHintAndTheShownOptionIsReported) {
  // `controls` is copied out of the panel, which is gone at the end of this statement.
  const auto controls =
      panel("p", "P", R"([{"name":"start","label":"Start with","type":"text"},)"
                      R"({"name":"language","label":"Language","type":"select","options":["Latin","English"]}])",
            "{}")
          ->controls;
  const json::Value values = *json::parse(R"({"start":"","language":"Latin"})");
  auto window = testing::SceneWindow::open(400, 300);
  ASSERT_TRUE(window) << window.error();
  std::vector<ControlEvent> events;
  const auto grid = [&](int) {
    // Neither `plugin_controls` nor `plugins_window` begins the accessibility frame, so a test
    // that looks up nodes does it itself.
    a11y_begin_frame(widget_memory(ImGui::GetCurrentContext()), false);
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({400, 300});
    ImGui::Begin("grid", nullptr, ImGuiWindowFlags_NoDecoration);
    const UiTokens tokens = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
    ControlEvent e = plugin_controls("p", controls, values, tokens);
    // A frame without input reports an empty event. Leaving those out makes the number of events
    // the number of reports.
    if (!std::holds_alternative<std::monostate>(e.value)) events.push_back(std::move(e));
    ImGui::End();
  };
  // The pointer rests in the far corner so that no hover colour gets into the field's pixels.
  const testing::ScenePicture picture = (*window)->draw(grid, 3, [](ImGuiIO& io, int) { io.MousePos = {399, 299}; });
  std::optional<Rect> field;
  for (const A11yNode& n : a11y_nodes(widget_memory((*window)->context()))) {
    // Asks for a value too, since the same text may also name a node that is only the label.
    if (n.label == "Start with" && n.value) field = n.bounds;
  }
  ASSERT_TRUE(field) << "the text control's field";
  // Inside its frame the field is one colour.
  const auto pixel = [&](int x, int y) {
    // Three bytes per pixel in rows without padding: in a picture 400 wide, the pixel at x 10, y 2
    // starts at byte (2 * 400 + 10) * 3 = 2430.
    const std::uint8_t* p = &picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3];
    return std::array<std::uint8_t, 3>{p[0], p[1], p[2]};
  };
  // Four pixels in from each side leave out the frame's border and rounded corners.
  const int x0 = static_cast<int>(field->min_x) + 4, x1 = static_cast<int>(field->max_x) - 4;
  const int y0 = static_cast<int>(field->min_y) + 4, y1 = static_cast<int>(field->max_y) - 4;
  int other = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) other += pixel(x, y) != pixel(x0, y0);
  }
  EXPECT_EQ(other, 0) << "pixels of a hint in the empty field";

  const std::optional<ImVec2> dropdown = centre_of(**window, "comboBox", "Language");
  // The options have nodes only while the drop-down is open, so one click opens it and a second,
  // looked up afresh, chooses.
  ASSERT_TRUE(dropdown);
  (void)(*window)->draw(grid, 4, click_at(*dropdown));
  const std::optional<ImVec2> latin = centre_of(**window, "menuItem", "Latin");
  ASSERT_TRUE(latin) << "the drop-down lists its options";
  // Drops whatever opening the drop-down reported, so that the count below is of the choice alone.
  events.clear();
  (void)(*window)->draw(grid, 4, click_at(*latin));
  ASSERT_EQ(events.size(), 1u) << "choosing the option shown is reported";
  const auto* set = std::get_if<ControlEvent::SetValue>(&events[0].value);
  ASSERT_TRUE(set);
  EXPECT_EQ(set->name, "language");
  EXPECT_EQ(json::to_string(set->value), R"("Latin")");
}

// "Run" closes the parameters form also when the run then fails: the
// failure is reported, and the form is gone.
TEST_F(PluginsScene, AFailedRunFromTheFormClosesTheForm) {
  fill();
  ASSERT_TRUE(run_plugin_from_ui(*app, "lorem", "fill"));
  ASSERT_TRUE(app->ui.plugin_form);
  auto window = testing::SceneWindow::open(720, 560);
  ASSERT_TRUE(window) << window.error();
  // The same frame serves twice: the first draw tells where the "Run" button is, the second clicks
  // it.
  const auto frame = [&](int) {
    a11y_begin_frame(widget_memory(ImGui::GetCurrentContext()), false);
    plugins_window(*app);
  };
  (void)(*window)->draw(frame, 4, [](ImGuiIO& io, int) { io.MousePos = {1, 1}; });
  const std::optional<ImVec2> run = centre_of(**window, "button", "Run");
  ASSERT_TRUE(run);
  // Cleared just before the click, so that an error found afterwards comes from this run.
  app->last_error.reset();
  (void)(*window)->draw(frame, 4, click_at(*run));
  EXPECT_TRUE(app->last_error) << "the plugin's module cannot be read, so the run fails";
  EXPECT_FALSE(app->ui.plugin_form);
}

}  // namespace
}  // namespace sketvane::ui
