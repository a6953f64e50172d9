// Shared styles after each edit: stored values follow their variables in
// the first modes, layers linked to styles with bound fields show them in
// their own modes, and a changed style reaches every layer linked to it.

#include <algorithm>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "base/utf8.hpp"
#include "doc/text/text_edit.hpp"
#include "doc/tree/tree.hpp"
#include "engine/canvas/canvas_rules.hpp"
#include "engine/props/style_link.hpp"
#include "engine/props/style_values.hpp"
#include "engine/styles/resolution.hpp"

namespace sketvane::engine {

namespace {

// The layer's own style links, or a text's style spans, name one of the ids.
bool links_one_of(const doc::Node& n, const std::set<std::string, std::less<>>& ids) {
  if (uses_any_style(n, ids)) return true;
  const auto* text = n.as<doc::NodeKind::Text>();
  if (!text) return false;
  for (const doc::StyleSpan& span : doc::style_spans(*text))
    if (span.style->style_id && ids.contains(*span.style->style_id)) return true;
  return false;
}

// The value of the style the link names, resolved in `modes`, when the
// style binds variables; none otherwise.
std::optional<doc::StyleKind> bound_value(const doc::Document& d, const std::optional<std::string>& link,
                                          const doc::ModeSelection& modes) {
  if (!link) return std::nullopt;
  const doc::Style* style = doc::style_by_name(d.styles, *link);
  if (!style || style->bound.empty()) return std::nullopt;
  return resolve_style_value(d, *style, modes);
}

void node_styles_of(doc::Document& d, const doc::Document* previous, NodeId id,
                    const std::vector<const doc::Style*>& bound_styles) {
  const doc::Node* n = d.node(id);
  if (!n) return;
  const doc::Node* old = previous ? previous->node(id) : nullptr;
  const doc::ModeSelection modes = doc::effective_modes(d, id);
  doc::Node copy = *n;
  const doc::StyleRefs& refs = n->rare().styles;
  if (auto v = bound_value(d, refs.fill, modes)) {
    const auto* paints = std::get_if<doc::StyleKind::Paint>(&v->value);
    if (paints && (!old || n->fills == old->fills)) copy.fills = paints->paints;
  }
  if (auto v = bound_value(d, refs.stroke, modes)) {
    const auto* paints = std::get_if<doc::StyleKind::Paint>(&v->value);
    if (paints && (!old || n->strokes == old->strokes)) copy.strokes = paints->paints;
  }
  if (auto v = bound_value(d, refs.effect, modes)) {
    const auto* effects = std::get_if<doc::StyleKind::Effect>(&v->value);
    if (effects && (!old || n->cold().effects == old->cold().effects))
      copy.cold_mut().effects = effects->effects;
  }
  if (auto v = bound_value(d, refs.grid, modes)) {
    const auto* grids = std::get_if<doc::StyleKind::Grid>(&v->value);
    if (grids && (!old || n->rare().grids == old->rare().grids)) copy.rare_mut().grids = grids->grids;
  }
  if (n->is(doc::NodeType::Text) && (!old || n->kind == old->kind)) {
    for (const doc::Style* style : bound_styles) {
      const doc::StyleKind v = resolve_style_value(d, *style, modes);
      const auto* text = std::get_if<doc::StyleKind::Text>(&v.value);
      if (text) doc::update_style_runs(*copy.as<doc::NodeKind::Text>(), style->id, text->style);
    }
  }
  if (copy == *n) return;
  *d.get_node_mut(id) = std::move(copy);
}

// A text layer whose characters carry the style: they take its value.
void restyle_text(doc::Document& d, NodeId id, std::string_view reference, const doc::TextStyle& remembered) {
  const doc::Node* n = d.node(id);
  const auto* text = n ? n->as<doc::NodeKind::Text>() : nullptr;
  if (!text) return;
  auto carries = [&](const doc::TextStyle& s) { return s.style_id && *s.style_id == reference; };
  if (!carries(text->style) && std::ranges::none_of(text->runs, [&](const doc::StyleRun& r) { return carries(r.style); }))
    return;
  doc::TextStyle value = remembered;
  if (const doc::Style* style = doc::style_by_name(d.styles, reference); style && !style->bound.empty()) {
    const doc::StyleKind resolved = resolve_style_value(d, *style, doc::effective_modes(d, id));
    if (const auto* t = std::get_if<doc::StyleKind::Text>(&resolved.value)) value = t->style;
  }
  doc::update_style_runs(*d.get_node_mut(id)->as<doc::NodeKind::Text>(), reference, value);
}

// Each link that holds the reference takes the style again. A layer that
// comes out as it was keeps its shared record and leaves the changed set.
void relink(doc::Document& d, NodeId id, std::string_view reference) {
  const doc::NodeRef* stored = d.node_ref(id);
  if (!stored) return;
  const doc::NodeRef before = *stored;
  const bool was_changed = d.changed.contains(id);
  const doc::StyleRefs refs = before->rare().styles;
  const std::pair<const std::optional<std::string>*, std::string_view> links[] = {
      {&refs.fill, "fillStyle"}, {&refs.stroke, "strokeStyle"}, {&refs.effect, "effectStyle"}, {&refs.grid, "gridStyle"}};
  bool touched = false;
  for (const auto& [link, slot] : links) {
    if (!*link || **link != reference) continue;
    (void)apply_style_to_node(d, id, slot, reference);
    touched = true;
  }
  if (!touched) return;
  const doc::NodeRef* after = d.node_ref(id);
  if (after && (after->same_record(before) || after->get() == before.get())) {
    d.put_node(before, false);
    if (!was_changed) d.changed.erase(id);
  }
}

}  // namespace

void resolve_style_variables(doc::Document& document) {
  for (std::size_t i = 0; i < document.styles.size(); ++i) {
    if (document.styles[i].bound.empty()) continue;
    doc::Style copy = document.styles[i];
    prune_style_bindings(copy);
    copy.kind = resolve_style_value(document, copy, {});
    if (copy != document.styles[i]) document.styles.mut()[i] = std::move(copy);
  }
}

void apply_node_styles(doc::Document& document, const doc::Document* previous, const pathops::ResolveScope& scope) {
  std::set<std::string, std::less<>> ids;
  std::vector<const doc::Style*> bound_styles;
  for (const doc::Style& s : document.styles) {
    if (s.bound.empty()) continue;
    ids.insert(s.id);
    bound_styles.push_back(&s);
  }
  if (ids.empty()) return;
  std::vector<NodeId> layers;
  auto keep = [&](NodeId id, const doc::Node& n) {
    if (links_one_of(n, ids)) layers.push_back(id);
  };
  if (scope) {
    for (NodeId id : *scope)
      if (const doc::Node* n = document.node(id)) keep(id, *n);
  } else {
    for (const auto& [id, record] : document.nodes()) keep(id, *record);
  }
  // The styles are not changed below, so the pointers stay valid.
  for (NodeId id : layers) node_styles_of(document, previous, id, bound_styles);
}

void resolve_styles(doc::Document& document, std::string_view reference, std::optional<std::span<const NodeId>> layers) {
  std::optional<doc::TextStyle> remembered;
  if (const doc::Style* style = doc::style_by_name(document.styles, reference)) {
    if (const auto* text = std::get_if<doc::StyleKind::Text>(&style->kind.value)) remembered = text->style;
  }
  auto visit = [&](NodeId id) {
    if (remembered) {
      restyle_text(document, id, reference, *remembered);
    } else {
      relink(document, id, reference);
    }
  };
  if (layers) {
    for (NodeId id : *layers) visit(id);
    return;
  }
  std::vector<NodeId> all;
  for (const auto& [id, record] : document.nodes()) all.push_back(id);
  for (NodeId id : all) visit(id);
}

}  // namespace sketvane::engine
