/*
 * Checks the name parser and writer, the queries on a set, the operations that change a document
 * and the conversion of JSON values. Many tests loop over a table of cases and stream the case's
 * label or input into the failure message, so a failing row can be told from its neighbours.
 * SetDoc builds a small document with one set for the query tests; the others fill a TestDoc
 * themselves. The id 999 stands for a node that does not exist.
 */
#include "engine/components/variants.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "doc/tree/document_test_fixture.hpp"

namespace sketvane::engine {
namespace {

using doc::NodeKind;
using doc::NodeType;

// Reading a name is the only way to learn a variant's values, so the rules
// are pinned case by case.
TEST(VariantValues, ReadFromNames) {
  // The last row splits into "Plain", " Size=Small", "" and " ", of which only the second holds an
  // "=". The rows "=x" and "a=" show that an empty property or an empty value is kept as a pair,
  // not dropped.
  const struct {
    std::string_view name;
    VariantValues values;
  } cases[] = {
      {"Size=Small, State=Hover", {{"Size", "Small"}, {"State", "Hover"}}},
      {"  Size =  Small ,State= Hover  ", {{"Size", "Small"}, {"State", "Hover"}}},
      {"Size=Small, Size=Large", {{"Size", "Large"}}},
      {"Default", {}},
      {"", {}},
      {"a=b=c", {{"a", "b=c"}}},
      {"=x", {{"", "x"}}},
      {"a=", {{"a", ""}}},
      {"Plain, Size=Small,, ", {{"Size", "Small"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_variant_values(c.name), c.values) << c.name;
}

TEST(VariantValues, WrittenNamesReadBack) {
  // Names and values without "," or "=" and without blanks at their ends
  // come back as they were written, whatever the property order.
  std::mt19937 random(79);
  // The blank is in the alphabet so that words can have blanks inside, which must survive; those
  // at the ends are stripped below because the parser would trim them.
  const std::string alphabet = "abXY z_-1";
  auto word = [&](bool may_be_empty) {
    std::string out;
    // Draws 0 to 4 characters, or 1 to 5 when the word should not be empty. A word made only of
    // blanks still ends up empty after the stripping.
    const int length = static_cast<int>(random() % 5) + (may_be_empty ? 0 : 1);
    for (int i = 0; i < length; ++i) out += alphabet[random() % alphabet.size()];
    while (!out.empty() && out.front() == ' ') out.erase(out.begin());
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  };
  for (int round = 0; round < 500; ++round) {
    VariantValues values;
    const int count = static_cast<int>(random() % 4);
    // Equal property names overwrite each other, so the map may hold fewer than count pairs. Both
    // words may be empty, so a pair with no text on either side has to come back as well.
    for (int i = 0; i < count; ++i) values.insert_or_assign(word(true), word(true));
    std::vector<std::string> order;
    // Inserting at the front turns the map's order around, so the written order differs from the
    // sorted one, and about half of the properties are left for the writer's second pass.
    for (const auto& [property, value] : values)
      if (random() % 2) order.insert(order.begin(), property);
    // Adds a name that the values usually lack, so the writer also has to skip ordered properties
    // without a value.
    order.push_back(word(false));
    const std::string name = variant_name(values, order);
    EXPECT_EQ(parse_variant_values(name), values) << name;
  }
}

TEST(VariantValues, NameKeepsTheSetsOrderThenTheRest) {
  const std::vector<std::string> order{"Size", "State"};
  EXPECT_EQ(variant_name({{"State", "Hover"}, {"Size", "Small"}, {"Color", "Red"}}, order),
            "Size=Small, State=Hover, Color=Red");
  // Size is in the order but has no value, so it leaves neither text nor a stray separator.
  EXPECT_EQ(variant_name({{"State", "Hover"}}, order), "State=Hover");
  EXPECT_EQ(variant_name({}, order), "");
  // With no order given, the pairs come out sorted by property name, whatever order they were
  // listed in.
  EXPECT_EQ(variant_name({{"B", "1"}, {"A", "2"}}, {}), "A=2, B=1");
}

// A set with children named as given, each at (x, y) in the set.
struct SetDoc {
  doc::testing::TestDoc t;
  NodeId set = 0;
  std::vector<NodeId> children;
  // The set measures 100 by 100 and each child 50 by 40, numbers that GrowSetToFit relies on. The
  // ids in children follow the list, so children[i] is the i-th variant given.
  explicit SetDoc(std::initializer_list<std::tuple<std::string_view, double, double>> variants) {
    set = t.add(NodeType::ComponentSet, t.page, 0, 0, 100, 100, "Set");
    for (const auto& [name, x, y] : variants) children.push_back(t.add(NodeType::Component, set, x, y, 50, 40, name));
  }
};

TEST(Variants, PropertiesInFirstSeenOrder) {
  // The second name puts State first, but Size was already met in the first child, so the order
  // stays Size, State. The third adds nothing, since Small is already listed.
  SetDoc s({{"Size=Small, State=Hover", 0, 0}, {"State=Rest, Size=Large", 0, 0}, {"Size=Small", 0, 0}});
  EXPECT_EQ(variant_properties(s.t.doc, s.set),
            (std::vector<VariantProperty>{{"Size", {"Small", "Large"}}, {"State", {"Hover", "Rest"}}}));
  EXPECT_EQ(variant_property_names(s.t.doc, s.set), (std::vector<std::string>{"Size", "State"}));
  EXPECT_TRUE(variant_properties(s.t.doc, 999).empty());
}

TEST(Variants, FindVariant) {
  SetDoc s({{"Size=Small, State=Hover", 0, 0}, {"Size=Large, State=Rest", 0, 0}});
  // In the second row Medium matches no child and Rest matches only the later one, so the counts
  // are 0 and 1. In the tie row each child matches one pair, and the later replaces the earlier at
  // an equal count.
  const struct {
    const char* what;
    VariantValues wanted;
    NodeId expected;
  } cases[] = {
      {"exact on every wanted pair", {{"Size", "Large"}}, s.children[1]},
      {"the closest when none matches all", {{"Size", "Medium"}, {"State", "Rest"}}, s.children[1]},
      {"a tie goes to the later child", {{"Size", "Small"}, {"State", "Rest"}}, s.children[1]},
      {"nothing wanted: the first", {}, s.children[0]},
  };
  for (const auto& c : cases) EXPECT_EQ(find_variant(s.t.doc, s.set, c.wanted), c.expected) << c.what;
  EXPECT_EQ(variant_match_count(s.t.doc, {{"Size", "Small"}, {"State", "Rest"}}, s.children[0]), 1u);
  // Wanting nothing from a missing variant gives none, which differs from the 0 that a present one
  // would give.
  EXPECT_EQ(variant_match_count(s.t.doc, {}, 999), std::nullopt);
  EXPECT_EQ(find_variant(s.t.doc, 999, {}), std::nullopt);
}

TEST(Variants, DefaultIsTheTopLeftComponent) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A NaN in x makes the first key element NaN, and any comparison with it answers "not smaller".
  // It therefore cannot displace an earlier child, and no later child can displace it once it
  // stands first.
  const struct {
    const char* what;
    std::vector<std::pair<double, double>> places;
    std::size_t expected;
  } cases[] = {
      {"smaller sum", {{0, 0}, {100, 0}}, 0},
      {"equal sums: smaller y", {{0, 200}, {200, 0}}, 1},
      {"same place: the earlier", {{50, 50}, {50, 50}}, 0},
      {"a NaN never wins", {{10, 10}, {nan, 0}}, 0},
      {"a NaN first stays", {{nan, 0}, {0, 0}}, 0},
  };
  for (const auto& c : cases) {
    SetDoc s({});
    std::vector<NodeId> ids;
    for (const auto& [x, y] : c.places) {
      ids.push_back(s.t.add(NodeType::Component, s.set, 0, 0, 10, 10, "V"));
      // Position is written directly into the transform, the same two fields that default_variant
      // reads.
      s.t.edit(ids.back()).transform.e = x;
      s.t.edit(ids.back()).transform.f = y;
    }
    EXPECT_EQ(default_variant(s.t.doc, s.set), ids[c.expected]) << c.what;
  }
  // A set whose only child is a frame has children but no component among them, so it has no
  // default.
  SetDoc frames({});
  frames.t.add(NodeType::Frame, frames.set);
  EXPECT_EQ(default_variant(frames.t.doc, frames.set), std::nullopt);
  EXPECT_EQ(default_variant(frames.t.doc, 999), std::nullopt);
}

TEST(Variants, ConflictsCompareTrimmedValues) {
  SetDoc s({{"State=On", 0, 0},
            {"State=Off", 0, 0},
            {"State = On", 0, 0},
            {"Plain", 0, 0},
            {"Other", 0, 0},
            {"State=Off, Size=L", 0, 0}});
  // The two names without pairs share the empty map, which sorts first, so their group leads
  // although those children come later. "State=Off" stays alone because the last child also
  // carries a Size.
  EXPECT_EQ(variant_conflicts(s.t.doc, s.set),
            (std::vector<std::vector<NodeId>>{{s.children[3], s.children[4]}, {s.children[0], s.children[2]}}));
  // Six children give four distinct maps: the empty one, On, Off, and Off with Size L.
  EXPECT_EQ(existing_variant_values(s.t.doc, s.children).size(), 4u);
}

TEST(Variants, GrowSetToFit) {
  SetDoc s({{"A=1", 100, 20}});
  s.t.edit(s.children[0]).width = 50;  // ends at (150, 60)
  // The width becomes 150 + 20 = 170. Downwards the child needs only 20 + 40 + 20 = 80, less than
  // the present 100.
  grow_set_to_fit(s.t.doc, s.set);
  EXPECT_EQ(s.t.get(s.set).width, 170);
  EXPECT_EQ(s.t.get(s.set).height, 100);  // larger than its variants: kept
  // The child now ends at -460, which with the margin is -440; neither that nor the 0 the
  // measuring starts from may pull the height below 100.
  s.t.edit(s.children[0]).transform.f = -500;
  grow_set_to_fit(s.t.doc, s.set);
  EXPECT_EQ(s.t.get(s.set).height, 100);
  // There is nothing to assert here: the call on a missing set only has to return.
  grow_set_to_fit(s.t.doc, 999);
}

TEST(Variants, MakeComponentSet) {
  doc::testing::TestDoc t;
  const NodeId a = t.add(NodeType::Component, t.page, 0, 0, 100, 50, "Button=Primary");
  const NodeId other = t.add(NodeType::Rectangle, t.page, 500, 500, 10, 10, "Other");
  const NodeId b = t.add(NodeType::Component, t.page, 150, 0, 100, 50, "Button/Secondary");
  // The layers span 0 to 250 across and 0 to 50 down; with 20 on every side that is a box from
  // (-20, -20) to (270, 70), hence 290 by 90.
  auto set = make_component_set(t.doc, std::vector<NodeId>{a, b});
  ASSERT_TRUE(set.has_value()) << set.error().to_string();
  const doc::Node& s = t.get(*set);
  EXPECT_TRUE(s.is(NodeType::ComponentSet));
  EXPECT_EQ(s.name, "Button");
  EXPECT_EQ(s.transform, (geom::Transform{1, 0, 0, 1, -20, -20}));
  EXPECT_EQ(s.width, 290);
  EXPECT_EQ(s.height, 90);
  EXPECT_TRUE(s.fills.empty());
  // The page held a, other, b. The set goes in after b, and once a and b have moved into it, other
  // and the set remain in that order.
  EXPECT_EQ(t.get(t.page).children, (std::vector<NodeId>{other, *set}));
  EXPECT_EQ(s.children, (std::vector<NodeId>{a, b}));
  EXPECT_EQ(t.get(a).transform.e, 20);  // the same page place inside the set
  EXPECT_EQ(t.get(b).transform.e, 170);

  // "=x" has nothing before the "=", and "a,b" holds a comma; both fall back to "Component".
  const struct {
    std::string_view first_name;
    std::string_view expected;
  } names[] = {{"Button=Primary", "Button"}, {" Card / Big ", "Card"}, {"=x", "Component"}, {"a,b", "Component"}};
  for (const auto& c : names) {
    doc::testing::TestDoc n;
    const NodeId only = n.add(NodeType::Component, n.page, 0, 0, 10, 10, c.first_name);
    auto made = make_component_set(n.doc, std::vector<NodeId>{only});
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(n.get(*made).name, c.expected) << c.first_name;
  }
}

TEST(Variants, MakeComponentSetRefusals) {
  doc::testing::TestDoc t;
  const NodeId instance = t.add(NodeType::Instance, t.page);
  const NodeId inside = t.add(NodeType::Component, instance);
  const NodeId frame = t.add(NodeType::Frame, instance);
  const NodeId deeper = t.add(NodeType::Component, frame);
  const NodeId lone = t.add(NodeType::Component, t.page);
  // In the rows with two ids the refused one is last, since that one is looked up first and
  // decides the parent. The deeper component lies in a frame within the instance, so its direct
  // parent is no instance and the chain of scopes has to reveal it.
  const struct {
    std::vector<NodeId> ids;
    std::string error;
  } cases[] = {
      {{}, "invalid parameters for `component.combineVariants`: nothing selected"},
      {{lone, 999}, "no such node 999"},
      {{t.page}, "invalid parameters for `component.combineVariants`: page"},
      {{inside}, "command `component.combineVariants` is not available right now: components inside an instance "
                 "can't be combined"},
      {{lone, deeper}, "command `component.combineVariants` is not available right now: components inside an "
                       "instance can't be combined"},
  };
  for (const auto& c : cases) {
    // The node count is compared with a copy taken before the call, to show that a refusal leaves
    // no new set behind.
    const doc::Document before = t.doc;
    auto r = make_component_set(t.doc, c.ids);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().to_string(), c.error);
    EXPECT_EQ(t.doc.nodes().size(), before.nodes().size());
  }
  // An instance itself may be combined: only what lies inside one is refused.
  EXPECT_TRUE(make_component_set(t.doc, std::vector<NodeId>{instance}).has_value());
}

TEST(Variants, CheckPropertyName) {
  // One text covers all the refusals, including that for a name that is too long.
  const std::string refusal = "invalid parameters for `c.x`: property names must be non-empty, without ',' or '='";
  // No expected value means a refusal. The last row holds 199 letters and an "é", which is 200
  // characters but 201 bytes in UTF-8, and its outer blanks do not count, so it just fits.
  const struct {
    std::string name;
    std::optional<std::string> expected;
  } cases[] = {
      {"  Size \t", "Size"},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"a,b", std::nullopt},
      {"a=b", std::nullopt},
      {std::string(200, 'x'), std::string(200, 'x')},
      {std::string(201, 'x'), std::nullopt},
      {" " + std::string(199, 'x') + "é ", std::string(199, 'x') + "é"},
  };
  for (const auto& c : cases) {
    auto r = check_property_name("c.x", c.name);
    if (c.expected) {
      ASSERT_TRUE(r.has_value()) << c.name;
      EXPECT_EQ(*r, *c.expected);
    } else {
      ASSERT_FALSE(r.has_value()) << c.name;
      EXPECT_EQ(r.error().to_string(), refusal);
    }
  }
}

TEST(Variants, PropValueFromJson) {
  doc::testing::TestDoc t;
  const NodeId set = t.add(NodeType::ComponentSet, t.page);
  // The component at x = 100 is added first and the one at x = 0 second, so the set resolving to
  // the second shows that position decides, not child order.
  const NodeId right = t.add(NodeType::Component, set, 100, 0, 10, 10, "A=2");
  const NodeId left = t.add(NodeType::Component, set, 0, 0, 10, 10, "A=1");
  const NodeId frame = t.add(NodeType::Frame, t.page);
  const NodeId empty_set = t.add(NodeType::ComponentSet, t.page);
  (void)right;
  const doc::PropDef boolean = doc::BooleanProp{};
  const doc::PropDef text = doc::TextProp{};
  const doc::PropDef swap = doc::InstanceSwapProp{};
  const doc::PropDef variant = doc::VariantProp{.options = {"1", "2"}};
  const doc::PropDef sizes = doc::VariantProp{.options = {"Small", "Large"}};
  const doc::PropDef slot = doc::SlotProp{};
  const std::string is_bool = "`p` is a boolean property";
  const std::string is_text = "`p` is a text property";
  const std::string takes_id = "`p` takes a component id";
  // The swap rows give the same component as an id string, as a number and through its set. The
  // same id written with ".0", and "1e1", are refused although their values are whole, because
  // their JSON kind is not an unsigned integer.
  const struct {
    const doc::PropDef* def;
    std::string json;
    std::string expected;  // the result's JSON, or the error detail
  } cases[] = {
      {&boolean, "true", "true"},
      {&boolean, "\"false\"", "false"},
      {&boolean, "\"True\"", is_bool},
      {&boolean, "\"yes\"", is_bool},
      {&boolean, "1", is_bool},
      {&text, "12", "\"12\""},
      {&text, "\"hi\"", "\"hi\""},
      {&text, "true", is_text},
      {&swap, fmt::format("\"3:{}\"", left), std::to_string(left)},
      {&swap, std::to_string(left), std::to_string(left)},
      {&swap, std::to_string(set), std::to_string(left)},
      {&swap, std::to_string(left) + ".0", takes_id},
      {&swap, "1e1", takes_id},
      {&swap, "-3", takes_id},
      {&swap, std::to_string(frame), takes_id},
      {&swap, std::to_string(empty_set), takes_id},
      {&swap, "999", takes_id},
      {&variant, "2", "\"2\""},
      {&variant, "\"1\"", "\"1\""},
      {&variant, "3", "`p` must be one of [\"1\", \"2\"]"},
      {&sizes, "\"Medium\"", "`p` must be one of [\"Small\", \"Large\"]"},
      {&slot, "\"x\"", "`p` is a slot: fill it with instance.slotInsert or by adding layers to it"},
  };
  for (const auto& c : cases) {
    // Values are parsed from text instead of built by hand, so each number gets the kind the
    // reader assigns to its spelling.
    auto value = base::json::parse(c.json);
    ASSERT_TRUE(value.has_value()) << c.json;
    auto r = prop_value_from_json("c.x", t.doc, "p", *c.def, *value);
    const std::string got = r ? base::json::to_string(*r) : r.error().to_string();
    // A leading backtick marks an expected error detail, which gets the command's prefix added; no
    // JSON text starts with that character, so results and errors can share one column.
    const std::string want = c.expected.starts_with('`') ? "invalid parameters for `c.x`: " + c.expected : c.expected;
    EXPECT_EQ(got, want) << c.json;
  }
}

}  // namespace
}  // namespace sketvane::engine
