/*
 * Covers the key ordering, text and label helpers, then snapshots of tabs and the encoding of
 * change batches. The helper tests use tables or literal values; the batch tests pass in tiny
 * encoders, so the framing around the operations can be checked byte by byte without the real
 * operation format.
 */
#include "engine/support/support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "doc/tree/tree.hpp"
#include "doc/variables/style.hpp"
#include "engine/core/change_batch.hpp"
#include "engine/core/dispatch.hpp"

namespace sketvane::engine {
namespace {

using base::json::Object;
using base::json::Value;
using collab::DocField;
using collab::EntryKey;
using collab::RecordOp;

TEST(NodePropOrder, SizesFirstPositionLast) {
  std::vector<std::string> keys{"name", "rotation", "width", "x"};
  std::sort(keys.begin(), keys.end());  // the argument object's order
  // The sorted keys are name, rotation, width, x with ranks 1, 2, 0, 3, which gives width, name,
  // rotation, x. The sort is stable so that keys of equal rank would keep their alphabetical
  // order.
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return node_prop_order(a, b); });
  EXPECT_EQ(keys, (std::vector<std::string>{"width", "name", "rotation", "x"}));
}

TEST(SanitizeFileName, Table) {
  struct Case {
    std::string in;
    std::string out;
  };
  // The last row holds U+0085, a control character of two bytes in UTF-8, which must become a
  // single "_". The row with Café shows that other characters beyond ASCII pass through unchanged.
  const Case cases[] = {
      {"a/b:c", "a_b_c"},
      {"tab\there", "tab_here"},
      {"Café 東京", "Café 東京"},
      {"<x>|\"?*\\", "_x______"},
      {"del\x7f", "del_"},
      {"c1\xc2\x85", "c1_"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_file_name(c.in, kFileNameLimit), c.out) << c.in;
  std::string long_name;
  // 250 characters is above the limit of 200, and two bytes for each tell a cut by characters (400
  // bytes) from a cut by bytes (200).
  for (int i = 0; i < 250; ++i) long_name += "é";
  const std::string cut = sanitize_file_name(long_name, kFileNameLimit);
  EXPECT_EQ(cut.size(), 400u);  // 200 characters of two bytes
}

TEST(SnakeCaseKey, Table) {
  EXPECT_EQ(snake_case_key("lineHeight"), "line_height");
  EXPECT_EQ(snake_case_key("line_height"), "line_height");
  EXPECT_EQ(snake_case_key("ABC"), "_a_b_c");
}

TEST(CodeLinkOrder, ComponentThenLanguageMissingFirst) {
  Value react(Object{{"component", "Button"}, {"language", "react"}});
  Value css(Object{{"component", "Button"}, {"language", "css"}});
  Value none(Object{{"component", "Button"}});
  Value card(Object{{"component", "Card"}, {"language", "css"}});
  // A field that is not a text counts as the empty text; texts compare by
  // bytes, a prefix first.
  Value numbered(Object{{"component", 7}, {"language", "css"}});
  Value prefix(Object{{"component", "Butt"}, {"language", "zz"}});
  Value high(Object{{"component", "Button\xC3\xA9"}});
  // The number 7 counts as an empty component and leads. "Butt" precedes "Button", whatever its
  // language. Among the "Button" links the missing language comes before css and react. The one
  // with extra bytes after "Button" follows them, and "Card" is last.
  std::vector<Value> links{card, high, react, none, css, numbered, prefix};
  std::stable_sort(links.begin(), links.end(), code_link_order);
  EXPECT_EQ(links, (std::vector<Value>{numbered, prefix, none, css, react, high, card}));
}

TEST(BranchLayerLabel, MainThenBranchThenBaseThenTheId) {
  auto document_with = [](std::string_view name) {
    doc::Document d("D");
    auto id = doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Rectangle), name, 0, 0, 1, 1);
    // The label checks look up id 2 in every document, so the new layer must really have received
    // that id.
    EXPECT_EQ(id.value_or(0), 2u);
    return d;
  };
  const doc::Document main = document_with("on main");
  const doc::Document branch = document_with("on branch");
  const doc::Document base = document_with("in base");
  const doc::Document empty("E");
  EXPECT_EQ(branch_layer_label(main, branch, base, 2), "on main");
  EXPECT_EQ(branch_layer_label(empty, branch, base, 2), "on branch");
  EXPECT_EQ(branch_layer_label(empty, empty, base, 2), "in base");
  EXPECT_EQ(branch_layer_label(empty, empty, empty, 2), "2");
  // Id 1 is the page the document starts with, so pages are labelled through the same lookup as
  // layers.
  EXPECT_EQ(branch_layer_label(main, branch, base, 1), "Page 1");
}

TEST(SnapshotTabs, NoTabsNoSnapshots) { EXPECT_TRUE(snapshot_tabs({}).empty()); }

// ---- change batches

TEST(EncodeChangeBatch, LeadingByteCountThenEachOperation) {
  // Writes one byte per operation, 0xA0 plus the index of its variant alternative, so the expected
  // bytes show which operation was encoded and in what order.
  const RecordOpEncoder one_byte = [](const RecordOp& op,
                                      std::vector<std::uint8_t>& out) -> std::expected<void, std::string> {
    out.push_back(static_cast<std::uint8_t>(0xA0 + op.value.index()));
    return {};
  };
  EXPECT_EQ(encode_change_batch({}, one_byte).value(), (std::vector<std::uint8_t>{1, 0}));
  // With no operations the encoder isn't needed, so even an empty one succeeds; with operations it
  // is an error, as the last check shows.
  EXPECT_EQ(encode_change_batch({}, {}).value(), (std::vector<std::uint8_t>{1, 0}));

  const std::vector<RecordOp> ops{{RecordOp::Delete{2}}, {RecordOp::SetDoc{DocField::Name, Value("n")}}};
  EXPECT_EQ(encode_change_batch(ops, one_byte).value(), (std::vector<std::uint8_t>{1, 2, 0xA2, 0xA3}));

  // The count is a variable-length integer.
  const std::vector<RecordOp> many(300, RecordOp{RecordOp::Delete{1}});
  // 300 doesn't fit in seven bits. Its low seven bits, 0x2C, get the continuation bit and become
  // 0xAC, and the rest, 300 >> 7, is 2. With the leading byte that makes 3 bytes ahead of the 300
  // operations.
  auto bytes = encode_change_batch(many, one_byte).value();
  ASSERT_EQ(bytes.size(), 3u + 300u);
  EXPECT_EQ(bytes[1], 0xAC);
  EXPECT_EQ(bytes[2], 0x02);

  // An encoder's own message must reach the caller behind the "can't encode: " prefix.
  const RecordOpEncoder failing = [](const RecordOp&,
                                     std::vector<std::uint8_t>&) -> std::expected<void, std::string> {
    return std::unexpected("value too deep");
  };
  EXPECT_EQ(encode_change_batch(ops, failing).error().to_string(), "can't encode: value too deep");
  EXPECT_EQ(encode_change_batch(ops, {}).error().to_string(),
            "can't encode: the live-session wire format is not available");
}

}  // namespace
}  // namespace sketvane::engine
