#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "base/span_equal.hpp"
#include "doc/tree/node_id.hpp"

namespace sketvane::doc {

// Component property definitions, one variant per property type.
struct BooleanProp {
  bool default_value = false;
  friend bool operator==(const BooleanProp&, const BooleanProp&) = default;
};
struct TextProp {
  std::string default_value{};
  friend bool operator==(const TextProp&, const TextProp&) = default;
};
// A swappable nested instance: its default component and the components or
// sets offered first.
struct InstanceSwapProp {
  NodeId default_value = 0;
  std::vector<NodeId> preferred{};
  friend bool operator==(const InstanceSwapProp&, const InstanceSwapProp&) = default;
};
// A variant property: its values in order and the default value.
struct VariantProp {
  std::vector<std::string> options{};
  std::string default_value{};
  friend bool operator==(const VariantProp&, const VariantProp&) = default;
};
// A slot whose content instances may replace.
struct SlotProp {
  std::vector<NodeId> preferred{};
  friend bool operator==(const SlotProp&, const SlotProp&) = default;
};

// One property definition of a main component.
using PropDef = std::variant<BooleanProp, TextProp, InstanceSwapProp, VariantProp, SlotProp>;

// The links of a layer to shared styles, by style id.
struct StyleRefs {
  std::optional<std::string> fill{};
  std::optional<std::string> stroke{};
  std::optional<std::string> effect{};
  std::optional<std::string> grid{};
  std::optional<std::string> text{};

  friend bool operator==(const StyleRefs&, const StyleRefs&) = default;
};

// The size of an exported image: a factor on the layer's size, or the
// exported width or height.
struct ExportByScale {
  double value = 1;
  friend bool operator==(const ExportByScale&, const ExportByScale&) = default;
};
struct ExportByWidth {
  double value = 0;
  friend bool operator==(const ExportByWidth&, const ExportByWidth&) = default;
};
struct ExportByHeight {
  double value = 0;
  friend bool operator==(const ExportByHeight&, const ExportByHeight&) = default;
};
using ExportSize = std::variant<ExportByScale, ExportByWidth, ExportByHeight>;

enum class ExportFormat : std::uint8_t { Png, Jpg, Svg, Pdf, Webp };

// Print options of PDF exports.
struct PrintSettings {
  double bleed = 0;
  bool crop_marks = false;
  bool bleed_marks = false;
  bool cmyk = false;

  friend bool operator==(const PrintSettings&, const PrintSettings&) = default;
};

// One export of a layer.
struct ExportSetting {
  ExportSize size = ExportByScale{1};
  std::string suffix{};
  ExportFormat format = ExportFormat::Png;
  PrintSettings print{};
  bool contents_only = true;
  bool include_bounding_box = false;
  bool svg_outline_text = true;
  bool svg_id_attribute = false;
  bool svg_simplify_stroke = true;

  friend bool operator==(const ExportSetting&, const ExportSetting&) = default;
};

// A dev-mode note on a layer, pinned properties, or both.
struct Annotation {
  std::string label{};
  // Property names such as "width", "fill" or "strokeWeight".
  std::vector<std::string> properties{};
  // An annotation-category id of the document; none when uncategorised.
  std::optional<std::string> category{};

  friend bool operator==(const Annotation&, const Annotation&) = default;
};

// The link of a component to a code component.
struct CodeLink {
  // react, leptos, swiftui or compose.
  std::string language{};
  std::string import_path{};
  std::string name{};
  // The snippet for an instance; "{prop}" stands for a property's value.
  std::string template_text{};

  friend bool operator==(const CodeLink&, const CodeLink&) = default;
};

// A link for developers on a layer.
struct DevResource {
  std::string name{};
  std::string url{};

  friend bool operator==(const DevResource&, const DevResource&) = default;
};

// Equalities that the node record's comparison calls by name. Lists compare
// their lengths first, then element by element.
inline bool exports_eq(std::span<const ExportSetting> a, std::span<const ExportSetting> b) {
  return base::spans_equal(a, b);
}
inline bool style_refs_eq(const StyleRefs& a, const StyleRefs& b) { return a == b; }
inline bool code_links_eq(std::span<const CodeLink> a, std::span<const CodeLink> b) {
  return base::spans_equal(a, b);
}
inline bool text_pairs_eq(std::span<const DevResource> a, std::span<const DevResource> b) {
  return base::spans_equal(a, b);
}

}  // namespace sketvane::doc
