/*
 * Checks the record vocabulary from the outside: the keys a document receives, the texts and order
 * of record keys, equality of operations, error texts, and the small query and access parsers. The
 * keying tests build a document through the shared builders and look keys up by id; the others
 * compare literal values with expected results.
 */
#include "collab/record.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "collab/test_support_p.hpp"

namespace sketvane::collab {
namespace {

using base::json::Value;
using testing::add;
using testing::add_page;

// "-" isn't a valid key, so a layer without one can't match an expected key.
std::string key_of(const KeyedDocument& k, NodeId id) {
  const std::string* key = k.position_keys.find(id);
  return key ? *key : "-";
}

TEST(KeyedDocument, PagesAndChildren) {
  doc::Document d;
  const NodeId p2 = add_page(d);
  const NodeId p3 = add_page(d);
  const NodeId frame = add(d, 1, doc::NodeType::Frame);
  std::vector<NodeId> kids;
  for (int i = 0; i < 40; ++i) kids.push_back(add(d, frame));
  // Puts something in the set, without which the check that it is emptied would prove nothing.
  d.changed.insert(kids[3]);

  // Passes a copy, so `d` stays as the reference for the comparisons below.
  const KeyedDocument k = keyed_document(d);
  EXPECT_EQ(key_of(k, 1), "a0");
  EXPECT_EQ(key_of(k, p2), "a1");
  EXPECT_EQ(key_of(k, p3), "a2");
  // Each sibling list starts over, so the frame shares "a0" with its page.
  EXPECT_EQ(key_of(k, frame), "a0");
  EXPECT_EQ(key_of(k, kids[9]), "a9");
  // Key digits go on from 9 to `A` and from `Z` to `a`: index 10 is `A`, 35 is `Z`, 36 is `a`.
  EXPECT_EQ(key_of(k, kids[10]), "aA");
  EXPECT_EQ(key_of(k, kids[35]), "aZ");
  EXPECT_EQ(key_of(k, kids[36]), "aa");
  EXPECT_EQ(key_of(k, kids[39]), "ad");
  // The changed set is in-memory only; the rest is the same document.
  EXPECT_TRUE(k.document.changed.empty());
  EXPECT_EQ(k.document.pages, d.pages);
  // Position keys live beside the document, so keying leaves the node map untouched and still
  // shared.
  EXPECT_TRUE(k.document.nodes().shares_root_with(d.nodes()));
}

TEST(KeyedDocument, ParentlessLayerOutsideThePageListGetsA0) {
  doc::Document d;
  add_page(d);
  // Node 50 has no parent and isn't in `pages`. Were it listed, it would be third and get "a2"
  // instead of "a0".
  doc::Node loose = doc::Node::make(50, doc::NodeKind{doc::NodeKind::Page{}}, "loose", 0, 0);
  d.put_node(doc::NodeRef(std::move(loose)), false);
  const KeyedDocument k = keyed_document(d);
  EXPECT_EQ(key_of(k, 1), "a0");
  EXPECT_EQ(key_of(k, 50), "a0");
}

TEST(RecordKeyText, Variants) {
  struct Case {
    RecordKey key;
    std::string text;
  };
  // Number 12 appears as field, layer, comment and snapshot id, and the word in the text tells
  // them apart. The style id holds a slash, which passes through unescaped.
  const Case cases[] = {
      {{RecordKey::Field{7, NodeField::ScrollPosition}}, "7/scrollPosition"},
      {{RecordKey::Field{12, NodeField::Fills}}, "12/fills"},
      {{RecordKey::Layer{12}}, "12/layer"},
      {{RecordKey::Doc{DocField::AnnotationCategories}}, "doc/annotationCategories"},
      {{RecordKey::Doc{DocField::CurrentPage}}, "doc/currentPage"},
      {{RecordKey::Entry{{EntryKey::Comment{12}}}}, "comment/12"},
      {{RecordKey::Entry{{EntryKey::Style{"S:1/x"}}}}, "style/S:1/x"},
      {{RecordKey::Entry{{EntryKey::Collection{"VariableCollectionId:1"}}}},
       "collection/VariableCollectionId:1"},
      {{RecordKey::Entry{{EntryKey::Variable{"VariableID:2"}}}}, "variable/VariableID:2"},
      {{RecordKey::Entry{{EntryKey::DevSnapshot{12}}}}, "devSnapshot/12"},
      {{RecordKey::Entry{{EntryKey::Image{"abc"}}}}, "image/abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.key.to_string(), c.text);
}

TEST(RecordKeyOrder, VariantThenPayload) {
  // Payloads pull against the variants: field id 9 still sorts before layer id 1, and style "zzz"
  // before comment 0.
  const RecordKey field_parent{RecordKey::Field{9, NodeField::Parent}};
  const RecordKey field_name{RecordKey::Field{9, NodeField::Name}};
  const RecordKey layer{RecordKey::Layer{1}};
  const RecordKey doc_name{RecordKey::Doc{DocField::Name}};
  const RecordKey style{RecordKey::Entry{{EntryKey::Style{"zzz"}}}};
  const RecordKey comment{RecordKey::Entry{{EntryKey::Comment{0}}}};
  EXPECT_LT(field_parent, field_name);
  EXPECT_LT(field_name, layer);
  EXPECT_LT(doc_name, style);
  EXPECT_LT(style, comment);
  EXPECT_LT(EntryKey{EntryKey::Style{"a"}}, EntryKey{EntryKey::Style{"ab"}});
  EXPECT_LT(EntryKey{EntryKey::Style{"Z"}}, EntryKey{EntryKey::Style{"a"}});
  EXPECT_LT(EntryKey{EntryKey::Style{"\x7f"}}, EntryKey{EntryKey::Style{"\xc3\xa9"}});  // bytes unsigned
}

TEST(RecordOpEquality, PropsInOrder) {
  const RecordOp::Create a{
      5, Value("k"), 1, "a0", {{NodeField::Name, Value("n")}, {NodeField::Visible, Value(false)}}};
  RecordOp::Create b = a;
  EXPECT_EQ(RecordOp{a}, RecordOp{b});
  // The same pairs in another order make a different operation, since the vector is compared by
  // position.
  std::swap(b.props[0], b.props[1]);
  EXPECT_NE(RecordOp{a}, RecordOp{b});
  // An integer 1 and a floating-point 1.0 are distinct JSON values here, so setting one or the
  // other isn't the same operation.
  const RecordOp int_width{RecordOp::Set{5, NodeField::Width, Value(1)}};
  const RecordOp float_width{RecordOp::Set{5, NodeField::Width, Value::f64_or_null(1.0)}};
  EXPECT_NE(int_width, float_width);
  const RecordOp remove_style{RecordOp::Remove{{EntryKey::Style{"1"}}}};
  const RecordOp remove_variable{RecordOp::Remove{{EntryKey::Variable{"1"}}}};
  EXPECT_NE(remove_style, remove_variable);
}

TEST(CollabErrorText, Variants) {
  EXPECT_EQ(CollabError{CollabError::NoSuchNode{12}}.to_string(), "no such node 12");
  EXPECT_EQ(CollabError{CollabError::Other{"plain"}}.to_string(), "plain");
  EXPECT_EQ(CollabError{CollabError::Encode{"e"}}.to_string(), "can't encode: e");
  EXPECT_EQ(CollabError{CollabError::Decode{"x"}}.to_string(), "can't decode: x");
  EXPECT_EQ(CollabError{CollabError::Protocol{"y"}}.to_string(), "protocol error: y");
}

TEST(FieldNames, TextNames) {
  EXPECT_EQ(node_field_name(NodeField::IsMask), "isMask");
  EXPECT_EQ(node_field_name(NodeField::ConstrainProportions), "constrainProportions");
  EXPECT_EQ(node_field_name(NodeField::DevResources), "devResources");
  EXPECT_EQ(doc_field_name(DocField::DocumentColors), "documentColors");
  EXPECT_EQ(doc_field_name(DocField::VariableOrder), "variableOrder");
}

TEST(QueryParam, Pairs) {
  EXPECT_EQ(query_param("host=a=b&token=x", "host"), "a=b");
  EXPECT_EQ(query_param("host=a=b&token=x", "token"), "x");
  EXPECT_EQ(query_param("host=a=b&token=x", "file"), std::nullopt);
  EXPECT_EQ(query_param("flag&token=x", "flag"), std::nullopt);
  EXPECT_EQ(query_param("a=1&a=2", "a"), "1");
  EXPECT_EQ(query_param("A=1", "a"), std::nullopt);
  // A name with nothing after `=` is found and empty, unlike a name that is absent.
  EXPECT_EQ(query_param("a=", "a"), "");
  EXPECT_EQ(query_param("", "a"), std::nullopt);
  EXPECT_EQ(query_param("x=%41", "x"), "%41");
}

TEST(ParseAccess, Words) {
  EXPECT_EQ(parse_access("  View \t"), Access::View);
  EXPECT_EQ(parse_access("EDIT"), Access::Edit);
  // The literal is split because a hex escape takes all hex digits that follow, and `e` and `d`
  // are hex digits.
  EXPECT_EQ(parse_access("\xe2\x80\x83"
                         "edit\xc2\xa0"),
            Access::Edit);  // Unicode spaces
  EXPECT_EQ(parse_access(""), std::nullopt);
  EXPECT_EQ(parse_access("editor"), std::nullopt);
  EXPECT_EQ(parse_access("\xc3\x89"
                         "dit"),
            std::nullopt);  // only ASCII letters fold
}

}  // namespace
}  // namespace sketvane::collab
