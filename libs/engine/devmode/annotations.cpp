/*
 * Resolves what annotations store, category ids and property ids, into the texts, colours and JSON
 * that are shown. Properties go through a fixed table that says which section and row of the
 * inspect listing hold their value, so nothing is computed here that the listing does not already
 * say. The usual path is to make a listing once with annotation_listing, turn the pinned ids into
 * rows, and pass the same listing to annotation_to_json for each annotation of that layer.
 */
#include "engine/devmode/annotations.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "base/utf8.hpp"
#include "engine/devmode/inspect_layer.hpp"

namespace sketvane::engine {

namespace {

using base::json::Array;
using base::json::Object;
using base::json::Value;

constexpr doc::Color rgb(int r, int g, int b) {
  return doc::Color{static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
                    1.0f};
}

constexpr std::array<doc::Color, 8> kPalette{rgb(0x2F, 0x6F, 0xEB), rgb(0x8A, 0x4F, 0xE0), rgb(0x1E, 0x9E, 0x6A),
                                             rgb(0xD9, 0x7A, 0x06), rgb(0xD6, 0x3A, 0x3A), rgb(0xD1, 0x3F, 0x9B),
                                             rgb(0x11, 0x92, 0xA8), rgb(0x6B, 0x72, 0x80)};

namespace L = inspect_labels;

// Where each value stands in the inspect listing, by its own titles and
// labels.
constexpr std::array<AnnotationProperty, 21> kProperties{{
    {"width", "Width", L::kLayout, L::kWidth},
    {"height", "Height", L::kLayout, L::kHeight},
    {"top", "Top", L::kLayout, L::kTop},
    {"left", "Left", L::kLayout, L::kLeft},
    {"rotation", "Rotation", L::kLayout, L::kRotation},
    {"opacity", "Opacity", L::kLayout, L::kOpacity},
    {"cornerRadius", "Corner radius", L::kLayout, L::kRadius},
    {"direction", "Direction", L::kAutoLayout, L::kDirection},
    {"gap", "Gap", L::kAutoLayout, L::kGap},
    {"padding", "Padding", L::kAutoLayout, L::kPadding},
    {"alignment", "Alignment", L::kAutoLayout, L::kAlign},
    {"fontFamily", "Font", L::kTypography, L::kFont},
    {"fontStyle", "Font style", L::kTypography, L::kStyle},
    {"fontSize", "Font size", L::kTypography, L::kSize},
    {"lineHeight", "Line height", L::kTypography, L::kLineHeight},
    {"letterSpacing", "Letter spacing", L::kTypography, L::kLetterSpacing},
    {"textAlign", "Text align", L::kTypography, L::kAlign},
    {"fill", "Fill", L::kFills, ""},
    {"stroke", "Stroke", L::kStrokes, ""},
    {"strokeWeight", "Stroke weight", L::kStrokes, L::kWeight},
    {"effects", "Effects", L::kEffects, ""},
}};

// Whether another property of the section reads this row on its own.
bool row_of_other_property(const AnnotationProperty& property, std::string_view label) {
  // Keeps a whole-section value from repeating what has its own entry: for "stroke", the row
  // labelled L::kWeight is claimed by "strokeWeight" and is left out. Entries with an empty row
  // claim nothing.
  return std::ranges::any_of(kProperties, [&](const AnnotationProperty& p) {
    return &p != &property && p.section == property.section && !p.row.empty() && p.row == label;
  });
}

}  // namespace

// Bytes outside A to Z are compared as they stand, so accented letters must match exactly. Texts
// of different length are never equal.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

// The span views a constant table, so it stays valid for the whole run.
std::span<const doc::Color> annotation_category_palette() { return kPalette; }

// Two passes, so that an id anywhere in the list wins over a name that comes earlier. If the first
// category is named "b" and the second has the id "b", the text "b" finds the second. Ids must
// match in letter case; names need not.
std::optional<std::size_t> find_annotation_category_index(std::span<const doc::AnnotationCategory> categories,
                                                          std::string_view text) {
  const std::string_view t = base::utf8::trim_white_space(text);
  for (std::size_t i = 0; i < categories.size(); ++i)
    if (categories[i].id == t) return i;
  for (std::size_t i = 0; i < categories.size(); ++i)
    if (equal_ignoring_ascii_case(categories[i].name, t)) return i;
  return std::nullopt;
}

// Returns a copy, which stays usable after the list behind the span is gone.
std::optional<doc::AnnotationCategory> find_annotation_category(std::span<const doc::AnnotationCategory> categories,
                                                                std::string_view text) {
  if (auto i = find_annotation_category_index(categories, text)) return categories[*i];
  return std::nullopt;
}

std::optional<doc::AnnotationCategory> annotation_category_of(const doc::Document& document,
                                                              const doc::Annotation& annotation) {
  if (!annotation.category) return std::nullopt;
  // Stored ids are matched exactly, without the trimming or the fallback to names that
  // find_annotation_category_index offers for typed text.
  for (const doc::AnnotationCategory& c : doc::annotation_categories_or_default(document))
    if (c.id == *annotation.category) return c;
  return std::nullopt;
}

Value category_to_json(const doc::AnnotationCategory& category) {
  return Value(Object{{"id", Value(category.id)}, {"name", Value(category.name)}, {"color", Value(category.color.to_hex())}});
}

std::span<const AnnotationProperty> annotation_properties() { return kProperties; }

// Null when nothing matches. Otherwise the pointer leads into the constant table and never
// dangles. Both "cornerRadius" and "corner radius" find the same entry.
const AnnotationProperty* find_property(std::string_view text) {
  const std::string_view t = base::utf8::trim_white_space(text);
  for (const AnnotationProperty& p : kProperties)
    if (equal_ignoring_ascii_case(p.id, t) || equal_ignoring_ascii_case(p.label, t)) return &p;
  return nullptr;
}

// Works in two ways: a property with a row copies the first row of that label, and one without a
// row joins what is left of its section. A missing section or row gives none, which differs from a
// row whose value is empty.
std::optional<AnnotationPropertyValue> pinned_property_rows(std::span<const InspectSection> sections,
                                                            const AnnotationProperty& property) {
  auto section = std::ranges::find_if(sections, [&](const InspectSection& s) { return s.title == property.section; });
  if (section == sections.end()) return std::nullopt;
  if (!property.row.empty()) {
    auto row = std::ranges::find_if(section->rows, [&](const InspectRow& r) { return r.label == property.row; });
    if (row == section->rows.end()) return std::nullopt;
    return AnnotationPropertyValue{.value = row->value, .token = row->token, .color = row->color};
  }
  // Stays none until a row is accepted, so a section made up only of rows claimed by other
  // properties counts as having no value.
  std::optional<AnnotationPropertyValue> out;
  for (const InspectRow& r : section->rows) {
    if (row_of_other_property(property, r.label)) continue;
    // A solid row of value "#2F6FEB" followed by a row labelled "X" of value "50%" reads "#2F6FEB,
    // X 50%".
    std::string text = r.label == L::kSolid ? r.value : r.label + " " + r.value;
    if (!out) {
      // Only the first accepted row sets the token and colour; later rows add text alone.
      out = AnnotationPropertyValue{.value = std::move(text), .token = r.token, .color = r.color};
      continue;
    }
    out->value += ", ";
    out->value += text;
  }
  return out;
}

std::vector<InspectSection> annotation_listing(const doc::Document& document, NodeId layer) {
  return inspect_layer(document, layer, ColorFormat::Hex);
}

std::vector<AnnotationPropertyEntry> annotation_property_rows(std::span<const InspectSection> listing,
                                                              const doc::Annotation& annotation) {
  std::vector<AnnotationPropertyEntry> rows;
  for (const std::string& id : annotation.properties) {
    const AnnotationProperty* p = find_property(id);
    if (!p) continue;
    // The id and label come from the table, not from the annotation, so an id stored as "WIDTH" is
    // given out as "width". A known property the listing has no value for still gets its row, with
    // the value none.
    rows.push_back(AnnotationPropertyEntry{
        .property = std::string(p->id), .label = std::string(p->label), .value = pinned_property_rows(listing, *p)});
  }
  return rows;
}

std::vector<AnnotationPropertyEntry> annotation_property_rows(const doc::Document& document, NodeId layer,
                                                              const doc::Annotation& annotation) {
  if (annotation.properties.empty()) return {};
  return annotation_property_rows(annotation_listing(document, layer), annotation);
}

// Uses its own stack instead of recursion, so the depth of the tree does not burden the call
// stack. No node is marked as seen; the two limits are what would end the walk if child lists
// formed a loop.
std::vector<NodeId> collect_annotations(const doc::Document& document, NodeId root) {
  std::vector<NodeId> out;
  std::vector<NodeId> stack{root};
  std::size_t visited = 0;
  while (!stack.empty() && out.size() < kMaxAnnotatedLayers && visited < kMaxAnnotationWalk) {
    const NodeId id = stack.back();
    stack.pop_back();
    // Counted before the lookup, so ids of missing layers also use up the walk limit.
    ++visited;
    const doc::Node* n = document.node(id);
    if (!n) continue;
    if (!n->rare().annotations.empty()) out.push_back(id);
    // Pushed in reverse so that the first child is on top: for children A and B, A and everything
    // below it are visited before B.
    stack.insert(stack.end(), n->children.rbegin(), n->children.rend());
  }
  return out;
}

// `listing` must belong to `layer`, since nothing here checks that they match. `index` is written
// out as given. A missing layer gets an empty name instead of an error.
Value annotation_to_json(const doc::Document& document, NodeId layer, std::size_t index,
                         const doc::Annotation& annotation, std::span<const InspectSection> listing) {
  const doc::Node* n = document.node(layer);
  Array properties;
  annotation_property_entries_to_value(annotation_property_rows(listing, annotation), properties);
  Object out{{"id", Value(layer)},
             {"name", Value(n ? std::string_view(n->name) : std::string_view())},
             {"index", Value(index)},
             {"label", Value(annotation.label)},
             {"properties", Value(std::move(properties))}};
  // The key is left out altogether when the annotation has no category or its id is no longer in
  // the document's list.
  if (auto category = annotation_category_of(document, annotation)) out.insert("category", category_to_json(*category));
  return Value(std::move(out));
}

}  // namespace sketvane::engine
