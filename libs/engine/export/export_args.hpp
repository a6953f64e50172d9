#pragma once

// The readers shared by every command that exports or stores an export
// setting: the output size, the PDF print options and a whole setting on
// top of a base. They read a command's JSON arguments and touch no document;
// their errors name the calling command.

#include <expected>
#include <optional>
#include <string_view>

#include "base/json/value.hpp"
#include "doc/tree/errors.hpp"
#include "doc/values/component_records.hpp"

namespace sketvane::engine {

// "size": a number (a scale), a text ("2x", "@3x", "512w", "300h") or
// {by: scale|width|height, value}; none when absent or null.
[[nodiscard]] std::expected<std::optional<doc::ExportSize>, doc::CommandError> parse_export_size(
    std::string_view command, const base::json::Value& args);

// "bleed", "cropMarks", "bleedMarks", "cmyk", each applied to `print` when
// present and not null.
[[nodiscard]] std::expected<doc::PrintSettings, doc::CommandError> parse_print_options(
    std::string_view command, const base::json::Value& args, doc::PrintSettings print);

// `base` with every setting member of `args` applied; members it does not
// know ("ids", "index", ...) are passed over. Never half applied.
[[nodiscard]] std::expected<doc::ExportSetting, doc::CommandError> parse_export_setting(
    std::string_view command, doc::ExportSetting base, const base::json::Value& args);

}  // namespace sketvane::engine
