// Commands that rewrite layer names and text by pattern: the batch rename
// with its find step, name pattern and running numbers, and find and
// replace over the current page.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <re2/re2.h>

#include "base/json/value.hpp"
#include "base/utf8.hpp"
#include "doc/text/text_edit.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/edit_p.hpp"
#include "engine/cmd/rename_apply.hpp"
#include "engine/cmd/rename_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/support/rename_rule.hpp"
#include "engine/support/structure_helpers.hpp"

namespace sketvane::engine {

namespace rename_detail {

// Walks `s` a character at a time until the room is used up or `s` ends, then copies that prefix
// in one go. The cap counts characters while the copy is cut in bytes, and the cut falls between
// characters: "ééé" with room for two adds four bytes.
void CappedText::append(std::string_view s) {
  if (full() || s.empty()) return;
  const std::size_t room = cap_ - chars_;
  std::size_t at = 0;
  std::size_t taken = 0;
  while (at < s.size() && taken < room) {
    const std::size_t length = base::utf8::decode(s, at).length;
    // A decoded length of 0 counts as one byte and one character, so the loop moves on whatever
    // the bytes are.
    at += length ? length : 1;
    ++taken;
  }
  out_.append(s.substr(0, at));
  chars_ += taken;
}

// Each round copies the plain text up to the next "$", then reads the one code after it. The loop
// ends as soon as `out` is full, so a long template costs nothing beyond the cap.
void expand_template(std::string_view tmpl, const MatchContext& m, CappedText& out) {
  std::size_t at = 0;
  while (at < tmpl.size() && !out.full()) {
    const std::size_t dollar = tmpl.find('$', at);
    out.append(tmpl.substr(at, dollar == std::string_view::npos ? std::string_view::npos : dollar - at));
    if (dollar == std::string_view::npos) return;
    at = dollar + 1;
    if (at == tmpl.size()) {
      out.append("$");
      return;
    }
    const char c = tmpl[at];
    if (c == '$') {
      out.append("$");
      ++at;
    } else if (c == '&') {
      out.append(m.match);
      ++at;
    } else if (c == '`') {
      out.append(m.before);
      ++at;
    } else if (c == '\'') {
      out.append(m.after);
      ++at;
    } else if (c >= '1' && c <= '9') {
      // `groups` has an entry 0, so with two capture groups its size is 3: "$2" is looked up and
      // "$3" stays as written. A group that took no part in the match expands to nothing.
      const std::size_t group = static_cast<std::size_t>(c - '0');
      if (group < m.groups.size()) {
        if (m.groups[group]) out.append(*m.groups[group]);
      } else {
        out.append(tmpl.substr(dollar, 2));
      }
      ++at;
    } else if (c == 'n' || c == 'N') {
      // The run takes in only the same letter, so "$nN" with `up` at 7 gives "7N". The whole run
      // is used up even where it is longer than the padding allows. The width is a minimum: "$nn"
      // turns 7 into "07" and leaves 123 whole.
      std::size_t run = 0;
      while (at < tmpl.size() && tmpl[at] == c) ++at, ++run;
      const std::size_t width = std::min<std::size_t>(run, kCounterDigits);
      out.append(fmt::format("{:0{}}", c == 'n' ? m.up : m.down, width));
    } else {
      // "$" and any other character stand as written; the character itself
      // is copied by the next round.
      out.append("$");
    }
  }
}

// Works in two steps: the find step rewrites the matches in the name into `found`, then the name
// pattern, if the rule has one, is expanded around that result. Each step has its own cap. A rule
// whose `find` holds neither a literal nor a regex hands the name itself to the second step.
std::string rename_one(const RenameRule& rule, std::string_view name, std::uint64_t up, std::uint64_t down) {
  CappedText found(kRenameNameLimit);
  if (const auto* literal = std::get_if<std::string>(&rule.find)) {
    // Matches are looked for in the original name, not in `found`, so text put in by a replacement
    // is never searched.
    std::size_t at = 0;
    while (!found.full()) {
      const std::size_t hit = name.find(*literal, at);
      if (hit == std::string_view::npos) break;
      found.append(name.substr(at, hit - at));
      const MatchContext m{.match = name.substr(hit, literal->size()),
                           .before = name.substr(0, hit),
                           .after = name.substr(hit + literal->size()),
                           .up = up,
                           .down = down};
      expand_template(rule.replace, m, found);
      at = hit + literal->size();
    }
    found.append(name.substr(std::min(at, name.size())));
  } else if (const auto* re = std::get_if<std::shared_ptr<const re2::RE2>>(&rule.find)) {
    // Templates can name groups 1 to 9 only, so further groups are not asked for. The extra piece,
    // at index 0, is the whole match.
    const int groups = std::min((*re)->NumberOfCapturingGroups(), 9);
    std::vector<re2::StringPiece> pieces(static_cast<std::size_t>(groups) + 1);
    std::size_t copied = 0;  // the text before this is in `found`
    std::size_t from = 0;    // where the next search starts
    std::optional<std::size_t> last_end;
    const re2::StringPiece text(name.data(), name.size());
    // `from` may equal the size, so that an empty match at the very end is still found: "a*"
    // replaced by "-" turns "baaac" into "-b-c-", the last "-" coming from there.
    while (from <= name.size() && !found.full()) {
      if (!(*re)->Match(text, from, name.size(), RE2::UNANCHORED, pieces.data(), static_cast<int>(pieces.size())))
        break;
      // The pieces point into `name` itself, so subtracting its start gives byte offsets in the
      // whole name, wherever the search began.
      const std::size_t start = static_cast<std::size_t>(pieces[0].data() - name.data());
      const std::size_t end = start + pieces[0].size();
      if (start == end && last_end == start) {
        // An empty match where the last one ended: step over one character.
        if (start >= name.size()) break;
        // Only `from` moves here. `copied` stays behind, so the character stepped over is written
        // out with the text before the next match or with the tail. Stepping by a whole character
        // keeps a search from starting inside one.
        const std::size_t length = base::utf8::decode(name, start).length;
        from = start + (length ? length : 1);
        continue;
      }
      found.append(name.substr(copied, start - copied));
      MatchContext m{.match = name.substr(start, end - start),
                     .before = name.substr(0, start),
                     .after = name.substr(end),
                     .up = up,
                     .down = down};
      // Without capture groups this leaves only entry 0, so "$1" is still kept as written.
      m.groups.resize(pieces.size());
      for (std::size_t g = 1; g < pieces.size(); ++g)
        if (pieces[g].data()) m.groups[g] = std::string_view(pieces[g].data(), pieces[g].size());
      expand_template(rule.replace, m, found);
      copied = end;
      last_end = end;
      from = end;
    }
    found.append(name.substr(copied));
  } else {
    found.append(name);
  }
  if (!rule.name) return std::move(found).take();
  CappedText named(kRenameNameLimit);
  // The name pattern sees the find step's result as "$&" along with the counters. "$`" and "$'"
  // are empty here, and "$1" to "$9" stay as written, since no groups are passed on.
  const MatchContext m{.match = found.text(), .up = up, .down = down};
  expand_template(*rule.name, m, named);
  return std::move(named).take();
}

std::size_t replace_in_text(doc::TextData& text, std::string_view find, std::string_view replacement) {
  if (find.empty()) return 0;
  // Each round replaces the first occurrence and searches again from the
  // start, so an occurrence that a replacement makes with the text before
  // it is replaced too. A replacement that holds the find text would be
  // found again at once: it is made once only.
  const bool once = replacement.find(find) != std::string_view::npos;
  const bool plain = text.runs.empty() && text.paragraphs.empty() && find.find('\n') == std::string_view::npos &&
                     replacement.find('\n') == std::string_view::npos;
  // Searching works in bytes, but `replace_text_range` is given character positions, so both are
  // tracked. "éb" is three bytes and two characters.
  const std::uint64_t length = base::utf8::char_count(find);
  std::size_t count = 0;
  // Nothing before `from` can start an occurrence: the text there is as it
  // was when the last search passed it, up to where an occurrence could
  // still reach into the replacement. `from_index` counts its characters.
  std::size_t from = 0;
  std::uint64_t from_index = 0;
  for (;;) {
    const std::string& chars = text.characters;
    const std::size_t hit = chars.find(find, from);
    if (hit == std::string::npos) break;
    const std::uint64_t index = from_index + base::utf8::char_count(std::string_view(chars).substr(from, hit - from));
    // A new occurrence can begin at most `find.size() - 1` bytes before the edit. With "abc"
    // replaced by "c" in "ababcc", the hit at 2 sends the search back to 0, where "abcc" now
    // matches, leaving "cc". The loop below moves back to the start of a character, so that the
    // characters up to `hit` are counted whole.
    std::size_t next = hit >= find.size() - 1 ? hit - (find.size() - 1) : 0;
    while (next > 0 && (static_cast<unsigned char>(chars[next]) & 0xC0) == 0x80) --next;
    const std::uint64_t next_index = index - base::utf8::char_count(std::string_view(chars).substr(next, hit - next));
    if (plain) {
      // No style runs or paragraph settings to keep in step.
      text.characters.replace(hit, find.size(), replacement);
    } else {
      doc::replace_text_range(text, index, index + length, replacement);
    }
    ++count;
    // Checked after the edit, so a long run ends with 10,001 replacements made.
    if (once || count > kFindReplaceLimit) break;
    from = next;
    from_index = next_index;
  }
  return count;
}

// One pass that never looks at its own output, unlike `replace_in_text`: "ab" replaced by "b" in
// "aab" gives "ab" here and "b" there. `find` must not be empty, or the search would stay in one
// place; `edit_find_replace` refuses an empty one first.
std::string replace_all(std::string_view text, std::string_view find, std::string_view replacement) {
  std::string out;
  std::size_t at = 0;
  for (std::size_t hit; (hit = text.find(find, at)) != std::string_view::npos; at = hit + find.size()) {
    out.append(text.substr(at, hit - at));
    out.append(replacement);
  }
  out.append(text.substr(at));
  return out;
}

}  // namespace rename_detail

namespace {

// Compares before adding, so a sum past the largest value stays at that value and doesn't wrap
// round to a small number.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

}  // namespace

// With a start of 5 and three layers, "$n" runs 5, 6, 7 and "$N" runs 7, 6, 5. A position at or
// past `count` gives a down counter equal to the start, where the subtraction would otherwise
// wrap.
std::string apply_rename_rule(const RenameRule& rule, std::string_view name, std::uint64_t position,
                              std::uint64_t count) {
  const std::uint64_t last = count > position ? count - 1 - position : 0;
  return rename_detail::rename_one(rule, name, saturating_add(rule.start, position), saturating_add(rule.start, last));
}

namespace edit_cmd {

namespace {

using base::json::Array;
using base::json::Object;

}  // namespace

CommandResult object_batch_rename(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "object.batchRename";
  auto targets = target_ids(kCommand, engine, args);
  if (!targets) return std::unexpected(targets.error());
  const auto find = arg_str(args, "find");
  const Value* regex = arg_value(args, "regex");
  const auto replace = arg_str(args, "replace");
  const auto name = arg_str(args, "name");
  const Value* start = arg_value(args, "start");
  // An absent `replace` is the empty string, so matches are deleted. A `regex` flag that is absent
  // or can't be read as a boolean means a literal find.
  auto rule = rename_rule(find, regex && value_as_bool(*regex).value_or(false), replace.value_or(""), name,
                          start ? value_as_number(*start) : std::nullopt);
  if (!rule) return std::unexpected(CommandError::invalid_params_with(kCommand, std::move(rule.error())));

  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  // The counters follow this order, not the order in which the ids were given.
  const std::vector<NodeId> order = in_layer_order(**d, *targets);
  const std::uint64_t k = order.size();
  Array names;
  for (std::uint64_t i = 0; i < k; ++i) {
    auto n = (*d)->node_mut(order[i]);
    if (!n) return std::unexpected(CommandError::no_such_node(order[i]));
    std::string renamed = apply_rename_rule(*rule, (*n)->name, i, k);
    (*n)->name = renamed;
    // The layer got its copy of the name just above; the string is moved from only here.
    names.push_back(Value(Object{{"id", Value(order[i])}, {"name", Value(std::move(renamed))}}));
  }
  return Value(Object{{"names", Value(std::move(names))}});
}

// Finds layers ignoring case and, if `replace` is given, changes the exact-case occurrences in
// them. Without `replace` it only searches; an empty `replace` deletes what was found.
CommandResult edit_find_replace(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "edit.findReplace";
  auto find = arg_str_required(kCommand, args, "find");
  if (!find) return std::unexpected(find.error());
  if (find->empty()) return std::unexpected(CommandError::invalid_params(kCommand, "`find` is empty"));
  const auto replace = arg_str(args, "replace");
  const Value* names_flag = arg_value(args, "layerNames");
  const bool layer_names = names_flag && value_as_bool(*names_flag).value_or(false);

  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  const std::optional<NodeId> page = engine.active_tab()->page;
  std::vector<NodeId> matches;
  if (page) {
    if (!(*d)->node(*page)) return std::unexpected(CommandError::no_such_node(*page));
    const std::string needle = base::utf8::to_lower(*find);
    for (NodeId id : doc::subtree_ids(**d, *page)) {
      if (id == *page) continue;
      const doc::Node* node = (*d)->node(id);
      if (!node) return std::unexpected(CommandError::no_such_node(id));
      const auto* text = node->as<doc::NodeKind::Text>();
      const bool in_text = text && base::utf8::to_lower(text->characters).find(needle) != std::string::npos;
      const bool in_name = layer_names && base::utf8::to_lower(node->name).find(needle) != std::string::npos;
      if (!in_text && !in_name) continue;
      // Recorded before any replacing, so a layer that matches only when case is ignored is
      // answered and selected though nothing in it changes.
      matches.push_back(id);
      if (!replace) continue;
      // The test above ignores case; replacing does not, so a layer can
      // match and stay as it is.
      const bool name_has = in_name && node->name.find(*find) != std::string::npos;
      const bool text_has = text && text->characters.find(*find) != std::string::npos;
      if (!name_has && !text_has) continue;
      auto n = (*d)->node_mut(id);
      if (!n) return std::unexpected(CommandError::no_such_node(id));
      // `name_has` requires `in_name`, so names are left alone unless `layerNames` is set. Names
      // get the single pass and text the repeated search, so the same arguments can give a layer's
      // name and its text different results.
      if (name_has) (*n)->name = rename_detail::replace_all((*n)->name, *find, *replace);
      if (text_has) rename_detail::replace_in_text(*(*n)->as<doc::NodeKind::Text>(), *find, *replace);
    }
  }
  const Value* select = arg_value(args, "select");
  // Only a `select` that reads as false keeps the selection as it was; an absent or unreadable one
  // selects. With no matches, the selection is set to an empty list.
  if (!(select && value_as_bool(*select) == std::optional(false))) set_selection(engine, matches);
  Array out;
  for (NodeId id : matches) out.push_back(Value(id));
  return Value(Object{{"matches", Value(std::move(out))}});
}

}  // namespace edit_cmd

}  // namespace sketvane::engine
