/*
 * Pins the exact words of shared failures, the limits of the text matchers, the default names of
 * layers and the lookup of import images. The first two groups need no setup, the naming tests
 * rename layers in the fixture's open document, and the image tests work in a temporary folder of
 * their own. Within a naming or image test, later checks build on names or files left by earlier
 * ones, so their order matters.
 */
#include "engine/support/command_helpers.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/json/reader.hpp"
#include "doc/tree/tree.hpp"
#include "engine/core/engine_test_fixture.hpp"

namespace sketvane::engine {
namespace {

TEST(CommandHelpers, FixedFailuresAndContextWordings) {
  // Compared through `to_string`, the full text of the error; the first row shows how a command id
  // is wrapped around its detail.
  const std::pair<CommandError, std::string_view> cases[] = {
      {nothing_to_export(), "command `file.export` is not available right now: nothing to export"},
      {svg_import_failed("bad path"), "SVG import failed: bad path"},
      {plugin_not_installed("Icons", "no network"), "Icons wasn't installed: no network"},
      {collection_not_imported(), "the collection didn't import"},
      {icon_set_empty(), "the icon set is empty"},
      {plugin_run_failed("My plugin", "trap"), "My plugin: trap"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(error.to_string(), text);

  const base::json::Error at{"expected value", 1, 3};
  auto e = code_connect_not_json(at);
  const auto* p = std::get_if<CommandError::InvalidParams>(&e.value);
  // Stops the test before `p` is dereferenced if the error is of another kind.
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->id, "codeConnect.import");
  EXPECT_EQ(p->detail, "not JSON: expected value at line 1 column 3");
  EXPECT_EQ(std::get<CommandError::InvalidParams>(plugin_wasm_invalid("bad padding").value).detail,
            "`wasm`: bad padding");
  // An error made without a position must add no "at line" part.
  EXPECT_EQ(std::get<CommandError::InvalidParams>(read_error_in("node.set", "layout", base::json::Error{"x"}).value)
                .detail,
            "layout: x");
  EXPECT_EQ(setting_not_json(at), "a setting must be JSON: expected value at line 1 column 3");
  EXPECT_EQ(template_problem("no root"), "template: no root");

  // Holds one row for each `MemberWant`, so a new enumerator needs a row here.
  const std::pair<MemberWant, std::string_view> details[] = {
      {MemberWant::Number, "`w` must be a number"},
      {MemberWant::Bool, "`w` must be true or false"},
      {MemberWant::NumberOrNull, "`w` must be a number or null"},
      {MemberWant::Tracks, "`w` must be an array of tracks"},
      {MemberWant::GridPosition, "`w` must be a 0-based index, \"auto\" or null"},
      {MemberWant::Alignment, "`w`: min|center|max|auto"},
  };
  for (const auto& [want, text] : details) EXPECT_EQ(member_detail("w", want), text);
}

TEST(CommandHelpers, Matchers) {
  for (std::string_view t : {"auto", "AUTO", "Auto"}) EXPECT_TRUE(is_auto_keyword(t)) << t;
  // Blanks around the keyword count as a mismatch, unlike the blanks around a percent or a digest.
  for (std::string_view t : {" auto", "auto ", "autos", ""}) EXPECT_FALSE(is_auto_keyword(t)) << t;

  EXPECT_EQ(parse_dev_status("READYFORDEV"), doc::DevStatus::ReadyForDev);
  EXPECT_EQ(parse_dev_status("None"), doc::DevStatus::None);
  EXPECT_EQ(parse_dev_status("completed"), doc::DevStatus::Completed);
  for (std::string_view t : {"ready for dev", "ready_for_dev", " none", ""}) EXPECT_FALSE(parse_dev_status(t)) << t;

  const std::string_view digest = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
  // Upper case and a trailing line break must both be overlooked.
  EXPECT_FALSE(digest_differs(digest, "9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08\n"));
  // The last digit differs here, and the next check drops it, so neither a near match nor a mere
  // prefix passes.
  EXPECT_TRUE(digest_differs(digest, "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a09"));
  EXPECT_TRUE(digest_differs(digest, "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a0"));
  EXPECT_TRUE(digest_differs(digest, ""));

  // "É" lies outside ASCII, so finding "écran" needs the Unicode folding of
  // `base::utf8::to_lower`.
  const doc::Message m{.author = "Ada Lovelace", .text = "Check the ÉCRAN padding"};
  EXPECT_TRUE(message_matches_query("écran", m));
  EXPECT_TRUE(message_matches_query("lovelace", m));
  EXPECT_FALSE(message_matches_query("margin", m));

  // The lookup template asks only for members `id` and `name`, so a local type will do.
  struct Item {
    std::string id, name;
  };
  const Item items[] = {{"S:1", "Primary"}, {"S:2", "Secondary"}};
  // `Item` is spelled out because a span parameter can't be deduced from an array. The next check
  // shows that ids, unlike keywords, are compared with their letter case.
  EXPECT_EQ(library_item_name<Item>(items, "S:2"), "Secondary");
  EXPECT_EQ(library_item_name<Item>(items, "s:2"), std::nullopt);
}

// Adds to the engine fixture a way to build a text layer that stays outside the document and a way
// to rename a layer inside it, where the numbering looks for names.
struct DefaultNameTest : testing::EngineFixture {
  doc::Node text_node(std::string chars) {
    doc::Node n = doc::Node::make(50, doc::NodeKind::of_type(doc::NodeType::Text), "", 10, 10);
    n.as<doc::NodeKind::Text>()->characters = std::move(chars);
    return n;
  }
  void name_layer(NodeId id, std::string name) { tab().document.make_mut().node_mut(id).value()->name = std::move(name); }
};

TEST_F(DefaultNameTest, TextLayersTakeTheirFirstLine) {
  // The line ends at the "\r", so none of the "\r\n" pair gets into the name.
  EXPECT_EQ(default_node_name(text_node("Hello world\r\nsecond line"), "Text", engine), "Hello world");
  // An empty first line is not skipped in favour of the next one; the label is used.
  EXPECT_EQ(default_node_name(text_node("\n\nHello"), "Text", engine), "Text");
  EXPECT_EQ(default_node_name(text_node("  \rx"), "Text", engine), "Text");
  EXPECT_EQ(default_node_name(text_node(" hi "), "Text", engine), " hi ");  // kept untrimmed
  std::string long_line;
  // "é" takes two bytes in UTF-8, so a limit counted in bytes would stop after 32 of them.
  for (int i = 0; i < 70; ++i) long_line += "é";
  std::string first64;
  for (int i = 0; i < 64; ++i) first64 += "é";
  EXPECT_EQ(default_node_name(text_node(long_line), "Text", engine), first64);
}

TEST_F(DefaultNameTest, NumberedLabels) {
  const doc::Node frame = doc::Node::make(50, doc::NodeKind::of_type(doc::NodeType::Frame), "", 10, 10);
  EXPECT_EQ(default_node_name(frame, "Frame", engine), "Frame 1");
  name_layer(a, "Frame 1");
  // The sign is accepted as part of the number, so this name counts as 7 and the next is 8.
  name_layer(b, "Frame +7");
  EXPECT_EQ(default_node_name(frame, "Frame", engine), "Frame 8");
  // A name with no number after the label doesn't count, which leaves "Frame 1" as the highest.
  name_layer(b, "Frame x");
  EXPECT_EQ(default_node_name(frame, "Frame", engine), "Frame 2");
  name_layer(b, "Group 4");
  // Each label has its own numbering, and the label given decides even though the node is a frame.
  EXPECT_EQ(default_node_name(frame, "Group", engine), "Group 5");
  EXPECT_EQ(default_node_name(frame, "Rectangle", engine), "Rectangle");
  // An engine with no open tab returns the label without a number.
  Engine none;
  EXPECT_EQ(default_node_name(frame, "Frame", none), "Frame");
}

// The folder name contains the address of the fixture, so two fixtures alive in one process never
// share a folder.
struct ImportImageTest : ::testing::Test {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("sketvane_import_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                               "_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  void write(std::string_view name, std::string_view bytes) {
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // lookup reads it. Binary mode keeps the bytes unchanged.
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  static std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }
};

// Files are added from low to high priority, so each new one must take over from the one found
// before.
TEST_F(ImportImageTest, SuffixOrderAndRefusals) {
  EXPECT_FALSE(find_import_image(dir, "logo"));
  write("logo.jpg", "jpg");
  EXPECT_EQ(find_import_image(dir, "logo"), bytes("jpg"));
  write("logo.png", "png");
  EXPECT_EQ(find_import_image(dir, "logo"), bytes("png"));
  write("logo", "bare");
  EXPECT_EQ(find_import_image(dir, "logo"), bytes("bare"));

  std::filesystem::create_directories(dir / "pic");  // a folder is skipped
  // With the bare name taken by a folder, the search has to pass three more suffixes to reach this
  // file.
  write("pic.gif", "gif");
  EXPECT_EQ(find_import_image(dir, "pic"), bytes("gif"));

  // The target is a readable image, so only the link itself can be the cause of the refusal.
  std::filesystem::create_symlink(dir / "logo.png", dir / "alias.png");  // links are skipped
  EXPECT_FALSE(find_import_image(dir, "alias"));

  write("empty.webp", "");
  // An empty file is found and gives zero bytes, which differs from no result.
  EXPECT_EQ(find_import_image(dir, "empty"), bytes(""));

  // "logo.png" exists in the folder, yet is refused for its dot.
  for (std::string_view bad : {"../logo", "", "lo go", "logo.png", "a/b"}) EXPECT_FALSE(find_import_image(dir, bad)) << bad;
  // 129 characters are one too many; the 128 below are the longest name accepted.
  EXPECT_FALSE(find_import_image(dir, std::string(129, 'a')));
  write(std::string(128, 'a'), "long");
  EXPECT_EQ(find_import_image(dir, std::string(128, 'a')), bytes("long"));
}

}  // namespace
}  // namespace sketvane::engine
