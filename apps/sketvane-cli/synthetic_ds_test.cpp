/*
 * Builds documents in memory and reads names, positions, component links and written bytes back,
 * so the expected values here fix what the generators produce for given counts. The token and
 * layout tests work on a bare default document, the design system tests on a committed one, and
 * the screen tests take a finished design system and append pages to it. The last tests do the
 * same for the engine's own synthetic document, whose layer count must match the request from ten
 * layers up. Repeatability is checked by comparing complete files byte for byte. The helpers
 * record a failure and hand back a blank value, so one missing layer does not crash the run.
 */
#include "synthetic_ds.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "doc/tree/tree.hpp"
#include "engine/core/default_document.hpp"
#include "engine/generate/synthetic_document.hpp"
#include "base/json/writer.hpp"
#include "format/container.hpp"

namespace sketvane::cli::synthetic_ds {
namespace {

using doc::NodeKind;
using doc::NodeType;

// A missing id fails the test and yields a shared blank node, so callers can chain lookups without
// a null check. The reference otherwise points into `d`, which must outlive it.
const doc::Node& at(const doc::Document& d, NodeId id) {
  const doc::Node* n = d.node(id);
  EXPECT_NE(n, nullptr) << id;
  static const doc::Node none;
  return n ? *n : none;
}

// In child order, so comparing the result with a list checks count, order and names in one go.
std::vector<std::string> child_names(const doc::Document& d, NodeId id) {
  std::vector<std::string> out;
  for (NodeId c : at(d, id).children) out.push_back(at(d, c).name);
  return out;
}

// The translation part of the layer's own transform, hence relative to its parent. Whole numbers
// print without decimals: (20, 20) gives "20,20".
std::string where(const doc::Node& n) { return fmt::format("{},{}", n.transform.e, n.transform.f); }

// The document as it would be written to disk. A failed write gives an empty vector, and two of
// those compare equal, but the expectation inside has failed the test by then.
std::vector<std::uint8_t> file_bytes(const doc::Document& d) {
  auto bytes = format::write_document_file(d, std::nullopt, {}, {});
  EXPECT_TRUE(bytes.has_value());
  return bytes.value_or(std::vector<std::uint8_t>{});
}

TEST(SyntheticTokens, IdsAndTheThemeInTableOrder) {
  // Each space becomes its own hyphen, so two spaces give two, and lower case reaches beyond
  // ASCII.
  const std::pair<std::string_view, std::string_view> ids[] = {
      {"On primary", "ds:on-primary"}, {"Radius", "ds:radius"}, {"Two  spaces", "ds:two--spaces"}, {"ÉTÉ", "ds:été"}};
  for (const auto& [name, id] : ids) EXPECT_EQ(ds_id(name), id) << name;

  doc::Document d = engine::default_document("T");
  add_design_tokens(d);
  ASSERT_EQ(d.variables.collections.size(), 1u);
  const doc::Collection& theme = d.variables.collections[0];
  EXPECT_EQ(theme.id, "ds:theme");
  ASSERT_EQ(theme.modes.size(), 2u);
  EXPECT_EQ(theme.modes[1].id, "ds:dark");
  std::vector<std::string> variables;
  for (const doc::Variable& v : d.variables.variables)
    variables.push_back(fmt::format("{} {}", v.id, doc::VariableValue::display(v.values.at("ds:dark"))));
  EXPECT_EQ(variables, (std::vector<std::string>{"ds:surface 1E1E1E", "ds:on-surface F5F5F5", "ds:primary 4DB5FF",
                                                 "ds:on-primary 0B1A26", "ds:border 444444", "ds:danger FF7A5C",
                                                 "ds:success 3DD68C", "ds:warning FFC470", "ds:icon E6E6E6",
                                                 "ds:radius 8"}));
  // Radius is the last of the ten variables, index 9. Its value differs between the modes, 6 in
  // Light and 8 in Dark, so a mix-up of the two would show.
  EXPECT_EQ(doc::VariableValue::display(d.variables.variables[9].values.at("ds:light")), "6");
  EXPECT_EQ(d.variables.variables[9].resolved_type, doc::VariableType::Number);
  std::vector<std::string> styles;
  for (const doc::Style& s : d.styles) styles.push_back(s.id);
  EXPECT_EQ(styles, (std::vector<std::string>{"ds:paint:Brand/Primary", "ds:paint:Brand/Accent",
                                              "ds:paint:Text/Primary", "ds:paint:Text/Secondary",
                                              "ds:text:Heading/L", "ds:text:Heading/M", "ds:text:Body/M",
                                              "ds:text:Label/S", "ds:text:Label/M", "ds:text:Label/L"}));
}

TEST(SyntheticTokens, TextLayersFollowTheirStyleAndLayoutsStartAfresh) {
  doc::Document d = engine::default_document("T");
  add_design_tokens(d);
  // The last two rows name no text style: one id is unknown, the other belongs to a paint style.
  // Both layers keep Regular 12, the defaults.
  const struct {
    std::string_view style;
    std::string_view font;
    double size;
  } rows[] = {{"ds:text:Label/S", "Medium", 11}, {"ds:text:Heading/L", "Bold", 24}, {"ds:text:None", "Regular", 12},
              {"ds:paint:Text/Primary", "Regular", 12}};
  for (const auto& row : rows) {
    auto id = add_text_layer(d, 1, "Hi", "Label", row.style);
    ASSERT_TRUE(id.has_value());
    const doc::Node& n = at(d, *id);
    EXPECT_EQ(n.as<NodeKind::Text>()->style.font_style, row.font) << row.style;
    EXPECT_EQ(n.as<NodeKind::Text>()->style.font_size, row.size) << row.style;
    // The link is stored even for the ids that gave the layer no values.
    EXPECT_EQ(n.rare().styles.text, std::string(row.style));
    EXPECT_EQ(n.child_layout.get().sizing_h, doc::Sizing::Hug);
  }
  const NodeId frame = *doc::insert_new_node(d, 1, NodeKind{NodeKind::Frame{}}, "F", 0, 0, 10, 10);
  // Starts from a grid with one track each way, because the tracks would survive if
  // set_auto_layout only edited the fields it is given instead of replacing the layout.
  d.get_node_mut(frame)->layout =
      doc::AutoLayout{.column_tracks = {doc::GridTrack{}}, .row_tracks = {doc::GridTrack{}}, .mode = doc::LayoutMode::Grid};
  set_auto_layout(d, frame, doc::LayoutMode::Vertical, 4, 12);
  const doc::AutoLayout& l = *at(d, frame).layout.get();
  EXPECT_TRUE(l.column_tracks.empty() && l.row_tracks.empty());
  EXPECT_EQ(l.mode, doc::LayoutMode::Vertical);
  EXPECT_EQ(l.cross_align, doc::CrossAlign::Center);
  EXPECT_EQ(l.padding, (std::array<double, 4>{12, 12, 12, 12}));
  EXPECT_EQ(at(d, frame).child_layout.get().sizing_v, doc::Sizing::Hug);
}

TEST(SyntheticDesignSystem, AllZeroGivesNineComponents) {
  auto made = design_system_document({});
  ASSERT_TRUE(made.has_value()) << made.error();
  const auto& [d, ds] = *made;
  // Zero counts are raised to the minimum: 2 icons, 1 Button, 1 Input, 1 Badge, 2 Cards and 2 Navs
  // make 9. Card and Nav have two types whatever the options say.
  EXPECT_EQ(ds.components, 9u);
  ASSERT_EQ(ds.icons.size(), 2u);
  EXPECT_EQ(at(d, ds.icons[0]).name, "Icon/Arrow 1");
  EXPECT_EQ(at(d, ds.icons[1]).name, "Icon/Check 1");
  // The glyph's shape follows the icon's index: a rectangle at 0, an ellipse at 1.
  EXPECT_EQ(at(d, at(d, ds.icons[0]).children[0]).type(), NodeType::Rectangle);
  EXPECT_EQ(at(d, at(d, ds.icons[1]).children[0]).type(), NodeType::Ellipse);
  EXPECT_EQ(child_names(d, ds.button), (std::vector<std::string>{"Size=Small, State=Default, Type=Primary, Theme=Light"}));
  EXPECT_EQ(child_names(d, ds.input), (std::vector<std::string>{"Size=Small, State=Default, Type=Text, Theme=Light"}));
  EXPECT_EQ(child_names(d, ds.badge), (std::vector<std::string>{"Type=Info, Theme=Light"}));
  EXPECT_EQ(child_names(d, ds.card), (std::vector<std::string>{"Size=Small, Type=Elevated, Theme=Light",
                                                               "Size=Small, Type=Outlined, Theme=Light"}));
  EXPECT_EQ(child_names(d, ds.nav), (std::vector<std::string>{"Type=Top, Theme=Light", "Type=Side, Theme=Light"}));
  // The secondary Button is then the default one, and the logo the first icon.
  const NodeId nav = at(d, ds.nav).children[0];
  EXPECT_EQ(child_names(d, nav), (std::vector<std::string>{"Logo", "Item 1", "Item 2", "Item 3", "Profile"}));
  const NodeId button = at(d, ds.button).children[0];
  EXPECT_EQ(at(d, at(d, nav).children[0]).as<NodeKind::Instance>()->component, ds.icons[0]);
  EXPECT_EQ(at(d, at(d, nav).children[1]).as<NodeKind::Instance>()->component, button);
  EXPECT_EQ(at(d, d.pages[0]).name, "Components");
}

TEST(SyntheticDesignSystem, BenchmarkCountsAndLayout) {
  auto made = design_system_document(kBenchmarkOptions);
  ASSERT_TRUE(made.has_value()) << made.error();
  const auto& [d, ds] = *made;
  // 160 icons and 72 + 48 + 8 + 12 + 4 variants. The Button has 3 sizes × 4 states × 3 types × 2
  // themes = 72; the Input stops at 2 types, giving 48; the Badge has one type more than asked
  // for, 4 × 2 = 8.
  EXPECT_EQ(ds.components, 304u);
  EXPECT_EQ(ds.icons.size(), 160u);
  const struct {
    NodeId set;
    std::size_t variants;
    double y;
  } sets[] = {{ds.button, 72, 480}, {ds.input, 48, 1560}, {ds.badge, 8, 2320}, {ds.card, 12, 2600}, {ds.nav, 4, 3080}};
  for (const auto& s : sets) {
    EXPECT_EQ(at(d, s.set).children.size(), s.variants) << at(d, s.set).name;
    // The positions depend on what lies above. 160 icons fill ten rows 40 apart, down to y = 400,
    // and the Button set starts at 480. With its height of 980 it ends at 1460, which leaves 100
    // before the Input set at 1560.
    EXPECT_EQ(where(at(d, s.set)), fmt::format("0,{}", s.y)) << at(d, s.set).name;
  }
  EXPECT_EQ(at(d, ds.button).width, 2660);
  EXPECT_EQ(at(d, ds.button).height, 980);
  // The last property varies fastest: child 0 is Light, child 1 the same variant in Dark, and
  // child 2 moves on to the next type.
  const doc::Node& dark = at(d, at(d, ds.button).children[1]);
  EXPECT_EQ(dark.name, "Size=Small, State=Default, Type=Primary, Theme=Dark");
  EXPECT_EQ(dark.rare().var_modes.at("ds:theme"), "ds:dark");
  EXPECT_EQ(at(d, at(d, ds.button).children[2]).name, "Size=Small, State=Default, Type=Secondary, Theme=Light");
  // Only the dark variant carries a mode of its own; the light one has no entry at all rather than
  // one naming the light mode.
  EXPECT_TRUE(at(d, at(d, ds.button).children[0]).rare().var_modes.empty());
  // Index 16 opens both the second row and the second round of names: 16 = 1 × 16 + 0 gives column
  // 0, row 1 and the number 2.
  EXPECT_EQ(at(d, ds.icons[16]).name, "Icon/Arrow 2");
  EXPECT_EQ(where(at(d, ds.icons[16])), "0,40");
  EXPECT_EQ(at(d, ds.icons[17]).name, "Icon/Check 2");
  EXPECT_EQ(where(at(d, ds.icons[17])), "40,40");
  EXPECT_EQ(at(d, at(d, ds.icons[17]).children[0]).type(), NodeType::Ellipse);
  // A card holds its texts, the slot with a badge, and the footer button.
  EXPECT_EQ(child_names(d, at(d, ds.card).children[0]),
            (std::vector<std::string>{"Title", "Body", "Actions", "Footer button"}));
}

// Counts above the clamps build the clamps' document, and the same options
// give the same bytes every time.
TEST(SyntheticDesignSystem, ClampedAndDeterministic) {
  const auto bytes = [](const SyntheticOptions& o) {
    auto made = design_system_document(o);
    EXPECT_TRUE(made.has_value());
    return made ? file_bytes(made->first) : std::vector<std::uint8_t>{};
  };
  const std::vector<std::uint8_t> clamps = bytes({.icons = 20, .sizes = 3, .states = 4, .types = 3, .themes = 2});
  // Without this, builds that all failed would pass the comparisons below as equal empty vectors.
  EXPECT_FALSE(clamps.empty());
  EXPECT_EQ(bytes({.icons = 20, .sizes = 9, .states = 9, .types = 9, .themes = 9}), clamps);
  EXPECT_EQ(bytes({.icons = 20, .sizes = 3, .states = 4, .types = 3, .themes = 2}), clamps);
  // One icon is raised to two. The other counts are 0 on both sides, so they clamp alike.
  EXPECT_EQ(bytes({.icons = 1}), bytes({.icons = 2}));
}

// A page that can hold no layer: the first icon's error, after the tokens.
TEST(SyntheticDesignSystem, APageThatHoldsNothingStopsAtTheFirstIcon) {
  doc::Document d = engine::default_document("T");
  // A rectangle cannot have children, so passing it as the page makes the very first insertion
  // fail.
  const NodeId rect = *doc::insert_new_node(d, 1, NodeKind{NodeKind::Rectangle{}}, "R", 0, 0, 10, 10);
  // Counted after the rectangle went in, so the equality below shows that the failed icon left no
  // layer behind.
  const std::size_t before = d.nodes().size();
  auto made = design_system(d, rect, {});
  ASSERT_FALSE(made.has_value());
  EXPECT_EQ(made.error(), doc::DocError::cant_contain_children(rect));
  EXPECT_EQ(d.nodes().size(), before);
  EXPECT_EQ(d.variables.variables.size(), 10u);
  // Four paint styles and six text styles, all added before the first icon was tried.
  EXPECT_EQ(d.styles.size(), 10u);
}

// The set component properties as "name=value " with a space after each, the last included. Values
// are JSON text, so strings keep their quotes. A layer that is no instance gives an empty string.
std::string props_of(const doc::Document& d, NodeId id) {
  std::string out;
  if (const auto* i = at(d, id).as<NodeKind::Instance>())
    for (const auto& [name, value] : i->props) out += fmt::format("{}={} ", name, base::json::to_string(value));
  return out;
}

// The component an instance points to, or 0 for a layer of another kind.
NodeId main_of(const doc::Document& d, NodeId instance) {
  const auto* i = at(d, instance).as<NodeKind::Instance>();
  return i ? i->component : 0;
}

TEST(SyntheticScreens, PagesScreensAndTheRecipes) {
  // Twelve icons, fewer than the instance indices used below, so that the choice of icon has to
  // wrap round.
  auto made = design_system_document({.icons = 12, .sizes = 3, .states = 4, .types = 3, .themes = 2});
  ASSERT_TRUE(made.has_value());
  // A copy to append to. The ids in `ds` hold for it as well, since they name layers and not
  // addresses.
  doc::Document d = made->first;
  const SyntheticDesignSystem& ds = made->second;
  const std::size_t pages = d.pages.size(), layers = d.nodes().size();
  // A count of zero must not leave an empty page or screen behind.
  auto none = screens(d, ds, 0);
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(d.pages.size(), pages);
  EXPECT_EQ(d.nodes().size(), layers);

  // 501 = 20 × 25 + 1: the first page is exactly full and the last instance needs a second page
  // with one screen.
  auto placed = screens(d, ds, 501);
  ASSERT_TRUE(placed.has_value());
  // Fatal, because the checks below index the list directly.
  ASSERT_EQ(placed->size(), 501u);
  ASSERT_EQ(d.pages.size(), pages + 2);
  const doc::Node& first_page = at(d, d.pages[pages]);
  EXPECT_EQ(first_page.name, "Screens 1");
  ASSERT_EQ(first_page.children.size(), 20u);
  const doc::Node& screen1 = at(d, first_page.children[0]);
  const doc::Node& screen2 = at(d, first_page.children[1]);
  const doc::Node& screen20 = at(d, first_page.children[19]);
  EXPECT_EQ(screen1.name, "Screen 1");
  EXPECT_EQ(screen2.name, "Screen 2");
  EXPECT_EQ(where(screen2), "1400,0");
  // Screens stand five to a row, 1400 apart across and 1000 down. Screen 20 has index 19 = 3 × 5 +
  // 4, hence x = 4 × 1400 and y = 3 × 1000.
  EXPECT_EQ(where(screen20), "5600,3000");
  EXPECT_TRUE(screen1.rare().var_modes.empty());
  EXPECT_EQ(screen2.rare().var_modes.at("ds:theme"), "ds:dark");
  const doc::Node& second_page = at(d, d.pages[pages + 1]);
  EXPECT_EQ(second_page.name, "Screens 2");
  ASSERT_EQ(second_page.children.size(), 1u);
  EXPECT_EQ(at(d, second_page.children[0]).name, "Screen 21");
  // Screen numbers run on across pages, while positions start again at the origin of each.
  EXPECT_EQ(where(at(d, second_page.children[0])), "0,0");
  EXPECT_TRUE(at(d, second_page.children[0]).rare().var_modes.empty());

  const auto& k = *placed;
  // k = 0: a Button at the first cell, named, its icon the first, its glyph recoloured.
  const doc::Node& b0 = at(d, k[0]);
  EXPECT_EQ(where(b0), "20,20");
  EXPECT_EQ(b0.name, "Button 0");
  EXPECT_TRUE(b0.rare().overrides.contains("name"));
  EXPECT_EQ(props_of(d, k[0]), fmt::format("Icon={} Label=\"Action 0\" Show icon=false ", ds.icons[0]));
  // The instance points to a variant, and the variant's parent is the set.
  EXPECT_EQ(at(d, at(d, main_of(d, k[0])).parent.value_or(0)).id, ds.button);
  // Down from the Button instance to its icon and from there to the icon's shape. These layers
  // exist although Show icon is false.
  const NodeId glyph0 = at(d, at(d, k[0]).children[0]).children[0];
  ASSERT_EQ(at(d, glyph0).fills.size(), 1u);
  const doc::Color c0 = std::get<doc::SolidPaint>(at(d, glyph0).fills[0].kind).color;
  // Seed 0 has hue 0, so red is 0 and blue is 1.
  EXPECT_EQ(c0, (doc::Color{0, 0.4f, 1, 1}));
  // Recolouring also removes the variable binding, leaving the fill a plain colour.
  EXPECT_FALSE(at(d, glyph0).rare().bound.contains("fill"));
  // k = 3, 7, 8, 9: an Input Small Disabled, a Nav Side, a Badge Info "8", the tenth icon.
  EXPECT_EQ(at(d, main_of(d, k[3])).name, "Size=Small, State=Disabled, Type=Text, Theme=Light");
  EXPECT_EQ(at(d, main_of(d, k[7])).name, "Type=Side, Theme=Light");
  EXPECT_EQ(at(d, main_of(d, k[8])).name, "Type=Info, Theme=Light");
  EXPECT_EQ(props_of(d, k[8]), "Text=\"8\" ");
  EXPECT_EQ(main_of(d, k[9]), ds.icons[9]);
  // 19 mod 10 = 9 picks the icon recipe again, and 19 mod 12 = 7 the icon.
  EXPECT_EQ(main_of(d, k[19]), ds.icons[19 % 12]);
  // k = 25 opens Screen 2 with a card; its footer glyph and the card itself are recoloured by k + 1 and k.
  EXPECT_EQ(at(d, k[25]).parent, first_page.children[1]);
  EXPECT_EQ(where(at(d, k[25])), "20,20");
  EXPECT_EQ(at(d, at(d, main_of(d, k[25])).parent.value_or(0)).id, ds.card);
  // 37 × 5 = 185 and 37 × 6 = 222. The comparison is exact, so the rounding to float has to match
  // too.
  EXPECT_EQ(hue_color(5).r, 185.0f / 360.0f);
  EXPECT_EQ(hue_color(6).r, 222.0f / 360.0f);
  // Only the Buttons with k mod 7 = 0 are renamed.
  for (std::size_t i : {21u, 42u, 70u, 91u}) EXPECT_EQ(at(d, k[i]).name, fmt::format("Button {}", i));
  EXPECT_NE(at(d, k[1]).name, "Button 1");
  // 7 is divisible by 7 as well, but its recipe places a Nav, so the Button name must not appear.
  EXPECT_NE(at(d, k[7]).name.substr(0, 6), "Button");
}

TEST(SyntheticScreens, TheDocumentInUseIsTheSameEveryTime) {
  auto one = design_system_in_use_document({.icons = 4}, 30);
  ASSERT_TRUE(one.has_value()) << one.error();
  EXPECT_EQ(one->document.name, "Design system in use");
  EXPECT_EQ(one->instances.size(), 30u);
  // The screens' pages are added after the design system, and the first page must still be the
  // current one.
  EXPECT_EQ(one->document.current_page, one->document.pages.front());
  auto two = design_system_in_use_document({.icons = 4}, 30);
  ASSERT_TRUE(two.has_value());
  EXPECT_EQ(file_bytes(one->document), file_bytes(two->document));
}

// Pages are nodes too, but do not count towards the layers asked for.
std::size_t layers_below_pages(const doc::Document& d) { return d.nodes().size() - d.pages.size(); }

// Exactly N layers for every N, with the screens filling up in order.
TEST(SyntheticDocument, HoldsExactlyTheLayersAskedFor) {
  // The totals add up from fixed parts: 8 layers before anything follows the Header, 5 for a Card,
  // 3 for a Button and 1 for each small layer. So 24 = 8 + 5 + 3 × 3 + 2, while requests below 10
  // still give 10.
  const struct {
    std::uint64_t asked;
    std::uint64_t layers;
    std::vector<std::string> first_screen;  // its children's names, when given
  } rows[] = {
      {0, 10, {"Header", "Text", "Ellipse"}},
      {10, 10, {"Header", "Text", "Ellipse"}},
      {11, 11, {"Header", "Button"}},
      {13, 13, {"Header", "Card"}},
      {24, 24, {"Header", "Card", "Button", "Button", "Button", "Text", "Ellipse"}},
      {25, 25, {"Header", "Card", "Button", "Button", "Button", "Text", "Ellipse", "Rectangle"}},
      {53, 53, {}},
      {54, 54, {}},
      {1000, 1000, {}},
      {100'000, 100'000, {}},
  };
  for (const auto& row : rows) {
    auto made = engine::synthetic_document(row.asked);
    ASSERT_TRUE(made.has_value()) << made.error();
    const doc::Document& d = made->document;
    const NodeId page = made->page;
    EXPECT_EQ(layers_below_pages(d), row.layers) << row.asked;
    const doc::Node& p = at(d, page);
    EXPECT_EQ(p.name, "Page 1");
    EXPECT_EQ(d.current_page, page);
    // Makes the two child lookups below valid.
    ASSERT_GE(p.children.size(), 2u);
    EXPECT_EQ(at(d, p.children[0]).name, "Button");
    EXPECT_EQ(where(at(d, p.children[0])), "0,-120");
    EXPECT_EQ(at(d, p.children[1]).name, "Screen 1");
    if (!row.first_screen.empty()) {
      EXPECT_EQ(child_names(d, p.children[1]), row.first_screen) << row.asked;
    }
  }
}

TEST(SyntheticDocument, ScreensAndSmallLayersWhereTheyBelong) {
  auto full = engine::synthetic_document(53);
  ASSERT_TRUE(full.has_value());
  {
    const doc::Document& d = full->document;
    const doc::Node& screen = at(d, at(d, full->page).children[1]);
    // A full screen holds the Header, a Card, three Buttons and 31 small layers. In layers that is
    // 8 + 5 + 9 + 31 = 53, the largest document with a single screen.
    ASSERT_EQ(screen.children.size(), 1u + 1 + 3 + 31);
    EXPECT_EQ(where(at(d, screen.children[2])), "12,196");
    EXPECT_EQ(where(at(d, screen.children.back())), "310,154");
    EXPECT_EQ(at(d, full->page).children.size(), 2u);
  }
  // One layer more no longer fits, so it becomes the second screen itself, still empty.
  auto two = engine::synthetic_document(54);
  ASSERT_TRUE(two.has_value());
  const doc::Document& d = two->document;
  const doc::Node& page = at(d, two->page);
  ASSERT_EQ(page.children.size(), 3u);
  EXPECT_EQ(at(d, page.children[2]).name, "Screen 2");
  EXPECT_EQ(where(at(d, page.children[2])), "440,0");
  EXPECT_TRUE(at(d, page.children[2]).children.empty());

  // The small layers' hue runs on by 50 steps a screen: item 1 of Screen 2.
  auto more = engine::synthetic_document(1000);
  ASSERT_TRUE(more.has_value());
  const doc::Document& m = more->document;
  const doc::Node& second = at(m, at(m, more->page).children[2]);
  // Skips the Header, the Card and the three Buttons; small layers count from 0, so this is the
  // second of them.
  const doc::Node& item1 = at(m, second.children[1 + 1 + 3 + 1]);
  EXPECT_EQ(item1.name, "Ellipse");
  ASSERT_EQ(item1.fills.size(), 1u);
  const auto& colour = std::get<doc::SolidPaint>(item1.fills[0].kind).color;
  // Seed 50 + 1 = 51. The hue here moves by one degree a seed, not by 37 as in hue_color.
  EXPECT_FLOAT_EQ(colour.r, 51.0f / 360.0f);
  EXPECT_FLOAT_EQ(colour.b, 1.0f - 51.0f / 360.0f);
  EXPECT_TRUE(at(m, second.children[1 + 1 + 3]).fills.size() == 1) << "a text keeps its default fill";
  EXPECT_EQ(file_bytes(m), file_bytes(engine::synthetic_document(1000)->document));
}

}  // namespace
}  // namespace sketvane::cli::synthetic_ds
