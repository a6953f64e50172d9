// The installed plugins' entries in files of their own beside "state.json",
// through the preferences as the editor reads them at start and saves them.

#include <fcntl.h>
#include <fmt/core.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include <spdlog/sinks/ostream_sink.h>

#include "base/json/reader.hpp"
#include "base/log.hpp"
#include "platform/platform_test_support.hpp"
#include "sketvane/host_services.hpp"
#include "sketvane/prefs.hpp"

namespace sketvane::app {
namespace {

namespace fs = std::filesystem;
using base::json::Value;
using engine::InstalledPlugin;
using engine::Prefs;
using platform::testing::env_of;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A plugin as the preferences read it back; its description makes the
// entry large next to everything else in the file.
InstalledPlugin plugin(std::string_view id, int version = 0) {
  const std::string text = fmt::format(
      R"({{"manifest":{{"id":"{}","name":"{}","main":"m.wasm","version":"1.{}","description":"{}"}},"path":"/plugins/{}"}})",
      id, id, version, std::string(20'000, 'd'), id);
  auto parsed = base::json::parse(text);
  EXPECT_TRUE(parsed);
  auto p = installed_plugin_from_value(*parsed);
  EXPECT_TRUE(p) << p.error();
  return *p;
}

// What tells one write of a file from another: a rewrite is a new file
// renamed in, and keeps no old time.
struct FileStamp {
  ino_t inode = 0;
  std::int64_t mtime_ns = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

class PluginFilesTest : public ::testing::Test {
 protected:
  platform::testing::ScratchDir dir_;
  const platform::Environment env_ = env_of({{"APPDATA", (dir_.path / "roaming").string()}, {"LANG", "C"}});
  const fs::path folder_ = dir_.path / "roaming" / "tallowbay UI";
  const fs::path plugin_folder_ = folder_ / kPluginFilesFolderName;

  AppServices start() const { return AppServices::load(env_, SecretCodec{}); }

  // The plugin files by name, each set to an old time first so that any
  // write of one shows.
  std::map<std::string, FileStamp> aged_plugin_files() const {
    for (const auto& e : fs::directory_iterator(plugin_folder_)) {
      const timespec old[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
      EXPECT_EQ(::utimensat(AT_FDCWD, e.path().c_str(), old, 0), 0);
    }
    return plugin_files();
  }
  std::map<std::string, FileStamp> plugin_files() const {
    std::map<std::string, FileStamp> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(plugin_folder_, ec)) {
      struct stat st{};
      EXPECT_EQ(::stat(e.path().c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u) << e.path();
      out[e.path().filename().string()] = {st.st_ino, st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec};
    }
    return out;
  }
  // The file "state.json" names for the plugin.
  std::string file_of(std::string_view id) const {
    auto parsed = base::json::parse(slurp(folder_ / "state.json"));
    EXPECT_TRUE(parsed);
    for (const Value& ref : parsed->find("prefs")->find("plugins")->as_array()) {
      if (ref.find("id")->as_string() == id) return std::string(ref.find("file")->as_string());
    }
    ADD_FAILURE() << "no reference to " << id;
    return "";
  }
};

// A changed setting writes "state.json" alone, small whatever the plugins;
// an import writes its plugin's file beside; a plugin replaced or removed
// takes its old file with it. A later run knows the files it read and
// writes none of them again.
TEST_F(PluginFilesTest, ASaveWritesOnlyWhatChanged) {
  Prefs p;
  for (int i = 0; i < 6; ++i) p.plugins.push_back(plugin("p" + std::to_string(i)));
  {
    const AppServices services = start();
    services.save_prefs(p);
    ASSERT_EQ(plugin_files().size(), 6u);
    EXPECT_EQ(slurp(folder_ / "state.json").find("ddd"), std::string::npos);
    EXPECT_LT(fs::file_size(folder_ / "state.json"), 2'000u);

    auto before = aged_plugin_files();
    p.theme = "dark";
    services.save_prefs(p);
    EXPECT_EQ(plugin_files(), before);
    EXPECT_NE(slurp(folder_ / "state.json").find(R"("theme":"dark")"), std::string::npos);

    p.plugins.push_back(plugin("p6"));
    services.save_prefs(p);
    auto after = plugin_files();
    ASSERT_EQ(after.size(), 7u);
    after.erase(file_of("p6"));
    EXPECT_EQ(after, before);

    const std::string old_p2 = file_of("p2");
    const std::string old_p0 = file_of("p0");
    p.plugins[2] = plugin("p2", 1);
    p.plugins.erase(p.plugins.begin());
    services.save_prefs(p);
    after = plugin_files();
    EXPECT_EQ(after.size(), 6u);
    EXPECT_FALSE(after.contains(old_p2));
    EXPECT_FALSE(after.contains(old_p0));
    EXPECT_TRUE(after.contains(file_of("p2")));
  }
  const AppServices next_run = start();
  ASSERT_TRUE(next_run.startup_prefs());
  EXPECT_EQ(*next_run.startup_prefs(), p);
  const auto before = aged_plugin_files();
  p.user_name = "Ann";
  next_run.save_prefs(p);
  next_run.save_prefs_at_exit(p, env_);
  EXPECT_EQ(plugin_files(), before);
}

// A "state.json" that holds the entries themselves, as older versions wrote
// it, reads whole; the next save moves every plugin into its own file and
// reads back the same.
TEST_F(PluginFilesTest, AnOlderFileWithTheEntriesInsideReadsWholeAndIsMovedOut) {
  Prefs p;
  p.user_name = "Ann";
  for (int i = 0; i < 4; ++i) p.plugins.push_back(plugin("p" + std::to_string(i)));
  p.plugin_settings["p1"]["k"] = Value(std::uint64_t{3});
  fs::create_directories(folder_);
  auto inline_text = prefs_file_text(p, SecretCodec{});
  ASSERT_TRUE(inline_text);
  ASSERT_NE(inline_text->find("ddd"), std::string::npos);
  std::ofstream(folder_ / "state.json") << *inline_text;

  const AppServices services = start();
  ASSERT_TRUE(services.startup_prefs());
  EXPECT_EQ(*services.startup_prefs(), p);
  EXPECT_FALSE(services.prefs_notice());
  services.save_prefs(*services.startup_prefs());
  EXPECT_EQ(plugin_files().size(), 4u);
  EXPECT_EQ(slurp(folder_ / "state.json").find("ddd"), std::string::npos);
  EXPECT_EQ(start().startup_prefs(), p);
}

// A plugin whose file is missing or damaged is the only thing lost, named
// in the log; every save keeps its reference, so once the file is back the
// plugin is too. A plugin of the same id installed later takes its place.
TEST_F(PluginFilesTest, APluginFileThatDoesNotReadLosesOnlyThatPluginAndIsKept) {
  Prefs p;
  p.user_name = "Ann";
  for (std::string_view id : {"a", "b", "c"}) p.plugins.push_back(plugin(id));
  start().save_prefs(p);
  const std::string b_file = file_of("b");
  const std::string c_file = file_of("c");
  const std::string b_text = slurp(plugin_folder_ / b_file);
  fs::remove(plugin_folder_ / b_file);
  std::ofstream(plugin_folder_ / c_file, std::ios::trunc) << R"({"manifest":{"id":"c"}})";

  // Kept for the life of the program, which may log later.
  static std::ostringstream log;
  base::detail::init_logging_with_sink("sketvane::services=warn",
                                       std::make_shared<spdlog::sinks::ostream_sink_mt>(log));
  const AppServices services = start();
  ASSERT_TRUE(services.startup_prefs());
  EXPECT_EQ(services.startup_prefs()->user_name, "Ann");
  ASSERT_EQ(services.startup_prefs()->plugins.size(), 1u);
  EXPECT_EQ(services.startup_prefs()->plugins[0], p.plugins[0]);
  EXPECT_FALSE(services.prefs_notice());
  EXPECT_FALSE(fs::exists(folder_ / kUnreadPrefsFileName));
  for (std::string_view named : {"plugin `b`", "plugin `c`", b_file.c_str(), c_file.c_str()})
    EXPECT_NE(log.str().find(named), std::string::npos) << named << "\n" << log.str();

  Prefs changed = *services.startup_prefs();
  changed.theme = "dark";
  services.save_prefs(changed);
  services.save_prefs_at_exit(changed, env_);
  EXPECT_EQ(file_of("b"), b_file);
  EXPECT_EQ(file_of("c"), c_file);
  EXPECT_TRUE(fs::exists(plugin_folder_ / c_file));

  std::ofstream(plugin_folder_ / b_file) << b_text;
  const AppServices restored = start();
  ASSERT_TRUE(restored.startup_prefs());
  EXPECT_EQ(restored.startup_prefs()->theme, "dark");
  ASSERT_EQ(restored.startup_prefs()->plugins.size(), 2u);
  EXPECT_EQ(restored.startup_prefs()->plugins[1], p.plugins[1]);

  changed = *restored.startup_prefs();
  changed.plugins.push_back(plugin("c", 2));
  restored.save_prefs(changed);
  EXPECT_NE(file_of("c"), c_file);
  EXPECT_EQ(start().startup_prefs(), changed);
}

// A reference that names no file the writer makes (a path out of the
// folder, another kind of value) is a list that did not read: the plugins
// alone are back to none, named, and the other settings count. Nothing
// outside the folder is read.
TEST_F(PluginFilesTest, AReferenceThatIsNotOneIsAListThatDidNotRead) {
  fs::create_directories(plugin_folder_);
  const std::string entry = R"({"manifest":{"id":"x","name":"X","main":"m"},"path":"/x"})";
  std::ofstream(folder_ / "outside.json") << entry;
  std::ofstream(plugin_folder_ / "0123456789abcdef0123456789abcdef.json") << entry;
  const std::string good = R"({"file":"0123456789abcdef0123456789abcdef.json","id":"x"})";
  for (const std::string& reference : {
           std::string(R"({"file":"../outside.json","id":"x"})"),
           std::string(R"({"file":"0123456789ABCDEF0123456789ABCDEF.json","id":"x"})"),
           std::string(R"({"file":"0123456789abcdef0123456789abcdef.json/","id":"x"})"),
           std::string(R"({"file":7,"id":"x"})"),
           std::string(R"({"file":"0123456789abcdef0123456789abcdef.json","id":7})"),
       }) {
    std::ofstream(folder_ / "state.json", std::ios::trunc)
        << R"({"prefs":{"user_name":"Ann","plugins":[)" << good << "," << reference << "]}}";
    std::vector<SkippedField> unread;
    PluginFiles files;
    auto prefs = load_prefs_from(folder_, SecretCodec{}, &unread, &files);
    ASSERT_TRUE(prefs) << reference;
    EXPECT_EQ(prefs->user_name, "Ann");
    EXPECT_TRUE(prefs->plugins.empty()) << reference;
    ASSERT_EQ(unread.size(), 1u) << reference;
    EXPECT_EQ(unread[0].key, "plugins");
    // None of its files counts as the run's: no save removes them.
    EXPECT_TRUE(files.own.empty());
    EXPECT_TRUE(files.unread.empty());
  }
  std::ofstream(folder_ / "state.json", std::ios::trunc) << R"({"prefs":{"plugins":[)" << good << "]}}";
  auto prefs = load_prefs_from(folder_, SecretCodec{});
  ASSERT_TRUE(prefs);
  ASSERT_EQ(prefs->plugins.size(), 1u);
  EXPECT_EQ(prefs->plugins[0].path, "/x");
}

// A plugin without a folder lasts for the run: a save writes no file and
// no reference for it, so the next run does not have it, and the plugins
// with a folder keep their places.
TEST_F(PluginFilesTest, APluginWithoutAFolderIsNotSaved) {
  Prefs p;
  p.plugins.push_back(plugin("a"));
  p.plugins.push_back(plugin("memory"));
  p.plugins.back().path.reset();
  p.plugins.push_back(plugin("c"));
  start().save_prefs(p);
  EXPECT_EQ(plugin_files().size(), 2u);
  const std::string state = slurp(folder_ / "state.json");
  EXPECT_EQ(state.find("memory"), std::string::npos) << state;
  const std::optional<Prefs> next = start().startup_prefs();
  ASSERT_TRUE(next);
  ASSERT_EQ(next->plugins.size(), 2u);
  EXPECT_EQ(next->plugins[0], p.plugins[0]);
  EXPECT_EQ(next->plugins[1], p.plugins[2]);
}

// A plugin's entry larger than a preferences file may be would not read
// back: the save refuses before it writes any file.
TEST_F(PluginFilesTest, AnEntryTooLargeToReadBackIsNotWritten) {
  Prefs p;
  p.plugins.push_back(plugin("a"));
  PluginFiles files;
  ASSERT_TRUE(save_prefs(folder_, p, SecretCodec{}, &files));
  const std::string state_before = slurp(folder_ / "state.json");
  const auto files_before = aged_plugin_files();
  Value manifest = p.plugins[0].manifest;
  manifest.mut_object().insert("id", Value("huge"));
  manifest.mut_object().insert("description", Value(std::string(kMaxPrefsFileSize, 'd')));
  // A new plugin before it has its file written only once the large one is
  // known to fit.
  p.plugins.insert(p.plugins.begin(), plugin("b"));
  p.plugins.push_back({.manifest = std::move(manifest), .path = "/huge", .source = {}});
  const auto refused = save_prefs(folder_, p, SecretCodec{}, &files);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("the plugin `huge` would take ")) << refused.error();
  EXPECT_TRUE(refused.error().ends_with(" bytes, more than the 67108864 a preferences file may have")) << refused.error();
  EXPECT_EQ(slurp(folder_ / "state.json"), state_before);
  EXPECT_EQ(plugin_files(), files_before);
}

}  // namespace
}  // namespace sketvane::app
