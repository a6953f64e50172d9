/*
 * Turns the differences between two versions of a layer into before and after texts.
 * describe_changes finds the layer in both documents, asks parent_or_order about its place,
 * compares the layer's own facts, then pairs the rows inspect_layer gives for each version,
 * section by section. Records pass through push_change, which drops those with equal texts, so
 * callers can hand over both sides without comparing them. The only state kept between calls is
 * the SiblingPlaces memo.
 */
#include "engine/devmode/change_descriptions.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/json/writer.hpp"
#include "base/utf8.hpp"
#include "doc/tree/normalize.hpp"
#include "engine/devmode/inspect_labels.hpp"
#include "engine/devmode/inspect_layer.hpp"
#include "engine/support/result_rows.hpp"

namespace sketvane::engine {

namespace {

namespace labels = inspect_labels;

constexpr std::string_view kLayerSection = "Layer";
constexpr std::size_t kExcerptChars = 60;

// The blend modes' names, in the enumeration's order.
constexpr std::array<std::string_view, doc::kBlendModeCount> kBlendNames = {
    "Pass through", "Normal",     "Darken",     "Multiply",   "Plus darker", "Color burn", "Lighten",
    "Screen",       "Plus lighter", "Color dodge", "Overlay",   "Soft light",  "Hard light", "Difference",
    "Exclusion",    "Hue",        "Saturation", "Color",      "Luminosity"};

// The mode's numeric value is the index into kBlendNames, so a new mode needs its name at the same
// position as in the enumeration. A value past the table gives an empty name instead of a read
// beyond its end.
std::string blend_name(doc::BlendMode mode) {
  const auto i = static_cast<std::size_t>(mode);
  return i < kBlendNames.size() ? std::string(kBlendNames[i]) : std::string();
}

PropertyChange make_change(std::string_view section, std::string property, std::string before, std::string after) {
  // The sentence is built first because the moves below leave property, before and after without
  // their texts.
  std::string text = property + " " + before + " \u2192 " + after;
  return PropertyChange{.section = std::string(section),
                        .property = std::move(property),
                        .before = std::move(before),
                        .after = std::move(after),
                        .text = std::move(text)};
}

void push_change(std::vector<PropertyChange>& list, std::string_view section, std::string property,
                 std::string before, std::string after) {
  if (before == after) return;
  list.push_back(make_change(section, std::move(property), std::move(before), std::move(after)));
}

std::string name_of(const doc::Document& d, std::optional<NodeId> id) {
  const doc::Node* n = id ? d.node(*id) : nullptr;
  return n ? n->name : std::string();
}

// Each child the parent has in both versions, with its place among them
// from the top of the layers list (the last child first) in each version.
std::unordered_map<NodeId, std::pair<std::size_t, std::size_t>> sibling_places(const doc::Node& pa,
                                                                               const doc::Node& pb) {
  // For example, children {4, 5, 6} that become {5, 6, 4} give 4 the places (3, 1), 5 the places
  // (2, 3) and 6 the places (1, 2).
  std::unordered_map<NodeId, std::pair<std::size_t, std::size_t>> out;
  const std::unordered_set<NodeId> in_a(pa.children.begin(), pa.children.end());
  // Only children in both lists are counted, so adding or removing a sibling does not shift the
  // places of the others. Both passes below number this same set, so each entry gets both its
  // places, from 1 up.
  std::unordered_set<NodeId> in_both;
  for (const NodeId child : pb.children)
    if (in_a.contains(child)) in_both.insert(child);
  std::size_t place = 0;
  for (auto it = pa.children.end(); it != pa.children.begin();) {
    --it;
    if (in_both.contains(*it)) out[*it].first = ++place;
  }
  place = 0;
  for (auto it = pb.children.end(); it != pb.children.begin();) {
    --it;
    if (in_both.contains(*it)) out[*it].second = ++place;
  }
  return out;
}

// A new parent is reported alone: places under two different parents can't be compared, so the
// order is looked at only when the parent is the same.
void parent_or_order(const doc::Document& before, const doc::Document& after, const doc::Node& a,
                     const doc::Node& b, NodeId id, std::vector<PropertyChange>& list, SiblingPlaces* places) {
  if (a.parent != b.parent) {
    push_layer_change(list, "parent", name_of(before, a.parent), name_of(after, b.parent));
    return;
  }
  if (!b.parent) return;
  const doc::NodeRef* ra = before.node_ref(*b.parent);
  const doc::NodeRef* rb = after.node_ref(*b.parent);
  if (!ra || !rb) return;
  const doc::Node& pa = **ra;
  const doc::Node& pb = **rb;
  // The very same child list gives every child the same place: the common
  // case of a parent whose record changed for some other reason, which
  // would otherwise cost each of its children a pass over all the others.
  if (pa.children.same_nodes(pb.children)) return;
  // Without a caller's memo the places go into a local one that is dropped on return, so both
  // cases run the same code.
  SiblingPlaces own;
  SiblingPlaces& memo = places ? *places : own;
  auto counted = memo.parents.find(*b.parent);
  // A stored count is reused only when the parent has the same record in both versions as when it
  // was counted. Otherwise the entry is replaced, so a parent never has more than one count in the
  // memo.
  if (counted == memo.parents.end() || !counted->second.before.same_record(*ra) ||
      !counted->second.after.same_record(*rb))
    counted = memo.parents.insert_or_assign(*b.parent, SiblingPlaces::Counted{*ra, *rb, sibling_places(pa, pb)}).first;
  const auto found = counted->second.places.find(id);
  if (found == counted->second.places.end()) return;
  const auto [from, to] = found->second;
  if (from != to) push_layer_change(list, "order", std::to_string(from), std::to_string(to));
}

bool clips_kind(doc::NodeType t) {
  return t == doc::NodeType::Frame || t == doc::NodeType::Component || t == doc::NodeType::ComponentSet ||
         t == doc::NodeType::Instance;
}

std::string component_name(const doc::Document& d, NodeId component) {
  const doc::Node* n = d.node(component);
  return n ? n->name : std::to_string(component);
}

const InspectSection* section_titled(const std::vector<InspectSection>& sections, std::string_view title) {
  for (const InspectSection& s : sections)
    if (s.title == title) return &s;
  return nullptr;
}

// A token is shown only where it tells the sides apart: "Body" against "Title" puts each in
// parentheses, "Body" against "Body" shows neither.
std::string token_suffix(const InspectRow& row, const InspectRow* other) {
  if (!row.token) return {};
  if (other && other->token == row.token) return {};
  return " (" + *row.token + ")";
}

// One side's item at a position of a fill, stroke or effect list.
std::string item_text(const InspectRow* row, const InspectRow* other, bool effects) {
  if (!row) return "none";
  // The label is dropped where it would add nothing: for a solid paint, and for an effect with the
  // same label on both sides, since compare_list_section then uses that label as the property.
  const bool value_alone = row->label == labels::kSolid || (effects && other && other->label == row->label);
  std::string text = value_alone ? row->value : row->label + " " + row->value;
  return text + token_suffix(*row, other);
}

// Pairs items by position, not by identity, so an item put in at the front can read as a change to
// each one after it. Rows that split_weight_rows sets apart are not items of the list and are
// compared by label at the end.
void compare_list_section(std::string_view title, std::string_view noun, bool effects,
                          const std::vector<InspectRow>& before, const std::vector<InspectRow>& after,
                          std::vector<PropertyChange>& list) {
  auto [weights_a, items_a] = split_weight_rows(before);
  auto [weights_b, items_b] = split_weight_rows(after);
  const std::size_t count = std::max(items_a.size(), items_b.size());
  for (std::size_t i = 0; i < count; ++i) {
    const InspectRow* a = i < items_a.size() ? &items_a[i] : nullptr;
    const InspectRow* b = i < items_b.size() ? &items_b[i] : nullptr;
    std::string property(noun);
    // At least one of a and b is set, because i stays below the longer list's size. Effects with
    // different labels keep the noun, and item_text then writes each label into its own side.
    if (effects && (!a || !b || a->label == b->label)) property = (a ? a : b)->label;
    if (count >= 2) property += " " + std::to_string(i + 1);
    push_change(list, title, std::move(property), item_text(a, b, effects), item_text(b, a, effects));
  }
  compare_section_rows(title, weights_a, weights_b, list);
}

// The section title is part of the key because one label can need different names: kAlign becomes
// "text align" under typography and "alignment" under auto layout. Labels not in the table stay as
// they are.
std::string property_name(std::string_view title, std::string_view label) {
  struct Rename {
    std::string_view title, label, property;
  };
  static constexpr Rename kRenames[] = {
      {labels::kLayout, labels::kRadius, "corner radius"},     {labels::kStrokes, labels::kWeight, "stroke weight"},
      {labels::kTypography, labels::kSize, "font size"},       {labels::kTypography, labels::kStyle, "font style"},
      {labels::kTypography, labels::kAlign, "text align"},     {labels::kAutoLayout, labels::kAlign, "alignment"},
      {labels::kAutoLayout, labels::kDirection, "auto layout"},
  };
  for (const Rename& r : kRenames)
    if (r.title == title && r.label == label) return std::string(r.property);
  return std::string(label);
}

const InspectRow* row_labelled(const std::vector<InspectRow>& rows, std::string_view label) {
  for (const InspectRow& r : rows)
    if (r.label == label) return &r;
  return nullptr;
}

}  // namespace

void push_layer_change(std::vector<PropertyChange>& list, std::string property, std::string before,
                       std::string after) {
  push_change(list, kLayerSection, std::move(property), std::move(before), std::move(after));
}

std::string inspect_row_text(std::string_view label, const InspectRow* row, const InspectRow* other) {
  if (row) return row->value + token_suffix(*row, other);
  if (label == labels::kRadius || label == labels::kParagraphSpacing) return "0";
  if (label == labels::kOpacity) return "100%";
  if (label == labels::kRotation) return "0°";
  return "none";
}

void compare_section_rows(std::string_view title, const std::vector<InspectRow>& before,
                          const std::vector<InspectRow>& after, std::vector<PropertyChange>& list) {
  std::vector<std::string_view> order;
  for (const InspectRow& r : after)
    if (std::ranges::find(order, r.label) == order.end()) order.push_back(r.label);
  for (const InspectRow& r : before)
    if (std::ranges::find(order, r.label) == order.end()) order.push_back(r.label);
  for (const std::string_view label : order) {
    // describe_changes already reports a text layer's characters as a "text" record.
    if (label == labels::kContent) continue;
    const InspectRow* a = row_labelled(before, label);
    const InspectRow* b = row_labelled(after, label);
    push_change(list, title, property_name(title, label), inspect_row_text(label, a, b),
                inspect_row_text(label, b, a));
  }
}

std::string quoted_text_excerpt(std::string_view characters) {
  // With 61 two-byte characters the cut falls at byte 120 of 122 and the ellipsis is added. When
  // there is no such position to find, the cut is the whole length and nothing is added.
  const std::size_t cut = base::utf8::char_to_byte(characters, kExcerptChars).value_or(characters.size());
  std::string out = "\u201C";
  out += characters.substr(0, cut);
  if (cut < characters.size()) out += "\u2026";
  out += "\u201D";
  return out;
}

std::string component_prop_text(std::string_view key,
                                const std::map<std::string, base::json::Value, std::less<>>* values) {
  if (!values) return "default";
  const auto it = values->find(key);
  if (it == values->end()) return "default";
  if (it->second.is_string()) return std::string(it->second.as_string());
  return base::json::to_string(it->second);
}

DescribeChanges comparison_describer() {
  // The memo is held by shared pointer, so copies of the returned function count into the same one
  // and it lives as long as the last of them. Calls write to it without a lock, so they must not
  // overlap.
  return [places = std::make_shared<SiblingPlaces>()](const doc::Document& before, const doc::Document& after,
                                                      NodeId id) { return describe_changes(before, after, id, places.get()); };
}

std::vector<PropertyChange> describe_changes(const doc::Document& before, const doc::Document& after, NodeId id,
                                             SiblingPlaces* places) {
  std::vector<PropertyChange> list;
  const doc::NodeRef* ra = before.node_ref(id);
  const doc::NodeRef* rb = after.node_ref(id);
  if (!ra || !rb) return list;
  const doc::Node& a = **ra;
  const doc::Node& b = **rb;
  // A sibling's move changes the position without touching the record.
  parent_or_order(before, after, a, b, id, list, places);
  if (ra->same_record(*rb) || doc::node_content_eq(a, b)) return list;

  push_layer_change(list, "name", a.name, b.name);
  push_layer_change(list, "visibility", a.visible ? "visible" : "hidden", b.visible ? "visible" : "hidden");
  if (a.blend != b.blend) push_layer_change(list, "blend", blend_name(a.blend), blend_name(b.blend));
  // Clipping is compared only between types that clips_kind accepts. When a rectangle becomes a
  // frame, the type record says so and no clip record is added.
  if (clips_kind(a.type()) && clips_kind(b.type()))
    push_layer_change(list, "clip content", a.clip ? "on" : "off", b.clip ? "on" : "off");
  if (const auto* ta = a.as<doc::NodeKind::Text>()) {
    if (const auto* tb = b.as<doc::NodeKind::Text>())
      push_layer_change(list, "text", quoted_text_excerpt(ta->characters), quoted_text_excerpt(tb->characters));
  } else if (const auto* ia = a.as<doc::NodeKind::Instance>()) {
    if (const auto* ib = b.as<doc::NodeKind::Instance>()) {
      push_layer_change(list, "component", component_name(before, ia->component), component_name(after, ib->component));
      // Keys from both sides are merged so that a property set on only one of them is still
      // compared, the other side reading "default". Sorting gives a fixed order and brings equal
      // keys together, which std::unique needs to drop the repeats.
      std::vector<std::string> keys;
      for (const auto& [key, value] : ia->props) keys.push_back(key);
      for (const auto& [key, value] : ib->props) keys.push_back(key);
      std::ranges::sort(keys);
      keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
      for (const std::string& key : keys) {
        // The part from '#' on is left out of the shown name, so "Label#12:3" reads "Label", but
        // the lookup needs the full key.
        const std::size_t hash = key.find('#');
        push_layer_change(list, hash == std::string::npos ? key : key.substr(0, hash),
                          component_prop_text(key, &ia->props), component_prop_text(key, &ib->props));
      }
    }
  }
  if (a.type() != b.type())
    push_layer_change(list, "type", std::string(node_type_upper_name(a.type())),
                      std::string(node_type_upper_name(b.type())));

  const std::vector<InspectSection> sa = inspect_layer(before, id, ColorFormat::Hex);
  const std::vector<InspectSection> sb = inspect_layer(after, id, ColorFormat::Hex);
  // Sections follow the after version's order, with those found only in the before version at the
  // end. The titles are views into sa and sb, which must outlive the loop.
  std::vector<std::string_view> titles;
  for (const InspectSection& s : sb) titles.push_back(s.title);
  for (const InspectSection& s : sa)
    if (std::ranges::find(titles, s.title) == titles.end()) titles.push_back(s.title);
  const std::vector<InspectRow> none;
  for (const std::string_view title : titles) {
    const InspectSection* a_section = section_titled(sa, title);
    const InspectSection* b_section = section_titled(sb, title);
    const std::vector<InspectRow>& rows_a = a_section ? a_section->rows : none;
    const std::vector<InspectRow>& rows_b = b_section ? b_section->rows : none;
    // Fills, strokes and effects can repeat a label, so they are paired by position; pairing by
    // label would see only the first of several solid fills.
    if (title == labels::kFills) {
      compare_list_section(title, "fill", false, rows_a, rows_b, list);
    } else if (title == labels::kStrokes) {
      compare_list_section(title, "stroke", false, rows_a, rows_b, list);
    } else if (title == labels::kEffects) {
      compare_list_section(title, "effect", true, rows_a, rows_b, list);
    } else {
      compare_section_rows(title, rows_a, rows_b, list);
    }
  }
  return list;
}

}  // namespace sketvane::engine
