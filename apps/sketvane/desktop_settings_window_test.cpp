// The editor's start on a desktop whose preferred languages and animation
// setting can't be read: no locale variable names a language, and where
// the toolkit's settings file should be there is a folder. Each is said
// once in the log at info level, with the reason, and the editor starts all
// the same and answers.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/platform_test_support.hpp"
#include "sketvane/window_test_support.hpp"

namespace sketvane::app {
namespace {

namespace fs = std::filesystem;
using namespace testing;

TEST(DesktopSettingsWindowTest, UnreadableLanguagesAndAnimationSettingAreLoggedAndTheEditorStarts) {
  Xvfb xvfb;
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  platform::testing::ScratchDir home;
  const fs::path settings = home.path / "config" / "gtk-4.0" / "settings.ini";
  fs::create_directories(settings);
  auto started = EditorProcess::start(xvfb.display(), home.path, {},
                                      {"LANGUAGE=", "LC_ALL=", "LC_MESSAGES=", "LANG=",
                                       "SKETVANE_LOG=sketvane::services=info," + std::string(kNoticeLogTarget) +
                                           "=debug"});
  ASSERT_TRUE(started) << started.error();
  EditorProcess& editor = **started;

  const std::string languages =
      "language: can't read the system languages: none of LANGUAGE, LC_ALL, LC_MESSAGES and LANG names a language";
  const std::string motion = "reduce motion: can't read the animation setting: " + settings.string() + ": ";
  EXPECT_TRUE(poll_until([&] {
    const std::string log = editor.log();
    return log.find(languages) != std::string::npos && log.find(motion) != std::string::npos;
  })) << editor.log();
  const std::string log = editor.log();
  EXPECT_EQ(log.find(languages), log.rfind(languages)) << "said once";
  EXPECT_EQ(log.find(motion), log.rfind(motion)) << "said once";

  // The editor went on: it answers and opens a file.
  EXPECT_FALSE(editor.result("window.list").is_null());
  EXPECT_FALSE(editor.result("engine.execute", R"({"command":"file.new","params":{}})").is_null());
  EXPECT_TRUE(editor.quit().has_value());
}

}  // namespace
}  // namespace sketvane::app
