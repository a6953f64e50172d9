// Style links after a direct edit: a link promises that the part of the
// layer it governs looks like the style, so an edit that breaks the promise
// drops the link, and the style ids on a text's characters follow what the
// characters look like.

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/utf8.hpp"
#include "doc/tree/tree.hpp"
#include "doc/variables/text_styles.hpp"
#include "engine/props/style_values.hpp"
#include "engine/props/text_style_refs.hpp"
#include "engine/styles/resolution.hpp"

namespace sketvane::engine {

namespace {

bool same_typography(const doc::TextStyle& a, const doc::TextStyle& b) {
  doc::TextData holder;
  holder.style = a;
  return doc::base_style_eq(holder, b);
}

bool list_matches(const doc::StyleKind& value, const doc::Node& layer, StyleList list) {
  switch (list) {
    case StyleList::Fills:
    case StyleList::Strokes: {
      const auto* paints = std::get_if<doc::StyleKind::Paint>(&value.value);
      return paints && paints->paints == (list == StyleList::Fills ? layer.fills.get() : layer.strokes.get());
    }
    case StyleList::Effects: {
      const auto* effects = std::get_if<doc::StyleKind::Effect>(&value.value);
      return effects && effects_equal(effects->effects, layer.cold().effects);
    }
    case StyleList::Grids: {
      const auto* grids = std::get_if<doc::StyleKind::Grid>(&value.value);
      return grids && grids->grids == layer.rare().grids;
    }
  }
  return false;
}

bool list_changed(const doc::Node& now, const doc::Node& before, StyleList list) {
  switch (list) {
    case StyleList::Fills: return now.fills != before.fills;
    case StyleList::Strokes: return now.strokes != before.strokes;
    case StyleList::Effects:
      return now.cold().effects != before.cold().effects;
    case StyleList::Grids: return now.rare().grids != before.rare().grids;
  }
  return false;
}

std::optional<std::string>& link_of(doc::StyleRefs& refs, StyleList list) {
  switch (list) {
    case StyleList::Fills: return refs.fill;
    case StyleList::Strokes: return refs.stroke;
    case StyleList::Effects: return refs.effect;
    case StyleList::Grids: break;
  }
  return refs.grid;
}

bool has_style_id(const doc::TextData& text) {
  return text.style.style_id ||
         std::ranges::any_of(text.runs, [](const doc::StyleRun& r) { return r.style.style_id.has_value(); });
}

// Puts the id on the base style and every run: the whole text, whatever its
// runs, then carries it.
void carry_style_id(doc::TextData& text, const std::string& id) {
  text.style.style_id = id;
  for (doc::StyleRun& r : text.runs) r.style.style_id = id;
  text.normalize_runs();
}

std::optional<std::string> uniform_id(const doc::TextData& text) {
  const doc::CommonStyleId common = text.common_style_id();
  if (const auto* one = std::get_if<doc::CommonStyleId::Id>(&common.value)) return one->id;
  return std::nullopt;
}

}  // namespace

bool style_differs_from_layer(const doc::Document& document, NodeId layer, const std::optional<std::string>& link,
                              StyleList list) {
  if (!link) return false;
  const doc::Style* style = doc::style_by_name(document.styles, *link);
  const doc::Node* n = document.node(layer);
  if (!style || !n) return false;
  if (style->bound.empty()) return !list_matches(style->kind, *n, list);
  return !list_matches(resolve_style_value(document, *style, doc::effective_modes(document, layer)), *n, list);
}

void detach_edited_styles(doc::Document& document, const doc::Document& previous, std::span<const NodeId> layers) {
  constexpr StyleList kLists[] = {StyleList::Fills, StyleList::Strokes, StyleList::Effects, StyleList::Grids};
  for (NodeId id : layers) {
    const doc::Node* n = document.node(id);
    const doc::Node* before = previous.node(id);
    if (!n || !before || n->rare().styles == doc::StyleRefs{}) continue;
    doc::StyleRefs refs = n->rare().styles;
    std::vector<StyleList> dropped;
    for (StyleList list : kLists) {
      if (!list_changed(*n, *before, list)) continue;
      if (style_differs_from_layer(document, id, link_of(refs, list), list)) dropped.push_back(list);
    }
    if (dropped.empty()) continue;
    doc::StyleRefs& w = document.get_node_mut(id)->rare_mut().styles;
    for (StyleList list : dropped) link_of(w, list).reset();
  }
}

void apply_text_styles(doc::Document& document, std::span<const NodeId> layers) {
  std::vector<NodeId> texts;
  for (NodeId id : layers) {
    const doc::Node* n = document.node(id);
    const auto* text = n ? n->as<doc::NodeKind::Text>() : nullptr;
    if (text && (n->rare().styles.text || has_style_id(*text))) texts.push_back(id);
  }
  if (texts.empty()) return;
  // Of two text styles with one id the later wins, as when the file was
  // opened; a bound style counts only where it is that later one.
  const props::TextStyleTable stored = doc::text_style_table(document);
  std::map<std::string_view, const doc::Style*> last_text_style;
  for (const doc::Style& s : document.styles)
    if (std::holds_alternative<doc::StyleKind::Text>(s.kind.value)) last_text_style.insert_or_assign(s.id, &s);
  std::vector<const doc::Style*> bound_styles;
  for (const auto& [id, s] : last_text_style)
    if (!s->bound.empty()) bound_styles.push_back(s);
  struct Rewrite {
    NodeId id;
    doc::TextData text;
    std::optional<std::string> link;
  };
  std::vector<Rewrite> rewrites;
  for (NodeId id : texts) {
    const doc::Node& n = *document.node(id);
    props::TextStyleTable styles = stored;
    if (!bound_styles.empty()) {
      const doc::ModeSelection modes = doc::effective_modes(document, id);
      for (const doc::Style* s : bound_styles) {
        const doc::StyleKind v = resolve_style_value(document, *s, modes);
        if (const auto* text = std::get_if<doc::StyleKind::Text>(&v.value)) styles.insert_or_assign(s->id, text->style);
      }
    }
    const doc::TextData& current = *n.as<doc::NodeKind::Text>();
    doc::TextData copy = current;
    const std::optional<std::string>& link = n.rare().styles.text;
    if (link && std::holds_alternative<doc::CommonStyleId::None>(copy.common_style_id().value)) {
      const auto it = styles.find(*link);
      if (it != styles.end() && std::ranges::all_of(doc::style_spans(copy), [&](const doc::StyleSpan& span) {
            return same_typography(*span.style, it->second);
          }))
        carry_style_id(copy, *link);
    }
    props::drop_stale_text_style_ids(copy, styles);
    std::optional<std::string> new_link = uniform_id(copy);
    if (copy == current && new_link == link) continue;
    rewrites.push_back({id, std::move(copy), std::move(new_link)});
  }
  for (Rewrite& r : rewrites) {
    doc::Node& w = *document.get_node_mut(r.id);
    w.rare_mut().styles.text = std::move(r.link);
    static_cast<doc::TextData&>(*w.as<doc::NodeKind::Text>()) = std::move(r.text);
  }
}

}  // namespace sketvane::engine
