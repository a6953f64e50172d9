/*
 * Builds a themed component library inside a document and, on request, pages of screens that use
 * it through instances. The tokens come first, then icons, Button, Input, Badge, Card and Nav,
 * because later sets place instances of earlier ones by node id. A set is described by a plan of
 * axes; build_set turns the plan into one variant per combination and calls a lambda to fill it.
 * The screens step then picks variants by property value, creates instances of them and edits
 * nested layers that it finds by name. Errors travel up through std::expected, and layers added
 * before a failure stay in the document.
 */
#include "synthetic_ds.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/utf8.hpp"
#include "doc/tree/tree.hpp"
#include "doc/text/text_edit.hpp"
#include "engine/components/instance_sync.hpp"
#include "engine/components/variants.hpp"
#include "engine/core/default_document.hpp"
#include "engine/generate/synthetic_document.hpp"

namespace sketvane::cli::synthetic_ds {

namespace {

using doc::NodeKind;
using doc::NodeType;
using Props = std::map<std::string, doc::PropDef, std::less<>>;

// Unpacks 0xRRGGBB into channels from 0 to 1 with alpha 1. For 0x0D99FF the bytes are 13, 153 and
// 255, so the result is about 0.05, 0.6 and 1. Bits above the lowest 24 are masked off.
doc::Color rgb(std::uint32_t hex) {
  return {static_cast<float>((hex >> 16) & 0xFF) / 255.0f, static_cast<float>((hex >> 8) & 0xFF) / 255.0f,
          static_cast<float>(hex & 0xFF) / 255.0f, 1.0f};
}

// One row becomes one colour variable, with light and dark as the 0xRRGGBB values for the two
// modes.
struct ThemeColour {
  std::string_view name;
  std::uint32_t light;
  std::uint32_t dark;
};
// Layers refer to these rows by name through ds_id, so renaming a row means renaming its bindings
// as well. The Badge set goes further and uses its type names "Success", "Warning" and "Danger"
// directly as variable names.
constexpr std::array<ThemeColour, 9> kThemeColours{{
    {"Surface", 0xFFFFFF, 0x1E1E1E},
    {"On surface", 0x1E1E1E, 0xF5F5F5},
    {"Primary", 0x0D99FF, 0x4DB5FF},
    {"On primary", 0xFFFFFF, 0x0B1A26},
    {"Border", 0xD9D9D9, 0x444444},
    {"Danger", 0xF24822, 0xFF7A5C},
    {"Success", 0x14AE5C, 0x3DD68C},
    {"Warning", 0xFFA629, 0xFFC470},
    {"Icon", 0x333333, 0xE6E6E6},
}};

struct PaintStyle {
  std::string_view name;
  std::uint32_t colour;
};
// The name goes unchanged into the style id, so "Text/Secondary" becomes
// "ds:paint:Text/Secondary", a string that the Card and Input code writes out in full.
constexpr std::array<PaintStyle, 4> kPaintStyles{{
    {"Brand/Primary", 0x0D99FF},
    {"Brand/Accent", 0x9747FF},
    {"Text/Primary", 0x1E1E1E},
    {"Text/Secondary", 0x757575},
}};

struct TextStyleRow {
  std::string_view name;
  std::string_view font_style;
  double size;
};
// Text layers select a row by its id, such as "ds:text:Label/S". Unlike variable ids, these keep
// their capitals and slashes.
constexpr std::array<TextStyleRow, 6> kTextStyles{{
    {"Heading/L", "Bold", 24},
    {"Heading/M", "Bold", 18},
    {"Body/M", "Regular", 14},
    {"Label/S", "Medium", 11},
    {"Label/M", "Medium", 13},
    {"Label/L", "Medium", 15},
}};

// Variables, the mode override on dark variants and the returned SyntheticDesignSystem all carry
// these ids, and they must agree for a mode to select a value.
constexpr std::string_view kCollection = "ds:theme";
constexpr std::string_view kLight = "ds:light";
constexpr std::string_view kDark = "ds:dark";

// Both values are keyed by mode id within the one collection. The caller must give values that fit
// the type, as nothing here compares them.
doc::Variable make_theme_variable(std::string_view name, doc::VariableType type, doc::VariableValue light,
                                  doc::VariableValue dark) {
  doc::Variable v;
  v.id = ds_id(name);
  v.name = std::string(name);
  v.collection = std::string(kCollection);
  v.resolved_type = type;
  v.values.emplace(std::string(kLight), std::move(light));
  v.values.emplace(std::string(kDark), std::move(dark));
  return v;
}

// The layer through the edit access, when it exists.
template <class F>
void edit(doc::Document& document, NodeId id, F&& write) {
  // An unknown id skips the write without an error, so callers that need the layer check the
  // result of creating it first.
  if (doc::Node* n = document.get_node_mut(id)) std::forward<F>(write)(*n);
}

// Drops whatever fills the layer came with, so that it paints no background of its own.
void empty_fills(doc::Document& document, NodeId id) {
  edit(document, id, [](doc::Node& n) { n.fills = {}; });
}

// One solid #D9D9D9 stroke in place of the layer's strokes.
void grey_stroke(doc::Document& document, NodeId id) {
  // The literal equals the light value of "Border". Callers go on to bind "stroke" to a theme
  // variable, which needs a stroke to apply to.
  edit(document, id, [](doc::Node& n) { n.strokes = {doc::solid_paint(rgb(0xD9D9D9))}; });
}

std::expected<NodeId, doc::DocError> add_layer(doc::Document& document, NodeId parent, NodeKind kind,
                                               std::string_view name, double x, double y, double w, double h) {
  return doc::insert_new_node(document, parent, std::move(kind), name, x, y, w, h);
}

NodeKind text_kind(std::string_view characters) {
  NodeKind::Text text;
  text.characters = std::string(characters);
  return NodeKind{std::move(text)};
}

// ---- variant sets

struct VariantAxis {
  std::string_view name;
  std::vector<std::string_view> values;
};
using Combination = std::vector<std::pair<std::string_view, std::string_view>>;

// Builds the Cartesian product with the first axis changing slowest. Size {Small, Medium} and
// Theme {Light, Dark} give Small/Light, Small/Dark, Medium/Light, Medium/Dark. The first entry
// therefore holds the first value of every axis, and that is the variant used elsewhere as a set's
// default.
std::vector<Combination> variant_combinations(const std::vector<VariantAxis>& axes) {
  // The start is one empty combination, not an empty list: each axis extends what is already
  // there, so an empty list would stay empty. For the same reason an axis without values leaves no
  // combinations at all.
  std::vector<Combination> out{{}};
  for (const VariantAxis& axis : axes) {
    std::vector<Combination> next;
    next.reserve(out.size() * axis.values.size());
    for (const Combination& c : out)
      for (std::string_view value : axis.values) {
        Combination more = c;
        more.emplace_back(axis.name, value);
        next.push_back(std::move(more));
      }
    out = std::move(next);
  }
  return out;
}

// "Name=value" for each axis in order; joined with ", " they name the
// variant.
std::vector<std::string> variant_name_parts(const Combination& c) {
  std::vector<std::string> out;
  out.reserve(c.size());
  for (const auto& [name, value] : c) out.push_back(fmt::format("{}={}", name, value));
  return out;
}

// Gives an empty view when the set has no such axis, so a comparison with a named value is simply
// false and the caller takes its fallback branch.
std::string_view combo_value(const Combination& c, std::string_view name) {
  for (const auto& [n, v] : c)
    if (n == name) return v;
  return {};
}

// Keeps the leading values, so a count of 2 from Small, Medium, Large gives Small and Medium. The
// minimum stops resize from growing the list with empty names when the count is larger than the
// list.
std::vector<std::string_view> first_values(std::initializer_list<std::string_view> all, std::uint64_t count) {
  std::vector<std::string_view> out(all);
  out.resize(std::min<std::size_t>(out.size(), static_cast<std::size_t>(count)));
  return out;
}

// The names and axis values are views, so the strings behind them must outlive the plan; the plans
// here use literals.
struct SetPlan {
  std::string_view name;
  double y = 0;
  std::vector<VariantAxis> axes;
  // Variants per row of the grid. It must not be zero, because build_set divides by it, and the
  // code that places the next set below has to use the same number.
  std::uint64_t columns = 12;
  Props props;
};

// The variant count is returned with the id because the caller needs it to work out how many rows
// the set takes up.
struct BuiltSet {
  NodeId id = 0;
  std::uint64_t variants = 0;
};

// The set with one variant per combination, each filled by `content`
// (variant id, its combination), which may fail.
template <class Content>
std::expected<BuiltSet, doc::DocError> build_set(doc::Document& document, NodeId page, const SetPlan& plan,
                                                 Content&& content) {
  // The 100 by 100 size is provisional; the real one is written at the end, once the extent of the
  // grid is known.
  auto set = add_layer(document, page,
                       NodeKind{NodeKind::ComponentSet{.description = fmt::format("Synthetic {} component set", plan.name)}},
                       plan.name, 0, plan.y, 100, 100);
  if (!set) return std::unexpected(set.error());
  empty_fills(document, *set);
  const std::vector<Combination> combinations = variant_combinations(plan.axes);
  double width = 0, height = 0;
  for (std::size_t k = 0; k < combinations.size(); ++k) {
    const Combination& c = combinations[k];
    // Cells are 220 wide and 160 high, starting 20 in from the corner. With 12 columns, variant 13
    // is in column 1 of row 1, at x 240 and y 180.
    const double x = 20 + 220 * static_cast<double>(k % plan.columns);
    const double y = 20 + 160 * static_cast<double>(k / plan.columns);
    const std::string name = fmt::format("{}", fmt::join(variant_name_parts(c), ", "));
    auto variant = add_layer(document, *set, NodeKind{NodeKind::Component{}}, name, x, y, 100, 40);
    if (!variant) return std::unexpected(variant.error());
    // Overriding the mode on the variant lets light and dark variants share the same variable
    // bindings. A Light variant gets no override, so it does not pin a mode and can follow the one
    // set around it.
    if (combo_value(c, "Theme") == "Dark")
      edit(document, *variant, [](doc::Node& n) {
        n.rare_mut().var_modes.insert_or_assign(std::string(kCollection), std::string(kDark));
      });
    if (auto filled = content(*variant, c); !filled) return std::unexpected(filled.error());
    // The property definitions go on every variant, each with its own copy, and not on the set.
    edit(document, *variant, [&](doc::Node& n) {
      if (auto* component = n.as<NodeKind::Component>()) component->props = plan.props;
    });
    // Tracks the far edge of the cells, not of the layers in them. Eighteen variants in 12 columns
    // end at x 2440 and y 180, which makes the set 2660 by 340.
    width = std::max(width, x + 220);
    height = std::max(height, y + 160);
  }
  edit(document, *set, [&](doc::Node& n) {
    n.width = width;
    n.height = height;
  });
  return BuiltSet{*set, combinations.size()};
}

// Returns 0 for a missing layer as well as for one without children, and callers treat 0 as no
// layer.
NodeId first_child(const doc::Document& document, NodeId id) {
  const doc::Node* n = document.node(id);
  return n && !n->children.empty() ? n->children[0] : 0;
}

// The first variant of the set whose name holds "Type=Secondary" or
// "Type=Ghost".
std::optional<NodeId> find_secondary_variant(const doc::Document& document, NodeId set) {
  const doc::Node* n = document.node(set);
  if (!n) return std::nullopt;
  // The match relies on the "Name=value" form that build_set gives to variant names. When the set
  // was built with the Primary type alone nothing matches, and design_system uses the default
  // button instead.
  for (NodeId child : n->children) {
    const doc::Node* c = document.node(child);
    if (c && (c->name.find("Type=Secondary") != std::string::npos || c->name.find("Type=Ghost") != std::string::npos))
      return child;
  }
  return std::nullopt;
}

// At most four icons are offered as preferred choices in the icon properties. The minimum keeps
// the end iterator inside the list when there are only two or three icons.
std::vector<NodeId> first_icons(const std::vector<NodeId>& icons) {
  return {icons.begin(), icons.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(4, icons.size()))};
}

// The 16 entries match the "% 16" and "/ 16" in the icon loop, so changing the length means
// changing those too.
constexpr std::array<std::string_view, 16> kGlyphs{"Arrow", "Check", "Close", "Plus", "Minus", "Search",
                                                   "Home",  "User",  "Bell",  "Star", "Heart", "Gear",
                                                   "Mail",  "Lock",  "Pin",   "Clock"};

// Counts the rows that a grid fills, including a part-filled last one; b must be above zero. For
// example, 72 Button variants in 12 columns take 6 rows, so Input starts 6 * 160 + 120 = 1080
// below Button.
std::uint64_t ceil_div(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

}  // namespace

// Turns a display name into a variable id, so "On surface" becomes "ds:on-surface". Definitions
// and bindings both go through this function, which is what keeps them matched.
std::string ds_id(std::string_view name) {
  std::string out = "ds:" + base::utf8::to_lower(name);
  std::replace(out.begin() + 3, out.end(), ' ', '-');
  return out;
}

// Must run before any text layer is added, because add_text_layer looks up its style in the
// document. Entries are appended without a search for existing ids, so a second call on the same
// document would add the same ids again.
void add_design_tokens(doc::Document& document) {
  document.variables.collections.mut().push_back(doc::Collection{
      .id = std::string(kCollection),
      .name = "Theme",
      .modes = {{std::string(kLight), "Light"}, {std::string(kDark), "Dark"}},
  });
  for (const ThemeColour& c : kThemeColours)
    document.variables.variables.push_back(make_theme_variable(c.name, doc::VariableType::Color,
                                                               {doc::VariableValue::Color{rgb(c.light)}},
                                                               {doc::VariableValue::Color{rgb(c.dark)}}));
  // The radius differs between the modes, 6 in light and 8 in dark, so switching theme changes
  // geometry as well as colour.
  document.variables.variables.push_back(make_theme_variable(
      "Radius", doc::VariableType::Number, {doc::VariableValue::Number{6}}, {doc::VariableValue::Number{8}}));
  auto& styles = document.styles.mut();
  for (const PaintStyle& p : kPaintStyles)
    styles.push_back(doc::Style{.id = fmt::format("ds:paint:{}", p.name),
                                .name = std::string(p.name),
                                .kind = {doc::StyleKind::Paint{{doc::solid_paint(rgb(p.colour))}}}});
  // Only the font style and size are set here; the other text settings keep the defaults of
  // doc::TextStyle.
  for (const TextStyleRow& t : kTextStyles) {
    doc::TextStyle style;
    style.font_style = std::string(t.font_style);
    style.font_size = t.size;
    styles.push_back(doc::Style{.id = fmt::format("ds:text:{}", t.name),
                                .name = std::string(t.name),
                                .kind = {doc::StyleKind::Text{std::move(style)}}});
  }
}

// Hugging on both axes makes the layer's size follow its children, so the width and height given
// at insertion are only a starting point. The same padding is used on all four sides.
void set_auto_layout(doc::Document& document, NodeId layer, doc::LayoutMode mode, double gap, double padding) {
  edit(document, layer, [&](doc::Node& n) {
    n.layout = doc::AutoLayout{.mode = mode,
                               .cross_align = doc::CrossAlign::Center,
                               .gap = gap,
                               .cross_gap = 10,
                               .padding = {padding, padding, padding, padding}};
    n.child_layout.update([](doc::ChildLayout& c) { c.sizing_h = c.sizing_v = doc::Sizing::Hug; });
  });
}

// Applies the style twice over: its values are copied into the text and its id is recorded as a
// reference. Without the copy, the characters would carry the reference but keep their initial
// font settings.
std::expected<NodeId, doc::DocError> add_text_layer(doc::Document& document, NodeId parent,
                                                    std::string_view characters, std::string_view name,
                                                    std::string_view style_id) {
  auto id = add_layer(document, parent, text_kind(characters), name, 0, 0, 60, 16);
  if (!id) return id;
  const doc::TextStyle* style = nullptr;
  for (const doc::Style& s : document.styles)
    if (s.id == style_id) {
      if (const auto* text = std::get_if<doc::StyleKind::Text>(&s.kind.value)) style = &text->style;
      // Stops at the first style with this id, even if it is not a text style; in that case there
      // are no values to copy.
      break;
    }
  // The pointer leads into the document's own style list, so the values are copied out before the
  // document is opened for editing.
  const std::optional<doc::TextStyle> copied = style ? std::optional(*style) : std::nullopt;
  edit(document, *id, [&](doc::Node& n) {
    if (copied)
      if (auto* text = n.as<NodeKind::Text>()) text->style = *copied;
    // The reference is recorded even when the lookup found no style, so a misspelt id shows up as
    // a reference without matching text settings.
    n.rare_mut().styles.text = std::string(style_id);
    n.child_layout.update([](doc::ChildLayout& c) { c.sizing_h = c.sizing_v = doc::Sizing::Hug; });
  });
  return id;
}

// Takes the display name, not the id. Binding the same field again replaces the earlier variable,
// and the name is not checked against the existing variables.
void bind_to_variable(doc::Document& document, NodeId layer, std::string_view field, std::string_view variable) {
  edit(document, layer, [&](doc::Node& n) { n.rare_mut().bound.insert_or_assign(std::string(field), ds_id(variable)); });
}

// Links a field of an inner layer to a component property. The property string must equal a key in
// the props of the set's plan, such as "Show icon"; the match is not checked here.
void set_prop_ref(doc::Document& document, NodeId layer, std::string_view field, std::string_view property) {
  edit(document, layer,
       [&](doc::Node& n) { n.rare_mut().prop_refs.insert_or_assign(std::string(field), std::string(property)); });
}

// Gives the instance a role name in place of the one it was created with. Later code finds nested
// layers by these names, for example "Footer button" and then "Icon", so a rename here must be
// repeated in the paths used by screens.
std::expected<NodeId, doc::DocError> add_named_instance(doc::Document& document, NodeId component, NodeId parent,
                                                        std::string_view name, bool exposed) {
  auto id = engine::create_instance(document, component, parent, 0, 0);
  if (!id) return id;
  edit(document, *id, [&](doc::Node& n) {
    n.name = std::string(name);
    // Renaming departs from the component, so it is recorded as an override along with the write.
    n.rare_mut().overrides.insert("name");
    n.exposed = exposed;
  });
  return id;
}

namespace {

using Done = std::expected<void, doc::DocError>;
// Content callbacks return Done while the calls inside them return ids, so the error has to be
// wrapped again in the other type.
Done failed(const doc::DocError& e) { return std::unexpected(e); }

// What a Card variant is made of besides its own layers.
struct CardRefs {
  // Both ids must name existing components before the Card set is built, which is why Button and
  // Badge come first.
  NodeId badge_default = 0;
  NodeId button_default = 0;
  Props props;
};

// The Card set: a vertical card of a title, a body text, an "Actions" slot
// holding a Badge and a footer Button, outlined for the "Outlined" type.
std::expected<BuiltSet, doc::DocError> build_card_set(doc::Document& document, NodeId page, double y,
                                                      std::vector<VariantAxis> axes, const CardRefs& refs) {
  using doc::LayoutMode;
  // design_system divides the Card variant count by this same 6 when it places Nav, so the two
  // numbers must change together.
  const SetPlan plan{.name = "Card", .y = y, .axes = std::move(axes), .columns = 6, .props = refs.props};
  return build_set(document, page, plan, [&](NodeId v, const Combination& c) -> Done {
    set_auto_layout(document, v, LayoutMode::Vertical, 8, 12);
    bind_to_variable(document, v, "fill", "Surface");
    bind_to_variable(document, v, "cornerRadius", "Radius");
    if (combo_value(c, "Type") == "Outlined") {
      grey_stroke(document, v);
      bind_to_variable(document, v, "stroke", "Border");
    }
    // Only the Small size takes the lesser heading; Medium and Large share "Heading/L".
    auto title = add_text_layer(document, v, "Card title", "Title",
                                combo_value(c, "Size") == "Small" ? "ds:text:Heading/M" : "ds:text:Heading/L");
    if (!title) return failed(title.error());
    set_prop_ref(document, *title, "characters", "Title");
    bind_to_variable(document, *title, "fill", "On surface");
    auto body = add_text_layer(document, v, "Supporting text", "Body", "ds:text:Body/M");
    if (!body) return failed(body.error());
    set_prop_ref(document, *body, "characters", "Body");
    edit(document, *body, [](doc::Node& n) { n.rare_mut().styles.fill = "ds:paint:Text/Secondary"; });
    auto actions = add_layer(document, v, NodeKind{NodeKind::Frame{}}, "Actions", 0, 0, 120, 24);
    if (!actions) return failed(actions.error());
    set_auto_layout(document, *actions, LayoutMode::Horizontal, 4, 0);
    empty_fills(document, *actions);
    // The Badge goes into the frame as the slot's starting content. The frame itself, not the
    // Badge, carries the "slot" reference.
    if (auto b = add_named_instance(document, refs.badge_default, *actions, "Badge", false); !b)
      return failed(b.error());
    set_prop_ref(document, *actions, "slot", "Actions");
    if (auto f = add_named_instance(document, refs.button_default, v, "Footer button", true); !f)
      return failed(f.error());
    return {};
  });
}

// What a Nav variant is made of besides its own layout.
struct NavRefs {
  std::vector<NodeId> icons;
  NodeId secondary = 0;
  NodeId card_default = 0;
  Props props;
};

// The Nav set: a logo icon, three secondary Buttons and a profile Card,
// across for the "Top" type and down for "Side".
std::expected<BuiltSet, doc::DocError> build_nav_set(doc::Document& document, NodeId page, double y,
                                                     std::vector<VariantAxis> axes, const NavRefs& refs) {
  using doc::LayoutMode;
  const SetPlan plan{.name = "Nav", .y = y, .axes = std::move(axes), .columns = 2, .props = refs.props};
  // Takes the third icon where there is one. With only two icons, 2 % 2 wraps to the first, and an
  // empty list gives 0 instead of dividing by zero.
  const NodeId logo_icon = refs.icons.empty() ? NodeId{0} : refs.icons[2 % refs.icons.size()];
  return build_set(document, page, plan, [&](NodeId v, const Combination& c) -> Done {
    // Any type other than "Side" is laid out across, so "Top" is the default branch.
    set_auto_layout(document, v, combo_value(c, "Type") == "Side" ? LayoutMode::Vertical : LayoutMode::Horizontal, 8,
                    8);
    bind_to_variable(document, v, "fill", "Surface");
    if (auto logo = add_named_instance(document, logo_icon, v, "Logo", false); !logo) return failed(logo.error());
    // Produces "Item 1" to "Item 3". Screens later look up "Item 2" by that exact name.
    for (int i = 1; i <= 3; ++i)
      if (auto item = add_named_instance(document, refs.secondary, v, fmt::format("Item {}", i), false); !item)
        return failed(item.error());
    auto profile = add_named_instance(document, refs.card_default, v, "Profile", true);
    if (!profile) return failed(profile.error());
    set_prop_ref(document, *profile, "visible", "Show profile");
    return {};
  });
}

}  // namespace

// Adds everything to the given page and returns the ids that screens needs. Sets are stacked
// downwards, each start computed from the rows of the set above, so the build order also fixes the
// vertical layout.
std::expected<SyntheticDesignSystem, doc::DocError> design_system(doc::Document& document, NodeId page,
                                                                  const SyntheticOptions& options) {
  using doc::LayoutMode;
  // At least two icons are needed because Button uses icon 0 and Input uses icon 1 without a
  // bounds check.
  const std::uint64_t icon_count = std::max<std::uint64_t>(options.icons, 2);
  // Each axis keeps at least one value, since an empty axis would leave its set without variants.
  // At the upper limits Button has 3 * 4 * 3 * 2 = 72 variants.
  const std::uint64_t sizes = std::clamp<std::uint64_t>(options.sizes, 1, 3);
  const std::uint64_t states = std::clamp<std::uint64_t>(options.states, 1, 4);
  const std::uint64_t types = std::clamp<std::uint64_t>(options.types, 1, 3);
  const std::uint64_t input_types = std::min<std::uint64_t>(types, 2);
  // Starts from the raw option, not the clamped one, so 0 gives one badge type, 1 gives two, and 3
  // or more gives all four.
  const std::uint64_t badge_types = std::min<std::uint64_t>(options.types, 3) + 1;
  const std::uint64_t themes = std::clamp<std::uint64_t>(options.themes, 1, 2);
  const auto theme = first_values({"Light", "Dark"}, themes);
  const auto size = first_values({"Small", "Medium", "Large"}, sizes);

  add_design_tokens(document);
  SyntheticDesignSystem ds{.collection = std::string(kCollection),
                           .light_mode = std::string(kLight),
                           .dark_mode = std::string(kDark)};
  ds.icons.reserve(static_cast<std::size_t>(icon_count));
  // Places 16 icons per row, 40 apart. Icon 17 takes glyph 1 and number 2, so it is called
  // "Icon/Check 2" and stands at x 40, y 40.
  for (std::uint64_t i = 0; i < icon_count; ++i) {
    auto icon = add_layer(document, page, NodeKind{NodeKind::Component{}},
                          fmt::format("Icon/{} {}", kGlyphs[i % 16], i / 16 + 1), static_cast<double>(i % 16) * 40,
                          static_cast<double>(i / 16) * 40, 24, 24);
    if (!icon) return std::unexpected(icon.error());
    empty_fills(document, *icon);
    // Shapes alternate, with ellipses at odd indices. The 16 by 16 glyph at offset 4 is centred in
    // the 24 by 24 icon. Every icon names this layer "Glyph", so a path to it still works after
    // one icon is swapped for another.
    auto glyph = add_layer(document, *icon, i % 2 ? NodeKind{NodeKind::Ellipse{}} : NodeKind{NodeKind::Rectangle{}},
                           "Glyph", 4, 4, 16, 16);
    if (!glyph) return std::unexpected(glyph.error());
    bind_to_variable(document, *glyph, "fill", "Icon");
    ds.icons.push_back(*icon);
  }
  const std::vector<NodeId> preferred = first_icons(ds.icons);

  // Button.
  SetPlan button{
      .name = "Button",
      .y = 80 + 40 * static_cast<double>(ceil_div(icon_count, 16)),
      .axes = {{"Size", size},
               {"State", first_values({"Default", "Hover", "Pressed", "Disabled"}, states)},
               {"Type", first_values({"Primary", "Secondary", "Ghost"}, types)},
               {"Theme", theme}},
      .props = {{"Label", doc::TextProp{"Button"}},
                {"Show icon", doc::BooleanProp{true}},
                {"Icon", doc::InstanceSwapProp{ds.icons[0], preferred}}},
  };
  // Fills one Button variant. Size sets the padding and label style, Type the background and
  // stroke, and State matters only when it is "Disabled"; Theme is left to build_set.
  auto built_button = build_set(document, page, button, [&](NodeId v, const Combination& c) -> Done {
    const std::string_view sz = combo_value(c, "Size"), type = combo_value(c, "Type");
    set_auto_layout(document, v, LayoutMode::Horizontal, 6, sz == "Small" ? 6 : sz == "Large" ? 14 : 10);
    if (type == "Secondary") {
      bind_to_variable(document, v, "fill", "Surface");
      grey_stroke(document, v);
      bind_to_variable(document, v, "stroke", "Border");
    } else if (type == "Primary" || type.empty()) {
      bind_to_variable(document, v, "fill", "Primary");
    } else {
      // Reached by "Ghost", which has neither a fill nor a stroke.
      empty_fills(document, v);
    }
    bind_to_variable(document, v, "cornerRadius", "Radius");
    if (combo_value(c, "State") == "Disabled") edit(document, v, [](doc::Node& n) { n.opacity = 0.5f; });
    auto icon = add_named_instance(document, ds.icons[0], v, "Icon", true);
    if (!icon) return failed(icon.error());
    // The two references below steer the same nested icon: one property shows or hides it, the
    // other chooses its component.
    set_prop_ref(document, *icon, "visible", "Show icon");
    set_prop_ref(document, *icon, "mainComponent", "Icon");
    auto label = add_text_layer(document, v, "Button", "Label",
                                sz == "Small" ? "ds:text:Label/S" : sz == "Large" ? "ds:text:Label/L" : "ds:text:Label/M");
    if (!label) return failed(label.error());
    set_prop_ref(document, *label, "characters", "Label");
    // Only the Primary type has the strong background that needs the "On primary" colour; the
    // others sit on a plain surface or on none.
    bind_to_variable(document, *label, "fill", type == "Primary" ? "On primary" : "On surface");
    return {};
  });
  if (!built_button) return std::unexpected(built_button.error());
  ds.button = built_button->id;
  // With the axes in this order, the first variant is Small, Default, Primary, Light. Card uses it
  // as its footer button.
  const NodeId button_default = first_child(document, ds.button);
  const NodeId secondary = find_secondary_variant(document, ds.button).value_or(button_default);

  // Input.
  SetPlan input{
      .name = "Input",
      .y = button.y + 160 * static_cast<double>(ceil_div(built_button->variants, 12)) + 120,
      .axes = {{"Size", size},
               {"State", first_values({"Default", "Focus", "Error", "Disabled"}, states)},
               {"Type", first_values({"Text", "Search"}, input_types)},
               {"Theme", theme}},
      .props = {{"Label", doc::TextProp{"Label"}},
                {"Placeholder", doc::TextProp{"Placeholder"}},
                {"Show leading icon", doc::BooleanProp{true}},
                {"Leading icon", doc::InstanceSwapProp{ds.icons[1], preferred}}},
  };
  // An Input variant is a label above a bordered "Field" frame. The outer layer has no fill, so
  // the background, stroke and radius belong to the inner frame.
  auto built_input = build_set(document, page, input, [&](NodeId v, const Combination& c) -> Done {
    const std::string_view state = combo_value(c, "State");
    set_auto_layout(document, v, LayoutMode::Vertical, 4, 0);
    empty_fills(document, v);
    auto label = add_text_layer(document, v, "Label", "Label", "ds:text:Label/S");
    if (!label) return failed(label.error());
    set_prop_ref(document, *label, "characters", "Label");
    edit(document, *label, [](doc::Node& n) { n.rare_mut().styles.fill = "ds:paint:Text/Secondary"; });
    auto field = add_layer(document, v, NodeKind{NodeKind::Frame{}}, "Field", 0, 0, 160, 32);
    if (!field) return failed(field.error());
    set_auto_layout(document, *field, LayoutMode::Horizontal, 6, 8);
    bind_to_variable(document, *field, "fill", "Surface");
    grey_stroke(document, *field);
    // The state shows in the stroke colour: "Focus" takes "Primary" and "Error" takes "Danger".
    // "Default" and "Disabled" both use "Border", and "Disabled" is told apart by opacity further
    // down.
    bind_to_variable(document, *field, "stroke", state == "Focus" ? "Primary" : state == "Error" ? "Danger" : "Border");
    bind_to_variable(document, *field, "cornerRadius", "Radius");
    auto icon = add_named_instance(document, ds.icons[1], *field, "Leading icon", false);
    if (!icon) return failed(icon.error());
    set_prop_ref(document, *icon, "visible", "Show leading icon");
    set_prop_ref(document, *icon, "mainComponent", "Leading icon");
    // The layer is called "Value" but shows the "Placeholder" property. Screens replace the text
    // by looking for the layer name, not the property name.
    auto value = add_text_layer(document, *field, "Placeholder", "Value", "ds:text:Body/M");
    if (!value) return failed(value.error());
    set_prop_ref(document, *value, "characters", "Placeholder");
    bind_to_variable(document, *value, "fill", "On surface");
    if (state == "Disabled") edit(document, v, [](doc::Node& n) { n.opacity = 0.5f; });
    return {};
  });
  if (!built_input) return std::unexpected(built_input.error());
  ds.input = built_input->id;

  // Badge.
  SetPlan badge{
      .name = "Badge",
      .y = input.y + 160 * static_cast<double>(ceil_div(built_input->variants, 12)) + 120,
      .axes = {{"Type", first_values({"Info", "Success", "Warning", "Danger"}, badge_types)}, {"Theme", theme}},
      .props = {{"Text", doc::TextProp{"New"}}},
  };
  auto built_badge = build_set(document, page, badge, [&](NodeId v, const Combination& c) -> Done {
    const std::string_view type = combo_value(c, "Type");
    set_auto_layout(document, v, LayoutMode::Horizontal, 0, 4);
    // Three type names double as variable names. "Info" has no variable of its own, so it falls
    // back to "Primary".
    bind_to_variable(document, v, "fill",
                     type == "Success" || type == "Warning" || type == "Danger" ? type : std::string_view("Primary"));
    // The radii are fixed at 10, unlike the other sets that bind "Radius", so badge corners stay
    // the same in both modes.
    edit(document, v, [](doc::Node& n) { n.cold_mut().corners.radii = {10, 10, 10, 10}; });
    auto text = add_text_layer(document, v, "New", "Text", "ds:text:Label/S");
    if (!text) return failed(text.error());
    set_prop_ref(document, *text, "characters", "Text");
    bind_to_variable(document, *text, "fill", "On primary");
    return {};
  });
  if (!built_badge) return std::unexpected(built_badge.error());
  ds.badge = built_badge->id;
  const NodeId badge_default = first_child(document, ds.badge);

  // Card.
  const double card_y = badge.y + 160 * static_cast<double>(ceil_div(built_badge->variants, 12)) + 120;
  // The two Card types do not depend on the options. At the limits there are 3 * 2 * 2 = 12
  // variants, two rows of six, which puts Nav 2 * 160 + 160 = 480 below Card.
  auto built_card = build_card_set(document, page, card_y,
                                   {{"Size", size}, {"Type", {"Elevated", "Outlined"}}, {"Theme", theme}},
                                   CardRefs{.badge_default = badge_default,
                                            .button_default = button_default,
                                            .props = {{"Title", doc::TextProp{"Card title"}},
                                                      {"Body", doc::TextProp{"Supporting text"}},
                                                      {"Actions", doc::SlotProp{{ds.button, ds.badge}}}}});
  if (!built_card) return std::unexpected(built_card.error());
  ds.card = built_card->id;

  // Nav.
  auto built_nav = build_nav_set(document, page,
                                 card_y + 160 * static_cast<double>(ceil_div(built_card->variants, 6)) + 160,
                                 {{"Type", {"Top", "Side"}}, {"Theme", theme}},
                                 NavRefs{.icons = ds.icons,
                                         .secondary = secondary,
                                         .card_default = first_child(document, ds.card),
                                         .props = {{"Show profile", doc::BooleanProp{true}}}});
  if (!built_nav) return std::unexpected(built_nav.error());
  ds.nav = built_nav->id;

  document.normalize_texts();
  // Each icon and each variant counts as one component; the sets themselves are not counted. With
  // 16 icons and every option at its limit this is 16 + 72 + 48 + 8 + 12 + 4 = 160.
  ds.components = ds.icons.size() + built_button->variants + built_input->variants + built_badge->variants +
                  built_card->variants + built_nav->variants;
  return ds;
}

// Uses the first page of a new default document for the components and turns layer errors into
// text for the caller.
std::expected<std::pair<doc::Document, SyntheticDesignSystem>, std::string> design_system_document(
    const SyntheticOptions& options) {
  doc::Document document = engine::default_document("Design system");
  if (document.pages.empty()) return std::unexpected("new document has no page");
  const NodeId page = document.pages.front();
  edit(document, page, [](doc::Node& n) { n.name = "Components"; });
  auto ds = design_system(document, page, options);
  if (!ds) return std::unexpected(ds.error().fmt());
  // Runs after the whole build has succeeded; a failed build returns before this point and its
  // document is discarded.
  engine::commit_generated(document);
  return std::pair{std::move(document), std::move(*ds)};
}

// Gives a repeatable colour for a seed: red rises with h while blue falls, and green stays at 0.4.
// Seed 3 gives 111 / 360, so red is about 0.31 and blue about 0.69. As 37 and 360 share no factor,
// 360 consecutive seeds give 360 different values of h.
doc::Color hue_color(std::uint64_t seed) {
  const float h = static_cast<float>((37 * seed) % 360) / 360.0f;
  return doc::Color::clamped(h, 0.4f, 1.0f - h, 1.0f);
}

namespace {

using Assignments = std::vector<std::pair<std::string_view, base::json::Value>>;

// Existing entries with the same name are replaced and the others kept. Callers pass mark_override
// as true for an instance nested in another one and false for the placed instance itself. A
// missing target is ignored.
void set_instance_props(doc::Document& document, std::optional<NodeId> target, const Assignments& assignments,
                        bool mark_override) {
  if (!target) return;
  edit(document, *target, [&](doc::Node& n) {
    if (auto* instance = n.as<NodeKind::Instance>())
      for (const auto& [name, value] : assignments) instance->props.insert_or_assign(std::string(name), value);
    if (mark_override) n.rare_mut().overrides.insert("props");
  });
}

// From the layer, the first child of each name in turn.
std::optional<NodeId> child_path(const doc::Document& document, NodeId from, std::initializer_list<std::string_view> names) {
  // The path {"Footer button", "Icon"} goes down one level per name. The first missing name ends
  // the search with nullopt, which the editing helpers accept and ignore, and an empty path
  // returns the starting layer.
  NodeId at = from;
  for (std::string_view name : names) {
    const doc::Node* n = document.node(at);
    if (!n) return std::nullopt;
    const auto child = std::find_if(n->children.begin(), n->children.end(), [&](NodeId c) {
      const doc::Node* cn = document.node(c);
      return cn && cn->name == name;
    });
    if (child == n->children.end()) return std::nullopt;
    at = *child;
  }
  return at;
}

void recolor_layer(doc::Document& document, std::optional<NodeId> layer, std::uint64_t seed) {
  if (!layer) return;
  edit(document, *layer, [&](doc::Node& n) {
    // The variable binding has to go, or it would still claim the colour that the fixed paint is
    // meant to set. Note the two keys: bindings use "fill", while the override is recorded as
    // "fills".
    if (n.rare().bound.contains("fill")) n.rare_mut().bound.erase("fill");
    n.fills = {doc::solid_paint(hue_color(seed))};
    n.rare_mut().overrides.insert("fills");
  });
}

void set_characters(doc::Document& document, std::optional<NodeId> layer, std::string_view characters) {
  if (!layer) return;
  edit(document, *layer, [&](doc::Node& n) {
    // The largest possible end makes the range cover the text whatever its length, so the old
    // characters are replaced as a whole.
    if (auto* text = n.as<NodeKind::Text>())
      doc::replace_text_range(*text, 0, std::numeric_limits<std::uint64_t>::max(), characters);
    n.rare_mut().overrides.insert("characters");
  });
}

// Writes only the component id. The layers below the instance still come from the old component
// until refresh_instance runs, so callers refresh before they touch anything inside.
void swap_component(doc::Document& document, std::optional<NodeId> layer, NodeId component) {
  if (!layer) return;
  edit(document, *layer, [&](doc::Node& n) {
    if (auto* instance = n.as<NodeKind::Instance>()) instance->component = component;
    n.rare_mut().overrides.insert("component");
  });
}

// The variant of the set with the values, else its first child, else the
// set itself.
NodeId variant_of(const doc::Document& document, NodeId set, engine::VariantValues wanted) {
  // The wanted values may be absent from the set, for instance "Large" when only one size was
  // built. The fallbacks then still give an id that can be passed on.
  if (auto found = engine::find_variant(document, set, wanted)) return *found;
  const NodeId first = first_child(document, set);
  return first ? first : set;
}

// These lists hold the full ranges, whatever options the design system was built with, so a pick
// can ask for a variant that does not exist; variant_of deals with that.
constexpr std::array<std::string_view, 3> kSizes{"Small", "Medium", "Large"};
constexpr std::array<std::string_view, 3> kButtonTypes{"Primary", "Secondary", "Ghost"};
constexpr std::array<std::string_view, 4> kInputStates{"Default", "Focus", "Error", "Disabled"};
constexpr std::array<std::string_view, 2> kCardTypes{"Elevated", "Outlined"};
constexpr std::array<std::string_view, 2> kNavTypes{"Top", "Side"};
constexpr std::array<std::string_view, 4> kBadgeTypes{"Info", "Success", "Warning", "Danger"};

}  // namespace

// Places count instances, 25 to a screen and 500 to a page, and returns their ids in order of
// creation. Everything is derived from k, so the same input gives the same choices. A count of
// zero adds no page.
std::expected<std::vector<NodeId>, doc::DocError> screens(doc::Document& document, const SyntheticDesignSystem& ds,
                                                          std::uint64_t count) {
  using base::json::Value;
  std::vector<NodeId> out;
  out.reserve(static_cast<std::size_t>(count));
  const std::uint64_t icon_total = ds.icons.empty() ? 1 : ds.icons.size();
  const auto icon = [&](std::uint64_t i) { return ds.icons.empty() ? NodeId{0} : ds.icons[i % icon_total]; };
  const auto pick = [](auto& list, std::uint64_t k) { return std::string(list[k % list.size()]); };
  NodeId page = 0, screen = 0;
  for (std::uint64_t k = 0; k < count; ++k) {
    // This test comes before the one for screens because a new screen goes onto the current page.
    // As 500 is a multiple of 25, a new page always starts with a new screen too.
    if (k % 500 == 0) {
      auto added = doc::add_page(document, fmt::format("Screens {}", k / 500 + 1));
      if (!added) return std::unexpected(added.error());
      page = *added;
    }
    if (k % 25 == 0) {
      // Screens form rows of five on their page. For k = 650, on_page is 150 and the screen index
      // 6, so "Screen 27" stands at x 1400, y 1000. A frame of 1320 by 920 leaves a gap of 80
      // either way.
      const std::uint64_t on_page = k % 500;
      auto made = add_layer(document, page, NodeKind{NodeKind::Frame{}}, fmt::format("Screen {}", k / 25 + 1),
                            static_cast<double>(on_page / 25 % 5) * 1400, static_cast<double>(on_page / 125) * 1000,
                            1320, 920);
      if (!made) return std::unexpected(made.error());
      screen = *made;
      // Every second screen switches the theme collection to dark, starting with "Screen 2". The
      // instances inside need no change of their own for this.
      if ((k / 25) % 2 == 1)
        edit(document, screen, [&](doc::Node& n) { n.rare_mut().var_modes.insert_or_assign(ds.collection, ds.dark_mode); });
    }
    const std::uint64_t c = k % 25;
    // Within a screen, instances stand in a grid of five by five. For k = 32, c is 7, which is
    // column 2 of row 1, at x 540 and y 200.
    const double x = static_cast<double>(c % 5) * 260 + 20, y = static_cast<double>(c / 5) * 180 + 20;
    // Of every ten instances, three are Buttons, two Inputs, two Cards, one a Nav, one a Badge and
    // one a bare icon. The switch below must keep the same ranges.
    const std::uint64_t recipe = k % 10;
    NodeId component = 0;
    // The same k indexes each list, wrapped to its length. For k = 11 both indices are 2, which
    // asks for a Large Ghost button; axes left out, such as "State", are up to the lookup.
    if (recipe <= 2) component = variant_of(document, ds.button, {{"Size", pick(kSizes, k)}, {"Type", pick(kButtonTypes, k)}});
    else if (recipe <= 4) component = variant_of(document, ds.input, {{"Size", pick(kSizes, k)}, {"State", pick(kInputStates, k)}});
    else if (recipe <= 6) component = variant_of(document, ds.card, {{"Size", pick(kSizes, k)}, {"Type", pick(kCardTypes, k)}});
    else if (recipe == 7) component = variant_of(document, ds.nav, {{"Type", pick(kNavTypes, k)}});
    else if (recipe == 8) component = variant_of(document, ds.badge, {{"Type", pick(kBadgeTypes, k)}});
    else component = icon(k);
    auto made = engine::create_instance(document, component, screen, x, y);
    if (!made) return std::unexpected(made.error());
    const NodeId inst = *made;
    // Refreshes the placed instance as a whole, also when the change was made to one nested inside
    // it.
    const auto refresh = [&] { engine::refresh_instance(document, inst); };
    switch (recipe) {
      case 0:
      case 1:
      case 2:
        // Buttons with k divisible by 5 hide their icon, so k = 10 hides it and k = 11 shows it.
        set_instance_props(document, inst, {{"Label", Value(fmt::format("Action {}", k))}, {"Show icon", Value(k % 5 != 0)}},
                           false);
        // The icon is changed in two ways, to exercise both: even k sets the "Icon" property on
        // the button, odd k swaps the component of the nested instance directly.
        if (k % 2 == 0) {
          set_instance_props(document, inst, {{"Icon", Value(static_cast<std::uint64_t>(icon(k)))}}, false);
          refresh();
        } else {
          refresh();
          swap_component(document, child_path(document, inst, {"Icon"}), icon(k + 3));
          // The second refresh brings in the layers of the swapped icon, which the recolouring
          // after it has to find.
          refresh();
        }
        // Recolouring comes last, so that it lands on the glyph of the final icon and not on one
        // that a swap replaces.
        recolor_layer(document, child_path(document, inst, {"Icon", "Glyph"}), k);
        if (k % 7 == 0)
          edit(document, inst, [&](doc::Node& n) {
            n.name = fmt::format("Button {}", k);
            n.rare_mut().overrides.insert("name");
          });
        break;
      case 3:
      case 4:
        set_instance_props(document, inst, {{"Label", Value(fmt::format("Field {}", k))}}, false);
        refresh();
        swap_component(document, child_path(document, inst, {"Field", "Leading icon"}), icon(k));
        refresh();
        // Overrides the text on the layer itself, although its characters are linked to the
        // "Placeholder" property, so the two can differ.
        set_characters(document, child_path(document, inst, {"Field", "Value"}), fmt::format("Value {}", k));
        break;
      case 5:
      case 6:
        set_instance_props(document, inst, {{"Title", Value(fmt::format("Card {}", k))}}, false);
        refresh();
        // The label belongs to the nested button, so it is set there and marked as an override,
        // unlike the card's own title.
        set_instance_props(document, child_path(document, inst, {"Footer button"}),
                           {{"Label", Value(fmt::format("Open {}", k))}}, true);
        swap_component(document, child_path(document, inst, {"Footer button", "Icon"}), icon(k + 1));
        refresh();
        recolor_layer(document, child_path(document, inst, {"Footer button", "Icon", "Glyph"}), k + 1);
        // Repaints the card's own background, which also removes its "Surface" binding, so the
        // card no longer follows the theme there. The glyph above used k + 1 and so has a
        // different colour.
        recolor_layer(document, inst, k);
        break;
      case 7:
        set_instance_props(document, child_path(document, inst, {"Item 2"}), {{"Label", Value("Settings")}}, true);
        refresh();
        // "Profile" is itself a Card with a Button inside, so these paths reach up to four levels
        // below the Nav.
        set_characters(document, child_path(document, inst, {"Profile", "Title"}), fmt::format("Profile {}", k));
        set_characters(document, child_path(document, inst, {"Profile", "Footer button", "Label"}), "View");
        recolor_layer(document, child_path(document, inst, {"Profile", "Footer button", "Icon", "Glyph"}), k);
        break;
      case 8:
        // The remainder keeps the badge text to two digits at most: k = 108 shows "8".
        set_instance_props(document, inst, {{"Text", Value(fmt::format("{}", k % 100))}}, false);
        refresh();
        recolor_layer(document, inst, k);
        break;
      default:
        // A bare icon has its glyph directly below it, so no refresh or longer path is needed.
        recolor_layer(document, child_path(document, inst, {"Glyph"}), k);
        break;
    }
    out.push_back(inst);
  }
  return out;
}

// Builds the component page and then places instances of it in the same document. The node ids in
// the result refer to this document, so they are returned together.
std::expected<DesignSystemInUse, std::string> design_system_in_use_document(const SyntheticOptions& options,
                                                                            std::uint64_t count) {
  doc::Document document = engine::default_document("Design system in use");
  if (document.pages.empty()) return std::unexpected("new document has no page");
  const NodeId page = document.pages.front();
  edit(document, page, [](doc::Node& n) { n.name = "Components"; });
  auto ds = design_system(document, page, options);
  if (!ds) return std::unexpected(ds.error().fmt());
  // The components are committed before screens creates instances of them, and a second commit
  // follows for the instances.
  engine::commit_generated(document);
  auto placed = screens(document, *ds, count);
  if (!placed) return std::unexpected(placed.error().fmt());
  engine::commit_generated(document);
  // Makes the first page current again after screens has added its own, with nullopt if there is
  // no page at all.
  document.current_page = document.pages.empty() ? std::nullopt : std::optional(document.pages.front());
  return DesignSystemInUse{std::move(document), std::move(*ds), std::move(*placed)};
}

}  // namespace sketvane::cli::synthetic_ds
