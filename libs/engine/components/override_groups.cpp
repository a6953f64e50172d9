/*
 * Compares, copies and names the groups of layer properties that an override can touch. A group is
 * handled as an enum value in code and as its JSON word inside an OverrideSet, and the lookups
 * near the top turn one into the other. Detection and copying mirror each other: what
 * changed_override_groups compares for a group, copy_override_group must carry across, or a copied
 * layer would still count as different. Variable bindings follow their group through
 * binding_group_of_key, which assigns a binding key to a group or to none. The take functions
 * split entries off a binding map, and the copying code uses two of them to clear old bindings
 * before it inserts new ones.
 */
#include "engine/components/override_groups.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/json/typed.hpp"
#include "doc/prototype/prototype.hpp"
#include "engine/support/prop_paths.hpp"

namespace sketvane::base::json {

// The words are matched to the enumerators by position, so a new group needs its word at the same
// place in this list. They also serve as the keys of an OverrideSet, so changing a word changes
// which stored names are recognised.
constexpr auto json_describe(Tag<engine::OverrideGroup>) {
  return enumeration<engine::OverrideGroup>("OverrideGroup", "fills", "strokes", "effects", "opacity", "visible",
                                            "name", "corners", "characters", "textStyle", "padding", "gap",
                                            "alignment", "grids", "exports", "interactions", "size", "position",
                                            "component", "props", "slot");
}
template struct EnumCodec<engine::OverrideGroup>;

}  // namespace sketvane::base::json

namespace sketvane::engine {

namespace {

using G = OverrideGroup;

constexpr std::string_view kComponentPropertiesPrefix = "componentProperties/";
// Sizes closer than this are the same size: layout arithmetic leaves such
// crumbs, and they are no edit of the user's.
constexpr double kSizeTolerance = 1e-6;

bool is_instance(const doc::Node& n) { return n.is(doc::NodeType::Instance); }
bool both_laid_out(const doc::Node& a, const doc::Node& b) { return a.layout.has_value() && b.layout.has_value(); }

// Keys with this prefix get no group from binding_group_of_key. They are moved separately, when
// Props is copied.
bool is_component_property_key(std::string_view key) { return key.starts_with(kComponentPropertiesPrefix); }

// The list a paint path names: the paths `parse_paint_path` reads, and also
// a list word with an index and no field ("fills/2").
std::optional<ListKind> paint_path_list(std::string_view key) {
  if (auto path = parse_paint_path(key)) return path->list;
  const std::size_t slash = key.find('/');
  // An empty index has to be refused here: all_of is true for an empty range, so "fills/" would
  // otherwise pass as a path to the fills.
  if (slash == std::string_view::npos || slash + 1 == key.size()) return std::nullopt;
  const std::string_view index = key.substr(slash + 1);
  // Digits must run to the end of the key. For "fills/2" the slash is at 5, the index is "2" and
  // the word compared below is "fills"; a second slash after the index fails this test.
  if (!std::all_of(index.begin(), index.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  for (ListKind k : {ListKind::Fills, ListKind::Strokes, ListKind::Effects, ListKind::LayoutGrids})
    if (list_kind_word(k) == key.substr(0, slash)) return k;
  return std::nullopt;
}

// Covers the same fields as copy_text_style, and the two must stay in step: a field compared here
// but not copied there would keep TextStyle reported after a copy. The characters are left out
// because they form their own group.
bool text_styles_differ(const doc::TextData& a, const doc::TextData& b) {
  return a.style != b.style || a.runs != b.runs || a.auto_resize != b.auto_resize || a.align_h != b.align_h ||
         a.align_v != b.align_v || a.paragraph_spacing != b.paragraph_spacing ||
         a.paragraph_indent != b.paragraph_indent || a.list != b.list || a.paragraphs != b.paragraphs ||
         a.list_spacing != b.list_spacing || a.hanging_punctuation != b.hanging_punctuation ||
         a.hanging_list != b.hanging_list || a.max_lines != b.max_lines || a.features != b.features;
}

bool interaction_lists_equal(const std::vector<doc::Interaction>& a, const std::vector<doc::Interaction>& b) {
  // The form with both end iterators also returns false when the lengths differ. Order counts, so
  // the same interactions in another order are unequal.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), interactions_equal);
}

// Writes through `rare_mut` only when the value changes, so that a copy
// that takes what it already has keeps sharing its rare fields.
template <class T, class Get>
void set_rare(doc::Node& to, Get get, const T& value) {
  // `get` runs on the const record here and on the mutable one below, which is why callers pass
  // generic lambdas that return `auto&`.
  if (get(to.rare()) == value) return;
  get(to.rare_mut()) = value;
}

template <class F>
void copy_style_link(const doc::Node& from, doc::Node& to, F member) {
  // `member` picks one link out of the styles record and is used for reading the source as well as
  // for writing the target.
  set_rare(to, [&](auto& r) -> auto& { return member(r.styles); }, member(from.rare().styles));
}

void copy_text_style(const doc::TextData& from, doc::TextData& to) {
  to.style = from.style;
  to.runs = from.runs;
  to.paragraph_spacing = from.paragraph_spacing;
  to.paragraph_indent = from.paragraph_indent;
  to.align_v = from.align_v;
  to.list = from.list;
  to.auto_resize = from.auto_resize;
  to.align_h = from.align_h;
  to.paragraphs = from.paragraphs;
  to.list_spacing = from.list_spacing;
  to.hanging_punctuation = from.hanging_punctuation;
  to.hanging_list = from.hanging_list;
  to.max_lines = from.max_lines;
  to.features = from.features;
}

// Applies `edit` to `to`'s text data when both layers are text layers and
// the edit changes something (the kind stays shared otherwise).
template <class F>
void edit_text(const doc::Node& from, doc::Node& to, F edit) {
  const auto* src = from.as<doc::NodeKind::Text>();
  // The const view is used for reading, so the mutable access is not requested until a difference
  // has been found.
  const auto* dst = std::as_const(to).as<doc::NodeKind::Text>();
  if (!src || !dst) return;
  // Starts from the target's own data, so whatever `edit` does not touch keeps the target's value.
  doc::NodeKind::Text next = *dst;
  edit(static_cast<const doc::TextData&>(*src), static_cast<doc::TextData&>(next));
  if (next != *dst) *to.as<doc::NodeKind::Text>() = std::move(next);
}

// Copies part of an auto layout, and only between two layers that both have one. A target without
// a layout does not gain one, and an edit that changes nothing leaves the layout unassigned.
template <class F>
void edit_layout(const doc::Node& from, doc::Node& to, F edit) {
  if (!both_laid_out(from, to)) return;
  doc::AutoLayout next = *to.layout;
  edit(*from.layout, next);
  if (next != *to.layout) to.layout = std::move(next);
}

// Replaces the target's bindings for one group rather than merging them. If the source binds
// "fills/2" and the target binds "fills/1", copying Fills leaves the target with "fills/2" alone.
// Bindings of other groups, and keys without a group, stay as they were.
void copy_bindings_of(const doc::Node& from, doc::Node& to, OverrideGroup group) {
  auto in_group = [&](const auto& entry) { return binding_group_of_key(entry.first) == group; };
  const BindingMap& theirs = from.rare().bound;
  const BindingMap& ours = to.rare().bound;
  if (std::none_of(theirs.begin(), theirs.end(), in_group) && std::none_of(ours.begin(), ours.end(), in_group))
    return;
  BindingMap next = ours;
  // The returned entries are dropped on purpose. Clearing first also matters because insert does
  // not overwrite: a key bound on both sides would otherwise keep the target's variable.
  take_group_bindings(next, group);
  for (const auto& entry : theirs)
    if (in_group(entry)) next.insert(entry);
  set_rare(to, [](auto& r) -> auto& { return r.bound; }, next);
}

// The counterpart of copy_bindings_of for keys that have no group. A source without such bindings
// removes those of the target.
void copy_component_property_bindings(const doc::Node& from, doc::Node& to) {
  BindingMap next = to.rare().bound;
  take_component_property_bindings(next);
  for (const auto& entry : from.rare().bound)
    if (is_component_property_key(entry.first)) next.insert(entry);
  set_rare(to, [](auto& r) -> auto& { return r.bound; }, next);
}

}  // namespace

std::string_view override_group_name(OverrideGroup group) {
  return base::json::EnumCodec<OverrideGroup>::name_of(group);
}

std::optional<OverrideGroup> override_group_from_name(std::string_view name) {
  // Relies on the enumerators running from zero without gaps up to kOverrideGroupCount. The match
  // is exact, and an unknown word yields nullopt.
  for (std::size_t i = 0; i < kOverrideGroupCount; ++i) {
    const auto g = static_cast<OverrideGroup>(i);
    if (override_group_name(g) == name) return g;
  }
  return std::nullopt;
}

bool has_group(const OverrideSet& set, OverrideGroup group) { return set.contains(override_group_name(group)); }

// Reports each differing group once, in the order of the checks below. Bindings are not compared,
// and Slot is never reported.
OverrideGroups changed_override_groups(const doc::Node& a, const doc::Node& b) {
  OverrideGroups out;
  auto add = [&](bool differs, G g) {
    if (differs) out.push_back(g);
  };
  // Compares what get() returns; copy_override_group assigns the whole handle, so the two sides
  // match here after a copy.
  add(a.fills.get() != b.fills.get(), G::Fills);
  add(a.strokes.get() != b.strokes.get() || a.stroke.get() != b.stroke.get(), G::Strokes);
  add(a.cold().effects != b.cold().effects, G::Effects);
  add(a.opacity != b.opacity || a.blend != b.blend, G::Opacity);
  add(a.visible != b.visible, G::Visible);
  add(a.name != b.name, G::Name);
  add(a.cold().corners != b.cold().corners, G::Corners);
  // Widths of 100 and 100.0000005 differ by 5e-7 and count as equal, while 100 and 100.00001
  // differ by 1e-5 and report Size. The transform below has no such tolerance and is compared
  // exactly.
  add(std::abs(a.width - b.width) > kSizeTolerance || std::abs(a.height - b.height) > kSizeTolerance, G::Size);
  add(a.transform.a != b.transform.a || a.transform.b != b.transform.b || a.transform.c != b.transform.c ||
          a.transform.d != b.transform.d || a.transform.e != b.transform.e || a.transform.f != b.transform.f,
      G::Position);
  // Text groups need text on both sides. A change of characters that also shifts the runs reports
  // both Characters and TextStyle.
  if (const auto *ta = a.as<doc::NodeKind::Text>(), *tb = b.as<doc::NodeKind::Text>(); ta && tb) {
    add(ta->characters != tb->characters, G::Characters);
    add(text_styles_differ(*ta, *tb), G::TextStyle);
  }
  if (both_laid_out(a, b)) {
    const doc::AutoLayout &la = *a.layout, &lb = *b.layout;
    add(la.padding != lb.padding, G::Padding);
    add(la.gap != lb.gap || la.cross_gap != lb.cross_gap, G::Gap);
    add(la.main_align != lb.main_align || la.cross_align != lb.cross_align || la.content_align != lb.content_align,
        G::Alignment);
  }
  const doc::NodeRare &ra = a.rare(), &rb = b.rare();
  add(ra.grids != rb.grids || ra.styles.grid != rb.styles.grid, G::Grids);
  add(ra.exports != rb.exports, G::Exports);
  add(!interaction_lists_equal(ra.interactions, rb.interactions), G::Interactions);
  if (const auto *ia = a.as<doc::NodeKind::Instance>(), *ib = b.as<doc::NodeKind::Instance>(); ia && ib) {
    add(ia->component != ib->component, G::Component);
    add(ia->props != ib->props, G::Props);
  }
  return out;
}

// A name that matches no group leaves the target untouched.
void copy_override_group(const doc::Node& from, doc::Node& to, std::string_view group) {
  if (auto g = override_group_from_name(group)) copy_override_group(from, to, *g);
}

void copy_override_group(const doc::Node& from, doc::Node& to, OverrideGroup group) {
  // Runs for every group before the switch, so bindings are carried over even where the value
  // itself cannot be, for example text groups on layers that are not text.
  copy_bindings_of(from, to, group);
  const doc::NodeRare& rare = from.rare();
  switch (group) {
    case G::Fills:
      to.fills = from.fills;
      // The style link travels with the paints; otherwise the target would hold the source's
      // paints while still naming its own style.
      copy_style_link(from, to, [](auto& s) -> auto& { return s.fill; });
      return;
    case G::Strokes:
      to.strokes = from.strokes;
      to.stroke = from.stroke;
      copy_style_link(from, to, [](auto& s) -> auto& { return s.stroke; });
      return;
    case G::Effects:
      to.cold_mut().effects = from.cold().effects;
      copy_style_link(from, to, [](auto& s) -> auto& { return s.effect; });
      return;
    case G::Opacity:
      to.opacity = from.opacity;
      to.blend = from.blend;
      return;
    case G::Visible: to.visible = from.visible; return;
    case G::Name: to.name = from.name; return;
    case G::Corners:
      to.cold_mut().corners = from.cold().corners;
      return;
    case G::Size:
      to.width = from.width;
      to.height = from.height;
      to.child_layout = from.child_layout;
      // The resize mode goes along with the measured size. It is also one of the TextStyle fields,
      // so copying Size can change whether TextStyle is reported.
      edit_text(from, to, [](const doc::TextData& f, doc::TextData& t) { t.auto_resize = f.auto_resize; });
      return;
    case G::Position: to.transform = from.transform; return;
    case G::Characters:
      // The runs and the paragraph list index the characters: they go along.
      edit_text(from, to, [](const doc::TextData& f, doc::TextData& t) {
        t.characters = f.characters;
        t.runs = f.runs;
        t.paragraphs = f.paragraphs;
      });
      return;
    case G::TextStyle:
      edit_text(from, to, copy_text_style);
      copy_style_link(from, to, [](auto& s) -> auto& { return s.text; });
      return;
    case G::Padding:
      edit_layout(from, to, [](const doc::AutoLayout& f, doc::AutoLayout& t) { t.padding = f.padding; });
      return;
    case G::Gap:
      edit_layout(from, to, [](const doc::AutoLayout& f, doc::AutoLayout& t) {
        t.gap = f.gap;
        t.cross_gap = f.cross_gap;
      });
      return;
    case G::Alignment:
      edit_layout(from, to, [](const doc::AutoLayout& f, doc::AutoLayout& t) {
        t.main_align = f.main_align;
        t.cross_align = f.cross_align;
        t.content_align = f.content_align;
      });
      return;
    case G::Grids:
      set_rare(to, [](auto& r) -> auto& { return r.grids; }, rare.grids);
      copy_style_link(from, to, [](auto& s) -> auto& { return s.grid; });
      return;
    case G::Exports: set_rare(to, [](auto& r) -> auto& { return r.exports; }, rare.exports); return;
    case G::Interactions: set_rare(to, [](auto& r) -> auto& { return r.interactions; }, rare.interactions); return;
    case G::Component:
      // Does nothing unless both layers are instances. The component alone is replaced here; the
      // property values belong to Props.
      if (const auto* src = from.as<doc::NodeKind::Instance>(); src && is_instance(to)) {
        if (std::as_const(to).as<doc::NodeKind::Instance>()->component != src->component)
          to.as<doc::NodeKind::Instance>()->component = src->component;
      }
      return;
    case G::Props:
      if (const auto* src = from.as<doc::NodeKind::Instance>(); src && is_instance(to)) {
        if (std::as_const(to).as<doc::NodeKind::Instance>()->props != src->props)
          to.as<doc::NodeKind::Instance>()->props = src->props;
      }
      // copy_bindings_of has skipped these keys because they have no group, so they are moved
      // here, whether or not the layers are instances.
      copy_component_property_bindings(from, to);
      return;
    // Slot has no value to copy, so the bindings step above is its whole effect.
    case G::Slot: return;
  }
}

// Tries component property keys first, then paint paths, and last the plain property names.
// Callers treat nullopt as belonging to no group, so such a binding is neither copied nor shared
// by group.
std::optional<OverrideGroup> binding_group_of_key(std::string_view key) {
  if (is_component_property_key(key)) return std::nullopt;
  if (auto list = paint_path_list(key)) {
    switch (*list) {
      case ListKind::Fills: return G::Fills;
      case ListKind::Strokes: return G::Strokes;
      case ListKind::Effects: return G::Effects;
      // Paths into layout grids have no group, so copying Grids moves the grids and their style
      // link but not these bindings.
      case ListKind::LayoutGrids: return std::nullopt;
    }
  }
  return override_group_from_name(node_prop_name(key));
}

// One key bound to the same variable on both sides is enough to list its group. If both bind
// "fills/0" to X but "fills/1" to different variables, Fills is returned, and it appears once
// however many keys agree.
OverrideGroups shared_binding_groups(const doc::Node& a, const doc::Node& b) {
  OverrideGroups out;
  const BindingMap& theirs = b.rare().bound;
  for (const auto& [key, variable] : a.rare().bound) {
    const std::optional<OverrideGroup> g = binding_group_of_key(key);
    if (!g) continue;
    const auto it = theirs.find(key);
    if (it == theirs.end() || it->second != variable) continue;
    if (std::find(out.begin(), out.end(), *g) == out.end()) out.push_back(*g);
  }
  return out;
}

// Accepts three fields and nothing else. The lookup is separate from override_group_from_name
// because "mainComponent" is not the word of the Component group.
std::optional<OverrideGroup> prop_ref_group(std::string_view field) {
  if (field == "mainComponent") return G::Component;
  if (field == "characters") return G::Characters;
  if (field == "visible") return G::Visible;
  return std::nullopt;
}

void prop_ref_groups(const BindingMap& refs, std::vector<std::optional<OverrideGroup>>& into) {
  // Appends one entry per reference without clearing `into`. Unknown fields add a nullopt and
  // repeated groups stay repeated.
  for (const auto& entry : refs) into.push_back(prop_ref_group(entry.first));
}

void remove_override_groups(OverrideSet& set, std::span<const OverrideGroup> groups) {
  for (OverrideGroup g : groups) {
    if (auto it = set.find(override_group_name(g)); it != set.end()) set.erase(it);
  }
}

// Names that match no group are dropped as well, unlike in remove_override_groups, which leaves
// them in place. An empty `groups` empties the set.
void keep_override_groups(OverrideSet& set, std::span<const OverrideGroup> groups) {
  std::erase_if(set, [&](const std::string& name) {
    const std::optional<OverrideGroup> g = override_group_from_name(name);
    return !g || std::find(groups.begin(), groups.end(), *g) == groups.end();
  });
}

void remove_top_level_groups(OverrideSet& set) {
  static constexpr std::array<OverrideGroup, 3> kTopLevel = {G::Position, G::Component, G::Props};
  remove_override_groups(set, kTopLevel);
}

namespace {

template <class Pred>
BindingMap take_if(BindingMap& map, Pred pred) {
  BindingMap out;
  for (auto it = map.begin(); it != map.end();) {
    if (pred(*it)) {
      // The iterator must step on before the extraction, which invalidates the position it leaves.
      // The node itself moves to `out`, and since keys are unique in the source map, the insert
      // cannot collide.
      out.insert(map.extract(it++));
    } else {
      ++it;
    }
  }
  return out;
}

}  // namespace

// Removes the group's bindings from `bound` and returns them, so a caller can keep them or just
// discard them.
BindingMap take_group_bindings(BindingMap& bound, OverrideGroup group) {
  return take_if(bound, [&](const auto& e) { return binding_group_of_key(e.first) == group; });
}

BindingMap take_component_property_bindings(BindingMap& bound) {
  return take_if(bound, [](const auto& e) { return is_component_property_key(e.first); });
}

// Matches on the value, not the key. With "visible" referring to P and "characters" to Q, taking P
// returns the "visible" entry and leaves "characters" in `refs`.
BindingMap take_property_references_to(BindingMap& refs, std::string_view property) {
  return take_if(refs, [&](const auto& e) { return e.second == property; });
}

bool interactions_equal(const doc::Interaction& a, const doc::Interaction& b) {
  // The records' own equality compares exactly these, field by field; a
  // transition kind without a direction carries none.
  return a == b;
}

}  // namespace sketvane::engine
