/*
 * Reads two user preferences: the languages, from locale variables, and whether animations are
 * off, from the GTK settings files. Each reader gathers its input through the Environment and
 * leaves the text rules to a parser that touches neither variables nor files. Language order is
 * kept from first choice to last, and for animations the first file that gives a usable value
 * decides.
 */
#include "platform/system_settings.hpp"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <vector>

#include "base/bounded_read.hpp"

namespace sketvane::platform {

namespace fs = std::filesystem;

namespace {

std::string_view trim(std::string_view s) {
  constexpr std::string_view kSpace = " \t\r\n";
  auto b = s.find_first_not_of(kSpace);
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(kSpace);
  return s.substr(b, e - b + 1);
}

bool ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The settings files are small; a larger one is not a settings file.
constexpr std::uintmax_t kMaxSettingsFile = 1 << 20;

}  // namespace

std::optional<std::string> locale_to_language_tag(std::string_view locale) {
  // Cuts the encoding and modifier: "de_DE.UTF-8@euro" becomes "de_DE" and ends up as "de-DE". A
  // text with neither stays whole, since substr accepts npos as its length.
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale.empty() || locale == "C" || locale == "POSIX") return std::nullopt;
  std::string tag;
  for (char c : locale) {
    if (c == '_' || c == '-') {
      tag += '-';
      continue;
    }
    if (!ascii_alnum(c)) return std::nullopt;
    tag += c;
  }
  // Refuses a dangling separator such as "en_". The tag has at least one character here, because
  // the empty locale was turned away above.
  if (tag.front() == '-' || tag.back() == '-') return std::nullopt;
  return tag;
}

std::expected<std::string, std::string> read_system_languages(const Environment& env) {
  std::vector<std::string> tags;
  auto add = [&](std::string_view locale) {
    auto tag = locale_to_language_tag(trim(locale));
    // Unusable and repeated entries are dropped and the first place is kept: "de:C:en_US:de" gives
    // "de,en-US".
    if (tag && std::find(tags.begin(), tags.end(), *tag) == tags.end()) tags.push_back(std::move(*tag));
  };
  if (auto list = env.variable("LANGUAGE")) {
    std::string_view rest = *list;
    while (!rest.empty()) {
      auto colon = rest.find(':');
      add(rest.substr(0, colon));
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  // Also reached when LANGUAGE is set but holds nothing usable, such as "C".
  if (tags.empty()) {
    for (std::string_view name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      auto v = env.variable(name);
      // The first variable that is not empty decides, even if it names no language: LC_ALL=C with
      // LANG=de_DE.UTF-8 ends in the error, not in German.
      if (!v || v->empty()) continue;
      add(*v);
      break;
    }
  }
  if (tags.empty())
    return std::unexpected(std::string("none of LANGUAGE, LC_ALL, LC_MESSAGES and LANG names a language"));
  std::string joined;
  for (const auto& t : tags) {
    if (!joined.empty()) joined += ',';
    joined += t;
  }
  return joined;
}

// None when the text does not say. A later valid line overrides an earlier one, and an unknown
// value changes nothing.
std::optional<bool> animations_off_in_settings(std::string_view text) {
  std::optional<bool> off;
  bool in_settings = false;
  while (!text.empty()) {
    auto nl = text.find('\n');
    std::string_view line = trim(text.substr(0, nl));
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      // Another section header switches reading off again, so the same key elsewhere is ignored.
      in_settings = line == "[Settings]";
      continue;
    }
    auto eq = line.find('=');
    if (!in_settings || eq == std::string_view::npos) continue;
    if (trim(line.substr(0, eq)) != "gtk-enable-animations") continue;
    std::string_view v = trim(line.substr(eq + 1));
    // The key says whether animations are enabled, so the result is its opposite: 0 means off is
    // true.
    if (v == "0" || v == "false" || v == "FALSE" || v == "False") off = true;
    if (v == "1" || v == "true" || v == "TRUE" || v == "True") off = false;
  }
  return off;
}

std::expected<bool, std::string> read_animation_setting(const Environment& env) {
  std::optional<fs::path> config;
  // An empty or relative value counts as unset, and the home folder is tried instead.
  if (auto v = env.variable("XDG_CONFIG_HOME"); v && !v->empty() && fs::path(*v).is_absolute()) {
    config = fs::path(*v);
  } else if (auto home = home_folder(env)) {
    config = *home / ".config";
  }
  if (!config)
    return std::unexpected(
        std::string("no configuration folder: neither an absolute XDG_CONFIG_HOME nor a home folder"));
  // The newer toolkit's file wins when both say something. A file that
  // isn't there says nothing; one that is there but won't read is an error,
  // not a setting.
  for (const char* dir : {"gtk-4.0", "gtk-3.0"}) {
    fs::path file = *config / dir / "settings.ini";
    auto text = base::read_bounded_text_file(file, {.limit = kMaxSettingsFile, .what = "a settings file"});
    if (!text) {
      const base::BoundedReadError& e = text.error();
      // ENOTDIR counts as missing too: it means that some part of the path above the file is not a
      // folder.
      if (e.kind == base::BoundedReadError::Kind::System && (e.system == ENOENT || e.system == ENOTDIR)) continue;
      return std::unexpected(text.error().text);
    }
    // Tests whether there is an answer, not what it is: a gtk-4.0 file that turns animations on
    // ends the search with false.
    if (auto off = animations_off_in_settings(*text)) return *off;
  }
  // Without a setting in either file, animations count as on.
  return false;
}

}  // namespace sketvane::platform
