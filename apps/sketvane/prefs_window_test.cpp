// The settings file as the editor starts with it: a field of the wrong type
// costs that field alone, and the file as it was is kept beside before the
// first save writes over it, which the editor says once.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "sketvane/window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(PrefsWindow, AWrongTypedFieldCostsThatFieldAloneAndTheFileIsKeptBeside) {
  Xvfb xvfb;
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  platform::testing::ScratchDir scratch;
  const fs::path folder = scratch.path / "config" / "tallowbay UI";
  fs::create_directories(folder);
  const std::string old_text =
      R"({"prefs":{"nudge_small":"3","user_name":"Ann","theme":"dark","recent_files":["/old.sketvane"]}})";
  std::ofstream(folder / "state.json") << old_text;

  auto started = EditorProcess::start(xvfb.display(), scratch.path, {});
  ASSERT_TRUE(started) << started.error();
  EditorProcess& editor = **started;
  EXPECT_TRUE(editor.wait_for_notice("Some settings could not be read and are back to their defaults (nudge_small); "
                                     "the old file is kept as " +
                                     (folder / "state.json.bad").string()))
      << editor.log();
  EXPECT_NE(editor.log().find("couldn't read `nudge_small`"), std::string::npos) << editor.log();
  EXPECT_EQ(read_file(folder / "state.json.bad"), old_text);

  // Saving a file changes the recent files, and the preferences are saved
  // at once: with every field that did read.
  const fs::path saved = scratch.path / "new.sketvane";
  editor.result("engine.execute", R"({"command":"file.new"})");
  editor.result("engine.execute", R"({"command":"file.save","params":{"path":)" +
                                      json::to_string(json::Value(saved.string())) + "}}");
  ASSERT_TRUE(poll_until([&] { return read_file(folder / "state.json").find(saved.string()) != std::string::npos; }))
      << read_file(folder / "state.json");
  const std::string now = read_file(folder / "state.json");
  for (std::string_view kept : {R"("user_name":"Ann")", R"("theme":"dark")", R"("/old.sketvane")",
                                R"("nudge_small":1.0)"})
    EXPECT_NE(now.find(kept), std::string::npos) << kept << " in " << now;
  EXPECT_EQ(read_file(folder / "state.json.bad"), old_text);
  ASSERT_TRUE(editor.quit());

  // Read whole now: the next start says nothing and keeps the old file.
  auto again = EditorProcess::start(xvfb.display(), scratch.path, {});
  ASSERT_TRUE(again) << again.error();
  (void)(*again)->result("engine.execute", R"({"command":"file.new"})");
  EXPECT_EQ((*again)->log().find("could not be read"), std::string::npos) << (*again)->log();
  EXPECT_EQ(read_file(folder / "state.json.bad"), old_text);
}

// The notice of a settings file that did not read whole is in the language
// the file itself chooses: the start words it once the language is chosen.
// It used to read English in every language.
TEST(PrefsWindow, TheNoticeOfUnreadSettingsReadsInTheChosenLanguage) {
  Xvfb xvfb;
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  platform::testing::ScratchDir scratch;
  const fs::path folder = scratch.path / "config" / "tallowbay UI";
  fs::create_directories(folder);
  std::ofstream(folder / "state.json") << R"({"prefs":{"nudge_big":"3","language":"es-419"}})";
  auto started = EditorProcess::start(xvfb.display(), scratch.path, {});
  ASSERT_TRUE(started) << started.error();
  EditorProcess& editor = **started;
  EXPECT_TRUE(editor.wait_for_notice("Algunas opciones de configuración no se pudieron leer y vuelven a sus valores "
                                     "predeterminados (nudge_big); el archivo anterior se conserva como " +
                                     (folder / "state.json.bad").string()))
      << editor.log();
  EXPECT_NE(editor.log().find("couldn't read `nudge_big`"), std::string::npos) << editor.log();
}

}  // namespace
}  // namespace sketvane::app
