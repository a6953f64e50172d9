#include "files.hpp"

#include <gtest/gtest.h>

#include "cli_test_documents.hpp"
#include "engine/plugins/sandbox.hpp"

namespace sketvane::cli::files {
namespace {

using testing::design_document;

struct PageCase {
  std::optional<std::string> name;
  std::expected<NodeId, Failed> page;
};

TEST(ResolvePage, PrefersAnExactNameThenOneDifferingInAsciiCase) {
  const doc::Document d = design_document();
  const PageCase cases[] = {
      {std::nullopt, 1},
      {"Home", 1},
      {"home", 8},  // the exact name wins although it comes later
      {"HOME", 1},  // folded: the first page in list order
      {"settings", 11},
      {"Settings ", std::unexpected(Failed{"no page named `Settings ` (pages: Home, home, Settings)"})},
      {"", std::unexpected(Failed{"no page named `` (pages: Home, home, Settings)"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.value_or("(none)"));
    EXPECT_EQ(resolve_page(d, c.name), c.page);
  }
}

TEST(ResolvePage, FoldsOnlyAsciiLetters) {
  doc::Document d("D");
  d.get_node_mut(1)->name = "Ärger";
  EXPECT_EQ(resolve_page(d, "äRGER"), std::unexpected(Failed{"no page named `äRGER` (pages: Ärger)"}));
  EXPECT_EQ(resolve_page(d, "ÄRGER"), NodeId{1});
}

TEST(ResolvePage, PassesOverPagesWithoutRecordsAndEmptyDocuments) {
  doc::Document d = design_document();
  d.pages.insert(d.pages.begin(), 999);
  EXPECT_EQ(resolve_page(d, "home"), NodeId{8});
  EXPECT_EQ(resolve_page(d, "x"), std::unexpected(Failed{"no page named `x` (pages: Home, home, Settings)"}));
  // Without a name the first listed page is taken as it is.
  EXPECT_EQ(resolve_page(d, std::nullopt), NodeId{999});

  d.pages.clear();
  EXPECT_EQ(resolve_page(d, std::nullopt), std::unexpected(Failed{"the document has no pages"}));
  EXPECT_EQ(resolve_page(d, "Home"), std::unexpected(Failed{"no page named `Home` (pages: )"}));
}

TEST(ResolvePage, QuotesControlCharactersOfNames) {
  doc::Document d("D");
  d.get_node_mut(1)->name = "P\x1b[2J";
  EXPECT_EQ(resolve_page(d, "\x07"), std::unexpected(Failed{"no page named `\\u0007` (pages: P\\u001b[2J)"}));
}

TEST(PageChildren, CopiesTheStoredOrder) {
  const doc::Document d = design_document();
  EXPECT_EQ(page_children(d, 1), (std::vector<NodeId>{2, 4, 6, 7}));
  EXPECT_EQ(page_children(d, 11), (std::vector<NodeId>{12, 13, 14}));
  EXPECT_TRUE(page_children(d, 999).empty());
}

struct LayerCase {
  NodeId page;
  std::string text;
  std::expected<NodeId, Failed> layer;
};

TEST(FindLayer, TakesIdsThenExactNamesThenPartialNamesOnThePage) {
  const doc::Document d = design_document();
  const LayerCase cases[] = {
      {1, "12", 12},          // an id on another page
      {1, " 7:12 ", 12},      // only the part after the last colon counts
      {1, "+3", 3},
      {11, "7", 7},           // the id 7 exists: taken before the layer named "7"
      {1, "Sign in", 7},      // exact on the chosen page
      {11, "Sign in", 12},
      {1, "Button", 9},       // exact on another page beats nothing on this one
      {8, "button", 9},       // partial and case-blind on the chosen page: the first in order
      {1, "SIGN", 7},
      {1, "Dot", 5},          // inside a group
      {1, "Set", 14},         // an exact name anywhere
      {1, "Se", std::unexpected(Failed{"no layer with id or name `Se`"})},  // partial elsewhere never
      {1, "Home", std::unexpected(Failed{"no layer with id or name `Home`"})},  // pages are not layers
      {1, "99", std::unexpected(Failed{"no layer with id or name `99`"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(find_layer(d, c.page, c.text), c.layer);
  }
}

TEST(FindLayer, FallsThroughFromAnUnknownIdToANameThatIsThatNumber) {
  doc::Document d = design_document();
  d.get_node_mut(13)->name = "404";
  EXPECT_EQ(find_layer(d, 1, "404"), NodeId{13});
  EXPECT_EQ(find_layer(d, 11, "40"), NodeId{13});
}

TEST(UntitledEngine, HoldsOneNewUnsavedDocument) {
  engine::Engine e = untitled_engine();
  ASSERT_EQ(e.tabs.size(), 1u);
  const engine::OpenDoc* tab = e.active_tab();
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->document->name, "Untitled");
  ASSERT_EQ(tab->document->pages.size(), 1u);
  EXPECT_EQ(tab->document->node(tab->document->pages[0])->name, "Page 1");
  EXPECT_EQ(tab->page, tab->document->pages[0]);
  EXPECT_FALSE(tab->path.has_value());
}

TEST(UntitledEngine, CarriesTheProgramServicesWithThePluginSandbox) {
  const engine::Engine e = untitled_engine();
  EXPECT_TRUE(e.services().net);
  ASSERT_TRUE(e.services().plugins);
  const engine::PluginSandbox& plugins = *e.services().plugins;
  ASSERT_TRUE(plugins.validate_module && plugins.load_plugin && plugins.run_plugin);
  const std::vector<std::uint8_t> not_wasm = {'w', 'a', 's', 'm'};
  auto refused = plugins.validate_module(not_wasm, {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "not a valid plugin module: not a WebAssembly binary");
}

}  // namespace
}  // namespace sketvane::cli::files
