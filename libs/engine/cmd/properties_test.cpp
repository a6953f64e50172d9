/*
 * Checks what copying a layer's properties returns and what it leaves on the engine's clipboard.
 * Two tests send commands through `execute_command` to an engine built by the fixture, so argument
 * handling and error texts are covered along with the snapshot. The text layer test calls
 * `property_snapshot` directly on a document, with no engine involved. Layer ids such as 3 and 5
 * come from the fixture's document, so changing that document can change the expected values here.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/json/writer.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/list_test_fixture.hpp"
#include "engine/cmd/properties.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/dispatch.hpp"

namespace sketvane::engine {
namespace {

using base::json::Object;
using base::json::Value;

Value parse(std::string_view text) { return testing::table_detail::parse_json(text).value(); }

// Compares the whole JSON text, which fixes the set of keys, their order and the number format
// (1.0, not 1). Adding a key to the snapshot means updating this string.
TEST(CopyProperties, SnapshotOfAShape) {
  Engine e = testing::list_engine();
  auto r = execute_command(e, "edit.copyProperties", parse(R"({"ids": [3, 5]})"));
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  // The first id only; the keys of the property setter, in byte order.
  EXPECT_EQ(base::json::to_string(*r),
            R"({"blend":"normal","cornerRadius":[0.0,0.0,0.0,0.0],"cornerSmoothing":0.0,"effects":[],)"
            R"("fills":[{"blend":"normal","color":{"a":1.0,"b":0.0,"g":0.0,"r":1.0},"opacity":1.0,"type":"solid","visible":true},)"
            R"({"blend":"normal","color":{"a":1.0,"b":0.0,"g":1.0,"r":0.0},"opacity":1.0,"type":"solid","visible":true},)"
            R"({"blend":"normal","color":{"a":1.0,"b":1.0,"g":0.0,"r":0.0},"opacity":1.0,"type":"solid","visible":true}],)"
            R"("opacity":1.0,"strokeAlign":"inside","strokeWeight":1.0,"strokes":[]})");
  // Must hold before the next line, which dereferences the optional.
  ASSERT_TRUE(e.clipboard.copied_properties.has_value());
  EXPECT_EQ(*e.clipboard.copied_properties, *r);
  // It changes no document and makes no undo step.
  EXPECT_TRUE(e.active_tab()->undo.empty());
}

TEST(CopyProperties, TextLayersAddTheirBaseTypography) {
  doc::Document d = testing::list_document();
  auto id = doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Text), "Label", 0, 0, 10, 10);
  ASSERT_TRUE(id.has_value());
  auto* text = d.get_node_mut(*id)->as<doc::NodeKind::Text>();
  text->style.font_family = "Serif Test";
  text->style.font_size = 20;
  // The font style is left alone, so the "Regular" expected below is the default of a new text
  // layer.
  text->style.variations = {{"wght", 550}};
  const Value snap = property_snapshot(d, *id);
  ASSERT_TRUE(snap.is_object());
  EXPECT_EQ(*snap.find("fontFamily"), Value("Serif Test"));
  EXPECT_EQ(*snap.find("fontStyle"), Value("Regular"));
  EXPECT_TRUE(testing::table_detail::matches(parse("20"), *snap.find("fontSize")));
  EXPECT_TRUE(testing::table_detail::matches(parse(R"({"wght": 550})"), *snap.find("fontVariations")));
  // An object here also shows that the record could be written, since a failed conversion would
  // have left null.
  EXPECT_TRUE(snap.find("lineHeight")->is_object());
  EXPECT_TRUE(snap.find("letterSpacing")->is_object());
  // Shapes carry none of the text keys.
  EXPECT_EQ(property_snapshot(d, 3).find("fontFamily"), nullptr);
}

TEST(CopyProperties, ValuesFromTheTimeOfTheCopyAndMissingLayers) {
  Engine e = testing::list_engine();
  ASSERT_TRUE(execute_command(e, "edit.copyProperties", parse(R"({"id": 5})")).has_value());
  // A copy, not a reference, so the check after the edit compares the clipboard with its earlier
  // content and not with itself.
  const Value copied = *e.clipboard.copied_properties;
  ASSERT_TRUE(execute_command(e, "effect.add", parse(R"({"ids": [5], "type": "glass"})")).has_value());
  EXPECT_EQ(*e.clipboard.copied_properties, copied);
  // The two effects layer 5 had when it was copied; the glass effect added afterwards isn't among
  // them.
  EXPECT_EQ(copied.find("effects")->as_array().size(), 2u);

  // A layer that is not there answers null, and that is what is stored.
  auto missing = execute_command(e, "edit.copyProperties", parse(R"({"id": 99})"));
  ASSERT_TRUE(missing.has_value());
  EXPECT_TRUE(missing->is_null());
  EXPECT_TRUE(e.clipboard.copied_properties->is_null());

  // No id is given, so the list of ids comes out empty and the command stops before it looks at
  // the document.
  auto none = execute_command(e, "edit.copyProperties", Value(Object{}));
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().to_string(), "invalid parameters for `edit.copyProperties`: select one layer");

  // An engine with no open tab. The id is passed so that the check for an empty selection is
  // cleared and the document error is reached.
  Engine closed;
  auto no_doc = execute_command(closed, "edit.copyProperties", parse(R"({"id": 2})"));
  ASSERT_FALSE(no_doc.has_value());
  EXPECT_EQ(no_doc.error().to_string(), "no open document");
}

}  // namespace
}  // namespace sketvane::engine
