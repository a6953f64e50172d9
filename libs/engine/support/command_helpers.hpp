#pragma once

// Small pieces that many command modules share: the fixed failures whose
// words users and agents see, the wrapping of an inner reading error with a
// context word, text matchers for arguments, the default name of a new
// layer, and the lookup of images that an imported document names.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/error.hpp"
#include "base/json/value.hpp"
#include "doc/text/text.hpp"
#include "doc/tree/node.hpp"
#include "doc/values/comment.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine {

// ---- fixed failures

CommandError nothing_to_export();                                    // "file.export"
// "nothing to export" when none of the ids asked for names a layer, with
// the ids (the first ten).
CommandError no_layer_to_export(std::span<const NodeId> ids);
CommandError svg_import_failed(std::string_view error);              // "SVG import failed: …"
CommandError code_connect_not_json(const base::json::Error& error);  // "codeConnect.import"
CommandError code_connect_invalid(std::string detail);               // "codeConnect.set"
CommandError plugin_event_invalid(std::string detail);               // "plugin.event"
CommandError plugin_wasm_invalid(std::string_view base64_error);     // "plugin.import"
CommandError plugin_not_installed(std::string_view name, std::string_view error);
CommandError plugin_entry_not_written(const base::json::Error& error);
CommandError plugin_run_failed(std::string_view plugin, std::string_view error);
CommandError collection_not_imported();
CommandError icon_set_empty();

// ---- context wordings (InvalidParams of the calling command)

// "{context}: {error}", the error with its position when it has one; the
// contexts are "variables", "interactions", "layout", "grids", "exports" and
// "effects".
CommandError read_error_in(std::string_view command, std::string_view context, const base::json::Error& error);
CommandError read_error_in(std::string_view command, std::string_view context, std::string_view error);

enum class MemberWant : std::uint8_t { Number, Bool, NumberOrNull, Tracks, GridPosition, Alignment };
// "`{name}` must be a number", … "`{name}`: min|center|max|auto".
std::string member_detail(std::string_view name, MemberWant want);
CommandError member_invalid(std::string_view command, std::string_view name, MemberWant want);

// "template: {error}" and "a setting must be JSON: {error}".
std::string template_problem(std::string_view error);
std::string setting_not_json(const base::json::Error& error);

// ---- text matchers and parsers

// Exactly "auto" in any ASCII letter case; no trimming.
bool is_auto_keyword(std::string_view text);
// "auto" (exactly four letters, any case), a text whose trimmed form ends
// in "%" (the decimal number before the signs, in percent), {unit, value},
// or a number or "24px" (pixels); none otherwise, "x%" included.
std::optional<doc::LineHeight> parse_line_height(const base::json::Value& value);
// As a line height without "auto": "2%" (percent), {unit, value}, or a
// number or "1.5px" (pixels).
std::optional<doc::LetterSpacing> parse_letter_spacing(const base::json::Value& value);
// "none", "readyForDev" or "completed" in any ASCII letter case.
std::optional<doc::DevStatus> parse_dev_status(std::string_view text);
// False only when `given`, trimmed of white space, equals `digest` ignoring
// ASCII letter case.
bool digest_differs(std::string_view digest, std::string_view given);
// The lower-cased query occurs in the lower-cased text or author name.
bool message_matches_query(std::string_view query, const doc::Message& message);

// The name of the item (style, collection, variable, component) whose id is
// exactly `id`, or none.
template <class Item, class Id>
std::optional<std::string> library_item_name(std::span<const Item> items, const Id& id) {
  for (const Item& item : items)
    if (item.id == id) return item.name;
  return std::nullopt;
}

// ---- new layers and imports

// The name of a layer made without one: a text layer's first line (at most
// 64 characters) when it holds more than white space; "Frame 8" after the
// highest "Frame 7" for frames, groups, sections and components; otherwise
// the label.
std::string default_node_name(const doc::Node& node, std::string_view label, const Engine& engine);

// The largest image file an import reads.
inline constexpr std::uintmax_t kImportImageLimit = 268'435'456;
// The bytes of the image `name` (1 to 128 of A-Z a-z 0-9 - _) in `folder`,
// tried bare and then with .png, .jpg, .jpeg, .gif, .webp; folders, links,
// files over 256 MiB and unreadable files are skipped.
std::optional<std::vector<std::uint8_t>> find_import_image(const std::filesystem::path& folder,
                                                           std::string_view name);

}  // namespace sketvane::engine
