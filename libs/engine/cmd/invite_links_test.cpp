/*
 * Drives collab.registerLinks through execute_command and compares three things that have to
 * agree: the JSON answer, the stored invite_links preference and the entry file on disk. The
 * registrar is the real desktop one, pointed at a temporary folder, so registering writes actual
 * files there. The tests cover choosing the new state, switching twice in a row, and the two ways
 * the command can fail.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "base/json/writer.hpp"
#include "base/temp_dir_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "platform/url_protocol.hpp"

namespace sketvane::engine {
namespace {

namespace json = base::json;
using base::testing::TempDir;

// The desktop's own registrar, writing under a scratch folder instead of
// the user's data and configuration folders.
std::shared_ptr<platform::DesktopUrlProtocolRegistrar> scratch_registrar(const TempDir& dir, bool installed) {
  // The command falls back on `installed` as the current state while the preference is unset. The
  // files lie under `dir`, so the folder has to outlive the use of the registrar.
  return std::make_shared<platform::DesktopUrlProtocolRegistrar>(
      "/opt/sketvane/bin/sketvane", installed,
      platform::DesktopFiles{.applications = dir.file("data/applications"), .mimeapps_list = dir.file("config/mimeapps.list")});
}

// An absent value leaves the key out, while a JSON null is passed on as "on": null. The command
// treats both as a request to switch.
json::Value on_args(std::optional<json::Value> on) {
  json::Object args;
  if (on) args.insert("on", *on);
  return json::Value(std::move(args));
}

// Without "on" (or with one that reads as no boolean) the call switches the
// current state: the preference once set, else the installed default.
TEST(InviteLinksCommand, SwitchesOrSetsTheRegistration) {
  // The starting states are picked to tell the rules apart. "yes" with installed true answers
  // true, where a switch would give false, so the word was read. A preference of true with
  // installed false switches to false, so the preference outranks the default. A 0 with the
  // preference false stays false, where a switch would give true.
  const struct {
    std::optional<bool> pref;
    bool installed;
    std::optional<json::Value> on;
    const char* answer;
  } rows[] = {
      {std::nullopt, true, std::nullopt, R"({"on":false,"registered":false})"},
      {std::nullopt, false, std::nullopt, R"({"on":true,"registered":true})"},
      {std::nullopt, true, json::Value("yes"), R"({"on":true,"registered":true})"},
      {std::nullopt, false, json::Value("maybe"), R"({"on":true,"registered":true})"},
      {std::nullopt, false, json::Value(), R"({"on":true,"registered":true})"},
      {true, false, std::nullopt, R"({"on":false,"registered":false})"},
      {false, true, json::Value(0), R"({"on":false,"registered":false})"},
      {false, true, json::Value("ON"), R"({"on":true,"registered":true})"},
  };
  for (const auto& row : rows) {
    // A new folder for each row keeps an entry file left by an earlier row from satisfying the
    // check on disk.
    TempDir dir;
    Engine engine;
    // Held under its concrete type because entry_path() is needed for the check at the end.
    auto registrar = scratch_registrar(dir, row.installed);
    engine.url_protocol = registrar;
    engine.prefs.invite_links = row.pref;
    auto r = execute_command(engine, "collab.registerLinks", on_args(row.on));
    ASSERT_TRUE(r.has_value()) << r.error().to_string();
    EXPECT_EQ(json::to_string(*r), row.answer);
    EXPECT_EQ(engine.prefs.invite_links, r->find("on")->as_bool());
    // The answer's "registered" is compared with the disk: the entry file exists exactly when it
    // says true.
    EXPECT_EQ(std::filesystem::exists(registrar->entry_path()), r->find("registered")->as_bool()) << row.answer;
  }
}

// The first call finds no preference, switches the installed default false to true and stores
// that. The second starts from the stored true and gives false. Had it looked at the installed
// default again, it would have answered true twice.
TEST(InviteLinksCommand, TwoSwitchesUndoEachOther) {
  TempDir dir;
  Engine engine;
  engine.url_protocol = scratch_registrar(dir, false);
  auto first = execute_command(engine, "collab.registerLinks", on_args(std::nullopt));
  auto second = execute_command(engine, "collab.registerLinks", on_args(std::nullopt));
  ASSERT_TRUE(first.has_value() && second.has_value());
  EXPECT_EQ(json::to_string(*first), R"({"on":true,"registered":true})");
  EXPECT_EQ(json::to_string(*second), R"({"on":false,"registered":false})");
  EXPECT_EQ(engine.prefs.invite_links, false);
}

// A registration that can't be written is a failure with the registrar's
// reason, and the preference keeps its old value; a program without a
// registrar refuses every call.
TEST(InviteLinksCommand, RefusesWhatItCouldNotDo) {
  TempDir dir;
  // A plain file named "data" makes it impossible to create data/applications below it. The
  // temporary stream closes at the end of the statement, so the file is there before the command
  // runs.
  std::ofstream(dir.at("data")) << "a file where the folder should be";
  Engine engine;
  engine.url_protocol = scratch_registrar(dir, true);
  // Set to the opposite of what the call asks for, so a preference stored despite the failure
  // would show.
  engine.prefs.invite_links = false;
  auto r = execute_command(engine, "collab.registerLinks", on_args(json::Value(true)));
  ASSERT_FALSE(r.has_value());
  // Just the start is compared, since the registrar's reason follows the path.
  EXPECT_TRUE(r.error().to_string().starts_with("couldn't register invite links: " + dir.at("data/applications") + ": "))
      << r.error().to_string();
  EXPECT_EQ(engine.prefs.invite_links, false);

  Engine bare;
  // Covers both a switch and an explicit value; the preference has to stay unset after either.
  for (const auto& on : {std::optional<json::Value>(), std::optional<json::Value>(json::Value(true))}) {
    auto refused = execute_command(bare, "collab.registerLinks", on_args(on));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().to_string(),
              "command `collab.registerLinks` is not available right now: this app doesn't register link openers "
              "itself (the Windows desktop app does; the macOS and Linux packages declare sketvane:// when "
              "installed)");
    EXPECT_EQ(bare.prefs.invite_links, std::nullopt);
  }
}

}  // namespace
}  // namespace sketvane::engine
