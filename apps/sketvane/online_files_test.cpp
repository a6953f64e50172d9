/*
 * Checks the reading, cleaning, capping and sealing of remembered online files. The lists are JSON
 * texts put together from entry() and sent through the fixture's read(), which opens secrets with
 * a key of the test's own. The sealing test also goes through the text of the whole preferences
 * file, and brings in a second key to show what is lost when a value does not open.
 */
#include "sketvane/online_files.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "platform/platform_test_support.hpp"
#include "platform/protect.hpp"
#include "sketvane/prefs.hpp"

namespace sketvane::app {
namespace {

namespace fs = std::filesystem;
using base::json::Value;
using engine::OnlineFile;

class OnlineFilesTest : public ::testing::Test {
 protected:
  // The key path lies in the scratch folder, so no test touches the user's real key or shares one
  // with another test.
  void SetUp() override { codec_ = secret_codec_of(platform::DataProtector(dir_ / "key")); }

  std::vector<OnlineFile> read(std::string_view text) const {
    // Text that does not parse fails the test here and then reads as null, which gives an empty
    // list instead of a bad access.
    auto v = base::json::parse(text);
    EXPECT_TRUE(v) << text;
    return read_online_files(v.value_or(Value()), codec_);
  }

  platform::testing::ScratchDir scratch_;
  // Bound to a member of `scratch_`, so it must stay declared after it.
  const fs::path& dir_ = scratch_.path;
  SecretCodec codec_;
};

// A valid entry as an object, with the given members replaced or added.
std::string entry(std::string_view file = "f1", std::string_view extra = "") {
  std::string s = R"({"server":"wss://s.example/","file":")" + std::string(file) +
                  R"(","name":"N","owner":"tok","edit":"wss://s.example/e","view":"","created":1,"opened":2)";
  // Replacing works by repeating the key: with "created":-5 added, the object holds "created"
  // twice and the later value is the one read.
  if (!extra.empty()) s += "," + std::string(extra);
  return s + "}";
}

TEST_F(OnlineFilesTest, ReadsLenientlyEntryByEntry) {
  struct Case {
    std::string list;
    std::size_t kept;
  };
  // Each list differs from a good one in a single respect. Nine values in an array are an entry,
  // ten are not. Times must be plain whole numbers, so -5, 1.5, "5" and 1e3 each cost the entry,
  // while an unknown key such as "color" is ignored. The last cases are about repeats: the same id
  // on the same server, spelled with capitals and the default port, is one file, but on another
  // server it is a second one.
  const std::vector<Case> cases = {
      {"null", 0},
      {"{}", 0},
      {R"("x")", 0},
      {"7", 0},
      {"[" + entry() + "]", 1},
      {R"([["wss://s.example/","f1","N","tok","wss://s.example/e","",1,2,null]])", 1},
      {R"([["wss://s.example/","f1","N","tok","wss://s.example/e","",1,2,null,1]])", 0},
      {"[[]]", 0},
      {"[" + entry("f1", R"("created":-5)") + "]", 0},
      {"[" + entry("f1", R"("created":1.5)") + "]", 0},
      {"[" + entry("f1", R"("created":"5")") + "]", 0},
      {"[" + entry("f1", R"("opened":1e3)") + "]", 0},
      {"[" + entry("f1", R"("color":"red")") + "]", 1},
      {"[" + entry("f1", R"("shared":{"edit":null})") + "]", 0},
      {"[" + entry("f.1") + "]", 0},
      {"[" + entry(std::string(65, 'a')) + "]", 0},
      {"[" + entry("f1", R"("owner":"a b")") + "]", 0},
      {"[" + entry("f1", R"("server":"https://s.example/")") + "]", 0},
      {"[" + entry("f1", R"("edit":"no-scheme")") + "]", 0},
      // A protected value that does not open is lost alone; without its
      // owner token the file is no record of ours.
      {"[" + entry("f1", R"("owner":"sketvane-protected:v1:AAAA")") + "]", 0},
      {"[1," + entry() + ",\"x\"]", 1},
      {"[" + entry("f1") + "," + entry("f2") + "]", 2},
      {"[" + entry("f1") + "," + entry("f1", R"("server":"WSS://S.example:443")") + "]", 1},
      {"[" + entry("f1") + "," + entry("f1", R"("server":"wss://other.example/")") + "]", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.list).size(), c.kept) << c.list;

  // Shows cleaning as well as reading: the server loses its outer spaces and its query, the name
  // its outer spaces and the control character.
  auto one = read("[" + entry("f1", R"("created":5,"server":" wss://s.example/x?key=1 ","name":"  a\u0007b  ")") + "]");
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].created, 5u);
  EXPECT_EQ(one[0].server, "wss://s.example/x");
  EXPECT_EQ(one[0].name, "ab");
  // The entry has no such key, so this is what a record holds until a server has been asked.
  EXPECT_EQ(one[0].state, engine::OnlineState::Unknown);
}

TEST_F(OnlineFilesTest, SharedLinksAreCheckedAndCleaned) {
  auto files = read("[" +
                    entry("a", R"("shared":null)") + "," +
                    entry("b", R"("shared":{"view":null})") + "," +
                    entry("c", R"("shared":{"edit":{"id":"i","link":"wss://l"},"view":{"id":"v","link":"bad"}})") + "," +
                    entry("d", R"("shared":[["i","wss://l",null],["v","wss://w"]])") + "]");
  // A share whose content is unusable costs only the share, so all four files stay. An "edit" of
  // the wrong type, such as null, costs the whole entry, as the table in the test above shows.
  ASSERT_EQ(files.size(), 4u);
  EXPECT_FALSE(files[0].shared);
  EXPECT_FALSE(files[1].shared);  // an edit link without "://" drops the sharing
  ASSERT_TRUE(files[2].shared);
  EXPECT_EQ(files[2].shared->edit.link, "wss://l");
  EXPECT_FALSE(files[2].shared->edit.code);
  // The view link "bad" has no "://", so it is dropped while the edit link beside it stays.
  EXPECT_FALSE(files[2].shared->view);
  ASSERT_TRUE(files[3].shared && files[3].shared->view);
  EXPECT_EQ(files[3].shared->view->link, "wss://w");
}

TEST_F(OnlineFilesTest, TheListHasItsCaps) {
  std::string valid = "[";
  // The ids all differ, so only the cap of 200 can shorten this list: f0 to f199 stay, and f200 to
  // f249 are dropped.
  for (int i = 0; i < 250; ++i) valid += (i ? "," : "") + entry("f" + std::to_string(i));
  auto kept = read(valid + "]");
  ASSERT_EQ(kept.size(), 200u);
  EXPECT_EQ(kept.back().file, "f199");

  std::string late = "[";
  // The zeros take up indexes 0 to 799, all that the reader looks at. The first good entry is at
  // index 800, so none is kept although 100 would fit under the cap.
  for (int i = 0; i < 800; ++i) late += (i ? "," : "") + std::string("0");
  for (int i = 0; i < 100; ++i) late += "," + entry("g" + std::to_string(i));
  EXPECT_TRUE(read(late + "]").empty());
}

TEST_F(OnlineFilesTest, SecretsAreWrittenProtectedAndReadBack) {
  auto plain = read("[" + entry("f1", R"("view":"wss://v","shared":{"edit":{"id":"i","link":"wss://share/l","code":"ABC-DEF-GHJ"}})") + "]");
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].owner, "tok");

  engine::Prefs p;
  p.online_files = plain;
  auto text = prefs_file_text(p, codec_);
  ASSERT_TRUE(text) << text.error();
  // The token is looked for with its quotes, since those three letters could turn up by chance
  // inside a sealed value.
  for (const char* secret : {"\"tok\"", "wss://s.example/e", "wss://v", "wss://share/l"}) {
    EXPECT_EQ(text->find(secret), std::string::npos) << secret << " in " << *text;
  }
  // The text searched for relies on the writer putting keys in alphabetical order: "created" comes
  // right before "edit", and "code" is first in a link.
  EXPECT_NE(text->find(R"("created":1,"edit":"sketvane-protected:v1:)"), std::string::npos) << *text;
  EXPECT_NE(text->find(R"("shared":{"edit":{"code":"sketvane-protected:v1:)"), std::string::npos) << *text;
  auto back = prefs_from_file_text(*text, codec_);
  ASSERT_TRUE(back);
  // The records in `plain` were already cleaned by the first read, so a second pass must give back
  // exactly the same.
  EXPECT_EQ(back->online_files, plain);

  // Not shared, and shared without a view link: null in both places.
  p.online_files[0].shared.reset();
  EXPECT_NE(prefs_file_text(p, codec_)->find(R"("shared":null)"), std::string::npos);
  p.online_files[0].shared = engine::Shared{};
  p.online_files[0].shared->edit.link = "wss://x";
  // The brace before "view" ties the null to the end of the share's edit link. The file's own view
  // link is written as a sealed value even when empty.
  EXPECT_NE(prefs_file_text(p, codec_)->find(R"(},"view":null})"), std::string::npos);

  // Another user's key does not open them: the entry alone is dropped.
  auto stranger = std::make_shared<platform::DataProtector>(dir_ / "other-key");
  // Built by hand instead of with secret_codec_of, because the test also needs `stranger` itself
  // to seal single values further down.
  SecretCodec other{[stranger](std::string_view v) { return stranger->protect(v); },
                    [stranger](std::string_view v) { return stranger->unprotect(v); }};
  auto foreign = prefs_from_file_text(*text, other);
  ASSERT_TRUE(foreign);
  EXPECT_TRUE(foreign->online_files.empty());

  // Only the values that do not open are lost: a record whose owner token
  // and edit link are plain keeps them, and loses the view link, the join
  // code and the share link sealed under the other key (a share link that
  // is lost takes its share with it).
  const std::string sealed_view = *stranger->protect("wss://s.example/v");
  const std::string sealed_code = *stranger->protect("ABCD-1234");
  const std::string sealed_link = *stranger->protect("wss://s.example/sv");
  const std::string shared = R"("shared":{"edit":{"id":"e","link":"wss://s.example/share","code":")" + sealed_code +
                             R"("},"view":{"id":"v","link":")" + sealed_link + R"(","code":null}})";
  // The fixture's codec does the opening here, so the three values sealed by `stranger` fail while
  // the plain ones from entry() are taken as they are.
  auto kept = read("[" + entry("f1", R"("view":")" + sealed_view + R"(",)" + shared) + "]");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].owner, "tok");
  EXPECT_EQ(kept[0].edit, "wss://s.example/e");
  // An empty view link is allowed, as in the default entry, so losing it does not cost the file.
  EXPECT_EQ(kept[0].view, "");
  ASSERT_TRUE(kept[0].shared);
  EXPECT_EQ(kept[0].shared->edit.link, "wss://s.example/share");
  EXPECT_FALSE(kept[0].shared->edit.code);
  EXPECT_FALSE(kept[0].shared->view);
}

}  // namespace
}  // namespace sketvane::app
