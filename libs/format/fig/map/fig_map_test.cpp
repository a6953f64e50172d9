/*
 * Tests the mapping of a decoded message to the REST-form tree, from the single field readers and
 * the warning list up to layers, pages and styles. Small builders make node changes and hang them
 * under a page, map_fig_document turns the message into a tree with warnings, and the tests
 * compare JSON texts, ids and warnings in order. The tests of irregular trees go one step further
 * and feed the tree to the REST importer, to see that a valid document comes out of loops and
 * repeated records.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/json/writer.hpp"
#include "doc/tree/normalize.hpp"
#include "format/fig/fig_import_test_support.hpp"
#include "format/fig/map/fig_context.hpp"
#include "format/fig/map/fig_document.hpp"
#include "format/fig/map/fig_layers.hpp"
#include "format/fig/map/fig_readers.hpp"
#include "format/rest/rest_import.hpp"
#include "format/rest/rest_readers.hpp"

namespace sketvane::format {
namespace {

namespace json = base::json;
using namespace testing;

// Values pass through a float, so only those a float holds exactly come back unchanged: 0.5 stays
// 0.5, but 3.14 is read as 3.140000104904175.
FigValue num(double v) { return FigValue::raw_float(static_cast<float>(v)); }
FigValue obj() { return FigValue::object(); }

std::string text_of(const json::Value& v) { return json::to_string(v); }

// Where the importer asks for given values, a layer's transform is the one
// the REST reader reads from its rows, the plain reference, to the bit; one
// the reader refuses (not finite, or past its limits) stays rows, for the
// reader to refuse as before.
TEST(FigLayers, GivenTransformsAreWhatTheirRowsRead) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // The cases include negative zeros, a tiny 1e-300 and values of exactly 1e6 and 1e7. nextafter
  // then gives the nearest double beyond 1e6 and beyond -1e7, so a limit that is off by the
  // smallest step shows up.
  const FigTransform cases[] = {
      kFigIdentity,
      {0.5, -0.25, 0.125, 2, 10.5, -3.75},
      {-0.0, 0, 0, -0.0, -0.0, 1e-300},
      {1e6, -1e6, 1e6, -1e6, 1e7, -1e7},
      {std::nextafter(1e6, 2e6), 0, 0, 1, 0, 0},
      {1, 0, 0, 1, 0, std::nextafter(-1e7, -2e7)},
      {1, kNaN, 0, 1, 0, 0},
      {1, 0, 0, 1, kInf, 0},
  };
  // One context keeps its default form and must return the rows and store nothing; the other asks
  // for given values.
  FigContext plain;
  FigContext given;
  given.value_form = FigValueForm::Given;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const json::Value rows = transform_to_rest(cases[i]);
    EXPECT_TRUE(given_or_rest_transform(plain, cases[i]) == rows) << "case " << i;
    const auto reference = rest_transform(rows);
    const json::Value out = given_or_rest_transform(given, cases[i]);
    const json::Value* index = out.find("transformIndex");
    // The index must be there exactly when the REST reader accepts the rows. A refused transform
    // has to come back as the same rows, with no index.
    ASSERT_EQ(index != nullptr, reference.has_value()) << "case " << i;
    if (index == nullptr) {
      EXPECT_TRUE(out == rows) << "case " << i;
      continue;
    }
    const geom::Transform& t = given.transforms.at(index->as_u64());
    // Compares bit patterns because == takes -0.0 and 0.0 as equal and would miss a lost sign.
    const auto bits = [](const geom::Transform& m) {
      return std::vector<std::uint64_t>{std::bit_cast<std::uint64_t>(m.a), std::bit_cast<std::uint64_t>(m.b),
                                        std::bit_cast<std::uint64_t>(m.c), std::bit_cast<std::uint64_t>(m.d),
                                        std::bit_cast<std::uint64_t>(m.e), std::bit_cast<std::uint64_t>(m.f)};
    };
    EXPECT_EQ(bits(t), bits(*reference)) << "case " << i;
  }
  EXPECT_TRUE(plain.transforms.empty());
}

// The last object of a stack is the innermost. In `hidden` it holds the integer 3 as its name,
// which still decides: the result is none and does not fall back to "main".
TEST(FigReaders, TheInnermostObjectWithTheFieldDecides) {
  FigValue node = obj().add("name", FigValue::text("main")).add("opacity", num(0.5));
  FigValue over = obj().add("name", FigValue::text("over"));
  FigValue hides = obj().add("name", FigValue::integer(3));
  const FigValue* both[] = {&node, &over};
  const FigValue* hidden[] = {&node, &hides};
  EXPECT_EQ(find_message_field(both, "name"), "over");
  EXPECT_FALSE(find_message_field(hidden, "name").has_value());
  EXPECT_FALSE(find_message_field(FigStack(), "name").has_value());

  json::Object o;
  // A number field takes `true` as 1.0 and leaves out NaN and text; a text field takes an
  // enumeration value and leaves out a boolean. Of the five copies just two keys remain.
  FigValue values = obj()
                        .add("t", FigValue::boolean(true))
                        .add("nan", FigValue::raw_float(std::numeric_limits<float>::quiet_NaN()))
                        .add("s", FigValue::text("x"))
                        .add("e", FigValue::enumeration("ABSOLUTE"));
  const FigValue* one[] = {&values};
  copy_number_field(o, one, "t", "t");
  copy_number_field(o, one, "nan", "nan");
  copy_number_field(o, one, "s", "s");
  copy_text_field(o, one, "e", "e");
  copy_text_field(o, one, "t", "t2");
  EXPECT_EQ(text_of(json::Value(std::move(o))), R"({"e":"ABSOLUTE","t":1.0})");
}

// Goes through the readers one after another, mostly with values of an unexpected kind, since a
// file may store any kind under any name.
TEST(FigReaders, IdsColoursTransformsAndOrder) {
  const auto g = [](FigValue s, FigValue l) { return obj().add("sessionID", std::move(s)).add("localID", std::move(l)); };
  EXPECT_EQ(guid_from_fields(g(FigValue::unsigned_integer(3), FigValue::unsigned_integer(7))), "3:7");
  // Each half is brought into the unsigned 64-bit range: -2 becomes 0, 7.9 is cut to 7, `true`
  // counts as 1 and 1e30 stops at 18446744073709551615. A missing half or a text gives no guid.
  EXPECT_EQ(guid_from_fields(g(FigValue::integer(-2), num(7.9))), "0:7");
  EXPECT_EQ(guid_from_fields(g(FigValue::boolean(true), num(1e30))), "1:18446744073709551615");
  EXPECT_FALSE(guid_from_fields(obj().add("sessionID", FigValue::unsigned_integer(3))).has_value());
  EXPECT_FALSE(guid_from_fields(g(FigValue::text("3"), FigValue::unsigned_integer(1))).has_value());
  // A nested guid with 4294967295 in both halves means no guid; with that number in one half it is
  // an ordinary one.
  EXPECT_FALSE(nested_guid_from_fields(obj().add(
      "guid", g(FigValue::unsigned_integer(4294967295u), FigValue::unsigned_integer(4294967295u)))).has_value());
  EXPECT_EQ(nested_guid_from_fields(obj().add("guid", g(FigValue::unsigned_integer(4294967295u), FigValue::unsigned_integer(0)))),
            "4294967295:0");

  FigValue alias = obj()
                       .add("dataType", FigValue::enumeration("ALIAS"))
                       .add("value", obj().add("alias", obj().add("guid", g(FigValue::unsigned_integer(1), FigValue::unsigned_integer(2)))));
  // The id is found under value, alias, guid, and only when the data type is ALIAS. A value that
  // is no object and a null pointer both give none.
  EXPECT_EQ(variable_alias_id(&alias), "1:2");
  FigValue not_alias = obj().add("dataType", FigValue::enumeration("FLOAT")).add("value", obj());
  FigValue bad_value = obj().add("dataType", FigValue::enumeration("ALIAS")).add("value", FigValue::integer(5));
  EXPECT_FALSE(variable_alias_id(&not_alias).has_value());
  EXPECT_FALSE(variable_alias_id(&bad_value).has_value());
  EXPECT_FALSE(variable_alias_id(nullptr).has_value());
  // Each pair names the field to read and the key to write. "other" is not in the object, so its
  // pair adds nothing, even though it targets the same key.
  const std::pair<std::string_view, std::string_view> pairs[] = {{"colorVar", "color"}, {"other", "color"}};
  EXPECT_EQ(text_of(alias_map_from_fields(pairs, obj().add("colorVar", alias))),
            R"({"color":{"id":"1:2","type":"VARIABLE_ALIAS"}})");

  // Missing channels become 0 and a missing alpha 1. Channels are not clamped, so a red of 2 stays
  // 2.0, and a value that is no object reads as opaque black.
  EXPECT_EQ(text_of(color_from_fields(obj().add("r", num(1)).add("g", num(0.5)))),
            R"({"a":1.0,"b":0.0,"g":0.5,"r":1.0})");
  EXPECT_EQ(text_of(color_from_fields(obj().add("r", num(2)))), R"({"a":1.0,"b":0.0,"g":0.0,"r":2.0})");
  EXPECT_EQ(text_of(color_from_fields(FigValue::integer(1))), R"({"a":1.0,"b":0.0,"g":0.0,"r":0.0})");

  // All six numbers are required: without m12 there is no transform. Once it is added, m02 and m12
  // end up as the translation 5, 6.
  FigValue m = obj().add("m00", num(1)).add("m01", num(0)).add("m02", num(5)).add("m10", num(0)).add("m11", num(1));
  EXPECT_FALSE(transform_from_fields(m).has_value());
  FigValue full = m;
  full.add("m12", num(6));
  EXPECT_EQ(transform_from_fields(full), (FigTransform{1, 0, 0, 1, 5, 6}));
  // One infinite number is enough to refuse the whole transform.
  FigValue inf = obj().add("m00", num(1)).add("m01", num(0)).add("m02", FigValue::raw_float(INFINITY))
                     .add("m10", num(0)).add("m11", num(1)).add("m12", num(0));
  EXPECT_FALSE(transform_from_fields(inf).has_value());

  const auto entry = [&](std::string_view pos, std::uint64_t local) {
    return obj().add("id", g(FigValue::unsigned_integer(1), FigValue::unsigned_integer(local))).add("position", FigValue::text(std::string(pos)));
  };
  // Entries sort by position, "a" before "ab" before "b". The last one has no position and an
  // integer for its id, and is left out or given an id by the reader's own rules.
  FigValue holder = obj().add("list", obj().add("entries", FigValue::array({entry("b", 1), entry("a", 9), entry("ab", 2),
                                                                             entry("a", 10), obj().add("id", FigValue::integer(1))})));
  const FigValue* stack[] = {&holder};
  EXPECT_EQ(ordered_entry_ids(stack, "list"), (std::vector<std::string>{"1:10", "1:9", "1:2", "1:1"}));
  EXPECT_TRUE(ordered_entry_ids(stack, "missing").empty());
}

// Texts are compared exactly, whether they come as a string or a view: the repeated sentence is
// dropped, while the one with a capital T is a warning of its own.
TEST(FigContext, WarningsAreKeptOnceInFirstOrder) {
  FigContext c;
  add_warning(c, std::string_view("the file has no pages"));
  add_warning(c, std::string_view("b"));
  add_warning(c, std::string("the file has no pages"));
  add_warning(c, std::string_view("The file has no pages"));
  EXPECT_EQ(c.warnings, (std::vector<std::string>{"the file has no pages", "b", "The file has no pages"}));
}

// A warning that names a text of the file quotes it as errors quote input,
// control characters escaped and cut at 200 characters; past 200 such
// names no more are told, while the fixed sentences still are, and a name
// told again counts once.
TEST(FigContext, WarningsNamingTheFilesTextsAreQuotedAndBounded) {
  FigContext c;
  // Starts with a space because the quoted name is put directly in front of it.
  const std::string ending = " prototype actions are not imported from .fig files yet";
  add_named_warning(c, "a\x1b[31mb\n", ending);
  add_named_warning(c, std::string(250, 'x'), ending);
  EXPECT_EQ(c.warnings, (std::vector<std::string>{"a\\u001b[31mb\\n" + ending,
                                                  std::string(200, 'x') + ending}));
  // Two names are already held, so k0 to k197 fill the 200 places and k198 to k249 are refused.
  // The last 50 turns repeat k0 to k49, which are known and add nothing.
  for (int i = 0; i < 300; ++i) add_named_warning(c, "k" + std::to_string(i % 250), ending);
  add_warning(c, std::string_view("the file has no pages"));
  // The one entry past the limit is the fixed sentence, which does not count as a name.
  ASSERT_EQ(c.warnings.size(), kFigNamedWarningLimit + 1);
  EXPECT_EQ(c.warnings[kFigNamedWarningLimit - 1], "k197" + ending);
  EXPECT_EQ(c.warnings.back(), "the file has no pages");
}

// A message with a document, a page 0:1 and the given layers under it
// (each already parented by the caller).
FigValue page_message(FigArray layers) {
  // The document comes first, then the page as its child, then the layers in the order given. That
  // order matters to tests with repeated guids, where the later record wins.
  FigValue doc = node_change(guid(0, 0), "DOCUMENT", "Document");
  FigValue page = node_change(guid(0, 1), "CANVAS", "Page");
  child_of(page, guid(0, 0), "a");
  FigArray all{doc, page};
  for (FigValue& l : layers) all.push_back(std::move(l));
  return message_of(std::move(all));
}

// A parent of 1 means the page 0:1; any other number means the layer 1:parent. Layer numbers
// therefore start at 2, as a layer 1:1 could not be named as a parent.
FigValue layer(std::uint64_t local, std::string_view type, std::uint64_t parent, std::string position = "a") {
  FigValue n = node_change(guid(1, local), type, "L" + std::to_string(local));
  child_of(n, parent == 1 ? guid(0, 1) : guid(1, parent), std::move(position));
  return n;
}

// Returns a reference into the mapped tree, so `m` must outlive it. The lookups are not checked:
// the page must exist and have a "children" key.
const json::Value& page_children(const FigMapped& m, std::size_t page = 0) {
  return *m.tree.find("document")->find("children")->as_array()[page].find("children");
}

TEST(FigLayers, CommonFieldsAndTheTransform) {
  FigValue rect = layer(2, "ROUNDED_RECTANGLE", 1);
  // A name stored twice is read from its first entry, so the layer ends up unlocked.
  rect.add("locked", FigValue::boolean(false))
      .add("locked", FigValue::boolean(true))
      .add("maskType", FigValue::enumeration("OUTLINE"))
      .add("blendMode", FigValue::enumeration("UNSET"))
      .add("opacity", FigValue::boolean(true))
      .add("size", obj().add("x", FigValue::boolean(true)).add("y", num(4)));
  // "resizeToFit" makes this frame a GROUP. Its translation of 10, 20 is handed down as the offset
  // of its children, and `inner`, which has no transform of its own, shows exactly that offset.
  FigValue group = layer(3, "FRAME", 1, "b");
  group.add("resizeToFit", FigValue::boolean(true))
      .add("transform", obj().add("m00", num(1)).add("m01", num(0)).add("m02", num(10))
                            .add("m10", num(0)).add("m11", num(1)).add("m12", num(20)));
  FigValue inner = layer(4, "RECTANGLE", 3);
  // A size needs both numbers; with x alone the key is left out.
  inner.add("size", obj().add("x", num(1)));
  FigMapped m = map_fig_document(page_message({rect, group, inner}), "Doc");
  const auto& kids = page_children(m).as_array();
  ASSERT_EQ(kids.size(), 2u);
  EXPECT_EQ(kids[0].find("type")->as_string(), "RECTANGLE");
  // The blend mode UNSET writes no key, the mask type OUTLINE is renamed to VECTOR, and a width of
  // `true` reads as 1.0.
  EXPECT_FALSE(kids[0].as_object().contains("blendMode"));
  EXPECT_FALSE(kids[0].find("locked")->as_bool());
  EXPECT_EQ(kids[0].find("maskType")->as_string(), "VECTOR");
  EXPECT_EQ(text_of(*kids[0].find("size")), R"({"x":1.0,"y":4.0})");
  EXPECT_EQ(kids[1].find("type")->as_string(), "GROUP");
  const json::Value& in_group = kids[1].find("children")->as_array()[0];
  // Inside a group the transform is in the space of the group's parent.
  EXPECT_EQ(text_of(*in_group.find("relativeTransform")), "[[1.0,0.0,10.0],[0.0,1.0,20.0]]");
  EXPECT_FALSE(in_group.as_object().contains("size"));
}

TEST(FigLayers, KindsAreSubstitutedWithTheirWarnings) {
  struct Case {
    std::string_view fig;
    std::string_view rest;
  };
  // STICKY appears twice to show that its warning is told once. FOO, an unknown kind, keeps its
  // name and raises no warning.
  const Case cases[] = {{"STICKY", "FRAME"},     {"WASHI_TAPE", "VECTOR"}, {"TEXT_PATH", "TEXT"},
                        {"SYMBOL", "COMPONENT"}, {"FOO", "FOO"},           {"SHAPE_WITH_TEXT", "FRAME"},
                        {"STICKY", "FRAME"}};
  FigArray layers;
  std::uint64_t id = 2;
  for (const Case& c : cases) {
    const std::uint64_t n = id++;
    // The positions a2 to a8 keep the layers in table order, and the z positions further down sort
    // after them. This works as text because the numbers have one digit; a10 would sort before a2.
    layers.push_back(layer(n, c.fig, 1, "a" + std::to_string(n)));
  }
  FigValue state = layer(id++, "FRAME", 1, "z1");
  // Both flags are set, and the state group wins: the layer becomes a COMPONENT_SET and not a
  // GROUP.
  state.add("isStateGroup", FigValue::boolean(true)).add("resizeToFit", FigValue::boolean(true));
  FigValue number_fit = layer(id++, "FRAME", 1, "z2");
  // The integer 1 is not a boolean flag here, so the layer stays a FRAME.
  number_fit.add("resizeToFit", FigValue::integer(1));
  FigValue variable = layer(id++, "VARIABLE", 1, "z3");
  FigValue xor_op = layer(id++, "BOOLEAN_OPERATION", 1, "z4");
  xor_op.add("booleanOperation", FigValue::enumeration("XOR"));
  FigValue arc = layer(id++, "ELLIPSE", 1, "z5");
  arc.add("arcData", obj().add("startingAngle", num(0)).add("endingAngle", num(3.14)));
  FigValue no_arc = layer(id++, "ELLIPSE", 1, "z6");
  // An "arcData" that is no object still writes the key, with an empty object; fields missing from
  // a real one, as in `arc`, are simply left out.
  no_arc.add("arcData", FigValue::integer(2));
  for (FigValue* v : {&state, &number_fit, &variable, &xor_op, &arc, &no_arc}) layers.push_back(*v);
  FigMapped m = map_fig_document(page_message(layers), "Doc");
  const auto& kids = page_children(m).as_array();
  // Six layers are added after the table but five arrive, because VARIABLE is not mapped. The
  // table takes the places 0 to 6, so the added ones start at 7.
  ASSERT_EQ(kids.size(), std::size(cases) + 5);
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(kids[i].find("type")->as_string(), cases[i].rest);
  EXPECT_EQ(kids[7].find("type")->as_string(), "COMPONENT_SET");
  EXPECT_EQ(kids[8].find("type")->as_string(), "FRAME");
  EXPECT_EQ(kids[9].find("booleanOperation")->as_string(), "EXCLUDE");
  EXPECT_EQ(text_of(*kids[10].find("arcData")), R"({"endingAngle":3.140000104904175,"startingAngle":0.0})");
  EXPECT_EQ(text_of(*kids[11].find("arcData")), "{}");
  // Warnings stand in the order the layers raise them. The washi tape layer accounts for two, its
  // substitution and the vector without geometry it turns into.
  EXPECT_EQ(m.warnings, (std::vector<std::string>{"sticky layers import as frames with their text",
                                                  "washi tape layers import as vectors",
                                                  "vectors without geometry are empty",
                                                  "text path layers import as text off its path",
                                                  "shape with text layers import as frames with their text"}));
}

// These kinds are supported in full, so the warning list has to stay empty while their contents
// arrive in the tree.
TEST(FigLayers, TextInstancesAndInteractionsAreReadWithoutANote) {
  FigValue main = layer(2, "SYMBOL", 1, "a");
  FigValue filled = layer(3, "RECTANGLE", 2, "a");
  filled.add("fillPaints", FigValue::array({obj().add("type", FigValue::enumeration("SOLID"))}));
  FigValue text = layer(4, "TEXT", 1, "c");
  text.add("textData", obj().add("characters", FigValue::text("Hi")));
  FigValue instance = layer(5, "INSTANCE", 1, "d");
  instance.add("symbolData", obj().add("symbolID", guid(1, 2)))
      .add("prototypeInteractions",
           FigValue::array({obj().add("actions", FigValue::array({obj().add("transitionNodeID", guid(1, 4))}))}));
  FigMapped m = map_fig_document(page_message({main, filled, text, instance}), "Doc");
  EXPECT_TRUE(m.warnings.empty());
  const auto& kids = page_children(m).as_array();
  EXPECT_EQ(kids[1].find("characters")->as_string(), "Hi");
  // A layer shown by an instance gets an id made of the instance's guid and its own: 1:3 inside
  // 1:5 becomes I1:5;1:3.
  EXPECT_EQ(kids[2].find("children")->as_array()[0].find("id")->as_string(), "I1:5;1:3");
  // The interaction stores just a target node. The navigation NAVIGATE and the trigger ON_CLICK
  // are defaults filled in by the mapping.
  EXPECT_EQ(text_of(*kids[2].find("interactions")),
            R"([{"actions":[{"destinationId":"1:4","navigation":"NAVIGATE","type":"NODE"}],"trigger":{"type":"ON_CLICK"}}])");
}

// A chain of frames, each inside the one before, under the page.
FigArray chain(std::uint64_t count) {
  FigArray out;
  // With i = 0 the parent is 1, which `layer` takes as the page; after that layer 3 lies in 2,
  // layer 4 in 3 and so on.
  for (std::uint64_t i = 0; i < count; ++i) out.push_back(layer(i + 2, "FRAME", i + 1));
  return out;
}

// Counts the steps down through first children, so a layer without children has depth 0. Where a
// "children" key exists it must hold at least one layer.
std::size_t depth_of(const json::Value& layer) {
  std::size_t depth = 0;
  const json::Value* at = &layer;
  while (const json::Value* kids = at->find("children")) {
    at = &kids->as_array()[0];
    ++depth;
  }
  return depth;
}

TEST(FigLayers, DepthAndLayerLimits) {
  // The 300 layers have the depths 0 to 299. Those from 0 to 256 are kept, which makes 257 layers
  // and 256 steps between them, and the skipped rest is told once.
  FigMapped deep = map_fig_document(page_message(chain(300)), "Doc");
  EXPECT_EQ(depth_of(page_children(deep).as_array()[0]), kFigLayerDepthLimit);
  EXPECT_EQ(deep.warnings, (std::vector<std::string>{"layers nested deeper than 256 levels were skipped"}));

  FigArray many;
  // Every tenth record is a VARIABLE, which leaves 225,000 layers that can be mapped. The result
  // has the full 200,000, so records that are not mapped do not use up the limit; if they did,
  // fewer layers would arrive.
  for (std::uint64_t i = 0; i < 250'000; ++i) many.push_back(layer(i + 2, i % 10 == 0 ? "VARIABLE" : "RECTANGLE", 1));
  FigMapped wide = map_fig_document(page_message(std::move(many)), "Doc");
  EXPECT_EQ(page_children(wide).as_array().size(), kFigLayerLimit);
  EXPECT_EQ(wide.warnings, (std::vector<std::string>{"the file has more than 200000 layers; the rest were skipped"}));
}

TEST(FigDocument, PagesAndTheirCandidates) {
  {
    // An object without any node still gives a complete tree: a document with the id 0:0 and an
    // empty child list.
    FigMapped m = map_fig_document(obj(), "Doc");
    EXPECT_EQ(text_of(m.tree), R"({"document":{"children":[],"id":"0:0","type":"DOCUMENT"},"name":"Doc"})");
    EXPECT_EQ(m.warnings, (std::vector<std::string>{"the file has no pages"}));
  }
  {
    // No document: every canvas, in byte order of the guid texts.
    FigMapped m = map_fig_document(message_of({node_change(guid(1, 2), "CANVAS", "Two"), node_change(guid(1, 10), "CANVAS", "Ten")}), "Doc");
    const auto& pages = m.tree.find("document")->find("children")->as_array();
    ASSERT_EQ(pages.size(), 2u);
    // Byte order, not number order: "1:10" comes before "1:2" because '1' sorts before '2'.
    EXPECT_EQ(pages[0].find("id")->as_string(), "1:10");
    EXPECT_TRUE(m.warnings.empty());
  }
  {
    // Four candidates lie under the document, and one becomes a page. The frame is skipped with a
    // warning, while the internal canvas and the removed one are left out silently.
    FigValue doc = node_change(guid(0, 0), "DOCUMENT", "D");
    FigValue frame = node_change(guid(0, 1), "FRAME", "F");
    child_of(frame, guid(0, 0), "a");
    FigValue hidden = node_change(guid(0, 2), "CANVAS", "Internal");
    child_of(hidden, guid(0, 0), "b");
    hidden.add("internalOnly", FigValue::boolean(true));
    FigValue page = node_change(guid(0, 3), "CANVAS", "P");
    child_of(page, guid(0, 0), "c");
    page.add("backgroundColor", obj().add("r", num(1)).add("g", num(0)).add("b", num(0)).add("a", num(1)));
    FigValue removed = node_change(guid(0, 4), "CANVAS", "Gone");
    child_of(removed, guid(0, 0), "d");
    removed.add("phase", FigValue::enumeration("REMOVED"));
    FigMapped m = map_fig_document(message_of({doc, frame, hidden, page, removed}), "Doc");
    const auto& pages = m.tree.find("document")->find("children")->as_array();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(text_of(pages[0]),
              R"({"backgroundColor":{"a":1.0,"b":0.0,"g":0.0,"r":1.0},"children":[],"id":"0:3","name":"P","type":"CANVAS"})");
    EXPECT_EQ(m.warnings, (std::vector<std::string>{"document children other than pages were skipped"}));
  }
}

// Two layers share the position "a", so the order of the children also depends on their guid
// texts.
TEST(FigDocument, ChildrenAndFlowsInOrder) {
  FigValue a = layer(5, "FRAME", 1, "b");
  // An empty flow name is replaced by "Flow".
  a.add("prototypeStartingPoint", obj().add("name", FigValue::text("")).add("position", FigValue::text("2")));
  FigValue b = layer(3, "FRAME", 1, "a");
  b.add("prototypeStartingPoint", obj().add("name", FigValue::text("Second")).add("position", FigValue::text("2")));
  FigValue c = layer(10, "FRAME", 1, "a");
  // A starting point that is no object still marks the layer as one, again under the name "Flow".
  c.add("prototypeStartingPoint", FigValue::integer(1));
  FigMapped m = map_fig_document(page_message({a, b, c}), "Doc");
  const json::Value& page = m.tree.find("document")->find("children")->as_array()[0];
  std::vector<std::string> ids;
  for (const json::Value& k : page.find("children")->as_array()) ids.emplace_back(k.find("id")->as_string());
  // Equal positions: by guid text.
  EXPECT_EQ(ids, (std::vector<std::string>{"1:10", "1:3", "1:5"}));
  EXPECT_EQ(text_of(*page.find("flowStartingPoints")),
            R"([{"name":"Flow","nodeId":"1:10"},{"name":"Second","nodeId":"1:3"},{"name":"Flow","nodeId":"1:5"}])");
}

// Definitions sort by the bytes of their sort position: "Zz" comes before "a0" because capitals
// precede small letters. The two at "m" are ordered by guid text, 2:10 before 2:9.
TEST(FigDocument, StyleDefinitions) {
  const auto style = [](std::uint64_t local, std::string_view type, std::string_view sort) {
    FigValue s = obj().add("guid", guid(2, local)).add("type", FigValue::enumeration("RECTANGLE"));
    s.add("styleType", FigValue::enumeration(type)).add("sortPosition", FigValue::text(std::string(sort)));
    return s;
  };
  FigValue a = style(1, "FILL", "a0");
  // "styleDescription" is present but holds a number. The result is an empty description and not
  // the "d" of the other field, which is read only when the first is absent, as for the next
  // style.
  a.add("name", FigValue::text("Red")).add("styleDescription", FigValue::integer(1)).add("description", FigValue::text("d"));
  FigValue z = style(2, "EFFECT", "Zz");
  z.add("description", FigValue::text("Shadow"));
  FigValue tie1 = style(10, "GRID", "m");
  // An empty name is kept as it is; only a missing one becomes "Style", as for 2:9 below.
  tie1.add("name", FigValue::text(""));
  FigValue tie2 = style(9, "TEXT", "m");
  // The type NONE and the soft-deleted mark each keep a record out of the list.
  FigValue none = style(3, "NONE", "a");
  FigValue deleted = style(4, "FILL", "a");
  deleted.add("isSoftDeletedStyle", FigValue::boolean(true));
  FigMapped m = map_fig_document(message_of({a, z, tie1, tie2, none, deleted}), "Doc");
  const json::Value* defs = m.tree.find("styleDefinitions");
  ASSERT_NE(defs, nullptr);
  std::vector<std::string> got;
  for (const json::Value& d : defs->as_array())
    got.push_back(std::string(d.find("id")->as_string()) + " " + std::string(d.find("name")->as_string()) + " " +
                  std::string(d.find("description")->as_string()) + " " + std::string(d.find("styleType")->as_string()));
  EXPECT_EQ(got, (std::vector<std::string>{"2:2 Style Shadow EFFECT", "2:1 Red  FILL", "2:10   GRID", "2:9 Style  TEXT"}));
  EXPECT_EQ(defs->as_array()[0].find("node")->find("id")->as_string(), "2:2");
  // When no record qualifies, the key itself is missing instead of holding an empty list.
  EXPECT_FALSE(map_fig_document(message_of({none}), "Doc").tree.as_object().contains("styleDefinitions"));
}

// What the REST importer builds of the tree, and the .fig warnings.
RestImport build(const FigValue& message, std::vector<std::string>* fig_warnings = nullptr) {
  // `fig_warnings` receives the warnings of the first step alone; those of the REST importer would
  // be in the returned import.
  FigMapped m = map_fig_document(message, "Doc");
  if (fig_warnings) *fig_warnings = m.warnings;
  auto r = map_rest_document(m.tree, nullptr, RestImageSource{});
  EXPECT_TRUE(r.has_value());
  return std::move(*r);
}

// Counts the layers under a node at every depth, without the node itself. It follows children
// without remembering where it was, so it relies on them forming no loop.
std::size_t layers_below(const doc::Document& d, doc::NodeId id) {
  std::size_t n = 0;
  for (doc::NodeId c : d.node(id)->children) n += 1 + layers_below(d, c);
  return n;
}

TEST(FigDocument, IrregularTreesGiveValidDocuments) {
  {
    // Duplicate guids: the later record is mapped, once, at the first
    // position that lists it.
    FigValue first = layer(2, "RECTANGLE", 1, "a");
    // Type and place come from different records: the layer is an ellipse as in this later one,
    // but stands at "a", where the earlier one lists it, and so comes before the frame at "b".
    FigValue again = layer(2, "ELLIPSE", 1, "c");
    FigValue same = layer(3, "FRAME", 1, "b");
    FigValue same_again = layer(3, "FRAME", 1, "b");
    std::vector<std::string> warnings;
    RestImport r = build(page_message({first, again, same, same_again}), &warnings);
    EXPECT_TRUE(doc::validate_tree(r.document).empty());
    const doc::Node& page = *r.document.node(r.document.pages[0]);
    ASSERT_EQ(page.children.size(), 2u);
    EXPECT_TRUE(r.document.node(page.children[0])->is(doc::NodeType::Ellipse));
    EXPECT_TRUE(r.document.node(page.children[1])->is(doc::NodeType::Frame));
    // Two layers are listed twice here, yet the sentence appears once, as equal warnings are kept
    // once.
    EXPECT_EQ(warnings, (std::vector<std::string>{std::string(kFigLayerListedTwice)}));
  }
  {
    // A parent loop reached through a second record of one guid: each
    // layer of the loop is mapped once, and the loop is told once.
    FigValue top = layer(5, "FRAME", 1, "a");
    // This later record of 1:5 names 1:6 as its parent, and 1:6 lies in 1:5. The record before it
    // is what makes the loop reachable from the page.
    FigValue into_loop = layer(5, "FRAME", 6, "a");
    FigValue loop = layer(6, "FRAME", 5, "a");
    std::vector<std::string> warnings;
    RestImport r = build(page_message({top, into_loop, loop}), &warnings);
    EXPECT_EQ(warnings, (std::vector<std::string>{std::string(kFigLayerListedTwice)}));
    EXPECT_TRUE(doc::validate_tree(r.document).empty());
    // 1:5 and the 1:6 inside it; coming back to 1:5 adds nothing.
    EXPECT_EQ(layers_below(r.document, r.document.pages[0]), 2u);
  }
  {
    // One node change listed under two parents: one layer, under the first.
    FigValue frame_a = layer(2, "FRAME", 1, "a");
    FigValue frame_b = layer(3, "FRAME", 1, "b");
    FigValue shared = layer(4, "RECTANGLE", 2, "a");
    FigValue shared_again = layer(4, "RECTANGLE", 3, "a");
    RestImport r = build(page_message({frame_a, frame_b, shared, shared_again}));
    EXPECT_TRUE(doc::validate_tree(r.document).empty());
    // The two frames and the shared rectangle once; mapped under both parents it would make 4.
    EXPECT_EQ(layers_below(r.document, r.document.pages[0]), 3u);
  }
  {
    // A loop entered two ways: B lists A twice (two more records of A, with
    // another child between them), so each turn of the loop once doubled
    // the walk until the layer limit. Each layer is mapped once.
    FigValue a = layer(2, "FRAME", 1, "a");
    FigValue b = layer(3, "FRAME", 2, "a");
    FigValue a_under_b = layer(2, "FRAME", 3, "a");
    FigValue between = layer(4, "RECTANGLE", 3, "b");
    FigValue a_again = layer(2, "FRAME", 3, "c");
    std::vector<std::string> warnings;
    RestImport r = build(page_message({a, b, a_under_b, between, a_again}), &warnings);
    EXPECT_EQ(warnings, (std::vector<std::string>{std::string(kFigLayerListedTwice)}));
    EXPECT_TRUE(doc::validate_tree(r.document).empty());
    // The layers 1:2, 1:3 and 1:4, each once, although 1:2 is listed three times.
    EXPECT_EQ(layers_below(r.document, r.document.pages[0]), 3u);
  }
}

// An instance never shows a component it lies in, whether the component
// is on the page around it or the main of an instance around it; its own
// node stays, without layers.
TEST(FigLayers, AComponentIsNeverShownInsideItself) {
  // Component 1:2 holds a rectangle, an instance of itself (1:4) and an instance of 1:5 (1:7).
  // Component 1:5 in turn holds an instance of 1:2 (1:6), so the two components also contain each
  // other by way of their instances.
  FigValue main = layer(2, "SYMBOL", 1, "a");
  FigValue inside = layer(3, "RECTANGLE", 2, "a");
  FigValue self = layer(4, "INSTANCE", 2, "b");
  self.add("symbolData", obj().add("symbolID", guid(1, 2)));
  FigValue other = layer(5, "SYMBOL", 1, "b");
  FigValue back = layer(6, "INSTANCE", 5, "a");
  back.add("symbolData", obj().add("symbolID", guid(1, 2)));
  FigValue inner = layer(7, "INSTANCE", 2, "c");
  inner.add("symbolData", obj().add("symbolID", guid(1, 5)));
  FigMapped m = map_fig_document(page_message({main, inside, self, other, back, inner}), "Doc");
  const auto kids = page_children(m).as_array();
  ASSERT_EQ(kids.size(), 2u);
  const auto in_main = kids[0].find("children")->as_array();
  ASSERT_EQ(in_main.size(), 3u);
  EXPECT_EQ(in_main[1].find("id")->as_string(), "1:4");
  // The "children" key is absent, not an empty list, when an instance may not show its component.
  EXPECT_EQ(in_main[1].find("children"), nullptr);
  // 1:7 shows 1:5, whose instance of 1:2 shows nothing inside 1:2.
  const auto via_other = in_main[2].find("children")->as_array();
  ASSERT_EQ(via_other.size(), 1u);
  EXPECT_EQ(via_other[0].find("id")->as_string(), "I1:7;1:6");
  EXPECT_EQ(via_other[0].find("children"), nullptr);
  // Beside the component, 1:5's instance of it shows it in full.
  const auto beside = kids[1].find("children")->as_array();
  ASSERT_EQ(beside.size(), 1u);
  // The rectangle and the two instances that lie directly in 1:2: here the component is not around
  // the instance, so its layers may be shown.
  EXPECT_EQ(beside[0].find("children")->as_array().size(), 3u);
}

}  // namespace
}  // namespace sketvane::format
