/*
 * Checks the snapshot forms by reading the same JSON through three routes, a Value, a Content and
 * plain text, and by writing it back as text and as a Value. Single snapshots come first, then
 * their layers, then the map by layer id, and last random maps that must come back unchanged.
 * Error messages are compared as well, since the three routes do not word each failure alike.
 */
#include "doc/values/dev_snapshot_json.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "doc/json_form_test_support.hpp"

namespace sketvane::doc {
namespace {

using namespace sketvane::doc::form_test;
namespace j = base::json;

using Snapshots = std::map<NodeId, std::shared_ptr<const DevSnapshot>>;

std::shared_ptr<const DevSnapshot> empty_snapshot() { return std::make_shared<const DevSnapshot>(); }

// One bad input and the message expected from each route. An empty `text_error` or `content_error`
// means that route gives the same message as `error`.
struct ErrorCase {
  std::string_view input;
  std::string error;
  std::string text_error = {};
  std::string content_error = {};
};

TEST(DevSnapshotJson, EmptySnapshotReadsAndWrites) {
  // The second input shows that an unknown key is skipped, and the third is the array form, whose
  // single element is the `nodes` list.
  for (std::string_view in : {R"({"nodes":[]})", R"({"other":1,"nodes":[]})", "[[]]"}) {
    for (Via via : {Via::Value, Via::Content, Via::Text}) {
      auto r = read_via<DevSnapshot>(via, in);
      ASSERT_TRUE(r.has_value()) << in << ": " << r.error().to_string();
      EXPECT_TRUE(r->nodes.empty()) << in;
    }
  }
  EXPECT_EQ(file_text(DevSnapshot{}), R"({"nodes":[]})");
  EXPECT_EQ(value_text(DevSnapshot{}), R"({"nodes":[]})");
}

TEST(DevSnapshotJson, Errors) {
  // Key names are case sensitive: `Nodes` counts as unknown, so `nodes` is reported missing.
  // `[[],[]]` holds one element too many, and there each route has its own wording.
  const std::vector<ErrorCase> cases = {
      {"{}", "missing field `nodes`"},
      {R"({"Nodes":[]})", "missing field `nodes`"},
      {"[]", "invalid length 0, expected struct DevSnapshot with 1 element"},
      {"[[],[]]", "invalid length 2, expected fewer elements in array", "trailing characters",
       "invalid length 2, expected 1 element in sequence"},
      {R"({"nodes":{}})", "invalid type: map, expected a sequence"},
      {R"({"nodes":null})", "invalid type: null, expected a sequence"},
      {R"("snap")", "invalid type: string \"snap\", expected struct DevSnapshot"},
      // A layer is an object; nothing else stands for one.
      {R"({"nodes":[1]})", "invalid type: integer `1`, expected struct Node"},
      {R"([[[]]])", "invalid type: sequence, expected struct Node"},
  };
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(read_error<DevSnapshot>(Via::Value, c.input), c.error) << c.input;
    EXPECT_EQ(read_error<DevSnapshot>(Via::Content, c.input), c.content_error.empty() ? c.error : c.content_error)
        << c.input;
    // The text reader adds a line and column after the message, so only the start is compared
    // here.
    const std::string text = read_error<DevSnapshot>(Via::Text, c.input);
    EXPECT_TRUE(text.starts_with(c.text_error.empty() ? c.error : c.text_error)) << c.input << ": " << text;
  }
  // Column 19 is the closing quote of the second `nodes` key: the first key and its empty array
  // take columns 2 to 11, the comma is 12, and the repeated key spans 13 to 19.
  EXPECT_EQ(read_error<DevSnapshot>(Via::Text, R"({"nodes":[],"nodes":[]})"),
            "duplicate field `nodes` at line 1 column 19");
}

// A snapshot's layers go through the layer record's form: each element is
// read into its own shared record, errors come back with the element's
// position, and a missing record is refused when writing.
TEST(DevSnapshotJson, LayersUseTheLayerForm) {
  // The second layer names the first as its parent through id 7. Sizes mix integers and fractions
  // so that number reading and writing are both covered.
  const std::string two = R"({"nodes":[{"id":7,"name":"F","type":"frame","width":10,"height":20},)"
                          R"({"id":8,"name":"T","type":"rectangle","parent":7,"width":1.5,"height":2.0}]})";
  for (Via via : {Via::Value, Via::Content, Via::Text}) {
    auto r = read_via<DevSnapshot>(via, two);
    ASSERT_TRUE(r.has_value()) << r.error().to_string();
    ASSERT_EQ(r->nodes.size(), 2u);
    EXPECT_EQ(r->nodes[0]->id, 7u);
    EXPECT_TRUE(r->nodes[0]->is(NodeType::Frame));
    EXPECT_EQ(r->nodes[1]->parent, std::optional<NodeId>(7));
    EXPECT_EQ(r->nodes[1]->width, 1.5);
    // The expected message is 20 characters long; cutting there drops the position that the text
    // reader appends.
    EXPECT_EQ(read_error<DevSnapshot>(via, R"({"nodes":[{"id":1,"type":"frame"}]})").substr(0, 20),
              "missing field `name`");
  }
  // Column 18 is the brace closing the first layer, where its missing name is noticed. The empty
  // second layer is also incomplete but is never reached, as the list read stops at the first
  // failure.
  EXPECT_EQ(read_error<DevSnapshot>(Via::Text, R"({"nodes":[{"id":1}, {}]})"),
            "missing field `name` at line 1 column 18");

  auto read = read_via<DevSnapshot>(Via::Text, two);
  ASSERT_TRUE(read.has_value());
  // Numbers read as integers are written as floating point, so 10 becomes 10.0, and a layer
  // without a parent gets no `parent` key.
  EXPECT_EQ(file_text(*read),
            R"({"nodes":[{"id":7,"name":"F","type":"frame","width":10.0,"height":20.0},)"
            R"({"id":8,"name":"T","type":"rectangle","parent":7,"width":1.5,"height":2.0}]})");
  auto value = j::to_value(*read);
  ASSERT_TRUE(value.has_value());
  auto back = j::from_value<DevSnapshot>(*value);
  ASSERT_TRUE(back.has_value());
  ASSERT_EQ(back->nodes.size(), 2u);
  // The records are compared, not the pointers: every read allocates new ones, so equal layers
  // still have different addresses.
  EXPECT_EQ(*back->nodes[0], *read->nodes[0]);
  EXPECT_EQ(*back->nodes[1], *read->nodes[1]);

  DevSnapshot null_layer;
  // A null pointer can sit in the list, so both writers have to turn it into an error.
  null_layer.nodes.push_back(nullptr);
  EXPECT_EQ(j::to_value(null_layer).error().message, kNullSnapshotNode);
  EXPECT_EQ(j::to_text(null_layer).error().message, kNullSnapshotNode);
}

// The document's map: ids as decimal keys, ascending by number in the file;
// a repeated id keeps the later snapshot; a null entry is never written.
TEST(DevSnapshotJson, DocumentMap) {
  // The ids are given out of order on purpose. The file must list 3 before 12, whereas sorting the
  // keys as strings would put "12" first.
  const Snapshots two{{12, empty_snapshot()}, {3, empty_snapshot()}};
  EXPECT_EQ(file_text(two), R"({"3":{"nodes":[]},"12":{"nodes":[]}})");
  for (Via via : {Via::Value, Via::Content, Via::Text}) {
    auto r = read_via<Snapshots>(via, R"({"12":{"nodes":[]},"3":[[]]})");
    ASSERT_TRUE(r.has_value()) << r.error().to_string();
    ASSERT_EQ(r->size(), 2u);
    EXPECT_TRUE(r->contains(3) && r->contains(12) && r->at(3) && r->at(12));
    // Two entries under one id leave one snapshot.
    auto twice = read_via<Snapshots>(via, R"({"5":{"nodes":[]},"5":[[]]})");
    ASSERT_TRUE(twice.has_value()) << twice.error().to_string();
    EXPECT_EQ(twice->size(), 1u);
    EXPECT_EQ(read_error<Snapshots>(via, R"({"5":{"nodes":[]},"x":{"nodes":[]}})").substr(0, 52),
              "invalid value: expected key to be a number in quotes");
    EXPECT_EQ(read_error<Snapshots>(via, R"({"5":{}})").substr(0, 21), "missing field `nodes`");
  }
  EXPECT_EQ(file_text(Snapshots{}), "{}");
  EXPECT_EQ(j::to_value(Snapshots{{1, nullptr}}).error().message, kNullSnapshot);
  EXPECT_EQ(j::to_text(Snapshots{{1, nullptr}}).error().message, kNullSnapshot);
}

TEST(DevSnapshotJson, RandomMapsSurviveBothForms) {
  Rand r(4203);
  for (int i = 0; i < 200; ++i) {
    Snapshots map;
    // Two equal random ids would simply share one entry, so the checks below compare with the
    // map's real size and not with the number of draws.
    for (int n = r.below(6); n > 0; --n) map[r.u64()] = empty_snapshot();
    // A failed ASSERT inside this lambda leaves only the lambda, so the remaining forms of the
    // same map are still checked.
    auto check = [&](const std::expected<Snapshots, j::Error>& back, const std::string& form) {
      ASSERT_TRUE(back.has_value()) << back.error().to_string() << "\n" << form;
      ASSERT_EQ(back->size(), map.size()) << form;
      // With the sizes already equal, finding each id that came back in the original map proves
      // that both hold the same ids.
      for (const auto& [id, snap] : *back) {
        EXPECT_TRUE(map.contains(id) && snap && snap->nodes.empty()) << form;
      }
    };
    auto value = j::to_value(map);
    ASSERT_TRUE(value.has_value());
    check(j::from_value<Snapshots>(*value), j::to_string(*value));
    check(j::from_content<Snapshots>(j::Content::from_value(*value)), j::to_string(*value));
    auto text = j::to_text(map);
    ASSERT_TRUE(text.has_value());
    check(j::from_text<Snapshots>(*text), *text);
  }
}

}  // namespace
}  // namespace sketvane::doc
