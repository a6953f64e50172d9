/*
 * Decides which properties of a layer can be bound to a variable, which scope a property falls
 * under and which variable types it takes. A path is first tried as an entry of a paint, effect or
 * grid list, and otherwise looked up as a plain property in a fixed table. The type check finds
 * the scope of the path and then looks for that scope among those of the type. Whether a path can
 * be bound at all is a separate question, answered from the path alone without the layer or the
 * type.
 */
#include "engine/styles/binding_paths.hpp"

#include <algorithm>
#include <array>

#include "engine/props/node_props.hpp"
#include "engine/support/prop_paths.hpp"

namespace sketvane::engine {

namespace {

using doc::VariableType;

// These ids must be spelt as in the scope lookups below, since a field is matched to a type by
// comparing the text.
constexpr std::array<VariableScope, 5> kColorScopes = {{{"FRAME_FILL", "Frame fill"},
                                                        {"SHAPE_FILL", "Shape fill"},
                                                        {"TEXT_FILL", "Text fill"},
                                                        {"STROKE_COLOR", "Stroke"},
                                                        {"EFFECT_COLOR", "Effects"}}};
// The size is written out, so it must change with the rows: one row too many fails to compile, but
// one too few leaves a blank entry at the end.
constexpr std::array<VariableScope, 13> kNumberScopes = {{{"CORNER_RADIUS", "Corner radius"},
                                                          {"WIDTH_HEIGHT", "Width and height"},
                                                          {"GAP", "Gap and padding"},
                                                          {"OPACITY", "Layer opacity"},
                                                          {"STROKE_FLOAT", "Stroke"},
                                                          {"EFFECT_FLOAT", "Effects"},
                                                          {"FONT_WEIGHT", "Font weight"},
                                                          {"FONT_SIZE", "Font size"},
                                                          {"LINE_HEIGHT", "Line height"},
                                                          {"LETTER_SPACING", "Letter spacing"},
                                                          {"PARAGRAPH_SPACING", "Paragraph spacing"},
                                                          {"PARAGRAPH_INDENT", "Paragraph indent"},
                                                          {"TEXT_CONTENT", "Text content"}}};
// Text content is listed for numbers too, so the characters of a text layer take either type.
constexpr std::array<VariableScope, 3> kStringScopes = {
    {{"TEXT_CONTENT", "Text content"}, {"FONT_FAMILY", "Font family"}, {"FONT_STYLE", "Font style"}}};

// The plain properties that have a scope.
struct PlainScope {
  // Compared whole and with case, so a path matches only when spelt exactly like this.
  std::string_view path;
  std::string_view scope;
};
constexpr auto kPlainScopes = std::to_array<PlainScope>({
    {"width", "WIDTH_HEIGHT"},          {"height", "WIDTH_HEIGHT"},
    {"minWidth", "WIDTH_HEIGHT"},       {"maxWidth", "WIDTH_HEIGHT"},
    {"minHeight", "WIDTH_HEIGHT"},      {"maxHeight", "WIDTH_HEIGHT"},
    {"gap", "GAP"},                     {"rowGap", "GAP"},
    {"columnGap", "GAP"},               {"crossGap", "GAP"},
    {"padding", "GAP"},                 {"paddingTop", "GAP"},
    {"paddingRight", "GAP"},            {"paddingBottom", "GAP"},
    {"paddingLeft", "GAP"},             {"paddingHorizontal", "GAP"},
    {"paddingVertical", "GAP"},         {"opacity", "OPACITY"},
    {"cornerRadius", "CORNER_RADIUS"},  {"topLeftRadius", "CORNER_RADIUS"},
    {"topRightRadius", "CORNER_RADIUS"}, {"bottomLeftRadius", "CORNER_RADIUS"},
    {"bottomRightRadius", "CORNER_RADIUS"}, {"strokeWeight", "STROKE_FLOAT"},
    {"strokeTopWeight", "STROKE_FLOAT"}, {"strokeRightWeight", "STROKE_FLOAT"},
    {"strokeBottomWeight", "STROKE_FLOAT"}, {"strokeLeftWeight", "STROKE_FLOAT"},
    {"fontSize", "FONT_SIZE"},          {"fontWeight", "FONT_WEIGHT"},
    {"lineHeight", "LINE_HEIGHT"},      {"letterSpacing", "LETTER_SPACING"},
    {"paragraphSpacing", "PARAGRAPH_SPACING"}, {"paragraphIndent", "PARAGRAPH_INDENT"},
    {"characters", "TEXT_CONTENT"},     {"fontFamily", "FONT_FAMILY"},
    {"fontStyle", "FONT_STYLE"},
});

// The members of a list entry that a variable can be bound to.
constexpr std::string_view kEffectFields[] = {"color", "offsetX", "offsetY", "radius", "startRadius", "spread"};
constexpr std::string_view kGridFields[] = {"size", "count", "gutter", "offset"};

// The same fill path has a different scope by layer type, which is why the scope lookup needs the
// layer. A layer that isn't in the document counts as a plain shape.
std::string_view fill_scope(const doc::Document& document, NodeId layer) {
  const doc::Node* n = document.node(layer);
  if (!n) return "SHAPE_FILL";
  switch (n->type()) {
    case doc::NodeType::Text: return "TEXT_FILL";
    case doc::NodeType::Frame:
    case doc::NodeType::Component:
    case doc::NodeType::ComponentSet:
    case doc::NodeType::Instance: return "FRAME_FILL";
    default: return "SHAPE_FILL";
  }
}

}  // namespace

std::span<const VariableScope> scopes_for_type(VariableType type) {
  switch (type) {
    case VariableType::Color: return kColorScopes;
    case VariableType::Number: return kNumberScopes;
    case VariableType::String: return kStringScopes;
    // No scope covers booleans, so a boolean variable is refused by every field that has a scope.
    case VariableType::Boolean: return {};
  }
  return {};
}

std::optional<std::string_view> variable_field_scope(const doc::Document& document, NodeId layer,
                                                     std::string_view path) {
  if (const std::optional<PaintPath> list = parse_paint_path(path)) {
    switch (list->list) {
      case ListKind::Fills: return fill_scope(document, layer);
      case ListKind::Strokes: return "STROKE_COLOR";
      // Every effect field but the color counts as a number, including names that are not effect
      // fields; rejecting those is left to the test for bindable fields.
      case ListKind::Effects: return list->field == "color" ? "EFFECT_COLOR" : "EFFECT_FLOAT";
      case ListKind::LayoutGrids: return std::nullopt;
    }
    return std::nullopt;
  }
  const auto it = std::ranges::find(kPlainScopes, path, &PlainScope::path);
  // None means only that the property has no scope, not that it can't be bound.
  if (it == kPlainScopes.end()) return std::nullopt;
  return it->scope;
}

bool field_accepts_variable(const doc::Document& document, NodeId layer, std::string_view path,
                            VariableType type) {
  // Has to come first: this path has no scope, so it would otherwise reach the last line and take
  // every type.
  if (path == "visible") return type == VariableType::Boolean;
  if (const std::optional<std::string_view> scope = variable_field_scope(document, layer, path)) {
    const std::span<const VariableScope> supported = scopes_for_type(type);
    // For characters the scope is TEXT_CONTENT, which numbers and strings list, so both are
    // accepted and a color is refused. For fontWeight a string is refused, as only numbers list
    // FONT_WEIGHT.
    return std::ranges::find(supported, *scope, &VariableScope::id) != supported.end();
  }
  // Grid fields arrive here because they have no scope, and take numbers only.
  const std::optional<PaintPath> list = parse_paint_path(path);
  if (list && list->list == ListKind::LayoutGrids) return type == VariableType::Number;
  // What is left has no scope to test against, so any type passes, even for an unknown path. A
  // true result therefore doesn't show that the field can be bound.
  return true;
}

bool is_bindable_field(std::string_view path) {
  if (const std::optional<PaintPath> list = parse_paint_path(path)) {
    switch (list->list) {
      case ListKind::Fills:
      // A paint is bound through its color or through a path that parses as a stop; its other
      // fields are refused.
      case ListKind::Strokes: return list->field == "color" || parse_stop_path(list->field).has_value();
      case ListKind::Effects:
        return std::ranges::find(kEffectFields, list->field) != std::end(kEffectFields);
      case ListKind::LayoutGrids: return std::ranges::find(kGridFields, list->field) != std::end(kGridFields);
    }
    // A path that parses as a list entry is settled here and never tried as a plain property.
    return false;
  }
  if (path == "visible") return true;
  if (std::ranges::find(kPlainScopes, path, &PlainScope::path) != kPlainScopes.end()) return true;
  // Plain properties outside the scope table can still be bound if they are known node property
  // keys.
  return props::is_node_prop_key(path);
}

}  // namespace sketvane::engine
