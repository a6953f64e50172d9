// View commands: how the editor shows and handles documents rather than the
// design itself. The preference and theme commands write the engine's
// preferences, which hold across tabs and need no open document; the
// editor saves them when it sees them change.

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "base/json/value.hpp"
#include "base/utf8.hpp"
#include "engine/args.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/dispatch.hpp"
#include "engine/engine.hpp"
#include "engine/registry.hpp"

namespace sketvane::engine {

namespace {

using base::json::Object;
using base::json::Value;

constexpr std::size_t kMaxUserNameChars = 64;
constexpr std::size_t kMaxServerBytes = 500;
constexpr std::string_view kServerDetail =
    "the server's address is ws://host:port/ or wss://host/path/, without a key (it is saved with your preferences)";

bool is_control(char32_t cp) { return cp < 32 || (cp >= 127 && cp <= 159); }

// The text without Unicode white space at either end.
std::string_view trim_white_space(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const auto d = base::utf8::decode(text, start);
    if (!base::utf8::is_white_space(d.code_point)) break;
    start += d.length;
  }
  std::size_t end = start;
  for (std::size_t at = start; at < text.size();) {
    const auto d = base::utf8::decode(text, at);
    at += d.length;
    if (!base::utf8::is_white_space(d.code_point)) end = at;
  }
  return text.substr(start, end - start);
}

CommandResult set_theme(Engine& engine, std::string_view theme) {
  engine.prefs.theme = std::string(theme);
  return ok_result();
}

CommandResult theme_light(Engine& engine, const Value&) { return set_theme(engine, "light"); }
CommandResult theme_dark(Engine& engine, const Value&) { return set_theme(engine, "dark"); }
CommandResult theme_system(Engine& engine, const Value&) { return set_theme(engine, "system"); }

// A switch takes `on` when it reads as a boolean, else flips.
template <bool Prefs::*Member>
CommandResult switch_pref(Engine& engine, const Value& args) {
  bool& value = engine.prefs.*Member;
  const std::optional<bool> on = arg_bool_opt(args, "on");
  value = on.value_or(!value);
  return Value(Object{{"on", value}});
}

CommandResult pref_nudge(Engine& engine, const Value& args) {
  Prefs& p = engine.prefs;
  if (auto small = arg_number_opt(args, "small"); small && std::isfinite(*small)) p.nudge_small = *small;
  if (auto big = arg_number_opt(args, "big"); big && std::isfinite(*big)) p.nudge_big = *big;
  // Stored values are clamped too, so a damaged preferences file heals here.
  p.nudge_small = std::isfinite(p.nudge_small) ? std::clamp(p.nudge_small, 0.01, 1000.0) : 1.0;
  p.nudge_big = std::isfinite(p.nudge_big) ? std::clamp(p.nudge_big, 0.01, 10000.0) : 10.0;
  return Value(Object{{"small", Value::f64_or_null(p.nudge_small)}, {"big", Value::f64_or_null(p.nudge_big)}});
}

CommandResult pref_user_name(Engine& engine, const Value& args) {
  auto name = arg_str_required("pref.userName", args, "name");
  if (!name) return std::unexpected(name.error());
  const std::string_view trimmed = trim_white_space(*name);
  std::string kept;
  std::size_t chars = 0;
  for (std::size_t at = 0; at < trimmed.size() && chars < kMaxUserNameChars;) {
    const auto d = base::utf8::decode(trimmed, at);
    at += d.length;
    if (is_control(d.code_point)) continue;
    base::utf8::append(kept, d.code_point);
    ++chars;
  }
  if (kept.empty()) kept = "You";
  engine.prefs.user_name = kept;
  return Value(Object{{"name", Value(kept)}});
}

bool acceptable_server(std::string_view url) {
  if (url.empty()) return true;
  if (!url.starts_with("ws://") && !url.starts_with("wss://")) return false;
  if (url.size() > kMaxServerBytes) return false;
  for (std::size_t at = 0; at < url.size();) {
    const auto d = base::utf8::decode(url, at);
    at += d.length;
    if (base::utf8::is_white_space(d.code_point) || is_control(d.code_point) || d.code_point == '#' ||
        d.code_point == '?')
      return false;
  }
  return true;
}

CommandResult pref_publish_server(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "pref.publishServer";
  std::string url = kDefaultPublishServer;
  if (arg_value(args, "url")) {
    auto given = arg_str_required(kCmd, args, "url");
    if (!given) return std::unexpected(given.error());
    url = std::string(trim_white_space(*given));
    if (!acceptable_server(url))
      return std::unexpected(CommandError::invalid_params_with(kCmd, std::string(kServerDetail)));
  }
  engine.prefs.publish_server = url;
  return Value(Object{{"url", Value(url)}, {"default", Value(kDefaultPublishServer)}});
}

// Parts split at "-" and "_", each 1 to 8 ASCII letters or digits, the
// whole under 36 bytes: "en", "es-419", "zh-Hans", "system".
bool is_language_code(std::string_view code) {
  if (code.empty() || code.size() >= 36) return false;
  std::size_t part = 0;
  for (char c : code) {
    if (c == '-' || c == '_') {
      if (part == 0) return false;
      part = 0;
      continue;
    }
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum || ++part > 8) return false;
  }
  return part > 0;
}

CommandResult pref_language(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "pref.language";
  auto language = arg_str_required(kCmd, args, "language");
  if (!language) return std::unexpected(language.error());
  const std::string code(trim_white_space(*language));
  if (!is_language_code(code))
    return std::unexpected(CommandError::invalid_params_with(kCmd, "`" + code + "` is not a language code"));
  engine.prefs.language = code;
  return Value(Object{{"language", Value(code)}});
}

}  // namespace

// The view list's entries whose handlers exist, in the list's order.
void register_view_commands(CommandRegistry& r) {
  constexpr std::string_view kSwitch = "{on?}";
  r.add({.id = "view.themeLight", .label = "Light theme", .params_help = "{}", .handler = theme_light});
  r.add({.id = "view.themeDark", .label = "Dark theme", .params_help = "{}", .handler = theme_dark});
  r.add({.id = "view.themeSystem", .label = "Follow system theme", .params_help = "{}", .handler = theme_system});
  r.add({.id = "pref.keepTool", .label = "Keep tool selected after use", .params_help = kSwitch,
         .handler = switch_pref<&Prefs::keep_tool>});
  r.add({.id = "pref.highlightHover", .label = "Highlight layers on hover", .params_help = kSwitch,
         .handler = switch_pref<&Prefs::highlight_on_hover>});
  r.add({.id = "pref.renameDuplicates", .label = "Rename duplicated layers", .params_help = kSwitch,
         .handler = switch_pref<&Prefs::rename_duplicates>});
  r.add({.id = "pref.showDimensions", .label = "Show dimensions on objects", .params_help = kSwitch,
         .handler = switch_pref<&Prefs::show_dimensions>});
  r.add({.id = "pref.numberKeysOpacity", .label = "Use number keys for opacity", .params_help = kSwitch,
         .handler = switch_pref<&Prefs::number_keys_opacity>});
  r.add({.id = "pref.reduceMotion", .label = "Reduce motion", .params_help = kSwitch,
         .handler = switch_pref<&Prefs::reduce_motion>});
  r.add({.id = "pref.nudge", .label = "Nudge amount", .params_help = "{small?, big?}", .handler = pref_nudge});
  r.add({.id = "pref.userName", .label = "Your name in comments",
         .params_help = "{name (blank: the default, \"You\")}", .handler = pref_user_name});
  r.add({.id = "pref.publishServer", .label = "Server for online sharing",
         .params_help = "{url?: ws://host:port/ or wss://host/path/ (no key; empty: online sharing off; omit: back to "
                        "the built-in server)} → {url, default (the built-in server)}: where Share ▸ Online keeps "
                        "files and where join codes are asked",
         .handler = pref_publish_server});
  r.add({.id = "pref.language", .label = "Interface language",
         .params_help = "{language: system|en|es|es-419|fr|de|pt-BR|ja|ko|zh-Hans|…; else English}",
         .handler = pref_language});
}

}  // namespace sketvane::engine
