#pragma once

// Annotations: notes for developers on layers, each with an optional
// category and a set of pinned properties whose values are read fresh from
// the layer's inspect listing every time they are shown. The annotation
// commands, the dev-mode panel and the canvas cards all read annotations
// through these functions, so a card, "annotation.list" and the Inspect tab
// show the same texts.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "doc/values/component_records.hpp"
#include "engine/json/result_json.hpp"
#include "engine/json/review_json.hpp"

namespace sketvane::engine {

// ---- limits

inline constexpr std::size_t kMaxAnnotationCategories = 64;
inline constexpr std::size_t kMaxCategoryNameChars = 64;
inline constexpr std::size_t kMaxAnnotationsPerLayer = 64;
inline constexpr std::size_t kMaxAnnotationNoteChars = 5000;
// Entries of a "properties" argument read; the rest are ignored.
inline constexpr std::size_t kMaxPropertyEntries = 84;
// A walk for annotated layers stops at whichever comes first.
inline constexpr std::size_t kMaxAnnotatedLayers = 2000;
inline constexpr std::size_t kMaxAnnotationWalk = 200'000;

// How the annotation rules compare texts (category names, property ids and
// labels, the words "none" and "all"): equal but for the letter case of
// ASCII letters.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

// ---- categories

// The colours given to new categories, in the order they are offered (the
// built-in categories' colours first).
std::span<const doc::Color> annotation_category_palette();

// The text trimmed; the first category with exactly that id, else the first
// whose name equals it ignoring ASCII letter case.
std::optional<std::size_t> find_annotation_category_index(std::span<const doc::AnnotationCategory> categories,
                                                          std::string_view text);
std::optional<doc::AnnotationCategory> find_annotation_category(std::span<const doc::AnnotationCategory> categories,
                                                                std::string_view text);
// The document's effective category with the annotation's category id; none
// when the annotation has none or that category no longer exists.
std::optional<doc::AnnotationCategory> annotation_category_of(const doc::Document& document,
                                                              const doc::Annotation& annotation);
// {"id", "name", "color"}, the colour as "#RRGGBB".
base::json::Value category_to_json(const doc::AnnotationCategory& category);

// ---- pinned properties

// A layer property an annotation can pin: the id stored in annotations, the
// label shown (also accepted in arguments), and where the inspect listing
// holds its value: the section's title and the row's label, the row empty
// when the value is the whole section.
struct AnnotationProperty {
  std::string_view id;
  std::string_view label;
  std::string_view section;
  std::string_view row;
};

// The 21 pinnable properties in their fixed order.
std::span<const AnnotationProperty> annotation_properties();

// The text trimmed and compared, ignoring ASCII letter case, with each
// property's id and then its label, property by property in table order.
const AnnotationProperty* find_property(std::string_view text);

// The value of one pinned property in a layer's inspect listing; none when
// the listing has nothing for it. A whole-section property joins the
// section's rows that no other property of the section names ("Solid" rows
// by their value alone, others as label, space, value) with ", ", and takes
// the first row's token and colour.
std::optional<AnnotationPropertyValue> pinned_property_rows(std::span<const InspectSection> sections,
                                                            const AnnotationProperty& property);

// The layer's listing as the pinned rows read it (hex colours).
std::vector<InspectSection> annotation_listing(const doc::Document& document, NodeId layer);

// One row per pinned id of the annotation that names a property, in stored
// order; ids that name none are skipped. The layer is inspected only when
// the annotation pins something.
std::vector<AnnotationPropertyEntry> annotation_property_rows(const doc::Document& document, NodeId layer,
                                                              const doc::Annotation& annotation);
// The same from a listing already made, for callers that show several
// annotations of one layer.
std::vector<AnnotationPropertyEntry> annotation_property_rows(std::span<const InspectSection> listing,
                                                              const doc::Annotation& annotation);

// ---- annotated layers

// The annotated layers of the subtree at `root`, root included, in
// depth-first pre-order; missing layers are passed over. Stops after
// kMaxAnnotatedLayers found or kMaxAnnotationWalk visited.
std::vector<NodeId> collect_annotations(const doc::Document& document, NodeId root);

// {"id", "name", "index", "label", "properties", "category"?} with the
// pinned rows taken from `listing` (the layer's, from annotation_listing).
base::json::Value annotation_to_json(const doc::Document& document, NodeId layer, std::size_t index,
                                     const doc::Annotation& annotation, std::span<const InspectSection> listing);

}  // namespace sketvane::engine
