/*
 * Builds the failures that commands report, reads loosely typed arguments into document values,
 * names new layers and finds image files for imports. Each failure is one of three kinds: not
 * available, invalid parameters under a command id, or plainly failed. The parsers return none for
 * what they can't read and leave the wording of the failure to their caller. Nothing here keeps
 * state between calls; `default_node_name` reads the engine's active tab and `find_import_image`
 * reads the disk.
 */
#include "engine/support/command_helpers.hpp"

#include <array>
#include <cmath>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

#include "base/bounded_read.hpp"
#include "base/utf8.hpp"
#include "doc/tree/search.hpp"
#include "doc/values/value_text.hpp"
#include "engine/core/args.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/style_args.hpp"

namespace sketvane::engine {
namespace {

// The number before a trailing run of "%" signs, when the trimmed text ends
// with one; none when it does not, and a failure when the rest is no number.
std::optional<std::optional<double>> percent_of(std::string_view text) {
  std::string_view t = base::utf8::trim_white_space(text);
  // The outer optional says whether this is a percent at all, the inner one whether its number
  // could be read. So "24px" gives an empty outer value and the caller tries other readings, while
  // "x%" gives a filled outer value with nothing inside.
  if (t.empty() || t.back() != '%') return std::nullopt;
  while (!t.empty() && t.back() == '%') t.remove_suffix(1);
  // Trimmed a second time, since "50 %" leaves a blank after the number once the sign is gone.
  const auto n = doc::parse_decimal_number(base::utf8::trim_white_space(t));
  // The typed empty optional fills the outer one. A plain `nullopt` would empty the outer one
  // instead, and "x%" would go on to be tried as pixels.
  if (!n || !std::isfinite(*n)) return std::optional<double>{};
  return n;
}

// Bytes outside A-Z stay as they are, so the parts of a multi-byte UTF-8 character are never
// changed and no locale plays a part.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_nocase(std::string_view a, std::string_view b) {
  // ASCII folding keeps the length, so texts of unequal size can't match, and the loop may index
  // both by the same `i`.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

}  // namespace

CommandError nothing_to_export() { return CommandError::not_available("file.export", "nothing to export"); }

// Lists at most ten ids so that a long request keeps a short message: twelve ids end in " and 2
// more".
CommandError no_layer_to_export(std::span<const NodeId> ids) {
  constexpr std::size_t kShown = 10;
  std::string listed;
  for (std::size_t i = 0; i < ids.size() && i < kShown; ++i) listed += (i == 0 ? "" : ", ") + std::to_string(ids[i]);
  if (ids.size() > kShown) listed += fmt::format(" and {} more", ids.size() - kShown);
  return CommandError::not_available(
      "file.export", fmt::format("nothing to export: no layer has the id{} {}", ids.size() == 1 ? "" : "s", listed));
}

CommandError svg_import_failed(std::string_view error) {
  return CommandError::failed(fmt::format("SVG import failed: {}", error));
}

CommandError code_connect_not_json(const base::json::Error& error) {
  return CommandError::invalid_params_with("codeConnect.import", "not JSON: " + error.to_string());
}

// Reported under `codeConnect.set`, whereas text that is no JSON is reported under
// `codeConnect.import`.
CommandError code_connect_invalid(std::string detail) {
  return CommandError::invalid_params_with("codeConnect.set", std::move(detail));
}

CommandError plugin_event_invalid(std::string detail) {
  return CommandError::invalid_params_with("plugin.event", std::move(detail));
}

CommandError plugin_wasm_invalid(std::string_view base64_error) {
  return CommandError::invalid_params_with("plugin.import", fmt::format("`wasm`: {}", base64_error));
}

CommandError plugin_not_installed(std::string_view name, std::string_view error) {
  return CommandError::failed(fmt::format("{} wasn't installed: {}", name, error));
}

CommandError plugin_entry_not_written(const base::json::Error& error) {
  return CommandError::failed(error.to_string());
}

CommandError plugin_run_failed(std::string_view plugin, std::string_view error) {
  return CommandError::failed(fmt::format("{}: {}", plugin, error));
}

CommandError collection_not_imported() { return CommandError::failed("the collection didn't import"); }

CommandError icon_set_empty() { return CommandError::failed("the icon set is empty"); }

// Turns the error into text, position included, and forwards it. The temporary string outlives the
// call, and the other overload copies it into the message before returning.
CommandError read_error_in(std::string_view command, std::string_view context, const base::json::Error& error) {
  return read_error_in(command, context, error.to_string());
}

CommandError read_error_in(std::string_view command, std::string_view context, std::string_view error) {
  return CommandError::invalid_params_with(command, fmt::format("{}: {}", context, error));
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new `MemberWant`. The empty text at the end is reached only by a value outside the enum.
std::string member_detail(std::string_view name, MemberWant want) {
  switch (want) {
    case MemberWant::Number: return fmt::format("`{}` must be a number", name);
    case MemberWant::Bool: return fmt::format("`{}` must be true or false", name);
    case MemberWant::NumberOrNull: return fmt::format("`{}` must be a number or null", name);
    case MemberWant::Tracks: return fmt::format("`{}` must be an array of tracks", name);
    case MemberWant::GridPosition: return fmt::format("`{}` must be a 0-based index, \"auto\" or null", name);
    case MemberWant::Alignment: return fmt::format("`{}`: min|center|max|auto", name);
  }
  return {};
}

CommandError member_invalid(std::string_view command, std::string_view name, MemberWant want) {
  return CommandError::invalid_params_with(command, member_detail(name, want));
}

std::string template_problem(std::string_view error) { return fmt::format("template: {}", error); }

std::string setting_not_json(const base::json::Error& error) {
  return "a setting must be JSON: " + error.to_string();
}

bool is_auto_keyword(std::string_view text) { return equal_nocase(text, "auto"); }

// The order matters: the keyword first, then percent, then an object, and last a number in pixels.
// "150%" gives 150 percent, while "24px" is neither keyword nor percent and falls through to
// `value_as_number`.
std::optional<doc::LineHeight> parse_line_height(const base::json::Value& value) {
  if (value.is_string()) {
    if (is_auto_keyword(value.as_string())) return doc::LineHeight{doc::LineHeight::Auto{}};
    if (auto p = percent_of(value.as_string())) {
      // A percent sign with an unreadable number ends the parse, so it can't be taken for pixels.
      if (!*p) return std::nullopt;
      return doc::LineHeight{doc::LineHeight::Percent{**p}};
    }
  }
  if (value.is_object()) {
    auto read = line_height_from_value_in_engine(value);
    if (!read) return std::nullopt;
    return *read;
  }
  if (const auto n = value_as_number(value)) return doc::LineHeight{doc::LineHeight::Pixels{*n}};
  return std::nullopt;
}

// Follows the path of `parse_line_height` without the keyword, so "auto" gets no special meaning
// and reaches `value_as_number` like any other text.
std::optional<doc::LetterSpacing> parse_letter_spacing(const base::json::Value& value) {
  if (value.is_string()) {
    if (auto p = percent_of(value.as_string())) {
      if (!*p) return std::nullopt;
      return doc::LetterSpacing{doc::LetterSpacing::Percent{**p}};
    }
  }
  if (value.is_object()) {
    auto read = letter_spacing_from_value_in_engine(value);
    if (!read) return std::nullopt;
    return *read;
  }
  if (const auto n = value_as_number(value)) return doc::LetterSpacing{doc::LetterSpacing::Pixels{*n}};
  return std::nullopt;
}

// The text is not trimmed, so " none" matches nothing.
std::optional<doc::DevStatus> parse_dev_status(std::string_view text) {
  if (equal_nocase(text, "none")) return doc::DevStatus::None;
  if (equal_nocase(text, "readyForDev")) return doc::DevStatus::ReadyForDev;
  if (equal_nocase(text, "completed")) return doc::DevStatus::Completed;
  return std::nullopt;
}

// Only `given` is trimmed; `digest` must come without surrounding blanks, or the two always
// differ.
bool digest_differs(std::string_view digest, std::string_view given) {
  return !equal_nocase(base::utf8::trim_white_space(given), digest);
}

// The caller must pass the query already lower-cased, because only the message is folded here:
// "Écran" would miss "ÉCRAN". An empty query matches every message.
bool message_matches_query(std::string_view query, const doc::Message& message) {
  return base::utf8::to_lower(message.text).find(query) != std::string::npos ||
         base::utf8::to_lower(message.author).find(query) != std::string::npos;
}

std::string default_node_name(const doc::Node& node, std::string_view label, const Engine& engine) {
  if (const auto* text = node.as<doc::NodeKind::Text>()) {
    std::string_view chars = text->characters;
    // Without a line break the search gives `npos`, which `min` turns into the whole length. A
    // text that starts with a break has an empty first line and gets a name from its label.
    std::string_view line = chars.substr(0, std::min(chars.find_first_of("\r\n"), chars.size()));
    std::size_t end = 0;
    // Counts decoded characters, not bytes, so the cut never splits one: 64 times "é" is 128
    // bytes. A length of 0 would leave `end` in place, hence the break.
    for (std::size_t taken = 0; taken < 64 && end < line.size(); ++taken) {
      const auto d = base::utf8::decode(line, end);
      if (d.length == 0) break;
      end += d.length;
    }
    std::string_view first = line.substr(0, end);
    // Trimming only decides whether the line is blank; the name keeps its outer blanks.
    if (!base::utf8::trim_white_space(first).empty()) return std::string(first);
  }
  const OpenDoc* tab = engine.active_tab();
  // The label decides about numbering, not the kind of the node. With no open tab there are no
  // names to count, so the bare label is returned.
  if ((label == "Frame" || label == "Group" || label == "Section" || label == "Component") && tab != nullptr) {
    return doc::next_numbered_name(*tab->document, label);
  }
  return std::string(label);
}

std::optional<std::vector<std::uint8_t>> find_import_image(const std::filesystem::path& folder,
                                                           std::string_view name) {
  if (name.empty() || name.size() > 128) return std::nullopt;
  // Without dots and slashes the name can only be an entry directly in `folder`. A name that
  // brings its own extension, such as "logo.png", is refused as well.
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return std::nullopt;
  }
  // The order is the priority: a bare "logo" wins over "logo.png", and that over "logo.jpg".
  static constexpr std::array<std::string_view, 6> kSuffixes{"", ".png", ".jpg", ".jpeg", ".gif", ".webp"};
  for (std::string_view suffix : kSuffixes) {
    const std::filesystem::path candidate = folder / (std::string(name) + std::string(suffix));
    // Absent, a folder, a link, a device or too large: the next name.
    auto bytes = base::read_bounded_file(candidate, {.limit = kImportImageLimit, .what = "an image", .no_follow = true});
    // Tests that the read succeeded, not that it gave bytes, so an empty file ends the search with
    // an empty result.
    if (bytes) return std::move(*bytes);
  }
  return std::nullopt;
}

}  // namespace sketvane::engine
