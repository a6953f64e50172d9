/*
 * Rewrites stored colours when a document switches colour profile. set_color_profile builds one
 * conversion from the old and new profiles and hands it down through nodes, styles, variable
 * values and document colours. The helpers walk paints, effects, grids, text styles and actions
 * until they reach a Color, which convert overwrites in place. Values that hold no colour, such as
 * image-like paints or variable aliases, fall through untouched. The document's profile field
 * changes last, after the conversions are done.
 */
#include "doc/paint/profile_convert.hpp"

#include <vector>

#include "doc/tree/document.hpp"
#include "doc/prototype/prototype.hpp"

namespace sketvane::doc {

namespace {

using Conversion = std::optional<ColorConversion>;

// The optional is passed on as it is, so the case of an empty conversion is left to convert_color.
void convert(Color& c, const Conversion& conv) { c = ColorConversion::convert_color(conv, c); }

void convert_paints(std::vector<Paint>& paints, const Conversion& conv) {
  for (Paint& p : paints) {
    if (auto* solid = std::get_if<SolidPaint>(&p.kind)) convert(solid->color, conv);
    if (auto* gradient = std::get_if<Gradient>(&p.kind)) {
      for (ColorStop& stop : gradient->stops) convert(stop.color, conv);
    }
  }
}

void convert_effects(std::vector<Effect>& effects, const Conversion& conv) {
  for (Effect& e : effects) {
    if (auto* drop = std::get_if<DropShadow>(&e.kind)) convert(drop->color, conv);
    if (auto* inner = std::get_if<InnerShadow>(&e.kind)) convert(inner->color, conv);
    if (auto* noise = std::get_if<Noise>(&e.kind)) {
      convert(noise->color, conv);
      convert(noise->secondary, conv);
    }
  }
}

void convert_grids(std::vector<LayoutGrid>& grids, const Conversion& conv) {
  for (LayoutGrid& g : grids) convert(g.color, conv);
}

// A text style's fills. The colour of its decoration line keeps its
// numbers: stored documents were written on that understanding.
void convert_text_style(TextStyle& style, const Conversion& conv) {
  // An unset fills stays unset, so a run without its own fills does not gain any here.
  if (style.fills) convert_paints(*style.fills, conv);
}

void convert_value(VariableValue& v, const Conversion& conv) {
  if (auto* color = std::get_if<VariableValue::Color>(&v.value)) convert(color->value, conv);
}

// Only the backdrop of an overlay is converted, at every depth of conditional
// blocks; the colours that set-variable actions and conditions carry keep
// their numbers.
void convert_actions(std::vector<Action>& actions, const Conversion& conv) {
  visit_entries(actions, [&](Action& action) {
    if (auto* overlay = std::get_if<Action::OpenOverlay>(&action.value); overlay && overlay->background) {
      convert(*overlay->background, conv);
    }
  });
}

}  // namespace

void convert_node_colors(Node& node, const Conversion& conv) {
  // Emptiness is asked through the const accessors first, so mut() and rare_mut() run for fills,
  // strokes, grids and interactions just when there is something to convert.
  if (!node.fills.empty()) convert_paints(node.fills.mut(), conv);
  if (!node.strokes.empty()) convert_paints(node.strokes.mut(), conv);
  convert_effects(node.cold_mut().effects, conv);
  if (!node.rare().grids.empty()) convert_grids(node.rare_mut().grids, conv);
  if (auto* page = node.as<NodeKind::Page>()) {
    convert(page->background, conv);
    convert(page->prototype.background, conv);
  }
  if (auto* text = node.as<NodeKind::Text>()) {
    convert_text_style(text->style, conv);
    for (StyleRun& run : text->runs) convert_text_style(run.style, conv);
  }
  if (!node.rare().interactions.empty()) {
    for (Interaction& interaction : node.rare_mut().interactions) convert_actions(interaction.actions, conv);
  }
}

void convert_style_colors(Style& style, const Conversion& conv) {
  std::visit(
      [&](auto& k) {
        using K = std::decay_t<decltype(k)>;
        // if constexpr is needed because the lambda is compiled once per alternative, and k.paints
        // must not be looked up in a type without it. decay_t strips the reference from
        // decltype(k); with it left on, none of the comparisons would match.
        if constexpr (std::is_same_v<K, StyleKind::Paint>) convert_paints(k.paints, conv);
        if constexpr (std::is_same_v<K, StyleKind::Effect>) convert_effects(k.effects, conv);
        if constexpr (std::is_same_v<K, StyleKind::Grid>) convert_grids(k.grids, conv);
        if constexpr (std::is_same_v<K, StyleKind::Text>) convert_text_style(k.style, conv);
      },
      style.kind.value);
}

bool Document::set_color_profile(ColorProfile profile, bool do_convert) {
  if (profile == color_profile) return false;
  if (do_convert) {
    const Conversion conv = profile_conversion(color_profile, profile);
    // The ids are copied out first so that no iterator into nodes_ is held while get_node_mut
    // works on the document.
    std::vector<NodeId> ids;
    ids.reserve(nodes_.size());
    for (const auto& [id, rec] : nodes_) ids.push_back(id);
    for (NodeId id : ids) convert_node_colors(*get_node_mut(id), conv);
    for (Style& style : styles.mut()) convert_style_colors(style, conv);
    for (Variable& variable : variables.variables) {
      for (auto& [mode, value] : variable.values) convert_value(value, conv);
    }
    for (Color& c : document_colors) convert(c, conv);
    // Nothing else is converted: annotation categories are interface
    // labels, not design colours, and keep their numbers.
  }
  // Set on both paths: with do_convert false the same numbers are simply read in the new profile.
  // It must follow the conversion, which takes the old profile from this field.
  color_profile = profile;
  return true;
}

}  // namespace sketvane::doc
