/*
 * Drives the preferences code end to end: text to `Prefs` and back, the strict reading of plugin
 * entries, saving to and loading from a real folder, and the choice of that folder from
 * environment variables. The tests on text go through the fixture's `read` and `write`, which
 * share one codec, so a secret written by one could be opened by the other. Two tests run tables
 * of cases that pair an input with the expected record and with the keys that must be reported as
 * unread. The saving test is a sequence: each step relies on the file or the `Prefs` left by the
 * step before it.
 */
#include "sketvane/prefs.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "platform/platform_test_support.hpp"
#include "platform/protect.hpp"

namespace sketvane::app {
namespace {

namespace fs = std::filesystem;
using base::json::Value;
using engine::Prefs;

class PrefsTest : public ::testing::Test {
 protected:
  // The key file goes under the scratch folder, so no test uses the key of the user who runs it.
  void SetUp() override { codec_ = secret_codec_of(platform::DataProtector(dir_ / "data" / "key")); }

  std::optional<Prefs> read(std::string_view text) const { return prefs_from_file_text(text, codec_); }
  // A failed write is recorded and the test goes on with an empty text, so the caller's own
  // comparison fails as well instead of touching a missing value.
  std::string write(const Prefs& p) const {
    auto t = prefs_file_text(p, codec_);
    EXPECT_TRUE(t) << t.error();
    return t.value_or("");
  }

  // Has to stay ahead of `dir_`, which binds to its `path`: members are constructed in the order
  // they are declared.
  platform::testing::ScratchDir scratch_;
  const fs::path& dir_ = scratch_.path;
  SecretCodec codec_;
};

// The exact bytes expected: keys in byte order, no spaces, and floating-point fields with a
// fraction even when whole (10.0). An unset `invite_links` is written as null, while
// `plugin_directory`, `home_views` and `plugin_settings` don't appear until they are set.
constexpr std::string_view kDefaultsText =
    R"({"prefs":{"getting_started_dismissed":false,"highlight_on_hover":true,"home_order":"desc",)"
    R"("home_sort":"modified","invite_links":null,"keep_tool":false,"language":"system","nudge_big":10.0,)"
    R"("nudge_small":1.0,"number_keys_opacity":true,"panel_widths":[240.0,240.0],"plugins":[],)"
    R"("publish_server":"wss://share.sketvane.app/","recent_files":[],"reduce_motion":false,)"
    R"("rename_duplicates":false,"show_dimensions":true,"theme":"light","user_name":"You"}})";

TEST_F(PrefsTest, WritingTheDefaultsGivesExactlyTheirKeys) {
  EXPECT_EQ(write(Prefs::defaults()), kDefaultsText);
  EXPECT_EQ(read(kDefaultsText), Prefs::defaults());

  Prefs p;
  // JSON has no infinity, so the writer has to put null in its place.
  p.nudge_big = std::numeric_limits<double>::infinity();
  const std::string text = write(p);
  EXPECT_NE(text.find(R"("nudge_big":null)"), std::string::npos);
  // null is no number: that field alone is back to its default.
  EXPECT_EQ(read(text), Prefs::defaults());

  // Starts over from the defaults; the infinity left in `nudge_big` would come back as 10 and
  // break the round trip below.
  p = Prefs::defaults();
  p.invite_links = true;
  p.plugin_directory = "https://dir";
  p.home_views = {{"recents", "grid"}};
  // Plugin settings keep the kind of number they were given: the integer is expected as 1, unlike
  // `nudge_small`, which is written as 1.0.
  p.plugin_settings["p"]["k"] = Value(1);
  const std::string full = write(p);
  for (const char* key : {R"("invite_links":true)", R"("plugin_directory":"https://dir")",
                          R"("home_views":{"recents":"grid"})", R"("plugin_settings":{"p":{"k":1}})"}) {
    EXPECT_NE(full.find(key), std::string::npos) << key;
  }
  EXPECT_EQ(read(full), p);
}

// Each field reads on its own: one that doesn't keeps its default, is named
// among what did not read, and the others count.
TEST_F(PrefsTest, ReadsFieldByField) {
  const Prefs d = Prefs::defaults();
  // Builds the wanted record from the defaults plus one change, so comparing whole records also
  // proves that no other field moved.
  auto with = [&](auto change) {
    Prefs p = d;
    change(p);
    return std::optional<Prefs>(p);
  };
  struct Case {
    std::string text;
    std::optional<Prefs> want;
    // The fields that did not read; "" for a text that did not read at all.
    std::vector<std::string> unread = {};
  };
  // Unknown keys, and `Theme` with a capital, are passed over without a report. Of two equal keys
  // the last counts: dark then light gives light. Null is accepted for `invite_links` but not for
  // `theme`. The top-level `recents` steps in when `recent_files` is empty or absent, and loses
  // its 7 but keeps "a" and "b"; the same 7 inside `recent_files` rejects that whole field. White
  // space around the value is fine, but a byte order mark or a trailing x makes the text
  // unreadable.
  const std::vector<Case> cases = {
      {R"({"prefs":{}})", d},
      {R"({"prefs":[]})", d},
      {R"( {"prefs":{}} )" "\r\n\t", d},
      {R"({"prefs":{"theme":"dark","extra":[1,2,3]}})", with([](Prefs& p) { p.theme = "dark"; })},
      {R"({"prefs":{"nudge_small":2}})", with([](Prefs& p) { p.nudge_small = 2.0; })},
      {R"({"prefs":{"nudge_small":"2"}})", d, {"nudge_small"}},
      {R"({"prefs":{"nudge_small":"3","user_name":"Ann","recent_files":["/a"],"nudge_big":4}})",
       with([](Prefs& p) {
         // These fields come after the bad `nudge_small` in the text, so this shows that reading
         // carries on past an error.
         p.user_name = "Ann";
         p.recent_files = {"/a"};
         p.nudge_big = 4.0;
       }),
       {"nudge_small"}},
      {R"({"prefs":{"theme":null}})", d, {"theme"}},
      {R"({"prefs":{"Theme":"dark"}})", d},
      {R"({"prefs":{"theme":"dark","theme":"light"}})", d},
      {R"({"prefs":{"panel_widths":[300]}})", d, {"panel_widths"}},
      {R"({"prefs":{"panel_widths":[300,200,100]}})", d, {"panel_widths"}},
      {R"({"prefs":{"panel_widths":[300,200]}})", with([](Prefs& p) { p.panel_widths = {300, 200}; })},
      {R"({"prefs":{"invite_links":null}})", d},
      {R"({"prefs":{"invite_links":false}})", with([](Prefs& p) { p.invite_links = false; })},
      {R"({"prefs":{"invite_links":0}})", d, {"invite_links"}},
      {R"({"prefs":{"recent_files":[]},"recents":["a",7,"b"]})", with([](Prefs& p) { p.recent_files = {"a", "b"}; })},
      {R"({"prefs":{},"recents":"a"})", d},
      {R"({"prefs":{"recent_files":["c"]},"recents":["a"]})", with([](Prefs& p) { p.recent_files = {"c"}; })},
      {R"({"prefs":{"recent_files":["a",7]}})", d, {"recent_files"}},
      {R"({"prefs":{"home_views":{"recents":1}}})", d, {"home_views"}},
      {R"({"prefs":[2,20]})", with([](Prefs& p) {
         // In the array form, element 0 is `nudge_small` and element 1 is `nudge_big`. Fields
         // beyond the end of a short array keep their defaults and are not reported.
         p.nudge_small = 2.0;
         p.nudge_big = 20.0;
       })},
      {R"({"prefs":[1,10,false,false,true,true,true,"light",[240,240],"system","You",false,null,[],{},null,"s",[],null,false,{},"modified","desc","x"]})",
       with([](Prefs& p) { p.publish_server = "s"; }), {"elements past the 23 fields"}},
      {R"({"prefs":[2,"x",true]})", with([](Prefs& p) {
         // The unreadable "x" still uses up its position, so true lands on the third field,
         // `keep_tool`, and not on `nudge_big`.
         p.nudge_small = 2.0;
         p.keep_tool = true;
       }),
       {"nudge_big"}},
      {R"({"prefs":"x"})", std::nullopt, {""}},
      {R"([{"prefs":{}}])", std::nullopt, {""}},
      {R"({"recents":["a"]})", std::nullopt, {""}},
      {"\xEF\xBB\xBF{\"prefs\":{}}", std::nullopt, {""}},
      {"", std::nullopt, {""}},
      {R"({"prefs":{}} x)", std::nullopt, {""}},
      {R"({"prefs":{"plugin_settings":{"p":5}}})", d, {"plugin_settings"}},
      {R"({"prefs":{"plugins":[{"manifest":{"id":"p"}}],"theme":"dark"}})", with([](Prefs& p) { p.theme = "dark"; }),
       {"plugins"}},
      {R"({"prefs":{"plugin_settings":{}}})", d},
  };
  for (const auto& c : cases) {
    // A fresh list for each case, since the reader adds to the list it is given.
    std::vector<SkippedField> unread;
    EXPECT_EQ(prefs_from_file_text(c.text, codec_, &unread), c.want) << c.text;
    std::vector<std::string> keys;
    for (const auto& u : unread) {
      keys.push_back(u.key);
      EXPECT_FALSE(u.error.empty()) << c.text;
    }
    // Compares the whole list in order, so a case without expected keys also fails when something
    // is reported needlessly.
    EXPECT_EQ(keys, c.unread) << c.text;
  }

  // 25 recent files read back as the first 20; the older list is cut too.
  std::string many = R"({"prefs":{"recent_files":[)";
  std::string older = R"({"prefs":{},"recents":[)";
  for (int i = 0; i < 25; ++i) {
    many += (i ? ",\"" : "\"") + std::to_string(i) + "\"";
    older += (i ? ",\"" : "\"") + std::to_string(i) + "\"";
  }
  // The two texts need different endings: the first list sits inside "prefs" and has one more
  // object to close.
  for (const std::string& text : {many + "]}}", older + "]}"}) {
    auto p = read(text);
    ASSERT_TRUE(p);
    // The entries run from "0" to "24", so keeping the first 20 makes "19" the last; keeping the
    // newest end instead would leave "24" there.
    ASSERT_EQ(p->recent_files.size(), 20u);
    EXPECT_EQ(p->recent_files.back(), "19");
  }

  // Plugin settings keep any JSON value, nested as deep as every other
  // reader allows; deeper text is not read at all.
  auto nested = [](int levels) {
    // Four objects already surround the arrays, so 100 levels make a text 104 deep and 200 make
    // one 204 deep; the reader's limit lies between the two.
    return R"({"prefs":{"plugin_settings":{"p":{"k":)" + std::string(levels, '[') + std::string(levels, ']') + "}}}}";
  };
  EXPECT_TRUE(read(nested(100)));
  EXPECT_EQ(read(nested(200)), std::nullopt);
}

TEST_F(PrefsTest, InstalledPluginsAreReadStrictly) {
  const std::string m = R"({"id":"p","name":"P","main":"m.wasm"})";
  struct Case {
    std::string plugins;
    bool readable;
    std::size_t count = 0;
  };
  // An entry may be an object or an array by position. An unknown key such as `enabled` is
  // ignored, yet an array with a fourth element is refused, even when it is null. Two entries with
  // the same id both stay. `api` must be a whole number from 0 that fits 32 bits, so 4294967296,
  // one past the largest, fails. A parameter can't have both `default` and `value`, which are two
  // names for the same thing.
  const std::vector<Case> cases = {
      {"[{\"manifest\":" + m + ",\"path\":null}]", true, 1},
      {"[[" + m + "]]", true, 1},
      {"[[]]", false},
      {"[{\"path\":\"/p\"}]", false},
      {R"([{"manifest":{"id":"p","name":"P"}}])", false},
      {"[{\"manifest\":" + m + ",\"path\":\"/p\",\"enabled\":true}]", true, 1},
      {"[{\"manifest\":" + m + "},{\"manifest\":" + m + "}]", true, 2},
      {"[[" + m + ",null,null,null]]", false},
      {"[{\"manifest\":" + m + ",\"path\":3}]", false},
      {R"([{"manifest":{"id":"p","name":"P","main":"m","api":1.5}}])", false},
      {R"([{"manifest":{"id":"p","name":"P","main":"m","api":-1}}])", false},
      {R"([{"manifest":{"id":"p","name":"P","main":"m","api":4294967296}}])", false},
      {R"([{"manifest":{"id":"p","name":"P","main":"m","commands":[{"id":"c","label":"C","params":[{"name":"n","type":"slider"}]}]}}])", false},
      {R"([{"manifest":{"id":"p","name":"P","main":"m","commands":[{"id":"c","label":"C","params":[{"name":"n","default":1,"value":3}]}]}}])", false},
      {R"([{"manifest":{"id":"p","name":"P","main":"m","permissions":{"access":"admin"}}}])", false},
      {R"([{"manifest":{"id":"p","name":"P","main":"m","permissions":{"access":{"write":null}}}}])", true, 1},
      {"{}", false},
  };
  // The list reads whole or not at all; when not, it alone is left at its
  // default and named, and the other fields count.
  for (const auto& c : cases) {
    std::vector<SkippedField> unread;
    auto p = prefs_from_file_text(R"({"prefs":{"theme":"dark","plugins":)" + c.plugins + "}}", codec_, &unread);
    ASSERT_TRUE(p) << c.plugins;
    EXPECT_EQ(p->theme, "dark");
    EXPECT_EQ(unread.empty(), c.readable) << c.plugins;
    if (!unread.empty()) {
      EXPECT_EQ(unread[0].key, "plugins");
    }
    // An unreadable list must leave no plugins at all, which is why those cases keep the count of
    // 0.
    EXPECT_EQ(p->plugins.size(), c.count) << c.plugins;
  }
}

TEST_F(PrefsTest, InstalledPluginsWriteBackInTheirShortForm) {
  const std::string text =
      R"({"prefs":{"plugins":[)"
      R"({"manifest":{"id":"a","name":"A","main":"m","description":"","author":"","widget":false,)"
      R"("commands":[{"id":"c","label":"C","params":[{"name":"n","value":3,"label":"","options":[]},{"name":"s","type":"select","min":null}]}]},)"
      R"("path":"/plugins/a","enabled":true},)"
      R"({"manifest":{"id":"b","name":"B","main":"m"},"path":null},)"
      R"({"manifest":{"id":"c","name":"C","main":"m","permissions":{"commands":["x.*"]},"widget":true},"path":"/c","source":"https://d"}],)"
      R"("plugin_settings":{"p":{"k":[1,{"x":null}]}}}})";
  auto p = read(text);
  ASSERT_TRUE(p);
  ASSERT_EQ(p->plugins.size(), 3u);
  const std::string written = write(*p);
  // What the writer makes of the input above: `value` becomes `default`, a parameter without a
  // type gets "text", and `api`, `version` and `permissions` are filled in. Empty texts, empty
  // options, null limits and a false `widget` disappear, as does the unknown `enabled`. Plugin "b"
  // has no path and is missing from the list.
  const std::string want_plugins =
      R"("plugins":[)"
      R"({"manifest":{"api":1,"commands":[{"id":"c","label":"C","params":[{"default":3,"name":"n","type":"text"},{"name":"s","type":"select"}]}],)"
      R"("id":"a","main":"m","name":"A","permissions":{"access":"read"},"version":""},"path":"/plugins/a"},)"
      R"({"manifest":{"api":1,"commands":[],"id":"c","main":"m","name":"C","permissions":{"access":"read","commands":["x.*"]},"version":"","widget":true},)"
      R"("path":"/c","source":"https://d"}])";
  EXPECT_NE(written.find(want_plugins), std::string::npos) << written;
  // No installed plugin has the id "p", yet its settings survive the write unchanged, including
  // the nested null.
  EXPECT_NE(written.find(R"("plugin_settings":{"p":{"k":[1,{"x":null}]}})"), std::string::npos) << written;
  auto again = read(written);
  ASSERT_TRUE(again);
  // The plugin without a folder lasted for the run only: the save left it
  // out.
  ASSERT_EQ(again->plugins.size(), 2u);
  EXPECT_EQ(again->plugins[1].path, "/c");
  // The short form is stable: writing what was read from it gives the same bytes again.
  EXPECT_EQ(write(*again), written);
}

TEST_F(PrefsTest, SavesPrivatelyAndLoadsBack) {
  // Neither "cfg" nor the folder in it exists yet, so the save has to create both levels.
  const fs::path folder = dir_ / "cfg" / std::string(kAppFolderName);
  EXPECT_EQ(load_prefs_from(folder, codec_), std::nullopt);
  Prefs p;
  p.theme = "dark";
  p.recent_files = {"/a.sketvane"};
  ASSERT_TRUE(save_prefs(folder, p, codec_));
  struct stat st{};
  ASSERT_EQ(::stat((folder / "state.json").c_str(), &st), 0);
  // The mask drops the file type bits that `st_mode` also carries and leaves the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(load_prefs_from(folder, codec_), p);

  // A field that does not read has its default, and the file is untouched.
  std::ofstream(folder / "state.json") << R"({"prefs":{"theme":7}})";
  EXPECT_EQ(load_prefs_from(folder, codec_), Prefs::defaults());

  // A save that cannot protect its secrets fails and keeps the old file.
  engine::OnlineFile online;
  online.server = "wss://s";
  online.file = "f";
  online.owner = "o";
  online.edit = "wss://s/e";
  p.online_files.push_back(online);
  // The online file gives the preferences something to protect, and an empty codec can't protect
  // it, so the save fails before the file is replaced.
  EXPECT_FALSE(save_prefs(folder, p, SecretCodec{}));
  // Looks at the raw bytes, because loading this file gives the defaults and would not show
  // whether it had been rewritten.
  std::ifstream in(folder / "state.json");
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, R"({"prefs":{"theme":7}})");

  // Text the reader would not take is not written: the old file stays.
  Prefs huge;
  // The name alone is as long as the limit, so the keys and quotes around it take the text past
  // it.
  huge.user_name = std::string(kMaxPrefsFileSize, 'x');
  const auto refused = save_prefs(folder, huge, codec_);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "they would take " + std::to_string(prefs_file_text(huge, codec_)->size()) +
                                 " bytes, more than the 67108864 a preferences file may have");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(std::ifstream(folder / "state.json").rdbuf())),
                        std::istreambuf_iterator<char>()),
            R"({"prefs":{"theme":7}})");

  // A folder that cannot be made is an error, not a crash.
  std::ofstream(dir_ / "plain") << "x";
  // "plain" is a regular file, so no folder can be created beneath it.
  EXPECT_FALSE(save_prefs(dir_ / "plain" / "sub", p, codec_));
}

TEST(AppDataDir, FollowsTheVariables) {
  using platform::testing::env_of;
  // APPDATA wins over HOME, and the folder name is added to it directly; ".config" comes in only
  // when HOME is the fallback.
  EXPECT_EQ(app_data_dir(env_of({{"APPDATA", "/x"}, {"HOME", "/h"}})), fs::path("/x/tallowbay UI"));
  EXPECT_EQ(app_data_dir(env_of({{"XDG_CONFIG_HOME", "/c"}, {"HOME", "/h"}})), fs::path("/c/tallowbay UI"));
  EXPECT_EQ(app_data_dir(env_of({{"HOME", "/h"}})), fs::path("/h/.config/tallowbay UI"));
  EXPECT_EQ(app_data_dir(env_of({})), std::nullopt);
}

}  // namespace
}  // namespace sketvane::app
