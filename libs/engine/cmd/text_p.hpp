#pragma once

// The text command module's table: every text command with its id, label,
// parameter help and flags, in the module's fixed order. Only the rows whose
// handlers exist are registered.

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "doc/text/text.hpp"
#include "engine/core/core_types.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::engine::text_cmd {

// A row whose handler is not built yet has a null one.
std::span<const CommandEntry> text_command_table();

using base::json::Value;

CommandResult text_set(Engine& engine, const Value& args);
CommandResult text_style(Engine& engine, const Value& args);

// Text on a path.
CommandResult text_on_path(Engine& engine, const Value& args);
CommandResult text_path_options(Engine& engine, const Value& args);
CommandResult text_remove_from_path(Engine& engine, const Value& args);

// Toggles, links, letter case and decoration.
CommandResult text_bold(Engine& engine, const Value& args);
CommandResult text_italic(Engine& engine, const Value& args);
CommandResult text_underline(Engine& engine, const Value& args);
CommandResult text_strikethrough(Engine& engine, const Value& args);
CommandResult text_link(Engine& engine, const Value& args);
CommandResult text_case_original(Engine& engine, const Value& args);
CommandResult text_case_upper(Engine& engine, const Value& args);
CommandResult text_case_lower(Engine& engine, const Value& args);
CommandResult text_case_title(Engine& engine, const Value& args);
CommandResult text_case_small_caps(Engine& engine, const Value& args);
CommandResult text_case(Engine& engine, const Value& args);
CommandResult text_decoration(Engine& engine, const Value& args);

// Alignment and steps.
CommandResult text_align_left(Engine& engine, const Value& args);
CommandResult text_align_center(Engine& engine, const Value& args);
CommandResult text_align_right(Engine& engine, const Value& args);
CommandResult text_align_justify(Engine& engine, const Value& args);
CommandResult text_size_up(Engine& engine, const Value& args);
CommandResult text_size_down(Engine& engine, const Value& args);
CommandResult step_text_weight(Engine& engine, const Value& args, bool up);
CommandResult text_weight_up(Engine& engine, const Value& args);
CommandResult text_weight_down(Engine& engine, const Value& args);
CommandResult text_line_height_up(Engine& engine, const Value& args);
CommandResult text_line_height_down(Engine& engine, const Value& args);
CommandResult text_tracking_up(Engine& engine, const Value& args);
CommandResult text_tracking_down(Engine& engine, const Value& args);

// Lists and paragraphs. With `toggle`, a style that every covered
// paragraph already has (at one level) is taken away instead.
CommandResult apply_list_style(Engine& engine, const Value& args, doc::ListStyle style, bool toggle);
CommandResult text_bullet_list(Engine& engine, const Value& args);
CommandResult text_number_list(Engine& engine, const Value& args);
CommandResult text_list_style(Engine& engine, const Value& args);
CommandResult text_paragraph_indent(Engine& engine, const Value& args);
CommandResult text_paragraph_spacing(Engine& engine, const Value& args);
CommandResult text_max_lines(Engine& engine, const Value& args);

// Features, axes and fonts.
CommandResult text_set_features(Engine& engine, const Value& args);
CommandResult text_set_variations(Engine& engine, const Value& args);
CommandResult text_fonts(Engine& engine, const Value& args);

// Previews.
[[nodiscard]] std::expected<void, CommandError> run_text_preview(Engine& engine, std::string_view id,
                                                                 const Value& params);
CommandResult text_preview(Engine& engine, const Value& args);
CommandResult text_end_preview(Engine& engine, const Value& args);

// The text-edit session and typing.
CommandResult text_edit_begin(Engine& engine, const Value& args);
CommandResult text_edit_insert_command(Engine& engine, const Value& args);
CommandResult text_edit_key_command(Engine& engine, const Value& args);
CommandResult text_list_indent(Engine& engine, const Value& args);
CommandResult text_list_outdent(Engine& engine, const Value& args);
CommandResult text_edit_caret(Engine& engine, const Value& args);
CommandResult text_edit_select_word(Engine& engine, const Value& args);
CommandResult text_edit_select_line(Engine& engine, const Value& args);
CommandResult text_edit_preedit(Engine& engine, const Value& args);
CommandResult text_edit_selection(Engine& engine, const Value& args);
CommandResult text_edit_end(Engine& engine, const Value& args);

// ---- shared by the session's operations

// The characters of UTF-8 text.
std::vector<char32_t> decode_chars(std::string_view s);
// A number read as a character index: cut toward zero, negatives 0, values
// of 2^64 and more the largest index.
std::uint64_t index_from_number(double v);

// Changes the session node's text and may move the session's ends (anchor,
// caret); they are clamped to the new text afterwards.
using SessionNodeWrite =
    std::function<void(doc::TextData& text, std::uint64_t& anchor, std::uint64_t& caret)>;
// Takes the document and the session's node for writing, makes the change,
// marks copied instance text as overridden, commits, and stores the session
// back without its composition.
[[nodiscard]] std::expected<void, CommandError> write_session_node(Engine& engine,
                                                                   const SessionNodeWrite& write);

}  // namespace sketvane::engine::text_cmd
