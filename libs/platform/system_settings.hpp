#pragma once

// What the editor takes from the desktop at start: the user's preferred
// languages and whether the desktop asks for reduced motion.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/folders.hpp"

namespace sketvane::platform {

// One locale name as the C library knows it ("de_DE.UTF-8@euro") as a
// language tag ("de-DE"); none for "C", "POSIX" and empty names.
std::optional<std::string> locale_to_language_tag(std::string_view locale);

// The preferred languages, most wanted first, joined by "," with nothing
// around the commas: $LANGUAGE (a ":"-separated list) when it names any,
// else the first of $LC_ALL, $LC_MESSAGES, $LANG that is set and not empty.
// Repeats are dropped. With no language named there is no list to read:
// the error says which variables were looked at.
std::expected<std::string, std::string> read_system_languages(const Environment& env = Environment::system());

// True when the desktop has animations switched off: the toolkit setting
// "gtk-enable-animations" in the user's gtk-4.0 or gtk-3.0 settings.ini.
// False when it is on or no file says. The error when there is no
// configuration folder to look in, or a settings file is there but can't
// be read (the reason with the path).
std::expected<bool, std::string> read_animation_setting(const Environment& env = Environment::system());

// The same test on the text of one settings.ini; none when it does not say.
std::optional<bool> animations_off_in_settings(std::string_view ini_text);

}  // namespace sketvane::platform
