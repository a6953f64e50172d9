/*
 * Pins the JSON form of a layer: which keys are read, which are written, in what order, and with
 * what error text. Several tests take one small frame, splice extra keys in before its closing
 * brace and read the result by three routes (Value, Content, Text) that must agree. Expected
 * strings are mostly exact, so a change to key order, number digits or an omission rule in the key
 * table fails here. Later tests swap hand-written input for generated layers, and look at which
 * records are shared as well as which values are equal.
 */
#include "doc/tree/node_json.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "doc/json_form_test_support.hpp"
#include "doc/tree/document_generator.hpp"
#include "doc/values/dev_snapshot_json.hpp"

namespace sketvane::doc {
namespace {

using namespace sketvane::doc::form_test;
namespace j = base::json;

// The four required keys plus the tag the kind needs, and nothing more, so any other field read
// from it shows its default.
constexpr std::string_view kFrame = R"({"id":5,"name":"A","type":"frame","width":10,"height":20})";

// Puts extra keys just before the closing brace. The extra text must bring its own leading comma:
// ,"locked":true gives ..."height":20,"locked":true}. Keys already in kFrame must not be given
// again, since the text reader refuses duplicates.
std::string with(std::string_view extra) {
  std::string s(kFrame);
  s.insert(s.size() - 1, extra);
  return s;
}

// Reads by Value first and holds the other two routes to that result, so a caller's checks on the
// returned node cover all three. The comparisons are EXPECTs, so a disagreement is reported and
// the caller's checks still run.
Node read_all_ways(std::string_view in) {
  const Node v = read_ok<Node>(Via::Value, in);
  EXPECT_EQ(read_ok<Node>(Via::Content, in), v) << in;
  EXPECT_EQ(read_ok<Node>(Via::Text, in), v) << in;
  return v;
}

TEST(NodeJson, SmallestFrameReadsWithEveryDefaultAndWritesFiveKeys) {
  const Node n = read_all_ways(kFrame);
  EXPECT_EQ(n.id, 5u);
  EXPECT_EQ(n.name, "A");
  EXPECT_TRUE(n.is(NodeType::Frame));
  EXPECT_TRUE(n.visible);
  EXPECT_FALSE(n.locked);
  EXPECT_EQ(n.opacity, 1.0f);
  EXPECT_EQ(n.blend, BlendMode::PassThrough);
  EXPECT_EQ(n.transform, geom::Transform{});
  EXPECT_EQ(n.width, 10.0);
  EXPECT_EQ(n.height, 20.0);
  EXPECT_FALSE(n.parent);
  EXPECT_TRUE(n.children.empty() && n.fills.empty() && n.cold().effects.empty());
  EXPECT_EQ(n.stroke.get(), StrokeProps{});
  EXPECT_EQ(n.child_layout.get(), ChildLayout{});
  EXPECT_EQ(n.rare(), NodeRare{});
  // A layer read with nothing rare set shares the empty rare record.
  EXPECT_TRUE(n.rare_fields.same_record(SharedField<NodeRare>()));
  // Plain kinds share one record; a kind with data of its own does not.
  EXPECT_TRUE(read_ok<Node>(Via::Text, kFrame).kind.same_record(n.kind));
  // Two reads of this same star text must give separate kind records, unlike the frame above,
  // whose kind has no keys to hold.
  const std::string star = R"({"id":1,"name":"S","type":"star","count":5,"inner_ratio":0.5,"width":1,"height":1})";
  EXPECT_FALSE(read_ok<Node>(Via::Text, star).kind.same_record(read_ok<Node>(Via::Text, star).kind));
  // The integers 10 and 20 were read into doubles and come back as 10.0 and 20.0. The file form
  // puts the kind's tag right after the name; the value form below sorts the keys, so height comes
  // first.
  EXPECT_EQ(file_text(n), R"({"id":5,"name":"A","type":"frame","width":10.0,"height":20.0})");
  EXPECT_EQ(value_text(n), R"({"height":20.0,"id":5,"name":"A","type":"frame","width":10.0})");
}

// What one key reads as; every reader agrees.
TEST(NodeJson, KeysReadAsTheirFields) {
  // The check is a plain function pointer, so the lambdas in the table may capture nothing. The
  // views point at string literals and outlive the table.
  struct Case {
    std::string_view extra;
    bool (*check)(const Node&);
  };
  const std::vector<Case> cases = {
      {R"(,"parent":null)", [](const Node& n) { return !n.parent; }},
      {R"(,"parent":18446744073709551615)", [](const Node& n) { return n.parent == UINT64_MAX; }},
      {R"(,"layout":null)", [](const Node& n) { return !n.layout.has_value(); }},
      {R"(,"bool_op":null)", [](const Node& n) { return !n.bool_op; }},
      {R"(,"bool_op":"exclude")", [](const Node& n) { return n.bool_op == BoolOp::Exclude; }},
      {R"(,"source":null)", [](const Node& n) { return !n.cold().source; }},
      {R"(,"opacity":0.30000001192092896)", [](const Node& n) { return n.opacity == 0.3f; }},
      {R"(,"opacity":1)", [](const Node& n) { return n.opacity == 1.0f; }},
      {R"(,"transform":[1,0,0,1,10,20])",
       [](const Node& n) { return n.transform == geom::Transform{1, 0, 0, 1, 10, 20}; }},
      {R"(,"overrides":["visible","fills","visible"])",
       [](const Node& n) {
         // The repeated "visible" collapses, because the field is a set: three entries in the
         // text, two in the record, in sorted order.
         return n.rare().overrides == std::set<std::string, std::less<>>{"fills", "visible"};
       }},
      {R"(,"bound":{"opacity":"v1"})", [](const Node& n) { return n.rare().bound.at("opacity") == "v1"; }},
      {R"(,"children":[3,1,2])",
       [](const Node& n) {
         // Child order is data, so the list must come back as 3, 1, 2 and not sorted.
         return n.children == std::vector<NodeId>{3, 1, 2};
       }},
      {R"(,"visible":false,"locked":true)", [](const Node& n) { return !n.visible && n.locked; }},
      {R"(,"dev_status":"readyForDev","dev_note":"x")",
       [](const Node& n) {
         // Two rare fields in one layer: setting the second must not lose the first, though both
         // go through the same rare record.
         return n.rare().dev_status == DevStatus::ReadyForDev && n.rare().dev_note == "x";
       }},
      // Unknown keys, other spellings and other kinds' keys are skipped.
      {R"(,"constrainProportions":true,"foo":{"a":[1,{}]},"count":5,"Name":"B")",
       [](const Node& n) { return !n.constrain_proportions && n.name == "A" && n.is(NodeType::Frame); }},
      // A frame keeps guides as its own.
      {R"(,"guides":[{"vertical":true,"offset":4}])",
       [](const Node& n) { return n.rare().guides.size() == 1; }},
  };
  for (const Case& c : cases) {
    const Node n = read_all_ways(with(c.extra));
    EXPECT_TRUE(c.check(n)) << c.extra;
  }
  // Whole numbers and floating point ones are the same width to the reader, so 10.0 and 10 must
  // give equal nodes.
  EXPECT_EQ(read_all_ways(R"({"id":5,"name":"A","type":"frame","width":10.0,"height":20})"), read_all_ways(kFrame));
  // "type" may come after every key and the kind's keys before it.
  const std::string late = R"({"count":6,"id":1,"name":"P","width":1,"height":2,"type":"polygon"})";
  const Node p = read_all_ways(late);
  // A fatal check, because the next line dereferences the pointer; as() gives null when the kind
  // is another one.
  ASSERT_NE(p.as<kinds::Polygon>(), nullptr);
  EXPECT_EQ(p.as<kinds::Polygon>()->count, 6u);
  // A kind's position names it too.
  EXPECT_TRUE(read_all_ways(R"({"id":1,"name":"F","type":1,"width":1,"height":2})").is(NodeType::Frame));
}

// Fixes both the wording of errors and which one wins when an input has several. Missing keys are
// looked for after the object has been read, in the order id, name, width, height, and then the
// kind's. So a layer lacking both name and type reports the name, and one lacking both id and
// width reports the id.
TEST(NodeJson, Errors) {
  // The input is an owned string, not a view, because with() returns a temporary that would be
  // gone once the table is built.
  struct Case {
    std::string input;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"[]", "invalid type: sequence, expected struct Node"},
      {"5", "invalid type: integer `5`, expected struct Node"},
      {R"({"id":5,"name":"A","type":"frame","height":20})", "missing field `width`"},
      {R"({"type":"frame","width":10,"height":20})", "missing field `id`"},
      {R"({"name":"A","type":"frame","height":2})", "missing field `id`"},
      {R"({"id":1,"type":"frame","width":1,"height":2})", "missing field `name`"},
      {R"({"id":1,"name":"A"})", "missing field `width`"},
      {R"({"Name":"B","id":1,"width":1,"height":2})", "missing field `name`"},
      {R"({"id":5,"name":"A","width":10,"height":20})", "missing field `type`"},
      {R"({"id":5,"name":"A","type":"Frame","width":10,"height":20})",
       "unknown variant `Frame`, expected one of `page`, `frame`, `group`, `section`, `rectangle`, `ellipse`, "
       "`polygon`, `star`, `line`, `vector`, `text`, `booleanOp`, `component`, `componentSet`, `instance`, "
       "`slice`"},
      {R"({"id":5.0,"name":"A","type":"frame","width":10,"height":20})",
       "invalid type: floating point `5.0`, expected u64"},
      {R"({"id":-5,"name":"A","type":"frame","width":10,"height":20})", "invalid value: integer `-5`, expected u64"},
      {R"({"id":"5","name":"A","type":"frame","width":10,"height":20})",
       "invalid type: string \"5\", expected u64"},
      {with(R"(,"parent":"1:2")"), "invalid type: string \"1:2\", expected u64"},
      {R"({"id":5,"name":"A","type":"frame","width":null,"height":20})", "invalid type: null, expected f64"},
      {with(R"(,"visible":"false")"), "invalid type: string \"false\", expected a boolean"},
      {with(R"(,"visible":null)"), "invalid type: null, expected a boolean"},
      {with(R"(,"transform":[1,0,0,1,10])"), "invalid length 5, expected an array of length 6"},
      {with(R"(,"transform":{})"), "invalid type: map, expected an array of length 6"},
      {with(R"(,"bound":{"opacity":3})"), "invalid type: integer `3`, expected a string"},
      {with(R"(,"bound":[])"), "invalid type: sequence, expected a map"},
      {with(R"(,"overrides":[1])"), "invalid type: integer `1`, expected a string"},
      {with(R"(,"fills":{})"), "invalid type: map, expected a sequence"},
      {R"({"id":1,"name":"P","type":"polygon","width":1,"height":2})", "missing field `count`"},
      {R"({"id":1,"name":"S","type":"star","count":5,"width":1,"height":2})", "missing field `inner_ratio`"},
      {R"({"id":1,"name":"I","type":"instance","width":1,"height":2})", "missing field `component`"},
      // The node's own keys are checked before the kind.
      {R"({"id":1,"name":"A","height":2})", "missing field `width`"},
  };
  // The Value and Content routes must give the bare message. The Text route adds a position; only
  // its line is checked here, so the cases need no column numbers.
  for (const Case& c : cases) {
    EXPECT_EQ(read_error<Node>(Via::Value, c.input), c.error) << c.input;
    EXPECT_EQ(read_error<Node>(Via::Content, c.input), c.error) << c.input;
    const std::string text = read_error<Node>(Via::Text, c.input);
    EXPECT_TRUE(text.starts_with(c.error + " at line 1")) << c.input << ": " << text;
  }
  // Only text can give a key twice; node keys, "type" and kind keys alike.
  EXPECT_EQ(read_error<Node>(Via::Text, R"({"id":1,"id":2,"name":"A","type":"frame","width":1,"height":2})"),
            "duplicate field `id` at line 1 column 12");
  // The tag and the kind's keys are not in the node's key table, so their duplicates are checked
  // apart from the id above. That case also pins the column: in {"id":1,"id" the second key's
  // closing quote is the 12th character, so the error stands at the end of the repeated key.
  EXPECT_TRUE(read_error<Node>(Via::Text, R"({"id":1,"name":"A","type":"frame","type":"group","width":1,"height":2})")
                  .starts_with("duplicate field `type`"));
  EXPECT_TRUE(read_error<Node>(Via::Text, R"({"id":1,"name":"A","type":"polygon","count":3,"count":4,"width":1,"height":2})")
                  .starts_with("duplicate field `count`"));
}

TEST(NodeJson, WriterLeavesKeysOutAtTheirDefaults) {
  // Fills and blend are then set to the values at which their keys are left out, so the expected
  // text does not hang on what a new rectangle starts with. Parent is set and must appear, between
  // the kind and the width.
  Node n = Node::make(7, NodeKind::of_type(NodeType::Rectangle), "Rectangle", 100, 50);
  n.fills = std::vector<Paint>{};
  n.blend = BlendMode::PassThrough;
  n.parent = 2;
  EXPECT_EQ(file_text(n), R"({"id":7,"name":"Rectangle","type":"rectangle","parent":2,"width":100.0,"height":50.0})");

  n.visible = false;
  n.locked = true;
  n.opacity = 0.5f;
  // One number off the identity is enough to write the transform, and then all six are written.
  n.transform = {1, 0, 0, 1, 10, 0};
  EXPECT_EQ(file_text(n), R"({"id":7,"name":"Rectangle","type":"rectangle","parent":2,"visible":false,"locked":true,)"
                          R"("opacity":0.5,"transform":[1.0,0.0,0.0,1.0,10.0,0.0],"width":100.0,"height":50.0})");
  n.opacity = 0.3f;
  // The omission rule compares with ==, and -0.0 == 0 holds, so this transform counts as the
  // identity and its key is left out of the text below.
  n.transform = {1, 0, 0, 1, -0.0, 0};
  n.visible = true;
  n.locked = false;
  // The file keeps the 32-bit float's own digits; the history widens it.
  EXPECT_EQ(file_text(n), R"({"id":7,"name":"Rectangle","type":"rectangle","parent":2,"opacity":0.3,"width":100.0,"height":50.0})");
  // The value form holds doubles, so 0.3f shows the digits of its widened value. Reading those
  // digits back gives 0.3f again, as the opacity case in KeysReadAsTheirFields checks.
  EXPECT_EQ(value_text(n), R"({"height":50.0,"id":7,"name":"Rectangle","opacity":0.30000001192092896,"parent":2,"type":"rectangle","width":100.0})");

  // From here each group of settings is moved off its default by a single field, checked for its
  // key, and put back. The resets matter: the exact text at the end of the test would otherwise
  // hold those keys too.
  Node s = n;
  s.opacity = 1;
  s.stroke.mut().miter_limit = 10;
  EXPECT_NE(file_text(s).find(R"("stroke":{)"), std::string::npos);
  s.stroke = StrokeProps{};
  s.child_layout.mut().grid_row_span = 1;
  EXPECT_NE(file_text(s).find(R"("child_layout":{)"), std::string::npos);
  s.child_layout = ChildLayout{};
  // The radii stay 0, so this shows that smoothing alone keeps the corners key: the omission rule
  // needs all five numbers to be 0.
  s.cold_mut().corners.smoothing = 0.6;
  EXPECT_NE(file_text(s).find(R"("corners":{)"), std::string::npos);
  s.cold_mut().corners = {};
  // A paint that is not visible still counts as content; a list holding one must be written, or
  // the paint would be lost on the next read.
  Paint hidden;
  hidden.visible = false;
  s.fills = std::vector<Paint>{hidden};
  EXPECT_NE(file_text(s).find(R"("fills":[{)"), std::string::npos);
  s.fills = std::vector<Paint>{};
  s.rare_mut().overrides = {"visible", "fills", "B"};
  s.rare_mut().bound = {{"b", "1"}, {"a", "2"}};
  s.rare_mut().dev_status = DevStatus::ReadyForDev;
  // Keys follow the table's order (bound, dev_status, overrides), not the order they were set in.
  // Inside them the map and the set are sorted by bytes, so "B" comes before "fills".
  EXPECT_EQ(file_text(s), R"({"id":7,"name":"Rectangle","type":"rectangle","parent":2,"width":100.0,"height":50.0,)"
                          R"("bound":{"a":"2","b":"1"},"dev_status":"readyForDev","overrides":["B","fills","visible"]})");
}

// Unlike the node's own keys, a kind's keys are written even when they hold their starting values,
// so empty lists, empty maps and zeros are expected in the text.
TEST(NodeJson, KindsAlwaysWriteTheirKeys) {
  auto text_of = [](NodeType t) { return file_text(Node::make(3, NodeKind::of_type(t), "N", 1, 1)); };
  EXPECT_TRUE(text_of(NodeType::Page).starts_with(
      R"({"id":3,"name":"N","type":"page","background":{)"));
  EXPECT_NE(text_of(NodeType::Page).find(R"("flows":[],"prototype":{)"), std::string::npos);
  EXPECT_NE(text_of(NodeType::Page).find(R"("guides":[])"), std::string::npos);
  EXPECT_NE(text_of(NodeType::Ellipse).find(R"("type":"ellipse","start":0.0,"sweep":6.283185307179586,"inner":0.0)"),
            std::string::npos);
  EXPECT_NE(text_of(NodeType::Component).find(R"("type":"component","description":"","props":{})"), std::string::npos);
  // The largest 64-bit id must come out with all its digits, and the empty props are written
  // beside it.
  Node inst = Node::make(3, NodeKind{kinds::Instance{UINT64_MAX, {}}}, "I", 1, 1);
  EXPECT_NE(file_text(inst).find(R"("type":"instance","component":18446744073709551615,"props":{})"), std::string::npos);
}

// A page's guides live in its kind: written once, read back into the kind.
TEST(NodeJson, PageGuidesTravelOnceInTheKind) {
  Node page = Node::make(1, NodeKind::of_type(NodeType::Page), "Page", 0, 0);
  page.as<kinds::Page>()->guides = {{true, 10}, {false, 20}};
  const std::string text = file_text(page);
  // Equal first and last positions mean the key occurs at most once; the next check proves that it
  // is there.
  EXPECT_EQ(text.find("\"guides\""), text.rfind("\"guides\""));
  EXPECT_NE(text.find(R"("guides":[{"vertical":true,"offset":10.0},{"vertical":false,"offset":20.0}])"), std::string::npos) << text;
  for (Via via : kAllVias) {
    const Node back = read_ok<Node>(via, text);
    EXPECT_EQ(back, page);
    // On a page the one guides key belongs to the kind. If the node's own entry took it as well,
    // the guides would be held twice and the pages would no longer be equal.
    EXPECT_TRUE(back.rare().guides.empty());
  }
  EXPECT_EQ(file_text(read_ok<Node>(Via::Text, text)), text);
  expect_round_trip(page);

  // A page whose layer-level list holds guides (no edit makes one) keeps
  // them: they follow the kind's, under the one key.
  Node odd = page;
  // The node's own guides entry is left out for a page, so this guide can reach the text only by
  // joining the kind's list. The kind's two come first and this one third, which is why index 2
  // has offset 99.
  odd.rare_mut().guides = {{true, 99}};
  const std::string odd_text = file_text(odd);
  EXPECT_EQ(odd_text.find("\"guides\""), odd_text.rfind("\"guides\""));
  const Node back = read_ok<Node>(Via::Text, odd_text);
  ASSERT_EQ(back.as<kinds::Page>()->guides.size(), 3u);
  EXPECT_EQ(back.as<kinds::Page>()->guides[2].offset, 99.0);
  // The value form builds its object by another route than the text writer, so the joined list of
  // three is checked there too.
  auto value = j::to_value(odd);
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(j::from_value<Node>(*value)->as<kinds::Page>()->guides.size(), 3u);
}

// The kind's keys lie in the same object as the node's and may be mixed with them: here characters
// and style come before the width, and max_lines after the height. Neither reader may drop or
// refuse the other's keys.
TEST(NodeJson, TextKindKeysStandBesideTheLayerKeys) {
  const std::string in =
      R"({"id":2,"name":"Title","type":"text","characters":"Hi","style":{"font_size":20},"width":3,"height":4,"max_lines":3})";
  const Node n = read_all_ways(in);
  const auto* t = n.as<kinds::Text>();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->characters, "Hi");
  EXPECT_EQ(t->style.font_size, 20.0);
  EXPECT_EQ(t->max_lines, 3u);
  EXPECT_EQ(n.name, "Title");
  EXPECT_TRUE(file_text(n).starts_with(R"({"id":2,"name":"Title","type":"text","characters":"Hi","style":{)"));
}

// These ids lie above 2^53, where doubles step by 2, so an odd one cannot pass through a double
// unchanged: 9007199254740993 would become 9007199254740992. The first id is also too large for a
// signed 64-bit integer. The input has no props, yet the text written does: they are optional to
// read but written regardless.
TEST(NodeJson, IdsKeepEveryDigit) {
  const std::string in = R"({"id":18446744073709551615,"name":"A","type":"instance","component":9007199254740993,)"
                         R"("source":9007199254740995,"children":[9007199254740997],"width":1,"height":1})";
  const Node n = read_all_ways(in);
  EXPECT_EQ(n.id, UINT64_MAX);
  EXPECT_EQ(n.as<kinds::Instance>()->component, 9007199254740993u);
  EXPECT_EQ(n.cold().source, 9007199254740995u);
  EXPECT_EQ(file_text(n), R"({"id":18446744073709551615,"name":"A","type":"instance","component":9007199254740993,)"
                          R"("props":{},"children":[9007199254740997],"width":1.0,"height":1.0,"source":9007199254740995})");
}

// Non-finite numbers have no JSON form: the writers refuse them rather than
// write text their readers refuse.
TEST(NodeJson, NonFiniteNumbersAreRefusedWhenWriting) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each copy gets one bad number in a different place: a double field, a float field, an element
  // of the transform array, and the kind's own data. Each place must make the whole write fail, in
  // both forms.
  std::vector<Node> bad(4, Node::make(1, NodeKind::of_type(NodeType::Frame), "F", 1, 1));
  bad[0].width = nan;
  bad[1].opacity = std::numeric_limits<float>::quiet_NaN();
  bad[2].transform.e = inf;
  bad[3].kind = NodeKind{kinds::Ellipse{nan, 1, 0}};
  for (const Node& n : bad) {
    EXPECT_FALSE(j::to_text(n).has_value());
    EXPECT_FALSE(j::to_value(n).has_value());
  }
}

// Every layer of generated documents, and layers made alone with every
// field random, come back equal through both forms and every reader.
TEST(NodeJson, GeneratedLayersRoundTrip) {
  // The seed is fixed, so a failing layer comes up again on the next run.
  DocumentGenerator gen({.seed = 2101, .layers = 60, .pages = 2, .richness = 0.8});
  int count = 0;
  for (int d = 0; d < 40; ++d) {
    const Document doc = gen.document();
    for (const auto& [id, rec] : doc.nodes()) {
      expect_round_trip(*rec);
      ++count;
      // Stops at the first bad layer, since one broken key would otherwise be reported for a great
      // many layers.
      if (testing::Test::HasFailure()) return;
    }
    // Snapshots hold their layers through pointers, so the layers are compared dereferenced. The
    // size check is fatal because the loop after it indexes both lists with one counter.
    for (const auto& [id, snap] : doc.dev_snapshots) {
      auto text = j::to_text(*snap);
      ASSERT_TRUE(text.has_value());
      auto back = j::from_text<DevSnapshot>(*text);
      ASSERT_TRUE(back.has_value()) << back.error().to_string();
      ASSERT_EQ(back->nodes.size(), snap->nodes.size());
      for (std::size_t i = 0; i < snap->nodes.size(); ++i) EXPECT_EQ(*back->nodes[i], *snap->nodes[i]);
    }
  }
  // Guards against passing on nothing: 40 documents must give more than 50 layers each on average.
  EXPECT_GT(count, 2000);
  DocumentGenerator rich({.seed = 2102, .richness = 1.0});
  for (int i = 0; i < 400; ++i) {
    // The remainder walks through the node types in turn, so rare kinds are tried as often as
    // common ones.
    const auto type = static_cast<NodeType>(i % kNodeTypeCount);
    expect_round_trip(rich.node(rich.next_u64(), type));
    if (testing::Test::HasFailure()) return;
  }
}

// A layer read back whose paints or stroke settings are those new layers
// start with shares their records, as a new layer does, so a file of many
// plain layers holds no paint list per layer; other values keep their own.
TEST(NodeJson, DefaultPaintsShareTheRecordsNewLayersStartWith) {
  for (NodeType type : {NodeType::Rectangle, NodeType::Frame, NodeType::Text, NodeType::Line, NodeType::Vector}) {
    const Node made = Node::make(7, NodeKind::of_type(type), "L", 10, 10);
    auto text = j::to_text(made);
    ASSERT_TRUE(text.has_value());
    for (Via via : {Via::Value, Via::Content, Via::Text}) {
      const Node back = read_ok<Node>(via, *text);
      EXPECT_EQ(back, made) << *text;
      // Equality alone would also hold for separate copies with the same paints; same_record tells
      // whether the two fields hold the very same record.
      EXPECT_TRUE(back.fills.same_record(made.fills)) << *text;
      EXPECT_TRUE(back.strokes.same_record(made.strokes)) << *text;
      EXPECT_TRUE(back.stroke.same_record(made.stroke)) << *text;
    }
  }
  // The other side of the rule: a paint list of its own must survive the read and must not be
  // swapped for the shared one.
  Node red = Node::make(7, NodeKind::of_type(NodeType::Rectangle), "L", 10, 10);
  red.fills = {solid_paint(Color{1, 0, 0, 1})};
  auto text = j::to_text(red);
  ASSERT_TRUE(text.has_value());
  const Node back = read_ok<Node>(Via::Text, *text);
  EXPECT_EQ(back, red);
  EXPECT_FALSE(back.fills.same_record(Node::make(8, NodeKind::of_type(NodeType::Rectangle), "M", 1, 1).fills));
}

// A kind is read the same whether its tag alone names it or the kind's form
// reads every key: a key nothing reads ("zz") makes the reader take the
// whole form. Kinds without keys of their own share their type's record
// either way; the tag may be escaped, or a frame carry guides.
TEST(NodeJson, AKindReadsTheSameByItsTagAloneAsThroughItsForm) {
  DocumentGenerator rich({.seed = 72, .richness = 1.0});
  // Three rounds over the types: the first takes a new layer of each, the other two take random
  // ones, so both untouched and filled kinds are covered.
  for (int i = 0; i < 3 * kNodeTypeCount; ++i) {
    const auto type = static_cast<NodeType>(i % kNodeTypeCount);
    const Node made = i < kNodeTypeCount ? Node::make(7, NodeKind::of_type(type), "L", 10, 10)
                                         : rich.node(rich.next_u64(), type);
    auto text = j::to_text(made);
    ASSERT_TRUE(text.has_value());
    std::string whole_form = *text;
    whole_form.insert(whole_form.size() - 1, R"(,"zz":0)");
    std::string escaped = *text;
    const std::string tag = "\"type\":\"" + std::string(node_type_name(type)) + "\"";
    ASSERT_NE(escaped.find(tag), std::string::npos) << *text;
    escaped.replace(escaped.find(tag), tag.size(),
                    "\"type\":\"\\u00" + fmt::format("{:02x}", node_type_name(type)[0]) +
                        std::string(node_type_name(type).substr(1)) + "\"");
    for (Via via : {Via::Value, Via::Content, Via::Text}) {
      const Node by_tag = read_ok<Node>(via, *text);
      const Node by_form = read_ok<Node>(via, whole_form);
      EXPECT_EQ(by_tag, made) << *text;
      EXPECT_EQ(by_form, made) << whole_form;
      EXPECT_EQ(read_ok<Node>(via, escaped), made) << escaped;
      // The expected result is worked out per layer. A kind equal to the one of_type gives must
      // come back as one record by both routes; a kind with other data gives two records.
      EXPECT_EQ(by_tag.kind.same_record(by_form.kind), made.kind->value == NodeKind::of_type(type).value) << *text;
    }
  }
  const std::string guided = with(R"(,"guides":[{"vertical":true,"offset":5.0}])");
  const Node by_tag = read_all_ways(guided);
  EXPECT_EQ(by_tag.rare().guides.size(), 1u);
  // The closing brace is cut off and put back after the extra key. The frame's guides must stay
  // with the node although the kind's form has now seen that key as well.
  EXPECT_EQ(read_ok<Node>(Via::Text, guided.substr(0, guided.size() - 1) + R"(,"zz":0})"), by_tag);
}

}  // namespace
}  // namespace sketvane::doc
