/*
 * Tests the directory view's text and choice helpers with tables of inputs, then how browsing,
 * asking, installing and closing change the requests that are running. The helper tests need no
 * app. The fixture tests drive `carry_out_plugins_action` and `close_plugins_window` on one, and
 * read the outcome from three places: the engine's waiting commands, the app's continuations and
 * the pending install id. Their requests go to a loopback address and stay waiting, so each test
 * sees a request between its start and its cancellation.
 */
#include "ui/plugins_ui/plugin_directory_view.hpp"

#include <gtest/gtest.h>

#include "base/json/reader.hpp"
#include "engine/core/server_requests.hpp"
#include "engine/plugins/sandbox.hpp"
#include "ui/editor_app.hpp"
#include "ui/runner_test_support.hpp"

namespace sketvane::ui {
namespace {

namespace json = base::json;

// The name starts as a copy of the id, so a test that needs the two apart sets the name
// afterwards.
collab::PluginEntry entry(std::string id, std::string version = "1.0.0") {
  collab::PluginEntry e;
  e.id = std::move(id);
  e.name = e.id;
  e.version = std::move(version);
  e.access = "read";
  return e;
}

// Goes through the real `installed_views`, which drops a manifest that fails the engine's check: a
// bad version text could make the plugin look not installed. The id and version are pasted into
// the JSON unescaped, so they must hold no quotes or backslashes.
std::vector<InstalledView> installed_with(std::string_view id, std::string_view version) {
  auto manifest = json::parse(R"({"id":")" + std::string(id) + R"(","name":"N","main":"m.wasm","version":")" +
                              std::string(version) + R"("})");
  EXPECT_TRUE(manifest);
  return installed_views({engine::InstalledPlugin{manifest ? *manifest : json::Value(), std::nullopt, std::nullopt}});
}

TEST(PluginEntrySubtitleTest, SizesAuthorAndAccess) {
  struct Size {
    std::uint64_t bytes;
    std::string shown;
  };
  // Both sides of each change of unit. 1025 bytes are one kilobyte and a byte, shown as 2 KB;
  // 1048575 is one byte short of 1 MiB and so rounds up to 1024 KB instead of becoming megabytes;
  // 1572864 / 1048576 gives 1.5.
  for (const Size& s : std::vector<Size>{{0, "0 B"},
                                         {1023, "1023 B"},
                                         {1024, "1 KB"},
                                         {1025, "2 KB"},
                                         {1048575, "1024 KB"},
                                         {1048576, "1.0 MB"},
                                         {1572864, "1.5 MB"}}) {
    EXPECT_EQ(download_size_text(s.bytes), s.shown) << s.bytes;
  }
  // Without an author that part goes together with its separator, leaving no doubled dot.
  collab::PluginEntry e = entry("lorem", "2.1");
  e.bytes = 1025;
  EXPECT_EQ(plugin_entry_subtitle(e), "2.1 · 2 KB · reads the document");
  e.author = "Ada";
  e.access = "write";
  EXPECT_EQ(plugin_entry_subtitle(e), "2.1 · by Ada · 2 KB · can edit the document");
  // Only exactly "write" may edit.
  e.access = "Write";
  EXPECT_EQ(plugin_entry_subtitle(e), "2.1 · by Ada · 2 KB · reads the document");
}

TEST(DirectoryMatchesTest, TrimmedLowerCasedQueryOverNameDescriptionAuthorAndId) {
  std::vector<collab::PluginEntry> entries = {entry("lorem-ipsum"), entry("charts"), entry("icons"), entry("écrire")};
  // Renaming it leaves "lorem" in the id alone, which the "Lorem" query below depends on.
  entries[0].name = "Placeholder text";
  entries[1].author = "Chart Makers";
  entries[2].description = "Icons from the CHART set";
  entries[3].name = "ÉCRIRE";
  struct Case {
    std::string query;
    std::vector<std::size_t> shown;
  };
  const std::vector<Case> cases = {
      {"", {0, 1, 2, 3}},
      {"   ", {0, 1, 2, 3}},
      // The author and the description in another case, in listing order.
      {"  CHART ", {1, 2}},
      // The id alone holds it.
      {"Lorem", {0}},
      {"écri", {3}},
      {"nothing like it", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(directory_matches(entries, c.query), c.shown) << "'" << c.query << "'";
}

TEST(DirectoryRowButtonTest, InstallUpdateOrRemoveByVersion) {
  struct Case {
    std::string listed, installed;  // installed empty: not installed
    DirectoryRowButton offer;
  };
  const std::string long_version = "1." + std::string(31, '1');  // 33 characters
  // Parts compare as numbers: 1.10 is newer than 1.9, although it sorts first as text. A listed
  // version that cannot be ordered never counts as an update, so "1.1a", the long one and the one
  // with five parts offer "Remove" even over 1.0.
  const std::vector<Case> cases = {
      {"1.0.0", "", DirectoryRowButton::Install},
      {"1.10", "1.9", DirectoryRowButton::Update},
      {"1.2", "1.2.0", DirectoryRowButton::Remove},
      {"1.1a", "1.0", DirectoryRowButton::Remove},
      {"0.9", "1.0", DirectoryRowButton::Remove},
      {long_version, "1.0", DirectoryRowButton::Remove},
      {"2.0.0.0.1", "1.0", DirectoryRowButton::Remove},
      // A number past 64 bits makes the installed text no version.
      {"2.0", "1.99999999999999999999", DirectoryRowButton::Remove},
  };
  for (const Case& c : cases) {
    const std::vector<InstalledView> installed =
        c.installed.empty() ? std::vector<InstalledView>{} : installed_with("p", c.installed);
    EXPECT_EQ(directory_row_button(entry("p", c.listed), installed), c.offer) << c.listed << " over " << c.installed;
  }
  // The id must match exactly.
  EXPECT_EQ(directory_row_button(entry("P", "9"), installed_with("p", "1.0")), DirectoryRowButton::Install);
}

TEST(InstallConfirmationTest, PermissionsAndTheStartOfTheDigest) {
  collab::PluginEntry e = entry("p");
  // An entry that names no commands may call all that its access allows, so the line says so
  // instead of being left out. The widget line has no such counterpart.
  EXPECT_EQ(install_permission_lines(e),
            (std::vector<std::string>{"read the document", "call any command its access allows"}));
  e.access = "write";
  e.commands = {"node.create", "node.set"};
  e.widget = true;
  EXPECT_EQ(install_permission_lines(e),
            (std::vector<std::string>{"read and edit the document", "call only: node.create, node.set",
                                      "put a widget on the canvas"}));
  // Twenty, sixteen and fifteen characters: the last is one short, so no digest is shown at all.
  EXPECT_EQ(install_digest_line("0123456789abcdef0123"), "SHA-256: 0123456789abcdef…");
  EXPECT_EQ(install_digest_line("0123456789abcdef"), "SHA-256: 0123456789abcdef…");
  EXPECT_EQ(install_digest_line("0123456789abcde"), "SHA-256: …");
}

struct PluginsActionTest : testing::AppFixture {
  // Installing checks the downloaded module with the sandbox first; the
  // server here never answers, so one that takes every module will do.
  PluginsActionTest() {
    plugins = std::make_shared<const engine::PluginSandbox>(engine::PluginSandbox{
        .validate_module = [](std::span<const std::uint8_t>,
                              const engine::Limits&) -> std::expected<void, engine::PluginError> { return {}; }});
  }
  static constexpr std::string_view kList = "plugin.directory.list";
  static constexpr std::string_view kInstall = "plugin.directory.install";
  // Counts instead of only looking, so that a leftover continuation beside a new one would show.
  std::size_t continuations(std::string_view id) const {
    std::size_t n = 0;
    for (const PendingContinuation& c : app->continuations) n += c.command == id ? 1 : 0;
    return n;
  }
  // The engine's half of a request; the continuation is the app's half. Cancelling has to clear
  // both.
  bool waiting(std::string_view id) const { return engine::is_command_waiting(app->engine, id); }
  void browse(std::string server) {
    carry_out_plugins_action(*app, PluginsAction{PluginsAction::Browse{std::move(server)}});
  }
  // An install of "p" waiting for the server, as the confirmation starts it.
  void start_install() {
    // The continuation ignores its context argument, so null is passed for it.
    run_command_then(*app, nullptr, kInstall,
                     *json::parse(R"({"id":"p","confirm":true,"server":"ws://127.0.0.1:9/"})"),
                     [](EditorApp& a, ImGuiContext*, const json::Value& r) { install_result_notice(a, r, false); });
    ASSERT_TRUE(waiting(kInstall)) << app->last_error.value_or("");
  }
};

TEST_F(PluginsActionTest, BrowseListsCancelAbandonsAndAskOpensTheConfirmation) {
  browse("ws://127.0.0.1:9/");
  EXPECT_TRUE(waiting(kList)) << app->last_error.value_or("");
  EXPECT_EQ(continuations(kList), 1u);
  carry_out_plugins_action(*app, PluginsAction{PluginsAction::CancelFetch{}});
  EXPECT_FALSE(waiting(kList));
  EXPECT_EQ(continuations(kList), 0u);

  carry_out_plugins_action(*app, PluginsAction{PluginsAction::AskInstall{"p"}});
  EXPECT_EQ(app->ui.pending_install_id, "p");
  start_install();
  // A new listing closes the confirmation and abandons the install.
  browse("ws://127.0.0.1:9/");
  EXPECT_FALSE(app->ui.pending_install_id);
  EXPECT_FALSE(waiting(kInstall));
  EXPECT_EQ(continuations(kInstall), 0u);
  // Cancelling goes by command id and comes before the new listing starts, so the listing survives
  // it.
  EXPECT_TRUE(waiting(kList));
}

TEST_F(PluginsActionTest, ClosingTheWindowAbandonsBothRequests) {
  app->ui.plugins_open = true;
  browse("ws://127.0.0.1:9/");
  // Set directly, since closing must clear the confirmation however it was opened.
  app->ui.pending_install_id = "p";
  start_install();
  close_plugins_window(*app);
  EXPECT_FALSE(app->ui.plugins_open);
  EXPECT_FALSE(app->ui.pending_install_id);
  EXPECT_FALSE(waiting(kList));
  EXPECT_FALSE(waiting(kInstall));
  // No continuation of any command is left, so nothing remains to raise a toast after the window
  // has gone.
  EXPECT_TRUE(app->continuations.empty());
}

TEST_F(PluginsActionTest, TheConfirmationFindsTheFirstListedEntryAndTheInstallToastsItsName) {
  // Before any listing has arrived the lookup gives null.
  EXPECT_EQ(listed_entry(*app, "p"), nullptr);
  collab::PluginEntry first = entry("p", "1.0"), second = entry("p", "2.0");
  // Two entries share the id "p". The first one wins, although the second has the higher version.
  app->engine.directory_listing = engine::DirectoryListing{"ws://team/", {entry("q"), first, second}};
  ASSERT_NE(listed_entry(*app, "p"), nullptr);
  EXPECT_EQ(listed_entry(*app, "p")->version, "1.0");

  struct Case {
    std::string result;
    bool update;
    std::string toast;
  };
  // A name that is no string (7) and a result that is no object (null) both fall back to "the
  // plugin".
  for (const Case& c : std::vector<Case>{{R"({"name":"Lorem"})", false, "Installed Lorem"},
                                         {R"({"name":"Lorem"})", true, "Updated Lorem"},
                                         {R"({"name":7})", false, "Installed the plugin"},
                                         {"null", true, "Updated the plugin"}}) {
    // Set again for each case, because the call clears it and the check below would otherwise hold
    // by itself.
    app->ui.pending_install_id = "p";
    install_result_notice(*app, *json::parse(c.result), c.update);
    EXPECT_FALSE(app->ui.pending_install_id);
    EXPECT_EQ(notice_text(), c.toast) << c.result;
  }
}

}  // namespace
}  // namespace sketvane::ui
