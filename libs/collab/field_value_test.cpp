/*
 * Checks the JSON text of layer fields, document fields and entries, and the Base64 encoder that
 * image entries depend on. Three helpers flatten a result to one string, so a value, an error and,
 * for keyed reads, an absence can all be compared with `EXPECT_EQ`. Some tests pin exact text for
 * chosen fields, while others loop over the whole enum to catch a field that has no case in the
 * switch.
 */
#include "base/base64.hpp"
#include "collab/field_value.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "collab/test_support_p.hpp"

namespace sketvane::collab {
namespace {

using base::json::Value;
using testing::add;
using testing::edit;
using testing::text;

// Folding the error into the string lets refused fields sit in the same table as fields that have
// a value.
std::string field_text(const doc::Node& n, NodeField f) {
  auto v = node_field_value(n, f);
  return v ? text(*v) : "error: " + v.error().to_string();
}

std::string doc_text(const doc::Document& d, DocField f) {
  auto v = doc_field_value(d, f);
  return v ? text(*v) : "error: " + v.error().to_string();
}

// Keeps three outcomes apart: "error: ..." for a failure, "none" for an absent layer or entry, and
// "null" for a value that is present but null.
std::string record_text(const KeyedDocument& k, FieldKey key) {
  auto v = record_field_value(k, key);
  if (!v) return "error: " + v.error().to_string();
  return *v ? text(**v) : "none";
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(NodeFieldValue, PlainFields) {
  doc::Node n = doc::Node::make(3, doc::NodeKind{doc::NodeKind::Rectangle{}}, "Box", 4, 5);
  n.opacity = 0.1f;
  // The entries are given out of order on purpose; the expected text lists them sorted, which pins
  // a stable output.
  n.rare_mut().bound = {{"b", "V:2"}, {"a", "V:1"}};
  n.rare_mut().overrides = {"fills", "effects"};
  struct Case {
    NodeField field;
    std::string want;
  };
  const Case cases[] = {
      {NodeField::Name, R"("Box")"},
      {NodeField::Kind, R"({"type":"rectangle"})"},
      {NodeField::Visible, "true"},
      {NodeField::Opacity, "0.10000000149011612"},  // the f32 widened exactly
      {NodeField::Width, "4.0"},
      {NodeField::Transform, "[1.0,0.0,0.0,1.0,0.0,0.0]"},
      {NodeField::Layout, "null"},
      {NodeField::BoolOp, "null"},
      {NodeField::Source, "null"},
      {NodeField::Bound, R"({"a":"V:1","b":"V:2"})"},
      {NodeField::Overrides, R"(["effects","fills"])"},
      {NodeField::MaskType, R"("alpha")"},
      {NodeField::DevStatus, R"("none")"},
      {NodeField::ScrollPosition, R"("scrolls")"},
      {NodeField::PluginData, "{}"},
      {NodeField::Parent, "error: Parent is not a field"},
      {NodeField::Position, "error: Position is not a field"},
  };
  for (const Case& c : cases) EXPECT_EQ(field_text(n, c.field), c.want) << node_field_name(c.field);
  // Zero is the telling case: a check on the value instead of on its presence would write null
  // here.
  n.cold_mut().source = 0;
  n.bool_op = doc::BoolOp::Subtract;
  EXPECT_EQ(field_text(n, NodeField::Source), "0");
  EXPECT_EQ(field_text(n, NodeField::BoolOp), R"("subtract")");
}

// Every field of a fresh layer of every kind has a value: nothing the model
// holds is refused by its own writers.
TEST(NodeFieldValue, EveryFieldOfEveryKind) {
  for (int t = 0; t < doc::kNodeTypeCount; ++t) {
    const auto n = doc::Node::make(2, doc::NodeKind::of_type(static_cast<doc::NodeType>(t)), "n", 1, 1);
    // Starts at 2 because `Parent` and `Position` lie below it, and `node_field_value` refuses
    // both. The loop bound picks up new fields without an edit here.
    for (std::size_t f = 2; f < doc::kNodeFieldCount; ++f) {
      EXPECT_TRUE(node_field_value(n, static_cast<NodeField>(f)).has_value()) << t << " " << f;
    }
  }
}

// Not-finite numbers are refused, never written as null: a null where a
// number belongs is refused by every reader and would make the shared file
// unopenable.
TEST(NodeFieldValue, NonFiniteNumbersAreRefused) {
  doc::Node n = doc::Node::make(3, doc::NodeKind{doc::NodeKind::Rectangle{}}, "", 0, 0);
  n.opacity = std::numeric_limits<float>::quiet_NaN();
  n.width = kInf;
  // One bad component out of six is enough to fail the whole transform; no partial array comes
  // back.
  n.transform.e = kNaN;
  for (NodeField f : {NodeField::Opacity, NodeField::Width, NodeField::Transform}) {
    auto v = node_field_value(n, f);
    ASSERT_FALSE(v.has_value()) << node_field_name(f);
    // The kind is checked as well as the text, since refused fields such as `Parent` fail with
    // `Other` instead.
    EXPECT_TRUE(std::holds_alternative<CollabError::Encode>(v.error().value));
    EXPECT_EQ(v.error().to_string(), "can't encode: float must be finite (got NaN or +/-inf)");
  }
  // The failure stays with the field that was read: the height of the same node still encodes.
  EXPECT_EQ(field_text(n, NodeField::Height), "0.0");
}

TEST(DocFieldValue, Fields) {
  doc::Document d;
  d.styles.mut().push_back(doc::Style{.id = "S:1", .name = "a"});
  // The repeated id is deliberate: the order field below must list both entries instead of merging
  // them.
  d.styles.mut().push_back(doc::Style{.id = "S:1", .name = "b"});
  d.comments.mut().push_back(doc::Comment{.id = 7});
  EXPECT_EQ(doc_text(d, DocField::Name), R"("Untitled")");
  EXPECT_EQ(doc_text(d, DocField::CurrentPage), "1");
  EXPECT_EQ(doc_text(d, DocField::ColorProfile), R"("srgb")");
  EXPECT_EQ(doc_text(d, DocField::AnnotationCategories), "null");
  EXPECT_EQ(doc_text(d, DocField::StyleOrder), R"(["S:1","S:1"])");
  EXPECT_EQ(doc_text(d, DocField::CommentOrder), "[7]");
  EXPECT_EQ(doc_text(d, DocField::VariableOrder), "[]");
  d.current_page.reset();
  d.color_profile = doc::ColorProfile::DisplayP3;
  // An optional that holds an empty list differs from one that holds nothing: "[]" now, "null"
  // above.
  d.annotation_categories.emplace();
  EXPECT_EQ(doc_text(d, DocField::CurrentPage), "null");
  EXPECT_EQ(doc_text(d, DocField::ColorProfile), R"("displayP3")");
  EXPECT_EQ(doc_text(d, DocField::AnnotationCategories), "[]");
  // 0.5 has an exact binary form, so the text stays short where 0.1f would show its widened
  // digits.
  d.document_colors.push_back(doc::Color{0.5f, 0, 0, 1});
  EXPECT_EQ(doc_text(d, DocField::DocumentColors), R"([{"a":1.0,"b":0.0,"g":0.0,"r":0.5}])");
  // Runs from 0, unlike the layer loop, because no document field is refused.
  for (std::size_t f = 0; f < kDocFieldCount; ++f) {
    EXPECT_TRUE(doc_field_value(d, static_cast<DocField>(f)).has_value()) << f;
  }
}

TEST(EntryValue, FirstMatchAndAbsent) {
  doc::Document d;
  d.styles.mut().push_back(doc::Style{.id = "S:1", .name = "first"});
  d.styles.mut().push_back(doc::Style{.id = "S:1", .name = "second"});
  auto v = entry_value(d, EntryKey{EntryKey::Style{"S:1"}});
  // The first test is for an error, the second for absence; both must pass before `**v` may be
  // read.
  ASSERT_TRUE(v && *v);
  EXPECT_EQ(text(*(*v)->as_object().find("name")), R"("first")");
  // One missing key of each entry kind, so both the list scans and the map lookups are tried.
  for (const EntryKey& k : {EntryKey{EntryKey::Style{"S:2"}}, EntryKey{EntryKey::Comment{1}},
                            EntryKey{EntryKey::Collection{"c"}}, EntryKey{EntryKey::Variable{"v"}},
                            EntryKey{EntryKey::DevSnapshot{1}}, EntryKey{EntryKey::Image{"h"}}}) {
    // A miss must be a success that holds nothing, hence an assert on the outer result and a false
    // inner one.
    auto none = entry_value(d, k);
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
  }
}

TEST(EntryValue, ImageBytesInBase64) {
  doc::Document d;
  // 0xfb is 11111011 in bits: 111110 is 62, written "+", and the left-over 11 padded to 110000 is
  // 48, written "w". Two "=" fill the group of four. The case also shows the standard alphabet,
  // not the URL one, which would use "-".
  d.images.insert_or_assign("h", doc::ImageValue{
      2, 3, std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{0xfb})});
  auto v = entry_value(d, EntryKey{EntryKey::Image{"h"}});
  ASSERT_TRUE(v && *v);
  EXPECT_EQ(text(**v), R"({"bytes":"+w==","height":3,"width":2})");
}

// Lengths 0 to 6 cover each remainder modulo 3 twice or more: remainder 1 ends in "==", remainder
// 2 in "=", remainder 0 has no padding.
TEST(Base64, StandardVectors) {
  auto b64 = [](std::string_view s) {
    return sketvane::base::base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
  };
  EXPECT_EQ(b64(""), "");
  EXPECT_EQ(b64("f"), "Zg==");
  EXPECT_EQ(b64("fo"), "Zm8=");
  EXPECT_EQ(b64("foo"), "Zm9v");
  EXPECT_EQ(b64("foob"), "Zm9vYg==");
  EXPECT_EQ(b64("fooba"), "Zm9vYmE=");
  EXPECT_EQ(b64("foobar"), "Zm9vYmFy");
  // Bytes above 0x7f must be read as unsigned. The 16 bits split into 63, 63 and 56, giving "/",
  // "/" and "4".
  EXPECT_EQ(b64("\xff\xfe"), "//4=");
}

TEST(RecordFieldValue, ParentPositionAndAbsent) {
  doc::Document d;
  const NodeId r = add(d, 1);
  // The order matters: position keys are made here, so the layer added on the next line goes in
  // without one.
  KeyedDocument k = keyed_document(d);
  const NodeId unkeyed = add(k.document, 1);
  EXPECT_EQ(record_text(k, {FieldKey::Field{1, NodeField::Parent}}), "null");
  EXPECT_EQ(record_text(k, {FieldKey::Field{1, NodeField::Position}}), R"("a0")");
  EXPECT_EQ(record_text(k, {FieldKey::Field{r, NodeField::Parent}}), "1");
  EXPECT_EQ(record_text(k, {FieldKey::Field{unkeyed, NodeField::Position}}), R"("")");
  EXPECT_EQ(record_text(k, {FieldKey::Field{r, NodeField::Width}}), "10.0");
  // Starts at 0 so that `Parent` and `Position`, which take their own branches, are also shown to
  // give none.
  for (std::size_t f = 0; f < doc::kNodeFieldCount; ++f) {
    EXPECT_EQ(record_text(k, {FieldKey::Field{999, static_cast<NodeField>(f)}}), "none");
  }
  EXPECT_EQ(record_text(k, {FieldKey::Doc{DocField::Name}}), R"("Untitled")");
  EXPECT_EQ(record_text(k, {FieldKey::Entry{{EntryKey::Comment{4}}}}), "none");
}

}  // namespace
}  // namespace sketvane::collab
