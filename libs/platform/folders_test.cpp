#include "platform/folders.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace sketvane::platform {
namespace {

using Vars = std::map<std::string, std::string, std::less<>>;
using OptPath = std::optional<std::filesystem::path>;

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
    OptPath home, app_data, local_data;
  } cases[] = {
      {"only HOME", {{"HOME", "/home/ann"}}, std::nullopt,
       "/home/ann", "/home/ann/.config", "/home/ann/.local/share"},
      {"XDG folders",
       {{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "/cfg"}, {"XDG_DATA_HOME", "/data"}}, std::nullopt,
       "/home/ann", "/cfg", "/data"},
      {"Windows names win",
       {{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "/cfg"}, {"APPDATA", "/roam"}, {"LOCALAPPDATA", "/local"}},
       std::nullopt, "/home/ann", "/roam", "/local"},
      {"empty APPDATA stays empty", {{"HOME", "/home/ann"}, {"APPDATA", ""}}, std::nullopt,
       "/home/ann", "", "/home/ann/.local/share"},
      {"relative or empty XDG ignored",
       {{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "cfg"}, {"XDG_DATA_HOME", ""}}, std::nullopt,
       "/home/ann", "/home/ann/.config", "/home/ann/.local/share"},
      {"no HOME: account entry", {}, "/var/lib/ann", "/var/lib/ann", "/var/lib/ann/.config",
       "/var/lib/ann/.local/share"},
      {"empty HOME: account entry", {{"HOME", ""}}, "/var/lib/ann", "/var/lib/ann", "/var/lib/ann/.config",
       "/var/lib/ann/.local/share"},
      {"nothing known", {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"nothing but APPDATA", {{"APPDATA", "/roam"}}, std::nullopt, std::nullopt, "/roam", std::nullopt},
  };
  for (const auto& c : cases) {
    const Environment env = fake(c.vars, c.account_home);
    EXPECT_EQ(home_folder(env), c.home) << c.name;
    EXPECT_EQ(app_data_folder(env), c.app_data) << c.name;
    EXPECT_EQ(local_data_folder(env), c.local_data) << c.name;
  }
}

}  // namespace
}  // namespace sketvane::platform
