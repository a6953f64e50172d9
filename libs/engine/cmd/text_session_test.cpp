/*
 * Runs the text commands through execute_command on an engine and checks the document, the session
 * state, the undo stack and the exact JSON answers and error texts. Tests that edit text open a
 * session with text.edit.begin or begin_text_edit first; the caret, typing and key calls then act
 * on that session in the active tab. Table tests build a new engine for every row, so one row's
 * edits can't reach the next. The expected numbers lean on the fixture's layers: 2 is "Hello
 * world" at size 12, 6 starts with a bold run, and 3 is not text.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "base/json/writer.hpp"
#include "base/utf8.hpp"
#include "doc/text/text.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/text_session.hpp"
#include "engine/cmd/text_test_fixture.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/undo.hpp"

namespace sketvane::engine {
namespace {

using base::json::Value;

// Bad JSON is reported but does not stop the test: the caller goes on with a default Value, so the
// command's own failure shows up as well.
Value parse(std::string_view text) {
  auto v = testing::table_detail::parse_json(text);
  EXPECT_TRUE(v.has_value()) << v.error();
  return v.value_or(Value());
}

// Runs a command that must succeed and gives its answer as compact JSON.
std::string run(Engine& engine, std::string_view id, std::string_view args = "{}") {
  auto r = execute_command(engine, id, parse(args));
  EXPECT_TRUE(r.has_value()) << id << " " << args << ": " << (r ? "" : r.error().to_string());
  return r ? base::json::to_string(*r) : std::string();
}

// The opposite of run: a success fails the test and gives an empty string, so a comparison with
// the expected message fails too. Callers compare the whole message, so changing an error's
// wording breaks these tests.
std::string error_of(Engine& engine, std::string_view id, std::string_view args = "{}") {
  auto r = execute_command(engine, id, parse(args));
  EXPECT_FALSE(r.has_value()) << id << " " << args;
  return r ? std::string() : r.error().to_string();
}

// The reference points into the document that is current now, so fetch it again after a command
// instead of keeping it. The node must exist and be text: tests that expect a layer to be gone ask
// document->node() instead, because this would dereference null.
const doc::TextData& text_of(const Engine& engine, NodeId id) {
  return *engine.active_tab()->document->node(id)->as<doc::NodeKind::Text>();
}

// Each run as "start-end font-style case [wght]".
std::vector<std::string> runs(const Engine& engine, NodeId id) {
  // The case is printed as the number of its enum value, and the weight is added only when the run
  // sets a "wght" axis. Characters 3..6 at weight 650 thus read "3-6 Regular 0 wght 650". Text
  // that follows the layer's own style throughout gives an empty list.
  std::vector<std::string> out;
  for (const doc::StyleRun& r : text_of(engine, id).runs) {
    std::string label =
        fmt::format("{}-{} {} {}", r.start, r.end, r.style.font_style, static_cast<int>(r.style.text_case));
    if (auto w = r.style.variations.find("wght"); w != r.style.variations.end())
      label += fmt::format(" wght {}", w->second);
    out.push_back(label);
  }
  return out;
}

using Labels = std::vector<std::string>;

// Editing mode: a selection restyles only its characters; a caret, the whole text.
TEST(TextEditingMode, CharacterCommandsChangeTheSelectionOnly) {
  // The session's anchor and caret before the command, then the runs and the text-wide font style
  // expected after it. The two are checked apart because a selection must change the runs and
  // leave the text-wide style, while a caret does the reverse.
  struct Case {
    NodeId node;
    std::uint64_t anchor, caret;
    std::string_view command, args;
    Labels runs;
    std::string_view base_style;
  };
  // The second row selects backwards, from 6 to 3, and still gives the run 3-6. In layer 6 the
  // bold run covers 0..4: selecting exactly that turns bold off and the run disappears, while a
  // caret at 4 makes the whole text bold, so the run folds into the text-wide style. The weightUp
  // row passes another layer's id, which must be ignored while a session is open.
  const Case cases[] = {
      {2, 2, 6, "text.caseTitle", "{}", {"2-6 Regular 3"}, "Regular"},
      {2,
       6,
       3,
       "text.setVariations",
       R"({"variations": {"wght": 650}})",
       {"3-6 Regular 0 wght 650"},
       "Regular"},
      // "Bold start" with "Bo" bold: the selection 2..6 is not all bold, so it turns bold.
      {6, 2, 6, "text.bold", "{}", {"0-6 Bold 0"}, "Regular"},
      {6, 0, 4, "text.bold", "{}", {}, "Regular"},
      {6, 4, 4, "text.bold", "{}", {}, "Bold"},
      {2, 0, 5, "text.weightUp", R"({"ids": [8]})", {"0-5 Medium 0"}, "Regular"},
      {2, 3, 3, "text.sizeUp", "{}", {}, "Regular"},
  };
  for (const Case& c : cases) {
    Engine engine = testing::text_engine();
    // Opening with a caret puts both ends at the anchor; the extending caret command then moves
    // just the caret end. This order makes backward selections possible, and equal numbers leave a
    // plain caret.
    run(engine, "text.edit.begin", fmt::format(R"({{"id": {}, "caret": {}}})", c.node, c.anchor));
    run(engine, "text.edit.caret", fmt::format(R"({{"index": {}, "extend": true}})", c.caret));
    run(engine, c.command, c.args);
    EXPECT_EQ(runs(engine, c.node), c.runs) << c.command << " " << c.anchor << ".." << c.caret;
    EXPECT_EQ(text_of(engine, c.node).style.font_style, c.base_style) << c.command;
    EXPECT_EQ(text_of(engine, 8).style.font_style, "Regular") << "ids are not read while editing";
  }
  // The run labels carry no font size, so the table's sizeUp row shows only that no run was made.
  // This checks the size itself, one step up from 12.
  Engine engine = testing::text_engine();
  run(engine, "text.edit.begin", R"({"id": 2, "caret": 3})");
  run(engine, "text.sizeUp");
  EXPECT_EQ(text_of(engine, 2).style.font_size, 13) << "a caret alone: the whole text";
}

// Commands that restyle characters or edit the text need the session's layer and must report that
// it is gone; layer-wide commands skip it and succeed.
TEST(TextEditingMode, ASessionNodeThatHasGone) {
  Engine engine = testing::text_engine();
  run(engine, "text.edit.begin", R"({"id": 2, "caret": 3})");
  // The layer goes behind the session's back, as a peer's change might do it.
  ASSERT_TRUE(doc::remove_node(engine.active_tab()->document.make_mut(), 2).has_value());
  for (std::string_view id :
       {"text.bold", "text.sizeUp", "text.caseUpper", "text.link", "text.setVariations"}) {
    // The session is written anew before every command, so each one meets the same session on the
    // missing layer, whatever the command before did to it.
    engine.active_tab()->edit.text_edit =
        TextEditSession{.node = 2, .caret = 3, .anchor = 3, .preedit = std::nullopt};
    // One argument object serves all five commands; the missing layer must be the error they
    // report, not a complaint about the arguments.
    auto r = execute_command(engine, id, parse(R"({"url": "x"})"));
    ASSERT_FALSE(r.has_value()) << id;
    EXPECT_EQ(r.error().to_string(), "no such node 2") << id;
  }
  // Layer-wide commands pass over it.
  for (std::string_view id : {"text.alignCenter", "text.bulletList", "text.setFeatures"}) {
    engine.active_tab()->edit.text_edit =
        TextEditSession{.node = 2, .caret = 3, .anchor = 3, .preedit = std::nullopt};
    EXPECT_EQ(run(engine, id, R"({"features": {}})"), R"({"ok":true})") << id;
  }
  engine.active_tab()->edit.text_edit =
      TextEditSession{.node = 2, .caret = 3, .anchor = 3, .preedit = std::nullopt};
  EXPECT_EQ(error_of(engine, "text.edit.key", R"({"key": "Escape"})"), "no such node 2");
  EXPECT_EQ(error_of(engine, "text.edit.insert", R"({"text": "a"})"), "no such node 2");
}

TEST(TextTyping, InsertedCharactersTakeTheStyleBeforeTheCaret) {
  struct Case {
    std::uint64_t caret;
    Labels runs;
  };
  // "Bold start" with characters 0..3 bold.
  const Case cases[] = {
      {4, {"0-6 Bold 0"}},  // at the end of the bold run: continues bold
      {0, {"0-6 Bold 0"}},  // at the very start: the run that starts there
      {6, {"0-4 Bold 0"}},  // after the plain space: plain
  };
  for (const Case& c : cases) {
    Engine engine = testing::text_engine();
    run(engine, "text.edit.begin", fmt::format(R"({{"id": 6, "caret": {}}})", c.caret));
    run(engine, "text.edit.insert", R"({"text": "xy"})");
    EXPECT_EQ(runs(engine, 6), c.runs) << c.caret;
    // Two characters go in, so the caret ends two past where it began and the anchor moves with
    // it: from 4 to 6, with nothing selected. The doubled braces are fmt's escape for literal
    // ones, and {0} fills both positions from one argument.
    EXPECT_EQ(run(engine, "text.edit.selection"),
              fmt::format(R"({{"anchor":{0},"caret":{0},"id":6,"preedit":null,"text":""}})", c.caret + 2));
  }
}

// One key press: the text, the selection before it and the selection wanted after it. Anchor and
// caret are kept apart, since a shifted key must leave the anchor where it was and an unshifted
// one brings both together.
struct KeyCase {
  std::string_view text;
  std::uint64_t anchor, caret;
  std::string_view key;  // with modifiers: "Left+alt+shift"
  std::uint64_t want_anchor, want_caret;
};

void press(Engine& engine, std::string_view spec) {
  // Without a '+' the find gives npos and substr keeps the whole spec. Modifiers are searched for
  // by name, so their order is free: "Right+alt+shift" sends key "Right" with alt and shift true,
  // and cmd is left out rather than sent as false.
  std::string_view key = spec.substr(0, spec.find('+'));
  json::Object args;
  args.insert("key", Value(key));
  for (std::string_view m : {"shift", "alt", "cmd"})
    if (spec.find(fmt::format("+{}", m)) != std::string_view::npos) args.insert(m, Value(true));
  auto r = execute_command(engine, "text.edit.key", Value(std::move(args)));
  // A fatal assertion in a helper leaves just the helper; the calling test goes on, so its later
  // checks may fail as well.
  ASSERT_TRUE(r.has_value()) << spec << ": " << r.error().to_string();
}

// A plain Left or Right on a selection drops it at its lower or upper end without a further step:
// 1..3 goes to 1 or 3, and 3..1 goes right to 3 as well. With shift the caret moves and the anchor
// stays, so 1..3 becomes 1..2. Key names are case-sensitive, and an unknown one such as
// "arrowright" or "PageDown" succeeds without moving anything.
TEST(TextKeys, CaretMovement) {
  // Word steps skip other characters first and then cross one class: in "foo bar.baz" Right goes
  // 0, 3, 7, 11 and Left goes 11, 8, 4, 0. In "ab\ncd\nef" the middle line is 3..5, so End stops
  // at 5, before the line break. The emoji family is five characters, three emoji and two joiners,
  // so a single Right goes from 1 to 6; the accented letter and the flag take two each.
  const KeyCase cases[] = {
      {"abc", 1, 1, "Left", 0, 0},
      {"abc", 0, 0, "Left", 0, 0},
      {"abc", 3, 3, "Right", 3, 3},
      {"abc", 1, 1, "Right+shift", 1, 2},
      {"abcd", 1, 3, "Left", 1, 1},
      {"abcd", 1, 3, "Right", 3, 3},
      {"abcd", 3, 1, "Right", 3, 3},
      {"abcd", 1, 3, "Left+alt", 0, 0},
      {"abcd", 1, 3, "Left+shift", 1, 2},
      {"foo bar.baz", 0, 0, "Right+alt", 3, 3},
      {"foo bar.baz", 3, 3, "Right+alt", 7, 7},
      {"foo bar.baz", 7, 7, "Right+alt", 11, 11},
      {"foo bar.baz", 11, 11, "Left+alt", 8, 8},
      {"foo bar.baz", 8, 8, "Left+alt", 4, 4},
      {"foo bar.baz", 4, 4, "Left+alt", 0, 0},
      {"foo bar", 0, 0, "Right+alt+shift", 0, 3},
      // A word ends where the script changes.
      {"日本語です", 0, 0, "Right+alt", 3, 3},
      {"ab\ncd\nef", 4, 4, "Home", 3, 3},
      {"ab\ncd\nef", 4, 4, "End", 5, 5},
      {"ab\ncd\nef", 4, 4, "Home+cmd", 0, 0},
      {"ab\ncd\nef", 4, 4, "End+cmd", 8, 8},
      {"ab\ncd\nef", 4, 4, "End+shift", 4, 5},
      {"ab\ncd\nef", 4, 4, "Left+cmd", 3, 3},
      {"ab\ncd\nef", 4, 4, "Right+cmd", 5, 5},
      {"ab\ncd\nef", 4, 4, "Up+cmd", 0, 0},
      {"ab\ncd\nef", 4, 4, "Down+cmd", 8, 8},
      {"ab\ncd\nef", 1, 7, "Home+alt", 0, 0},
      {"ab\ncd\nef", 1, 7, "End+alt", 8, 8},
      {"ab\ncd\nef", 4, 4, "SelectAll+shift", 0, 8},
      {"ab\ncd\nef", 1, 1, "Up", 0, 0},
      {"ab\ncd\nef", 7, 7, "Down", 8, 8},
      {"ab\ncd\nef", 4, 4, "ArrowRight", 5, 5},
      {"ab\ncd\nef", 4, 4, "arrowright", 4, 4},
      {"ab\ncd\nef", 4, 4, "PageDown", 4, 4},
      // Whole grapheme clusters: an emoji sequence, a letter with its accent.
      {"a\U0001F468\u200D\U0001F469\u200D\U0001F467b", 1, 1, "Right", 6, 6},
      {"a\U0001F468\u200D\U0001F469\u200D\U0001F467b", 6, 6, "Left", 1, 1},
      {"e\u0301x", 0, 0, "Right", 2, 2},
      {"\U0001F1EB\U0001F1F7!", 2, 2, "Left", 0, 0},
  };
  for (const KeyCase& c : cases) {
    Engine engine = testing::text_engine();
    // Passing the text through Value and to_string quotes and escapes it, which the rows with line
    // breaks need to stay valid JSON.
    run(engine, "text.set",
        fmt::format(R"({{"ids": [5], "characters": {}}})", base::json::to_string(Value(c.text))));
    // The anchor is set by opening the session and the caret by extending from it, so rows whose
    // caret lies before the anchor keep that direction.
    ASSERT_TRUE(begin_text_edit(engine, 5, c.anchor, false).has_value());
    ASSERT_TRUE(set_text_caret(engine, c.caret, true).has_value());
    press(engine, c.key);
    const TextEditSession& s = *engine.active_tab()->edit.text_edit;
    EXPECT_EQ(s.anchor, c.want_anchor) << c.text << " " << c.key << " from " << c.anchor << ".." << c.caret;
    EXPECT_EQ(s.caret, c.want_caret) << c.text << " " << c.key << " from " << c.anchor << ".." << c.caret;
  }
}

// Up and Down go by visual lines of the laid-out text, taking the caret's
// x afresh at each press.
TEST(TextKeys, UpAndDownFollowWrappedLines) {
  Engine engine = testing::text_engine();
  run(engine, "text.set", R"({"ids": [5], "characters": "aaaa bbbb cccc dddd eeee ffff"})");
  // A fixed width with automatic height makes the single paragraph wrap, so visual lines exist
  // without line breaks in the text.
  run(engine, "node.set", R"({"ids": [5], "props": {"width": 40, "textAutoResize": "HEIGHT"}})");
  ASSERT_TRUE(begin_text_edit(engine, 5, 1, false).has_value());
  press(engine, "Down");
  // The exact index depends on the font's widths, so it is only bounded: past the first word,
  // which ends at 4, and before the end of the text at 29.
  const std::uint64_t second = engine.active_tab()->edit.text_edit->caret;
  EXPECT_GT(second, 4u) << "the next visual line, within the one paragraph";
  EXPECT_LT(second, 29u);
  press(engine, "Up");
  EXPECT_EQ(engine.active_tab()->edit.text_edit->caret, 1u);
  press(engine, "Up");
  EXPECT_EQ(engine.active_tab()->edit.text_edit->caret, 0u) << "up from the first line goes to the start";
  // Index 27 lies inside the last word, 25..29, so the caret is on the last visual line wherever
  // the text wraps.
  ASSERT_TRUE(set_text_caret(engine, 27, false).has_value());
  press(engine, "Down");
  EXPECT_EQ(engine.active_tab()->edit.text_edit->caret, 29u) << "down from the last line goes to the end";
}

// Levels stay within 0..8, and entries of one style at level 0 fold into
// the text-wide style.
TEST(TextLists, LevelsAreCappedAndUniformEntriesFold) {
  Engine engine = testing::text_engine();
  {
    // The entries are written straight into the document because level 9 is out of range and the
    // command has to bring it back to 8. The block keeps the writable reference from outliving the
    // setup.
    doc::Document& d = engine.active_tab()->document.make_mut();
    auto* text = d.get_node_mut(5)->as<doc::NodeKind::Text>();
    text->paragraphs = {
        {doc::ListStyle::Bulleted, 9}, {doc::ListStyle::Bulleted, 2}, {doc::ListStyle::None, 0}};
  }
  // The paragraphs are not all numbered yet, so the toggle numbers them all and keeps their levels
  // apart from the cap. The levels 8, 2 and 0 differ, so the entries stay separate instead of
  // folding.
  run(engine, "text.numberList", R"({"ids": [5]})");
  const std::vector<doc::ParaList> numbered = {
      {doc::ListStyle::Numbered, 8}, {doc::ListStyle::Numbered, 2}, {doc::ListStyle::Numbered, 0}};
  EXPECT_EQ(text_of(engine, 5).paragraphs, numbered);

  // All bulleted at one level: the toggle takes the list away and folds.
  {
    doc::Document& d = engine.active_tab()->document.make_mut();
    auto* text = d.get_node_mut(5)->as<doc::NodeKind::Text>();
    text->paragraphs = {
        {doc::ListStyle::Bulleted, 2}, {doc::ListStyle::Bulleted, 2}, {doc::ListStyle::Bulleted, 2}};
  }
  run(engine, "text.bulletList", R"({"ids": [5]})");
  // Folding needs level 0, so taking the list away must also drop the paragraphs' level of 2;
  // otherwise three entries would remain here.
  EXPECT_TRUE(text_of(engine, 5).paragraphs.empty());
  EXPECT_EQ(text_of(engine, 5).list, doc::ListStyle::None);

  // Nine Tabs in a bulleted item reach level 8 and stay there.
  run(engine, "text.bulletList", R"({"ids": [5]})");
  run(engine, "text.edit.begin", R"({"id": 5, "caret": 0})");
  for (int i = 0; i < 9; ++i) press(engine, "Tab");
  EXPECT_EQ(text_of(engine, 5).paragraphs.front(), (doc::ParaList{doc::ListStyle::Bulleted, 8}));
  // At the cap the answer is still changed:true, so it does not tell a caller that the level
  // moved.
  EXPECT_EQ(run(engine, "text.listIndent"), R"({"changed":true})");
  EXPECT_EQ(text_of(engine, 5).paragraphs.front(), (doc::ParaList{doc::ListStyle::Bulleted, 8}));
}

TEST(TextSession, OneUndoStepForTheWholeSession) {
  Engine engine = testing::text_engine();
  run(engine, "text.edit.begin", R"({"id": 2, "caret": 11})");
  run(engine, "text.edit.insert", R"({"text": "H"})");
  run(engine, "text.edit.insert", R"({"text": "i"})");
  // There is only a caret here, so the whole text turns bold. That is why the undo below has to
  // bring back the font style as well as the characters.
  run(engine, "text.bold");
  run(engine, "text.edit.key", R"({"key": "Backspace"})");
  EXPECT_TRUE(engine.active_tab()->undo.empty()) << "nothing is recorded while the session is open";
  run(engine, "text.edit.end");
  ASSERT_EQ(engine.active_tab()->undo.size(), 1u);
  EXPECT_EQ(engine.active_tab()->undo.back().title, "Edit text");
  // "H" and "i" were typed after the 11 characters and Backspace took the "i", so one "H" is left.
  EXPECT_EQ(text_of(engine, 2).characters, "Hello worldH");
  ASSERT_TRUE(undo(engine).has_value());
  EXPECT_EQ(text_of(engine, 2).characters, "Hello world");
  EXPECT_EQ(text_of(engine, 2).style.font_style, "Regular");
}

// Escape on a text emptied in the session removes the layer and ends the
// session with its one step; the key command must not add a second step,
// which would undo to an empty layer.
TEST(TextSession, EscapeOnAnEmptiedTextIsOneUndoStep) {
  Engine engine = testing::text_engine();
  run(engine, "text.edit.begin", R"({"id": 2, "caret": 11})");
  // Eleven presses, one for every character of "Hello world".
  for (int i = 0; i < 11; ++i) run(engine, "text.edit.key", R"({"key": "Backspace"})");
  ASSERT_EQ(text_of(engine, 2).characters, "");
  run(engine, "text.edit.key", R"({"key": "Escape"})");
  // Asks the document directly, since text_of would dereference the missing node.
  EXPECT_EQ(engine.active_tab()->document->node(2), nullptr);
  ASSERT_EQ(engine.active_tab()->undo.size(), 1u);
  ASSERT_TRUE(undo(engine).has_value());
  EXPECT_EQ(text_of(engine, 2).characters, "Hello world");
}

TEST(TextSession, CompositionPreviewLaysOutACopy) {
  Engine engine = testing::text_engine();
  run(engine, "text.set", R"({"ids": [2], "characters": "abcd"})");
  run(engine, "text.edit.begin", R"({"id": 2, "caret": 2})");
  EXPECT_FALSE(composition_preview(engine).has_value()) << "no composition yet";
  // The composition goes in at caret 2 and is two characters long, so it covers 2..4; its cursor 1
  // counts from its own start, which puts the preview's caret at 2 + 1 = 3.
  run(engine, "text.edit.preedit", R"({"text": "xy", "cursor": 1})");
  const auto preview = composition_preview(engine);
  ASSERT_TRUE(preview.has_value());
  EXPECT_EQ(preview->document->node(2)->as<doc::NodeKind::Text>()->characters, "abxycd");
  EXPECT_EQ(preview->start, 2u);
  EXPECT_EQ(preview->end, 4u);
  EXPECT_EQ(preview->caret, 3u);
  EXPECT_GT(preview->document->node(2)->width, engine.active_tab()->document->node(2)->width)
      << "the copy is laid out with the composition";
  // The session's own document must not take in the composed text before it is committed.
  EXPECT_EQ(text_of(engine, 2).characters, "abcd");
  // Committing is typing the composed text; the composition goes.
  run(engine, "text.edit.insert", R"({"text": "xy"})");
  EXPECT_EQ(text_of(engine, 2).characters, "abxycd");
  EXPECT_FALSE(engine.active_tab()->edit.text_edit->preedit.has_value());
}

TEST(TextSession, PreeditKeepsTheFirstThousandCharacters) {
  Engine engine = testing::text_engine();
  run(engine, "text.edit.begin", R"({"id": 2, "caret": 0})");
  std::string long_text;
  // This character takes two bytes in UTF-8, so a limit that counted bytes would keep fewer than
  // 1000 characters. With no cursor given, the cursor goes to the end of the kept text, not of the
  // 1200 passed in.
  for (int i = 0; i < 1200; ++i) long_text += "\u00E9";
  ASSERT_TRUE(set_text_preedit(engine, long_text, std::nullopt).has_value());
  const auto& p = engine.active_tab()->edit.text_edit->preedit;
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(base::utf8::char_count(p->text), 1000u);
  EXPECT_EQ(p->cursor, 1000u);
}

// The text has 11 characters and the table 12 entries: the loop runs one index past the end, which
// must answer Other. The last character is a combining accent and takes the class of the "e"
// before it.
TEST(TextSession, WordClasses) {
  const std::u32string text = U"a_1 \u65E5\u3072\u30AB\uD55C.e\u0301";
  const WordClass want[] = {WordClass::Word,  WordClass::Word,     WordClass::Word,     WordClass::Other,
                            WordClass::Han,   WordClass::Hiragana, WordClass::Katakana, WordClass::Hangul,
                            WordClass::Other, WordClass::Word,     WordClass::Word,     WordClass::Other};
  for (std::size_t i = 0; i <= text.size(); ++i)
    EXPECT_EQ(char_word_class(std::span(text.data(), text.size()), i), want[i]) << i;
}

TEST(TextPreview, ShowsAndPutsBack) {
  Engine engine = testing::text_engine();
  EXPECT_EQ(
      run(engine, "text.preview", R"({"command": "text.style", "params": {"ids": [2], "fontSize": 40}})"),
      R"({"previewing":true})");
  // A preview changes the active tab's document itself, so ordinary reads see size 40, yet no undo
  // step is recorded.
  EXPECT_EQ(text_of(engine, 2).style.font_size, 40);
  EXPECT_TRUE(engine.active_tab()->undo.empty());
  EXPECT_TRUE(preview_active(engine));
  EXPECT_EQ(run(engine, "text.endPreview"), R"({"ended":true})");
  EXPECT_EQ(text_of(engine, 2).style.font_size, 12);
  EXPECT_EQ(run(engine, "text.endPreview"), R"({"ended":false})");

  // A second preview starts from the document before the first.
  run(engine, "text.preview", R"({"command": "text.style", "params": {"ids": [2], "fontSize": 40}})");
  // Holds its own handle to the starting document, so that same_record can tell after the second
  // preview that the base is still that very record and not the document showing size 40.
  const DocHandle base = *engine.active_tab()->preview.text_preview_base;
  run(engine, "text.preview", R"({"command": "text.style", "params": {"ids": [2], "fontSize": 50}})");
  EXPECT_EQ(text_of(engine, 2).style.font_size, 50);
  EXPECT_TRUE(engine.active_tab()->preview.text_preview_base->same_record(base));

  // The real command ends the preview first: one step, from the size before.
  run(engine, "text.style", R"({"ids": [2], "fontSize": 50})");
  EXPECT_FALSE(preview_active(engine));
  ASSERT_EQ(engine.active_tab()->undo.size(), 1u);
  // The step must hold size 12. Had the command started from the preview, which already showed 50,
  // undo would lead back to a size the user never applied.
  EXPECT_EQ(engine.active_tab()->undo.back().document->node(2)->as<doc::NodeKind::Text>()->style.font_size,
            12);

  // Taking the document for writing counts as a change, even to equal values.
  EXPECT_EQ(
      run(engine, "text.preview", R"({"command": "text.style", "params": {"ids": [2], "fontSize": 50}})"),
      R"({"previewing":true})");
  // This preview replaces one of a different command; the size already was 50 there, and the
  // answer is still previewing:true.
  EXPECT_EQ(run(engine, "text.preview",
                R"({"command": "text.setVariations", "params": {"ids": [2], "variations": {"wght": 300}}})"),
            R"({"previewing":true})");
  EXPECT_EQ(text_of(engine, 2).style.variations.at("wght"), 300);
}

TEST(TextPreview, FailuresLeaveNoPreview) {
  Engine engine = testing::text_engine();
  run(engine, "text.preview", R"({"command": "text.style", "params": {"ids": [2], "fontSize": 40}})");
  // Even a command that is refused by name ends the preview already running, so the size goes back
  // from 40 to 12.
  EXPECT_EQ(error_of(engine, "text.preview", R"({"command": "text.bold", "params": {"ids": [2]}})"),
            "invalid parameters for `text.preview`: `text.bold` can't be previewed (one of: style.apply, "
            "library.applyStyle, text.setVariations, text.style)");
  EXPECT_FALSE(preview_active(engine));
  EXPECT_EQ(text_of(engine, 2).style.font_size, 12);

  run(engine, "text.preview", R"({"command": "text.style", "params": {"ids": [2], "fontSize": 40}})");
  // Here the previewed command itself fails, and the error carries its name, text.style, instead
  // of text.preview.
  EXPECT_EQ(error_of(engine, "text.preview",
                     R"({"command": "text.style", "params": {"ids": [3], "fontSize": 30}})"),
            "invalid parameters for `text.style`: 3 is not text");
  EXPECT_FALSE(preview_active(engine));
  EXPECT_EQ(text_of(engine, 2).style.font_size, 12);
  EXPECT_EQ(error_of(engine, "text.preview", R"({"params": {}})"),
            "invalid parameters for `text.preview`: `command` must be a string");
  EXPECT_EQ(error_of(engine, "text.preview", R"({"command": "text.style"})"),
            "command `text.style` is not available right now: nothing is selected (pass `ids`)");

  // Without a document, that is the error, ahead of any about the missing ids.
  Engine empty;
  EXPECT_EQ(error_of(empty, "text.preview", R"({"command": "text.style"})"), "no open document");

  // The session and the selection are as they were, whatever the command did.
  run(engine, "text.edit.begin", R"({"id": 2, "caret": 3})");
  run(engine, "text.preview",
      R"({"command": "text.setVariations", "params": {"variations": {"wght": 300}}})");
  EXPECT_EQ(engine.active_tab()->edit.text_edit->caret, 3u);
  // Opening the session selected layer 2; the preview, which passes no ids, must leave that
  // selection alone.
  EXPECT_EQ(engine.active_tab()->selection, std::vector<NodeId>{2});

  // While an earlier version is shown, text previews are refused, and the refusal must not close
  // the version view.
  enter_version_preview(*engine.active_tab(), "v1", "Version", 0, engine.active_tab()->document);
  EXPECT_EQ(
      error_of(engine, "text.preview",
               R"({"command": "text.style", "params": {"ids": [2], "fontSize": 40}})"),
      "command `text.preview` is not available right now: you're viewing an earlier version: restore it or "
      "go back to the current version to edit");
  EXPECT_TRUE(engine.active_tab()->preview.version_preview.has_value());
}

// The previewed command's change passes the edit rules as that command,
// judged against the document before the preview: a refused change fails
// the preview with the rules' error and leaves the document as it was.
TEST(TextPreview, TheEditRulesJudgeThePreviewedCommand) {
  // The rule below captures this list by reference, so it is declared before the engine and
  // outlives it.
  std::vector<std::string> judged;
  EngineServices services;
  services.dispatch.library_rule = [&](const doc::Document& before, const doc::Document& now,
                                       std::string_view command) -> std::optional<std::string> {
    judged.emplace_back(command);
    const doc::Node* was = before.node(2);
    const doc::Node* is = now.node(2);
    if (was && is && is->as<doc::NodeKind::Text>()->style.font_size > 30) return "too large for this library";
    // The document before the change must have size 12 at every call. If the second preview were
    // judged against the first, the rule would see 20 here and give this other message.
    if (was && was->as<doc::NodeKind::Text>()->style.font_size != 12) return "judged against a preview";
    return std::nullopt;
  };
  // The services go in when the engine is built, so an engine with the rule is made first and then
  // takes over the fixture's tabs and commands.
  Engine engine(std::move(services));
  Engine fixture = testing::text_engine();
  engine.tabs = std::move(fixture.tabs);
  engine.commands = fixture.commands;
  EXPECT_EQ(run(engine, "text.preview", R"({"command": "text.style", "params": {"ids": [2], "fontSize": 20}})"),
            R"({"previewing":true})");
  EXPECT_EQ(text_of(engine, 2).style.font_size, 20);
  EXPECT_EQ(error_of(engine, "text.preview", R"({"command": "text.style", "params": {"ids": [2], "fontSize": 40}})"),
            "command `text.style` is not available right now: too large for this library");
  EXPECT_FALSE(preview_active(engine));
  EXPECT_EQ(text_of(engine, 2).style.font_size, 12);
  EXPECT_TRUE(engine.active_tab()->undo.empty());
  // Two judgements, both under the previewed command's name: putting the document back after the
  // refusal is not judged as a change of its own.
  EXPECT_EQ(judged, (std::vector<std::string>{"text.style", "text.style"}));
}

TEST(TextFonts, ListsFamiliesStylesFeaturesAndAxes) {
  Engine engine;  // no document is needed
  const std::string families = run(engine, "text.fonts");
  EXPECT_NE(families.find("\"Inter\""), std::string::npos) << families;
  const std::string styles = run(engine, "text.fonts", R"({"family": "Inter"})");
  EXPECT_NE(styles.find("\"Regular\""), std::string::npos) << styles;
  EXPECT_NE(styles.find("\"Bold\""), std::string::npos) << styles;

  // Both features and axes are asked for, and the answer is the array of feature tags, so features
  // take precedence. OpenType tags are four characters long.
  auto features =
      execute_command(engine, "text.fonts", parse(R"({"family": "Inter", "features": true, "axes": true})"));
  ASSERT_TRUE(features.has_value());
  ASSERT_TRUE(features->is_array());
  EXPECT_FALSE(features->as_array().empty());
  for (const Value& tag : features->as_array()) EXPECT_EQ(tag.as_string().size(), 4u);

  // The axes object comes back although "axes" is a string here and not true.
  auto axes = execute_command(engine, "text.fonts",
                              parse(R"({"family": "Inter", "features": false, "axes": "yes"})"));
  ASSERT_TRUE(axes.has_value());
  ASSERT_TRUE(axes->is_object()) << base::json::to_string(*axes);
  EXPECT_NE(axes->find("family"), nullptr);
  ASSERT_NE(axes->find("axes"), nullptr);
  ASSERT_NE(axes->find("instances"), nullptr);
  // The loop also passes for a family with no axes; it checks the shape of those listed, not that
  // there are some.
  for (const Value& axis : axes->find("axes")->as_array()) {
    EXPECT_EQ(axis.as_object().size(), 6u);
    EXPECT_LE(axis.find("min")->number_as_f64(), axis.find("default")->number_as_f64());
  }
  // An unknown family answers with the default face.
  auto unknown =
      execute_command(engine, "text.fonts", parse(R"({"family": "No Such Family", "axes": true})"));
  ASSERT_TRUE(unknown.has_value());
  EXPECT_TRUE(unknown->is_object());
}

}  // namespace
}  // namespace sketvane::engine
