// Which variables the picker offers for a target, how they are grouped, and
// what it says when nothing is left.

#include "ui/variable_ui/variable_candidates.hpp"

#include <gtest/gtest.h>

#include "ui/variable_ui/variable_picker.hpp"
#include "ui/variable_ui/variable_ui_test_support.hpp"

namespace sketvane::ui {
namespace {

using namespace testing;
using Type = doc::VariableType;

// Flattens the groups in order, so one comparison checks both the order of the groups and the
// order within each.
std::vector<std::string> names(const std::vector<VariableGroup>& groups) {
  std::vector<std::string> out;
  for (const VariableGroup& g : groups)
    for (const doc::Variable* v : g.variables) out.push_back(v->name);
  return out;
}

// Numbers a, b, c with c → b → a, d → a in another mode, a loop x ↔ y, and
// a colour.
doc::Document alias_document() {
  doc::Document d;
  d.variables.collections = {collection("C:1", "Space")};
  d.variables.variables = {
      variable("V:a", "space/a", "C:1", Type::Number, number(1)),
      variable("V:b", "space/b", "C:1", Type::Number, alias("V:a")),
      variable("V:c", "space/c", "C:1", Type::Number, alias("V:b")),
      variable("V:d", "space/d", "C:1", Type::Number, number(2)),
      variable("V:x", "loop/x", "C:1", Type::Number, alias("V:y")),
      variable("V:y", "loop/y", "C:1", Type::Number, alias("V:x")),
      variable("V:e", "space/e", "C:1", Type::Number, alias("space/b")),  // by name
      variable("V:k", "tint", "C:1", Type::Color, colour(0, 0, 1)),
  };
  // Index 3 is V:d. It keeps its number 2 and gains a second mode that aliases a, so only a walk
  // over all modes finds that d reaches a.
  d.variables.variables.edit()[3].values["m2"] = alias("V:a");
  return d;
}

// Each list is every variable of the right type less those that reach the edited one. For b, the
// variables b, c and e reach it, which leaves a, d, x and y. For c only c itself does, so e, which
// aliases b, is still offered. For V:k the one colour is the edited variable, so nothing is left.
TEST(VariableCandidates, AnAliasTargetNeverOffersWhatWouldLoop) {
  const doc::Document d = alias_document();
  const struct {
    const char* edited;
    std::vector<std::string> offered;
  } cases[] = {
      // Everything that reaches a, directly, by name or in another mode.
      {"V:a", {"loop/x", "loop/y"}},
      {"V:b", {"space/a", "space/d", "loop/x", "loop/y"}},
      {"V:c", {"space/a", "space/b", "space/d", "loop/x", "loop/y", "space/e"}},
      {"V:x", {"space/a", "space/b", "space/c", "space/d", "space/e"}},
      {"V:k", {}},
  };
  for (const auto& c : cases) {
    // The mode "m1" plays no part in the filter: picker_filter reads only the variable's id, and
    // the reach covers every mode.
    const VariablePickerState state{.target = {PickerTarget::Alias{c.edited, "m1"}},
                                    .expected_type = c.edited == std::string("V:k") ? PickerType::Color
                                                                                    : PickerType::Float};
    const CandidateFilter filter = picker_filter(d, state, "");
    // Must stop the test on failure, as the next line dereferences the pointer.
    ASSERT_TRUE(filter.alias_source) << c.edited;
    const AliasReach reach = alias_reach(d.variables, *filter.alias_source);
    EXPECT_EQ(names(variable_groups(d, {}, filter, &reach)), c.offered) << c.edited;
    // The walk found once gives the filter's own answer for every candidate.
    for (const doc::Variable& v : d.variables.variables) {
      // Runs over the whole list, including the edited variable and those of another type, so the
      // two functions must agree on refusals as well as on offers.
      EXPECT_EQ(variable_fits(filter, &reach, false, v), variable_candidate_filter(filter, false, v))
          << c.edited << " offering " << v.id;
    }
  }
}

// No filter here has an alias source, so the alias check never runs and the candidates need not
// belong to a document.
TEST(VariableCandidates, TheFilterTestsTypeLibrarySearchAndScope) {
  doc::Variable gap = variable("V:1", "Space/MD", "C:1", Type::Number, number(8));
  // Setting the list limits the variable to gaps. The second variable sets none and passes for a
  // width.
  gap.scopes = std::vector<std::string>{"GAP"};
  const doc::Variable width = variable("V:2", "size/md", "C:1", Type::Number, number(48));
  const struct {
    const char* name;
    CandidateFilter filter;
    bool from_library;
    const doc::Variable* candidate;
    bool listed;
  } cases[] = {
      {"any type, nothing set", {}, false, &gap, true},
      {"any type, library", {}, true, &gap, true},
      {"library, local only", {.local_only = true}, true, &gap, false},
      {"another type", {.type = PickerType::Color}, false, &gap, false},
      {"search ignores the name's case", {.search = "space/m"}, false, &gap, true},
      {"an upper-case search matches nothing", {.search = "Space"}, false, &gap, false},
      {"a gap variable is not offered for a width", {.scope = "WIDTH_HEIGHT"}, false, &gap, false},
      {"an unscoped one is", {.scope = "WIDTH_HEIGHT"}, false, &width, true},
      {"scoped to gaps", {.scope = "GAP"}, false, &gap, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(variable_candidate_filter(c.filter, c.from_library, *c.candidate), c.listed) << c.name;
    // A null reach is allowed, and both functions must then give the same answer.
    EXPECT_EQ(variable_fits(c.filter, nullptr, c.from_library, *c.candidate), c.listed) << c.name;
  }
}

// Both names contain "space", so the scope alone decides between them: "width" asks for
// WIDTH_HEIGHT, which the variable scoped to GAP does not allow.
TEST(VariableCandidates, ALayersTargetTakesTheFieldsScopeAndTheLowerCasedSearch) {
  doc::Document d;
  const doc::NodeId rect = add_rectangle(d);
  d.variables.collections = {collection("C:1", "Space")};
  doc::Variable gap = variable("V:1", "space/gap", "C:1", Type::Number, number(8));
  gap.scopes = std::vector<std::string>{"GAP"};
  d.variables.variables = {gap, variable("V:2", "space/md", "C:1", Type::Number, number(48))};
  const VariablePickerState state{.target = {PickerTarget::Layers{{rect}, "width"}},
                                  .expected_type = PickerType::Float};
  // The upper-case text checks that picker_filter lowers the search; left as it is, it would match
  // neither name.
  const CandidateFilter filter = picker_filter(d, state, "SPACE");
  EXPECT_EQ(filter.scope, "WIDTH_HEIGHT");
  EXPECT_EQ(names(variable_groups(d, {}, filter, nullptr)), (std::vector<std::string>{"space/md"}));
  // No ids: no scope.
  const VariablePickerState none{.target = {PickerTarget::Layers{{}, "width"}}, .expected_type = PickerType::Float};
  EXPECT_FALSE(picker_filter(d, none, "").scope);
}

// A file that uses the kit library: a local collection, and the local copy
// of the library's colour collection and variable.
struct LibraryFixture {
  doc::Document d;
  engine::LibraryCache cache;
  LibraryFixture() {
    d.variables.collections = {collection("C:1", "Local"), collection("C:copy", "Brand")};
    // One plain local variable, one copy inside the copied collection, and one copy inside the
    // local collection. The second goes with its collection; the third is dropped only by the test
    // on the variable itself.
    d.variables.variables = {variable("V:1", "ink", "C:1", Type::Color, colour(0, 0, 0)),
                             variable("V:copy", "brand/primary", "C:copy", Type::Color, colour(1, 0, 0)),
                             variable("V:stray", "stray copy", "C:1", Type::Color, colour(1, 0, 0))};
    auto& libs = d.libraries.make_mut();
    // key is the item's id in the library, local the id of its copy in this document. Only the
    // local id decides what is left out.
    libs.collections = {{.library = "kit", .key = "LC:1", .local = "C:copy"}};
    libs.variables = {{.library = "kit", .key = "LV:1", .local = "V:copy"},
                      {.library = "kit", .key = "LV:9", .local = "V:stray"}};
    // The path must be the same as in the cache call below, and the link's id the same as the
    // library's, or usable_libraries gives nothing.
    link_library(d, "kit", "/libs/kit.sketvane");
    cache_library(cache, "/libs/kit.sketvane", kit_library());
  }
};

// C:1 keeps only "ink", as "stray copy" is recorded as a copy, and C:copy is skipped whole. The
// "brand/primary" in the result is the library's own variable under LC:1, not the copy of the same
// name.
TEST(VariableGroups, LocalCopiesAndUnpublishedItemsAreLeftOut) {
  LibraryFixture f;
  const std::vector<UsableLibrary> libraries = usable_libraries(f.d, f.cache);
  ASSERT_EQ(libraries.size(), 1u);
  // With no layer ids there is no scope, and Any lets every type through, so only copies and
  // publishing can remove something.
  const VariablePickerState state{.target = {PickerTarget::Layers{{}, "fills/0/color"}},
                                  .expected_type = PickerType::Any};
  const std::vector<VariableGroup> groups = variable_groups(f.d, libraries, picker_filter(f.d, state, ""), nullptr);
  // Guards the indexing below.
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].collection->id, "C:1");
  EXPECT_EQ(groups[0].library, nullptr);
  EXPECT_EQ(groups[1].collection->id, "LC:1");
  EXPECT_EQ(picker_group_title(groups[1]), "Team kit \xC2\xB7 Brand");
  EXPECT_EQ(names(groups), (std::vector<std::string>{"ink", "brand/primary"}));
}

TEST(VariableGroups, StyleFieldsAndPrototypeSlotsGetNoLibraryGroups) {
  LibraryFixture f;
  const std::vector<UsableLibrary> libraries = usable_libraries(f.d, f.cache);
  // The first two targets set local_only, which leaves the group of C:1 with "ink". The alias
  // target may take library variables, so the library's group joins it and makes two.
  const PickerTarget targets[] = {{PickerTarget::StyleField{"S:1", "fills/0/color"}},
                                  {PickerTarget::Prototype{}},
                                  {PickerTarget::Alias{"V:copy", "m1"}}};
  const std::size_t expected[] = {1, 1, 2};
  for (std::size_t i = 0; i < std::size(targets); ++i) {
    const VariablePickerState state{.target = targets[i], .expected_type = PickerType::Color};
    // For the alias target the null reach makes variable_fits ask the engine about each local
    // candidate that passes the plain tests.
    EXPECT_EQ(variable_groups(f.d, libraries, picker_filter(f.d, state, ""), nullptr).size(), expected[i]) << i;
  }
}

// Each row after the first breaks one condition: no cache entry, an entry with an error, or a
// library whose id is not the link's.
TEST(UsableLibraries, OnlyLoadedLibrariesWithTheLinksId) {
  const struct {
    const char* name;
    bool cached;
    bool failed;
    const char* loaded_id;
  } cases[] = {
      {"loaded", true, false, "kit"},
      {"still loading", false, false, "kit"},
      {"failed", true, true, "kit"},
      {"another library at the path", true, false, "other"},
  };
  for (const auto& c : cases) {
    doc::Document d;
    engine::LibraryCache cache;
    link_library(d, "kit", "/libs/kit.sketvane");
    if (c.cached && c.failed) {
      // The entry exists but holds an error in place of a library, which must count the same as no
      // entry.
      engine::cache_insert(cache, "/libs/kit.sketvane", {std::nullopt, std::unexpected(std::string("unreadable"))});
    } else if (c.cached) {
      cache_library(cache, "/libs/kit.sketvane", kit_library(c.loaded_id));
    }
    EXPECT_EQ(usable_libraries(d, cache).size(), std::string(c.name) == "loaded" ? 1u : 0u) << c.name;
  }
}

// The exists flag is passed in, so the wording is checked without a document.
TEST(EmptyPickerMessage, FitHereWhenTheTypeExistsElseYet) {
  const struct {
    PickerType type;
    bool exists;
    const char* text;
  } cases[] = {
      {PickerType::Float, true, "No number variables fit here."},
      {PickerType::Float, false, "No number variables yet. Create them in Local variables."},
      {PickerType::Color, true, "No colour variables fit here."},
      {PickerType::Color, false, "No colour variables yet. Create them in Local variables."},
      {PickerType::String, true, "No string variables fit here."},
      {PickerType::Boolean, false, "No boolean variables yet. Create them in Local variables."},
      {PickerType::Any, true, "No variables fit here."},
      {PickerType::Any, false, "No variables yet. Create them in Local variables."},
  };
  for (const auto& c : cases) EXPECT_EQ(empty_picker_message(c.type, c.exists), c.text);
}

// The message must look past the search: "zz" empties the list, yet a number variable exists, so
// Float says "fit here". No boolean exists, so Boolean says "yet".
TEST(EmptyPickerMessage, ASearchThatMatchesNothingStillFitsHere) {
  doc::Document d;
  d.variables.collections = {collection("C:1", "Space")};
  d.variables.variables = {variable("V:1", "space/md", "C:1", Type::Number, number(48))};
  // A layers target without ids sets no scope, so the search alone empties the list.
  const VariablePickerState state{.target = {PickerTarget::Layers{}}, .expected_type = PickerType::Float};
  EXPECT_TRUE(variable_groups(d, {}, picker_filter(d, state, "zz"), nullptr).empty());
  EXPECT_EQ(empty_picker_message(d, {}, PickerType::Float), "No number variables fit here.");
  EXPECT_EQ(empty_picker_message(d, {}, PickerType::Boolean),
            "No boolean variables yet. Create them in Local variables.");
  // A library's variables count too.
  LibraryFixture f;
  // Clears the local variables but leaves the library link, so the colour that makes the message
  // "fit here" can come only from the library.
  f.d.variables = {};
  EXPECT_EQ(empty_picker_message(f.d, usable_libraries(f.d, f.cache), PickerType::Color),
            "No colour variables fit here.");
}

}  // namespace
}  // namespace sketvane::ui
