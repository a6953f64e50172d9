/*
 * Checks the document diff by building small documents, editing a copy and comparing the resulting
 * operations as text. Most tests go through one helper that reduces each operation to its kind and
 * target, so they pin down which operations appear and in what order. A second helper looks at the
 * value of the last operation where that matters. Failures are turned into text as well, so they
 * are compared in the same way.
 */
#include "collab/entry_diff.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "collab/test_support_p.hpp"

namespace sketvane::collab {
namespace {

using testing::ops_text;
using Lines = std::vector<std::string>;

// The default name makes two styles with the same id equal, so a test changes an entry only by
// passing another name.
doc::Style style(std::string id, std::string name = "s") {
  doc::Style s;
  s.id = std::move(id);
  s.name = std::move(name);
  return s;
}

doc::Comment comment(std::uint64_t id) {
  doc::Comment c;
  c.id = id;
  return c;
}

doc::Variable variable(std::string id) {
  doc::Variable v;
  v.id = std::move(id);
  return v;
}

// The operations as "kind target" lines, values left out.
Lines shape(const doc::Document& before, const doc::Document& after) {
  std::vector<RecordOp> ops;
  auto r = diff_document_entries(before, after, ops);
  // An error becomes the only line, and operations appended before the failure are not shown.
  if (!r) return {"error: " + r.error().to_string()};
  Lines out;
  for (const std::string& line : ops_text(ops)) {
    // Cuts at the second space: "put style/S:1 {...}" becomes "put style/S:1". A line such as
    // "remove comment/1" has no second space, so find returns npos and substr keeps it whole.
    const auto second_space = line.find(' ', line.find(' ') + 1);
    out.push_back(line.substr(0, second_space));
  }
  return out;
}

// Returns the text after the second space of the last operation, or "none" if there is no
// operation.
std::string last_value(const doc::Document& before, const doc::Document& after) {
  std::vector<RecordOp> ops;
  EXPECT_TRUE(diff_document_entries(before, after, ops));
  if (ops.empty()) return "none";
  const std::string line = testing::op_text(ops.back());
  return line.substr(line.find(' ', line.find(' ') + 1) + 1);
}

TEST(DiffDocumentEntries, EqualPartsGiveNothing) {
  doc::Document a;
  a.styles = {style("S:1"), style("S:2")};
  a.comments = {comment(3)};
  EXPECT_EQ(shape(a, a), Lines{});
  EXPECT_EQ(shape(a, doc::Document(a)), Lines{});
}

TEST(DiffDocumentEntries, SnapshotOfEverything) {
  doc::Document empty;
  doc::Document full;
  full.name = "Full";
  // The ids are out of sorted order on purpose: Puts must follow the list and not the ids. From an
  // empty list that already gives the wanted order, so no styleOrder is expected.
  full.styles = {style("S:2"), style("S:1")};
  full.comments = {comment(9), comment(1)};
  full.variables.collections = {doc::Collection{.id = "C:1"}};
  full.variables.variables = {variable("V:1")};
  full.images.insert_or_assign("k", doc::ImageValue{1, 1, std::make_shared<const std::vector<std::uint8_t>>(1, std::uint8_t{7})});
  full.dev_snapshots[5] = std::make_shared<const doc::DevSnapshot>();
  EXPECT_EQ(shape(empty, full),
            (Lines{"setDoc name", "put style/S:2", "put style/S:1", "put comment/9", "put comment/1",
                   "put collection/C:1", "put variable/V:1", "put devSnapshot/5", "put image/k"}));
}

TEST(DiffDocumentEntries, KeyedListCases) {
  doc::Document base;
  base.styles = {style("S:1"), style("S:2")};
  base.comments = {comment(1), comment(2)};
  struct Case {
    std::string name;
    void (*edit)(doc::Document&);
    Lines want;
  };
  // Each edit starts from styles S:1, S:2 and comments 1, 2. A swap changes no entry and so gives
  // just the order field, while removing comment 1 leaves comment 2 in place and needs no order
  // field.
  const Case cases[] = {
      {"swap two styles",
       [](doc::Document& d) { std::swap(d.styles.mut()[0], d.styles.mut()[1]); },
       {"setDoc styleOrder"}},
      {"style added at the end",
       [](doc::Document& d) { d.styles.mut().push_back(style("S:3")); },
       {"put style/S:3"}},
      {"style added at the front",
       [](doc::Document& d) { d.styles.mut().insert(d.styles.begin(), style("S:0")); },
       {"put style/S:0", "setDoc styleOrder"}},
      {"renamed style", [](doc::Document& d) { d.styles.mut()[1].name = "new"; }, {"put style/S:2"}},
      {"removed comment",
       [](doc::Document& d) { d.comments.mut().erase(d.comments.mut().begin()); },
       {"remove comment/1"}},
      {"put, remove, then order",
       [](doc::Document& d) {
         // Covers all three steps at once: S:3 is new, S:2 is renamed and S:1 is gone. The kept
         // S:2 would come before S:3, so the order has to be set too.
         d.styles = {style("S:3"), style("S:2", "x")};
       },
       {"put style/S:3", "put style/S:2", "remove style/S:1", "setDoc styleOrder"}},
      {"repeated id after",
       [](doc::Document& d) {
         // The repeated S:1 rules out keyed operations, so even the new S:9 gets no Put of its
         // own.
         d.styles = {style("S:1"), style("S:1"), style("S:9")};
       },
       {"setDoc styles"}},
  };
  for (const Case& c : cases) {
    // A fresh copy per case keeps one edit from leaking into the next.
    doc::Document after = base;
    c.edit(after);
    EXPECT_EQ(shape(base, after), c.want) << c.name;
  }
}

TEST(DiffDocumentEntries, RepeatedIdsSetTheWholeList) {
  doc::Document before;
  // Here the repeat is already in the before list, which must force the whole list just as a
  // repeat in the after list does.
  before.variables.variables = {variable("V:1"), variable("V:1")};
  doc::Document after = before;
  after.variables.variables[0].name = "x";
  after.variables.variables.push_back(variable("V:2"));
  EXPECT_EQ(shape(before, after), Lines{"setDoc variables"});
  // An opening bracket shows that the value is the full list as a JSON array and not a single
  // entry.
  EXPECT_EQ(last_value(before, after).substr(0, 1), "[");
}

TEST(DiffDocumentEntries, DocumentFields) {
  doc::Document before;
  doc::Document after = before;
  // Makes the optional present but empty. That differs from absent and is written as "[]".
  after.annotation_categories.emplace();
  EXPECT_EQ(shape(before, after), Lines{"setDoc annotationCategories"});
  EXPECT_EQ(last_value(before, after), "[]");

  // A NaN colour never equals itself (the model keeps such numbers out; the
  // writer then refuses it rather than write a null no reader takes).
  doc::Document nan = before;
  nan.document_colors = {doc::Color{std::numeric_limits<float>::quiet_NaN(), 0, 0, 1}};
  // Comparing a document with itself normally gives nothing, but the NaN makes the colour lists
  // unequal, so the field is encoded and the encoder's error comes back.
  EXPECT_EQ(shape(nan, nan), Lines{"error: can't encode: float must be finite (got NaN or +/-inf)"});

  // Changes every plain field at once, so the expected list also pins the order in which the
  // fields are sent.
  doc::Document all = before;
  all.name = "n";
  all.current_page.reset();
  all.document_colors = {doc::Color{0, 0, 0, 1}};
  all.color_profile = doc::ColorProfile::DisplayP3;
  all.image_presets = {doc::ImagePreset{.name = "p"}};
  all.annotation_categories.emplace();
  all.libraries.make_mut().store = 4;
  EXPECT_EQ(shape(before, all),
            (Lines{"setDoc name", "setDoc currentPage", "setDoc documentColors", "setDoc colorProfile",
                   "setDoc imagePresets", "setDoc annotationCategories", "setDoc libraries"}));
}

TEST(DiffDocumentEntries, ImagesAndSnapshots) {
  // One buffer is shared by the images, so differences must come from dimensions, keys or a
  // deliberate copy.
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3});
  doc::Document before;
  before.images.insert_or_assign("a", doc::ImageValue{4, 4, bytes});
  before.images.insert_or_assign("b", doc::ImageValue{4, 4, bytes});
  before.dev_snapshots[1] = std::make_shared<const doc::DevSnapshot>();
  before.dev_snapshots[2] = std::make_shared<const doc::DevSnapshot>();
  doc::Document after = before;
  after.images.update("a", [](doc::ImageValue& v) { v.width = 5; });  // same hash, other width
  after.images.update("b", [&](doc::ImageValue& v) {  // equal copy
    v.bytes = std::make_shared<const std::vector<std::uint8_t>>(*bytes);
  });
  // The equal copy made above leaves no trace: an erased entry gives one Remove whatever happened
  // to it before.
  after.images.erase("b");
  after.images.insert_or_assign("c", doc::ImageValue{1, 1, bytes});
  after.dev_snapshots[2] = std::make_shared<const doc::DevSnapshot>();  // equal contents
  after.dev_snapshots.erase(1);
  // Snapshots come before images, and the Remove of "b" follows the Put of "c" although "b" sorts
  // first.
  EXPECT_EQ(shape(before, after),
            (Lines{"remove devSnapshot/1", "put image/a", "put image/c", "remove image/b"}));

  // A snapshot's layers compare by value; a changed layer puts the snapshot.
  doc::Document with_layer = before;
  auto layer = std::make_shared<const doc::Node>(
      doc::Node::make(9, doc::NodeKind{doc::NodeKind::Rectangle{}}, "r", 1, 1));
  with_layer.dev_snapshots[1] = std::make_shared<const doc::DevSnapshot>(doc::DevSnapshot{{layer}});
  doc::Document same_layer = with_layer;
  // Copying the node gives it a new address, so the pointer shortcut cannot apply and the layers
  // must be compared by value.
  same_layer.dev_snapshots[1] =
      std::make_shared<const doc::DevSnapshot>(doc::DevSnapshot{{std::make_shared<const doc::Node>(*layer)}});
  EXPECT_EQ(shape(with_layer, same_layer), Lines{});
  doc::Document renamed = with_layer;
  auto other = std::make_shared<doc::Node>(*layer);
  other->name = "s";
  renamed.dev_snapshots[1] = std::make_shared<const doc::DevSnapshot>(doc::DevSnapshot{{other}});
  EXPECT_EQ(shape(with_layer, renamed), Lines{"put devSnapshot/1"});

  doc::Document copy = before;
  // The new buffer has equal bytes at another address, so the result depends on the byte
  // comparison and not on the pointers.
  copy.images.update("a", [&](doc::ImageValue& v) { v.bytes = std::make_shared<const std::vector<std::uint8_t>>(*bytes); });
  EXPECT_EQ(shape(before, copy), Lines{});
}

}  // namespace
}  // namespace sketvane::collab
