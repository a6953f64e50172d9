#pragma once

// What the "Review and merge" window knows: one record for the whole
// application, absent while the window is closed. It holds the branch and
// the main file's tab it reviews, the review computed from the three
// designs (kept until one of them is replaced), the pictures of the frame
// shown, the picks made for the conflicts, the comparison mode, and the one
// thing the window's contents asked for in a frame.

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "geom/bounds.hpp"
#include "ui/widgets/change_rows.hpp"

namespace sketvane::ui {

class EditorApp;
class ReviewPictures;

enum class ConflictSide : std::uint8_t { Branch, Main };

// ---- the review, read once from the engine's answer

struct ReviewLayerChange {
  std::string name;
  std::vector<std::string> details;  // one line per changed property
  doc::NodeId node = 0;
  std::uint64_t depth = 0;   // 0 for a page, 1 directly on a page, ...
  std::uint64_t layers = 1;  // the layers an added or removed subtree holds
  ChangeKind kind = ChangeKind::Changed;
  friend bool operator==(const ReviewLayerChange&, const ReviewLayerChange&) = default;
};

struct ReviewDocumentChange {
  std::string what;
  ChangeKind kind = ChangeKind::Changed;
  friend bool operator==(const ReviewDocumentChange&, const ReviewDocumentChange&) = default;
};

struct SideChanges {
  std::vector<ReviewLayerChange> layers;
  std::vector<ReviewDocumentChange> document;
  bool truncated = false;
  friend bool operator==(const SideChanges&, const SideChanges&) = default;
};

struct BranchConflict {
  std::string key;
  std::optional<doc::NodeId> id;
  std::string name;
  std::string property;
  std::string branch;  // what each side did, as the engine words it
  std::string main;
  std::optional<ConflictSide> deleted_by;
  friend bool operator==(const BranchConflict&, const BranchConflict&) = default;
};

struct BranchReview {
  std::string id;
  std::string name;
  bool active = true;  // neither merged nor archived
  SideChanges branch;
  SideChanges main;
  std::vector<BranchConflict> conflicts;
  friend bool operator==(const BranchReview&, const BranchReview&) = default;
};

// The engine's review answer as the window reads it; an answer of another
// shape is an error text.
std::expected<BranchReview, std::string> read_branch_review(const base::json::Value& answer);

// The English label, shown translated, of a word the engine uses for what
// a side did or what kind a change is ("changed", "unchanged", "edited",
// "deleted", "Added", ...): every row shows its words through this one
// table. An unknown word is shown as it is.
std::string_view review_word_label(std::string_view word);

// ---- pictures

struct ChangeMarker {
  doc::NodeId node = 0;
  ChangeKind kind = ChangeKind::Changed;
  geom::Bounds bounds;
  friend bool operator==(const ChangeMarker&, const ChangeMarker&) = default;
};

// A frame's picture as a texture of the window's graphics context, with the
// frame's bounds and the outlines of the changed layers in it.
struct ReviewPicture {
  std::uint64_t texture = 0;
  std::uint32_t width = 0, height = 0;
  geom::Bounds bounds;
  std::vector<ChangeMarker> markers;
};

struct ReviewFrame {
  doc::NodeId id = 0;
  std::optional<ReviewPicture> main;
  std::optional<ReviewPicture> branch;
};

struct ReviewCache {
  // The pictures shown; the previous pair stays while a new one is made.
  std::optional<ReviewFrame> frame;
  // The frame whose pictures were asked for last (none: no frame to show).
  std::optional<doc::NodeId> wanted_frame;
  std::expected<BranchReview, std::string> review;
  // What the review was computed from, compared by identity.
  std::shared_ptr<const doc::Document> base, branch, main;
};

// ---- the record and the actions

namespace review_action {
struct SelectLayer {
  doc::NodeId id = 0;
};
struct Choose {
  std::string key;
  ConflictSide side = ConflictSide::Branch;
};
struct UpdateFromMain {};
struct Merge {};
struct Close {};
}  // namespace review_action
using ReviewAction = std::variant<review_action::SelectLayer, review_action::Choose,
                                  review_action::UpdateFromMain, review_action::Merge, review_action::Close>;

struct BranchReviewState {
  std::optional<doc::NodeId> selected;
  std::optional<doc::NodeId> hovered;
  std::optional<ReviewCache> cache;
  std::string branch_id;
  std::uint64_t main_tab = 0;
  std::map<std::string, ConflictSide, std::less<>> picks;
  float split = 0.5f;
  bool overlay = false;
  // Renders the pictures off the UI thread and owns their textures; made
  // when the window first shows a frame.
  std::shared_ptr<ReviewPictures> pictures;
};

// A fresh record for the branch: nothing selected or hovered, nothing
// computed, no picks, split 0.5, side by side.
BranchReviewState fresh_branch_review(std::string branch_id, std::uint64_t main_tab);

// Opens the review of the branch with that id among the branches of the
// active tab's file (the main file's on a branch tab), replacing any review
// open before; an id that names no branch changes nothing and says nothing.
void open_branch_review(EditorApp& app, std::string_view id);

// {conflict key: "branch" | "main"} in key order; {} without picks.
base::json::Value resolutions_json(const std::map<std::string, ConflictSide, std::less<>>& picks);

// The conflicts whose key has no pick.
std::size_t open_conflicts(const BranchReview& review,
                           const std::map<std::string, ConflictSide, std::less<>>& picks);

// Drops the picks whose key is no conflict of the review.
void keep_picks_of(const BranchReview& review, std::map<std::string, ConflictSide, std::less<>>& picks);

// The node below the page that holds `node` (the node itself when it is
// such a frame): found by walking up at most 10,000 parent links; none when
// a link is missing or the walk ends elsewhere.
std::optional<doc::NodeId> top_level_frame(const doc::Document& document, doc::NodeId node);

// The layer whose frame the comparison shows: the selected one, else the
// first conflict with a layer, else the branch's first changed layer, else
// main's.
std::optional<doc::NodeId> review_candidate(const BranchReview& review, std::optional<doc::NodeId> selected);

}  // namespace sketvane::ui
