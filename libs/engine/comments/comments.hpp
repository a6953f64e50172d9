#pragma once

// Comment threads of a document: where a pin lies, how it follows the layer
// it is pinned to through every edit, and how threads are named, listed and
// shown as JSON. A pinned thread stores its point in the anchor's own
// coordinate space, so moving, resizing, rotating or reparenting the layer
// carries the pin along without touching the thread; the commit's last step
// (`reanchor_comments`) only steps in when the layer changes page or is
// deleted.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "doc/values/comment.hpp"

namespace sketvane::engine {

using doc::NodeId;

// ---- pins

// What a thread stores for a pin: the anchor, if any, and the point in the
// anchor's local space (page space without one).
struct CommentPin {
  std::optional<NodeId> anchor;
  double x = 0;
  double y = 0;
};

// The pin for the page point (x, y): without an anchor the point itself;
// with one, the point mapped into the anchor's local space. An anchor whose
// transform cannot be inverted (a layer scaled to zero width) gives the
// unanchored pin at the page point, so no non-finite number is stored.
CommentPin page_to_anchor_local(const doc::Document& document, bool anchored, NodeId anchor, double x, double y);

// The layer that the `anchor` argument of "comment.add" and "comment.move"
// pins to, for a pin at the page point (x, y) on `page`: true picks the
// innermost frame under the point, a layer id is taken when it lies on that
// page; anything else, and every id that does not qualify, gives none. A
// wrong id is never an error.
std::optional<NodeId> resolve_comment_anchor(const doc::Document& document, NodeId page, double x, double y,
                                             const base::json::Value* value);

// The top-level frame of the page in which the thread lies.
std::optional<NodeId> comment_frame(const doc::Document& document, const doc::Comment& comment);

// Fits every pinned thread of `document` to its layer after the change from
// `before`: a layer that moved to another page takes its threads along; a
// deleted layer hands them to its nearest surviving ancestor on the same
// page, at the same page position, or leaves them unpinned there.
void reanchor_comments(doc::Document& document, const doc::Document& before);

// ---- links, lists and thread JSON

inline constexpr std::string_view kCommentLinkPrefix = "sketvane://comment/";

// "sketvane://comment/" and the id in decimal.
std::string comment_link(std::uint64_t id);
// A comment link or a bare id (white space around, slashes after and a
// leading "+" allowed).
std::optional<std::uint64_t> parse_comment_link(std::string_view text);

enum class CommentFilter : std::uint8_t { All, Open, Resolved, Mine, Unread };
enum class CommentSort : std::uint8_t { Date, Page };

// Trimmed, in any ASCII letter case.
std::optional<CommentFilter> parse_comment_filter(std::string_view text);
std::optional<CommentSort> parse_comment_sort(std::string_view text);

struct CommentListOptions {
  // None: every page.
  std::optional<NodeId> page;
  // Only threads whose `comment_frame` is this layer.
  std::optional<NodeId> frame;
  std::string query;
  CommentSort sort = CommentSort::Date;
  CommentFilter filter = CommentFilter::All;
};

// The document's threads that the options choose for the user, in the
// options' order. Threads of deleted pages are never listed.
std::vector<const doc::Comment*> list_comments(const doc::Document& document, const CommentListOptions& options,
                                               std::string_view user);

base::json::Value message_json(const doc::Message& message);
// The thread as commands return it, with the user's read state.
base::json::Value thread_json(const doc::Document& document, const doc::Comment& comment, std::string_view user);

}  // namespace sketvane::engine
