/*
 * Checks the registrar against real files under a temporary folder of its own. The fixture's at()
 * makes registrars for different program paths that share one desktop entry and one association
 * list, which lets the tests show how copies of the program see and replace each other's
 * registration. The folder search and the choice of XDG folders are tested on their own at the
 * end.
 */
#include "platform/url_protocol.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace sketvane::platform {
namespace {

namespace fs = std::filesystem;

// A file that can't be opened reads as an empty text.
std::string read(const fs::path& p) {
  std::ifstream in(p);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
// Replaces what the file held. The folders are made first because a stream creates none.
void write(const fs::path& p, std::string_view text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

struct UrlProtocolTest : ::testing::Test {
  // The process id and the test's name keep tests that run at the same time apart. Declared before
  // files, which is built from it.
  fs::path root = fs::temp_directory_path() / ("sketvane-url-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  DesktopFiles files{.applications = root / "data/applications", .mimeapps_list = root / "config/mimeapps.list"};

  void SetUp() override { fs::create_directories(root); }
  void TearDown() override { fs::remove_all(root); }
  // The registrar gets the fixture's own paths, so two of them with different programs contend for
  // the same registration.
  DesktopUrlProtocolRegistrar at(const fs::path& exe) { return DesktopUrlProtocolRegistrar(exe, true, files); }
};

TEST_F(UrlProtocolTest, RegistersRecognisesAndRemovesItsOwnEntry) {
  auto r = at("/opt/sketvane/bin/sketvane");
  EXPECT_FALSE(r.is_registered());
  // Returns before any write, as is_registered() is false without a list.
  ASSERT_TRUE(r.set_registered(false).has_value());  // nothing to remove
  EXPECT_FALSE(fs::exists(files.mimeapps_list));

  // Other associations in the list are kept.
  write(files.mimeapps_list, "[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n"
                             "x-scheme-handler/https=browser.desktop;\n");
  // The section exists already, so the new key joins it behind the https line instead of opening a
  // second section.
  ASSERT_TRUE(r.set_registered(true).has_value());
  EXPECT_TRUE(r.is_registered());
  const std::string list = read(files.mimeapps_list);
  EXPECT_NE(list.find("text/plain=editor.desktop;"), std::string::npos);
  EXPECT_NE(list.find("x-scheme-handler/https=browser.desktop;"), std::string::npos);
  EXPECT_NE(list.find("x-scheme-handler/sketvane=sketvane-invite-link.desktop;"), std::string::npos);
  EXPECT_NE(read(r.entry_path()).find("Exec=\"/opt/sketvane/bin/sketvane\" %u\n"), std::string::npos);

  // Registering again writes one association, not two.
  ASSERT_TRUE(r.set_registered(true).has_value());
  // The first and the last occurrence are at the same place when there is just one.
  const std::string again = read(files.mimeapps_list);
  EXPECT_EQ(again.find("x-scheme-handler/sketvane="), again.rfind("x-scheme-handler/sketvane="));

  // A moved copy is not registered, nor one whose path differs in letter
  // case (another file here).
  EXPECT_FALSE(at("/home/u/elsewhere/sketvane").is_registered());
  EXPECT_FALSE(at("/opt/sketvane/bin/SKETVANE").is_registered());

  // Takes the key out of the list and then deletes the desktop entry; the list file itself stays.
  ASSERT_TRUE(r.set_registered(false).has_value());
  EXPECT_FALSE(r.is_registered());
  EXPECT_FALSE(fs::exists(r.entry_path()));
  EXPECT_EQ(read(files.mimeapps_list).find("x-scheme-handler/sketvane"), std::string::npos);
  EXPECT_NE(read(files.mimeapps_list).find("x-scheme-handler/https=browser.desktop;"), std::string::npos);
}

// Turning the registration off respects another owner, while turning it on takes the scheme over
// without asking who has it.
TEST_F(UrlProtocolTest, AnotherProgramsRegistrationIsLeftAloneOrOverwritten) {
  write(files.mimeapps_list, "[Default Applications]\nx-scheme-handler/sketvane=other.desktop;\n");
  auto r = at("/opt/sketvane/bin/sketvane");
  EXPECT_FALSE(r.is_registered());
  ASSERT_TRUE(r.set_registered(false).has_value());
  EXPECT_EQ(read(files.mimeapps_list), "[Default Applications]\nx-scheme-handler/sketvane=other.desktop;\n");

  // Our entry naming another copy of the program is not ours either.
  auto other = at("/old/place/sketvane");
  // Both copies use the same entry name, so the list looks right to either of them. The Exec line
  // inside the entry tells them apart, and r must not remove what names the other path.
  ASSERT_TRUE(other.set_registered(true).has_value());
  ASSERT_TRUE(r.set_registered(false).has_value());
  EXPECT_TRUE(other.is_registered());

  ASSERT_TRUE(r.set_registered(true).has_value());  // overwrites the older one
  EXPECT_TRUE(r.is_registered());
  EXPECT_FALSE(other.is_registered());
}

// The "%u" within the path becomes "%%u" and stays plain text; the one after the closing quote is
// the field code for the link.
TEST_F(UrlProtocolTest, ExecLineEscapesReservedCharacters) {
  // Reserved characters inside quotes take a backslash, and every backslash
  // is escaped again as a string value: a backslash of the path becomes
  // four, a dollar sign "\\$".
  EXPECT_EQ(at("/a b/x\"y$z`w\\v%u").exec_line(), R"("/a b/x\\"y\\$z\\`w\\\\v%%u" %u)");
  // A path with a control character can't be written as a value.
  for (const char* path : {"/a\nb/sketvane", "/a\tb/sketvane", "/a\x7f/sketvane"}) {
    auto r = at(path).set_registered(true);
    ASSERT_FALSE(r.has_value()) << path;
    // The path is checked before folders or files are made, so a refusal leaves nothing behind.
    EXPECT_FALSE(fs::exists(files.mimeapps_list));
  }
}

// The search starts in the given folder itself and climbs to the root. The last check therefore
// also needs the temporary folder's parents to hold no tag file.
TEST_F(UrlProtocolTest, InstalledUnlessACacheTagFileLiesAbove) {
  fs::create_directories(root / "build/bin");
  fs::create_directories(root / "opt/CACHEDIR.TAG");  // a folder does not count
  fs::create_directories(root / "opt/bin");
  write(root / "build/CACHEDIR.TAG", "Signature: 8a477f597d28d172789f06886806bc55\n");
  EXPECT_TRUE(cache_dir_tag_above(root / "build/bin"));
  EXPECT_TRUE(cache_dir_tag_above(root / "build"));
  EXPECT_FALSE(cache_dir_tag_above(root / "opt/bin"));
}

TEST(DesktopFilesTest, FollowTheXdgVariables) {
  std::map<std::string, std::string> vars = {{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/x/data"}};
  // The lookup captures vars by reference, so the later changes to the map are seen through the
  // same env. The account names no home folder, which leaves HOME as the one source.
  Environment env{.variable = [&](std::string_view n) -> std::optional<std::string> {
                    auto it = vars.find(std::string(n));
                    return it == vars.end() ? std::nullopt : std::optional(it->second);
                  },
                  .account_home = [] { return std::optional<std::string>(); }};
  auto f = DesktopFiles::from(env);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->applications, "/x/data/applications");
  EXPECT_EQ(f->mimeapps_list, "/home/u/.config/mimeapps.list");
  vars["XDG_CONFIG_HOME"] = "relative/ignored";
  EXPECT_EQ(DesktopFiles::from(env)->mimeapps_list, "/home/u/.config/mimeapps.list");
  vars.clear();
  EXPECT_FALSE(DesktopFiles::from(env).has_value());
}

}  // namespace
}  // namespace sketvane::platform
