/*
 * Pins the JSON text of record operations and layer changes, and the names and numbers of some
 * fields. The operations run through one table that pairs each with its expected text; the layer
 * changes are variations on one base record, so each expected text differs only in what the test
 * altered. Since whole strings are compared, a renamed key, a changed key order or an extra key
 * fails the test.
 */
#include "engine/json/change_list_json_p.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/json/writer.hpp"

namespace sketvane::engine {
namespace {

namespace json = base::json;
using json::Value;
using collab::DocField;
using collab::EntryKey;
using collab::RecordOp;

TEST(ChangeListJson, RecordOpsGolden) {
  // `what` has no part in the comparison; it is printed with a failure to tell which row went
  // wrong.
  struct Case {
    const char* what;
    RecordOp op;
    const char* want;
  };
  // Together the rows reach each kind of operation and each kind of entry key. The first two are
  // used again by index after the loop, so new rows belong at the end.
  const std::vector<Case> cases{
      {"set opacity", RecordOp{RecordOp::Set{7, doc::NodeField::Opacity, Value(1)}},
       R"({"set":{"id":7,"prop":"opacity","value":1}})"},
      {"delete", RecordOp{RecordOp::Delete{9}}, R"({"delete":{"id":9}})"},
      {"create without parent or props",
       RecordOp{RecordOp::Create{3, Value(json::Object{{"type", "page"}}), std::nullopt, "a0", {}}},
       R"({"create":{"id":3,"kind":{"type":"page"},"parent":null,"position":"a0","props":[]}})"},
      {"create with props in held order",
       RecordOp{RecordOp::Create{4,
                                 Value(json::Object{{"type", "frame"}}),
                                 1,
                                 "a1",
                                 {{doc::NodeField::Name, Value("Box")}, {doc::NodeField::Width, Value(10)}}}},
       R"({"create":{"id":4,"kind":{"type":"frame"},"parent":1,"position":"a1","props":[["name","Box"],["width",10]]}})"},
      {"setDoc current page", RecordOp{RecordOp::SetDoc{DocField::CurrentPage, Value(2)}},
       R"({"setDoc":{"prop":"currentPage","value":2}})"},
      {"put comment", RecordOp{RecordOp::Put{EntryKey{EntryKey::Comment{5}}, Value(json::Object{})}},
       R"({"put":{"entry":{"comment":5},"value":{}}})"},
      {"put style", RecordOp{RecordOp::Put{EntryKey{EntryKey::Style{"S:1"}}, Value(nullptr)}},
       R"({"put":{"entry":{"style":"S:1"},"value":null}})"},
      {"remove collection", RecordOp{RecordOp::Remove{EntryKey{EntryKey::Collection{"C"}}}},
       R"({"remove":{"entry":{"collection":"C"}}})"},
      {"remove variable", RecordOp{RecordOp::Remove{EntryKey{EntryKey::Variable{"V"}}}},
       R"({"remove":{"entry":{"variable":"V"}}})"},
      {"remove dev snapshot", RecordOp{RecordOp::Remove{EntryKey{EntryKey::DevSnapshot{12}}}},
       R"({"remove":{"entry":{"devSnapshot":12}}})"},
      {"remove image", RecordOp{RecordOp::Remove{EntryKey{EntryKey::Image{"ab12"}}}},
       R"({"remove":{"entry":{"image":"ab12"}}})"},
  };
  for (const Case& c : cases) EXPECT_EQ(json::to_string(record_op_to_value(c.op)), c.want) << c.what;

  // The two operations are put in the opposite order to the table. The output must list the delete
  // first, which shows that the list follows its input and is not sorted or grouped by kind.
  std::vector<RecordOp> ops{cases[1].op, cases[0].op};
  EXPECT_EQ(json::to_string(record_ops_to_value(ops)),
            R"([{"delete":{"id":9}},{"set":{"id":7,"prop":"opacity","value":1}}])");
}

TEST(ChangeListJson, FieldNamesAndBytes) {
  // These numbers are spelled out so that a moved or inserted enumerator is noticed: adding a
  // field anywhere before ConstrainProportions would turn 32 into 33. Parent, at 0, pins the start
  // of the enumeration.
  EXPECT_EQ(node_field_byte(doc::NodeField::ConstrainProportions), 32);
  EXPECT_EQ(node_field_byte(doc::NodeField::DevResources), 43);
  EXPECT_EQ(node_field_byte(doc::NodeField::Parent), 0);
  // Compared as JSON values, not as printed text, so the expected names carry no quotes.
  EXPECT_EQ(node_field_to_value(doc::NodeField::ChildLayout), Value("childLayout"));
  EXPECT_EQ(node_field_to_value(doc::NodeField::ScrollPosition), Value("scrollPosition"));
  // Document fields have their own name function, apart from the node fields above.
  EXPECT_EQ(doc_field_name_to_value(DocField::VariableOrder), Value("variableOrder"));
  EXPECT_EQ(doc_field_name_to_value(DocField::AnnotationCategories), Value("annotationCategories"));
}

TEST(ChangeListJson, LayerChangesGolden) {
  // `properties` is not named and so starts empty; the expected text must then lack the key, not
  // show an empty list. The type text passes through in capitals as given.
  LayerChange bare{.id = 5, .name = "Card", .type = "FRAME", .change = ChangeKind::Added, .depth = 1, .layers = 3};
  EXPECT_EQ(json::to_string(layer_change_to_value(bare)),
            R"({"change":"added","depth":1,"id":5,"layers":3,"name":"Card","type":"FRAME"})");

  LayerChange one = bare;
  one.change = ChangeKind::Changed;
  // Positional order is section, property, before, after, text. The output sorts the keys, so
  // "#000000", the fourth value here, comes first as "after".
  one.properties.push_back({"Fill", "Color", "#FFFFFF", "#000000", "Fill changed"});
  EXPECT_EQ(json::to_string(layer_change_to_value(one)),
            R"({"change":"changed","depth":1,"id":5,"layers":3,"name":"Card","properties":[)"
            R"({"after":"#000000","before":"#FFFFFF","property":"Color","section":"Fill","text":"Fill changed"}],)"
            R"("type":"FRAME"})");

  // Copied from `bare`, not from `one`, so it has no properties and only the change word differs
  // from the first case. A list of one is still written as an array.
  LayerChange removed = bare;
  removed.change = ChangeKind::Removed;
  std::vector<LayerChange> list{removed};
  EXPECT_EQ(json::to_string(layer_changes_to_value(list)),
            R"([{"change":"removed","depth":1,"id":5,"layers":3,"name":"Card","type":"FRAME"}])");
}

}  // namespace
}  // namespace sketvane::engine
