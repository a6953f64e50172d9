/*
 * Checks that a document survives its JSON form and that bad text is refused with an exact
 * message. Most checks go through expect_round_trip, which writes a document compact and pretty,
 * reads each text back, compares the contents and writes again. Its inputs come from
 * full_document, from the seeded generator and from small hand-built documents. Three ways of
 * reading are held against each other: the whole text at once, node by node, and node by node from
 * text arriving in pieces. The helpers report a failed step as a test failure and hand back an
 * empty value, so a test can run on to its remaining checks.
 */
#include "doc/tree/document_json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/parts.hpp"
#include "base/json/reader.hpp"
#include "base/json/typed_codec.hpp"
#include "doc/json_form_test_support.hpp"
#include "doc/paint/color_json.hpp"
#include "doc/prototype/prototype_json.hpp"
#include "doc/tree/document_generator.hpp"
#include "doc/tree/document_test_fixture.hpp"
#include "doc/tree/node_json.hpp"
#include "doc/tree/normalize.hpp"
#include "doc/values/comment_json.hpp"
#include "doc/values/dev_json.hpp"
#include "doc/variables/style_json.hpp"
#include "doc/variables/variable_json.hpp"

namespace sketvane::doc {
namespace {

namespace j = base::json;

// ---- helpers

template <class T>
T parsed(std::string_view text) {
  // A refusal is a non-fatal failure followed by a default T, so T must be default-constructible,
  // and a typo in a test's literal shows up as its text and error rather than as a crash.
  auto r = j::from_text<T>(text);
  EXPECT_TRUE(r.has_value()) << text << ": " << (r ? "" : r.error().to_string());
  return r ? std::move(*r) : T{};
}

Document read_ok(std::string_view text) {
  auto r = deserialize_document(text);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().to_string());
  return r ? std::move(*r) : Document{};
}

std::string write_ok(const Document& doc) {
  auto r = serialize_document(doc);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().to_string());
  return r ? *r : std::string();
}

// The message of a read that should fail (without its position), or "ok".
std::string read_error(std::string_view text) {
  // Only the message is kept, so the expected strings in the tables need not change when a
  // position does. "ok" stands for success, which makes an unexpected success show up as an
  // ordinary string mismatch.
  auto r = deserialize_document(text);
  return r ? std::string("ok") : r.error().message;
}

// Every field the document text carries; nodes and snapshots by content.
void expect_same_document(const Document& a, const Document& b) {
  // These plain fields use EXPECT so that one run lists every field that differs. The ASSERTs
  // further down guard a lookup or an index that would be invalid after a mismatch.
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.pages, b.pages);
  EXPECT_EQ(a.next_id, b.next_id);
  EXPECT_EQ(a.styles, b.styles);
  EXPECT_EQ(a.variables, b.variables);
  EXPECT_EQ(a.current_page, b.current_page);
  EXPECT_EQ(a.document_colors, b.document_colors);
  EXPECT_EQ(a.comments, b.comments);
  // Dereferenced on both sides so that the contents are compared, not the handles that hold them.
  EXPECT_EQ(*a.libraries, *b.libraries);
  EXPECT_EQ(a.color_profile, b.color_profile);
  EXPECT_EQ(a.image_presets, b.image_presets);
  EXPECT_EQ(a.annotation_categories, b.annotation_categories);
  // Equal sizes here, together with finding each id of a in b below, prove that both hold the same
  // set of ids; the loop alone would miss extra layers in b.
  ASSERT_EQ(a.nodes().size(), b.nodes().size());
  for (const auto& [id, ref] : a.nodes()) {
    const Node* other = b.node(id);
    ASSERT_NE(other, nullptr) << id;
    // Compared inside EXPECT_TRUE so that a failure prints both layers through value_text.
    EXPECT_TRUE(*ref == *other) << "layer " << id << "\n"
                                << form_test::value_text(*ref) << "\n"
                                << form_test::value_text(*other);
  }
  ASSERT_EQ(a.dev_snapshots.size(), b.dev_snapshots.size());
  for (const auto& [id, snapshot] : a.dev_snapshots) {
    auto it = b.dev_snapshots.find(id);
    ASSERT_NE(it, b.dev_snapshots.end()) << id;
    // The sizes must match before the index loop, since it reads b's list with a's indices. Order
    // counts: layer i of one snapshot is compared with layer i of the other.
    ASSERT_EQ(snapshot->nodes.size(), it->second->nodes.size());
    for (std::size_t i = 0; i < snapshot->nodes.size(); ++i) {
      EXPECT_TRUE(*snapshot->nodes[i] == *it->second->nodes[i]) << "snapshot " << id << " layer " << i;
    }
  }
}

// Written compact and pretty, each text reads back as the same document and
// is written again identically.
void expect_round_trip(const Document& doc) {
  // Each ASSERT here leaves only this helper, not the test that called it, so callers that loop
  // must look at HasFailure themselves.
  auto compact = serialize_document(doc);
  ASSERT_TRUE(compact.has_value()) << compact.error().to_string();
  auto pretty = serialize_document_pretty(doc);
  ASSERT_TRUE(pretty.has_value()) << pretty.error().to_string();
  for (const std::string* text : {&*compact, &*pretty}) {
    auto back = deserialize_document(*text);
    ASSERT_TRUE(back.has_value()) << back.error().to_string();
    expect_same_document(doc, *back);
    // Both layouts are held to the compact text, so reading the pretty form and writing it compact
    // must give the very bytes that came from the original document.
    EXPECT_EQ(serialize_document(*back), *compact);
  }
  // The in-memory value form agrees.
  auto value = j::to_value(doc);
  // This path goes from document to value and back with no text between, so it can fail on its own
  // when the typed conversion and the text reader disagree.
  ASSERT_TRUE(value.has_value()) << value.error().to_string();
  auto from_value = j::from_value<Document>(*value);
  ASSERT_TRUE(from_value.has_value()) << from_value.error().to_string();
  expect_same_document(doc, *from_value);
}

// The four keys a record can't do without. Several tests cut off the closing brace and append
// members, so the text must go on ending in a single "}".
constexpr std::string_view kMinimal = R"({"name":"D","pages":[],"nodes":{},"next_id":1})";

// A value nested `levels` arrays deep around the number 1.
j::Value nested_arrays(int levels) {
  // Wraps from the inside out: 0 levels gives the bare number 1, and 3 levels gives [[[1]]]. The
  // number itself adds no level, which the depth sums in the tests rely on.
  j::Value v(std::uint64_t{1});
  for (int i = 0; i < levels; ++i) v = j::Value(j::Array{std::move(v)});
  return v;
}

// A document holding every kind of layer and every kind of record.
Document full_document() {
  // The page and the frame are made first and the rest afterwards, since the records below name
  // them by literal id: page 1 in the comment and layer 2 as the navigation target. Adding a layer
  // ahead of them would shift those ids.
  testing::TestDoc t;
  Document& doc = t.doc;
  // The quotes need escaping on writing, and the last three bytes are one UTF-8 character, so the
  // name tests both escapes and multi-byte text.
  doc.name = "Everything \"quoted\" \xE6\x97\xA5";
  // The page: background, a flow, prototype settings and two guides.
  {
    Node& page = t.edit(t.page);
    auto* kind = page.as<NodeKind::Page>();
    kind->background = Color{0.1f, 0.2f, 0.3f, 1};
    // A page keeps its guides in its kind's block, while the frame below keeps them in its rare
    // part. Both are filled so that each place is written and read.
    kind->guides = {Guide{true, 10.5}, Guide{false, -3}};
    kind->prototype.device = "iPhone 14";
  }
  const NodeId frame = t.add(NodeType::Frame, t.page, 0, 0, 400, 300, "Frame");
  // The flow points at the frame, so it can be set only once the frame has an id.
  t.edit(t.page).as<NodeKind::Page>()->flows = {Flow{"Onboarding", frame, "first run"}};
  {
    Node& f = t.edit(frame);
    f.rare_mut().guides = {Guide{false, 4}};
    f.rare_mut().interactions = {parsed<Interaction>(
        R"({"trigger":{"type":"onClick"},"actions":[{"type":"navigate","dest":2}],"duration_ms":120})")};
  }
  // Runs over the enum's numeric range, so a kind added below kNodeTypeCount gets a layer here
  // without further edits. Page and Frame are skipped because they exist already. A Section goes
  // straight under the page and every other kind under the frame.
  for (int type = 0; type < kNodeTypeCount; ++type) {
    const auto nt = static_cast<NodeType>(type);
    if (nt == NodeType::Page || nt == NodeType::Frame) continue;
    const NodeId parent = nt == NodeType::Section ? t.page : frame;
    const NodeId id = t.add(nt, parent, type, type, 10 + type, 20, std::string(node_type_name(nt)));
    Node& n = t.edit(id);
    // Each as() result is tested as a pointer, so a layer enters only the branch of its own kind.
    // A kind without a branch keeps the values it was added with.
    if (auto* k = n.as<NodeKind::Section>()) k->contents_hidden = true;
    if (auto* k = n.as<NodeKind::Ellipse>()) k->sweep = 3.0;
    if (auto* k = n.as<NodeKind::Star>()) k->inner_ratio = 0.4;
    if (auto* k = n.as<NodeKind::Text>()) k->characters = "Hello";
    if (auto* k = n.as<NodeKind::BooleanOp>()) k->op = BoolOp::Exclude;
    if (auto* k = n.as<NodeKind::Component>()) {
      k->description = "A button";
      // Text, variant, swap and slot properties side by side, so that each alternative's own JSON
      // shape takes part in the round trip.
      k->props.emplace("Label", TextProp{"OK"});
      k->props.emplace("Size", VariantProp{{"S", "L"}, "L"});
      k->props.emplace("Icon", InstanceSwapProp{7, {8, 9}});
      k->props.emplace("Slot", SlotProp{});
    }
    if (auto* k = n.as<NodeKind::ComponentSet>()) k->description = "Set";
    if (auto* k = n.as<NodeKind::Instance>()) {
      k->component = 3;
      // Instance properties are raw JSON values. The null one must come back as a property that is
      // present and holds null, not as a missing property.
      k->props.emplace("Label", j::Value("Go"));
      k->props.emplace("Deep", nested_arrays(3));
      k->props.emplace("None", j::Value());
    }
  }
  doc.styles = {parsed<Style>(R"({"id":"S1","name":"Red","description":"","type":"paint","paints":[]})")};
  doc.variables = parsed<Variables>(
      R"({"collections":[{"id":"C1","name":"Theme","modes":[{"id":"M1","name":"Light"}],"default_mode":"M1"}],)"
      R"("variables":[{"id":"V1","name":"gap","collection":"C1","resolvedType":"number",)"
      R"("values":{"M1":{"type":"number","value":8.0}}}]})");
  doc.document_colors = {Color{1, 0, 0, 1}, Color{0, 0, 0, 0.5f}};
  doc.comments = {
      parsed<Comment>(R"({"id":4,"page":1,"x":3.5,"y":-2.0,"author":"Ann","text":"hi","created":100})")};
  // The libraries are read through a handle and changed only through make_mut. Setting the store
  // makes them non-empty, which is what gets the key written at all.
  doc.libraries.make_mut().store = 1;
  doc.color_profile = ColorProfile::DisplayP3;
  doc.image_presets = {ImagePreset{"Warm", ImageFilters{0, 0, 0, 0.5f}}};
  doc.annotation_categories = std::vector<AnnotationCategory>{{"a", "Spacing", Color{0, 1, 0, 1}}};
  auto snapshot = std::make_shared<DevSnapshot>();
  // The frame's direct children are collected first and the frame is then put at the front, so the
  // list runs frame, child, child and so on. The Section is not among them, as it hangs under the
  // page.
  for (NodeId id : doc.node(frame)->children) snapshot->nodes.push_back(doc.node_ref(id)->shared());
  snapshot->nodes.insert(snapshot->nodes.begin(), doc.node_ref(frame)->shared());
  doc.dev_snapshots.emplace(frame, std::move(snapshot));
  doc.take_changed();
  // doc is a reference into the local t, so a plain return would copy the document; the move hands
  // its contents out before t goes away.
  return std::move(doc);
}

// ---- tests

TEST(DocumentJson, RequiredKeysAloneGiveEveryDefault) {
  const Document doc = read_ok(kMinimal);
  EXPECT_EQ(doc.name, "D");
  EXPECT_TRUE(doc.pages.empty());
  EXPECT_EQ(doc.nodes().size(), 0u);
  EXPECT_EQ(doc.next_id, 1u);
  EXPECT_TRUE(doc.styles.empty());
  EXPECT_EQ(doc.variables, Variables{});
  EXPECT_FALSE(doc.current_page.has_value());
  EXPECT_TRUE(doc.document_colors.empty());
  EXPECT_TRUE(doc.comments.empty());
  EXPECT_TRUE(doc.libraries->is_empty());
  EXPECT_EQ(doc.color_profile, ColorProfile::Srgb);
  EXPECT_TRUE(doc.image_presets.empty());
  EXPECT_FALSE(doc.annotation_categories.has_value());
  EXPECT_TRUE(doc.dev_snapshots.empty());
  // These last three fields have no key in the text written below, so they can only start empty
  // after a read.
  EXPECT_EQ(doc.id_client, 0u);
  EXPECT_TRUE(doc.images.empty());
  EXPECT_TRUE(doc.changed.empty());
  // Written back: the required keys and the five always written.
  EXPECT_EQ(write_ok(doc), R"({"name":"D","pages":[],"nodes":{},"next_id":1,"styles":[],)"
                           R"("variables":{"collections":[],"variables":[]},"current_page":null,)"
                           R"("document_colors":[],"comments":[]})");
}

// Keys written only when they hold something, and what reads as nothing.
TEST(DocumentJson, KeysLeftOutAtTheirDefaults) {
  // The minimal record without its closing brace, so that each case can add members and close the
  // object itself.
  const std::string base(kMinimal.substr(0, kMinimal.size() - 1));
  const std::string tail =
      R"(,"styles":[],"variables":{"collections":[],"variables":[]},"current_page":null,)"
      R"("document_colors":[],"comments":[])";
  struct Case {
    std::string_view extra;    // members added to the minimal record
    std::string_view written;  // members written after the five always written
  };
  // Each text is read and written again. The snapshot case gives "10" before "9" and must come out
  // in numeric order, with the positional form [[]] turned into an object with an empty node list.
  // "Name" counts as an unknown key because keys match by exact case.
  const std::vector<Case> cases = {
      {R"(,"current_page":null)", ""},
      {R"(,"annotation_categories":null)", ""},
      {R"(,"annotation_categories":[])", R"(,"annotation_categories":[])"},
      {R"(,"libraries":{"enabled":[],"store":null,"components":[],"styles":[]})", ""},
      {R"(,"libraries":{"store":5})", R"(,"libraries":{"enabled":[],"store":5,"components":[],"styles":[]})"},
      {R"(,"color_profile":"srgb")", ""},
      {R"(,"color_profile":"displayP3")", R"(,"color_profile":"displayP3")"},
      {R"(,"image_presets":[])", ""},
      {R"(,"dev_snapshots":{})", ""},
      {R"(,"dev_snapshots":{"10":{"nodes":[]},"9":[[]]})",
       R"(,"dev_snapshots":{"9":{"nodes":[]},"10":{"nodes":[]}})"},
      // The envelope and unknown keys are skipped wherever they stand.
      {R"(,"format":"sketvane","version":3,"imageIndex":{"a":[1,{}]},"Name":"x")", ""},
  };
  for (const Case& c : cases) {
    const Document doc = read_ok(base + std::string(c.extra) + "}");
    EXPECT_EQ(write_ok(doc), base + tail + std::string(c.written) + "}") << c.extra;
  }
  // An empty list is a choice of its own and differs from null or a missing key:
  // annotation_categories_or_default must return the zero entries stored here rather than fall
  // back to its default.
  const Document own_empty = read_ok(base + R"(,"annotation_categories":[]})");
  ASSERT_TRUE(own_empty.annotation_categories.has_value());
  EXPECT_TRUE(own_empty.annotation_categories->empty());
  EXPECT_EQ(annotation_categories_or_default(own_empty).size(), 0u);
  // Page 7 is not in the empty page list, yet the read succeeds: the number is taken as it stands.
  EXPECT_EQ(read_ok(base + R"(,"current_page":7})").current_page, NodeId{7});
}

TEST(DocumentJson, RefusedRecords) {
  const std::string base(kMinimal.substr(0, kMinimal.size() - 1));
  struct Case {
    std::string input;
    std::string error;
  };
  // With several keys missing, only the first is named, in the order name, pages, nodes, next_id,
  // whatever the order in the text: "{}" reports `name`. 18446744073709551616 is 2^64, one more
  // than u64 holds, so it is read as a floating point number and refused as the wrong type.
  // "missing field `filters`" and the second `name` under id 1 come from nested records, not from
  // the document.
  const std::vector<Case> cases = {
      {"", "EOF while parsing a value"},
      {"{}", "missing field `name`"},
      {R"({"next_id":1,"nodes":{},"pages":[]})", "missing field `name`"},
      {R"({"name":"D","next_id":1,"nodes":{}})", "missing field `pages`"},
      {R"({"name":"D","pages":[],"next_id":1})", "missing field `nodes`"},
      {R"({"name":"D","pages":[],"nodes":{}})", "missing field `next_id`"},
      {R"({"Name":"D","pages":[],"nodes":{},"next_id":1})", "missing field `name`"},
      {base + R"(,"name":"E"})", "duplicate field `name`"},
      {base + R"(,"current_page":null,"current_page":null})", "duplicate field `current_page`"},
      {R"({"name":"D","pages":[-1],"nodes":{},"next_id":1})", "invalid value: integer `-1`, expected u64"},
      {R"({"name":"D","pages":[1.5],"nodes":{},"next_id":1})",
       "invalid type: floating point `1.5`, expected u64"},
      {R"({"name":"D","pages":[],"nodes":{},"next_id":18446744073709551616})",
       "invalid type: floating point `1.8446744073709552e+19`, expected u64"},
      {R"({"name":"D","pages":[],"nodes":{"a":{}},"next_id":1})",
       "invalid value: expected key to be a number in quotes"},
      {R"({"name":"D","pages":[],"nodes":{"":{}},"next_id":1})",
       "invalid value: expected key to be a number in quotes"},
      {R"({"name":"D","pages":[],"nodes":{"-1":{}},"next_id":1})",
       "invalid value: integer `-1`, expected u64"},
      {R"({"name":"D","pages":[],"nodes":[],"next_id":1})", "invalid type: sequence, expected a map"},
      {R"({"name":"D","pages":[],"nodes":{"1":[]},"next_id":1})",
       "invalid type: sequence, expected struct Node"},
      {R"({"name":"D","pages":[],"nodes":{"1":{"id":1}},"next_id":1})", "missing field `name`"},
      {base + R"(,"dev_snapshots":{"x":{"nodes":[]}}})",
       "invalid value: expected key to be a number in quotes"},
      {base + R"(,"color_profile":"DisplayP3"})",
       "unknown variant `DisplayP3`, expected `srgb` or `displayP3`"},
      {base + R"(,"libraries":null})", "invalid type: null, expected struct Libraries"},
      {base + R"(,"image_presets":[{"name":"Warm"}]})", "missing field `filters`"},
      {R"(["D",[],{}])", "invalid length 3, expected struct Document with 14 elements"},
      {"null", "invalid type: null, expected struct Document"},
      {R"("D")", "invalid type: string \"D\", expected struct Document"},
      {std::string(kMinimal) + "x", "trailing characters"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_error(c.input), c.error) << c.input;
  // Positions come with the message.
  auto r = deserialize_document(R"({"name":"D","pages":[],"nodes":{"a":{}},"next_id":1})");
  // read_error drops the position, so the table above could not notice its loss; this one refusal
  // checks that it is there.
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().has_position());
}

TEST(DocumentJson, ArrayForm) {
  // In array form the fields go by position: name, pages, nodes, next_id. These four are enough,
  // and the ten after them take their defaults.
  const Document doc = read_ok(R"(["D",[],{},4])");
  EXPECT_EQ(doc.name, "D");
  EXPECT_EQ(doc.next_id, 4u);
  EXPECT_FALSE(doc.current_page.has_value());
  // All fourteen positions are filled. The color [1,0,0] is itself positional and gets an alpha of
  // 1, and the empty list in thirteenth place counts as set, unlike null.
  const Document full = read_ok(R"(["D",[],{},4,[],{},null,[[1,0,0]],[],{"store":2},"displayP3",[],[],{}])");
  EXPECT_EQ(full.document_colors, (std::vector<Color>{Color{1, 0, 0, 1}}));
  EXPECT_EQ(full.libraries->store, NodeId{2});
  EXPECT_EQ(full.color_profile, ColorProfile::DisplayP3);
  ASSERT_TRUE(full.annotation_categories.has_value());
  // Fifteen elements are one too many. The text reader stops after the fourteenth and finds more
  // text; the value reader below has no text to point at, so only its refusal is checked.
  EXPECT_EQ(read_error(R"(["D",[],{},4,[],{},null,[],[],{},"srgb",[],null,{},1])"), "trailing characters");
  auto value = j::parse(R"(["D",[],{},4,[],{},null,[],[],{},"srgb",[],null,{},1])");
  ASSERT_TRUE(value.has_value());
  EXPECT_FALSE(j::from_value<Document>(*value).has_value());
}

TEST(DocumentJson, NodeMapByNumericId) {
  // The ids stand in the order 10, 9, 5, so that neither keeping the input order nor sorting the
  // keys as strings, which puts "10" first, would pass the checks below.
  const std::string text =
      R"({"name":"D","pages":[],"nodes":{"10":{"id":10,"name":"B","type":"frame","width":1.0,"height":1.0},)"
      R"("9":{"id":9,"name":"A","type":"frame","width":1.0,"height":1.0},)"
      R"("5":{"id":6,"name":"C","type":"rectangle","width":2.0,"height":3.0}},"next_id":11})";
  const Document doc = read_ok(text);
  ASSERT_EQ(doc.nodes().size(), 3u);
  // Stored under its member name, whatever its own id says.
  ASSERT_NE(doc.node(5), nullptr);
  // The member name "5" decides where the layer is stored, and its own id of 6 is kept unchanged,
  // so a lookup by 6 finds nothing.
  EXPECT_EQ(doc.node(5)->id, 6u);
  EXPECT_EQ(doc.node(6), nullptr);
  const std::string written = write_ok(doc);
  const std::size_t five = written.find(R"("5":{)");
  const std::size_t nine = written.find(R"("9":{)");
  const std::size_t ten = written.find(R"("10":{)");
  ASSERT_NE(five, std::string::npos);
  ASSERT_NE(nine, std::string::npos);
  ASSERT_NE(ten, std::string::npos);
  EXPECT_LT(five, nine);
  EXPECT_LT(nine, ten);
  // A repeated id keeps the later layer.
  const Document twice = read_ok(
      R"({"name":"D","pages":[],"nodes":{"1":{"id":1,"name":"A","type":"frame","width":1.0,"height":1.0},)"
      R"("1":{"id":1,"name":"B","type":"frame","width":1.0,"height":1.0}},"next_id":2})");
  ASSERT_NE(twice.node(1), nullptr);
  EXPECT_EQ(twice.node(1)->name, "B");
  // Ids over the whole unsigned range, digit for digit.
  const Document big =
      read_ok(R"({"name":"D","pages":[18446744073709551615],"nodes":{"18446744073709551615":)"
              R"({"id":18446744073709551615,"name":"P","type":"page","width":0.0,"height":0.0}},)"
              R"("next_id":18446744073709551615})");
  EXPECT_NE(write_ok(big).find(R"("nodes":{"18446744073709551615":{"id":18446744073709551615,)"),
            std::string::npos);
}

TEST(DocumentJson, NestingOf127LevelsReadsAnd128IsRefused) {
  const std::string base(kMinimal.substr(0, kMinimal.size() - 1));
  // The record's own object is the first level.
  auto nested = [&](int arrays) {
    return base + R"(,"x":)" + std::string(arrays, '[') + std::string(arrays, ']') + "}";
  };
  EXPECT_EQ(read_error(nested(126)), "ok");
  EXPECT_EQ(read_error(nested(127)), "recursion limit exceeded");
}

// What the reader would refuse is never written: the write fails instead.
TEST(DocumentJson, UnreadableDocumentsAreNotWritten) {
  // The value goes straight into the model without passing the reader, which is the only way here
  // to get a document deeper than any text could give.
  auto with_prop = [](const j::Value& v) {
    testing::TestDoc t;
    const NodeId id = t.add(NodeType::Instance, t.page);
    t.edit(id).as<NodeKind::Instance>()->props.emplace("p", v);
    return std::move(t.doc);
  };
  // Document, node map, layer and "props" take four levels.
  const Document deepest = with_prop(nested_arrays(123));
  expect_round_trip(deepest);
  // 4 + 124 = 128 levels, one too many. Both writers must refuse it, since either text could not
  // be read back.
  const Document too_deep = with_prop(nested_arrays(124));
  auto written = serialize_document(too_deep);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().message, j::kNestedTooDeep);
  EXPECT_FALSE(serialize_document_pretty(too_deep).has_value());

  // Conditional actions as deep as the model allows sit too deep in a
  // layer's interactions; a shallower chain writes and reads back.
  auto with_conditionals = [](int levels) {
    Action action;
    action.value = Action::Navigate{1, false};
    for (int i = 0; i < levels; ++i) {
      Action outer;
      outer.value = Action::Conditional{{ConditionalBlock{std::nullopt, {std::move(action)}}}};
      action = std::move(outer);
    }
    testing::TestDoc t;
    const NodeId id = t.add(NodeType::Frame, t.page);
    Interaction interaction;
    interaction.actions = {std::move(action)};
    t.edit(id).rare_mut().interactions = {std::move(interaction)};
    return std::move(t.doc);
  };
  expect_round_trip(with_conditionals(5));
  auto conditionals = serialize_document(with_conditionals(static_cast<int>(kMaxConditionalNesting)));
  ASSERT_FALSE(conditionals.has_value());
  EXPECT_EQ(conditionals.error().message, j::kNestedTooDeep);

  testing::TestDoc t;
  const NodeId id = t.add(NodeType::Rectangle, t.page);
  // JSON has no number form for NaN, so the write has to fail rather than put out something the
  // reader can't take.
  t.edit(id).width = std::numeric_limits<double>::quiet_NaN();
  auto nan = serialize_document(t.doc);
  ASSERT_FALSE(nan.has_value());
  EXPECT_EQ(nan.error().message, j::msg::kNonFiniteFloat);
  // The same document is used again with only the width put right and two more records added. Its
  // success shows that the width alone caused the refusal and that a failed write leaves the
  // document usable.
  t.edit(id).width = 1;
  t.doc.document_colors.push_back(Color{1, 0, 0, 1});
  t.doc.variables = parsed<Variables>(
      R"({"collections":[{"id":"C1","name":"T","modes":[{"id":"M1","name":"L"}],"default_mode":"M1"}],)"
      R"("variables":[{"id":"V1","name":"n","collection":"C1","resolvedType":"number",)"
      R"("values":{"M1":{"type":"number","value":1.0}}}]})");
  ASSERT_TRUE(serialize_document(t.doc).has_value());
}

TEST(DocumentJson, EveryKindAndRecordRoundTrips) {
  const Document doc = full_document();
  // Counting distinct kinds guards the fixture itself: if full_document stopped making one of
  // them, the round trip below would still pass without testing it.
  std::set<NodeType> kinds;
  for (const auto& [id, ref] : doc.nodes()) kinds.insert(ref->type());
  EXPECT_EQ(kinds.size(), static_cast<std::size_t>(kNodeTypeCount));
  expect_round_trip(doc);
  const std::string text = write_ok(doc);
  // A page's guides travel once, in its kind's block.
  const std::size_t page = text.find(R"("1":{"id":1,)");
  ASSERT_NE(page, std::string::npos);
  // Layers are written in ascending id order, so the page's text runs from its own key up to where
  // layer 2 begins.
  const std::size_t page_end = text.find(R"(},"2":{)", page);
  const std::string page_text = text.substr(page, page_end - page);
  // The first and last occurrence being the same rules out a second one. It also holds when there
  // is none, since both searches then give npos, so the next line checks that the key is present.
  EXPECT_EQ(page_text.find(R"("guides":)"), page_text.rfind(R"("guides":)")) << page_text;
  EXPECT_NE(page_text.find(R"("guides":[{)"), std::string::npos) << page_text;
}

// Random documents holding every kind of layer and record survive writing
// and reading in both layouts, plain ones and rich ones alike.
TEST(DocumentJson, GeneratedDocumentsRoundTrip) {
  // The seed also sets size and richness: layers run from 30 to 69 and richness from 0.0 to 1.0.
  // Seed 17, for example, gives 47 layers at richness 0.6.
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    GeneratorOptions options;
    options.seed = seed;
    options.layers = 30 + seed % 40;
    options.richness = static_cast<double>(seed % 11) / 10.0;
    Document doc = generate_document(options);
    SCOPED_TRACE(seed);
    expect_round_trip(doc);
    // A fatal failure inside expect_round_trip only leaves that helper. This check ends the loop
    // at the first bad seed, which SCOPED_TRACE names.
    if (::testing::Test::HasFailure()) break;
  }
}

// The node-by-node reading gives what reading the whole text gives: the same
// document for every text a writer makes, and for every other text nothing,
// so that the whole text's error (message and position) is reported.
// The same text arriving in pieces of `piece` bytes, as an archive entry
// inflates.
std::optional<Document> read_in_pieces(std::string_view text, std::size_t piece) {
  std::size_t at = 0;
  // The callback appends the next piece and returns true, or returns false once the text is used
  // up. substr shortens the last piece, and `at` may then pass the end, hence the >= test. `piece`
  // must be above 0, or `at` would never move.
  j::PiecedText pieces([&](std::string& out) {
    if (at >= text.size()) return false;
    out.append(text.substr(at, piece));
    at += piece;
    return true;
  });
  auto parts = deserialize_document_parts(pieces);
  // A refusal comes back as nullopt with no error, so callers can compare only whether the text
  // was read and what came out.
  if (!parts) return std::nullopt;
  return std::move(parts->document);
}

// A map of layers reads to the map that setting each layer in turn gives,
// in whatever order its ids come: ascending as written (built in one pass),
// falling back part way, and with repeated ids (the later layer kept), over
// many leaves of the map, by each of the readers.
TEST(DocumentJson, LayerMapsInAnyOrderReadAsEachLayerSetInTurn) {
  std::vector<NodeId> ascending(3000);
  for (std::size_t i = 0; i < ascending.size(); ++i) ascending[i] = i + 1;
  // Ids 1 to 1500 rising, then 3000 down to 1501, so the order breaks only after many layers have
  // already been taken in ascending order.
  std::vector<NodeId> falling(ascending.begin(), ascending.begin() + 1500);
  for (NodeId id = 3000; id > 1500; --id) falling.push_back(id);
  std::vector<NodeId> repeated = ascending;
  for (NodeId id = 7; id <= 3000; id += 7) repeated.push_back(id);
  repeated.push_back(1);
  // Put in right after id 2000, this repeats the latest id twice and then jumps back to 5. The ids
  // appended above add every multiple of 7, and 1, a second time at the end.
  repeated.insert(repeated.begin() + 2000, {2000, 2000, 5});
  struct Case {
    const char* name;
    const std::vector<NodeId>& ids;
  };
  for (const Case& c : {Case{"ascending", ascending}, Case{"falling part way", falling},
                        Case{"repeated ids", repeated}}) {
    SCOPED_TRACE(c.name);
    std::string text = R"({"name":"D","pages":[],"nodes":{)";
    std::map<NodeId, std::string> expected;
    for (std::size_t i = 0; i < c.ids.size(); ++i) {
      // The name carries the layer's position in the text, so it tells which repeat was kept. In
      // the repeated list, id 5 stands at positions 4 and 2002 and must end up as "L2002".
      // `expected` is overwritten in the same order and so gives the right answer for all three
      // lists.
      const std::string name = "L" + std::to_string(i);
      expected[c.ids[i]] = name;
      text += (i ? "," : "") + ("\"" + std::to_string(c.ids[i]) + "\":{\"id\":" + std::to_string(c.ids[i]) +
                                R"(,"name":")" + name + R"(","type":"rectangle","width":1.0,"height":1.0})");
    }
    text += R"(},"next_id":3001})";
    auto whole = j::from_text<Document>(text);
    ASSERT_TRUE(whole.has_value()) << whole.error().to_string();
    auto parts = deserialize_document_parts(text);
    ASSERT_TRUE(parts.has_value());
    auto pieced = read_in_pieces(text, 4096);
    ASSERT_TRUE(pieced.has_value());
    for (const Document* read : {&*whole, &parts->document, &*pieced}) {
      ASSERT_EQ(read->nodes().size(), expected.size());
      auto want = expected.begin();
      // Walks the layers beside a std::map, so the ids must come out ascending and without gaps or
      // repeats, whatever order the text had.
      for (const auto& [id, ref] : read->nodes()) {
        ASSERT_EQ(id, want->first);
        EXPECT_EQ(ref->name, want->second) << id;
        ++want;
      }
      // Looks up each id separately, because a map could iterate in the right order and still fail
      // to find a key.
      for (const auto& [id, name] : expected) {
        ASSERT_NE(read->node(id), nullptr) << id;
        EXPECT_EQ(read->node(id)->name, name) << id;
      }
    }
  }
}

TEST(DocumentJson, ReadingNodeByNodeMatchesTheWholeText) {
  auto in_parts = [](std::string_view text) -> std::optional<Document> {
    auto parts = deserialize_document_parts(text);
    if (!parts) return std::nullopt;
    return std::move(parts->document);
  };
  // Every piece size cuts members, keys, numbers and the map's end
  // somewhere.
  constexpr std::size_t kPieces[] = {1, 2, 7, 64, 1000};
  for (std::uint64_t seed = 1; seed <= 80; ++seed) {
    GeneratorOptions options;
    options.seed = seed;
    options.layers = 20 + seed % 30;
    options.richness = static_cast<double>(seed % 11) / 10.0;
    const Document doc = generate_document(options);
    SCOPED_TRACE(seed);
    // Both layouts are read, since the spaces and line breaks of the pretty form put member
    // boundaries in other places.
    for (auto text : {serialize_document(doc), serialize_document_pretty(doc)}) {
      ASSERT_TRUE(text.has_value());
      auto whole = j::from_text<Document>(*text);
      ASSERT_TRUE(whole.has_value()) << whole.error().to_string();
      auto parts = in_parts(*text);
      ASSERT_TRUE(parts.has_value());
      expect_same_document(*whole, *parts);
      EXPECT_EQ(serialize_document(*parts), serialize_document(*whole));
      // One piece size per seed keeps the run short: seed 7 gives index 2, pieces of 7 bytes. Over
      // the 80 seeds each size is used 16 times.
      const std::size_t piece = kPieces[seed % std::size(kPieces)];
      auto pieced = read_in_pieces(*text, piece);
      ASSERT_TRUE(pieced.has_value()) << "pieces of " << piece;
      EXPECT_EQ(serialize_document(*pieced), serialize_document(*whole)) << "pieces of " << piece;
    }
    if (::testing::Test::HasFailure()) break;
  }

  const std::string node = R"({"id":1,"name":"A","type":"frame","width":1.0,"height":1.0})";
  auto with_nodes = [](std::string_view nodes) {
    return R"({"name":"D","pages":[],"nodes":)" + std::string(nodes) + R"(,"next_id":2})";
  };
  auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  const std::string node_head = node.substr(0, node.size() - 1);
  // Mostly damaged or unusual texts: repeated and missing fields, bad bytes, odd keys, misplaced
  // commas and brackets, text cut short or running on. In the two depth cases the document, the
  // map and the layer take three levels, so 124 arrays reach 127 and 125 reach 128.
  const std::vector<std::string> texts = {
      with_nodes("{\"1\":" + node + "}"),
      with_nodes(R"({"1":{"id":1,"id":1,"name":"A","type":"frame","width":1.0,"height":1.0}})"),
      with_nodes(R"({"1":{"id":1,"name":"A","type":"frame","width":1.0}})"),
      with_nodes("{\"1\":{\"id\":1,\"name\":\"A\xff\",\"type\":\"frame\",\"width\":1.0,\"height\":1.0}}"),
      with_nodes("{\"1\":{\"id\":1,\"name\":\"A\x01\",\"type\":\"frame\",\"width\":1.0,\"height\":1.0}}"),
      with_nodes("{\"\\u0031\":" + node + "}"),
      with_nodes("{\"1\":" + node + ",}"),
      with_nodes("{\"1\":" + node + " \"2\":" + node + "}"),
      with_nodes("{\"a\":" + node + "}"),
      with_nodes("{\"01\":" + node + "}"),
      with_nodes("{\"-1\":" + node + "}"),
      with_nodes("{\"1\":" + node + ",\"1\":" + node + "}"),
      with_nodes("{\"1\":" + node + "]"),
      with_nodes("{\"1\":" + node + "} x"),
      with_nodes("{\"1\":[" + node + "]}"),
      with_nodes("{\"1\":" + node_head + ",\"zz\":" + nested(124) + "}}"),
      with_nodes("{\"1\":" + node_head + ",\"zz\":" + nested(125) + "}}"),
      R"({"name":"D","pages":[],"nodes":{},"nodes":{},"next_id":2})",
      R"({"name":"D","pages":[],"nodes":{"1":)" + node + R"(},"next_id":2} x)",
      R"({"name":"D","pages":[],"nodes":{"1":)" + node + R"(},"next_id":2)",
      R"({"name":"D","pages":[],"nodes":{"1":)" + node,
      R"({"name":"D","pages":[],"nodes":{"1":)" + node + R"(},"next_id":"2"})",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 160));
    auto whole = j::from_text<Document>(text);
    auto read = deserialize_document(text);
    // deserialize_document must agree with the plain whole-text read for each entry, both on
    // success and, through to_string, on the full error.
    ASSERT_EQ(read.has_value(), whole.has_value());
    if (whole) {
      expect_same_document(*whole, *read);
      continue;
    }
    EXPECT_EQ(read.error().to_string(), whole.error().to_string());
    // Whatever the whole read refuses, the node-by-node read must refuse too. The reverse is not
    // asked: for a text that reads whole, nothing is checked here about the node-by-node result.
    EXPECT_FALSE(in_parts(text).has_value());
  }
  // In pieces, a text reads exactly when it reads node by node whole, to
  // the same document; a number or a member cut at a piece's end is never
  // taken for a whole one.
  for (const std::string& text : texts) {
    // Unlike in the loop above, `whole` is now the node-by-node result for the unbroken text, so
    // the pieces are measured against that reader.
    auto whole = in_parts(text);
    for (std::size_t piece : kPieces) {
      SCOPED_TRACE(text.substr(0, 160) + " in pieces of " + std::to_string(piece));
      auto pieced = read_in_pieces(text, piece);
      ASSERT_EQ(pieced.has_value(), whole.has_value());
      if (whole) {
        EXPECT_EQ(serialize_document(*pieced), serialize_document(*whole));
      }
    }
  }
}

// Layers whose paints, stroke settings or layouts repeat the text of the
// layer before them take its records, and read as the whole text reads: a
// value is only taken for the same field and the same bytes, so a change,
// a change back, a field left out between two repeats, and one field's text
// met under another key all read as written.
TEST(DocumentJson, ReadingNodeByNodeSharesRepeatedRecords) {
  const Paint red = solid_paint({1, 0, 0, 1});
  const Paint blue = solid_paint({0, 0, 1, 1});
  struct Layer {
    std::vector<Paint> fills;
    std::vector<Paint> strokes;
    std::optional<AutoLayout> layout;
  };
  AutoLayout row;
  AutoLayout column;
  column.mode = LayoutMode::Vertical;
  // Layer 1 repeats layer 0. Layer 2 swaps the colors, so its fills have the text of layer 1's
  // strokes and must not be mistaken for a repeat of layer 1's fills. Layer 3 leaves all three
  // out, and layer 4 repeats layer 2 across that gap. The rest change one field while another
  // stays or returns.
  const std::vector<Layer> layers = {
      {{red}, {blue}, row},  {{red}, {blue}, row},     {{blue}, {red}, column}, {{}, {}, std::nullopt},
      {{blue}, {red}, column}, {{red, blue}, {blue}, row}, {{red}, {}, std::nullopt}, {{red}, {blue}, row},
  };
  testing::TestDoc t;
  std::vector<NodeId> ids;
  for (const Layer& l : layers) {
    const NodeId id = t.add(NodeType::Frame, t.page);
    Node& n = t.edit(id);
    n.fills = l.fills;
    n.strokes = l.strokes;
    n.layout = l.layout;
    ids.push_back(id);
  }
  const auto text = serialize_document(t.doc);
  ASSERT_TRUE(text.has_value());
  auto whole = j::from_text<Document>(*text);
  ASSERT_TRUE(whole.has_value()) << whole.error().to_string();
  auto parts = deserialize_document_parts(*text);
  ASSERT_TRUE(parts.has_value());
  // In pieces the layers are read on the padded path.
  for (std::size_t piece : {std::size_t{3}, std::size_t{100000}}) {
    auto pieced = read_in_pieces(*text, piece);
    ASSERT_TRUE(pieced.has_value());
    for (const Document* read : {&parts->document, &*pieced}) {
      expect_same_document(*whole, *read);
      for (std::size_t i = 0; i < layers.size(); ++i) {
        SCOPED_TRACE(i);
        const Node& n = *read->node(ids[i]);
        // Checked against the table as well as the whole read, so an error common to both ways of
        // reading would still be noticed.
        EXPECT_EQ(std::vector<Paint>(n.fills.begin(), n.fills.end()), layers[i].fills);
        EXPECT_EQ(std::vector<Paint>(n.strokes.begin(), n.strokes.end()), layers[i].strokes);
        EXPECT_EQ(n.layout.get(), layers[i].layout);
      }
      const auto node = [&](std::size_t i) -> const Node& { return *read->node(ids[i]); };
      // Equal contents were settled above; same_record asks the further question of whether layer
      // 1 took over layer 0's record instead of building its own.
      EXPECT_TRUE(node(1).fills.same_record(node(0).fills));
      EXPECT_TRUE(node(1).strokes.same_record(node(0).strokes));
      EXPECT_TRUE(node(1).layout.same_record(node(0).layout));
      // Repeats across a layer that leaves the fields out.
      EXPECT_TRUE(node(4).fills.same_record(node(2).fills));
      // Layer 2 has blue fills after layer 1's red ones. This negative check shows that
      // same_record can tell records apart, without which the checks above would prove little.
      EXPECT_FALSE(node(2).fills.same_record(node(1).fills));
    }
  }
}

// The tree is checked as the layers are read: sound only where the rules
// find nothing, and a repeated id (one record kept of two) leaves the check
// to the rules.
TEST(DocumentJson, ReadingNodeByNodeChecksTheTree) {
  // Leaves the page's object open: the argument has to finish it, either with a children list and
  // "}" or with "}" alone, and may then add layers. Those from layer() begin with a comma for this
  // reason.
  const auto text = [](std::string_view nodes) {
    return R"({"name":"D","pages":[1],"nodes":{"1":{"id":1,"name":"P","type":"page","width":1.0,"height":1.0)" +
           std::string(nodes) + R"(},"next_id":9})";
  };
  const auto layer = [](int id, std::string_view rest) {
    return ",\"" + std::to_string(id) + R"(":{"id":)" + std::to_string(id) +
           R"(,"name":"L","type":"frame","width":1.0,"height":1.0)" + std::string(rest) + "}";
  };
  struct Case {
    std::string name;
    std::string text;
    bool sound;
  };
  // Each unsound case breaks the links in its own way. In "wrong parent" the page lists layer 2,
  // which names 3 as its parent, while 3 names the page, which doesn't list it. In "cycle" layers
  // 2 and 3 hold each other and can't be reached from the page.
  const std::vector<Case> cases = {
      {"sound", text(R"(,"children":[2]})" + layer(2, R"(,"parent":1,"children":[3])") + layer(3, R"(,"parent":2)")),
       true},
      {"detached", text("}" + layer(2, "")), false},
      {"listed twice", text(R"(,"children":[2,2]})" + layer(2, R"(,"parent":1)")), false},
      {"wrong parent", text(R"(,"children":[2]})" + layer(2, R"(,"parent":3)") + layer(3, R"(,"parent":1)")), false},
      {"cycle", text("}" + layer(2, R"(,"parent":3,"children":[3])") + layer(3, R"(,"parent":2,"children":[2])")),
       false},
      {"repeated id", text(R"(,"children":[2]})" + layer(2, R"(,"parent":1)") + layer(2, R"(,"parent":1)")), false},
  };
  for (const Case& c : cases) {
    auto parts = deserialize_document_parts(c.text);
    // A broken tree is no reason to refuse the text: the read succeeds and only the flag reports
    // it.
    ASSERT_TRUE(parts.has_value()) << c.name << ": " << c.text;
    EXPECT_EQ(parts->tree_sound, c.sound) << c.name;
    // The repeated id is left out because its flag is false although the layer that remains has
    // matching links, so the flag and the rules need not agree there.
    if (c.name != "repeated id") { EXPECT_EQ(validate_tree(parts->document).empty(), c.sound) << c.name; }
  }
}

TEST(DocumentJson, PreviewNodesTakeOnlyBackgrounds) {
  auto read = [](std::string_view text) { return form_test::read_text<PreviewNodes>(text); };
  const auto nodes =
      read(R"({"1":{"background":{"r":1},"children":[1,{}],"type":7},"2":{},"3":{"background":null},)"
           R"("4":[],"5":[[1,0,0]],"6":{"background":1},"6":{"background":"x"}})");
  ASSERT_TRUE(nodes.has_value()) << nodes.error();
  // The text has seven members, but "6" comes twice and keeps the later value, which leaves six
  // entries.
  ASSERT_EQ(nodes->size(), 6u);
  // The background stays as raw JSON and is not turned into a color: {"r":1} comes back unchanged,
  // and even the string "x" under "6" is accepted. The other members of the layer are skipped
  // whatever they hold.
  EXPECT_EQ(j::to_string(*nodes->at("1")), R"({"r":1})");
  EXPECT_FALSE(nodes->at("2").has_value());
  EXPECT_FALSE(nodes->at("3").has_value());
  // A layer in array form has the background as its only position, so [] holds none and [[1,0,0]]
  // under "5" gives [1,0,0]. A second element is refused, as in the last case below.
  EXPECT_FALSE(nodes->at("4").has_value());
  EXPECT_EQ(j::to_string(*nodes->at("5")), "[1,0,0]");
  EXPECT_EQ(j::to_string(*nodes->at("6")), R"("x")");
  struct Case {
    std::string_view input;
    std::string_view error;
  };
  // Only the shape of the map and of its layers is checked. A null background counts as none, but
  // a null layer is an error.
  const Case cases[] = {
      {"[]", "invalid type: sequence, expected a map"},
      {R"({"1":5})", "invalid type: integer `5`, expected struct Node"},
      {R"({"1":null})", "invalid type: null, expected struct Node"},
      {R"({"1":{"background":1,"background":2}})", "duplicate field `background`"},
      {R"({"1":[1,2]})", "trailing characters"},
  };
  for (const Case& c : cases) EXPECT_EQ(form_test::error_of(read(c.input)), c.error) << c.input;
}

}  // namespace
}  // namespace sketvane::doc
