/*
 * Checks the folder lookups against a table of made-up environments, then folder creation against
 * the real file system. The lookups read an Environment built from a map, so no variable or
 * account of the machine running the test reaches them. The creation test changes the umask, which
 * the whole process shares, and works inside a scratch folder that is removed when the test ends.
 */
#include "platform/folders.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include <map>
#include <optional>
#include <string>

#include "platform/platform_test_support.hpp"

namespace sketvane::platform {
namespace {

using Vars = std::map<std::string, std::string, std::less<>>;
using OptPath = std::optional<std::filesystem::path>;

// Both lambdas hold their own copies, so the Environment stays valid after the arguments are gone.
// The map's transparent comparator lets find take the string_view without building a string.
Environment fake(Vars vars, std::optional<std::string> account_home = std::nullopt) {
  return Environment{
      [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
      },
      [account_home] { return account_home; },
  };
}

TEST(Folders, ResolutionOrder) {
  struct Case {
    const char* name;
    Vars vars;
    std::optional<std::string> account_home;
    // Nullopt and an empty path are different results here: APPDATA set to "" must give a path
    // that is present and empty, not the ~/.config fallback.
    OptPath home, app_data, local_data, cache;
  } cases[] = {
      {"only HOME", {{"HOME", "/home/ann"}}, std::nullopt,
       "/home/ann", "/home/ann/.config", "/home/ann/.local/share", "/home/ann/.cache"},
      {"XDG folders",
       {{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "/cfg"}, {"XDG_DATA_HOME", "/data"}, {"XDG_CACHE_HOME", "/c"}},
       std::nullopt, "/home/ann", "/cfg", "/data", "/c"},
      {"Windows names win",
       {{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "/cfg"}, {"APPDATA", "/roam"}, {"LOCALAPPDATA", "/local"}},
       std::nullopt, "/home/ann", "/roam", "/local", "/local"},
      {"empty APPDATA stays empty", {{"HOME", "/home/ann"}, {"APPDATA", ""}}, std::nullopt,
       "/home/ann", "", "/home/ann/.local/share", "/home/ann/.cache"},
      {"relative or empty XDG ignored",
       {{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "cfg"}, {"XDG_DATA_HOME", ""}, {"XDG_CACHE_HOME", "c"}},
       std::nullopt, "/home/ann", "/home/ann/.config", "/home/ann/.local/share", "/home/ann/.cache"},
      {"no HOME: account entry", {}, "/var/lib/ann", "/var/lib/ann", "/var/lib/ann/.config",
       "/var/lib/ann/.local/share", "/var/lib/ann/.cache"},
      {"empty HOME: account entry", {{"HOME", ""}}, "/var/lib/ann", "/var/lib/ann", "/var/lib/ann/.config",
       "/var/lib/ann/.local/share", "/var/lib/ann/.cache"},
      {"nothing known", {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"nothing but APPDATA", {{"APPDATA", "/roam"}}, std::nullopt, std::nullopt, "/roam", std::nullopt,
       std::nullopt},
  };
  for (const auto& c : cases) {
    const Environment env = fake(c.vars, c.account_home);
    EXPECT_EQ(home_folder(env), c.home) << c.name;
    EXPECT_EQ(app_data_folder(env), c.app_data) << c.name;
    EXPECT_EQ(local_data_folder(env), c.local_data) << c.name;
    EXPECT_EQ(cache_folder(env), c.cache) << c.name;
  }
}

// Keeps the setuid, setgid and sticky bits as well, so a stray one fails the comparison. A failed
// stat is reported and gives mode 0.
mode_t mode_of(const std::filesystem::path& p) {
  struct stat st{};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

// The folders hold settings and unsaved work: whatever the umask lets
// through, every folder made is the owner's alone, and one that was there
// keeps its mode.
TEST(Folders, OwnerOnlyFoldersWhateverTheUmask) {
  testing::ScratchDir scratch;
  const auto& root = scratch.path;
  ::chmod(root.c_str(), 0755);
  // 0277 is the hard case: mkdir with 0700 under it yields 0500, where an ordinary owner cannot
  // make the next folder down. The folder names carry the mask in decimal: m0, m18 and m191.
  for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0277}}) {
    // Put back before the first ASSERT, since a failing ASSERT leaves the test at once and would
    // carry the mask into later tests.
    const mode_t old = ::umask(mask);
    const auto top = root / ("m" + std::to_string(mask));
    const auto deep = top / "app" / "Recovery" / "1";
    const auto made = create_owner_only_folders(deep);
    ::umask(old);
    ASSERT_TRUE(made) << made.error();
    for (const auto& p : {top, top / "app", top / "app" / "Recovery", deep}) EXPECT_EQ(mode_of(p), 0700u) << p;
    // Again over folders that are there: nothing changes.
    EXPECT_TRUE(create_owner_only_folders(deep));
    EXPECT_EQ(mode_of(deep), 0700u);
  }
  // The scratch folder starts as 0700, so only the earlier chmod to 0755 lets this show that an
  // existing parent keeps its mode.
  EXPECT_EQ(mode_of(root), 0755u);

  std::ofstream(root / "file") << "x";
  const auto blocked = create_owner_only_folders(root / "file" / "sub");
  ASSERT_FALSE(blocked);
  // The error names the file that is in the way, not the folder asked for below it.
  EXPECT_EQ(blocked.error(), (root / "file").string() + ": Not a directory");
}

}  // namespace
}  // namespace sketvane::platform
