/*
 * Drives the style and variable commands by id with JSON arguments, then checks the returned JSON,
 * the document left behind and the undo list. `run` fires a command for its effect and `listed`
 * one for its result, on engines whose layers and styles are named by fixed ids, such as layer 4
 * and style "S:2". Tests that need other content build or alter a `doc::Document` first and hand
 * it to `Engine::from_document`. The text tests compare spans to follow style links and
 * per-character looks to follow values, because a link may go while the look must stay.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/value.hpp"
#include "doc/paint/gradient.hpp"
#include "doc/text/text_edit.hpp"
#include "doc/tree/tree.hpp"
#include "doc/variables/style.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/cmd/styles_test_fixture.hpp"
#include "engine/cmd/text_session.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/registry.hpp"
#include "engine/json/engine_values_json.hpp"

namespace sketvane::engine {
namespace {

using base::json::Array;
using base::json::Object;
using base::json::Value;

// The module's rows in their fixed order; every one edits the document but
// the listing.
TEST(StyleCommands, RegistersItsRowsInOrder) {
  CommandRegistry r;
  register_style_commands(r);
  const char* ids[] = {"paint.documentColors", "style.create", "style.apply", "style.detach", "style.update",
                       "style.bind", "style.duplicate", "style.move", "style.renameFolder", "style.delete",
                       "style.list", "variable.createCollection", "variable.addMode", "variable.create",
                       "variable.set", "variable.delete", "variable.bind", "variable.setMode", "variable.list"};
  // Stops here when the counts differ, since the loop below indexes both lists with the same `i`.
  ASSERT_EQ(r.entries().size(), std::size(ids));
  for (std::size_t i = 0; i < std::size(ids); ++i) {
    EXPECT_EQ(r.entries()[i].id, ids[i]);
    const std::string_view id = r.entries()[i].id;
    // These three ids must be registered as not editing the document; every other row must be
    // marked as editing it.
    const bool reads = id == "paint.documentColors" || id == "style.list" || id == "variable.list";
    EXPECT_EQ(r.entries()[i].edits_document, !reads) << ids[i];
  }
  EXPECT_EQ(r.find("paint.documentColors")->label, "Document colours");
  EXPECT_EQ(r.find("paint.documentColors")->params_help,
            "{page?, limit? (default 21)} → solid colours used on the page, most used first");
  EXPECT_EQ(r.find("style.list")->label, "List styles");
  EXPECT_EQ(r.find("style.list")->params_help, "{type?}");
  EXPECT_EQ(r.find("style.update")->label, "Edit style");
  EXPECT_EQ(r.find("variable.setMode")->params_help,
            "{ids? (frames/page), collection, mode (id or name; null: Auto, inherited from the parent)}");
  // Only the two ends of this help text are pinned, so the list of bindable fields between them
  // can grow without touching this test.
  EXPECT_TRUE(r.find("style.bind")->params_help.starts_with(
      "{style, field, variable? (id or name; none: unbind)}  bind a variable to a field of the style's value: "));
  EXPECT_TRUE(r.find("style.bind")->params_help.ends_with("the style keeps it resolved in the default modes"));
}

TEST(StyleCommands, Table) {
  const auto cases = testing::load_command_cases("engine/styles.cases");
  // A case file that loads as nothing would otherwise let the loop pass without testing a single
  // command.
  ASSERT_FALSE(cases.empty());
  // Each case gets a newly made engine, so no case sees the edits of an earlier one and their
  // order in the file does not matter.
  for (const auto& c : cases) testing::run_command_case(c, testing::styles_engine());
}

// Runs a command that must succeed. The assertion leaves only this helper, so after a failure the
// calling test still goes on to its next line.
void run(Engine& e, std::string_view id, const Value& args) {
  auto r = execute_command(e, id, args);
  ASSERT_TRUE(r.has_value()) << id << ": " << r.error().to_string();
}

// Runs a command on JSON text and returns its result. It uses EXPECT because ASSERT needs a void
// function; text that does not parse or a command that fails is reported and gives a default
// `Value`, which is why the loops over results check for an array first.
Value listed(Engine& e, std::string_view id, std::string_view args) {
  auto parsed = base::json::parse(args);
  EXPECT_TRUE(parsed.has_value()) << args;
  auto r = execute_command(e, id, parsed ? *parsed : Value());
  EXPECT_TRUE(r.has_value()) << id << " " << args << ": " << (r ? "" : r.error().to_string());
  return r ? *r : Value();
}

// Every style in list order, library copies included, or those whose kind
// name is the type exactly; each in the style's own JSON form, "bound"
// only when it binds a variable. The listing changes nothing.
TEST(StyleCommands, ListsStylesOfAKind) {
  Engine e = testing::styles_engine();
  run(e, "style.bind", Value(Object{{"style", "Brand"}, {"field", "fill"}, {"variable", "brand"}}));
  // Counted after the bind, which is an edit of its own, so the comparison at the end covers the
  // listings alone.
  const std::size_t steps = e.active_tab()->undo.size();
  const std::vector<std::string> all = {"S:1", "S:2", "S:3", "S:4", "S:9"};
  // A null type filters nothing, just like a missing one. The match is case-sensitive, and an
  // unknown name or a type that is not text gives an empty list rather than an error.
  const struct {
    const char* args;
    std::vector<std::string> ids;
  } cases[] = {
      {"{}", all},
      {R"({"type": null})", all},
      {R"({"type": "paint"})", {"S:1", "S:9"}},
      {R"({"type": "text"})", {"S:2"}},
      {R"({"type": "effect"})", {"S:3"}},
      {R"({"type": "grid"})", {"S:4"}},
      {R"({"type": "Text"})", {}},
      {R"({"type": "fill"})", {}},
      {R"({"type": 3})", {}},
  };
  const std::vector<doc::Style>& styles = e.active_tab()->document->styles;
  for (const auto& c : cases) {
    const Value got = listed(e, "style.list", c.args);
    ASSERT_TRUE(got.is_array()) << c.args;
    std::vector<std::string> ids;
    for (const Value& style : got.as_array()) {
      ids.emplace_back(style.find("id")->as_string());
      // The lookup is handed an id here, while other tests hand it a name: `style_by_name` finds a
      // style by either.
      const doc::Style* own = doc::style_by_name(styles, ids.back());
      ASSERT_NE(own, nullptr) << ids.back();
      EXPECT_EQ(style, style_to_json_value(*own)) << c.args;
    }
    // Comparing whole vectors checks the order as well, and catches a style listed twice.
    EXPECT_EQ(ids, c.ids) << c.args;
  }
  const Value paints = listed(e, "style.list", R"({"type": "paint"})");
  // Pins the exact text: members come in alphabetical order, and the binding made with the short
  // field name "fill" is stored under its full path, "fills/0/color".
  EXPECT_EQ(base::json::to_string(paints.as_array()[0]),
            R"({"bound":{"fills/0/color":"VariableID:1"},"description":"","id":"S:1","name":"Brand",)"
            R"("paints":[{"blend":"normal","color":{"a":1.0,"b":0.0,"g":0.0,"r":1.0},"opacity":1.0,)"
            R"("type":"solid","visible":true}],"type":"paint"})");
  EXPECT_EQ(paints.as_array()[1].find("bound"), nullptr) << "no bindings, no \"bound\"";
  EXPECT_EQ(e.active_tab()->undo.size(), steps);

  // A default-constructed engine has no document open, so even a command that only reads is
  // refused.
  Engine none;
  auto r = execute_command(none, "style.list", Value(Object{}));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().to_string(), "no open document");
}

// The paint's opacity is separate from the alpha inside the colour, so a test can make a colour
// translucent in either way.
doc::Paint solid(doc::Color c, float opacity = 1, bool visible = true) {
  return doc::Paint{.kind = doc::SolidPaint{c}, .opacity = opacity, .visible = visible};
}

// Inserts a 10 by 10 layer and replaces both its paint lists, even with empty ones, so whatever
// paint a new layer starts with cannot add to the colour counts.
NodeId add_painted(doc::Document& d, NodeId parent, std::vector<doc::Paint> fills, std::vector<doc::Paint> strokes = {},
                   doc::NodeType type = doc::NodeType::Rectangle) {
  const NodeId id = doc::insert_new_node(d, parent, doc::NodeKind::of_type(type), "R", 0, 0, 10, 10).value();
  doc::Node* n = d.get_node_mut(id);
  n->fills = doc::SharedList<doc::Paint>(std::move(fills));
  n->strokes = doc::SharedList<doc::Paint>(std::move(strokes));
  return id;
}

// The solid colours of the current page or of the layer given, most used
// first: a red at half opacity and one at alpha 0.25 are one entry (both
// alpha byte 64), a hidden red and a red gradient count nothing, equal
// counts go by their hex text. The alpha is not written.
TEST(StyleCommands, DocumentColoursOfAPageOrALayer) {
  doc::Document d("Colours");
  const NodeId page = d.pages.front();
  const doc::Color red{1, 0, 0, 1}, blue{0, 0, 1, 1}, green{0, 1, 0, 1};
  add_painted(d, page, {solid(red, 0.5f)});
  add_painted(d, page, {solid({1, 0, 0, 0.25f})});
  // Neither paint may count: were the hidden red or the gradient's stops included, red would
  // exceed 2 and move ahead of blue.
  add_painted(d, page, {solid(red, 1, false), doc::Paint{.kind = doc::Gradient{.stops = {{0, red}, {1, red}}}}});
  // The frame has a fill and a child with a stroke. On the page, blue therefore counts 2, once
  // from the nested stroke and once from the last rectangle's fill, which shows that strokes and
  // nested layers are included.
  const NodeId frame = add_painted(d, page, {solid(green)}, {}, doc::NodeType::Frame);
  add_painted(d, frame, {}, {solid(blue)});
  add_painted(d, page, {solid(blue)});
  // Drops the changes recorded while the layers were added, so the engine starts from a document
  // with none pending.
  d.changed.clear();
  Engine e = Engine::from_document(std::move(d));
  // Blue precedes red at 2 each because "0000FF" sorts before "FF0000". Given the frame, its own
  // green fill counts along with the blue inside it. An id that names no layer gives an empty
  // list, not an error, and the limit cuts after sorting, so 2 drops green.
  const struct {
    std::string args;
    const char* colors;
  } cases[] = {
      {"{}", R"({"colors":[{"color":"0000FF","count":2},{"color":"FF0000","count":2},{"color":"00FF00","count":1}]})"},
      {fmt::format(R"({{"page": {}}})", page), R"({"colors":[{"color":"0000FF","count":2},{"color":"FF0000","count":2},{"color":"00FF00","count":1}]})"},
      {fmt::format(R"({{"page": {}}})", frame), R"({"colors":[{"color":"0000FF","count":1},{"color":"00FF00","count":1}]})"},
      {R"({"page": 999})", R"({"colors":[]})"},
      {R"({"limit": 2})", R"({"colors":[{"color":"0000FF","count":2},{"color":"FF0000","count":2}]})"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(base::json::to_string(listed(e, "paint.documentColors", c.args)), c.colors) << c.args;
  // The command only reads, so it must leave no undo step.
  EXPECT_TRUE(e.active_tab()->undo.empty());

  Engine none;
  auto r = execute_command(none, "paint.documentColors", Value(Object{}));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().to_string(), "no open document");
}

// The limit: a number is clamped to 1..500 and cut to a whole number;
// anything else, or none, is 21.
TEST(StyleCommands, DocumentColoursLimit) {
  doc::Document d("Many colours");
  // All 600 colours differ, so none merge: `i % 256` sets red and `i / 256` sets green, and 300,
  // for instance, gives red 44 and green 1. There must be more than 500 for the upper clamp to
  // show.
  for (int i = 0; i < 600; ++i)
    add_painted(d, d.pages.front(), {solid({static_cast<float>(i % 256) / 255, static_cast<float>(i / 256) / 255, 0, 1})});
  d.changed.clear();
  Engine e = Engine::from_document(std::move(d));
  // Text that begins with a number is read as that number, so "7px" gives 7 while "x" falls back
  // to 21. 0 and -3 are raised to 1, 2.9 is cut to 2 and 1000 is lowered to 500.
  const struct {
    const char* args;
    std::size_t count;
  } cases[] = {
      {"{}", 21},           {R"({"limit": null})", 21}, {R"({"limit": "x"})", 21},  {R"({"limit": [5]})", 21},
      {R"({"limit": 0})", 1}, {R"({"limit": -3})", 1},  {R"({"limit": 1})", 1},     {R"({"limit": 2.9})", 2},
      {R"({"limit": "7px"})", 7}, {R"({"limit": 500})", 500}, {R"({"limit": 1000})", 500},
  };
  for (const auto& c : cases) {
    const Value got = listed(e, "paint.documentColors", c.args);
    const Value* colors = got.find("colors");
    ASSERT_TRUE(colors && colors->is_array()) << c.args;
    EXPECT_EQ(colors->as_array().size(), c.count) << c.args;
  }
}

// The id must name a text layer, as the result of `as` is dereferenced unchecked. The reference
// points into the open document, so copy the text before running a command whose effect is to be
// compared.
const doc::TextData& text_of(const Engine& e, NodeId id) {
  return *e.active_tab()->document->node(id)->as<doc::NodeKind::Text>();
}

// The style in force at every character, from the text's spans.
std::vector<doc::TextStyle> char_looks(const doc::TextData& text) {
  // Repeats each span's style once per character, so two texts can be compared even when their
  // spans are split differently: {0, 3} and {3, 11} give 11 entries.
  std::vector<doc::TextStyle> out;
  for (const doc::StyleSpan& s : doc::style_spans(text)) out.insert(out.end(), s.end - s.start, *s.style);
  return out;
}

// (start, end, style id) of every span of the text.
std::vector<std::tuple<std::uint64_t, std::uint64_t, std::string>> spans(const Engine& e, NodeId id) {
  // Ends are exclusive. The id is "" both for a span without a style and for a style that links to
  // nothing, so the two look alike here.
  std::vector<std::tuple<std::uint64_t, std::uint64_t, std::string>> out;
  for (const doc::StyleSpan& s : doc::style_spans(text_of(e, id)))
    out.emplace_back(s.start, s.end, s.style ? s.style->style_id.value_or("") : "");
  return out;
}

// The links held by the layer as a whole, apart from the `style_id` that each run of characters
// carries in its own style.
const doc::StyleRefs& links(const Engine& e, NodeId id) { return e.active_tab()->document->node(id)->rare().styles; }

TEST(StyleCommands, TextStylesGoOnTheSelectedCharactersWhileEditing) {
  Engine e = testing::styles_engine();
  // The selection belongs to an open edit session, so the session on layer 4 has to start before
  // characters can be selected.
  ASSERT_TRUE(begin_text_edit(e, 4, std::nullopt, false).has_value());
  ASSERT_TRUE(set_text_selection(e, 0, 5).has_value());
  // Makes the selected characters differ from the layer's base style, so the test can tell which
  // of the two the new style copies.
  run(e, "text.bold", Value(Object{}));
  // "Hello" is bold: the new style takes the first selected character's
  // style and styles only the selection; the layer's link stays as it was.
  run(e, "style.create", Value(Object{{"type", "text"}, {"name", "Heading"}}));
  // A created style is appended, so it is the last in the list.
  const doc::Style& heading = e.active_tab()->document->styles.back();
  EXPECT_NE(std::get<doc::StyleKind::Text>(heading.kind.value).style.font_style, text_of(e, 4).style.font_style);
  // The stored style must not carry a link of its own; only the characters refer to it.
  EXPECT_FALSE(std::get<doc::StyleKind::Text>(heading.kind.value).style.style_id.has_value());
  using Spans = std::vector<std::tuple<std::uint64_t, std::uint64_t, std::string>>;
  EXPECT_EQ(spans(e, 4), (Spans{{0, 5, "S:6"}, {5, 11, ""}}));
  EXPECT_FALSE(links(e, 4).text.has_value());

  ASSERT_TRUE(set_text_selection(e, 6, 11).has_value());
  run(e, "style.apply", Value(Object{{"style", "Body"}}));
  // The character at 5 lies in neither selection and stays unlinked between the two styled runs.
  EXPECT_EQ(spans(e, 4), (Spans{{0, 5, "S:6"}, {5, 6, ""}, {6, 11, "S:2"}}));
  EXPECT_FALSE(links(e, 4).text.has_value());
}

TEST(StyleCommands, RangesRunFromStartOrToEnd) {
  using Spans = std::vector<std::tuple<std::uint64_t, std::uint64_t, std::string>>;
  Engine e = testing::styles_engine();
  // With `ids` given, no edit session is needed. A missing end means the end of the text, here 11;
  // in the second half, a missing start means 0.
  run(e, "style.apply", Value(Object{{"ids", Array{Value(4)}}, {"style", "Body"}, {"start", 2}}));
  EXPECT_EQ(spans(e, 4), (Spans{{0, 2, ""}, {2, 11, "S:2"}}));
  // A second engine, so the span styled above does not mix with this one.
  Engine f = testing::styles_engine();
  run(f, "style.apply", Value(Object{{"ids", Array{Value(4)}}, {"style", "Body"}, {"end", 3}}));
  EXPECT_EQ(spans(f, 4), (Spans{{0, 3, "S:2"}, {3, 11, ""}}));

  // Detaching characters keeps every value and clears only the reference.
  const doc::TextData before = text_of(f, 4);
  // Detaches only part of the linked run 0..3, so the run must split and the character at 2 keeps
  // its link.
  run(f, "style.detach", Value(Object{{"ids", Array{Value(4)}}, {"which", "text"}, {"start", 0}, {"end", 2}}));
  EXPECT_EQ(spans(f, 4), (Spans{{0, 2, ""}, {2, 3, "S:2"}, {3, 11, ""}}));
  const std::vector<doc::TextStyle> was = char_looks(before);
  const std::vector<doc::TextStyle> now = char_looks(text_of(f, 4));
  ASSERT_EQ(was.size(), now.size());
  for (std::size_t i = 0; i < now.size(); ++i) {
    // The links are meant to differ after the detach, so they are cleared on both copies;
    // everything left must be equal.
    doc::TextStyle a = was[i];
    doc::TextStyle b = now[i];
    a.style_id.reset();
    b.style_id.reset();
    EXPECT_EQ(a, b) << "character " << i;
  }
}

// Deleting a text style used by some characters only unlinks them: every
// character keeps its font, size and spacing.
TEST(StyleCommands, DeletingATextStyleKeepsTheCharactersLook) {
  Engine e = testing::styles_engine();
  run(e, "style.apply", Value(Object{{"ids", Array{Value(4)}}, {"style", "Body"}, {"start", 6}}));
  // Taken before the deletion, while characters 6 to 10 still carry the values of "Body".
  const std::vector<doc::TextStyle> was = char_looks(text_of(e, 4));
  run(e, "style.delete", Value(Object{{"style", "S:2"}}));
  for (const auto& [start, end, id] : spans(e, 4)) EXPECT_EQ(id, "") << start << ".." << end;
  const std::vector<doc::TextStyle> now = char_looks(text_of(e, 4));
  ASSERT_EQ(was.size(), now.size());
  for (std::size_t i = 0; i < now.size(); ++i) {
    // The link is cleared on the old side only, so equality also proves that the character now
    // links to no style.
    doc::TextStyle a = was[i];
    a.style_id.reset();
    EXPECT_EQ(a, now[i]) << "character " << i;
  }
  EXPECT_EQ(doc::style_by_name(e.active_tab()->document->styles, "Body"), nullptr);
}

// An edited fill style reaches every layer linked to it in the next commit,
// each in its own modes when the style binds a variable.
TEST(StyleCommands, UpdatedStylesShowInEveryLinkedLayersModes) {
  Engine e = testing::styles_engine();
  run(e, "style.apply", Value(Object{{"ids", Array{Value(6)}}, {"style", "Brand"}}));
  // The mode is set on layer 5, yet layer 6 is the one checked: it takes Dark from layer 5 by
  // inheritance, while layer 3 stays in the default mode.
  run(e, "variable.setMode", Value(Object{{"ids", Array{Value(5)}}, {"collection", "Theme"}, {"mode", "Dark"}}));
  run(e, "style.bind", Value(Object{{"style", "Brand"}, {"field", "fill"}, {"variable", "brand"}}));
  // Builds a new summary on every call, so the same lambda shows the layers before and after the
  // style is edited.
  const auto fills = [&](NodeId id) {
    return testing::summary_at(testing::document_summary(e), fmt::format("nodes.{}.fills", id));
  };
  EXPECT_EQ(fills(3), Value(Array{Value("#FF0000")}));
  EXPECT_EQ(fills(6), Value(Array{Value("#0000FF")}));
  // The first paint is given as black, but neither layer turns black: the binding survives the
  // update, so the variable's red or blue still replaces that colour. The second paint is unbound
  // and arrives as written.
  run(e, "style.update", Value(Object{{"style", "Brand"}, {"value", Array{Value("#000000"), Value("#FFFFFF")}}}));
  EXPECT_EQ(fills(3), Value(Array{Value("#FF0000"), Value("#FFFFFF")}));
  EXPECT_EQ(fills(6), Value(Array{Value("#0000FF"), Value("#FFFFFF")}));
  EXPECT_EQ(links(e, 3).fill, "S:1");
  EXPECT_EQ(links(e, 6).fill, "S:1");
  // The style itself keeps the default modes' value.
  const doc::Style& brand = e.active_tab()->document->styles.front();
  EXPECT_EQ(std::get<doc::StyleKind::Paint>(brand.kind.value).paints.size(), 2u);
}

TEST(StyleCommands, AGradientHasNoBindableColourOfItsOwn) {
  // The style is changed in the document before an engine takes it over, so no command has to make
  // the gradient.
  doc::Document d = testing::styles_document();
  doc::Gradient g;
  g.stops = {{0, {0, 0, 0, 1}}, {1, {1, 1, 1, 1}}};
  // Starts from a solid paint and swaps only its kind, leaving the paint's other members as
  // `solid_paint` set them.
  doc::Paint paint = doc::solid_paint({0, 0, 0, 1});
  paint.kind = g;
  std::get<doc::StyleKind::Paint>(d.styles.mut().front().kind.value).paints = {paint};
  Engine e = Engine::from_document(std::move(d));
  // The short name "fill" means the colour of the first paint, which a gradient lacks, so the
  // command is refused.
  auto r = execute_command(e, "style.bind", Value(Object{{"style", "Brand"}, {"field", "fill"}, {"variable", "brand"}}));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().to_string(), "invalid parameters for `style.bind`: the style has no field `fill` to bind");
  // The full path still reaches a colour inside the gradient; stops count from 0, so this is the
  // second of the two.
  run(e, "style.bind", Value(Object{{"style", "Brand"}, {"field", "fills/0/stops/1/color"}, {"variable", "brand"}}));
}

// A text style's members come in camelCase from panels, plugins and agents
// and in snake_case from the records' own JSON: both name the same field,
// and a line height or letter spacing may be written leniently.
TEST(StyleCommands, TextStyleValuesReadEitherCaseOfMemberNames) {
  // A member that is not given must come out as size 12, face "Regular" and the default line
  // height, under both commands. In the case with two names, "font_size" wins with 2 because "_"
  // sorts after the capital "S" of "fontSize".
  const struct {
    const char* value;
    double size;
    const char* face;
    doc::LineHeight line_height;
  } cases[] = {
      {R"({"fontSize": 40})", 40, "Regular", {}},
      {R"({"font_size": 32, "fontStyle": "Bold"})", 32, "Bold", {}},
      {R"({"fontSize": 14, "lineHeight": "150%"})", 14, "Regular", {doc::LineHeight::Percent{150}}},
      {R"({"lineHeight": {"unit": "pixels", "value": 20}})", 12, "Regular", {doc::LineHeight::Pixels{20}}},
      // Of two names for one field the later in key order wins.
      {R"({"fontSize": 1, "font_size": 2})", 2, "Regular", {}},
      // A member the text style does not have is left out.
      {R"({"size": 40})", 12, "Regular", {}},
  };
  for (const auto& c : cases) {
    const auto value = base::json::parse(c.value);
    ASSERT_TRUE(value) << c.value;
    for (const char* command : {"style.create", "style.update"}) {
      // Each command and value gets its own engine, so an update of "Body" never starts from the
      // result of an earlier case.
      Engine e = testing::styles_engine();
      const Value args = std::string_view(command) == "style.create"
                             ? Value(Object{{"type", "text"}, {"name", "Big"}, {"value", *value}})
                             : Value(Object{{"style", "Body"}, {"value", *value}});
      run(e, command, args);
      const doc::Style* style = doc::style_by_name(e.active_tab()->document->styles,
                                                   std::string_view(command) == "style.create" ? "Big" : "Body");
      ASSERT_TRUE(style) << command << " " << c.value;
      const doc::TextStyle& text = std::get<doc::StyleKind::Text>(style->kind.value).style;
      EXPECT_EQ(text.font_size, c.size) << command << " " << c.value;
      EXPECT_EQ(text.font_style, c.face) << command << " " << c.value;
      EXPECT_EQ(text.line_height, c.line_height) << command << " " << c.value;
    }
  }
  // A camelCase member whose value is no size is refused as the snake_case
  // one is.
  Engine e = testing::styles_engine();
  // Returns the error text, or "ok" on success, so that two outcomes can be compared as plain
  // strings.
  const auto refused = [&](const char* value) {
    auto r = execute_command(e, "style.create",
                             Value(Object{{"type", "text"}, {"name", "Bad"}, {"value", *base::json::parse(value)}}));
    return r.has_value() ? std::string("ok") : r.error().to_string();
  };
  // Needed beside the next check, which would also hold if both spellings were wrongly accepted
  // and both gave "ok".
  EXPECT_NE(refused(R"({"fontSize": "big"})"), "ok");
  EXPECT_EQ(refused(R"({"fontSize": "big"})"), refused(R"({"font_size": "big"})"));
}

}  // namespace
}  // namespace sketvane::engine
