// Commands that select every layer of the current page alike to the first
// selected layer in one respect. The comparisons are exact, field by field.

#include <functional>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/tree.hpp"
#include "engine/canvas/selection.hpp"
#include "engine/cmd/edit_p.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine::edit_cmd {

namespace {

using Likeness = bool (*)(const doc::Node& reference, const doc::Node& candidate);

// Null for anything but a text layer, so callers must test it before comparing.
const doc::TextStyle* text_style(const doc::Node& n) {
  const auto* text = n.as<doc::NodeKind::Text>();
  return text ? &text->style : nullptr;
}

// An unfilled reference matches nothing, not even itself, so the command then ends with an empty
// selection.
bool same_fill(const doc::Node& r, const doc::Node& c) { return !r.fills.empty() && c.fills == r.fills; }

// Compares the stroke settings as well as the paints: two lines painted alike with weights 1 and 2
// differ.
bool same_stroke(const doc::Node& r, const doc::Node& c) {
  return !r.strokes.empty() && c.strokes == r.strokes && c.stroke == r.stroke;
}

// Effects are compared whole, so a shadow switched off is not the same as one switched on.
bool same_effect(const doc::Node& r, const doc::Node& c) {
  return !r.cold().effects.empty() && c.cold().effects == r.cold().effects;
}

bool same_text(const doc::Node& r, const doc::Node& c) {
  const doc::TextStyle* a = text_style(r);
  const doc::TextStyle* b = text_style(c);
  return a && b && *a == *b;
}

// Looks at family and style only, so "Inter" at 12 and at 20 match here but not in same_text. Case
// counts: "inter" is another family.
bool same_font(const doc::Node& r, const doc::Node& c) {
  const doc::TextStyle* a = text_style(r);
  const doc::TextStyle* b = text_style(c);
  return a && b && a->font_family == b->font_family && a->font_style == b->font_style;
}

bool same_instance(const doc::Node& r, const doc::Node& c) {
  const auto* a = r.as<doc::NodeKind::Instance>();
  const auto* b = c.as<doc::NodeKind::Instance>();
  return a && b && a->component == b->component;
}

// Has no guard against empty lists, so two unfilled layers can match. The stroke settings are not
// compared, so lines of weight 1 and 2 count as alike.
bool same_properties(const doc::Node& r, const doc::Node& c) {
  return c.type() == r.type() && c.fills == r.fills && c.strokes == r.strokes &&
         c.cold().effects == r.cold().effects && c.cold().corners == r.cold().corners;
}

// Selects the layers of the current page (at any depth, in layer order)
// alike to the first selected one; with nothing selected, nothing changes.
CommandResult select_same(Engine& engine, Likeness alike) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& d = *tab->document;
  const doc::Node* first = tab->selection.empty() ? nullptr : d.node(tab->selection.front());
  // This path leaves the selection alone, whereas a reference that matches nothing reaches the end
  // and clears it.
  if (!first) return selection_result({});
  // A copy, so the comparisons do not depend on a pointer into the document.
  const doc::Node reference = *first;
  const NodeId page = tab->page.value_or(0);
  std::vector<NodeId> kept;
  for (NodeId id : doc::subtree_ids(d, page)) {
    // The page is only the root of the walk and must not be selected as a layer.
    if (id == page) continue;
    const doc::Node* n = d.node(id);
    // The reference gets no special treatment: it is kept only if it lies on this page and is
    // alike to itself.
    if (n && alike(reference, *n)) kept.push_back(id);
  }
  set_selection(engine, kept);
  return selection_result(kept);
}

}  // namespace

CommandResult select_same_fill(Engine& e, const Value&) { return select_same(e, same_fill); }
CommandResult select_same_stroke(Engine& e, const Value&) { return select_same(e, same_stroke); }
CommandResult select_same_effect(Engine& e, const Value&) { return select_same(e, same_effect); }
CommandResult select_same_text(Engine& e, const Value&) { return select_same(e, same_text); }
CommandResult select_same_font(Engine& e, const Value&) { return select_same(e, same_font); }
CommandResult select_same_instance(Engine& e, const Value&) { return select_same(e, same_instance); }
CommandResult select_same_properties(Engine& e, const Value&) { return select_same(e, same_properties); }

}  // namespace sketvane::engine::edit_cmd
