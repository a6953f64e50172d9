/*
 * Turns the engine's JSON answer into a BranchReview and holds the rules for what is done with it.
 * read_branch_review reads each side through read_side and stops at the first error text.
 * open_conflicts, keep_picks_of and review_candidate then work on that record, the first two
 * together with picks stored under conflict keys. open_branch_review is the one function here that
 * writes to the application, and it replaces the whole record at once.
 */
#include "ui/branch_ui/branch_review_state.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "engine/files/save_file.hpp"
#include "ui/branch_ui/review_pictures.hpp"
#include "ui/editor_app.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

using Fail = std::unexpected<std::string>;

// A missing key and a value that is no string both read as empty text, so a caller cannot tell
// them apart.
std::string text_of(const json::Value& object, std::string_view key) {
  const json::Value* v = object.find(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

// Only a value of kind U64 counts; a string or a number of another kind gives none, as a missing
// key does.
std::optional<std::uint64_t> u64_of(const json::Value& object, std::string_view key) {
  const json::Value* v = object.find(key);
  if (!v || v->kind() != json::Kind::U64) return std::nullopt;
  return v->as_u64();
}

// A layer change's kind: "added", "removed" or "changed".
std::optional<ChangeKind> kind_of(std::string_view word) {
  if (word == "added") return ChangeKind::Added;
  if (word == "removed") return ChangeKind::Removed;
  if (word == "changed") return ChangeKind::Changed;
  return std::nullopt;
}

// A change to the file's own entries and fields is named by the word the
// review shows: "Added", "Removed" or "Changed".
std::optional<ChangeKind> document_kind_of(std::string_view word) {
  for (const ChangeKind kind : {ChangeKind::Added, ChangeKind::Removed, ChangeKind::Changed})
    if (word == change_kind_word(kind)) return kind;
  return std::nullopt;
}

// Strict about the side itself and about each layer's id and kind, lenient about the rest: a
// missing list stays empty and a missing name reads as empty text.
std::expected<SideChanges, std::string> read_side(const json::Value* side) {
  if (!side || !side->is_object()) return Fail("the review has no side");
  SideChanges out;
  if (const json::Value* layers = side->find("layers"); layers && layers->is_array()) {
    for (const json::Value& l : layers->as_array()) {
      const auto node = u64_of(l, "id");
      const auto kind = kind_of(text_of(l, "change"));
      // One such entry fails the whole side instead of being skipped: review_candidate hands the
      // node on, and a kind has no neutral value.
      if (!node || !kind) return Fail("a layer change without its layer or kind");
      ReviewLayerChange c{.name = text_of(l, "name"),
                          .node = *node,
                          .depth = u64_of(l, "depth").value_or(0),
                          .layers = u64_of(l, "layers").value_or(1),
                          .kind = *kind};
      if (const json::Value* props = l.find("properties"); props && props->is_array()) {
        for (const json::Value& p : props->as_array()) {
          std::string line = text_of(p, "text");
          if (!line.empty()) c.details.push_back(std::move(line));
        }
      }
      out.layers.push_back(std::move(c));
    }
  }
  if (const json::Value* document = side->find("document"); document && document->is_array()) {
    for (const json::Value& d : document->as_array()) {
      // Unlike a layer's kind, an unknown word here falls back to Changed, so the entry is still
      // listed.
      out.document.push_back(
          {text_of(d, "what"), document_kind_of(text_of(d, "change")).value_or(ChangeKind::Changed)});
    }
  }
  const json::Value* truncated = side->find("truncated");
  out.truncated = truncated && truncated->is_bool() && truncated->as_bool();
  return out;
}

}  // namespace

std::expected<BranchReview, std::string> read_branch_review(const json::Value& answer) {
  if (!answer.is_object()) return Fail("the review is not an object");
  BranchReview out{.id = text_of(answer, "id"), .name = text_of(answer, "name")};
  // A missing or different state reads as not active, although the field's own default is true.
  out.active = text_of(answer, "state") == "active";
  auto branch = read_side(answer.find("branch"));
  if (!branch) return Fail(branch.error());
  auto main = read_side(answer.find("main"));
  if (!main) return Fail(main.error());
  out.branch = std::move(*branch);
  out.main = std::move(*main);
  if (const json::Value* conflicts = answer.find("conflicts"); conflicts && conflicts->is_array()) {
    for (const json::Value& c : conflicts->as_array()) {
      // A conflict without an id is kept, with `id` empty: it concerns no layer, and
      // review_candidate passes over it.
      BranchConflict conflict{.key = text_of(c, "key"),
                              .id = u64_of(c, "id"),
                              .name = text_of(c, "name"),
                              .property = text_of(c, "property"),
                              .branch = text_of(c, "branch"),
                              .main = text_of(c, "main")};
      // Any other word, or none, leaves deleted_by empty.
      const std::string by = text_of(c, "deletedBy");
      if (by == "branch") conflict.deleted_by = ConflictSide::Branch;
      if (by == "main") conflict.deleted_by = ConflictSide::Main;
      out.conflicts.push_back(std::move(conflict));
    }
  }
  return out;
}

std::string_view review_word_label(std::string_view word) {
  struct Label {
    std::string_view word, label;
  };
  // Both spellings are listed because layer changes come in lower case and document changes with a
  // capital.
  static constexpr std::array<Label, 10> kLabels{{
      {"changed", "Changed"},
      {"unchanged", "Unchanged"},
      {"edited", "Edited"},
      {"deleted", "Deleted"},
      {"added", "Added"},
      {"removed", "Removed"},
      {"Added", "Added"},
      {"Removed", "Removed"},
      {"Changed", "Changed"},
      {"Unchanged", "Unchanged"},
  }};
  for (const Label& l : kLabels)
    if (l.word == word) return l.label;
  // This view points at the caller's characters, so it lives only as long as they do; the table's
  // labels are static.
  return word;
}

BranchReviewState fresh_branch_review(std::string branch_id, std::uint64_t main_tab) {
  BranchReviewState out;
  out.branch_id = std::move(branch_id);
  out.main_tab = main_tab;
  return out;
}

void open_branch_review(EditorApp& app, std::string_view id) {
  const std::optional<std::size_t> file = engine::file_tab_index(app.engine);
  if (!file || *file >= app.engine.tabs.size()) return;
  const engine::OpenDoc& tab = app.engine.tabs[*file];
  // Checked before the assignment below, so an unknown id leaves an open review with its picks and
  // pictures.
  const bool known =
      std::ranges::any_of(tab.file.branches, [&](const engine::BranchRecord& b) { return b.id == id; });
  if (!known) return;
  // The tab is remembered by its id, not by its index, which shifts when an earlier tab closes.
  app.branch_review = fresh_branch_review(std::string(id), tab.id);
}

json::Value resolutions_json(const std::map<std::string, ConflictSide, std::less<>>& picks) {
  json::Object out;
  for (const auto& [key, side] : picks)
    out.insert(key, json::Value(side == ConflictSide::Branch ? "branch" : "main"));
  return json::Value(std::move(out));
}

std::size_t open_conflicts(const BranchReview& review,
                           const std::map<std::string, ConflictSide, std::less<>>& picks) {
  // Counts conflicts, not picks: with k0 and k1 in conflict and picks for k0 and "gone", one is
  // still open.
  return static_cast<std::size_t>(std::ranges::count_if(
      review.conflicts, [&](const BranchConflict& c) { return !picks.contains(c.key); }));
}

void keep_picks_of(const BranchReview& review, std::map<std::string, ConflictSide, std::less<>>& picks) {
  // A review without conflicts empties the map, since none_of holds for an empty list.
  std::erase_if(picks, [&](const auto& pick) {
    return std::ranges::none_of(review.conflicts,
                                [&](const BranchConflict& c) { return c.key == pick.first; });
  });
}

std::optional<doc::NodeId> top_level_frame(const doc::Document& document, doc::NodeId node) {
  doc::NodeId at = node;
  // The limit ends the walk even if parent links formed a loop.
  for (int step = 0; step < 10'000; ++step) {
    const doc::Node* n = document.node(at);
    if (!n || !n->parent) return std::nullopt;
    const doc::Node* parent = document.node(*n->parent);
    if (!parent) return std::nullopt;
    // Returns the child, not the page: from Title inside Card on a page, the first step moves to
    // Card and the second finds the page above it and returns Card. A node without a parent gives
    // none.
    if (parent->is(doc::NodeType::Page)) return at;
    at = *n->parent;
  }
  return std::nullopt;
}

std::optional<doc::NodeId> review_candidate(const BranchReview& review, std::optional<doc::NodeId> selected) {
  // The selection is taken as it is, even when the review lists no such layer.
  if (selected) return selected;
  for (const BranchConflict& c : review.conflicts)
    if (c.id) return c.id;
  if (!review.branch.layers.empty()) return review.branch.layers.front().node;
  if (!review.main.layers.empty()) return review.main.layers.front().node;
  return std::nullopt;
}

}  // namespace sketvane::ui
