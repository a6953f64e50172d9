// The kit's operations as tables against a real engine: the log of what
// each one sent, and the layers it made.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "doc/tree/node.hpp"
#include "doc/variables/style.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/registry.hpp"
#include "engine/templates/kit.hpp"

namespace sketvane::engine {
namespace {

namespace json = base::json;
using json::Array;
using json::Object;
using json::Value;

// Fed in below as a number, a stop position, a gap and a chart value, because each has its own
// answer to it: "0" in path text, null in JSON, and a bar that is still drawn.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Unwraps the result at once, so it is meant for literals known to be well formed.
Value parse(std::string_view text) { return json::parse(text).value(); }
// Members are written in key order, whatever order they were added in, so the expected strings in
// this file have to be spelled with sorted keys.
std::string text_of(const Value& v) { return json::to_string(v); }

// A kit that logs, with the starter theme's styles registered.
TemplateKit themed_kit() {
  // The theme is registered before keep_log is switched on. Its own commands therefore stay out of
  // the log, and sent(kit)[0] is the first command of the test itself.
  TemplateKit kit = make_template_kit("Kit test");
  EXPECT_TRUE(kit_starter_theme(kit));
  kit.keep_log = true;
  return kit;
}

// Neither the tab nor the page is checked, so this needs a kit with an open document, as
// make_template_kit gives.
NodeId page_of(const TemplateKit& kit) { return *kit.engine.active_tab()->page; }
// Tests take this reference after the commands whose effect they want to read.
const doc::Document& doc_of(const TemplateKit& kit) { return *kit.engine.active_tab()->document; }

// Each sent command as "id args".
std::vector<std::string> sent(const TemplateKit& kit) {
  // Entries keep the order in which the commands ran, and the tests index into that order.
  std::vector<std::string> out;
  for (const auto& [id, args] : kit.sent) out.push_back(id + " " + text_of(args));
  return out;
}

// The lookup is not compared with end(), so the name must be one the kit has already registered.
std::string style_id(const TemplateKit& kit, std::string_view name) { return kit.styles.find(name)->second; }

// A member of the extra object replaces the one in the base, so gap 8 becomes 12, and new members
// are added. An extra that is not an object, such as null or 5, leaves the base as it was, and so
// does a base that is not an object.
TEST(JsonMerge, LaysObjectsOverObjectsOnly) {
  const struct {
    const char* base;
    const char* extra;
    const char* want;
  } rows[] = {
      {R"({"fills": [], "gap": 8})", R"({"gap": 12, "fill": "Brand/Soft"})", R"({"fill":"Brand/Soft","fills":[],"gap":12})"},
      {R"({"a": 1})", "null", R"({"a":1})"},
      {R"({"a": 1})", "5", R"({"a":1})"},
      {R"({"a": 1})", "{}", R"({"a":1})"},
      {"[1]", R"({"a": 1})", "[1]"},
  };
  for (const auto& r : rows) EXPECT_EQ(text_of(json_merge(parse(r.base), parse(r.extra))), r.want) << r.base << r.extra;
}

// The digits are the shortest that read back as the same double, which is why 0.56 * 440 shows its
// rounding tail as 246.40000000000003. Very large and very small values are written out in full,
// since the text goes into paths. Negative zero and NaN both become "0".
TEST(KitNumbers, ShortestRoundTripWithoutExponent) {
  const struct {
    double v;
    const char* want;
  } rows[] = {
      {20, "20"},       {0.2 * 390, "78"},  {0.56 * 440, "246.40000000000003"}, {0.68 * 390, "265.20000000000005"},
      {12.5, "12.5"},   {-3.25, "-3.25"},   {0.0001, "0.0001"},                {1e21, "1000000000000000000000"},
      {1.5e-7, "0.00000015"}, {0, "0"},    {-0.0, "0"},                       {kNaN, "0"},
  };
  for (const auto& r : rows) EXPECT_EQ(kit_number_text(r.v), r.want) << r.v;
}

// The first argument is the length of the lines, the other two a half-open range of steps 20
// apart: 1 to 3 gives lines at 20 and 40. An empty or reversed range gives an empty string. Step 0
// draws on the edge itself.
TEST(GridLinesPath, PiecesPerUnitWithTrailingSpace) {
  EXPECT_EQ(grid_lines_path(48, 1, 3), "M20 0 V48 M0 20 H48 M40 0 V48 M0 40 H48 ");
  EXPECT_EQ(grid_lines_path(48, 3, 3), "");
  EXPECT_EQ(grid_lines_path(48, 5, 2), "");
  EXPECT_EQ(grid_lines_path(12.5, 0, 1), "M0 0 V12.5 M0 0 H12.5 ");
}

// Channels run from 0 to 1, so FF becomes 1.0. A colour that cannot be parsed does not fail; it
// turns into black with full alpha. A NaN position is kept as null and not replaced by a number.
TEST(KitColorStop, ParsedColourOrOpaqueBlack) {
  EXPECT_EQ(text_of(kit_color_stop(0, "#FF0000")), R"({"color":{"a":1.0,"b":0.0,"g":0.0,"r":1.0},"position":0.0})");
  EXPECT_EQ(text_of(kit_gradient_stop(kNaN, "not a colour")),
            R"({"color":{"a":1.0,"b":0.0,"g":0.0,"r":0.0},"position":null})");
}

// What the stack, text, shape and vector builders send.
TEST(KitSends, StackTextAndVectorArguments) {
  TemplateKit kit = themed_kit();
  const NodeId page = page_of(kit);
  const std::string p = std::to_string(page);
  // Style ids are looked up at run time and spliced into the expected text, so the test does not
  // depend on how the engine numbers them.
  const std::string surface = style_id(kit, "Surface/Card");
  const std::string border = style_id(kit, "Border/Default");
  const std::string label = style_id(kit, "Label/S");
  const std::string secondary = style_id(kit, "Text/Secondary");
  // The expected command is assembled in key order: clip, then the row's fill member, then gap,
  // layout, padding and the sizing pair. That is why the varying part sits between head and mid.
  const std::string head = R"({"name":"S","parent":)" + p + R"(,"props":{"clip":false,)";
  const std::string mid = R"("gap":8.0,"layout":"vertical",)";
  const std::string hug = R"("padding":4,"sizingH":"hug","sizingV":"hug"})";
  // An empty object, null and 3 all leave the defaults. A registered name turns into fillStyle
  // with its id and takes the place of the empty fills list. A literal colour stays under fill,
  // also without the list, and sizingV shows that an extra overrides a default.
  const struct {
    Value extra;
    std::string lead;  // the members that sort before "gap"
    std::string tail;
  } stacks[] = {
      {Value(Object{}), R"("fills":[],)", hug},
      {Value(), R"("fills":[],)", hug},
      {Value(3), R"("fills":[],)", hug},
      {parse(R"({"fill": "Surface/Card"})"), R"("fillStyle":")" + surface + "\",", hug},
      {parse(R"({"fills": [{"type": "solid", "color": "#FF0000"}]})"), R"("fills":[{"color":"#FF0000","type":"solid"}],)",
       hug},
      {parse(R"({"fill": "#123456", "sizingV": "fixed"})"), R"("fill":"#123456",)",
       R"("padding":4,"sizingH":"hug","sizingV":"fixed"})"},
  };
  for (const auto& row : stacks) {
    // Cleared for each row, so the comparison below also proves that a stack is exactly one
    // command.
    kit.sent.clear();
    // The gap is a double parameter and is logged as 8.0, while the padding is passed as an
    // integer Value and is logged as 4.
    auto made = kit_stack(kit, "frame", page, "S", "vertical", 8, Value(4), row.extra);
    // error() may only be read on a failed result, so the message asks first.
    EXPECT_TRUE(made) << text_of(row.extra) << " " << (made ? "" : made.error().to_string());
    EXPECT_EQ(sent(kit), std::vector<std::string>{"node.create " + head + row.lead + mid + row.tail +
                                                  R"(,"select":false,"type":"frame"})"})
        << text_of(row.extra);
  }
  kit.sent.clear();
  // What null means is the command's affair; the kit only sends it.
  (void)kit_stack(kit, "frame", page, "S", "vertical", kNaN, Value(4), Value(Object{}));
  // A gap that is not finite reaches the command as null, because JSON has no way to write NaN.
  EXPECT_NE(sent(kit)[0].find(R"("gap":null)"), std::string::npos) << sent(kit)[0];

  kit.sent.clear();
  // Four calls are logged before one comparison: text with a literal colour, text with a named
  // one, then a vector stroked each way. Names become fillStyle or strokeStyle with an id, and
  // literals stay under fill or stroke.
  ASSERT_TRUE(kit_text(kit, page, "Hi", "Label/S", "#FF0000", Value(Object{})));
  ASSERT_TRUE(kit_text(kit, page, "Hi", "Label/S", "Text/Secondary", parse(R"({"textAlign": "center"})")));
  ASSERT_TRUE(kit_vector(kit, page, "V", "M0 0 L10 10", "Border/Default", 1.5));
  ASSERT_TRUE(kit_vector(kit, page, "V", "M0 0 L10 10", "#00FF00", 1));
  EXPECT_EQ(sent(kit),
            (std::vector<std::string>{
                "node.create {\"parent\":" + p + ",\"props\":{\"fill\":\"#FF0000\",\"textStyle\":\"" + label +
                    "\"},\"select\":false,\"text\":\"Hi\",\"type\":\"text\"}",
                "node.create {\"parent\":" + p + ",\"props\":{\"fillStyle\":\"" + secondary +
                    "\",\"textAlign\":\"center\",\"textStyle\":\"" + label +
                    "\"},\"select\":false,\"text\":\"Hi\",\"type\":\"text\"}",
                "node.create {\"name\":\"V\",\"parent\":" + p + ",\"path\":\"M0 0 L10 10\",\"props\":{\"fills\":[],"
                    "\"strokeCap\":\"round\",\"strokeJoin\":\"round\",\"strokeStyle\":\"" + border +
                    "\",\"strokeWeight\":1.5},\"select\":false,\"type\":\"vector\"}",
                "node.create {\"name\":\"V\",\"parent\":" + p + ",\"path\":\"M0 0 L10 10\",\"props\":{\"fills\":[],"
                    "\"stroke\":\"#00FF00\",\"strokeCap\":\"round\",\"strokeJoin\":\"round\",\"strokeWeight\":1.0},"
                    "\"select\":false,\"type\":\"vector\"}",
            }));
  // A text style name the kit did not create passes on unchanged, and the
  // command decides.
  EXPECT_EQ(text_of(kit_apply_styles(kit, parse(R"({"textStyle": "Nope", "stroke": "Nope", "x": "Label/S"})"))),
            R"({"stroke":"Nope","textStyle":"Nope","x":"Label/S"})");
  // A value that is not an object has no members to translate and comes back as it is. In the
  // check above, "x" keeps "Label/S" although that name is registered, because only the keys that
  // can hold a style are translated.
  EXPECT_EQ(text_of(kit_apply_styles(kit, Value(5))), "5");
}

// How many commands each builder runs, by id, for its edge cases.
TEST(KitSends, CommandCountsOfTheEdgeCases) {
  TemplateKit kit = themed_kit();
  const NodeId page = page_of(kit);
  // Reads the log and empties it, so each call reports just the commands since the last one.
  // Anything else wanted from the log has to be read before it.
  const auto ids = [&] {
    std::vector<std::string> out;
    for (const auto& [id, args] : kit.sent) out.push_back(id);
    kit.sent.clear();
    return out;
  };
  using V = std::vector<std::string>;
  // At size 24 an icon takes three commands. At 32 there is a fourth, which sets the width and
  // height of the container.
  auto icon24 = kit_icon(kit, "frame", page, {"Home", "M4 4 L20 20"}, 0, 0, 24, "Text/Primary");
  ASSERT_TRUE(icon24);
  EXPECT_EQ(ids(), (V{"node.create", "node.create", "node.set"}));
  auto icon32 = kit_icon(kit, "component", page, {"Home", "M4 4 L20 20"}, 0, 0, 32, "Text/Primary");
  ASSERT_TRUE(icon32);
  // This has to come before ids(), which clears the log it reads.
  EXPECT_EQ(text_of(kit.sent.back().second),
            R"({"ids":[)" + std::to_string(icon32->container) + R"(],"props":{"height":32.0,"width":32.0}})");
  EXPECT_EQ(ids(), (V{"node.create", "node.create", "node.set", "node.set"}));
  EXPECT_EQ(doc_of(kit).node(icon32->container)->width, 32);

  auto text1 = kit_text(kit, icon32->container, "A", "Label/S", "Text/Primary", Value(Object{}));
  ASSERT_TRUE(text1);
  (void)ids();
  // C++ has no arrays of length zero, so a one-element array is viewed through a span of length 0.
  // With no layers to tie to, the call succeeds and sends nothing.
  const NodeId none[] = {0};
  EXPECT_TRUE(kit_component_property(kit, icon32->container, "Label", "A", std::span<const NodeId>(none, 0)));
  EXPECT_EQ(ids(), V{});
  const NodeId one[] = {*text1};
  // One layer needs no separate binding, because addProperty already names it.
  EXPECT_TRUE(kit_component_property(kit, icon32->container, "Label", "A", one));
  EXPECT_EQ(ids(), V{"component.addProperty"});

  // With null as the last argument the instance is created and left alone. With members there, as
  // in the next call, one node.set follows.
  auto instance = kit_instance(kit, icon32->container, page, Value(Object{}), Value());
  ASSERT_TRUE(instance) << instance.error().to_string();
  EXPECT_EQ(ids(), V{"instance.create"});
  ASSERT_TRUE(kit_instance(kit, icon32->container, page, Value(Object{}), parse(R"({"width": 16, "fill": "Brand/Soft"})")));
  EXPECT_EQ(ids(), (V{"instance.create", "node.set"}));

  // An empty list is a success that runs no command, so callers need not test for it first.
  EXPECT_TRUE(kit_paint_style(kit, {}));
  EXPECT_TRUE(kit_text_style(kit, {}));
  EXPECT_TRUE(kit_bind_variable(kit, page, {}));
  EXPECT_EQ(ids(), V{});
}

TEST(KitSends, ThreeLayersGiveOnePropertyAndTwoBindings) {
  TemplateKit kit = themed_kit();
  const NodeId page = page_of(kit);
  auto component = kit_stack(kit, "component", page, "Card", "vertical", 4, Value(0), Value(Object{}));
  ASSERT_TRUE(component);
  std::vector<NodeId> texts;
  for (int i = 0; i < 3; ++i) {
    auto t = kit_text(kit, *component, "T", "Body/S", "Text/Primary", Value(Object{}));
    ASSERT_TRUE(t);
    texts.push_back(*t);
  }
  // Drops the commands that built the component, so that the count of three below covers the
  // property alone.
  kit.sent.clear();
  auto done = kit_component_property(kit, *component, "Title", "T", texts);
  ASSERT_TRUE(done) << done.error().to_string();
  std::vector<std::string> got = sent(kit);
  ASSERT_EQ(got.size(), 3u);
  // The first text is tied to the property by addProperty itself, through its layer member. The
  // remaining texts each need a bindProperty, which names the property and the field it drives.
  EXPECT_EQ(got[0], "component.addProperty {\"default\":\"T\",\"id\":" + std::to_string(*component) + ",\"layer\":" +
                        std::to_string(texts[0]) + ",\"name\":\"Title\",\"type\":\"text\"}");
  EXPECT_EQ(got[1], "component.bindProperty {\"field\":\"characters\",\"layer\":" + std::to_string(texts[1]) +
                        ",\"property\":\"Title\"}");
}

TEST(KitStyles, LaterStyleOfTheSameNameWinsAndAFailureKeepsTheFirst) {
  // This kit has no starter theme, so the document's style count starts at zero and can be checked
  // exactly.
  TemplateKit kit = make_template_kit("Styles");
  const KitPaintStyle twice[] = {{"Tint", "#FF0000"}, {"Tint", "#00FF00"}};
  ASSERT_TRUE(kit_paint_style(kit, twice));
  const doc::Document& d = doc_of(kit);
  // Both styles exist in the document under one name. Only the kit's table is overwritten, so
  // "Tint" now resolves to the second id.
  ASSERT_EQ(d.styles.size(), 2u);
  EXPECT_EQ(kit.styles.at("Tint"), d.styles[1].id);
  EXPECT_EQ(text_of(kit_apply_styles(kit, parse(R"({"fill": "Tint"})"))), R"({"fillStyle":")" + d.styles[1].id + "\"}");

  TemplateKit failing = make_template_kit("Styles");
  const KitPaintStyle second_bad[] = {{"Good", "#FF0000"}, {"Bad", "not a colour"}};
  auto r = kit_paint_style(failing, second_bad);
  ASSERT_FALSE(r);
  // Runs the command the builder would have sent for the bad entry, to show that the builder hands
  // on the same error text.
  auto direct = execute_command(failing.engine, "style.create",
                                parse(R"({"type": "paint", "name": "Bad", "value": ["not a colour"]})"));
  ASSERT_FALSE(direct);
  EXPECT_EQ(r.error().to_string(), direct.error().to_string());
  // There is no rollback: the style made before the failure stays in both the table and the
  // document. The refused command, run twice by now, has added nothing.
  EXPECT_TRUE(failing.styles.contains("Good"));
  EXPECT_FALSE(failing.styles.contains("Bad"));
  EXPECT_EQ(doc_of(failing).styles.size(), 1u);
}

TEST(KitVariables, ValuesPairWithModesUpToTheShorterList) {
  TemplateKit kit = make_template_kit("Vars");
  kit.keep_log = true;
  const std::string_view modes[] = {"Light", "Dark"};
  // Three values meet two modes, so 4 goes to Light, 8 to Dark, and 12 is dropped without an
  // error. In the expected text Dark comes first only because keys are sorted.
  const KitVariable vars[] = {{"Gap", "number", {Value(4), Value(8), Value(12)}}};
  auto done = kit_variables(kit, "Theme", modes, vars);
  ASSERT_TRUE(done) << done.error().to_string();
  EXPECT_EQ(sent(kit), (std::vector<std::string>{
                           R"(variable.createCollection {"modes":["Light","Dark"],"name":"Theme"})",
                           R"(variable.create {"collection":"Theme","name":"Gap","type":"number","values":{"Dark":8,"Light":4}})"}));
}

// A command table whose "node.create" answers with a chosen result, to see
// how the id is read from it.
Value g_answer;
// Ignores its arguments, so the parent and the box passed to kit_shape below have no influence on
// the result.
CommandResult fake_create(Engine&, const Value&) { return g_answer; }

TEST(KitRunForId, ReadsTheIdOrSaysNoLayerWasMade) {
  // Declared before the kit so that it is destroyed after it, since the engine keeps a plain
  // pointer to this table.
  CommandRegistry fake;
  fake.add({.id = "node.create", .label = "Create", .params_help = "{}", .handler = fake_create});
  TemplateKit kit = make_template_kit("Ids");
  // From here on the engine knows node.create and nothing else.
  kit.engine.commands = &fake;
  // A string id such as "12:34" gives the number after the colon, and a plain whole number is
  // taken as it is. Negative, fractional, non-numeric, null and absent ids give no layer, and
  // neither does a result that is not an object.
  const struct {
    const char* result;
    std::optional<NodeId> id;
  } rows[] = {
      {R"({"id": "12:34"})", 34}, {R"({"id": 7})", 7},     {R"({"id": -1})", std::nullopt},
      {R"({"id": 1.5})", std::nullopt}, {R"({"id": "abc"})", std::nullopt}, {R"({"ok": true})", std::nullopt},
      {"[7]", std::nullopt},     {R"({"id": null})", std::nullopt},
  };
  for (const auto& row : rows) {
    g_answer = parse(row.result);
    auto got = kit_shape(kit, "rectangle", 1, "R", {0, 0, 1, 1}, Value(Object{}));
    if (row.id) {
      ASSERT_TRUE(got) << row.result;
      EXPECT_EQ(*got, *row.id);
    } else {
      ASSERT_FALSE(got) << row.result;
      // The command itself succeeded here, so the message is the kit's own and names the command
      // that was run.
      EXPECT_EQ(got.error().to_string(), "`node.create` made no layer") << row.result;
    }
  }
}

// A command's own error comes back unchanged and ends the builder.
TEST(KitRunForId, CommandErrorsPassThroughUnchanged) {
  TemplateKit kit = make_template_kit("Errors");
  kit.keep_log = true;
  auto chip = kit_chip(kit, 999, "Tag", "Label/S", "Text/Primary", "Brand/Soft", 8, 16, 999);
  ASSERT_FALSE(chip);
  // The log also holds commands that failed, so its first entry has the exact arguments to repeat.
  // This call goes straight to the engine and not through the kit, which is why the log still has
  // one entry afterwards.
  auto direct = execute_command(kit.engine, "node.create", kit.sent.front().second);
  ASSERT_FALSE(direct);
  EXPECT_EQ(chip.error().to_string(), direct.error().to_string());
  EXPECT_EQ(kit.sent.size(), 1u);  // nothing after the failure
}

TEST(KitPieces, ChipTitleBlockTileAndPicture) {
  TemplateKit kit = themed_kit();
  const NodeId page = page_of(kit);
  const doc::Document* d = nullptr;
  // Fetches the document again on each call, so a layer made by the latest command can be found.
  const auto node = [&](NodeId id) -> const doc::Node& {
    d = &doc_of(kit);
    return *d->node(id);
  };
  // The two fallback words keep a layer without a style apart from one whose style id is not in
  // the document.
  const auto style_name = [&](const std::optional<std::string>& id) -> std::string {
    if (!id) return "(none)";
    for (const doc::Style& s : doc_of(kit).styles)
      if (s.id == *id) return s.name;
    return "(missing)";
  };

  auto chip = kit_chip(kit, page, "Tag", "Label/S", "Text/Primary", "Brand/Soft", 8, 16, 999);
  ASSERT_TRUE(chip);
  const doc::Node& c = node(*chip);
  EXPECT_EQ(c.name, "Tag");
  ASSERT_TRUE(c.layout.get().has_value());
  EXPECT_EQ(c.children.size(), 1u);
  EXPECT_EQ(style_name(c.rare().styles.fill), "Brand/Soft");
  // The 8 and 16 passed in become the vertical and horizontal padding, listed as top, right,
  // bottom, left.
  EXPECT_NE(sent(kit)[0].find(R"("padding":[8.0,16.0,8.0,16.0])"), std::string::npos);
  // A plain "fill" key would sort between these two, so finding them side by side shows that the
  // name was replaced by a style id and not sent along with it.
  EXPECT_NE(sent(kit)[0].find(R"("crossAlign":"center","fillStyle")"), std::string::npos);
  EXPECT_NE(sent(kit)[0].find(R"("gap":8.0)"), std::string::npos);

  auto column = kit_stack(kit, "frame", page, "Column", "vertical", 0, Value(0), Value(Object{}));
  ASSERT_TRUE(column);
  auto block = kit_title_block(kit, *column, "Heading", "Caption");
  ASSERT_TRUE(block) << block.error().to_string();
  // The block is named after its second text, not after its heading.
  EXPECT_EQ(node(*block).name, "Caption");
  EXPECT_EQ(node(*block).children.size(), 2u);

  // The first number is the side of a square, so width and height are both 44, and 22 is not the
  // height.
  auto tile = kit_tile(kit, page, 44, 22);
  ASSERT_TRUE(tile);
  EXPECT_EQ(node(*tile).name, "Tile");
  EXPECT_EQ(node(*tile).width, 44);
  EXPECT_EQ(node(*tile).height, 44);
  EXPECT_EQ(style_name(node(*tile).rare().styles.fill), "Brand/Soft");

  kit.sent.clear();
  auto bare = kit_picture(kit, page, "Bare", 100, 50, Value(Object{}));
  ASSERT_TRUE(bare) << bare.error().to_string();
  // One command for the frame and one for each of the three shapes. An empty extra adds none.
  EXPECT_EQ(kit.sent.size(), 4u) << "no empty node.set after the drawing";
  kit.sent.clear();
  auto picture = kit_picture(kit, page, "Picture", 390, 440, parse(R"({"cornerRadius": 12})"));
  ASSERT_TRUE(picture) << picture.error().to_string();
  // Children come in drawing order, so the near ridge lies over the far one, and both over the
  // sun.
  const std::vector<NodeId> layers = node(*picture).children.to_vector();
  ASSERT_EQ(layers.size(), 3u);
  EXPECT_EQ(node(layers[0]).name, "Sun");
  EXPECT_EQ(node(layers[1]).name, "Far ridge");
  EXPECT_EQ(node(layers[2]).name, "Near ridge");
  EXPECT_TRUE(node(*picture).clip);
  const std::vector<std::string> got = sent(kit);
  ASSERT_EQ(got.size(), 5u);
  EXPECT_NE(got[1].find(R"("height":85.8,"name":"Sun")"), std::string::npos) << got[1];
  // Positions are fractions of the picture's size: 0.68 * 390 gives the x. The value is sent with
  // its rounding tail and not tidied.
  EXPECT_NE(got[1].find(R"("x":265.20000000000005,"y":61.60000000000001)"), std::string::npos) << got[1];
  // The ridge scales the same way: 78 is 0.2 * 390 and 176 is 0.4 * 440. The final V440 H0 Z
  // closes the shape along the bottom edge.
  EXPECT_NE(got[2].find(R"("path":"M0 272.8 L78 176 L148.2 246.40000000000003 L226.2 140.8 L312 255.2 L390 202.4 V440 H0 Z")"),
            std::string::npos)
      << got[2];
  // The caller's properties are sent last, after the shapes, and unchanged.
  EXPECT_EQ(got[4], "node.set {\"ids\":[" + std::to_string(*picture) + "],\"props\":{\"cornerRadius\":12}}");
  EXPECT_EQ(text_of(kit_shadow()), R"([{"color":"#14201C14","offset":[0,4],"radius":16,"type":"dropShadow"}])");
}

struct ChartCase {
  std::vector<ChartValue> values;
  std::vector<std::string> fills;  // one per bar
};

TEST(KitChart, BarsBaselineAndAxis) {
  // Bars that equal the largest value get the accent, so ties share it and two zeros are both
  // accented. NaN is left out when the largest is sought, and its bar is plain. With no values the
  // plot holds just its baseline, and the axis is empty.
  const std::vector<ChartCase> cases = {
      {{}, {}},
      {{{"A", 0.5}, {"B", 1}, {"C", 1}}, {"Brand/Primary", "Brand/Accent", "Brand/Accent"}},
      {{{"A", 0}, {"B", 0}}, {"Brand/Accent", "Brand/Accent"}},
      {{{"A", kNaN}, {"B", 0.25}}, {"Brand/Primary", "Brand/Accent"}},
  };
  for (const ChartCase& c : cases) {
    TemplateKit kit = themed_kit();
    const NodeId page = page_of(kit);
    auto parent = kit_stack(kit, "frame", page, "Card", "vertical", 0, Value(0), Value(Object{}));
    ASSERT_TRUE(parent);
    // A layer placed first, to show that the chart appends its plot and axis after what the parent
    // already holds.
    auto earlier = kit_text(kit, *parent, "Title", "Body/S", "Text/Primary", Value(Object{}));
    ASSERT_TRUE(earlier);
    kit.sent.clear();
    auto done = kit_chart(kit, *parent, 900, 440, c.values, "Label/S");
    ASSERT_TRUE(done) << done.error().to_string();
    const doc::Document& d = doc_of(kit);
    const std::vector<NodeId> kids = d.node(*parent)->children.to_vector();
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_EQ(kids[0], *earlier);
    EXPECT_EQ(d.node(kids[1])->name, "Plot");
    EXPECT_EQ(d.node(kids[2])->name, "Axis");
    const std::vector<NodeId> plot = d.node(kids[1])->children.to_vector();
    // One more than the values, for the baseline, which comes first and is skipped when the fills
    // are collected.
    ASSERT_EQ(plot.size(), c.values.size() + 1);
    EXPECT_EQ(d.node(plot[0])->name, "Baseline");
    EXPECT_EQ(d.node(kids[2])->children.size(), c.values.size());
    // The baseline lies at the plot's full height and runs across its full width.
    EXPECT_NE(sent(kit)[1].find(R"("path":"M0 440 H900")"), std::string::npos) << sent(kit)[1];
    std::vector<std::string> fills;
    for (std::size_t i = 1; i < plot.size(); ++i) {
      const auto& id = d.node(plot[i])->rare().styles.fill;
      // A bar without a known style adds no name, which leaves the list short and fails the
      // comparison.
      for (const doc::Style& s : d.styles)
        if (id && s.id == *id) fills.push_back(s.name);
    }
    EXPECT_EQ(fills, c.fills);
  }
}

// The slide deck's worked example: the numbers the bars are sent with.
TEST(KitChart, WorkedExampleSendsTheDoublePrecisionBoxes) {
  TemplateKit kit = themed_kit();
  const NodeId page = page_of(kit);
  auto card = kit_stack(kit, "frame", page, "Walks per week", "vertical", 0, Value(0), Value(Object{}));
  ASSERT_TRUE(card);
  const std::vector<ChartValue> weeks = {{"W1", 0.30}, {"W2", 0.36}, {"W3", 0.44}, {"W4", 0.41}, {"W5", 0.55},
                                         {"W6", 0.63}, {"W7", 0.72}, {"W8", 0.95}, {"W9", 0.84}, {"W10", 0.77}};
  kit.sent.clear();
  ASSERT_TRUE(kit_chart(kit, *card, 900, 440, weeks, "Label/S"));
  for (std::size_t i = 0; i < weeks.size(); ++i) {
    // The bars are consecutive commands, one each, starting with the fourth of the chart.
    const Value& args = kit.sent[3 + i].second;
    // 900 over ten bars gives slots of 90, a bar of 50.4 and an inset of 19.8. W8 thus starts at 7
    // * 90 + 19.8 = 649.8, with its top at 440 - 418 = 22. The comparison is exact, so the same
    // order of arithmetic matters here.
    const double slot = 90, bar = 0.56 * slot, inset = (slot - bar) * 0.5;
    EXPECT_EQ(args.find("x")->as_f64(), static_cast<double>(i) * slot + inset) << i;
    EXPECT_EQ(args.find("y")->as_f64(), 440 - weeks[i].value * 440) << i;
    EXPECT_EQ(args.find("width")->as_f64(), bar);
    // The first two corners are rounded and the last two are square, where the bar meets the
    // baseline.
    EXPECT_EQ(text_of(*args.find("props")->find("cornerRadius")), "[8.0,8.0,0,0]");
  }
}

}  // namespace
}  // namespace sketvane::engine
