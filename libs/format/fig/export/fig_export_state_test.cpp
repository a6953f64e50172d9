/*
 * Builds small documents in memory, runs number_fig_records over them and checks which layers,
 * styles, variables and modes get numbers and in what order. Numbering fills a FigExportState that
 * holds the id maps, the notes and the counters, so a test makes a new state for each run and sets
 * limits such as max_layers before the call. The blob tests use the same state type but call
 * fig_add_blob directly, with a 100-byte limit small enough to be crossed by hand. Notes are
 * compared as whole lists, so an unexpected extra note fails a test as well.
 */
#include "format/fig/export/fig_export_state.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "doc/tree/document_library.hpp"
#include "doc/tree/node.hpp"
#include "doc/tree/tree.hpp"
#include "doc/values/component_records.hpp"

namespace sketvane::format {
namespace {

using doc::NodeId;
using doc::NodeKind;
using doc::NodeType;

// Layers differ only in parent, type and name; position 0, 0 and size 10 by 10 are fixed because
// the numbering tests here don't look at geometry. The value() call relies on the insertion
// succeeding, so the parent must already exist. Ids come back from the document and are kept by
// the tests as map keys.
NodeId add(doc::Document& d, NodeId parent, NodeType type, std::string_view name = "L") {
  return doc::insert_new_node(d, parent, NodeKind::of_type(type), name, 0, 0, 10, 10).value();
}

TEST(FigPositionString, FourBase94DigitsFromExclamationMark) {
  struct Row {
    std::uint64_t n;
    std::string text;
  };
  // Digit 0 is '!' and digit 93 is '~', which are consecutive ASCII characters, so strings of this
  // fixed width sort bytewise in the same order as their numbers. 94 has remainder 0 and carries 1
  // into the third place; 830'584 is 94^3 and carries into the first.
  const Row rows[] = {
      {0, "!!!!"},        {1, "!!!\""},         {93, "!!!~"},         {94, "!!\"!"},
      {830'584, "\"!!!"}, {78'074'895, "~~~~"}, {78'074'896, "!!!!"},  // past 94^4 the count wraps
  };
  for (const Row& row : rows) EXPECT_EQ(fig_position_string(row.n), row.text) << row.n;
}

TEST(FigNumbering, LayersInPreOrderUpToTheLimitWithOneNote) {
  doc::Document d("Doc");  // page 1
  const NodeId frame = add(d, 1, NodeType::Frame);
  const NodeId a = add(d, frame, NodeType::Rectangle);
  const NodeId b = add(d, frame, NodeType::Ellipse);
  const NodeId after = add(d, 1, NodeType::Rectangle);
  const NodeId page2 = doc::add_page(d, "Two").value();
  const NodeId on2 = add(d, page2, NodeType::Rectangle);

  FigExportState all(d);
  number_fig_records(all);
  // The page itself counts as a layer and takes 1. Numbers run on from one page to the next, so
  // the second page follows the last layer of the first.
  const std::map<NodeId, std::uint32_t> want{{1, 1},     {frame, 2}, {a, 3},  {b, 4},
                                             {after, 5}, {page2, 6}, {on2, 7}};
  EXPECT_EQ(all.layer_ids, want);
  EXPECT_TRUE(all.notes.empty());
  // The internal canvas takes the number after the layers.
  EXPECT_EQ(all.internal_canvas_id, 8u);

  FigExportState cut(d);
  // The frame's two children fill the limit exactly. Three layers are left over (after, page2 and
  // on2), yet the note is expected once, not once per dropped layer.
  cut.max_layers = 4;
  number_fig_records(cut);
  EXPECT_EQ(cut.layer_ids, (std::map<NodeId, std::uint32_t>{{1, 1}, {frame, 2}, {a, 3}, {b, 4}}));
  EXPECT_EQ(cut.notes, std::vector<std::string>{std::string(kFigTooManyLayersNote)});
}

TEST(FigNumbering, AnInstanceOfAComponentInTheFileHasNoNumberedChildren) {
  doc::Document d("Doc");
  const NodeId component = add(d, 1, NodeType::Component);
  add(d, component, NodeType::Rectangle);
  const NodeId instance = add(d, 1, NodeType::Instance);
  const NodeId copy = add(d, instance, NodeType::Rectangle);
  // The link is set after both subtrees exist; number_fig_records reads it at call time, so the
  // order of building doesn't matter, only that it is set before numbering.
  d.get_node_mut(instance)->as<doc::kinds::Instance>()->component = component;

  FigExportState linked(d);
  number_fig_records(linked);
  EXPECT_TRUE(linked.layer_ids.contains(instance));
  EXPECT_FALSE(linked.layer_ids.contains(copy));

  // Without its main component the instance's children are its content.
  ASSERT_TRUE(doc::remove_node(d, component));
  // A second state is needed because the first one still holds the numbers from the run with the
  // component present.
  FigExportState orphan(d);
  number_fig_records(orphan);
  EXPECT_TRUE(orphan.layer_ids.contains(copy));
}

// An instance whose main component is in the document but gets no number
// is written as a frame, so its own layers are numbered and written: a
// frame without them would show nothing of the instance.
TEST(FigNumbering, AnInstanceOfAComponentLeftOutOfTheFileKeepsItsLayers) {
  // The cases share one check and differ only in how the main component ends up without a number.
  // place must return the id of a component that stays in the document, since a removed one would
  // test the orphan path instead.
  struct Case {
    const char* where;
    // Makes the main component somewhere it gets no number; returns it.
    NodeId (*place)(doc::Document&);
  };
  const Case cases[] = {
      {"inside an instance written from its own component",
       [](doc::Document& d) {
         const NodeId outer_main = add(d, 1, NodeType::Component, "Outer");
         const NodeId nested = add(d, outer_main, NodeType::Component, "Nested");
         add(d, nested, NodeType::Rectangle);
         const NodeId outer = add(d, 1, NodeType::Instance, "Outer copy");
         d.get_node_mut(outer)->as<doc::kinds::Instance>()->component = outer_main;
         // The copy is itself a component, but it lies inside an instance whose main component is
         // numbered. That instance's children get no numbers, so an instance pointing at this copy
         // has no written component to refer to.
         const NodeId copy = add(d, outer, NodeType::Component, "Nested copy");
         add(d, copy, NodeType::Rectangle);
         return copy;
       }},
      {"on the library page, outside the pages shown",
       [](doc::Document& d) {
         const NodeId store = doc::add_page(d, "Library").value();
         // Taking the id out of d.pages leaves the page node in the tree. Its component can still
         // be looked up, but the numbering, which goes by the pages shown, doesn't reach it.
         d.pages.erase(std::find(d.pages.begin(), d.pages.end(), store));
         doc::Libraries libraries;
         libraries.store = store;
         d.libraries = base::Cow<doc::Libraries>(std::move(libraries));
         const NodeId main = add(d, store, NodeType::Component, "Imported");
         add(d, main, NodeType::Ellipse);
         return main;
       }},
  };
  for (const Case& c : cases) {
    doc::Document d("Doc");
    const NodeId main = c.place(d);
    const NodeId instance = add(d, 1, NodeType::Instance, "Instance");
    d.get_node_mut(instance)->as<doc::kinds::Instance>()->component = main;
    const NodeId frame = add(d, instance, NodeType::Frame);
    const NodeId inner = add(d, frame, NodeType::Text);

    FigExportState state(d);
    number_fig_records(state);
    EXPECT_FALSE(state.layer_ids.contains(main)) << c.where;
    // Being listed in instances_as_frames is what goes with the children being numbered. Both the
    // direct child and the text one level deeper are checked, so the whole subtree has to be
    // walked.
    EXPECT_TRUE(state.instances_as_frames.contains(instance)) << c.where;
    EXPECT_TRUE(state.layer_ids.contains(frame)) << c.where;
    EXPECT_TRUE(state.layer_ids.contains(inner)) << c.where;
  }
}

// Layers numbered because an instance became a frame can hold the main
// component of other instances, met before or after it: they are written
// as instances of it.
TEST(FigNumbering, AComponentReachedThroughAnInstanceWrittenAsAFrame) {
  doc::Document d("Doc");
  const NodeId store = doc::add_page(d, "Library").value();
  d.pages.erase(std::find(d.pages.begin(), d.pages.end(), store));
  const NodeId imported = add(d, store, NodeType::Component, "Imported");
  const NodeId early = add(d, 1, NodeType::Instance, "Early");
  const NodeId early_child = add(d, early, NodeType::Rectangle);
  const NodeId library_copy = add(d, 1, NodeType::Instance, "Library copy");
  d.get_node_mut(library_copy)->as<doc::kinds::Instance>()->component = imported;
  // inner_main gets a number only because library_copy turns into a frame: its own main component,
  // imported, lies on the hidden page. The choice for early therefore depends on a layer that
  // comes after it in the tree.
  const NodeId inner_main = add(d, library_copy, NodeType::Component, "Inner");
  add(d, inner_main, NodeType::Rectangle);
  d.get_node_mut(early)->as<doc::kinds::Instance>()->component = inner_main;
  const NodeId late = add(d, 1, NodeType::Instance, "Late");
  const NodeId late_child = add(d, late, NodeType::Rectangle);
  d.get_node_mut(late)->as<doc::kinds::Instance>()->component = inner_main;

  FigExportState state(d);
  number_fig_records(state);
  EXPECT_TRUE(state.layer_ids.contains(inner_main));
  // A single top-down pass that decided on early before reaching inner_main would list early here
  // too and number early_child.
  EXPECT_EQ(state.instances_as_frames, std::set<NodeId>{library_copy});
  EXPECT_FALSE(state.layer_ids.contains(early_child));
  EXPECT_FALSE(state.layer_ids.contains(late_child));
  // Pre-order numbers, with no gap.
  std::set<std::uint32_t> numbers;
  for (const auto& [id, n] : state.layer_ids) numbers.insert(n);
  EXPECT_EQ(numbers.size(), state.layer_ids.size());
  // The numbers here are page 1, early 2, library_copy 3, inner_main 4, its rectangle 5 and late
  // 6. With counting from 1, distinct numbers whose largest equals their count can't have a gap,
  // as there would be if early_child had been numbered and then taken out.
  EXPECT_EQ(*numbers.rbegin(), state.layer_ids.size());
  EXPECT_LT(state.layer_ids.at(early), state.layer_ids.at(inner_main));
}

TEST(FigNumbering, FlowStartsPropertyDefinitionsStylesVariablesAndModes) {
  doc::Document d("Doc");
  const NodeId start = add(d, 1, NodeType::Frame);
  // Both flows start at the same frame, and flow_starts is keyed by the frame, so there is room
  // for one of them; the first is kept.
  d.get_node_mut(1)->as<doc::kinds::Page>()->flows = {{"First", start, ""}, {"Second", start, ""}};
  const NodeId c1 = add(d, 1, NodeType::Component);
  const NodeId c2 = add(d, 1, NodeType::Component);
  const NodeId c3 = add(d, 1, NodeType::Component);
  const NodeId c4 = add(d, 1, NodeType::Component);
  d.get_node_mut(c1)->as<doc::kinds::Component>()->props = {{"Label", doc::TextProp{"a"}}};
  d.get_node_mut(c2)->as<doc::kinds::Component>()->props = {{"Label", doc::TextProp{"b"}}};
  d.get_node_mut(c3)->as<doc::kinds::Component>()->props = {{"Label", doc::BooleanProp{}}};
  // A variant property gets no definition number, so "Size" is absent from the expected map and
  // doesn't advance the counter.
  d.get_node_mut(c4)->as<doc::kinds::Component>()->props = {{"Size", doc::VariantProp{{"S", "L"}, "S"}}};

  doc::Style fill;
  fill.id = "S:1";
  // Two styles with the same id but different names: the id is numbered once, and the second entry
  // must not use up a number, or the collection would move to canvas + 3.
  std::vector<doc::Style> styles{fill, fill};
  styles[1].name = "again";
  d.styles = styles;
  doc::Collection theme;
  theme.id = "C:1";
  theme.modes = {{"M:1", "Light"}, {"M:2", "Dark"}};
  d.variables.collections = {theme};
  doc::Variable known;
  known.id = "V:1";
  known.collection = "C:1";
  doc::Variable stray;
  stray.id = "V:2";
  // No collection has this id, so the variable gets no number.
  stray.collection = "C:404";
  d.variables.variables = std::vector<doc::Variable>{known, stray};

  FigExportState s(d);
  number_fig_records(s);
  EXPECT_EQ(s.flow_starts, (std::map<NodeId, FigFlowStart>{{start, {0, "First"}}}));
  // One definition per (name, type): the two text properties share one.
  EXPECT_EQ(s.prop_def_ids, (std::map<std::pair<std::string, std::string>, std::uint32_t>{
                                {{"Label", "TEXT"}, 1}, {{"Label", "BOOL"}, 2}}));
  // The page and five layers take 1 to 6, so the canvas is 7, the style 8, the collection 9 and
  // the variable 10.
  const std::uint32_t canvas = s.internal_canvas_id;
  EXPECT_EQ(canvas, s.layer_ids.size() + 1);
  EXPECT_EQ(s.style_ids, (std::map<std::string, std::uint32_t, std::less<>>{{"S:1", canvas + 1}}));
  EXPECT_EQ(s.collection_ids, (std::map<std::string, std::uint32_t, std::less<>>{{"C:1", canvas + 2}}));
  EXPECT_EQ(s.variable_ids, (std::map<std::string, std::uint32_t, std::less<>>{{"V:1", canvas + 3}}));
  // Modes and property definitions draw on one counter, separate from the layers'. The definitions
  // took 1 and 2, so the modes go on with 3 and 4 and the counter ends at 4.
  EXPECT_EQ(s.mode_ids, (std::map<std::pair<std::string, std::string>, std::uint32_t>{{{"C:1", "M:1"}, 3},
                                                                                      {{"C:1", "M:2"}, 4}}));
  EXPECT_EQ(s.session2_counter, 4u);
}

// Only the destination and background are set, so two overlays made here for one destination can
// differ in nothing but the background.
doc::Action open_overlay(NodeId dest, std::optional<doc::Color> background) {
  doc::Action::OpenOverlay open;
  open.dest = dest;
  open.background = background;
  return doc::Action{open};
}

// Each turn copies the action so far into the only block of a new conditional, then replaces it,
// so the result has exactly the given number of conditionals around the original action. With
// levels 0 the action comes back unchanged.
doc::Action nested_in_conditionals(doc::Action inner, int levels) {
  for (int i = 0; i < levels; ++i) {
    doc::Action::Conditional cond;
    cond.blocks.push_back(doc::ConditionalBlock{std::nullopt, {inner}});
    inner = doc::Action{cond};
  }
  return inner;
}

TEST(FigNumbering, OverlaySettingsKeepTheFirstAndConditionalsOpenSixteenDeep) {
  doc::Document d("Doc");
  const NodeId overlay = add(d, 1, NodeType::Frame);
  const NodeId deep = add(d, 1, NodeType::Frame);
  const NodeId too_deep = add(d, 1, NodeType::Frame);
  const NodeId button = add(d, 1, NodeType::Rectangle);
  const doc::Color red{1, 0, 0, 1};
  doc::Interaction click;
  // The first two actions open the same overlay with different backgrounds, which gives the
  // conflict and its note. The other two sit on either side of the depth limit: 16 conditionals
  // are searched, 17 are not, and the deeper one is skipped without a note.
  click.actions = {open_overlay(overlay, red), open_overlay(overlay, std::nullopt),
                   nested_in_conditionals(open_overlay(deep, std::nullopt), 16),
                   nested_in_conditionals(open_overlay(too_deep, std::nullopt), 17)};
  d.get_node_mut(button)->rare_mut().interactions = {click};

  FigExportState s(d);
  number_fig_records(s);
  ASSERT_TRUE(s.overlay_settings.contains(overlay));
  EXPECT_EQ(s.overlay_settings.at(overlay).background, red);
  EXPECT_TRUE(s.overlay_settings.contains(deep));
  EXPECT_FALSE(s.overlay_settings.contains(too_deep));
  EXPECT_EQ(s.notes, std::vector<std::string>{std::string(kFigOverlaySettingsNote)});
}

TEST(FigBlobStore, SharesBytesAndRefusesNewOnesPastTheLimit) {
  doc::Document d("Doc");
  FigExportState s(d);
  // The sizes are chosen around this limit: 60 + 40 reaches it exactly and is accepted, and a
  // single byte more is refused. Asking for the stored 60 bytes again leaves the total at 60.
  s.max_blob_bytes = 100;
  EXPECT_EQ(fig_add_blob(s, FigBytes(60, 1)), 0u);
  EXPECT_EQ(fig_add_blob(s, FigBytes(60, 1)), 0u);  // shared, not counted again
  EXPECT_EQ(s.blob_bytes, 60u);
  EXPECT_EQ(fig_add_blob(s, FigBytes(40, 2)), 1u);  // exactly at the limit
  EXPECT_EQ(fig_add_blob(s, FigBytes(1, 3)), std::nullopt);
  EXPECT_EQ(fig_add_blob(s, FigBytes(10, 4)), std::nullopt);  // the total stays past it
  EXPECT_EQ(fig_add_blob(s, FigBytes(40, 2)), 1u);            // stored ones are still shared
  ASSERT_EQ(s.blobs.size(), 2u);
  EXPECT_EQ(*s.blobs[1], FigBytes(40, 2));
  EXPECT_EQ(s.notes, std::vector<std::string>{std::string(kFigBlobsTooLargeNote)});
}

// Handed over as made, blobs are found again by their digest; past the
// limit one of a size no written blob has is dropped without one, and
// those written are still shared, whichever of the two ways they come.
TEST(FigBlobStore, HandedOverBlobsAreSharedAndDroppedAsStoredOnesAre) {
  doc::Document d("Doc");
  FigExportState s(d);
  s.max_blob_bytes = 100;
  std::vector<FigBytes> handed;
  // The span only views the caller's bytes, so the sink copies them to have something to compare
  // at the end.
  s.blob_sink = [&](std::span<const std::uint8_t> bytes) { handed.emplace_back(bytes.begin(), bytes.end()); };
  const FigBlobBuffer made(40, 2);
  const struct {
    std::string_view what;
    FigBytes bytes;
    std::optional<std::uint32_t> index;
    bool full_after;
  } rows[] = {
      {"the first", FigBytes(60, 1), 0u, false},
      {"the same bytes", FigBytes(60, 1), 0u, false},
      {"exactly at the limit", FigBytes(40, 2), 1u, false},
      {"past it", FigBytes(1, 3), std::nullopt, true},
      {"a written one after", FigBytes(60, 1), 0u, true},
      {"a written size, other bytes", FigBytes(40, 9), std::nullopt, true},
      {"a size never written", FigBytes(10, 4), std::nullopt, true},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(fig_add_blob(s, row.bytes), row.index) << row.what;
    EXPECT_EQ(s.blobs_full.set.load(), row.full_after) << row.what;
  }
  // The same 40 bytes passed as a span from another buffer type must find the index given to the
  // FigBytes version.
  EXPECT_EQ(fig_add_blob(s, std::span<const std::uint8_t>(made)), 1u);
  // Size 10 was never written, so such a blob can be dropped without a digest. Size 40 was, so
  // only comparing digests can tell whether it is shared.
  EXPECT_TRUE(fig_blob_unshared(s, 10));
  EXPECT_FALSE(fig_blob_unshared(s, 40));
  // The sink is called once per distinct blob, in index order, and not for shared or refused ones.
  EXPECT_EQ(handed, (std::vector<FigBytes>{FigBytes(60, 1), FigBytes(40, 2)}));
  EXPECT_TRUE(s.blob_store.empty());
  EXPECT_EQ(s.notes, std::vector<std::string>{std::string(kFigBlobsTooLargeNote)});
}

TEST(FigGuid, IsTheGuidStructValue) {
  // The pair {1, 7} is session 1, local number 7, and both are unsigned integers in the struct.
  FigValue want = FigValue::object();
  want.add("sessionID", FigValue::unsigned_integer(1)).add("localID", FigValue::unsigned_integer(7));
  EXPECT_EQ(fig_guid({1, 7}), want);
}

}  // namespace
}  // namespace sketvane::format
