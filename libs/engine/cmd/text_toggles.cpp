// Style toggles and the commands that set one character property to a
// named value: bold, italic, underline and strikethrough switch on unless
// every character reached has them already; a link is attached as given;
// letter case and decoration are set by name.

#include <algorithm>
#include <string>
#include <vector>

#include "base/utf8.hpp"
#include "doc/text/text.hpp"
#include "engine/cmd/text_p.hpp"
#include "engine/cmd/text_pattern_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/engine.hpp"
#include "engine/props/text_style_edits.hpp"
#include "engine/props/value_readers.hpp"

namespace sketvane::engine::text_cmd {

using base::json::Value;

namespace {

enum class Toggle : std::uint8_t { Bold, Italic, Underline, Strikethrough };

bool has(const doc::TextStyle& s, Toggle t) {
  switch (t) {
    case Toggle::Bold:
      return props::style_weight(s) >= 700;
    case Toggle::Italic:
      return doc::font_is_italic(s);
    case Toggle::Underline:
      return s.decoration == doc::TextDecoration::Underline;
    case Toggle::Strikethrough:
      return s.decoration == doc::TextDecoration::Strikethrough;
  }
  return false;
}

// The style in force at one character: the first run in list order that
// covers it, else the base style.
const doc::TextStyle& style_at(const doc::TextData& text, std::uint64_t p) {
  for (const doc::StyleRun& r : text.runs)
    if (r.start <= p && p < r.end) return r.style;
  return text.style;
}

// Whether the toggle is on everywhere the command will reach, judged on
// the document before the command. Only the targets themselves are looked
// at, so a frame among them switches the property on inside it.
bool all_on(const Engine& engine, const Value& args, Toggle t) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return false;
  const doc::Document& d = *tab->document;
  if (const auto& session = tab->edit.text_edit) {
    const doc::Node* node = d.node(session->node);
    const auto* text = node ? node->as<doc::NodeKind::Text>() : nullptr;
    if (!text) return false;
    std::uint64_t start = std::min(session->caret, session->anchor);
    std::uint64_t end = std::max(session->caret, session->anchor);
    if (start == end) {
      start = 0;
      end = base::utf8::char_count(text->characters);
    }
    // At least one position, so an empty text is judged by its base style.
    for (std::uint64_t p = start; p < std::max(end, start + 1); ++p)
      if (!has(style_at(*text, p), t)) return false;
    return true;
  }
  for (NodeId id : arg_ids(engine, args)) {
    const doc::Node* node = d.node(id);
    const auto* text = node ? node->as<doc::NodeKind::Text>() : nullptr;
    if (!text) return false;
    for (const doc::StyleSpan& span : doc::style_spans(*text))
      if (!has(*span.style, t)) return false;
  }
  return true;
}

CommandResult toggle(Engine& engine, const Value& args, Toggle t) {
  const bool on = all_on(engine, args, t);
  return change_styles(engine, args, [&](doc::TextStyle& s) {
    switch (t) {
      case Toggle::Bold:
        props::toggle_bold(s, on);
        break;
      case Toggle::Italic:
        props::toggle_italic(s, on);
        break;
      case Toggle::Underline:
        props::toggle_decoration(s, doc::TextDecoration::Underline, on);
        break;
      case Toggle::Strikethrough:
        props::toggle_decoration(s, doc::TextDecoration::Strikethrough, on);
        break;
    }
  });
}

CommandResult set_case(Engine& engine, const Value& args, doc::TextCase c) {
  return change_styles(engine, args, [c](doc::TextStyle& s) { props::set_text_case(s, c); });
}

}  // namespace

CommandResult text_bold(Engine& e, const Value& a) { return toggle(e, a, Toggle::Bold); }
CommandResult text_italic(Engine& e, const Value& a) { return toggle(e, a, Toggle::Italic); }
CommandResult text_underline(Engine& e, const Value& a) { return toggle(e, a, Toggle::Underline); }
CommandResult text_strikethrough(Engine& e, const Value& a) { return toggle(e, a, Toggle::Strikethrough); }

CommandResult text_link(Engine& engine, const Value& args) {
  auto url = arg_str_required("text.link", args, "url");
  if (!url) return std::unexpected(url.error());
  const std::optional<std::string> link = std::move(*url);
  return change_styles(engine, args, [&](doc::TextStyle& s) { props::set_link(s, link); });
}

CommandResult text_case_original(Engine& e, const Value& a) {
  return set_case(e, a, doc::TextCase::Original);
}
CommandResult text_case_upper(Engine& e, const Value& a) { return set_case(e, a, doc::TextCase::Upper); }
CommandResult text_case_lower(Engine& e, const Value& a) { return set_case(e, a, doc::TextCase::Lower); }
CommandResult text_case_title(Engine& e, const Value& a) { return set_case(e, a, doc::TextCase::Title); }
CommandResult text_case_small_caps(Engine& e, const Value& a) {
  return set_case(e, a, doc::TextCase::SmallCaps);
}

CommandResult text_case(Engine& engine, const Value& args) {
  const Value* v = arg_value(args, "case");
  const std::optional<doc::TextCase> c = v ? props::parse_prop_enum<doc::TextCase>(*v) : std::nullopt;
  if (!c)
    return std::unexpected(
        CommandError::invalid_params("text.case", "`case`: original|upper|lower|title|smallCaps"));
  return set_case(engine, args, *c);
}

CommandResult text_decoration(Engine& engine, const Value& args) {
  const Value* v = arg_value(args, "decoration");
  const std::optional<doc::TextDecoration> dec =
      v ? props::parse_prop_enum<doc::TextDecoration>(*v) : std::nullopt;
  if (!dec)
    return std::unexpected(
        CommandError::invalid_params("text.decoration", "`decoration`: none|underline|strikethrough"));
  return change_styles(engine, args, [&](doc::TextStyle& s) { props::set_decoration(s, *dec); });
}

}  // namespace sketvane::engine::text_cmd
