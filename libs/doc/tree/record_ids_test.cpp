/*
 * Checks how numbers are read from ids and how new ones are chosen. The cases run each maker on a
 * fresh document outside a session, where ids come from the existing records, and inside a client
 * range, where they come from the counter. Many tests reuse one document, so the order of their
 * steps matters.
 */
#include "doc/tree/record_ids.hpp"

#include <gtest/gtest.h>
#include <fmt/format.h>

namespace sketvane::doc {
namespace {

// The first number of a client's range, with the low 32 bits zero.
constexpr std::uint64_t kClient(std::uint64_t c) { return c << 32; }

Variable var(std::string id) {
  Variable v;
  v.id = std::move(id);
  return v;
}

Style style(std::string id, std::string name = "") {
  Style s;
  s.id = std::move(id);
  s.name = std::move(name);
  return s;
}

Comment comment(std::uint64_t id) {
  Comment c;
  c.id = id;
  return c;
}

// The id is copied before it is moved into the name; swapping the two lines would leave the id
// moved from.
Collection collection(std::string id, std::vector<std::string> mode_ids) {
  Collection c;
  c.id = id;
  c.name = std::move(id);
  for (std::string& m : mode_ids) c.modes.push_back({std::move(m), "mode"});
  return c;
}

TEST(RecordIds, ReadingNumbers) {
  struct Case {
    std::string_view text, prefix;
    std::optional<std::uint64_t> want;
  };
  // Signs, spaces, trailing letters and a different letter case are all refused. The last two rows
  // sit on either side of the 64-bit limit.
  const Case cases[] = {
      {"VariableID:42", "VariableID:", 42},       {"VariableID:", "VariableID:", {}},
      {"VariableID:4a", "VariableID:", {}},       {"VariableID:-4", "VariableID:", {}},
      {"VariableID:+3", "VariableID:", {}},       {"VariableID: 4", "VariableID:", {}},
      {"variableid:4", "VariableID:", {}},        {"S:18446744073709551615", "S:", UINT64_MAX},
      {"S:18446744073709551616", "S:", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(id_number_after_prefix(c.text, c.prefix), c.want) << c.text;
  struct ModeCase {
    std::string_view text;
    std::optional<std::uint64_t> want;
  };
  for (const ModeCase& c : {ModeCase{"1:2/mode7", 7}, ModeCase{"12", 12}, ModeCase{"1:2/mode", {}},
                            ModeCase{"x/mode7b", {}}, ModeCase{"a/mode1/mode9", 9},
                            ModeCase{"x/mode123456789012345678901", {}}}) {
    EXPECT_EQ(mode_number(c.text), c.want) << c.text;
  }
}

TEST(RecordIds, VariableAndCollectionIdsOutsideASession) {
  Document doc;
  EXPECT_EQ(new_variable_id(doc), "VariableID:1");
  // None of these carries a readable number, so they count as no ids at all and the next one is
  // still 1.
  for (const char* id : {"VariableID:x", "VariableID:+3", "VariableID:", "VariableID: 4"}) {
    doc.variables.variables.push_back(var(id));
  }
  EXPECT_EQ(new_variable_id(doc), "VariableID:1");
  doc.variables.variables = {var("VariableID:3"), var("VariableID:10")};
  EXPECT_EQ(new_variable_id(doc), "VariableID:11");
  EXPECT_EQ(new_collection_id(doc), "VariableCollectionId:1");
  // The ids made so far left the counter where it was, because client 0 returns before touching
  // it.
  EXPECT_EQ(doc.next_id, 2u);
  // With the largest value taken the search restarts from 1, which is taken too, so 2 is the
  // answer.
  doc.variables.variables = {var("VariableID:18446744073709551615"), var("VariableID:1")};
  EXPECT_EQ(new_variable_id(doc), "VariableID:2");
}

TEST(RecordIds, ClientRangeTakesFromTheCounter) {
  Document doc;
  doc.next_free_id(2);
  doc.next_id = kClient(2) + 5;
  // 2 * 2^32 + 5, the counter's own value, after which the counter moves on by one.
  EXPECT_EQ(new_variable_id(doc), "VariableID:8589934597");
  EXPECT_EQ(doc.next_id, kClient(2) + 6);
  // This id lies ahead of the counter, which has to jump past 40 before handing out 41.
  doc.variables.variables = {var(fmt::format("VariableID:{}", kClient(2) + 40))};
  EXPECT_EQ(new_variable_id(doc), fmt::format("VariableID:{}", kClient(2) + 41));
  EXPECT_EQ(doc.next_id, kClient(2) + 42);

  Document one;
  one.next_free_id(1);
  one.next_id = kClient(1) + 3;
  EXPECT_EQ(new_style_id(one), "S:4294967299");
  EXPECT_EQ(one.next_id, kClient(1) + 4);
  // The range is used up: the counter stays and ids come from the count.
  one.next_id = kClient(1) + 0xFFFFFFFF;
  one.styles = {style(fmt::format("S:{}", kClient(1) + 0xFFFFFFFF))};
  // One style exists, so the fallback starts at 2.
  EXPECT_EQ(new_style_id(one), "S:2");
  EXPECT_EQ(one.next_id, kClient(1) + 0xFFFFFFFF);
}

TEST(RecordIds, ModeIds) {
  Document doc;
  EXPECT_EQ(new_mode_id(doc, "X"), std::nullopt);
  doc.variables.collections = {collection("X", {"X/mode7", "X/mode8"})};
  // Two modes make the count start at 3, although 7 and 8 are in use.
  EXPECT_EQ(new_mode_id(doc, "X"), "X/mode3");
  doc.variables.collections.mut()[0] = collection("X", {"X/mode1", "X/mode2", "X/mode3"});
  EXPECT_EQ(new_mode_id(doc, "X"), "X/mode4");
  // The count starts at 3 again, finds it taken and goes on to 4; the gap at 1 is not filled.
  doc.variables.collections.mut()[0] = collection("X", {"X/mode2", "X/mode3"});
  EXPECT_EQ(new_mode_id(doc, "X"), "X/mode4");
  doc.next_free_id(3);
  // The existing modes carry small numbers outside client 3's range, so they do not hold the
  // counter back.
  EXPECT_EQ(new_mode_id(doc, "X"), fmt::format("X/mode{}", kClient(3) + 1));
}

TEST(RecordIds, StyleIds) {
  Document doc;
  EXPECT_EQ(new_style_id(doc), "S:1");
  // The third style's name, not its id, takes S:4.
  doc.styles = {style("S:1"), style("S:2"), style("S:9", "S:4")};
  EXPECT_EQ(new_style_id(doc), "S:5");
  doc.styles = {style("S:7"), style("S:8"), style("S:9")};
  EXPECT_EQ(new_style_id(doc), "S:4");
}

TEST(RecordIds, CommentIdsAndClients) {
  Document doc;
  EXPECT_EQ(new_comment_id(doc), 1u);
  doc.comments = {comment(4), comment(9)};
  EXPECT_EQ(new_comment_id(doc), 10u);
  doc.comments.mut().push_back(comment(UINT64_MAX));
  // The largest value cannot be passed, so the lowest free number is used, and 4 and 9 leave 1
  // open.
  EXPECT_EQ(new_comment_id(doc), 1u);
  EXPECT_EQ(max_client_number(doc), 0xFFFFFFFFu);

  Document clients;
  EXPECT_EQ(max_client_number(clients), 0u);
  clients.styles = {style(fmt::format("S:{}", kClient(7) + 1))};
  // The collection's id "c" has no prefix and adds nothing; its mode supplies client 9, which
  // beats the style's 7.
  clients.variables.collections = {collection("c", {fmt::format("c/mode{}", kClient(9))})};
  EXPECT_EQ(max_client_number(clients), 9u);
}

}  // namespace
}  // namespace sketvane::doc
