// Typing and editing keys in the text-edit session: cleaned text inserted at
// the caret with the list shortcuts, deletion by grapheme, word or
// paragraph, caret movement by character, word, paragraph and visual line,
// and list nesting by Tab, Enter and Backspace.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/utf8.hpp"
#include "doc/text/text_edit.hpp"
#include "engine/cmd/text_p.hpp"
#include "engine/cmd/text_session.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/props/text_lists.hpp"
#include "text/caret.hpp"
#include "text/graphemes.hpp"
#include "text/layout_text.hpp"

namespace sketvane::engine {

using base::json::Value;
using text::grapheme_step;

namespace {

// Index of the first character of the paragraph holding s: in "ab\ncd", 4 gives 3. A position just
// after a line break is already a start and comes back unchanged.
std::uint64_t paragraph_start(std::span<const char32_t> chars, std::uint64_t s) {
  // Without the limit, a position past the text would make chars[s - 1] read outside the span.
  s = std::min<std::uint64_t>(s, chars.size());
  while (s > 0 && chars[s - 1] != U'\n') --s;
  return s;
}

// Index of the line break that ends the paragraph, or the text length in the last one: in
// "ab\ncd", 0 gives 2. The break itself is left out. A position past the text skips the loop and
// is cut to the length.
std::uint64_t paragraph_end(std::span<const char32_t> chars, std::uint64_t s) {
  while (s < chars.size() && chars[s] != U'\n') ++s;
  return std::min<std::uint64_t>(s, chars.size());
}

doc::ListStyle paragraph_style(const doc::TextData& text, std::size_t paragraph) {
  // The paragraph list may be shorter than the text has paragraphs; the layer's own list style
  // stands in for the absent entries.
  return paragraph < text.paragraphs.size() ? text.paragraphs[paragraph].list : text.list;
}

// Line breaks made one: CR LF, CR, and the line and paragraph separators
// become LF; tabs stay; other control characters go.
std::string clean_typed_text(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  const std::vector<char32_t> chars = text_cmd::decode_chars(raw);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    char32_t c = chars[i];
    // Only the CR is dropped here; the LF after it is added on the next pass, so "a\r\nb" becomes
    // "a\nb" with one break.
    if (c == U'\r' && i + 1 < chars.size() && chars[i + 1] == U'\n') continue;
    // Has to come before the control character test, which would otherwise drop a lone CR, as it
    // lies below 0x20.
    if (c == U'\r' || c == 0x2028 || c == 0x2029) c = U'\n';
    if (c != U'\t' && c != U'\n' && (c < 0x20 || (c >= 0x7F && c <= 0x9F))) continue;
    base::utf8::append(out, c);
  }
  return out;
}

// Typing a space after "1.", "*" or "-" at the start of a plain paragraph
// turns it into a list item; true when it did.
bool list_shortcut(doc::TextData& text, std::uint64_t& anchor, std::uint64_t& caret) {
  const std::vector<char32_t> chars = text_cmd::decode_chars(text.characters);
  const std::uint64_t p = std::min<std::uint64_t>(caret, chars.size());
  if (paragraph_style(text, text.paragraph_index_at(p)) != doc::ListStyle::None) return false;
  const std::uint64_t start = paragraph_start(chars, p);
  // Everything from the paragraph start to the caret must match the marker exactly, so "see 1."
  // does not trigger. The view points into chars and is valid only as long as that vector.
  const std::u32string_view typed(chars.data() + start, p - start);
  doc::ListStyle style = doc::ListStyle::None;
  if (typed == U"1.") style = doc::ListStyle::Numbered;
  if (typed == U"*" || typed == U"-") style = doc::ListStyle::Bulleted;
  if (style == doc::ListStyle::None) return false;
  // With "1." and the caret at 2, characters 0 to 2 are removed and the caret goes to 0. The list
  // style is then set at start, a position the removal does not shift.
  doc::replace_text_range(text, start, p, "");
  props::set_paragraph_list_style(text, start, start, style);
  anchor = caret = start;
  return true;
}

// Needs an open session, and chars and utf8 must be the same text, since positions worked out on
// one are used on the other. Any key but "Delete" deletes backward.
std::expected<void, CommandError> text_edit_delete(Engine& engine, std::string_view key, bool alt, bool cmd,
                                                   std::span<const char32_t> chars, std::string_view utf8) {
  const TextEditSession& s = *engine.active_tab()->edit.text_edit;
  const std::uint64_t n = chars.size();
  std::uint64_t a = std::min({s.caret, s.anchor, n});
  std::uint64_t b = std::min(std::max(s.caret, s.anchor), n);
  // The key and its modifiers matter only for a bare caret; a selection is deleted as it is. cmd
  // is tested before alt and wins when both are held.
  if (a == b) {
    const std::uint64_t p = a;
    if (key == "Delete") {
      b = cmd ? paragraph_end(chars, p) : alt ? next_word_end(chars, p) : grapheme_step(utf8, p, n, true);
    } else {
      a = cmd   ? paragraph_start(chars, p)
          : alt ? prev_word_start(chars, p)
                : grapheme_step(utf8, p, n, false);
    }
  }
  return text_cmd::write_session_node(
      engine, [a, b](doc::TextData& text, std::uint64_t& anchor, std::uint64_t& caret) {
        doc::replace_text_range(text, a, b, "");
        anchor = caret = a;
      });
}

// One visual line up or down from the caret at s, at the caret's x.
std::uint64_t visual_line_step(const text::TextLayout* layout, std::uint64_t s, std::uint64_t n, bool down) {
  if (!layout) return s;
  const text::CaretPosition at = text::caret_x(*layout, s);
  // Down from the last line goes to the end of the text and Up from the first to its beginning.
  // Adding 1 to the line, instead of taking 1 from the size, avoids wrapping when there are no
  // lines.
  if (down ? at.line + 1 >= layout->lines.size() : at.line == 0) return down ? n : 0;
  const text::LayoutLine& line = layout->lines[down ? at.line + 1 : at.line - 1];
  // Aims at the middle of the target line's height, clear of the borders with its neighbours.
  return text::char_index_at(*layout, at.x, line.top + 0.5 * line.height);
}

// Expects the short names, after text_edit_key has cut "Arrow" off.
bool is_movement_key(std::string_view key) {
  return key == "Left" || key == "Right" || key == "Up" || key == "Down" || key == "Home" || key == "End" ||
         key == "SelectAll";
}

}  // namespace

std::expected<void, CommandError> text_edit_insert(Engine& engine, std::string_view raw) {
  const std::string typed = clean_typed_text(raw);
  // Input with nothing left after cleaning succeeds, and does so before the document and the
  // session are checked.
  if (typed.empty()) return {};
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  if (!tab->edit.text_edit) return std::unexpected(CommandError::failed("not editing text"));
  return text_cmd::write_session_node(
      engine, [&](doc::TextData& text, std::uint64_t& anchor, std::uint64_t& caret) {
        // When the shortcut acts, the space is used up with the marker and is not inserted.
        if (typed == " " && anchor == caret && list_shortcut(text, anchor, caret)) return;
        const std::uint64_t n = base::utf8::char_count(text.characters);
        const std::uint64_t start = std::min({anchor, caret, n});
        doc::replace_text_range(text, start, std::max(anchor, caret), typed);
        // Counted in characters, not bytes: typing "€" moves the caret by one. Replacing 2 to 5
        // with "ab" leaves caret and anchor at 4.
        anchor = caret = start + base::utf8::char_count(typed);
      });
}

// True means the key was used for list nesting, false that the caller should give it its usual
// meaning. No session also gives false, but no document is an error.
std::expected<bool, CommandError> text_list_key(Engine& engine, std::string_view key, bool shift) {
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  if (!tab->edit.text_edit) return false;
  const TextEditSession s = *tab->edit.text_edit;
  auto text = text_node_data(engine, s.node);
  if (!text) return std::unexpected(text.error());
  const std::vector<char32_t> chars = text_cmd::decode_chars(text->characters);
  const std::uint64_t n = chars.size();
  const std::uint64_t lo = std::min({s.caret, s.anchor, n});
  const std::uint64_t hi = std::min(std::max(s.caret, s.anchor), n);
  const bool at_start = s.caret == s.anchor && (lo == 0 || chars[lo - 1] == U'\n');
  const bool item = paragraph_style(*text, text->paragraph_index_at(lo)) != doc::ListStyle::None;
  const auto [first, last] = doc::paragraph_span(*text, lo, hi);
  // One list item among the selected paragraphs is enough for Tab to act, and the shift is then
  // asked for the whole range lo to hi.
  bool any_list = false;
  for (std::size_t i = first; i <= last; ++i)
    any_list = any_list || paragraph_style(*text, i) != doc::ListStyle::None;

  bool deeper = false;
  if (key == "Tab" && any_list) {
    deeper = !shift;
  } else if (key == "Enter" && at_start && item && (lo == n || chars[lo] == U'\n')) {
    // At a paragraph start with the end of the text or a line break next, the item is empty: Enter
    // lifts it a level instead of adding a line. Backspace below does the same with or without
    // text after the caret.
    deeper = false;
  } else if (key == "Backspace" && at_start && item) {
    deeper = false;
  } else {
    return false;
  }
  auto written = text_cmd::write_session_node(engine, [&](doc::TextData& t, std::uint64_t&, std::uint64_t&) {
    props::shift_paragraph_levels(t, lo, hi, deeper);
  });
  if (!written) return std::unexpected(written.error());
  return true;
}

std::expected<void, CommandError> text_edit_key(Engine& engine, std::string_view key, bool shift, bool alt,
                                                bool cmd) {
  if (key.starts_with("Arrow") && key.size() >= 5) key.remove_prefix(5);
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  if (!tab->edit.text_edit) return std::unexpected(CommandError::failed("not editing text"));
  // A copy, so the positions used below stay as they were when the key arrived.
  const TextEditSession s = *tab->edit.text_edit;
  auto text = text_node_data(engine, s.node);
  if (!text) return std::unexpected(text.error());
  const std::vector<char32_t> chars = text_cmd::decode_chars(text->characters);
  const std::uint64_t n = chars.size();

  if (key == "Escape") return end_text_edit(engine);
  if (key == "Tab" || key == "Enter" || key == "Backspace") {
    // With alt or cmd held the list handling is passed over, so cmd with Backspace deletes even at
    // the start of a list item.
    if (!alt && !cmd) {
      auto acted = text_list_key(engine, key, shift);
      if (!acted) return std::unexpected(acted.error());
      if (*acted) return {};
    }
    if (key == "Tab") return text_edit_insert(engine, "\t");
    if (key == "Enter") return text_edit_insert(engine, "\n");
    return text_edit_delete(engine, key, alt, cmd, chars, text->characters);
  }
  if (key == "Delete") return text_edit_delete(engine, key, alt, cmd, chars, text->characters);
  // Unknown keys are ignored and count as success.
  if (!is_movement_key(key)) return {};
  if (key == "SelectAll") return set_text_selection(engine, 0, n);

  const std::uint64_t caret = std::min(s.caret, n);
  const std::uint64_t lo = std::min(std::min(s.caret, s.anchor), n);
  const std::uint64_t hi = std::min(std::max(s.caret, s.anchor), n);
  const bool backward = key == "Left" || key == "Home" || key == "Up";
  // With shift the caret itself moves; otherwise the move starts at the selection edge on the side
  // it heads for.
  const std::uint64_t from = shift ? caret : backward ? lo : hi;
  // A plain Left or Right only collapses a selection: with 2 to 5 selected, Left puts the caret at
  // 2 and Right at 5.
  if (!shift && !alt && !cmd && lo != hi && (key == "Left" || key == "Right"))
    return set_text_selection(engine, from, from);

  std::uint64_t t = from;
  if (key == "Left" || key == "Right") {
    const bool right = key == "Right";
    if (cmd) {
      t = right ? paragraph_end(chars, from) : paragraph_start(chars, from);
    } else if (alt) {
      t = right ? next_word_end(chars, from) : prev_word_start(chars, from);
    } else {
      const doc::Node* node = tab->document->node(s.node);
      const auto laid = node ? text::layout_text_node(*node) : std::nullopt;
      const std::optional<std::uint64_t> visual =
          laid ? text::caret_move(*laid->first, from, right) : std::nullopt;
      // The laid-out text decides the step where it can; without a layout or a visual move, the
      // step is one grapheme in text order.
      t = visual ? std::min(*visual, n) : grapheme_step(text->characters, from, n, right);
    }
  } else if (key == "Home" || key == "End") {
    t = cmd             ? (key == "Home" ? 0 : n)
        : key == "Home" ? paragraph_start(chars, from)
                        : paragraph_end(chars, from);
  } else if (cmd) {
    t = key == "Up" ? 0 : n;
  } else {
    const doc::Node* node = tab->document->node(s.node);
    const auto laid = node ? text::layout_text_node(*node) : std::nullopt;
    // The pointer is borrowed from laid, which must outlive the call.
    t = visual_line_step(laid ? laid->first.get() : nullptr, from, n, key == "Down");
  }
  // Shift keeps the old anchor and so extends the selection; otherwise anchor and caret meet at t.
  return set_text_selection(engine, shift ? s.anchor : t, t);
}

namespace text_cmd {

CommandResult text_edit_insert_command(Engine& engine, const Value& args) {
  // A missing `text` is treated as empty and reported as ok with nothing changed.
  if (auto r = text_edit_insert(engine, arg_str(args, "text").value_or("")); !r)
    return std::unexpected(r.error());
  return ok_result();
}

CommandResult text_edit_key_command(Engine& engine, const Value& args) {
  auto key = arg_str_required("text.edit.key", args, "key");
  if (!key) return std::unexpected(key.error());
  auto modifier = [&](std::string_view name) { return arg_bool_opt(args, name).value_or(false); };
  if (auto r = text_edit_key(engine, *key, modifier("shift"), modifier("alt"), modifier("cmd")); !r)
    return std::unexpected(r.error());
  return ok_result();
}

namespace {

// Reuses the Tab key's path, with outdent in the place of shift. With no session or no list
// paragraph the result is "changed": false, not an error.
CommandResult list_nesting(Engine& engine, bool outdent) {
  auto acted = text_list_key(engine, "Tab", outdent);
  if (!acted) return std::unexpected(acted.error());
  json::Object out;
  out.insert("changed", Value(*acted));
  return Value(std::move(out));
}

}  // namespace

CommandResult text_list_indent(Engine& engine, const Value&) { return list_nesting(engine, false); }
CommandResult text_list_outdent(Engine& engine, const Value&) { return list_nesting(engine, true); }

}  // namespace text_cmd

}  // namespace sketvane::engine
