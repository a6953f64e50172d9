#pragma once

// Entries of four lists that command results carry: a layer's dev resources
// (devResource.list, and the list node.get reports), the solid colours in
// use with their counts (paint.documentColors), the pinned properties of an
// annotation (annotation.list) and the layers covering a shape builder
// region ("parts" of shapeBuilder.regions). The commands collect the
// entries; these writers append one object per entry, in list order, to the
// array the command places in its result. Written only.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/json/value.hpp"
#include "doc/paint/color.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine {

// One link of a layer. Exactly one of `index` (a resource of the layer's
// own list, counted from 0) and `from` (the layer it is inherited from) is
// set; the layer's own resources come first.
struct DevResourceEntry {
  std::string name;
  std::string url;
  std::optional<std::uint64_t> index;
  std::optional<NodeId> from;
  friend bool operator==(const DevResourceEntry&, const DevResourceEntry&) = default;
};

// A solid colour and how many uses of it were found; most used first.
struct DocumentColorEntry {
  doc::Color color;
  std::uint64_t count = 0;
  friend bool operator==(const DocumentColorEntry&, const DocumentColorEntry&) = default;
};

// What the layer's inspect listing has for a pinned property.
struct AnnotationPropertyValue {
  std::string value;
  std::optional<std::string> token;
  std::optional<std::string> color;
  friend bool operator==(const AnnotationPropertyValue&, const AnnotationPropertyValue&) = default;
};

// A pinned property of an annotation ("width" labelled "Width", ...) and
// its value, none when the layer has nothing for it.
struct AnnotationPropertyEntry {
  std::string property;
  std::string label;
  std::optional<AnnotationPropertyValue> value;
  friend bool operator==(const AnnotationPropertyEntry&, const AnnotationPropertyEntry&) = default;
};

// A layer area covering a shape builder region: its stroke's outlined area
// (stroke) or its fill.
struct RegionPart {
  NodeId id = 0;
  bool stroke = false;
  friend bool operator==(const RegionPart&, const RegionPart&) = default;
};

// {"name", "url", "index"?, "from"?}.
void dev_resource_entries_to_value(std::span<const DevResourceEntry> entries, base::json::Array& out);
// {"color": "RRGGBB", "count"} for each of the first `limit` entries. The
// colour is six upper-case hex digits without "#" or alpha: each channel
// not finite counts as 0, is clamped to 0..1, times 255, rounded half away
// from zero.
void document_color_entries_to_value(std::span<const DocumentColorEntry> entries, std::uint64_t limit,
                                     base::json::Array& out);
// {"property", "label", "value" (null without a value), "token"?, "color"?}.
void annotation_property_entries_to_value(std::span<const AnnotationPropertyEntry> entries,
                                          base::json::Array& out);
// {"id", "stroke"}, both always written.
base::json::Value region_part_to_value_in_engine(const RegionPart& part);

}  // namespace sketvane::engine
