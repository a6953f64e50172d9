/*
 * Turns manifest JSON into a checked `Manifest`, or into one message that says what is wrong.
 * `check_manifest` limits the size, reads the record and passes it to `check_fields`, which goes
 * through the fields, then each command, then each parameter, and stops at the first failure. The
 * checks also normalise: they trim text in place, fill in a missing label or command and drop
 * defaults that don't fit. A caller should therefore use the returned manifest, not its own input.
 */
#include <cmath>
#include <set>

#include <fmt/format.h>

#include "base/control_chars.hpp"
#include "base/json/writer.hpp"
#include "engine/json/manifest_json.hpp"
#include "engine/plugins/field_checks_p.hpp"
#include "engine/plugins/plugins.hpp"

namespace sketvane::engine {

namespace {

constexpr std::size_t kMainMaxBytes = 256;
constexpr std::size_t kPermissionEntriesMax = 256;
constexpr std::size_t kPermissionEntryMaxBytes = 128;
constexpr std::size_t kCommandsMax = 64;
constexpr std::size_t kParamsMax = 32;
constexpr std::size_t kOptionsMax = 64;
constexpr std::string_view kPrefix = "manifest: ";

using Failure = std::unexpected<std::string>;

// Upper case is folded by hand for ASCII only, so "Main.WASM" passes whatever the locale.
bool ends_with_wasm(std::string_view s) {
  if (s.size() < 5) return false;
  const std::string_view tail = s.substr(s.size() - 5);
  constexpr std::string_view kWasm = ".wasm";
  for (std::size_t i = 0; i < 5; ++i) {
    const char c = tail[i] >= 'A' && tail[i] <= 'Z' ? static_cast<char>(tail[i] - 'A' + 'a') : tail[i];
    if (c != kWasm[i]) return false;
  }
  return true;
}

// Every piece between separators ("/" or "\") is a name: none empty, none "..".
bool pieces_stay_inside(std::string_view s) {
  // "lib/a.wasm" gives the pieces "lib" and "a.wasm" and passes. "a//b.wasm" has an empty piece
  // and "../b.wasm" starts with "..", so both fail, as does a separator at either end.
  std::size_t start = 0;
  while (true) {
    const std::size_t end = s.find_first_of("/\\", start);
    const std::string_view piece = s.substr(start, end == std::string_view::npos ? end : end - start);
    if (piece.empty() || piece == "..") return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

// An entry of `permissions.commands`: a command id, or a prefix and one "*".
bool is_permission_entry(std::string_view entry) {
  if (entry.empty() || entry.size() > kPermissionEntryMaxBytes) return false;
  // One star at most is taken off: "edit.*" leaves "edit.", while "edit**" leaves "edit*" and
  // fails on the star. A lone "*" leaves an empty prefix, which passes.
  if (entry.ends_with('*')) entry.remove_suffix(1);
  return plugin_checks::only_identifier_chars(entry, "._");
}

// A check of one field that stores its trimmed text in place.
std::expected<void, std::string> trim_in_place(std::string_view label, std::string& text, std::size_t max) {
  auto trimmed = check_text_field(label, text, max);
  if (!trimmed) return Failure(std::move(trimmed.error()));
  text = std::move(*trimmed);
  return {};
}

std::expected<void, std::string> check_command(PluginCommand& command) {
  if (auto ok = check_identifier("command id", command.id, 64); !ok) return ok;
  if (auto ok = trim_in_place("command label", command.label, 80); !ok) return ok;
  // The label is optional, and the id standing in for it has already passed its check.
  if (command.label.empty()) command.label = command.id;
  if (command.params.size() > kParamsMax) {
    return Failure(fmt::format("command `{}` has more than {} parameters", command.id, kParamsMax));
  }
  // `check_param` accepts buttons and notes because panels may use them; the refusal for commands
  // is made here.
  for (Param& param : command.params) {
    if (auto ok = check_param(param); !ok) return ok;
    if (param.type == ParamType::Button || param.type == ParamType::Note) {
      return Failure(fmt::format("parameter `{}`: buttons and notes only go in panels", param.name));
    }
  }
  // The set holds views into the parameters' own names, so `command.params` must not be changed
  // while it is in use.
  std::set<std::string_view> names;
  for (const Param& param : command.params) {
    if (!names.insert(param.name).second) {
      return Failure(fmt::format("command `{}` declares `{}` twice", command.id, param.name));
    }
  }
  return {};
}

std::expected<void, std::string> check_fields(Manifest& m) {
  if (auto ok = check_identifier("id", m.id, 128); !ok) return ok;
  if (auto ok = trim_in_place("name", m.name, 64); !ok) return ok;
  // Of the trimmed texts here only the name is required; version, description and author may be
  // empty.
  if (m.name.empty()) return Failure("`name` is empty");
  if (auto ok = trim_in_place("version", m.version, 32); !ok) return ok;
  if (auto ok = trim_in_place("description", m.description, 1000); !ok) return ok;
  if (auto ok = trim_in_place("author", m.author, 64); !ok) return ok;
  if (auto ok = check_main_path(m.main); !ok) return ok;
  if (m.api < 1 || m.api > kPluginApiSupported) {
    return Failure(fmt::format("plugin API {} isn't supported (this tallowbay UI runs API {})", m.api,
                               kPluginApiSupported));
  }
  if (m.permissions.commands.size() > kPermissionEntriesMax) {
    return Failure(fmt::format("more than {} entries in `permissions.commands`", kPermissionEntriesMax));
  }
  for (const std::string& entry : m.permissions.commands) {
    if (!is_permission_entry(entry)) {
      return Failure(fmt::format("`{}` in `permissions.commands` isn't a command id or `prefix.*`",
                                 shorten_for_message(entry)));
    }
  }
  if (m.widget && m.api < 3) return Failure("a widget needs plugin API 3 (`\"api\": 3`)");
  // A manifest with neither commands nor a widget gets one command, `run`. It is added before the
  // checks below, so it passes through them like a declared one, and before `ids` takes views into
  // the list, which growing the list could leave dangling.
  if (m.commands.empty() && !m.widget) m.commands.push_back(PluginCommand{"run", "Run", {}});
  if (m.commands.size() > kCommandsMax) return Failure(fmt::format("more than {} commands", kCommandsMax));
  std::set<std::string_view> ids;
  for (const PluginCommand& command : m.commands) {
    if (!ids.insert(command.id).second) {
      // Ids haven't been checked yet at this point, so the value is shortened and escaped for the
      // message. `check_command` can print its id as it is, having checked it first.
      return Failure(fmt::format("two commands are called `{}`", shorten_for_message(command.id)));
    }
  }
  for (PluginCommand& command : m.commands) {
    if (auto ok = check_command(command); !ok) return ok;
  }
  return {};
}

}  // namespace

std::expected<void, std::string> check_main_path(std::string_view main) {
  // The emptiness test has to come before `main[0]` is read. Both kinds of slash are refused at
  // the start, and a colon anywhere, which keeps out drive prefixes such as "C:".
  const bool ok = !main.empty() && main.size() <= kMainMaxBytes && ends_with_wasm(main) && main[0] != '/' &&
                  main[0] != '\\' && main.find(':') == std::string_view::npos && !base::has_control(main) &&
                  pieces_stay_inside(main);
  if (ok) return {};
  return Failure(fmt::format("`main` must be a relative path to a .wasm file inside the plugin's folder (got `{}`)",
                             shorten_for_message(main)));
}

std::expected<void, std::string> check_param(Param& param) {
  // A note may go without a name, but a name it does give must be valid like any other.
  if (param.type != ParamType::Note || !param.name.empty()) {
    if (auto ok = check_identifier("parameter name", param.name, 64); !ok) return ok;
  }
  if (auto ok = trim_in_place("parameter label", param.label, param.type == ParamType::Note ? 1000 : 80); !ok) {
    return ok;
  }
  if (param.options.size() > kOptionsMax) {
    return Failure(fmt::format("parameter `{}` has more than {} options", param.name, kOptionsMax));
  }
  for (std::string& option : param.options) {
    if (auto ok = trim_in_place("option", option, 80); !ok) return ok;
  }
  if ((param.type == ParamType::Select || param.type == ParamType::List) && param.options.empty()) {
    return Failure(fmt::format("parameter `{}` has no options", param.name));
  }
  // Finiteness is tested separately because a comparison with NaN is false and would let it
  // through. Equal bounds are accepted.
  const bool bad_min = param.min && !std::isfinite(*param.min);
  const bool bad_max = param.max && !std::isfinite(*param.max);
  if (bad_min || bad_max || (param.min && param.max && *param.min > *param.max)) {
    return Failure(fmt::format("parameter `{}` has bad bounds", param.name));
  }
  if (param.default_value) {
    // Comes last, so the default is held against options already trimmed and bounds already
    // checked.
    auto normal = normalize_param_value(param, *param.default_value);
    // A default that does not fit is dropped, not refused; a button's or a
    // note's normalises to null, which reads back as no default at all.
    if (normal && !normal->is_null()) {
      param.default_value = std::move(*normal);
    } else {
      param.default_value.reset();
    }
  }
  return {};
}

std::expected<Manifest, std::string> check_manifest(std::string_view bytes) {
  // The size is checked before any parsing, so the reader never sees more than the limit.
  if (bytes.size() > kManifestMaxBytes) {
    return Failure(fmt::format("the manifest is larger than {} KB", kManifestMaxBytes / 1024));
  }
  auto manifest = plugin_checks::read_record<Manifest>(bytes, kPrefix);
  if (!manifest) return manifest;
  // `read_record` puts the prefix on its own failures, but those of `check_fields` come without
  // it, so it is added here.
  if (auto ok = check_fields(*manifest); !ok) return Failure(std::string(kPrefix) + ok.error());
  return manifest;
}

std::expected<Manifest, std::string> check_manifest_value(const base::json::Value& value) {
  // Going back through text puts a value under the same size limit and reader as a manifest file.
  return check_manifest(base::json::to_string(value));
}

}  // namespace sketvane::engine
