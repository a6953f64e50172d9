/*
 * Checks the readers of the user's languages and of the animation setting. The variables come from
 * maps turned into an Environment, and the settings files lie in a scratch folder, so the results
 * don't depend on the desktop the tests run on. Tables cover the parsing; the steps after the
 * second table add files one by one to show which of them decides.
 */
#include "platform/system_settings.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include "platform/platform_test_support.hpp"

namespace sketvane::platform {
namespace {

namespace fs = std::filesystem;

using testing::env_of;

TEST(SystemLanguages, FromTheLocaleVariables) {
  struct Case {
    std::map<std::string, std::string> vars;
    std::optional<std::string> want;  // none: no list to read
  };
  // The rows go from no language to the order of the variables: an empty one is passed over for
  // the next. In the last row the second "en" is a repeat, and "C" and "bad$name" give no tag,
  // which leaves "en,es-419".
  const Case cases[] = {
      {{}, std::nullopt},
      {{{"LANG", "C"}}, std::nullopt},
      {{{"LANGUAGE", "C:POSIX"}, {"LANG", ""}}, std::nullopt},
      {{{"LANG", "de_DE.UTF-8"}}, "de-DE"},
      {{{"LANGUAGE", "de_DE:fr_FR:en_US"}, {"LANG", "ja_JP.UTF-8"}}, "de-DE,fr-FR,en-US"},
      {{{"LANGUAGE", ""}, {"LC_ALL", "sr_RS@latin"}, {"LANG", "ja_JP"}}, "sr-RS"},
      {{{"LC_ALL", ""}, {"LC_MESSAGES", "pt_BR.UTF-8"}, {"LANG", "ja_JP"}}, "pt-BR"},
      {{{"LANGUAGE", "en:en:C:bad$name:es_419"}}, "en,es-419"},
  };
  for (const auto& c : cases) {
    auto got = read_system_languages(env_of(c.vars));
    if (!c.want) {
      ASSERT_FALSE(got) << *got;
      EXPECT_EQ(got.error(), "none of LANGUAGE, LC_ALL, LC_MESSAGES and LANG names a language");
      continue;
    }
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(*got, *c.want);
  }
}

TEST(AnimationSetting, ReadsTheToolkitSettings) {
  struct Case {
    const char* ini;
    std::optional<bool> off;
  };
  // The key counts under [Settings] alone, with blanks and "\r" around it allowed; a commented
  // line says nothing.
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
  EXPECT_EQ(read_animation_setting(env), false) << "no settings file: animations as the desktop's default";
  fs::create_directories(dir / "gtk-3.0");
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next read.
  std::ofstream(dir / "gtk-3.0" / "settings.ini") << "[Settings]\ngtk-enable-animations=0\n";
  EXPECT_EQ(read_animation_setting(env), true);
  // The gtk-4.0 file is read first; where there is one that won't read,
  // the setting can't be told.
  fs::create_directories(dir / "gtk-4.0" / "settings.ini");
  // Here settings.ini is a folder, and the error must win over the 0 still in the gtk-3.0 file.
  const auto unreadable = read_animation_setting(env);
  ASSERT_FALSE(unreadable) << *unreadable;
  EXPECT_TRUE(unreadable.error().starts_with((dir / "gtk-4.0" / "settings.ini").string() + ": ")) << unreadable.error();
  // Without a folder to look in there is nothing to read.
  EXPECT_EQ(read_animation_setting(env_of({{"XDG_CONFIG_HOME", "relative"}})),
            std::unexpected(
                std::string("no configuration folder: neither an absolute XDG_CONFIG_HOME nor a home folder")));
}

}  // namespace
}  // namespace sketvane::platform
