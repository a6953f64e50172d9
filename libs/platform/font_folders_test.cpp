/*
 * Compares the whole font folder list, order included, for environments made only of the variables
 * each case gives. The account lookup always answers none, so a case without HOME has no home
 * folder at all.
 */
#include "platform/font_folders.hpp"

#include <gtest/gtest.h>

#include <map>

namespace sketvane::platform {
namespace {

Environment env_of(std::map<std::string, std::string> vars) {
  // The map is captured by value because the Environment is used after the parameter is gone.
  return Environment{[vars](std::string_view name) -> std::optional<std::string> {
                       auto it = vars.find(std::string(name));
                       if (it == vars.end()) return std::nullopt;
                       return it->second;
                     },
                     [] { return std::optional<std::string>(); }};
}

TEST(FontFolders, WindowsVariablesWinElseLinuxFolders) {
  struct Case {
    std::map<std::string, std::string> vars;
    // Plain strings rather than paths, so a failure prints readable text and the exact spelling of
    // each folder is compared.
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {{{"HOME", "/h"}},
       {"/usr/share/fonts", "/usr/local/share/fonts", "/h/.local/share/fonts", "/h/.fonts"}},
      {{{"HOME", "/h"}, {"XDG_DATA_HOME", "/x"}},
       {"/usr/share/fonts", "/usr/local/share/fonts", "/x/fonts", "/h/.fonts"}},
      // A relative XDG value is ignored, as the XDG rules say.
      {{{"HOME", "/h"}, {"XDG_DATA_HOME", "rel"}},
       {"/usr/share/fonts", "/usr/local/share/fonts", "/h/.local/share/fonts", "/h/.fonts"}},
      {{{"WINDIR", "/w"}, {"LOCALAPPDATA", "/l"}, {"HOME", "/h"}},
       {"/w/Fonts", "/l/Microsoft/Windows/Fonts"}},
      {{{"WINDIR", "/w"}}, {"/w/Fonts"}},
      {{}, {"/usr/share/fonts", "/usr/local/share/fonts"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got;
    for (const auto& p : font_folders(env_of(c.vars))) got.push_back(p.string());
    // Comparing whole vectors also catches an extra folder, such as ~/.fonts turning up beside
    // LOCALAPPDATA.
    EXPECT_EQ(got, c.want);
  }
}

}  // namespace
}  // namespace sketvane::platform
