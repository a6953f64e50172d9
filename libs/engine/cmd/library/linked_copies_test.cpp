/*
 * Checks how styles, variables and collections of a library are copied into a file's document and
 * recorded there. Each copying test builds a LibraryFixture, runs copy_library_styles or
 * copy_library_variables on its document, and compares the returned map of library id to local id
 * with the document's lists and import records. A record holds library, asset id, local id and
 * version, in that order. A later call finds an earlier copy through these records, and the last
 * bool argument decides whether an outdated copy is refreshed.
 */
#include "engine/cmd/library/linked_copies.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/cmd/library/library_test_fixture.hpp"

namespace sketvane::engine {
namespace {

using testing::LibraryFixture;
using testing::make_variable;

// Keeps list order and repeats, so an expectation on the result also catches a copy put in the
// wrong place or made twice.
std::vector<std::string> style_ids(const doc::Document& d) {
  std::vector<std::string> out;
  for (const doc::Style& s : d.styles) out.push_back(s.id);
  return out;
}
std::vector<std::string> variable_ids(const doc::Document& d) {
  std::vector<std::string> out;
  for (const doc::Variable& v : d.variables.variables.items()) out.push_back(v.id);
  return out;
}

TEST(LinkedCopies, UpsertReplacesTheFirstRecordOfTheAssetOrAppends) {
  // The second record shares only the asset id and the third shares library and asset with the
  // first, so a match needs both fields and must stop at the first hit.
  std::vector<doc::ImportedRecord> records = {{"L", "a", "L:a", 1}, {"M", "a", "M:a", 1}, {"L", "a", "old", 1}};
  upsert_imported_record(records, {"L", "a", "L:a#2", 3});
  // No record pairs "L" with "b", so this one goes to the end.
  upsert_imported_record(records, {"L", "b", "L:b", 1});
  const std::vector<doc::ImportedRecord> expected = {
      {"L", "a", "L:a#2", 3}, {"M", "a", "M:a", 1}, {"L", "a", "old", 1}, {"L", "b", "L:b", 1}};
  EXPECT_EQ(records, expected);
}

TEST(LinkedCopies, LocalIdsTakeTheFirstFreeNumber) {
  const struct {
    std::vector<std::string> taken;
    std::string expected;
  } cases[] = {
      {{}, "lib:S:1"},
      {{"lib:S:1"}, "lib:S:1#2"},
      {{"lib:S:1", "lib:S:1#2"}, "lib:S:1#3"},
      // A gap is filled before higher numbers.
      {{"lib:S:1", "lib:S:1#3"}, "lib:S:1#2"},
  };
  for (const auto& c : cases) {
    const AssetIdSet taken(c.taken.begin(), c.taken.end());
    // The first candidate has no suffix and numbering starts at 2: with lib:S:1 and lib:S:1#2
    // taken, the next one tried is lib:S:1#3.
    EXPECT_EQ(new_local_asset_id("lib", "S:1", [&](std::string_view id) { return taken.contains(id); }), c.expected);
  }
  // Past the numbers a file normally runs through, ids stay fresh.
  EXPECT_EQ(new_local_asset_id("lib", "x", [](std::string_view id) { return id != "lib:x#10000"; }), "lib:x#10000");
}

TEST(LinkedCopies, StylesAreCopiedOnceUnderTheirLocalIds) {
  LibraryFixture f;
  // "S:none" is not in the library. It is left out of the returned map and does not stop "S:red"
  // from being copied.
  AssetIdMap first = copy_library_styles(f.doc, *f.library, {"S:red", "S:none"}, false);
  EXPECT_EQ(first, (AssetIdMap{{"S:red", "LIB:S:red"}}));
  ASSERT_EQ(f.doc.styles.size(), 1u);
  EXPECT_EQ(f.doc.styles[0].name, "Red");
  EXPECT_EQ(f.doc.libraries->styles, (std::vector<doc::ImportedRecord>{{"LIB", "S:red", "LIB:S:red", 2}}));

  // Taken after the first call, so the comparisons below show that the second call adds neither a
  // style nor a record.
  const doc::Document before = f.doc;
  EXPECT_EQ(copy_library_styles(f.doc, *f.library, {"S:red"}, false), first);
  EXPECT_EQ(f.doc.styles, before.styles);
  EXPECT_EQ(*f.doc.libraries, *before.libraries);
}

TEST(LinkedCopies, AStyleOfTheFileWithTheLocalIdMakesTheCopyNumbered) {
  LibraryFixture f;
  // No import record names these two styles, so they count as the file's own and not as earlier
  // copies. They hold the plain id and #2, which leaves #3 for the copy.
  f.doc.styles.mut().push_back(testing::paint_style("LIB:S:red", "Mine"));
  f.doc.styles.mut().push_back(testing::paint_style("LIB:S:red#2", "Mine too"));
  EXPECT_EQ(copy_library_styles(f.doc, *f.library, {"S:red"}, false), (AssetIdMap{{"S:red", "LIB:S:red#3"}}));
  EXPECT_EQ(style_ids(f.doc), (std::vector<std::string>{"LIB:S:red", "LIB:S:red#2", "LIB:S:red#3"}));
  EXPECT_EQ(f.doc.styles[0].name, "Mine");
}

TEST(LinkedCopies, UpdatesRefreshOnlyOlderCopiesInPlace) {
  // A refresh needs both an older record and the update flag. The library stands at version 2, so
  // a record at 1 is refreshed with the flag on, a record at 2 is already current, and a record at
  // 1 stays as it is with the flag off.
  const struct {
    std::uint64_t record_version;
    bool update;
    bool refreshed;
  } cases[] = {{1, true, true}, {2, true, false}, {1, false, false}};
  for (const auto& c : cases) {
    LibraryFixture f;
    (void)copy_library_styles(f.doc, *f.library, {"S:red"}, false);
    (void)copy_library_variables(f.doc, *f.library, {"V:brand"}, {}, false);
    doc::Libraries& libs = f.doc.libraries.make_mut();
    // Turning the recorded version back imitates a copy made from an earlier state of the library,
    // without changing the library itself.
    libs.styles[0].version = c.record_version;
    libs.variables[0].version = c.record_version;
    libs.collections[0].version = c.record_version;
    // The local renames make a refresh visible: it brings the library's name back, while a copy
    // left alone keeps this one.
    f.doc.styles.mut()[0].name = "Edited here";
    f.doc.variables.variables.edit()[0].name = "Edited here";
    f.doc.variables.collections.mut()[0].name = "Edited here";
    // A style behind the copy reveals whether a refresh writes in place. Erasing and appending
    // would put "S:after" first in the order check below.
    f.doc.styles.mut().push_back(testing::paint_style("S:after", "After"));

    // The map is the same in all three cases, because an existing copy is reported whether or not
    // it was refreshed.
    EXPECT_EQ(copy_library_styles(f.doc, *f.library, {"S:red"}, c.update), (AssetIdMap{{"S:red", "LIB:S:red"}}));
    const auto vars = copy_library_variables(f.doc, *f.library, {"V:brand"}, {}, c.update);
    EXPECT_EQ(vars.variables, (AssetIdMap{{"V:brand", "LIB:V:brand"}}));
    const std::string_view expected_name = c.refreshed ? "Red" : "Edited here";
    EXPECT_EQ(f.doc.styles[0].name, expected_name);
    EXPECT_EQ(f.doc.styles[0].id, "LIB:S:red");
    EXPECT_EQ(f.doc.variables.variables[0].name, c.refreshed ? "Brand" : "Edited here");
    EXPECT_EQ(f.doc.variables.collections[0].name, c.refreshed ? "Colours" : "Edited here");
    EXPECT_EQ(style_ids(f.doc), (std::vector<std::string>{"LIB:S:red", "S:after"}));
    // The recorded version moves only together with the content. A skipped refresh leaves 1 in the
    // record, so the copy still counts as outdated.
    EXPECT_EQ(f.doc.libraries->styles[0].version, c.refreshed ? 2u : c.record_version);
  }
}

TEST(LinkedCopies, ACopyWhoseStyleWasDeletedIsMadeAgainAndItsRecordOverwritten) {
  LibraryFixture f;
  (void)copy_library_styles(f.doc, *f.library, {"S:red"}, false);
  // The record outlives its style here, so a record alone must not pass for an existing copy.
  f.doc.styles.mut().clear();
  // The update flag is off in the next call, so a version back at 2 can only come from making the
  // copy again.
  f.doc.libraries.make_mut().styles[0].version = 1;
  EXPECT_EQ(copy_library_styles(f.doc, *f.library, {"S:red"}, false), (AssetIdMap{{"S:red", "LIB:S:red"}}));
  EXPECT_EQ(style_ids(f.doc), (std::vector<std::string>{"LIB:S:red"}));
  // Still one record: the stale one is overwritten and no second one is appended.
  EXPECT_EQ(f.doc.libraries->styles, (std::vector<doc::ImportedRecord>{{"LIB", "S:red", "LIB:S:red", 2}}));
}

TEST(LinkedCopies, ImagesOfPaintStylesAreSharedNotReplaced) {
  LibraryFixture f;
  const auto own = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{9});
  f.doc.images.insert_or_assign("kept", doc::ImageValue{1, 1, own});
  (void)copy_library_styles(f.doc, *f.library, {"S:picture"}, false);
  ASSERT_TRUE(f.doc.images.contains("pic"));
  // The bytes are held by shared pointer, so this compares addresses. An equal but separate copy
  // of the image data would fail.
  EXPECT_EQ(f.doc.images.at("pic").bytes, f.library->document->images.at("pic").bytes);
  EXPECT_EQ(f.doc.images.at("kept").bytes, own);
  // The library's paint also names "kept" and "absent": the file's own entry
  // stays and a key the library lacks is skipped.
  EXPECT_EQ(f.doc.images.size(), 2u);
}

TEST(LinkedCopies, VariablesBringWhatTheyAliasAndTheirCollections) {
  LibraryFixture f;
  // Only the button is asked for. The brand colour follows because the button aliases it, and the
  // collection because the variables belong to it.
  const LinkedVariableCopies out = copy_library_variables(f.doc, *f.library, {"V:button"}, {}, false);
  EXPECT_EQ(out.variables, (AssetIdMap{{"V:brand", "LIB:V:brand"}, {"V:button", "LIB:V:button"}}));
  EXPECT_EQ(out.collections, (AssetIdMap{{"C:colours", "LIB:C:colours"}}));
  EXPECT_EQ(variable_ids(f.doc), (std::vector<std::string>{"LIB:V:brand", "LIB:V:button"}));
  const doc::Variable& button = f.doc.variables.variables[1];
  // References inside a copy are rewritten to local ids, since the library's own ids name nothing
  // in this document.
  EXPECT_EQ(button.collection, "LIB:C:colours");
  // The light mode aliases the brand colour; the dark mode's target is not in
  // the library, so that mode has no value in the copy.
  ASSERT_EQ(button.values.size(), 1u);
  EXPECT_EQ(button.values.at("m:light"), (doc::VariableValue{doc::VariableValue::Alias{"LIB:V:brand"}}));
  EXPECT_FALSE(button.extends);
  EXPECT_TRUE(button.overrides.empty());
  ASSERT_EQ(f.doc.variables.collections.size(), 1u);
  // Mode ids are carried over unchanged, which is why the button's value is found under the
  // library's "m:light" above.
  EXPECT_EQ(f.doc.variables.collections[0].modes, f.library->document->variables.collections[0].modes);
  EXPECT_EQ(f.doc.libraries->variables.size(), 2u);
  EXPECT_EQ(f.doc.libraries->collections,
            (std::vector<doc::ImportedRecord>{{"LIB", "C:colours", "LIB:C:colours", 2}}));
}

TEST(LinkedCopies, VariableCases) {
  // Requests that cannot be met give empty maps and no error. A variable may be asked for by name,
  // but the result is keyed by its id.
  const struct {
    const char* what;
    AssetIdSet variables;
    AssetIdSet collections;
    AssetIdMap expected_variables;
    AssetIdMap expected_collections;
  } cases[] = {
      {"by name: keyed by the variable's id", {"Brand"}, {}, {{"V:brand", "LIB:V:brand"}},
       {{"C:colours", "LIB:C:colours"}}},
      {"the collection is missing from the library", {"V:orphan"}, {}, {}, {}},
      {"unknown variable", {"V:nope"}, {}, {}, {}},
      {"a collection alone", {}, {"C:dense"}, {}, {{"C:dense", "LIB:C:dense"}}},
      {"an unknown collection", {}, {"C:nope"}, {}, {}},
  };
  for (const auto& c : cases) {
    LibraryFixture f;
    const LinkedVariableCopies out = copy_library_variables(f.doc, *f.library, c.variables, c.collections, false);
    EXPECT_EQ(out.variables, c.expected_variables) << c.what;
    EXPECT_EQ(out.collections, c.expected_collections) << c.what;
    // The document must hold exactly as many variables as the map reports, so the orphan leaves no
    // half-made copy behind.
    EXPECT_EQ(f.doc.variables.variables.size(), c.expected_variables.size()) << c.what;
  }
}

TEST(LinkedCopies, ACollectionCopyExtendsNothing) {
  LibraryFixture f;
  (void)copy_library_variables(f.doc, *f.library, {}, {"C:dense"}, false);
  ASSERT_EQ(f.doc.variables.collections.size(), 1u);
  EXPECT_FALSE(f.doc.variables.collections[0].extends);
  EXPECT_EQ(f.doc.variables.collections[0].name, "Dense");
  // Asking for this collection alone brings no variables along.
  EXPECT_TRUE(f.doc.variables.variables.empty());
}

TEST(LinkedCopies, AVariableOfTheFileWithTheLocalIdMakesTheCopyNumbered) {
  LibraryFixture f;
  // Neither entry has an import record, so both ids are simply taken and the copies of the brand
  // colour and its collection become #2.
  f.doc.variables.variables.push_back(make_variable("LIB:V:brand", "Mine", "C:own", {}));
  f.doc.variables.collections.mut().push_back(doc::Collection{"LIB:C:colours", "Mine", {}, std::nullopt});
  const LinkedVariableCopies out = copy_library_variables(f.doc, *f.library, {"V:button"}, {}, false);
  EXPECT_EQ(out.variables, (AssetIdMap{{"V:brand", "LIB:V:brand#2"}, {"V:button", "LIB:V:button"}}));
  EXPECT_EQ(out.collections, (AssetIdMap{{"C:colours", "LIB:C:colours#2"}}));
  // Index 2 is the button: the file's own variable is at 0 and the brand copy at 1. The alias must
  // carry the #2 suffix, or it would point at the file's own "Mine".
  EXPECT_EQ(f.doc.variables.variables[2].values.at("m:light"),
            (doc::VariableValue{doc::VariableValue::Alias{"LIB:V:brand#2"}}));
}

TEST(LinkedCopies, ASecondCopyOfAVariableChangesNothing) {
  LibraryFixture f;
  const LinkedVariableCopies first = copy_library_variables(f.doc, *f.library, {"V:button"}, {}, false);
  // The second call asks only for the button, yet the aliased variable and the collection must be
  // found again through their records too.
  const doc::Document before = f.doc;
  const LinkedVariableCopies second = copy_library_variables(f.doc, *f.library, {"V:button"}, {}, false);
  EXPECT_EQ(second.variables, first.variables);
  EXPECT_EQ(second.collections, first.collections);
  EXPECT_EQ(f.doc.variables, before.variables);
  EXPECT_EQ(*f.doc.libraries, *before.libraries);
}

}  // namespace
}  // namespace sketvane::engine
