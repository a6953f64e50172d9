/*
 * Checks how property definitions are written, which alternative forms are read, and the exact
 * message for each refusal. The same JSON is read as a value, as text and as buffered content
 * where the routes agree. Where they differ, as with kinds given by number, each route has its own
 * expectation.
 */
#include "doc/values/prop_def_json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc/json_form_test_support.hpp"

namespace sketvane::doc {
namespace {

using namespace sketvane::doc::form_test;

// Closes the unknown variant errors below, so it must list the kinds in the order PropDef declares
// them.
constexpr std::string_view kKinds = "one of `boolean`, `text`, `instanceSwap`, `variant`, `slot`";

// The file text writes "type" first and the keys in declaration order; every
// definition reads back from its text and its history value.
TEST(PropDefJson, WrittenFormsAndRoundTrip) {
  // The two swap cases show that an empty preferred list is left out, while the slot case shows it
  // written as []. The variant with no options shows that the default is not checked against them.
  const std::vector<std::pair<PropDef, std::string_view>> cases = {
      {BooleanProp{true}, R"({"type":"boolean","default":true})"},
      {TextProp{"Label"}, R"({"type":"text","default":"Label"})"},
      {InstanceSwapProp{12, {}}, R"({"type":"instanceSwap","default":12})"},
      {InstanceSwapProp{12, {40, 41}}, R"({"type":"instanceSwap","default":12,"preferred":[40,41]})"},
      {VariantProp{{"Small", "Large"}, "Large"}, R"({"type":"variant","options":["Small","Large"],"default":"Large"})"},
      {VariantProp{{}, "Other"}, R"({"type":"variant","options":[],"default":"Other"})"},
      {SlotProp{}, R"({"type":"slot","preferred":[]})"},
  };
  for (const auto& [def, text] : cases) {
    EXPECT_EQ(file_text(def), text);
    // The three readers must share one function type for this list to compile.
    for (auto read : {read_value<PropDef>, read_text<PropDef>, read_content<PropDef>}) EXPECT_EQ(read(text), def);
    EXPECT_EQ(read_value<PropDef>(value_text(def)), def) << text;
  }
  // The tag need not come first, and preferred, a key of other kinds, is ignored for a boolean.
  EXPECT_EQ(read_value<PropDef>(R"({"default":true,"type":"boolean","preferred":[1]})"), (PropDef{BooleanProp{true}}));
}

TEST(PropDefJson, ArrayFormAndIndexTags) {
  // In the array form the first element names the kind and the rest are its fields in declared
  // order.
  EXPECT_EQ(read_value<PropDef>(R"(["text","Label"])"), PropDef{TextProp{"Label"}});
  // The trailing preferred may be missing because it has a default; a slot can therefore be the
  // tag alone.
  EXPECT_EQ(read_value<PropDef>(R"(["instanceSwap",12])"), (PropDef{InstanceSwapProp{12, {}}}));
  EXPECT_EQ(read_value<PropDef>(R"(["slot"])"), PropDef{SlotProp{}});
  // In buffered content a position names the kind too.
  EXPECT_EQ(read_content<PropDef>(R"({"type":3,"options":["A"],"default":"A"})"), (PropDef{VariantProp{{"A"}, "A"}}));
}

TEST(PropDefJson, RefusedDefinitions) {
  struct Case {
    std::string_view input;
    std::string error;
  };
  // Lengths in the array errors leave out the tag: ["boolean"] has length 0 and ["text","a","b"]
  // has length 2. Kind names must match exactly, so Boolean and instance_swap are unknown. Index 5
  // is just past the last kind, and a repeated key is refused even when, as with type, the two
  // values differ.
  const std::vector<Case> content_cases = {
      {R"({"type":"boolean"})", "missing field `default`"},
      {R"({"type":"boolean","default":"true"})", "invalid type: string \"true\", expected a boolean"},
      {R"({"type":"text","default":3})", "invalid type: integer `3`, expected a string"},
      {R"({"type":"instanceSwap"})", "missing field `default`"},
      {R"({"type":"instanceSwap","default":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"type":"instanceSwap","default":1,"preferred":"x"})", "invalid type: string \"x\", expected a sequence"},
      {R"({"type":"variant"})", "missing field `options`"},
      {R"({"type":"variant","options":[]})", "missing field `default`"},
      {R"({"type":5})", "invalid value: integer `5`, expected variant index 0 <= i < 5"},
      {R"({"type":"Boolean"})", "unknown variant `Boolean`, expected " + std::string(kKinds)},
      {R"({"type":"instance_swap"})", "unknown variant `instance_swap`, expected " + std::string(kKinds)},
      {R"({"default":true})", "missing field `type`"},
      {R"({"type":"text","type":"boolean","default":true})", "duplicate field `type`"},
      {R"({"type":"text","default":"a","default":"b"})", "duplicate field `default`"},
      {R"(["boolean"])", "invalid length 0, expected struct variant PropDef::Boolean with 1 element"},
      {R"(["instanceSwap"])", "invalid length 0, expected struct variant PropDef::InstanceSwap with 2 elements"},
      {R"(["variant",["A"]])", "invalid length 1, expected struct variant PropDef::Variant with 2 elements"},
      {R"(["text","a","b"])", "invalid length 2, expected 1 element in sequence"},
      {R"([])", "missing field `type`"},
      {R"("boolean")", "invalid type: string \"boolean\", expected internally tagged enum PropDef"},
      {R"(true)", "invalid type: boolean `true`, expected internally tagged enum PropDef"},
  };
  // The input is added to the failure message, since every case shares this one check.
  for (const Case& c : content_cases) EXPECT_EQ(error_of(read_content<PropDef>(c.input)), c.error) << c.input;
  // A kind held as a value names its kind only by name.
  EXPECT_EQ(error_of(read_value<PropDef>(R"({"type":0,"default":true})")),
            "invalid type: integer `0`, expected variant identifier");
}

}  // namespace
}  // namespace sketvane::doc
