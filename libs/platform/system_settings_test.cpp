#include "platform/system_settings.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include "platform/platform_test_support.hpp"

namespace sketvane::platform {
namespace {

namespace fs = std::filesystem;

using testing::env_of;

TEST(SystemLanguages, FromTheLocaleVariables) {
  struct Case {
    std::map<std::string, std::string> vars;
    std::string want;
  };
  const Case cases[] = {
      {{}, ""},
      {{{"LANG", "C"}}, ""},
      {{{"LANG", "de_DE.UTF-8"}}, "de-DE"},
      {{{"LANGUAGE", "de_DE:fr_FR:en_US"}, {"LANG", "ja_JP.UTF-8"}}, "de-DE,fr-FR,en-US"},
      {{{"LANGUAGE", ""}, {"LC_ALL", "sr_RS@latin"}, {"LANG", "ja_JP"}}, "sr-RS"},
      {{{"LC_ALL", ""}, {"LC_MESSAGES", "pt_BR.UTF-8"}, {"LANG", "ja_JP"}}, "pt-BR"},
      {{{"LANGUAGE", "en:en:C:bad$name:es_419"}}, "en,es-419"},
  };
  for (const auto& c : cases) {
    auto got = read_system_languages(env_of(c.vars));
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, c.want);
  }
}

TEST(AnimationSetting, ReadsTheToolkitSettings) {
  struct Case {
    const char* ini;
    std::optional<bool> off;
  };
  const Case cases[] = {
      {"", std::nullopt},
      {"[Settings]\ngtk-enable-animations=0\n", true},
      {"[Settings]\r\ngtk-enable-animations = false\r\n", true},
      {"[Settings]\ngtk-enable-animations=true\n", false},
      {"[Other]\ngtk-enable-animations=0\n", std::nullopt},
      {"[Settings]\n# gtk-enable-animations=0\ngtk-theme-name=x\n", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(animations_off_in_settings(c.ini), c.off) << c.ini;

  testing::ScratchDir scratch;
  const fs::path& dir = scratch.path;
  auto env = env_of({{"XDG_CONFIG_HOME", dir.string()}, {"HOME", (dir / "home").string()}});
  EXPECT_FALSE(read_animation_setting(env));
  fs::create_directories(dir / "gtk-3.0");
  std::ofstream(dir / "gtk-3.0" / "settings.ini") << "[Settings]\ngtk-enable-animations=0\n";
  EXPECT_TRUE(read_animation_setting(env));
}

}  // namespace
}  // namespace sketvane::platform
