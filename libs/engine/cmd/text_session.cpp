// The text-edit session: its record on the tab, caret and selection by
// character index, word and line selection, the input method's composition
// and the "text.edit.*" commands that drive them.

#include "engine/cmd/text_session.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "base/utf8.hpp"
#include "doc/text/text_edit.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/text_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/compare.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/undo.hpp"
#include "engine/live/live.hpp"
#include "pathops/commit.hpp"

namespace sketvane::engine {

using base::json::Value;

namespace {

constexpr std::string_view kEditTextTitle = "Edit text";
// Counted in code points after control characters have been dropped, not in bytes.
constexpr std::size_t kMaxPreeditChars = 1000;

bool in(char32_t c, char32_t lo, char32_t hi) { return c >= lo && c <= hi; }

// U+3099 and U+309A also lie inside the Hiragana range of char_word_class. Testing for marks first
// lets a Katakana letter followed by one of them stay Katakana.
bool is_combining_mark(char32_t c) {
  return in(c, 0x300, 0x36F) || in(c, 0x1AB0, 0x1AFF) || in(c, 0x1DC0, 0x1DFF) || in(c, 0x20D0, 0x20FF) ||
         in(c, 0xFE20, 0xFE2F) || in(c, 0x3099, 0x309A);
}

// Line feed and tab are among these, so a composition cannot bring in a line break.
bool is_control(char32_t c) { return c <= 0x1F || in(c, 0x7F, 0x9F); }

// Word selection splits other characters further into white space and
// punctuation, so that a run of either is selected alone.
enum class SelectClass : std::uint8_t { Space, Punctuation, Word, Han, Hiragana, Katakana, Hangul };

SelectClass select_class(std::span<const char32_t> chars, std::size_t i) {
  const WordClass k = char_word_class(chars, i);
  // The cast holds only while WordClass lists Word, Han, Hiragana, Katakana and Hangul in the
  // order used here, with Word at 1: one is added to make room for the two classes that replace
  // Other. A change to either enum has to be matched in the other.
  if (k != WordClass::Other) return static_cast<SelectClass>(static_cast<int>(k) + 1);
  return base::utf8::is_white_space(chars[i]) ? SelectClass::Space : SelectClass::Punctuation;
}

// Without a tab, a node or text data the length is 0, which makes set_text_selection clamp both
// ends to 0.
std::uint64_t text_length(const Engine& engine, NodeId id) {
  const OpenDoc* tab = engine.active_tab();
  const doc::Node* node = tab ? tab->document->node(id) : nullptr;
  const auto* text = node ? node->as<doc::NodeKind::Text>() : nullptr;
  return text ? base::utf8::char_count(text->characters) : 0;
}

// The characters [start, end) of a text as UTF-8.
std::string char_slice(std::string_view s, std::uint64_t start, std::uint64_t end) {
  // Both ends are clamped to the text, so indices past the end shorten the slice, and an empty or
  // reversed range gives an empty string.
  const std::size_t n = base::utf8::char_count(s);
  const std::size_t a = base::utf8::char_to_byte(s, std::min<std::uint64_t>(start, n)).value_or(s.size());
  const std::size_t b = base::utf8::char_to_byte(s, std::min<std::uint64_t>(end, n)).value_or(s.size());
  return a < b ? std::string(s.substr(a, b - a)) : std::string();
}

bool all_white_space(std::string_view s) {
  // An empty string passes, which lets end_text_edit treat an empty layer like a blank one. The
  // step of at least one byte keeps the loop moving even if a decode reports length 0.
  for (std::size_t i = 0; i < s.size();) {
    const auto d = base::utf8::decode(s, i);
    if (!base::utf8::is_white_space(d.code_point)) return false;
    i += std::max<std::size_t>(d.length, 1);
  }
  return true;
}

}  // namespace

namespace text_cmd {

std::vector<char32_t> decode_chars(std::string_view s) {
  std::vector<char32_t> out;
  // The byte count is an upper bound, since each step of the loop uses up at least one byte.
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto d = base::utf8::decode(s, i);
    out.push_back(d.code_point);
    i += std::max<std::size_t>(d.length, 1);
  }
  return out;
}

std::uint64_t index_from_number(double v) {
  // Written as a negation so that NaN ends up here too, along with zero and negatives.
  if (!(v > 0)) return 0;
  // The limit is 2^64. Converting a double that large, or infinity, to a 64-bit integer is
  // undefined, so it is capped first; below it the fraction is dropped, and 3.9 gives 3.
  if (v >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(v);
}

std::expected<void, CommandError> write_session_node(Engine& engine, const SessionNodeWrite& write) {
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  if (!tab->edit.text_edit) return std::unexpected(CommandError::failed("not editing text"));
  // A copy is worked on and stored back only after the commit. The failure returns all come before
  // `write` runs, so they leave the tab's session as it was.
  TextEditSession session = *tab->edit.text_edit;
  const DocHandle kept = tab->document;
  auto document = active_doc_mut(engine);
  if (!document) return std::unexpected(document.error());
  doc::Document& d = **document;
  doc::Node* node = d.get_node_mut(session.node);
  if (!node) return std::unexpected(CommandError::no_such_node(session.node));
  auto* text = node->as<doc::NodeKind::Text>();
  if (!text) return std::unexpected(CommandError::failed("not a text layer"));
  write(*text, session.anchor, session.caret);
  // A layer copied into an instance keeps its own characters from now on.
  if (node->cold().source) node->rare_mut().overrides.insert("characters");
  const std::uint64_t n = base::utf8::char_count(text->characters);
  (void)pathops::commit_document(d, *kept, engine.services().commit);
  tab = engine.active_tab();
  // `write` may leave either end past the new length: if it cuts a text of 10 characters to 6 and
  // leaves the caret at 10, the caret lands on 6.
  session.anchor = std::min(session.anchor, n);
  session.caret = std::min(session.caret, n);
  // An edit of the text ends a running composition. set_text_preedit relies on this when it
  // deletes the selection before it stores a new one.
  session.preedit.reset();
  tab->edit.text_edit = std::move(session);
  ++tab->change_counter;
  return {};
}

}  // namespace text_cmd

WordClass char_word_class(std::span<const char32_t> chars, std::size_t i) {
  // An index at the end is allowed and has no class, which lets select_text_word ask about the
  // position after the last character.
  if (i >= chars.size()) return WordClass::Other;
  // A mark takes the class of the character it sits on: in "e" followed by U+0301, index 1 is Word
  // like index 0. A mark with nothing before it is classed by its own code.
  if (is_combining_mark(chars[i])) {
    while (i > 0 && is_combining_mark(chars[i])) --i;
  }
  const char32_t c = chars[i];
  // The script ranges are tested before the general letter test, so these characters get their own
  // class even where is_alphanumeric accepts them. A word therefore ends where the script changes.
  if (in(c, 0x3005, 0x3007) || in(c, 0x3400, 0x4DBF) || in(c, 0x4E00, 0x9FFF) || in(c, 0xF900, 0xFAFF) ||
      in(c, 0x20000, 0x3FFFF))
    return WordClass::Han;
  if (in(c, 0x3041, 0x309F)) return WordClass::Hiragana;
  if (in(c, 0x30A0, 0x30FF) || in(c, 0x31F0, 0x31FF) || in(c, 0xFF66, 0xFF9F)) return WordClass::Katakana;
  if (in(c, 0x1100, 0x11FF) || in(c, 0x3130, 0x318F) || in(c, 0xAC00, 0xD7AF)) return WordClass::Hangul;
  if (base::utf8::is_alphanumeric(c) || c == U'_') return WordClass::Word;
  return WordClass::Other;
}

std::size_t next_word_end(std::span<const char32_t> chars, std::size_t i) {
  // Skips what belongs to no word, then runs to the end of one class. In "foo, bar" index 3 passes
  // the comma and the space and ends at 8. With no word ahead the result is the text length.
  const std::size_t n = chars.size();
  while (i < n && char_word_class(chars, i) == WordClass::Other) ++i;
  if (i >= n) return n;
  const WordClass k = char_word_class(chars, i);
  while (i < n && char_word_class(chars, i) == k) ++i;
  return i;
}

std::size_t prev_word_start(std::span<const char32_t> chars, std::size_t i) {
  // The mirror of next_word_end, looking at the character before `i`. In "foo, bar" index 5 steps
  // back over the space and the comma to 3 and then to 0. An index past the end is first pulled
  // in, since `i - 1` is read.
  i = std::min(i, chars.size());
  while (i > 0 && char_word_class(chars, i - 1) == WordClass::Other) --i;
  if (i == 0) return 0;
  const WordClass k = char_word_class(chars, i - 1);
  while (i > 0 && char_word_class(chars, i - 1) == k) --i;
  return i;
}

std::optional<EditedText> text_edit_session(const Engine& engine) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab || !tab->edit.text_edit) return std::nullopt;
  const TextEditSession& s = *tab->edit.text_edit;
  // The range is put in order here, so a caller cannot tell from it which end the caret is on.
  return EditedText{s.node, std::min(s.caret, s.anchor), std::max(s.caret, s.anchor)};
}

std::expected<doc::TextData, CommandError> text_node_data(const Engine& engine, NodeId id) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Node* node = tab->document->node(id);
  if (!node) return std::unexpected(CommandError::no_such_node(id));
  const auto* text = node->as<doc::NodeKind::Text>();
  if (!text) return std::unexpected(CommandError::failed(fmt::format("{} is not a text layer", id)));
  // Returned by value, so the caller's text does not change or dangle when the document is edited
  // afterwards.
  return *text;
}

std::expected<void, CommandError> begin_text_edit(Engine& engine, NodeId id,
                                                  std::optional<std::uint64_t> caret, bool created) {
  // The layer is checked before the gesture opens, so a wrong id does not leave a gesture without
  // a session to end it.
  auto text = text_node_data(engine, id);
  if (!text) return std::unexpected(text.error());
  const std::uint64_t n = base::utf8::char_count(text->characters);
  if (auto g = begin_gesture(engine, std::string(kEditTextTitle)); !g) return std::unexpected(g.error());
  OpenDoc* tab = engine.active_tab();
  TextEditSession session{.node = id, .created = created, .preedit = std::nullopt};
  // With a caret given nothing is selected, and 99 in a text of 12 characters becomes 12. Without
  // one the whole text is selected, with the caret at its end.
  if (caret) {
    session.caret = session.anchor = std::min(*caret, n);
  } else {
    session.caret = n;
    session.anchor = 0;
  }
  tab->edit.text_edit = std::move(session);
  set_selection(engine, {id});
  warn_concurrent_text_edit(engine, id);
  return {};
}

std::expected<void, CommandError> set_text_selection(Engine& engine, std::uint64_t anchor,
                                                     std::uint64_t caret) {
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // Having no session is not an error here; the call just does nothing.
  if (!tab->edit.text_edit) return {};
  TextEditSession& s = *tab->edit.text_edit;
  const std::uint64_t n = text_length(engine, s.node);
  // The ends are clamped but not sorted. An anchor after the caret is a selection made backwards,
  // and a later extending move still needs to know the fixed end.
  s.anchor = std::min(anchor, n);
  s.caret = std::min(caret, n);
  // Moving the caret or selection drops a running composition, even when both ends stay where they
  // were.
  s.preedit.reset();
  ++tab->change_counter;
  return {};
}

std::expected<void, CommandError> set_text_caret(Engine& engine, std::uint64_t index, bool extend) {
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  if (!tab->edit.text_edit) return {};
  // Extending keeps the anchor: with anchor 2 and caret 5, index 9 selects 2 to 9. Without it both
  // ends go to 9. The clamp to the text length is left to set_text_selection.
  return set_text_selection(engine, extend ? tab->edit.text_edit->anchor : index, index);
}

namespace {

// The characters of the session's text; none without a session.
std::expected<std::optional<std::vector<char32_t>>, CommandError> session_chars(const Engine& engine) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  if (!tab->edit.text_edit) return std::nullopt;
  auto text = text_node_data(engine, tab->edit.text_edit->node);
  if (!text) return std::unexpected(text.error());
  return text_cmd::decode_chars(text->characters);
}

}  // namespace

std::expected<void, CommandError> select_text_word(Engine& engine, std::uint64_t index) {
  auto read = session_chars(engine);
  if (!read) return std::unexpected(read.error());
  if (!*read) return {};
  const std::vector<char32_t>& chars = **read;
  const std::size_t n = chars.size();
  std::size_t i = std::min<std::uint64_t>(index, n);
  // An index just after a word selects that word.
  if (i > 0 && char_word_class(chars, i) == WordClass::Other &&
      char_word_class(chars, i - 1) != WordClass::Other)
    --i;
  // At the end of the text after a non-word character, or on a line break with no word before it,
  // only the caret is placed. For "foo!" index 4 gives a caret at 4, while for "foo" index 3 was
  // moved back above and selects 0 to 3.
  if (i == n || chars[i] == U'\n') return set_text_selection(engine, i, i);
  // The finer class makes runs of blanks and of punctuation selectable: in "a  b" index 2 selects
  // the two spaces, 1 to 3.
  const SelectClass k = select_class(chars, i);
  // Line breaks are tested apart from the class in both directions, because as white space they
  // would otherwise join a run of blanks across lines.
  std::size_t left = i;
  while (left > 0 && chars[left - 1] != U'\n' && select_class(chars, left - 1) == k) --left;
  std::size_t right = i;
  while (right < n && chars[right] != U'\n' && select_class(chars, right) == k) ++right;
  return set_text_selection(engine, left, right);
}

std::expected<void, CommandError> select_text_line(Engine& engine, std::uint64_t index) {
  auto read = session_chars(engine);
  if (!read) return std::unexpected(read.error());
  if (!*read) return {};
  const std::vector<char32_t>& chars = **read;
  const std::size_t n = chars.size();
  const std::size_t i = std::min<std::uint64_t>(index, n);
  // The line break itself stays outside the selection. In "ab\ncd" index 2, on the break, selects
  // 0 to 2, and index 3 selects 3 to 5. An empty line gives a bare caret.
  std::size_t left = i;
  while (left > 0 && chars[left - 1] != U'\n') --left;
  std::size_t right = i;
  while (right < n && chars[right] != U'\n') ++right;
  return set_text_selection(engine, left, right);
}

std::expected<void, CommandError> set_text_preedit(Engine& engine, std::string_view raw,
                                                   std::optional<std::uint64_t> cursor) {
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  if (!tab->edit.text_edit) return std::unexpected(CommandError::failed("not editing text"));
  std::string cleaned;
  std::uint64_t m = 0;
  for (char32_t c : text_cmd::decode_chars(raw)) {
    // Control characters are skipped before the limit is tested, so they do not use up any of it.
    if (is_control(c)) continue;
    if (m == kMaxPreeditChars) break;
    base::utf8::append(cleaned, c);
    ++m;
  }
  // An empty composition when none is running must leave the selection alone, so it returns before
  // the deletion below.
  if (!tab->edit.text_edit->preedit && cleaned.empty()) return {};
  const TextEditSession& s = *tab->edit.text_edit;
  // Only the first piece of a composition deletes the selection; later updates find a preedit
  // already set. The composed text itself lives in the session and is not written to the document
  // here.
  if (!s.preedit && !cleaned.empty() && s.caret != s.anchor) {
    // The composition takes the place of the selected characters.
    auto deleted = text_cmd::write_session_node(
        engine, [](doc::TextData& text, std::uint64_t& anchor, std::uint64_t& caret) {
          const std::uint64_t start = std::min(anchor, caret);
          // Both ends collapse to the start of the deleted range, which is where the composition
          // then appears.
          doc::replace_text_range(text, start, std::max(anchor, caret), "");
          anchor = caret = start;
        });
    if (!deleted) return std::unexpected(deleted.error());
    tab = engine.active_tab();
  }
  // Read afresh from the tab, since write_session_node has replaced the session that `s` referred
  // to.
  TextEditSession& session = *tab->edit.text_edit;
  // A missing cursor, or one past the composed text, goes to its end: with 3 characters, 5 becomes
  // 3 and 0 stays 0. An empty text cancels the running composition.
  if (m > 0)
    session.preedit = Preedit{std::move(cleaned), cursor && *cursor <= m ? *cursor : m};
  else
    session.preedit.reset();
  ++tab->change_counter;
  return {};
}

std::optional<std::string> text_edit_selected_text(const Engine& engine) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab || !tab->edit.text_edit) return std::nullopt;
  const TextEditSession& s = *tab->edit.text_edit;
  const doc::Node* node = tab->document->node(s.node);
  const auto* text = node ? node->as<doc::NodeKind::Text>() : nullptr;
  if (!text) return std::nullopt;
  // A bare caret gives an empty string, which differs from the missing value returned without a
  // session or text layer.
  return char_slice(text->characters, std::min(s.caret, s.anchor), std::max(s.caret, s.anchor));
}

std::optional<CompositionPreview> composition_preview(const Engine& engine) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab || !tab->edit.text_edit || !tab->edit.text_edit->preedit) return std::nullopt;
  const TextEditSession& s = *tab->edit.text_edit;
  // The composed text is inserted into a copy, so the open document and its undo steps stay as
  // they are.
  doc::Document copy = *tab->document;
  doc::Node* node = copy.get_node_mut(s.node);
  auto* text = node ? node->as<doc::NodeKind::Text>() : nullptr;
  if (!text) return std::nullopt;
  const std::uint64_t p = std::min<std::uint64_t>(s.caret, base::utf8::char_count(text->characters));
  doc::replace_text_range(*text, p, p, s.preedit->text);
  (void)pathops::commit_document(copy, *tab->document, engine.services().commit);
  const std::uint64_t m = base::utf8::char_count(s.preedit->text);
  // With the caret at 4 and 3 composed characters, the composition covers 4 to 7, and a cursor of
  // 1 inside it puts the caret at 5.
  return CompositionPreview{DocHandle(std::move(copy)), p, p + m, p + std::min(m, s.preedit->cursor)};
}

std::expected<void, CommandError> end_text_edit(Engine& engine) {
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  if (!tab->edit.text_edit) return {};
  // The session is taken off the tab before anything else, so it is closed even if a later step
  // fails. The copy still tells which node was edited and whether it was created for the edit.
  const TextEditSession session = *std::exchange(tab->edit.text_edit, std::nullopt);
  bool removed = false;
  // A node that has disappeared gives an error here, which skips the removal without failing the
  // call.
  if (auto text = text_node_data(engine, session.node); text && all_white_space(text->characters)) {
    // An empty or blank text left behind by the edit goes with it.
    auto document = active_doc_mut(engine);
    if (!document) return std::unexpected(document.error());
    (void)doc::remove_node(**document, session.node);
    removed = true;
    set_selection(engine, {});
  }
  // Finished after the removal, so that the edit and the removal of a blank layer fall within one
  // gesture.
  if (auto g = finish_gesture(engine); !g) return std::unexpected(g.error());
  tab = engine.active_tab();
  // A layer created for this edit and left blank should leave no trace in the history. The last
  // undo step is dropped only if its document equals the present one, so a step that holds another
  // change stays.
  if (removed && session.created && !tab->undo.empty() &&
      document_meta_eq(*tab->undo.back().document, *tab->document))
    tab->undo.pop_back();
  ++tab->change_counter;
  return {};
}

namespace text_cmd {

namespace {

// A missing or unreadable number gives no index, and the callers differ in what that means:
// text_edit_begin selects the whole text, text_edit_preedit puts the cursor at the end.
std::optional<std::uint64_t> index_member(const Value& args, std::string_view name) {
  const Value* v = arg_value(args, name);
  if (!v) return std::nullopt;
  const std::optional<double> n = value_as_number(*v);
  if (!n) return std::nullopt;
  return index_from_number(*n);
}

template <class Op>
CommandResult at_index(std::string_view command, Engine& engine, const Value& args, Op op) {
  auto index = arg_number_required(command, args, "index");
  if (!index) return std::unexpected(index.error());
  if (auto r = op(engine, index_from_number(*index)); !r) return std::unexpected(r.error());
  return ok_result();
}

}  // namespace

CommandResult text_edit_begin(Engine& engine, const Value& args) {
  auto id = arg_node_id_required("text.edit.begin", args, "id");
  if (!id) return std::unexpected(id.error());
  if (auto r = begin_text_edit(engine, *id, index_member(args, "caret"), false); !r)
    return std::unexpected(r.error());
  return ok_result();
}

CommandResult text_edit_caret(Engine& engine, const Value& args) {
  const bool extend = arg_bool_opt(args, "extend").value_or(false);
  return at_index("text.edit.caret", engine, args,
                  [extend](Engine& e, std::uint64_t i) { return set_text_caret(e, i, extend); });
}

CommandResult text_edit_select_word(Engine& engine, const Value& args) {
  return at_index("text.edit.selectWord", engine, args, select_text_word);
}

CommandResult text_edit_select_line(Engine& engine, const Value& args) {
  return at_index("text.edit.selectLine", engine, args, select_text_line);
}

CommandResult text_edit_preedit(Engine& engine, const Value& args) {
  // A missing `text` counts as empty, so the command then cancels a running composition or does
  // nothing.
  const std::string text = arg_str(args, "text").value_or("");
  if (auto r = set_text_preedit(engine, text, index_member(args, "cursor")); !r)
    return std::unexpected(r.error());
  return ok_result();
}

CommandResult text_edit_selection(Engine& engine, const Value&) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // No session is answered with null rather than an error, unlike a missing document.
  if (!tab->edit.text_edit) return Value();
  const TextEditSession& s = *tab->edit.text_edit;
  json::Object out;
  // Anchor and caret are given as stored, so a backward selection shows an anchor larger than the
  // caret, while `text` below is cut from the ordered range.
  out.insert("anchor", Value(s.anchor));
  out.insert("caret", Value(s.caret));
  out.insert("id", Value(s.node));
  if (s.preedit) {
    json::Object p;
    p.insert("cursor", Value(s.preedit->cursor));
    p.insert("text", Value(s.preedit->text));
    out.insert("preedit", Value(std::move(p)));
  } else {
    // The key is written as null so that the answer has the same members with and without a
    // composition.
    out.insert("preedit", Value());
  }
  const std::optional<std::string> selected = text_edit_selected_text(engine);
  out.insert("text", selected ? Value(*selected) : Value());
  return Value(std::move(out));
}

CommandResult text_edit_end(Engine& engine, const Value&) {
  if (auto r = end_text_edit(engine); !r) return std::unexpected(r.error());
  return ok_result();
}

}  // namespace text_cmd

}  // namespace sketvane::engine
