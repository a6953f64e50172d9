/*
 * Checks the report, its text form and the terminal filters by calling them directly on documents
 * built in memory. Expected output is compared whole, so a change in key order, number format or
 * punctuation fails here.
 */
#include "info.hpp"

#include <gtest/gtest.h>

#include "base/json/writer.hpp"
#include "cli_test_documents.hpp"
#include "terminal_text.hpp"

namespace sketvane::cli::files {
namespace {

using testing::design_document;

// The header counts the pages as nodes and the page lines don't: 6 + 2 + 3 layers and 3 pages make
// 14. "Home" has 4 top-level layers but lists 2, since the others are not frame-like.
TEST(Info, TextFormListsPagesAndTheirTopLevelFrameLikeLayers) {
  const std::vector<std::string> notes;
  const auto report = info_report("d.sketvane", design_document(), notes);
  EXPECT_EQ(info_text(report, false),
            "d.sketvane \u2014 Design (14 nodes, 0 styles, 0 variables, 0 images)\n"
            "page 1 \"Home\": 6 nodes, 4 top-level\n"
            "  2 FRAME \"Phone\" 375.0\u00d7812.0\n"
            "  6 SECTION \"Zone\" 50.0\u00d750.0\n"
            "page 8 \"home\": 2 nodes, 2 top-level\n"
            "  9 COMPONENT \"Button\" 80.0\u00d732.5\n"
            "  10 INSTANCE \"Button copy\" 80.0\u00d732.5\n"
            "page 11 \"Settings\": 3 nodes, 3 top-level\n"
            "  14 COMPONENT_SET \"Set\" 5.0\u00d75.0\n");
}

TEST(Info, JsonFormHasEveryMemberInKeyOrder) {
  doc::Document d("D");
  ASSERT_TRUE(doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Group), "G", 0, 0, 1, 1));
  // Default-made entries are enough, because the report uses only the sizes of these lists.
  d.styles.mut().resize(2);
  d.variables.variables.resize(3);
  d.images.insert_or_assign("a", {});
  const std::vector<std::string> notes = {"first note", "second"};
  EXPECT_EQ(base::json::to_pretty_string(info_report("x.fig", d, notes)),
            R"({
  "file": "x.fig",
  "images": 1,
  "name": "D",
  "nodes": 2,
  "notes": [
    "first note",
    "second"
  ],
  "pages": [
    {
      "frames": [],
      "id": 1,
      "name": "Page 1",
      "nodes": 1,
      "topLevel": 1
    }
  ],
  "styles": 2,
  "variables": 3
})");
}

TEST(Info, DocumentWithoutPagesHasOnlyItsHeader) {
  doc::Document d("Empty");
  // This empties the page list but leaves the page's node in the document, which is why the header
  // still says 1 node.
  d.pages.clear();
  const std::vector<std::string> notes;
  const auto report = info_report("e.json", d, notes);
  EXPECT_EQ(info_text(report, false), "e.json \u2014 Empty (1 nodes, 0 styles, 0 variables, 0 images)\n");
  EXPECT_EQ(base::json::to_string(*report.find("pages")), "[]");
}

// Names from a file reach a terminal without their control characters; the
// same names piped stay exact.
TEST(Info, NamesLoseControlCharactersOnlyOnATerminal) {
  doc::Document d("Doc\x1b]0;owned\x07");
  // The literal is split because a hex escape takes every hex digit that follows: "\x9b2" would be
  // read as one escape. The two bytes c2 9b are the single character U+009B, so they become one
  // replacement character below.
  d.get_node_mut(1)->name = "P\xc2\x9b" "2J\n";
  ASSERT_TRUE(doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Frame), "F\x1b[31m", 0, 0, 1, 1));
  const std::vector<std::string> notes;
  const auto report = info_report("f\t.json", d, notes);
  EXPECT_EQ(info_text(report, false),
            "f\t.json \u2014 Doc\x1b]0;owned\x07 (2 nodes, 0 styles, 0 variables, 0 images)\n"
            "page 1 \"P\xc2\x9b" "2J\n\": 1 nodes, 1 top-level\n"
            "  2 FRAME \"F\x1b[31m\" 1.0\u00d71.0\n");
  EXPECT_EQ(info_text(report, true),
            "f\uFFFD.json \u2014 Doc\uFFFD]0;owned\uFFFD (2 nodes, 0 styles, 0 variables, 0 images)\n"
            "page 1 \"P\uFFFD2J\uFFFD\": 1 nodes, 1 top-level\n"
            "  2 FRAME \"F\uFFFD[31m\" 1.0\u00d71.0\n");
}

TEST(TerminalText, ReplacesEveryControlCharacterAndMalformedByte) {
  EXPECT_EQ(terminal_text("plain \u00e9\u2014\U0001F600"), "plain \u00e9\u2014\U0001F600");
  // The explicit length is needed, as a string made from the literal alone would end at the null.
  EXPECT_EQ(terminal_text(std::string("a\0b", 3)), "a\uFFFDb");
  // U+0080 and U+009F are the two ends of the C1 range; U+00A0 lies just past it and stays.
  EXPECT_EQ(terminal_text("\x7f\xc2\x80\xc2\x9f\xc2\xa0"), "\uFFFD\uFFFD\uFFFD\u00a0");
  // Here 9b stands alone, which is malformed UTF-8, so the byte itself is replaced.
  EXPECT_EQ(terminal_text("\x9b" "31m\xff"), "\uFFFD31m\uFFFD");
}

// On a terminal the JSON form keeps its meaning: C1 characters and DEL
// become escapes, which read back as the same characters.
TEST(TerminalText, JsonKeepsItsValue) {
  // The text already holds one written-out escape, which must come through without being escaped a
  // second time.
  const std::string text = "{\n  \"name\": \"a\xc2\x9b" "b\x7f\\u001b\"\n}\n";
  EXPECT_EQ(terminal_json(text), "{\n  \"name\": \"a\\u009bb\\u007f\\u001b\"\n}\n");
}

}  // namespace
}  // namespace sketvane::cli::files
