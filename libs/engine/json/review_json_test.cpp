/*
 * Pins the JSON of inspection and review records, and the labels made from document field names.
 * One test carries an asset kind from the collection type to the written word, the golden table
 * compares whole texts, and the last covers both `doc_field_label` overloads. Expected objects
 * have their keys in byte order. Many records are filled by position, so reordering members of the
 * structs changes what these cases mean.
 */
#include "engine/json/review_json.hpp"

#include <gtest/gtest.h>

#include "engine/export/export_names.hpp"
#include "engine/json/golden_test_support.hpp"

namespace sketvane::engine {
namespace {

// The assets collection and its JSON form share one kind type, so a
// collected asset's kind is written as it is.
TEST(ReviewJson, CollectedAssetKindsAreWrittenAsTheyAre) {
  const std::pair<AssetKind, std::string_view> kinds[] = {
      {AssetKind::Export, "export"}, {AssetKind::Icon, "icon"}, {AssetKind::Image, "image"}};
  for (const auto& [kind, text] : kinds) {
    // The kind passes from `ExportAsset` to `InspectAsset` without a cast, so the test stops
    // compiling if the two types part ways.
    const ExportAsset asset{.node = 4, .settings = {}, .name = "Close", .exports = {"SVG"}, .kind = kind};
    EXPECT_EQ(inspect_asset_to_value(InspectAsset{asset.node, asset.name, asset.kind, asset.exports})
                  .find("kind")
                  ->as_string(),
              text);
  }
}

TEST(ReviewJson, Goldens) {
  golden::expect_all({
      {"rows without and with colour and token",
       [] {
         // The first row leaves the last two members unset, and its object has neither "color" nor
         // "token". The second sets all four in the order label, value, color, token.
         return inspect_section_to_value(
             InspectSection{"Fill", {{"Weight", "Bold"}, {"Fill", "Brand", "#FF0000", "brand/500"}}});
       },
       R"({"rows":[{"label":"Weight","value":"Bold"},)"
       R"({"color":"#FF0000","label":"Fill","token":"brand/500","value":"Brand"}],"title":"Fill"})"},
      {"section",
       [] {
         return inspect_section_to_value(InspectSection{"Typography", {{"Size", "16"}}});
       },
       R"({"rows":[{"label":"Size","value":"16"}],"title":"Typography"})"},
      {"empty section",
       [] {
         // A section without rows still writes "rows" as an empty array; only optional members may
         // vanish.
         return inspect_section_to_value(InspectSection{"Fills", {}});
       },
       R"({"rows":[],"title":"Fills"})"},
      {"icon asset",
       [] {
         return inspect_asset_to_value(InspectAsset{4, "Close", AssetKind::Icon, {"SVG"}});
       },
       R"({"exports":["SVG"],"id":4,"kind":"icon","name":"Close"})"},
      {"ready-for-dev item",
       [] {
         // The two numbers are easy to swap: 9 is the layer's id and 1 is its page.
         return ready_for_dev_item_to_value(ReadyForDevItem{9, "Login", 1, doc::DevStatus::ReadyForDev});
       },
       R"({"id":9,"name":"Login","page":1,"status":"readyForDev"})"},
      {"completed item",
       [] {
         // An empty name is written as an empty string, not left out.
         return ready_for_dev_item_to_value(ReadyForDevItem{9, "", 1, doc::DevStatus::Completed});
       },
       R"({"id":9,"name":"","page":1,"status":"completed"})"},
      {"branch states",
       [] {
         // Each state is a bare string rather than an object, so the three are gathered in one
         // array to compare them in a single case.
         return base::json::Value(base::json::Array{branch_status_to_value(BranchState::Active),
                                                    branch_status_to_value(BranchState::Merged),
                                                    branch_status_to_value(BranchState::Archived)});
       },
       R"(["active","merged","archived"])"},
      {"review side with nothing changed", [] { return review_side_to_value(ReviewSide{}); },
       R"({"document":[],"layers":[],"truncated":false})"},
      {"review side with a layer and a document change",
       [] {
         ReviewSide s;
         // The expected text holds both spellings of a change: "added" from the layer writer and
         // "Changed" from the document one. "depth" and "layers" are not set here and still appear
         // as 0.
         s.layers = {LayerChange{.id = 3, .name = "Card", .type = "FRAME", .change = ChangeKind::Added}};
         s.document = {DocumentChange{"document colors", ChangeKind::Changed}};
         s.truncated = true;
         return review_side_to_value(s);
       },
       R"({"document":[{"change":"Changed","what":"document colors"}],)"
       R"("layers":[{"change":"added","depth":0,"id":3,"layers":0,"name":"Card","type":"FRAME"}],"truncated":true})"},
      {"document change removed",
       [] {
         // Members not named keep their defaults, so "layers" is an empty array and "truncated" is
         // false.
         return review_side_to_value(ReviewSide{.document = {DocumentChange{"styles", ChangeKind::Removed}}});
       },
       R"({"document":[{"change":"Removed","what":"styles"}],"layers":[],"truncated":false})"},
      {"document-level conflict that is not a deletion",
       [] {
         // Neither `id` nor `deleted_by` is set, and both keys are missing from the text rather
         // than null.
         return branch_conflict_to_value(BranchConflict{.key = "doc:styles",
                                                        .name = "File",
                                                        .property = "styles",
                                                        .branch = "changed",
                                                        .main = "changed"});
       },
       R"({"branch":"changed","key":"doc:styles","main":"changed","name":"File","property":"styles"})"},
      {"deleted layer conflict",
       [] {
         // The key is text and the id a number, hence "7" beside 7. "deletedBy" names the side in
         // lower case, matching the side whose word is "deleted".
         return branch_conflict_to_value(BranchConflict{.key = "7",
                                                        .id = 7,
                                                        .name = "Card",
                                                        .property = "layer",
                                                        .branch = "deleted",
                                                        .main = "edited",
                                                        .deleted_by = ConflictSide::Branch});
       },
       R"({"branch":"deleted","deletedBy":"branch","id":7,"key":"7","main":"edited","name":"Card","property":"layer"})"},
  });
}

// Covers names with no capital, an empty name, and a capital at the start, where the blank is kept
// and not trimmed: "Leading" gives " leading".
TEST(ReviewJson, DocFieldLabels) {
  struct Row {
    std::string_view name;
    std::string_view label;
  };
  const Row rows[] = {
      {"collectionOrder", "collection order"},
      {"imagePresets", "image presets"},
      {"documentColors", "document colors"},
      {"annotationCategories", "annotation categories"},
      {"name", "name"},
      {"", ""},
      {"Leading", " leading"},
      {"ÉtatÜber", " état über"},  // Unicode upper case, not only A to Z
      {"xΣy", "x σy"},
  };
  // The name is streamed into the message because a failure would otherwise not say which row it
  // came from.
  for (const Row& r : rows) EXPECT_EQ(doc_field_label(r.name), r.label) << r.name;
  EXPECT_EQ(doc_field_label(collab::DocField::CurrentPage), "current page");
  EXPECT_EQ(doc_field_label(collab::DocField::VariableOrder), "variable order");
  // 200 stands for a field without a name: the enum overload looks up the name first, and an empty
  // name gives an empty label.
  EXPECT_EQ(doc_field_label(static_cast<collab::DocField>(200)), "");
}

}  // namespace
}  // namespace sketvane::engine
