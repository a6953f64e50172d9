#pragma once

// What the commit keeps between commits of the large stacks it laid out, so
// that layers added at the end of one are laid out without reading their
// siblings. Private to the commit, the layout pass and their tests.

#include <cstddef>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "doc/layout/layout.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/node.hpp"
#include "doc/tree/node_id.hpp"
#include "pathops/auto_layout.hpp"

namespace sketvane::pathops {

namespace detail {

// auto_layout of a frame whose current record in `doc` the caller has at
// hand (`record`, not null): the pass starts from it rather than looking the
// frame up, and asks for none of its lines ahead.
[[nodiscard]] std::expected<void, LayoutError> auto_layout_found(doc::Document& doc, doc::NodeId frame,
                                                                 const doc::Node* record, const TextMeasure& measure);

// Frames with fewer flow children than this are laid out in full: a pass
// over them costs less than keeping what it found.
inline constexpr std::size_t kMemoMinItems = 32;

// The pass's running values at one point of a stack's flow children: what
// it carries from the items before that point to the next one.
struct StackRun {
  // The flow children so far and the lines they make.
  std::size_t items = 0;
  std::size_t lines = 0;
  // The items of the last line, and its length as the lines are broken.
  std::size_t last_count = 0;
  double length = 0;
  // The items' main lengths summed in order (one line only).
  double sum_main = 0;
  // The last line's cross size, the lines' before it summed in order, and
  // where the last line starts across the frame.
  double last_cross = 0;
  double cross_before = 0;
  double cross_start = 0;
  // Where the next item starts along the last line.
  double pos = 0;
};

// Where the pass can be taken up again: the entry of the child list it
// would read next, and its running values there.
struct StackResume {
  std::size_t child = 0;
  StackRun run;
};

// A flow item is a resume point when this many come before it: a change
// among the children is laid out from the last such point before it.
inline constexpr std::size_t kResumeEvery = 32;

// A row or column (wrapped or not) with auto layout whose flow children all
// keep their own size where the pass found them, packed at the start of
// both axes, as a pass over it left it: what the pass would carry from its
// last flow child to one added after it, and from every kResumeEvery-th to
// the rest. An item's place depends only on the items before it, so a
// change inside a line moves that item, the rest of its line and the lines
// after it, and nothing before. Every number is the pass's own running
// value, so continuing from them gives its results bit for bit.
struct StackMemo {
  // What the pass read of the frame; a frame that reads otherwise now is
  // laid out in full.
  doc::AutoLayout layout;
  doc::ChildLayout sizing;
  doc::NodeType type = doc::NodeType::Frame;
  double width = 0, height = 0;
  Insets insets;
  // The entries of the child list the memo covers, all of them.
  std::size_t child_count = 0;
  // After the last flow child.
  StackRun run;
  // In child-list order; the first is the start of the list.
  std::vector<StackResume> resumes;
};

// The memo of a frame that a pass has just laid out; none when the frame is
// not such a stack or has fewer than kMemoMinItems flow children.
std::optional<StackMemo> stack_memo(const doc::Document& d, doc::NodeId frame);

// Whether the frame's record reads as the memo's frame did (its child list
// aside).
bool memo_matches_frame(const StackMemo& memo, const doc::Node& frame);

// The entry of the child list from which a change at entry `changed` is
// laid out: the last resume point at or before it, or the end of the list
// the memo covers when the change lies past it.
std::size_t resume_child(const StackMemo& memo, std::size_t changed);

// No last change known: the child list may differ anywhere past the first.
inline constexpr std::size_t kNoLastChange = static_cast<std::size_t>(-1);

// How resume_stack went.
enum class Resumed {
  // Nothing written; the frame is laid out in full.
  No,
  // Laid out to the end of the child list.
  ToTheEnd,
  // Laid out to a point past the last change where the pass's running
  // values came out as before; nothing after it moved.
  Partly,
};

// Lays out the frame's children from resume_child(memo, changed) as the
// full pass would, from the memo alone, and makes the memo the one that
// holds after them. The entries before that point must be the memo's,
// their records unchanged in what layout reads. When the child list is the
// memo's and no entry past `last_changed` changed in what layout reads
// (kNoLastChange when that is not known), the pass stops at the first of
// the memo's resume points past it whose running values come out the same:
// a change inside a wrapped line that breaks no line and changes no line's
// height moves only the rest of its line. `before_writes`, when given, is
// called with the ids of the items to be written, before any write. No,
// with nothing written to the document and the memo no longer of use, when
// one of the children laid out is not a layer such a stack may hold (a
// text, a filling layer, one with limits or an absolute one): the frame is
// then laid out in full.
Resumed resume_stack(doc::Document& d, doc::NodeId frame, StackMemo& memo, std::size_t changed,
                     std::size_t last_changed = kNoLastChange,
                     const std::function<void(std::span<const doc::NodeId>)>& before_writes = {});

}  // namespace detail

// The memos of one owner's commits, and the layer map as the last commit
// left it, for which they hold. A commit checks them against its document
// by the difference of the two maps, which costs what the edit changed.
class LayoutMemos {
 public:
  std::mutex mutex;
  std::optional<doc::NodeMap> snapshot;
  std::unordered_map<doc::NodeId, detail::StackMemo> stacks;
  // How many frames were laid out from their memos, for tests, how many of
  // those from a point inside the child list they covered, and how many of
  // those stopped before its end.
  std::size_t appends = 0;
  std::size_t resumes = 0;
  std::size_t stops = 0;
};

}  // namespace sketvane::pathops
