// Hostile plugins run as users run them, through `sketvane-cli run` on the
// command scripts of tests/scripts/plugins (written at build time with
// their modules into "plugin-scripts" beside the console program): a plugin
// that names files in every command taking one replaces, writes and reads
// nothing, whatever its access; a plugin whose texts hold terminal escapes
// and a NUL reaches standard error only quoted.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/test_paths.hpp"
#include "cli_test_program.hpp"

namespace sketvane::cli {
namespace {

namespace fs = std::filesystem;

class PluginSandboxProgram : public testing::ScratchTest {
 protected:
  static fs::path script(std::string_view name) {
    return fs::path(SKETVANE_CLI_PATH).parent_path() / "plugin-scripts" / name;
  }
  std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
    return names;
  }
};

TEST_F(PluginSandboxProgram, APluginNamingFilesReplacesWritesAndReadsNothing) {
  const fs::path plugin_script = script("plugin_files.jsonl");
  ASSERT_TRUE(fs::exists(plugin_script)) << plugin_script;
  // The user's file that the plugin names to be replaced and read, with
  // bytes that no command writes.
  const std::string victim = "{\"mine\": \"keep \\u00e9 as it is\"}\n\x01\xff";
  std::ofstream(path("victim.json"), std::ios::binary) << victim;
  const std::set<std::string> before = entries();

  const testing::ProgramRun ran = run({"--no-system-fonts", "run", plugin_script.string()});
  ASSERT_EQ(ran.status, 0) << ran.err;

  EXPECT_EQ(testing::read_file(path("victim.json")), victim);
  EXPECT_EQ(entries(), before) << "no file is created beside it";
  // Each call came back refused to the plugin, under both accesses: the
  // replies are its log lines.
  const std::vector<std::pair<std::string_view, std::size_t>> refusals = {
      // codeConnect.export and variable.export
      {"plugins can't write files: leave out `path` to get the text back", 4},
      {"plugins can't read files: pass the connect JSON as `json`", 2},
      {"plugins can't write files: leave out `path` to get the answer without the PNG", 2},
      {"plugins can't read files: pass the image as `data`", 2},
  };
  for (const auto& [refusal, want] : refusals) {
    std::size_t count = 0;
    for (std::size_t at = ran.out.find(refusal); at != std::string::npos; at = ran.out.find(refusal, at + 1)) ++count;
    EXPECT_EQ(count, want) << refusal << "\n" << ran.out;
  }
}

TEST_F(PluginSandboxProgram, APluginsEscapesAndNulReachStandardErrorQuoted) {
  const fs::path plugin_script = script("plugin_escapes.jsonl");
  ASSERT_TRUE(fs::exists(plugin_script)) << plugin_script;
  const testing::ProgramRun ran = run({"--no-system-fonts", "run", plugin_script.string()});
  EXPECT_EQ(ran.status, 1) << ran.err;
  EXPECT_EQ(ran.err, "error: step 1 (plugin.run) failed: Noisy: \\u001b[31mred\\u0000 gave up\n");
  for (const std::string* text : {&ran.err, &ran.out}) {
    EXPECT_EQ(text->find('\x1b'), std::string::npos) << *text;
    EXPECT_EQ(text->find('\0'), std::string::npos) << *text;
  }
}

// The console program reads SKETVANE_LOG as the editor does: asked for the
// plugins' log, it shows the plugin's line, quoted like its failure.
TEST_F(PluginSandboxProgram, SketvaneLogShowsAPluginsLogLineQuoted) {
  const fs::path plugin_script = script("plugin_escapes.jsonl");
  ASSERT_TRUE(fs::exists(plugin_script)) << plugin_script;
  const char* before = std::getenv("SKETVANE_LOG");
  const std::string saved = before ? before : "";
  setenv("SKETVANE_LOG", "sketvane_engine::plugins=info", 1);
  const testing::ProgramRun ran = run({"--no-system-fonts", "run", plugin_script.string()});
  if (before) setenv("SKETVANE_LOG", saved.c_str(), 1); else unsetenv("SKETVANE_LOG");
  EXPECT_EQ(ran.status, 1) << ran.err;
  EXPECT_NE(ran.err.find(" sketvane_engine::plugins: plugin noisy: "), std::string::npos) << ran.err;
  EXPECT_NE(ran.err.find("\\u001b"), std::string::npos) << ran.err;
  for (const std::string* text : {&ran.err, &ran.out}) {
    EXPECT_EQ(text->find('\x1b'), std::string::npos) << *text;
    EXPECT_EQ(text->find('\0'), std::string::npos) << *text;
  }
}

}  // namespace
}  // namespace sketvane::cli
