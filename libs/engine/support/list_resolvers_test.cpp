/*
 * Runs the list readers on small documents and JSON literals, comparing whole results on success
 * and a fragment of the message on failure. Case tables carry an `error` pointer that is null when
 * the call must succeed; the width point table uses an empty `want` for failure instead. The cases
 * concentrate on precedence between ids and names, on repeated references and on inputs that must
 * be refused.
 */
#include "engine/support/list_resolvers.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/json/reader.hpp"
#include "doc/tree/document_test_fixture.hpp"
#include "engine/core/engine.hpp"
#include "engine/styles/styles_test_support.hpp"

namespace sketvane::engine {
namespace {

using testing::make_collection;
using testing::make_style;
namespace json = base::json;

// A literal that does not parse is reported as a test failure and replaced by a default value, so
// the test goes on without dereferencing an empty result.
json::Value parse(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : json::Value();
}

std::string error_text(const CommandError& e) { return e.to_string(); }

TEST(ListResolvers, LibraryRefsByIdThenNameOrPath) {
  doc::Document d;
  // The second library's id equals the first one's name, which makes the reference "Icons"
  // ambiguous on purpose.
  d.libraries.make_mut().enabled = {{"lib-a", "Icons", "/x/icons.svn", 1}, {"Icons", "Brand", "/x/brand.svn", 2}};
  Engine engine = Engine::from_document(std::move(d));
  struct Case {
    std::vector<std::string> refs;
    std::vector<std::string> want_ids;  // empty with an error
    const char* error;
  };
  // A path and an id of the same library give it twice, so nothing removes duplicates. "brand"
  // fails because case counts, and the valid "lib-a" before it is not returned either.
  const Case cases[] = {
      {{"Brand"}, {"Icons"}, nullptr},
      {{"Icons"}, {"Icons"}, nullptr},  // an id wins over another library's name
      {{"/x/icons.svn", "lib-a"}, {"lib-a", "lib-a"}, nullptr},
      {{"lib-a", "brand"}, {}, "no enabled library `brand`"},
  };
  for (const Case& c : cases) {
    auto got = resolve_library_refs("library.acceptUpdates", c.refs, engine);
    if (c.error != nullptr) {
      ASSERT_FALSE(got.has_value());
      // Searches for a fragment, so the text that `to_string` puts around the message is free to
      // change.
      EXPECT_NE(error_text(got.error()).find(c.error), std::string::npos) << error_text(got.error());
      continue;
    }
    ASSERT_TRUE(got.has_value()) << error_text(got.error());
    std::vector<std::string> ids;
    for (const auto& l : *got) ids.push_back(l.id);
    EXPECT_EQ(ids, c.want_ids);
  }
  // An engine without a document must give the dedicated error kind, not a complaint about the
  // reference.
  Engine empty;
  const std::vector<std::string> one = {"x"};
  auto none = resolve_library_refs("library.acceptUpdates", one, empty);
  ASSERT_FALSE(none.has_value());
  EXPECT_TRUE(std::holds_alternative<CommandError::NoOpenDocument>(none.error().value));
}

TEST(ListResolvers, ExportCollectionsAndStyles) {
  // The second collection is named like the first one's id, so "C:1" could mean either.
  const std::vector<doc::Collection> cols = {make_collection("C:1", "Colors"), make_collection("C:2", "C:1")};
  struct Case {
    const char* values;
    const char* error;
    std::size_t count;
  };
  // The failing cases cover a number, a wrong case and a null; the message must show the element
  // as JSON text, quotes included for a string.
  const Case cases[] = {
      {R"(["Colors","C:2"])", nullptr, 2},
      {R"(["C:1"])", nullptr, 1},
      {R"(["Colors", 3])", "no collection 3", 0},
      {R"(["colors"])", "no collection \"colors\"", 0},
      {R"([null])", "no collection null", 0},
  };
  for (const Case& c : cases) {
    const json::Value v = parse(c.values);
    auto got = select_export_collections("variable.export", v.as_array(), cols);
    if (c.error != nullptr) {
      ASSERT_FALSE(got.has_value()) << c.values;
      EXPECT_NE(error_text(got.error()).find(c.error), std::string::npos) << error_text(got.error());
      continue;
    }
    ASSERT_TRUE(got.has_value()) << c.values;
    EXPECT_EQ(got->size(), c.count);
    // In both succeeding cases the first result is the collection with id "C:1": once by its name
    // "Colors", once by an id that the second collection bears as its name.
    EXPECT_EQ(got->front().id, "C:1") << c.values;
  }
}

TEST(ListResolvers, PublishSelection) {
  // Two components and a style share the name "Button", so a single text has to pick all three.
  doc::testing::TestDoc t;
  const NodeId a = t.add(doc::NodeType::Component, t.page, 0, 0, 10, 10, "Button");
  const NodeId b = t.add(doc::NodeType::Component, t.page, 0, 0, 10, 10, "Button");
  const NodeId c = t.add(doc::NodeType::Component, t.page, 0, 0, 10, 10, "Card");
  t.doc.styles.mut().push_back(make_style("S:1", "Button"));
  t.doc.variables.collections.mut().push_back(make_collection("C:1", "Tokens"));
  const PublishCandidates cand{{a, b, c}, {"S:1"}, {"C:1"}};
  struct Case {
    const char* args;
    PublishSelection want;
    const char* error;
  };
  // The text form of the component's node id, used below to select it by string instead of by
  // number.
  const std::string c_text = fmt::format("0:{}", c);
  // A missing and a null argument both mean an empty selection. "Tokens" and "C:1" name one
  // collection twice and yield it twice. "Card" is valid, yet the unknown "Nope" after it fails
  // the whole call.
  const Case cases[] = {
      {R"({"include":["Button"]})", {{a, b}, {"S:1"}, {}}, nullptr},
      {R"({})", {}, nullptr},
      {R"({"include":null})", {}, nullptr},
      {R"({"include":[" S:1 ", "Tokens", "C:1"]})", {{}, {"S:1"}, {"C:1", "C:1"}}, nullptr},
      {R"({"include":[4]})", {{c}, {}, {}}, nullptr},
      {R"({"include":[3.0]})", {}, "3.0 is not a local component, component set, style or variable collection of this file"},
      {R"({"include":["Card", "Nope"]})", {}, "\"Nope\" is not a local component"},
      {R"({"include":[1]})", {}, "1 is not a local component"},
      {R"({"include":"Button"})", {},
       "`include` must be an array of component ids and style or variable collection ids or names"},
  };
  // The case with the literal 4 depends on the fixture handing out this id; stopping here gives a
  // clearer failure than a mismatch in the loop.
  ASSERT_EQ(c, 4u);
  for (const Case& k : cases) {
    auto got = read_publish_selection("library.publish", parse(k.args), "include", cand, t.doc);
    if (k.error != nullptr) {
      ASSERT_FALSE(got.has_value()) << k.args;
      EXPECT_NE(error_text(got.error()).find(k.error), std::string::npos) << error_text(got.error());
      continue;
    }
    ASSERT_TRUE(got.has_value()) << k.args << " " << error_text(got.error());
    EXPECT_EQ(*got, k.want) << k.args;
  }
  // A component named by its id text, with white space around it.
  const json::Value by_id = json::Object{{"include", json::Array{json::Value(" " + c_text + " ")}}};
  // The padded text must be trimmed before it is read as an id, or nothing would match.
  auto got = read_publish_selection("library.publish", by_id, "include", cand, t.doc);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->components, std::vector<NodeId>{c});
}

TEST(ListResolvers, MergeResolutions) {
  auto ok = read_merge_resolutions("branch.merge", parse(R"({"b":"branch","a":"main"})"));
  ASSERT_TRUE(ok.has_value());
  // The input lists "b" first; the result comes in key order, with true standing for "main".
  EXPECT_EQ(*ok, (std::vector<std::pair<std::string, bool>>{{"a", true}, {"b", false}}));
  // "a" is valid and "b" is not because of its capital letter, so the error has to name `b`.
  auto bad = read_merge_resolutions("branch.merge", parse(R"({"a":"main","b":"Branch"})"));
  ASSERT_FALSE(bad.has_value());
  EXPECT_NE(error_text(bad.error()).find(R"(the resolution of `b` is "branch" or "main")"), std::string::npos);
}

TEST(ListResolvers, WidthPoints) {
  struct Case {
    const char* element;
    std::optional<doc::WidthPoint> want;
  };
  using W = doc::WidthPoint;
  // Left 2 and right 6 become scale 4 and bias 0.5. A negative side counts as 0. Numbers may come
  // as text, "3px" reading as 3. With only "left" given, "width" is used if present, else the
  // point fails. An unreadable third array element is dropped, while an unreadable first one is
  // fatal.
  const Case cases[] = {
      {R"({"t":0.5,"left":2,"right":6})", W{0.5, 4, 0.5}},
      {R"({"t":0,"left":-1,"right":0})", W{0, 0, 0}},
      {R"({"t":"0.5","left":"3px","right":1})", W{0.5, 2, -0.5}},
      {R"([0.25,1.5])", W{0.25, 1.5, 0}},
      {R"({"t":1,"width":2,"scale":3})", W{1, 3, 0}},
      {R"({"t":1,"left":2,"width":5})", W{1, 5, 0}},
      {R"({"t":1,"left":2})", std::nullopt},
      {R"({"t":1,"scale":"big","width":2})", std::nullopt},
      {R"({"scale":1})", std::nullopt},
      {R"([0.5,2,"x"])", W{0.5, 2, 0}},
      {R"([0,1,3,"ignored"])", W{0, 2, 0.5}},
      {R"([1])", std::nullopt},
      {R"(["a",1])", std::nullopt},
      {R"(7)", std::nullopt},
  };
  for (const Case& c : cases) {
    const json::Value list = json::Array{parse(c.element)};
    const auto got = read_width_points(list.as_array());
    if (!c.want) {
      EXPECT_FALSE(got.has_value()) << c.element;
      continue;
    }
    // Stops the test here on failure, because the lines below dereference the result.
    ASSERT_TRUE(got.has_value()) << c.element;
    ASSERT_EQ(got->size(), 1u);
    EXPECT_EQ(got->front().t, c.want->t) << c.element;
    EXPECT_EQ(got->front().scale, c.want->scale) << c.element;
    EXPECT_EQ(got->front().bias, c.want->bias) << c.element;
  }
  // One unreadable element makes the whole list unreadable.
  EXPECT_FALSE(read_width_points(parse(R"([[0,1],[1]])").as_array()).has_value());
  // An empty array is readable and gives no points, unlike the failure just above.
  EXPECT_EQ(read_width_points(parse("[]").as_array())->size(), 0u);
}

}  // namespace
}  // namespace sketvane::engine
