#include "ui/plugins_ui/plugins_window.hpp"

#include <gtest/gtest.h>

#include "base/json/reader.hpp"
#include "ui/editor_app.hpp"
#include "ui/file_actions.hpp"
#include "ui/runner_test_support.hpp"

namespace sketvane::ui {
namespace {

namespace json = base::json;

engine::InstalledPlugin installed(std::string_view manifest, std::optional<std::string> path = std::nullopt,
                                  std::optional<std::string> source = std::nullopt) {
  auto value = json::parse(manifest);
  EXPECT_TRUE(value) << manifest;
  return {value ? *value : json::Value(), std::move(path), std::move(source)};
}

std::string origin(std::string_view manifest, std::optional<std::string> path, std::optional<std::string> source) {
  const std::vector<InstalledView> views = installed_views({installed(manifest, std::move(path), std::move(source))});
  return views.empty() ? "not a plugin" : plugin_origin_label(views[0]);
}

TEST(PluginOriginLabelTest, VersionAccessAndWhereItCameFrom) {
  struct Case {
    std::string manifest;
    std::optional<std::string> path, source;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {R"({"id":"a","name":"A","main":"a.wasm","permissions":{"access":"write"}})", std::nullopt,
       "ws://team:47900/", "can edit the document · from ws://team:47900/"},
      {R"({"id":"a","name":"A","main":"a.wasm","version":"1.0.0"})", std::nullopt, std::nullopt,
       "1.0.0 · reads the document · this session only"},
      {R"({"id":"a","name":"A","main":"a.wasm"})", "/home/me/a", std::nullopt,
       "reads the document · development: /home/me/a"},
      // The server wins over the folder.
      {R"({"id":"a","name":"A","main":"a.wasm"})", "/home/me/a", "ws://team/", "reads the document · from ws://team/"},
  };
  for (const Case& c : cases) EXPECT_EQ(origin(c.manifest, c.path, c.source), c.expected) << c.manifest;
}

// One line per menu entry: the row label, then its command ids with "+"
// marking those that ask for parameters.
std::vector<std::string> menu_lines(const PluginMenuModel& model) {
  std::vector<std::string> out;
  for (const PluginMenuRow& row : model.rows) {
    std::string line = row.label + ":";
    for (const auto& c : row.commands) line += " " + c.id + (c.has_params ? "+" : "") + "=" + c.label;
    out.push_back(line);
  }
  for (const auto& [id, name] : model.widgets) out.push_back("widget " + id + "=" + name);
  if (model.separator) out.push_back("---");
  return out;
}

TEST(PluginMenuModelTest, OneRowPerPluginWithCommandsAndWidgetsApart) {
  const std::string one = R"({"id":"one","name":"One","main":"m.wasm","commands":[{"id":"go","label":"Go"}]})";
  const std::string asks = R"({"id":"ask","name":"Lorem","main":"m.wasm","commands":[{"id":"gen","label":"Generate",)"
                           R"("params":[{"name":"text","type":"text"}]}]})";
  const std::string two = R"({"id":"two","name":"Two","main":"m.wasm","commands":[{"id":"a","label":"First"},)"
                          R"({"id":"b","label":"Second","params":[{"name":"n","type":"number"}]}]})";
  const std::string widget = R"({"id":"w","name":"Counter","main":"m.wasm","api":3,"widget":true})";
  // A manifest without commands gets the default "run" command.
  const std::string bare = R"({"id":"n","name":"Bare","main":"m.wasm"})";

  EXPECT_EQ(menu_lines(plugin_menu_model({})), std::vector<std::string>{});
  EXPECT_EQ(menu_lines(plugin_menu_model(installed_views({installed(bare)}))),
            (std::vector<std::string>{"Bare: run=Run", "---"}));
  EXPECT_EQ(menu_lines(plugin_menu_model(
                installed_views({installed(one), installed(asks), installed(two), installed(widget)}))),
            (std::vector<std::string>{"One: go=Go", "Lorem…: gen+=Generate", "Two: a=First b+=Second",
                                      "widget w=Counter", "---"}));
}

struct ImportPluginTest : testing::AppFixture {
  int opens = 0;
  std::string title;
  std::vector<std::string> extensions;
  DialogAnswer answer = std::optional<std::string>();
  void SetUp() override {
    AppFixture::SetUp();
    app->host.dialogs.open_file = [this](std::string_view t, std::span<const std::string> exts) {
      ++opens;
      title = t;
      extensions.assign(exts.begin(), exts.end());
      return answer;
    };
  }
};

TEST_F(ImportPluginTest, ACancelledDialogRunsNothingAndAFailedImportSaysNoImported) {
  import_plugin_form(*app);
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(title, "Import plugin from manifest");
  EXPECT_EQ(extensions, std::vector<std::string>{"json"});
  EXPECT_FALSE(app->notice);
  EXPECT_FALSE(app->last_error);

  answer = std::optional<std::string>("/no/such/folder/sketvane-plugin.json");
  import_plugin_form(*app);
  ASSERT_TRUE(app->last_error);
  EXPECT_EQ(notice_text(), *app->last_error);
  EXPECT_EQ(notice_text().find("Imported"), std::string::npos);
  EXPECT_TRUE(app->engine.prefs.plugins.empty());
}

TEST_F(ImportPluginTest, ManagePluginsOpensTheWindowThroughTheEnginesRequest) {
  EXPECT_FALSE(app->ui.plugins_open);
  ASSERT_TRUE(app->run_command("plugins.manage", json::Value(json::Object{})));
  EXPECT_TRUE(app->ui.plugins_open);
}

}  // namespace
}  // namespace sketvane::ui
