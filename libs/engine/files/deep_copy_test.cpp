/*
 * Checks both halves of what a clone promises: a change on one side stays there, and what neither
 * side changed is still the same object in memory. Independence is tested by editing one side and
 * reading the other, sharing by comparing record or pointer identity, since equal contents would
 * not tell a shared part from a copied one.
 */
#include <gtest/gtest.h>

#include "doc/tree/tree.hpp"
#include "engine/files/deep_copy.hpp"

namespace sketvane::engine {
namespace {

// The tests rely on the ids this gives: page 1 holds the three rectangles as layers 2, 3 and 4.
// The reply carries a reaction so that the deepest nested list of a thread can be tested too.
doc::Document with_layers_and_a_thread() {
  doc::Document d("Source");
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Rectangle), "r", i * 20, 0, 10, 10));
  doc::Comment c;
  c.id = 1;
  c.page = 1;
  c.message = doc::Message{.author = "ana", .text = "Looks good", .reactions = {}};
  c.replies.push_back(doc::Message{.author = "bo", .text = "Thanks", .reactions = {{"👍", {"ana"}}}});
  d.comments.mut().push_back(c);
  return d;
}

TEST(CloneDocument, TheCopyChangesAloneAndSharesWhatNeitherChanged) {
  const doc::Document source = with_layers_and_a_thread();
  doc::Document copy = clone_document(source);
  // Asking for a layer to change gives the copy a record of its own for layer 2 only; 3 and 4 keep
  // sharing theirs with the source.
  doc::Node* changed = copy.get_node_mut(2);
  ASSERT_NE(changed, nullptr);
  changed->name = "changed";
  EXPECT_EQ(source.node(2)->name, "r");
  EXPECT_FALSE(copy.node_ref(2)->same_record(*source.node_ref(2)));
  EXPECT_TRUE(copy.node_ref(3)->same_record(*source.node_ref(3)));
  EXPECT_TRUE(copy.node_ref(4)->same_record(*source.node_ref(4)));
}

TEST(CloneDocument, CommentThreadsChangeInOneCopyOnly) {
  doc::Document source = with_layers_and_a_thread();
  doc::Document copy = clone_document(source);
  copy.comments.mut()[0].replies.push_back(doc::Message{.author = "cy", .text = "Only in the copy", .reactions = {}});
  copy.comments.mut()[0].resolved = true;
  EXPECT_EQ(source.comments[0].replies.size(), 1u);
  EXPECT_FALSE(source.comments[0].resolved);
  // The other direction, at the deepest level: the source's reaction gains a user after the copy
  // was made, and the copy must still list "ana" alone.
  source.comments.mut()[0].replies[0].reactions[0].users.push_back("dee");
  EXPECT_EQ(copy.comments[0].replies[0].reactions[0].users, std::vector<std::string>{"ana"});
  // A thread without read marks stays without them; one with them keeps them.
  EXPECT_FALSE(copy.comments[0].read_by.has_value());
  // Set after `copy` was taken, so the threads are cloned afresh from the source here.
  source.comments.mut()[0].read_by = std::vector<std::string>{"ana"};
  const auto threads = clone_comments(source.comments);
  ASSERT_TRUE(threads[0].read_by.has_value());
  EXPECT_EQ(*threads[0].read_by, std::vector<std::string>{"ana"});
}

TEST(CloneDocument, ThePublishedLibraryIsSharedAndAbsentStaysAbsent) {
  doc::Document source("Lib");
  EXPECT_EQ(clone_document(source).published_library, nullptr);
  source.published_library = std::make_shared<const doc::PublishedLibrary>();
  // The clone is a temporary, but the source still holds the library, so both pointers are valid
  // when compared.
  EXPECT_EQ(clone_document(source).published_library.get(), source.published_library.get());
}

TEST(CloneVersions, TextsAreCopiedAndTheDesignShared) {
  auto design = std::make_shared<const doc::Document>("Old");
  std::vector<format::Version> history{
      format::Version{.id = "1", .name = "Autosave", .description = "", .design = {format::VersionContent::Design{design}}, .is_auto = true}};
  auto copy = clone_versions(history);
  copy[0].name = "Named";
  copy[0].is_auto = false;
  EXPECT_EQ(history[0].name, "Autosave");
  EXPECT_TRUE(history[0].is_auto);
  // Both versions must hold the design alternative, or std::get throws and the test fails.
  const auto& a = std::get<format::VersionContent::Design>(history[0].design.value);
  const auto& b = std::get<format::VersionContent::Design>(copy[0].design.value);
  EXPECT_EQ(a.document.get(), b.document.get());
}

}  // namespace
}  // namespace sketvane::engine
