#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/value.hpp"
#include "doc/paint/gradient.hpp"
#include "doc/text/text_edit.hpp"
#include "doc/variables/style.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/cmd/styles_test_fixture.hpp"
#include "engine/cmd/text_session.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/registry.hpp"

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
  const char* ids[] = {"style.create", "style.apply", "style.detach", "style.update", "style.bind",
                       "style.duplicate", "style.move", "style.renameFolder", "style.delete",
                       "image.adjust", "image.savePreset", "image.deletePreset", "image.presets",
                       "variable.createCollection", "variable.addMode", "variable.create", "variable.set",
                       "variable.delete", "variable.bind", "variable.setMode", "variable.list"};
  ASSERT_EQ(r.entries().size(), std::size(ids));
  for (std::size_t i = 0; i < std::size(ids); ++i) {
    EXPECT_EQ(r.entries()[i].id, ids[i]);
    EXPECT_EQ(r.entries()[i].edits_document, r.entries()[i].id != "variable.list" && r.entries()[i].id != "image.presets")
        << ids[i];
  }
  EXPECT_EQ(r.find("style.update")->label, "Edit style");
  EXPECT_EQ(r.find("variable.setMode")->params_help,
            "{ids? (frames/page), collection, mode (id or name; null: Auto, inherited from the parent)}");
  EXPECT_TRUE(r.find("style.bind")->params_help.starts_with(
      "{style, field, variable? (id or name; none: unbind)}  bind a variable to a field of the style's value: "));
  EXPECT_TRUE(r.find("style.bind")->params_help.ends_with("the style keeps it resolved in the default modes"));
}

TEST(StyleCommands, Table) {
  const auto cases = testing::load_command_cases("engine/styles.cases");
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) testing::run_command_case(c, testing::styles_engine());
}

void run(Engine& e, std::string_view id, const Value& args) {
  auto r = execute_command(e, id, args);
  ASSERT_TRUE(r.has_value()) << id << ": " << r.error().to_string();
}

const doc::TextData& text_of(const Engine& e, NodeId id) {
  return *e.active_tab()->document->node(id)->as<doc::NodeKind::Text>();
}

// (start, end, style id) of every span of the text.
std::vector<std::tuple<std::uint64_t, std::uint64_t, std::string>> spans(const Engine& e, NodeId id) {
  std::vector<std::tuple<std::uint64_t, std::uint64_t, std::string>> out;
  for (const doc::StyleSpan& s : doc::style_spans(text_of(e, id)))
    out.emplace_back(s.start, s.end, s.style ? s.style->style_id.value_or("") : "");
  return out;
}

const doc::StyleRefs& links(const Engine& e, NodeId id) { return e.active_tab()->document->node(id)->rare().styles; }

TEST(StyleCommands, TextStylesGoOnTheSelectedCharactersWhileEditing) {
  Engine e = testing::styles_engine();
  ASSERT_TRUE(begin_text_edit(e, 4, std::nullopt, false).has_value());
  ASSERT_TRUE(set_text_selection(e, 0, 5).has_value());
  run(e, "text.bold", Value(Object{}));
  // "Hello" is bold: the new style takes the first selected character's
  // style and styles only the selection; the layer's link stays as it was.
  run(e, "style.create", Value(Object{{"type", "text"}, {"name", "Heading"}}));
  const doc::Style& heading = e.active_tab()->document->styles.back();
  EXPECT_NE(std::get<doc::StyleKind::Text>(heading.kind.value).style.font_style, text_of(e, 4).style.font_style);
  EXPECT_FALSE(std::get<doc::StyleKind::Text>(heading.kind.value).style.style_id.has_value());
  using Spans = std::vector<std::tuple<std::uint64_t, std::uint64_t, std::string>>;
  EXPECT_EQ(spans(e, 4), (Spans{{0, 5, "S:6"}, {5, 11, ""}}));
  EXPECT_FALSE(links(e, 4).text.has_value());

  ASSERT_TRUE(set_text_selection(e, 6, 11).has_value());
  run(e, "style.apply", Value(Object{{"style", "Body"}}));
  EXPECT_EQ(spans(e, 4), (Spans{{0, 5, "S:6"}, {5, 6, ""}, {6, 11, "S:2"}}));
  EXPECT_FALSE(links(e, 4).text.has_value());
}

TEST(StyleCommands, RangesRunFromStartOrToEnd) {
  using Spans = std::vector<std::tuple<std::uint64_t, std::uint64_t, std::string>>;
  Engine e = testing::styles_engine();
  run(e, "style.apply", Value(Object{{"ids", Array{Value(4)}}, {"style", "Body"}, {"start", 2}}));
  EXPECT_EQ(spans(e, 4), (Spans{{0, 2, ""}, {2, 11, "S:2"}}));
  Engine f = testing::styles_engine();
  run(f, "style.apply", Value(Object{{"ids", Array{Value(4)}}, {"style", "Body"}, {"end", 3}}));
  EXPECT_EQ(spans(f, 4), (Spans{{0, 3, "S:2"}, {3, 11, ""}}));

  // Detaching characters keeps every value and clears only the reference.
  const doc::TextData before = text_of(f, 4);
  run(f, "style.detach", Value(Object{{"ids", Array{Value(4)}}, {"which", "text"}, {"start", 0}, {"end", 2}}));
  EXPECT_EQ(spans(f, 4), (Spans{{0, 2, ""}, {2, 3, "S:2"}, {3, 11, ""}}));
  const std::vector<doc::TextStyle> was = doc::per_char_styles(before);
  const std::vector<doc::TextStyle> now = doc::per_char_styles(text_of(f, 4));
  ASSERT_EQ(was.size(), now.size());
  for (std::size_t i = 0; i < now.size(); ++i) {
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
  const std::vector<doc::TextStyle> was = doc::per_char_styles(text_of(e, 4));
  run(e, "style.delete", Value(Object{{"style", "S:2"}}));
  for (const auto& [start, end, id] : spans(e, 4)) EXPECT_EQ(id, "") << start << ".." << end;
  const std::vector<doc::TextStyle> now = doc::per_char_styles(text_of(e, 4));
  ASSERT_EQ(was.size(), now.size());
  for (std::size_t i = 0; i < now.size(); ++i) {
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
  run(e, "variable.setMode", Value(Object{{"ids", Array{Value(5)}}, {"collection", "Theme"}, {"mode", "Dark"}}));
  run(e, "style.bind", Value(Object{{"style", "Brand"}, {"field", "fill"}, {"variable", "brand"}}));
  const auto fills = [&](NodeId id) {
    return testing::summary_at(testing::document_summary(e), fmt::format("nodes.{}.fills", id));
  };
  EXPECT_EQ(fills(3), Value(Array{Value("#FF0000")}));
  EXPECT_EQ(fills(6), Value(Array{Value("#0000FF")}));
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
  doc::Document d = testing::styles_document();
  doc::Gradient g;
  g.stops = {{0, {0, 0, 0, 1}}, {1, {1, 1, 1, 1}}};
  doc::Paint paint = doc::solid_paint({0, 0, 0, 1});
  paint.kind = g;
  std::get<doc::StyleKind::Paint>(d.styles.front().kind.value).paints = {paint};
  Engine e = Engine::from_document(std::move(d));
  auto r = execute_command(e, "style.bind", Value(Object{{"style", "Brand"}, {"field", "fill"}, {"variable", "brand"}}));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().to_string(), "invalid parameters for `style.bind`: the style has no field `fill` to bind");
  run(e, "style.bind", Value(Object{{"style", "Brand"}, {"field", "fills/0/stops/1/color"}, {"variable", "brand"}}));
}

// A text style's members come in camelCase from panels, plugins and agents
// and in snake_case from the records' own JSON: both name the same field,
// and a line height or letter spacing may be written leniently.
TEST(StyleCommands, TextStyleValuesReadEitherCaseOfMemberNames) {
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
  const auto refused = [&](const char* value) {
    auto r = execute_command(e, "style.create",
                             Value(Object{{"type", "text"}, {"name", "Bad"}, {"value", *base::json::parse(value)}}));
    return r.has_value() ? std::string("ok") : r.error().to_string();
  };
  EXPECT_NE(refused(R"({"fontSize": "big"})"), "ok");
  EXPECT_EQ(refused(R"({"fontSize": "big"})"), refused(R"({"font_size": "big"})"));
}

}  // namespace
}  // namespace sketvane::engine
