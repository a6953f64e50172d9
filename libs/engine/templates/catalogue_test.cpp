// The catalogue, its two commands and the icon-set starter, through the
// real dispatcher and the process-wide command table.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "doc/tree/node.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/templates/catalogue.hpp"
#include "engine/templates/icon_set.hpp"

namespace sketvane::engine {
namespace {

namespace json = base::json;
using json::Object;
using json::Value;

// The one tab stands for work the user already has open; a template opened next to it lands at
// index 1.
Engine one_tab_engine() {
  Engine e;
  add_tab(e, open_document(doc::Document("Mine")));
  return e;
}

std::string text_of(const Value& v) { return json::to_string(v); }

TEST(TemplateCatalogue, EntriesAreTheEightOfTheTableInOrder) {
  const char* rows[][5] = {
      {"mobile-app", "Mobile app", "Four screens of a trail app with components and a prototype flow", "app",
       "390 \xC3\x97 844"},
      {"landing-page", "Landing page", "A responsive product page: hero, features, figures, a quote and a footer",
       "website", "1440 wide"},
      {"dashboard", "Dashboard", "An analytics screen on a grid: figures, charts drawn from vectors and a table", "app",
       "1440 \xC3\x97 960"},
      {"design-system", "Design system starter",
       "Colour and text styles, Light and Dark variables, buttons, inputs and cards", "kit", "2 pages"},
      {"wireframe-kit", "Wireframe kit", "Greyscale components and two example screens to sketch a flow with", "kit",
       "390 and 1280 wide"},
      {"social-posts", "Social post sizes",
       "One announcement in five common sizes: square, portrait, story, link and banner", "media", "5 sizes"},
      {"slides", "Presentation slides", "A title, an agenda, a big figure, a chart and a closing slide", "media",
       "1920 \xC3\x97 1080"},
      {"icon-set", "Icon set starter", "Icon components on a 24 px grid with keylines and a size preview", "kit",
       "24 \xC3\x97 24"},
  };
  // No tab is open here: the listing needs no document.
  Engine e;
  auto listed = execute_command(e, "template.list", Value());
  ASSERT_TRUE(listed) << listed.error().to_string();
  ASSERT_TRUE(listed->is_array());
  ASSERT_EQ(listed->as_array().size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    const Value& entry = listed->as_array()[i];
    // The count makes an added key fail too, since the loop below only looks at the five it knows.
    ASSERT_EQ(entry.as_object().size(), 5u) << i;
    const char* keys[] = {"id", "name", "description", "kind", "size"};
    for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(entry.find(keys[k])->as_string(), rows[i][k]) << i << keys[k];
    // Compares addresses: the lookup must return the table's own entry, not an equal copy.
    EXPECT_EQ(find_template(rows[i][0]), &template_catalogue()[i]);
  }
  // Arguments are ignored; the command never fails.
  for (const char* args : {"{}", "null", R"({"template": 5})"}) {
    // The last argument set even names a `template` of the wrong type, which the listing must not
    // look at.
    auto again = execute_command(e, "template.list", json::parse(args).value());
    ASSERT_TRUE(again) << args;
    EXPECT_EQ(*again, *listed);
  }
  // Ids match byte for byte, so neither a capital letter nor a leading space is forgiven.
  EXPECT_EQ(find_template("Slides"), nullptr);
  EXPECT_EQ(find_template(" slides"), nullptr);
}

TEST(NewFromTemplate, WithoutATemplateListsThemAndAsksForTheHomeScreen) {
  // Three ways to name no template: an empty object, arguments that are not an object, and an
  // object with only a name.
  for (const char* args : {"{}", "null", R"({"name": "X"})"}) {
    Engine e = one_tab_engine();
    auto r = execute_command(e, "file.newFromTemplate", json::parse(args).value());
    ASSERT_TRUE(r) << args << r.error().to_string();
    ASSERT_EQ(r->as_object().size(), 1u);
    // Compared with the listing command's own result, so the two cannot drift apart.
    EXPECT_EQ(*r->find("templates"), *execute_command(e, "template.list", Value()));
    ASSERT_EQ(e.ui_requests.size(), 1u) << args;
    EXPECT_EQ(e.ui_requests[0].name, "home.templates");
    EXPECT_EQ(e.ui_requests[0].arguments, Value(Object{}));
    // Asking for the list opens nothing; the user's tab is still the only one.
    EXPECT_EQ(e.tabs.size(), 1u);
  }
}

TEST(NewFromTemplate, RefusesWhatNamesNoTemplate) {
  // A null, wrong case, a number, a trailing space and an id wrapped in an array. The null matters
  // most: the key is present, so it is an error and not a request for the list.
  for (const char* args : {R"({"template": null})", R"({"template": "Slides"})", R"({"template": 8})",
                           R"({"template": "icon-set "})", R"({"template": ["icon-set"]})"}) {
    Engine e = one_tab_engine();
    auto r = execute_command(e, "file.newFromTemplate", json::parse(args).value());
    ASSERT_FALSE(r) << args;
    EXPECT_EQ(r.error().to_string(),
              "invalid parameters for `file.newFromTemplate`: `template` must be an id from `template.list`")
        << args;
    EXPECT_EQ(e.tabs.size(), 1u);
    // A refused id does not bring up the home screen, unlike a missing one.
    EXPECT_TRUE(e.ui_requests.empty());
  }
}

// Every entry of the catalogue builds: each opens one new tab named after
// the entry.
TEST(NewFromTemplate, EveryTemplateOpensANewTabNamedAfterIt) {
  for (const TemplateEntry& entry : template_catalogue()) {
    // A fresh engine per entry keeps the new tab at index 1 and lets no template lean on what an
    // earlier one left behind.
    Engine e = one_tab_engine();
    auto r = execute_command(e, "file.newFromTemplate", Value(Object{{"template", Value(entry.id)}}));
    ASSERT_TRUE(r) << entry.id << ": " << r.error().to_string();
    ASSERT_EQ(e.tabs.size(), 2u) << entry.id;
    EXPECT_EQ(e.tabs[1].document->name, entry.name);
    // The new tab is also the active one, so commands that follow act on it.
    EXPECT_EQ(e.active, 1u);
  }
}

// The user's tabs and histories stay as they were; the new tab has no
// history, no path, no pending change, and its first page is current.
TEST(NewFromTemplate, OpensAPrivateBuildAsANewUnsavedTab) {
  Engine e = one_tab_engine();
  // Gives the user's tab some content and a state of its own to compare after the template has
  // opened.
  auto made = execute_command(e, "node.create", Value(Object{{"type", "rectangle"}}));
  ASSERT_TRUE(made);
  // Kept so that `same_record` can show that the tab still holds this very document, not merely an
  // equal one.
  const DocHandle before = e.tabs[0].document;
  const std::size_t undo_before = e.tabs[0].undo.size();
  auto r = execute_command(e, "file.newFromTemplate", Value(Object{{"template", "icon-set"}}));
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(text_of(*r), R"({"index":1,"template":"icon-set"})");
  ASSERT_EQ(e.tabs.size(), 2u);
  EXPECT_EQ(e.active, 1u);
  EXPECT_TRUE(e.tabs[0].document.same_record(before));
  EXPECT_EQ(e.tabs[0].undo.size(), undo_before);
  const OpenDoc& tab = e.tabs[1];
  EXPECT_FALSE(tab.path);
  EXPECT_TRUE(tab.undo.empty());
  EXPECT_TRUE(tab.redo.empty());
  const doc::Document& d = *tab.document;
  EXPECT_EQ(d.name, "Icon set starter");
  EXPECT_TRUE(d.changed.empty());
  ASSERT_EQ(d.pages.size(), 1u);
  EXPECT_EQ(d.current_page, d.pages.front());
  // The tab and its document each keep a current page, and both must be the first one.
  EXPECT_EQ(tab.page, d.pages.front());
  const DocHandle built = tab.document;
  // The commands that built the template must not be undoable in the new tab. Undo succeeds,
  // reports that it did nothing, and leaves the very same document in place.
  auto undo = execute_command(e, "edit.undo", Value());
  ASSERT_TRUE(undo) << undo.error().to_string();
  EXPECT_EQ(text_of(*undo), R"({"undone":false})");
  EXPECT_TRUE(e.tabs[1].document.same_record(built));
}

TEST(NewFromTemplate, NamesArePickedTrimmedAndCutByCharacters) {
  std::string long_name;
  // 250 characters of two bytes each. The limit is 200 characters, so the expected name is the
  // first 400 bytes; a limit counted in bytes would stop at half of that.
  for (int i = 0; i < 250; ++i) long_name += "\xC3\xA9";
  // Names that are blank, empty or a default-made value fall back to the entry's name. Numbers and
  // booleans are taken in their text form instead of being refused.
  const struct {
    Value name;
    std::string want;
  } rows[] = {
      {Value("  Two words \t"), "Two words"},
      {Value(long_name), long_name.substr(0, 400)},
      {Value("   "), "Icon set starter"},
      {Value(""), "Icon set starter"},
      {Value(), "Icon set starter"},
      {Value(12), "12"},
      {Value(true), "true"},
  };
  for (const auto& row : rows) {
    Engine e;
    auto r = execute_command(e, "file.newFromTemplate", Value(Object{{"template", "icon-set"}, {"name", row.name}}));
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(e.active_tab()->document->name, row.want) << text_of(row.name);
  }
}

// Looks at the first page of the active tab. It checks nothing on the way, so the engine must have
// a tab open whose first page exists.
doc::Color page_background(const Engine& e) {
  const doc::Document& d = *e.active_tab()->document;
  return d.node(d.pages.front())->as<doc::NodeKind::Page>()->background;
}

TEST(NewFromTemplate, PagesTakeTheAppearancesCanvasColour) {
  const struct {
    Appearance appearance;
    std::string hex;
  } rows[] = {{Appearance::Dark, "#1E1E1E"}, {Appearance::Light, "#F5F5F5"}, {Appearance::Unknown, "#F5F5F5"}};
  // Unknown is listed to pin that only Dark gives the dark canvas.
  for (const auto& row : rows) {
    Engine e;
    // Set before the command runs, because the colour is chosen while the document is built and is
    // stored in its pages.
    e.dark_appearance = row.appearance;
    ASSERT_TRUE(execute_command(e, "file.newFromTemplate", Value(Object{{"template", "icon-set"}})));
    EXPECT_EQ(page_background(e).to_hex(), row.hex);
  }
}

TEST(NewFromTemplate, TwoBuildsAreEqualAndIndependent) {
  Engine e;
  ASSERT_TRUE(execute_command(e, "file.newFromTemplate", Value(Object{{"template", "icon-set"}})));
  ASSERT_TRUE(execute_command(e, "file.newFromTemplate", Value(Object{{"template", "icon-set"}})));
  ASSERT_EQ(e.tabs.size(), 2u);
  const doc::Document& a = *e.tabs[0].document;
  const doc::Document& b = *e.tabs[1].document;
  EXPECT_EQ(a.nodes().size(), b.nodes().size());
  EXPECT_EQ(a.styles.size(), b.styles.size());
  // Looks up the first document's ids in the second, so the two builds must also hand out the same
  // ids. Names must match while the addresses differ: equal content, but no node record in common.
  for (const auto& [id, record] : a.nodes()) {
    const doc::Node* other = b.node(id);
    ASSERT_NE(other, nullptr) << id;
    EXPECT_EQ(record.get().name, other->name);
    EXPECT_NE(&record.get(), other) << "records are shared between the two documents: " << id;
  }
  // An edit in one leaves the other as it was.
  e.active = 0;
  // Taken from the first document, whose tab was made active just above, so the new rectangle goes
  // there.
  const NodeId page = a.pages.front();
  ASSERT_TRUE(execute_command(e, "node.create", Value(Object{{"type", "rectangle"}, {"parent", page}})));
  EXPECT_EQ(e.tabs[1].document->nodes().size(), a.nodes().size());
  // `a` was bound before the edit and serves as the count from before it: the other tab still
  // matches it, and the edited tab has exactly one node more.
  EXPECT_EQ(e.tabs[0].document->nodes().size(), a.nodes().size() + 1);
}

}  // namespace
}  // namespace sketvane::engine
