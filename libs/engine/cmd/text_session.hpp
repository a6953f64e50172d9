#pragma once

// The text-edit session of the active tab: opening and closing it, caret and
// selection by character index, word and line selection, the input method's
// composition, typing, editing keys and list nesting. The "text.edit.*"
// commands are thin over these; the canvas and the keyboard handling call
// them too. Every index counts characters (Unicode scalar values) of the
// edited layer's text.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "doc/text/text.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine {

// The edited node and its selection [start, end), start <= end.
struct EditedText {
  NodeId node = 0;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};

// A document laid out as if the composition were typed at the caret, with
// the composed stretch [start, end) and the composition cursor.
struct CompositionPreview {
  DocHandle document;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint64_t caret = 0;
};

enum class WordClass : std::uint8_t { Other, Word, Han, Hiragana, Katakana, Hangul };

// The class of the character at i (a combining mark counts as the character
// it follows); other past the end.
WordClass char_word_class(std::span<const char32_t> chars, std::size_t i);
// Alt+Right and Alt+Left: over other characters, then over one class.
std::size_t next_word_end(std::span<const char32_t> chars, std::size_t i);
std::size_t prev_word_start(std::span<const char32_t> chars, std::size_t i);

std::optional<EditedText> text_edit_session(const Engine& engine);
// A copy of a text layer's text data.
[[nodiscard]] std::expected<doc::TextData, CommandError> text_node_data(const Engine& engine, NodeId id);

// Opens a session (everything selected without a caret) inside the "Edit
// text" gesture, and selects the layer.
[[nodiscard]] std::expected<void, CommandError> begin_text_edit(Engine& engine, NodeId id,
                                                                std::optional<std::uint64_t> caret,
                                                                bool created);
[[nodiscard]] std::expected<void, CommandError> set_text_selection(Engine& engine, std::uint64_t anchor,
                                                                   std::uint64_t caret);
[[nodiscard]] std::expected<void, CommandError> set_text_caret(Engine& engine, std::uint64_t index,
                                                               bool extend);
[[nodiscard]] std::expected<void, CommandError> select_text_word(Engine& engine, std::uint64_t index);
[[nodiscard]] std::expected<void, CommandError> select_text_line(Engine& engine, std::uint64_t index);
// An empty text cancels the composition; a composition that starts over a
// selection deletes the selection first.
[[nodiscard]] std::expected<void, CommandError> set_text_preedit(Engine& engine, std::string_view text,
                                                                 std::optional<std::uint64_t> cursor);
std::optional<std::string> text_edit_selected_text(const Engine& engine);
std::optional<CompositionPreview> composition_preview(const Engine& engine);
// Closes the session: an empty or blank text goes, and the gesture ends in
// one undo step.
[[nodiscard]] std::expected<void, CommandError> end_text_edit(Engine& engine);

// Typed text at the caret, in place of the selection.
[[nodiscard]] std::expected<void, CommandError> text_edit_insert(Engine& engine, std::string_view text);
// A named editing key ("Left", "Backspace", "SelectAll", …) with modifiers.
[[nodiscard]] std::expected<void, CommandError> text_edit_key(Engine& engine, std::string_view key,
                                                              bool shift, bool alt, bool cmd);
// Tab, Enter and Backspace as list keys; true when they changed the list.
[[nodiscard]] std::expected<bool, CommandError> text_list_key(Engine& engine, std::string_view key,
                                                              bool shift);

// The active tab shows a text preview.
bool preview_active(const Engine& engine);

}  // namespace sketvane::engine
