// Paragraph-level text commands: list toggles and the list style of the
// paragraphs a selection touches, and the indent, spacing and line limit of
// whole text layers.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/utf8.hpp"
#include "doc/text/text.hpp"
#include "engine/cmd/text_p.hpp"
#include "engine/cmd/text_pattern_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/engine.hpp"
#include "engine/props/text_lists.hpp"
#include "engine/props/value_readers.hpp"

namespace sketvane::engine::text_cmd {

using base::json::Value;

namespace {

doc::ParaList paragraph_list(const doc::TextData& text, std::size_t i) {
  return i < text.paragraphs.size() ? text.paragraphs[i] : doc::ParaList{text.list, 0};
}

// Every paragraph that [a, b) covers has `style`, all at the first one's level.
bool covered_have(const doc::TextData& text, std::uint64_t a, std::uint64_t b, doc::ListStyle style) {
  const auto [first, last] = doc::paragraph_span(text, a, b);
  const doc::ParaList head = paragraph_list(text, first);
  if (head.list != style) return false;
  for (std::size_t i = first; i <= last; ++i)
    if (paragraph_list(text, i) != head) return false;
  return true;
}

// True when every target already has the list everywhere the command
// reaches, so that a toggle takes it away.
bool list_already_set(const Engine& engine, const Value& args, doc::ListStyle style) {
  const OpenDoc& tab = *engine.active_tab();
  const doc::Document& d = *tab.document;
  if (const auto& session = tab.edit.text_edit) {
    const doc::Node* node = d.node(session->node);
    const auto* text = node ? node->as<doc::NodeKind::Text>() : nullptr;
    return text && covered_have(*text, session->anchor, session->caret, style);
  }
  for (NodeId id : arg_ids(engine, args)) {
    const doc::Node* node = d.node(id);
    const auto* text = node ? node->as<doc::NodeKind::Text>() : nullptr;
    if (!text || !covered_have(*text, 0, base::utf8::char_count(text->characters), style)) return false;
  }
  return true;
}

// One number of the whole text record, read and clamped before anything else.
template <class Store>
CommandResult set_layer_number(Engine& engine, const Value& args, std::string_view command,
                               std::string_view member, Store store) {
  auto v = arg_number_required(command, args, member);
  if (!v) return std::unexpected(v.error());
  const double value = std::clamp(*v, 0.0, 10000.0);
  return change_texts(engine, args,
                      [&](doc::TextData& text, std::uint64_t, std::uint64_t) { store(text, value); },
                      {.whole_layer = true});
}

}  // namespace

CommandResult apply_list_style(Engine& engine, const Value& args, doc::ListStyle style, bool toggle) {
  if (!engine.active_tab()) return std::unexpected(CommandError::no_open_document());
  const doc::ListStyle wanted =
      toggle && list_already_set(engine, args, style) ? doc::ListStyle::None : style;
  return change_texts(engine, args,
                      [wanted](doc::TextData& text, std::uint64_t start, std::uint64_t end) {
                        props::set_paragraph_list_style(text, start, end, wanted);
                      },
                      {.caret_covers_whole_text = false});
}

CommandResult text_bullet_list(Engine& e, const Value& a) {
  return apply_list_style(e, a, doc::ListStyle::Bulleted, true);
}
CommandResult text_number_list(Engine& e, const Value& a) {
  return apply_list_style(e, a, doc::ListStyle::Numbered, true);
}

CommandResult text_list_style(Engine& engine, const Value& args) {
  // `list` stands in only for a missing or null `style`.
  const Value* v = arg_value(args, "style");
  if (!v) v = arg_value(args, "list");
  const std::optional<doc::ListStyle> style = v ? props::parse_prop_enum<doc::ListStyle>(*v) : std::nullopt;
  if (!style)
    return std::unexpected(CommandError::invalid_params("text.listStyle", "`style`: none|bulleted|numbered"));
  return apply_list_style(engine, args, *style, false);
}

CommandResult text_paragraph_indent(Engine& e, const Value& a) {
  return set_layer_number(e, a, "text.paragraphIndent", "indent",
                          [](doc::TextData& t, double v) { t.paragraph_indent = v; });
}

CommandResult text_paragraph_spacing(Engine& e, const Value& a) {
  return set_layer_number(e, a, "text.paragraphSpacing", "spacing",
                          [](doc::TextData& t, double v) { t.paragraph_spacing = v; });
}

CommandResult text_max_lines(Engine& e, const Value& a) {
  return set_layer_number(e, a, "text.maxLines", "lines", [](doc::TextData& t, double v) {
    t.max_lines = static_cast<std::uint32_t>(std::trunc(v));
    // No limit keeps whatever sizing the layer had.
    if (t.max_lines != 0) t.auto_resize = doc::TextAutoResize::Truncate;
  });
}

}  // namespace sketvane::engine::text_cmd
