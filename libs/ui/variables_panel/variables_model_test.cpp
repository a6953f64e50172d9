/*
 * Checks the functions behind the variables window with GoogleTest, by value and without opening a
 * window or running a command. Variables are built in local vectors and handed over as pointers
 * into them, so each vector has to outlive the results read from it. The source and selection
 * tests share one struct that links a loaded and an unloaded library to a small document. Batches,
 * scopes and cell values are compared as serialised JSON text, which makes the order of commands
 * and of object keys part of what is checked.
 */
#include "ui/variables_panel/variables_model.hpp"

#include <gtest/gtest.h>

#include <string>
#include <limits>
#include <tuple>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "ui/variable_ui/variable_ui_test_support.hpp"

namespace sketvane::ui {
namespace {

namespace json = base::json;
using namespace testing;

// The type and the value are the same for all, so tests that use this differ only in id, name and
// collection. The default "C:1" lets a case name a collection only when it wants a variable
// outside the one under test.
doc::Variable named(std::string id, std::string name, std::string collection = "C:1") {
  return variable(std::move(id), std::move(name), std::move(collection), doc::VariableType::Number, number(1));
}

// The pointers aim into the caller's vector: it must be a named object that stays alive and does
// not grow while they are used. A temporary would leave them dangling.
std::vector<const doc::Variable*> pointers(const std::vector<doc::Variable>& vars) {
  std::vector<const doc::Variable*> out;
  for (const doc::Variable& v : vars) out.push_back(&v);
  return out;
}

// Copies the names in the order given, so a comparison checks order as well as membership.
std::vector<std::string> names_of(const std::vector<const doc::Variable*>& vars) {
  std::vector<std::string> out;
  for (const doc::Variable* v : vars) out.push_back(v->name);
  return out;
}

// Comparing text pins types too: null, [] and "null" all differ. The expected strings list object
// keys alphabetically, as in "name" before "variable".
std::string text(const json::Value& v) { return json::to_string(v); }

TEST(VariablesWindowGeometry, TheSizeFollowsTheScreenWithinItsBounds) {
  // The first row meets the upper bound and the 500 × 300 and 0 × 0 rows the lower one, so the
  // window can be larger than a tiny screen. The 800 × 500 row lies between them, 80 points
  // narrower and 120 lower than its screen.
  const std::tuple<float, float, WindowSize> cases[] = {
      {1920, 1080, {880, 480}}, {500, 300, {480, 240}}, {800, 500, {720, 380}}, {0, 0, {480, 240}}};
  for (const auto& [w, h, expected] : cases) EXPECT_EQ(variables_window_size(w, h), expected) << w << "x" << h;
  // The table keeps its columns and the add button, else takes the room.
  EXPECT_EQ(variables_table_width(500, 3), 880.0f);
  // Three modes need 240 + 3 × 200 + 40 = 880, the result of the check above for 500 available.
  // Here 1000 is more than that, so the available width wins.
  EXPECT_EQ(variables_table_width(1000, 3), 1000.0f);
  // With no modes the minimum is 240 + 40 = 280, still more than the 100 available.
  EXPECT_EQ(variables_table_width(100, 0), 280.0f);
}

// The sources hold pointers to collections and variables that live elsewhere, among them those of
// `d`. A copy of this struct would still point into the first one, and changing the collections or
// variables of `d` after construction could leave the pointers dangling.
struct LibraryFile {
  doc::Document d;
  engine::LibraryCache cache;
  std::vector<UsableLibrary> libraries;
  std::vector<VariableSource> sources;
  // Passing false gives a document with no collections of its own but the same two library links,
  // which shows that the selection does not move on to a library by itself.
  explicit LibraryFile(bool with_collections = true) {
    if (with_collections) {
      d.variables.collections = {collection("C:1", "Theme"), collection("C:2", "Space")};
      d.variables.variables = {named("V:1", "brand/ink"), named("V:2", "gap", "C:2")};
    }
    link_library(d, "kit", "/libs/kit.sketvane");
    // The cache entry uses the same path as the link above.
    cache_library(cache, "/libs/kit.sketvane", kit_library());
    // A linked library that is not loaded shows nowhere.
    link_library(d, "absent", "/libs/absent.sketvane");
    // The order matters: the document and the cache have to be filled before the usable libraries
    // are worked out, and the sources are built from those.
    libraries = usable_libraries(d, cache);
    sources = variable_sources(d, libraries);
  }
};

TEST(VariablesWindowSources, ThisFileComesFirstThenEachLoadedLibrarysPublishedItems) {
  LibraryFile f;
  // This file and "kit"; the link to "absent" adds no source.
  ASSERT_EQ(f.sources.size(), 2u);
  EXPECT_FALSE(f.sources[0].library);
  EXPECT_EQ(f.sources[0].collections.size(), 2u);
  ASSERT_TRUE(f.sources[1].library);
  EXPECT_EQ(f.sources[1].library->id, "kit");
  ASSERT_EQ(f.sources[1].collections.size(), 1u) << "the unpublished collection is left out";
  EXPECT_EQ(f.sources[1].collections[0]->name, "Brand");
  EXPECT_EQ(names_of(f.sources[1].variables), (std::vector<std::string>{"brand/primary", "hidden/space"}));
  // `all` still holds both collections of the library, while the filtered list above holds one.
  EXPECT_EQ(f.sources[1].all->collections.size(), 2u);
}

TEST(VariablesWindowSelection, NamesBecomeIdsAndWhatMatchesNothingFallsBack) {
  LibraryFile f;
  struct Case {
    const char* what;
    VariablesWindowState state;
    std::optional<std::string> library, collection;
  };
  // When the library matches but its collection does not, the library is dropped as well: the
  // result is this file's "C:1", not the first collection of "kit".
  const Case cases[] = {
      {"fresh", {}, std::nullopt, "C:1"},
      {"a collection by name", {.collection = "Space"}, std::nullopt, "C:2"},
      {"a library and its collection by name", {.library = "Team kit", .collection = "Brand"}, "kit", "LC:1"},
      {"a library alone takes its first", {.library = "kit"}, "kit", "LC:1"},
      {"a library's unpublished collection", {.library = "kit", .collection = "Hidden"}, std::nullopt, "C:1"},
      {"a library that is not loaded", {.library = "absent"}, std::nullopt, "C:1"},
      {"a missing collection", {.collection = "Nope"}, std::nullopt, "C:1"},
  };
  for (const Case& c : cases) {
    // Normalising changes the state in place and the cases are const, so each one works on a copy.
    VariablesWindowState state = c.state;
    normalise_selection(f.sources, state);
    EXPECT_EQ(state.library, c.library) << c.what;
    EXPECT_EQ(state.collection, c.collection) << c.what;
  }
  // A file without collections selects nothing.
  LibraryFile empty(false);
  VariablesWindowState none{.collection = "Theme"};
  normalise_selection(empty.sources, none);
  EXPECT_FALSE(none.collection);
  EXPECT_FALSE(none.library);
  // Selecting a library's collection closes "Edit variable".
  VariablesWindowState editing{.library = "kit", .editing = "V:1"};
  normalise_selection(f.sources, editing);
  EXPECT_FALSE(editing.editing);
  // The counterpart: a selection that ends up in this file leaves the edited variable alone.
  VariablesWindowState local{.editing = "V:1"};
  normalise_selection(f.sources, local);
  EXPECT_EQ(local.editing, "V:1");
}

TEST(VariablesWindowGroups, PathsAreEveryNonEmptyPrefixInByteOrder) {
  // In bytes "-" (0x2D) comes before "/" (0x2F), so "a-x" sorts between "a" and "a/b" and a group
  // is not always followed directly by its subgroups.
  const std::vector<doc::Variable> a = {named("1", "a/b/c"), named("2", "a/d"), named("3", "a-x/y")};
  EXPECT_EQ(group_paths(pointers(a)), (std::vector<std::string>{"a", "a-x", "a/b"}));
  EXPECT_EQ(group_depth("a/b"), group_depth("a") + 1);
  const std::vector<doc::Variable> b = {named("1", "color/bg/primary"), named("2", "color/text"), named("3", "spacing")};
  EXPECT_EQ(group_paths(pointers(b)), (std::vector<std::string>{"color", "color/bg"}));
  // "x/" has the prefix "x" before its slash, though nothing follows it; the prefix of "/y" is
  // empty and is skipped.
  const std::vector<doc::Variable> c = {named("1", "x/"), named("2", "/y")};
  EXPECT_EQ(group_paths(pointers(c)), (std::vector<std::string>{"x"})) << "a leading / makes no group";
  // A group counts every name below it, subgroups included.
  EXPECT_EQ(group_counts(pointers(b)), (std::vector<GroupCount>{{"color", 2}, {"color/bg", 1}}));
  // "a" counts "a/b" and "a/b/c". The group "a/b" counts only "a/b/c", because the variable named
  // "a/b" is a leaf of "a" and not a member of the group with the same path.
  const std::vector<doc::Variable> d = {named("1", "a/b"), named("2", "a-x/y"), named("3", "ab/c"), named("4", "a/b/c")};
  EXPECT_EQ(group_counts(pointers(d)),
            (std::vector<GroupCount>{{"a", 2}, {"a-x", 1}, {"a/b", 1}, {"ab", 1}}));
  EXPECT_EQ(group_of("color/bg/primary"), "color/bg");
  EXPECT_EQ(leaf_of("color/bg/primary"), "primary");
  EXPECT_EQ(group_of("spacing"), "");
  EXPECT_EQ(leaf_of("spacing"), "spacing");
}

TEST(VariablesWindowRows, SearchGroupAndOrder) {
  // "Secondary" fails the search and "4" lies in another collection. "primary-dark" comes first
  // because its group path is empty, which sorts before "Brand".
  const std::vector<doc::Variable> vars = {named("1", "Brand/Primary"), named("2", "primary-dark"),
                                           named("3", "Secondary"), named("4", "primary", "C:2")};
  EXPECT_EQ(names_of(visible_variables(pointers(vars), "C:1", std::nullopt, "  PRIMARY ")),
            (std::vector<std::string>{"primary-dark", "Brand/Primary"}));
  // "a" and "c" share the empty group and the other two share "Brand". Within each group they keep
  // their given order; the leaf names are not sorted.
  const std::vector<doc::Variable> order = {named("1", "a"), named("2", "Brand/b"), named("3", "c"), named("4", "Brand/d")};
  EXPECT_EQ(names_of(visible_variables(pointers(order), "C:1", std::nullopt, "")),
            (std::vector<std::string>{"a", "c", "Brand/b", "Brand/d"}));
  const std::vector<doc::Variable> grouped = {named("1", "color/bg/primary"), named("2", "color/text"),
                                              named("3", "colorful/red"), named("4", "color")};
  EXPECT_EQ(names_of(visible_variables(pointers(grouped), "C:1", std::string("color"), "")),
            (std::vector<std::string>{"color/text", "color/bg/primary"}))
      << "subgroups are included, colorful and the name color alone are not";
}

TEST(VariablesWindowNames, NewItemsTakeTheFirstFreeNumber) {
  // The number is added to the whole base, so "Dark copy" becomes "Dark copy 2". A taken "Mode 2"
  // does not matter while "Mode" itself is free.
  const std::tuple<std::string, std::vector<std::string_view>, std::string> cases[] = {
      {"Collection", {}, "Collection"},
      {"Collection", {"Collection", "Collection 2"}, "Collection 3"},
      {"Mode", {"Mode", "Mode 2"}, "Mode 3"},
      {"Mode", {"Mode 2"}, "Mode"},
      {"Dark copy", {"Dark", "Dark copy"}, "Dark copy 2"},
  };
  for (const auto& [base, taken, expected] : cases) EXPECT_EQ(unique_name(base, taken), expected) << base;
  std::vector<std::string> all;
  std::vector<std::string_view> views{"x"};
  for (int n = 2; n <= 9999; ++n) all.push_back("x " + std::to_string(n));
  // The views are taken only once `all` is complete: growing the vector moves its strings, and
  // views of short ones would then dangle.
  for (const std::string& s : all) views.push_back(s);
  EXPECT_EQ(unique_name("x", views), "x") << "when every number is taken";

  doc::Collection modes = collection("C:1", "Theme");
  modes.modes = {{"m1", "Mode"}, {"m2", "Mode 2"}};
  EXPECT_EQ(unique_mode_name("Mode", modes), "Mode 3");
  // "Color 2" exists only in C:2, so it is still free in C:1, where "Color" is taken.
  const std::vector<doc::Variable> vars = {named("1", "Color"), named("2", "Color 2", "C:2")};
  EXPECT_EQ(new_variable_name("Color", pointers(vars), "C:1"), "Color 2");
  EXPECT_EQ(new_variable_name("Color", pointers(vars), "C:2"), "Color") << "other collections do not count";
  EXPECT_EQ(new_variable_name("Farbe", pointers(vars), "C:1"), "Farbe") << "a translated label is the name";
}

TEST(VariablesWindowGroups, DeleteAndRenameAreOneBatchEach) {
  // "Branding/Red" starts with the letters of "Brand" but not with "Brand/", and V:4 lies in C:2,
  // so neither may appear in a batch.
  const std::vector<doc::Variable> vars = {named("V:1", "Brand/Primary"), named("V:2", "Brand/Dark/Bg"),
                                           named("V:3", "Branding/Red"), named("V:4", "Brand/Other", "C:2")};
  EXPECT_EQ(text(delete_group_batch(pointers(vars), "C:1", "Brand")),
            R"({"commands":[{"command":"variable.delete","params":{"variable":"V:1"}},)"
            R"({"command":"variable.delete","params":{"variable":"V:2"}}],"label":"Delete group"})");
  EXPECT_EQ(group_after_delete(std::string("Brand/Dark"), "Brand"), std::nullopt);
  EXPECT_EQ(group_after_delete(std::string("Branding"), "Brand"), "Branding");

  // Only the leading path is replaced: "Brand/Dark/Bg" keeps its "Dark/Bg".
  EXPECT_EQ(text(*rename_group_batch(pointers(vars), "C:1", "Brand", "Identity")),
            R"({"commands":[{"command":"variable.update","params":{"name":"Identity/Primary","variable":"V:1"}},)"
            R"({"command":"variable.update","params":{"name":"Identity/Dark/Bg","variable":"V:2"}}],)"
            R"("label":"Rename group"})");
  EXPECT_FALSE(rename_group_batch(pointers(vars), "C:1", "Brand", "  \t"));

  const std::vector<doc::Variable> nested = {named("V:1", "color/bg/primary"), named("V:2", "color/text"),
                                             named("V:3", "colorful/red")};
  // Turning the typed "/" into "-" keeps the group at its depth; otherwise the rename would create
  // a further level below "color".
  EXPECT_EQ(renamed_group_path("color/bg", " back/ground "), "color/back-ground");
  EXPECT_EQ(text(*rename_group_batch(pointers(nested), "C:1", "color/bg", "back/ground")),
            R"({"commands":[{"command":"variable.update","params":{"name":"color/back-ground/primary","variable":"V:1"}}],)"
            R"("label":"Rename group"})");
  // A selection below the renamed group moves along with it and keeps its own tail, here "/dark".
  EXPECT_EQ(group_after_rename(std::string("color/bg/dark"), "color/bg", "color/back-ground"), "color/back-ground/dark");
  EXPECT_EQ(group_after_rename(std::string("color/bg"), "color/bg", "color/back-ground"), "color/back-ground");
  EXPECT_EQ(group_after_rename(std::string("colorful"), "color", "colour"), "colorful");
  EXPECT_EQ(group_after_rename(std::nullopt, "color", "colour"), std::nullopt);
  const std::string top = text(*rename_group_batch(pointers(nested), "C:1", "color", "colour"));
  EXPECT_NE(top.find("colour/text"), std::string::npos);
  EXPECT_EQ(top.find("V:3"), std::string::npos) << "colorful/red lies in another group";
}

TEST(VariablesWindowCells, AHexLabelKeepsTheAlphaUnlessEightDigitsAreTyped) {
  const doc::Color opaque{1, 0, 0, 1};
  const doc::Color half{1, 0, 0, 0.5f};
  // Alpha 0.5 gives 0.5 × 255 = 127.5, rounded to 128, which is hex 80. Full alpha is left out of
  // the text, three digits are doubled ("0F0" to "00FF00"), and surrounding spaces and repeated
  // "#" are dropped.
  const std::tuple<std::string_view, doc::Color, std::optional<std::string>> cases[] = {
      {"00FF00", opaque, "#00FF00"},   {"00FF00", half, "#00FF0080"}, {"00FF0040", opaque, "#00FF0040"},
      {"#00ff00", half, "#00FF0080"},  {"0F0", opaque, "#00FF00"},    {"zz", opaque, std::nullopt},
      {"", opaque, std::nullopt},      {" ##00FF0040 ", half, "#00FF0040"},
  };
  for (const auto& [typed, current, expected] : cases)
    EXPECT_EQ(colour_cell_text(typed, current), expected) << typed;
  doc::Color nan_alpha{0, 0, 1, std::numeric_limits<float>::quiet_NaN()};
  EXPECT_EQ(colour_cell_text("0000FF", nan_alpha), "#0000FF00") << "an alpha that is not a number counts as 0";
  EXPECT_EQ(colour_cell_label(half), "FF0000");
  EXPECT_EQ(opacity_text(0.5f), "50%");
  // JSON has no infinity, so such a number is sent as null.
  EXPECT_EQ(text(variable_value_json({doc::VariableValue::Number{std::numeric_limits<double>::infinity()}})), "null");
  EXPECT_EQ(text(variable_value_json({doc::VariableValue::Color{half}})), R"("#FF000080")");
  EXPECT_EQ(text(variable_value_json({doc::VariableValue::Boolean{true}})), "true");
}

TEST(VariablesWindowDetails, ScopesSendTheAllowedListOrTheWholeSwitch) {
  doc::Variable fills = variable("V:1", "ink", "C:1", doc::VariableType::Color, colour(0, 0, 0));
  // The one stored entry stands for three rows, so it has to be expanded before a single row can
  // be toggled. Unticking "SHAPE_FILL" then leaves the other two as separate entries.
  fills.scopes = std::vector<std::string>{"ALL_FILLS"};
  EXPECT_EQ(allowed_scopes(fills), (std::vector<std::string>{"FRAME_FILL", "SHAPE_FILL", "TEXT_FILL"}));
  EXPECT_EQ(text(scope_toggled(fills, "STROKE_COLOR")), R"(["FRAME_FILL","SHAPE_FILL","TEXT_FILL","STROKE_COLOR"])");
  EXPECT_EQ(text(scope_toggled(fills, "SHAPE_FILL")), R"(["FRAME_FILL","TEXT_FILL"])");
  EXPECT_EQ(text(all_scopes_toggled(fills)), "null");
  doc::Variable unset = fills;
  unset.scopes.reset();
  // Unset and empty are different states: unset toggles to [], and a list toggles to null.
  EXPECT_EQ(text(all_scopes_toggled(unset)), "[]");
  unset.scopes = std::vector<std::string>{};
  EXPECT_TRUE(allowed_scopes(unset).empty()) << "an empty list ticks no row";
  doc::Variable flag = variable("V:2", "on", "C:1", doc::VariableType::Boolean, {doc::VariableValue::Boolean{true}});
  EXPECT_TRUE(allowed_scopes(flag).empty()) << "a boolean has no scopes";
}

TEST(VariablesWindowMenus, EntriesDependOnTheColumnAndTheVariable) {
  using Entries = std::vector<std::string_view>;
  // A sole column has nowhere to move and cannot be deleted. The first column never offers "Set as
  // default", as the next case shows too.
  EXPECT_EQ(mode_menu_entries(0, 1), (Entries{"Rename mode", "Duplicate mode"}));
  EXPECT_EQ(mode_menu_entries(0, 3), (Entries{"Rename mode", "Duplicate mode", "Move column right", "Delete mode"}));
  // The last column lacks "Move column right"; having an index above 0 adds "Set as default" and
  // "Move column left".
  EXPECT_EQ(mode_menu_entries(2, 3),
            (Entries{"Rename mode", "Duplicate mode", "Set as default", "Move column left", "Delete mode"}));
  doc::Variable v = named("V:1", "x");
  EXPECT_EQ(variable_menu_entries(v, false), (Entries{"Edit variable", "Rename", "Duplicate", "Delete variable"}));
  // Inherited and with an override, the variable is offered "Reset overrides" and loses "Rename"
  // and "Delete variable".
  v.overrides.insert("m1");
  EXPECT_EQ(variable_menu_entries(v, true), (Entries{"Edit variable", "Reset overrides", "Duplicate"}));
}

TEST(VariablesWindowFiles, ImportToastAndExportName) {
  // A count that is negative, missing or not a number reads as 0, and warnings that are not an
  // array add no note. Exactly one takes the singular, for variables and warnings alike; 0 takes
  // the plural.
  const std::tuple<std::string_view, std::string> cases[] = {
      {R"({"variables":1,"updated":3,"warnings":[]})", "Imported 1 new variable, updated 3"},
      {R"({"variables":4,"updated":0,"warnings":["a","b"]})",
       "Imported 4 new variables, updated 0 (2 warnings: some entries were skipped)"},
      {R"({"variables":-2,"updated":"x","warnings":{}})", "Imported 0 new variables, updated 0"},
      {R"({"warnings":["a"]})", "Imported 0 new variables, updated 0 (1 warning: some entries were skipped)"},
  };
  for (const auto& [result, expected] : cases) EXPECT_EQ(import_toast(*json::parse(result)), expected) << result;
  EXPECT_EQ(export_file_name(std::string("Brand"), "css"), "Brand.variables.css");
  EXPECT_EQ(export_file_name(std::nullopt, "json"), "variables.json");
}

TEST(VariablesWindowState, ControlRequestsOpenFreshCloseOrLeaveIt) {
  // The result is an optional inside an optional. An empty outer one means leave the window as it
  // is, an empty inner one means close it, and a filled inner one is the state to open with.
  const auto state = [](std::string_view v) { return variables_request_state(*json::parse(v)); };
  ASSERT_TRUE(state("true"));
  EXPECT_EQ(*state("true"), VariablesWindowState{});
  EXPECT_EQ(*state("false"), std::nullopt);
  EXPECT_EQ(state(R"("Theme")")->value().collection, "Theme");
  const auto object = *state(R"({"library":"kit","collection":7})");
  EXPECT_EQ(object->library, "kit");
  EXPECT_FALSE(object->collection) << "a member that is not a text is left out";
  EXPECT_FALSE(state("5")) << "another value changes nothing";

  // An empty optional is the closed window.
  std::optional<VariablesWindowState> window;
  open_variables_window(window);
  ASSERT_TRUE(window);
  window->search = "kept";
  open_variables_window(window);
  EXPECT_EQ(window->search, "kept") << "opening an open window keeps its state";
}

TEST(VariablesWindowState, OneRenameEditorIdPerTarget) {
  const RenameTarget a{RenameTarget::Mode{"C:1", "m1"}};
  const RenameTarget b{RenameTarget::Mode{"C:1", "m2"}};
  // The same two texts as `a` but another kind of target, so the kind must be part of the id.
  const RenameTarget c{RenameTarget::Group{"C:1", "m1"}};
  EXPECT_EQ(rename_editor_id(a), rename_editor_id(RenameTarget{RenameTarget::Mode{"C:1", "m1"}}));
  EXPECT_NE(rename_editor_id(a), rename_editor_id(b));
  EXPECT_NE(rename_editor_id(a), rename_editor_id(c));
  // Joined plainly with "/", both pairs would read "C:1/m/1"; the id has to keep the boundary
  // between collection and mode.
  EXPECT_NE(rename_editor_id(RenameTarget{RenameTarget::Mode{"C:1/m", "1"}}),
            rename_editor_id(RenameTarget{RenameTarget::Mode{"C:1", "m/1"}}));
}

}  // namespace
}  // namespace sketvane::ui
