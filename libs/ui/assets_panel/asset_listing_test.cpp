/*
 * Tests the asset listing on small documents built in memory, and the row arithmetic of the tile
 * grid. The listing tests go from single steps (entry, grouping, walk) to whole listings with
 * libraries in different cache states. Where a search is involved, the expected result is checked
 * for both a fresh build and a narrowed unfiltered listing, so the two must be kept in step. Most
 * tests run a table of cases and print the case with a failure.
 */
#include "ui/assets_panel/asset_listing.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "doc/tree/document_test_fixture.hpp"
#include "doc/tree/tree.hpp"
#include "ui/assets_panel/asset_tiles.hpp"

namespace sketvane::ui {
namespace {

using doc::NodeId;
using doc::NodeType;

// The kind keeps its default, so the styles made here differ by id and name alone.
doc::Style paint_style(std::string id, std::string name) {
  doc::Style s;
  s.id = std::move(id);
  s.name = std::move(name);
  return s;
}

// The listing's components as "folder|label" in listing order.
std::vector<std::string> shown(const std::vector<AssetGroup>& groups) {
  std::vector<std::string> out;
  for (const AssetGroup& g : groups)
    for (const AssetItem& i : g.items) out.push_back(g.folder_label + "|" + i.label);
  return out;
}

// Pairs a document with an engine. The tests finish the document before calling open, which makes
// it a tab of the engine that build_asset_listing can read.
struct Fixture {
  doc::testing::TestDoc t;
  engine::Engine engine;
  void open() { engine::add_tab(engine, engine::open_document(t.doc)); }
};

TEST(AssetListing, SearchKeepsMatchingNamesAndIgnoresFolders) {
  Fixture f;
  const NodeId frame = f.t.add(NodeType::Frame, f.t.page, 0, 0, 100, 100, "Buttons");
  f.t.add(NodeType::Component, frame, 0, 0, 10, 10, "Primary Btn");
  // The slash in the name makes a folder, but the text stays part of the component's own name.
  // That is why "icons" finds this one while "buttons", the name of a frame, finds nothing.
  f.t.add(NodeType::Component, f.t.page, 0, 0, 10, 10, "Icons/Arrow");
  // The upper-case "BTN" shows that style names are lower-cased before matching.
  f.t.doc.styles = {paint_style("S:1", "Brand BTN"), paint_style("S:2", "Ink")};
  f.open();
  struct Case {
    std::string typed;
    std::vector<std::string> components;
    std::size_t styles;
  } cases[] = {
      {"", {"Page 1 / Buttons|Primary Btn", "Page 1 / Icons|Arrow"}, 2},
      {"   \t ", {"Page 1 / Buttons|Primary Btn", "Page 1 / Icons|Arrow"}, 2},
      {"btn", {"Page 1 / Buttons|Primary Btn"}, 1},
      {" BTN ", {"Page 1 / Buttons|Primary Btn"}, 1},
      // The frame a component sits in is not searched; its own name is.
      {"buttons", {}, 0},
      {"icons", {"Page 1 / Icons|Arrow"}, 0},
  };
  // Built once without a filter and narrowed anew for each case below, as the narrowing needs the
  // full list to start from.
  const AssetListing all = build_asset_listing(f.engine, "");
  for (const Case& c : cases) {
    const AssetListing listing = build_asset_listing(f.engine, normalise_asset_filter(c.typed));
    EXPECT_EQ(shown(listing.local_groups), c.components) << "[" << c.typed << "]";
    EXPECT_EQ(listing.local_styles.size(), c.styles) << "[" << c.typed << "]";
    // The panel narrows the kept listing instead: the same result.
    const AssetListing narrowed = filter_asset_listing(all, normalise_asset_filter(c.typed));
    // Compares whole groups, so collapse keys, ids, hidden marks and search text must agree as
    // well as the labels.
    EXPECT_EQ(narrowed.local_groups, listing.local_groups) << "[" << c.typed << "]";
    EXPECT_EQ(narrowed.local_styles, listing.local_styles) << "[" << c.typed << "]";
  }
}

// The first half checks the entry made for one component, the second the sorting and grouping of
// ready-made entries.
TEST(AssetListing, EntriesLabelsHiddenMarksAndOrder) {
  doc::testing::TestDoc t;
  const NodeId primary = t.add(NodeType::Component, t.page, 0, 0, 10, 10, "Buttons/Primary");
  const NodeId base = t.add(NodeType::Component, t.page, 0, 0, 10, 10, "_Base");
  const NodeId plain = t.add(NodeType::Component, t.page, 0, 0, 10, 10, "Base");
  const NodeId dot = t.add(NodeType::Component, t.page, 0, 0, 10, 10, ".Base");
  // An empty name must not be marked hidden, and the check for emptiness has to come before the
  // look at its first character.
  const NodeId unnamed = t.add(NodeType::Component, t.page, 0, 0, 10, 10, "");
  struct Case {
    NodeId id;
    std::string folder, label;
    bool hidden;
  } cases[] = {
      {primary, "Page 1 / Buttons", "Primary", false},
      {base, "Page 1", "_Base", true},
      {plain, "Page 1", "Base", false},
      {dot, "Page 1", ".Base", true},
      {unnamed, "Page 1", "", false},
  };
  for (const Case& c : cases) {
    const auto [folder, item] = asset_component_entry(t.doc, c.id, t.get(c.id).name, false);
    EXPECT_EQ(folder, c.folder) << c.id;
    EXPECT_EQ(item.label, c.label) << c.id;
    EXPECT_EQ(item.name, t.get(c.id).name) << c.id;
    EXPECT_EQ(item.hidden, c.hidden) << c.id;
  }

  // Same label in two letter cases: node id decides; folders sort without case.
  auto entry = [](std::string folder, std::string label, NodeId id) {
    // The search text stays empty because grouping does not read it.
    return std::pair<std::string, AssetItem>{std::move(folder), AssetItem{.name = label, .label = label, .id = id}};
  };
  const std::vector<AssetGroup> groups = group_by_folder(
      {entry("icons", "b", 1), entry("", "Button", 9), entry("", "button", 4), entry("Icons", "a", 2)}, "lib-1");
  // Four entries make three groups: the empty folder holds two, and "Icons" and "icons" hold one
  // each.
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].collapse_key, "lib-1/");
  // Both labels become "button" in lower case, so id 4 comes before id 9 although it was passed
  // later.
  EXPECT_EQ(groups[0].items[0].id, 4u);
  EXPECT_EQ(groups[0].items[1].id, 9u);
  // "icons" and "Icons" sort together but are different folder labels,
  // each its own run, ordered by their labels.
  EXPECT_EQ(groups[1].collapse_key, "lib-1/Icons");
  EXPECT_EQ(groups[2].collapse_key, "lib-1/icons");
  // An empty library id still leaves the slash at the front of the key.
  EXPECT_EQ(group_by_folder({entry("Icons", "a", 2)}, "")[0].collapse_key, "/Icons");
}

// The two variants are components by type, so they would be listed if the walk went into the set.
// "Chip" shows that it does go into an ordinary frame.
TEST(AssetListing, SetsAreListedWithoutTheirVariants) {
  doc::testing::TestDoc t;
  const NodeId set = t.add(NodeType::ComponentSet, t.page, 0, 0, 100, 100, "Toggle");
  t.add(NodeType::Component, set, 0, 0, 10, 10, "State=On");
  t.add(NodeType::Component, set, 0, 0, 10, 10, "State=Off");
  const NodeId frame = t.add(NodeType::Frame, t.page, 0, 0, 100, 100, "Frame");
  const NodeId inner = t.add(NodeType::Component, frame, 0, 0, 10, 10, "Chip");
  EXPECT_EQ(collect_components(t.doc), (std::vector<NodeId>{set, inner}));
}

// Manifest and document are filled independently, so a test can make them disagree, for example
// with a style the document has but the manifest marks unpublished.
std::shared_ptr<const doc::PublishedLibrary> library(std::string id, std::string name, doc::Document document,
                                                     std::vector<doc::LibraryAsset> components,
                                                     std::vector<doc::LibraryStyle> styles = {}) {
  auto lib = std::make_shared<doc::PublishedLibrary>();
  lib->manifest.id = std::move(id);
  lib->manifest.name = std::move(name);
  lib->manifest.components = std::move(components);
  lib->manifest.styles = std::move(styles);
  lib->document = std::make_shared<const doc::Document>(std::move(document));
  return lib;
}

// Gives each of four links another cache state: a matching library, a library with a different id,
// a read error and no entry at all.
TEST(AssetListing, LibrarySectionsByCacheState) {
  doc::testing::TestDoc kit;
  const NodeId icons = kit.add(NodeType::Frame, kit.page, 0, 0, 100, 100, "Icons");
  const NodeId star = kit.add(NodeType::Component, icons, 0, 0, 10, 10, "Star");
  const NodeId secret = kit.add(NodeType::Component, kit.page, 0, 0, 10, 10, "_Secret");
  // Both styles exist in the library's document; the manifest below publishes just "S:1".
  kit.doc.styles = {paint_style("S:1", "Kit red"), paint_style("S:2", "Kit unpublished")};

  Fixture f;
  f.t.add(NodeType::Component, f.t.page, 0, 0, 10, 10, "Icons/Local");
  f.t.doc.libraries.make_mut().enabled = {
      {.id = "kit", .name = "Kit", .path = "/libs/kit.sketvane"},
      {.id = "old", .name = "Old", .path = "/libs/old.sketvane"},
      {.id = "bad", .name = "Bad", .path = "/libs/bad.sketvane"},
      {.id = "new", .name = "Unread", .path = "/libs/unread.sketvane"},
  };
  f.open();
  auto& cache = f.engine.library_cache;
  engine::cache_insert(cache, "/libs/kit.sketvane",
                       {std::nullopt, library("kit", "Kit", kit.doc,
                                              {{.id = star, .name = "Star", .published = true},
                                               {.id = secret, .name = "_Secret", .published = true}},
                                              {{.id = "S:1", .name = "Kit red", .published = true},
                                               {.id = "S:2", .name = "Kit unpublished", .published = false}})});
  // The link expects the id "old" but the manifest says "other", which leads to the error about
  // another library.
  engine::cache_insert(cache, "/libs/old.sketvane", {std::nullopt, library("other", "Brand kit", kit.doc, {})});
  engine::cache_insert(cache, "/libs/bad.sketvane", {std::nullopt, std::unexpected(std::string("no such file"))});

  const AssetListing all = build_asset_listing(f.engine, "");
  // The empty filter drops no section, so the two with errors and the unread one are counted.
  ASSERT_EQ(all.sections.size(), 4u);
  // The manifest names Star first, but "page 1" sorts before "page 1 / icons", as a prefix comes
  // before the longer text.
  EXPECT_EQ(shown(all.sections[0].groups), (std::vector<std::string>{"Page 1|_Secret", "Page 1 / Icons|Star"}));
  EXPECT_EQ(all.sections[0].groups[1].collapse_key, "kit/Page 1 / Icons");
  // The local component has the same folder label as the library's Star. The part before the first
  // slash is what separates their keys, so folding one folder need not fold the other.
  EXPECT_EQ(all.local_groups[0].collapse_key, "/Page 1 / Icons");
  ASSERT_EQ(all.sections[0].styles.size(), 1u);
  EXPECT_EQ(all.sections[0].styles[0].name, "Kit red");
  EXPECT_EQ(all.sections[1].error, std::optional<std::string>("The file now holds another library (\"Brand kit\")"));
  EXPECT_TRUE(all.sections[1].groups.empty());
  EXPECT_EQ(all.sections[2].error, std::optional<std::string>("no such file"));
  EXPECT_FALSE(all.sections[3].error);
  EXPECT_FALSE(all.sections[3].document);  // not read yet, still listed

  // While searching, sections without a match go, the unread one too;
  // the kept listing narrowed gives the same sections.
  for (const AssetListing& star_search : {build_asset_listing(f.engine, "star"), filter_asset_listing(all, "star")}) {
    // The sections "old" and "bad" go as well: an error does not keep a section in a search.
    ASSERT_EQ(star_search.sections.size(), 1u);
    EXPECT_EQ(star_search.sections[0].library_id, "kit");
    EXPECT_EQ(shown(star_search.sections[0].groups), (std::vector<std::string>{"Page 1 / Icons|Star"}));
    // The styles are filtered apart from the components, and "Kit red" does not contain "star".
    // The section stays for its one matching component.
    EXPECT_TRUE(star_search.sections[0].styles.empty());
    EXPECT_TRUE(star_search.local_groups.empty());
  }
  for (const AssetListing& red : {build_asset_listing(f.engine, "red"), filter_asset_listing(all, "red")}) {
    ASSERT_EQ(red.sections.size(), 1u);
    // The reverse case: no component matches "red", and the one matching style is enough to keep
    // the section.
    EXPECT_TRUE(red.sections[0].groups.empty());
    ASSERT_EQ(red.sections[0].styles.size(), 1u);
    EXPECT_EQ(red.sections[0].styles[0].id, "S:1");
  }

  // The key moves when a cache entry does.
  const std::uint64_t before = asset_libraries_key(*f.engine.active_tab()->document, cache);
  // The link had no cache entry and now has an error, so its tag in the hash goes from 0 to 2,
  // followed by the error text.
  engine::cache_insert(cache, "/libs/unread.sketvane", {std::nullopt, std::unexpected(std::string("gone"))});
  EXPECT_NE(asset_libraries_key(*f.engine.active_tab()->document, cache), before);
}

// A rename shows the rule about containers: "Box" has no children, so its name cannot be part of a
// folder, while "Card" holds "Chip" and its name is in that component's folder. Adding a rectangle
// is harmless because neither the new layer nor the page that receives it is a component or
// changes its name.
TEST(AssetListing, EditsThatTouchNoAssetKeepTheListing) {
  doc::testing::TestDoc t;
  const NodeId frame = t.add(NodeType::Frame, t.page, 0, 0, 100, 100, "Card");
  const NodeId comp = t.add(NodeType::Component, frame, 0, 0, 10, 10, "Chip");
  const NodeId rect = t.add(NodeType::Rectangle, t.page, 0, 0, 10, 10, "Box");
  // Every case starts from this copy, so the ids taken above stay valid in the edited documents.
  const doc::Document before = t.doc;
  struct Case {
    std::string what;
    std::function<void(doc::testing::TestDoc&)> edit;
    bool unchanged;
  } cases[] = {
      {"nothing", [](doc::testing::TestDoc&) {}, true},
      {"a rectangle renamed", [&](doc::testing::TestDoc& d) { d.edit(rect).name = "Other"; }, true},
      {"a rectangle added", [&](doc::testing::TestDoc& d) { d.add(NodeType::Rectangle, d.page); }, true},
      {"the component renamed", [&](doc::testing::TestDoc& d) { d.edit(comp).name = "Pill"; }, false},
      {"a component added", [&](doc::testing::TestDoc& d) { d.add(NodeType::Component, d.page); }, false},
      {"its frame renamed", [&](doc::testing::TestDoc& d) { d.edit(frame).name = "Panel"; }, false},
      {"a style added", [&](doc::testing::TestDoc& d) { d.doc.styles.mut().push_back(paint_style("S:9", "New")); }, false},
  };
  for (const Case& c : cases) {
    // The page id comes from this new fixture while the content comes from the copy, so the cases
    // that add to d.page need every fixture to give its page the same id.
    doc::testing::TestDoc d;
    d.doc = before;
    c.edit(d);
    // The two documents are separate objects even in the "nothing" case, so the shortcut for one
    // and the same address is not what makes it pass.
    EXPECT_EQ(asset_records_unchanged(before, d.doc), c.unchanged) << c.what;
  }
}

// Checks the grid's sizes and which rows a clip range meets. Row ranges are half-open: the end is
// one past the last row.
TEST(AssetTiles, GridGeometry) {
  struct Case {
    float width, tile;
  } sizes[] = {{100, 40}, {240, 100}, {0, 40}};
  // Widths 0 and 100 both give 40, so a very narrow panel still gets a usable tile size.
  for (const Case& c : sizes) EXPECT_FLOAT_EQ(TileGrid::for_width(c.width).tile, c.tile) << c.width;
  // At this width the tile is 100, so a row is 30 taller than its tile.
  EXPECT_FLOAT_EQ(TileGrid::for_width(240).row_height, 130);
  // Two tiles share a row and a last odd one takes its own: 5 tiles need 3 rows, 4 need 2.
  EXPECT_EQ(TileGrid::rows(5), 3u);
  EXPECT_EQ(TileGrid::rows(4), 2u);
  EXPECT_EQ(TileGrid::rows(0), 0u);

  // Ten rows of 100 from y 0; the clip from 250 to 420 meets rows 2 to 4.
  const RowSpan mid = visible_rows(10, 100, 0, 250, 420);
  using Span = std::pair<std::size_t, std::size_t>;
  // Row 2 spans 200 to 300 and holds the clip's start at 250; row 4 spans 400 to 500 and holds its
  // end at 420. That gives 2 up to, but not including, 5.
  EXPECT_EQ(Span(mid.begin, mid.end), Span(2, 5));
  // The wanted range reaches one row further on both sides, from 1 to 6.
  EXPECT_EQ(Span(mid.wanted_begin, mid.wanted_end), Span(1, 6));
  // A block above or below the clip draws nothing and wants nothing.
  const RowSpan above = visible_rows(3, 100, -1000, 0, 500);
  // The block runs from -1000 to -700 and the clip starts at 0. Only emptiness is checked, not
  // where the empty range lies.
  EXPECT_EQ(above.begin, above.end);
  EXPECT_EQ(above.wanted_begin, above.wanted_end);
  const RowSpan below = visible_rows(3, 100, 900, 0, 500);
  EXPECT_EQ(below.begin, below.end);
  // The first row in view: nothing above it to want.
  const RowSpan top = visible_rows(3, 100, 0, 0, 150);
  // The clip meets rows 0 and 1. One more row is wanted below, which gives the end 3, and the
  // start stays at 0.
  EXPECT_EQ(Span(top.wanted_begin, top.wanted_end), Span(0, 3));
}

}  // namespace
}  // namespace sketvane::ui
