#include "engine/comments/comments.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "base/utf8.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "engine/core/comment_install.hpp"
#include "engine/support/command_helpers.hpp"
#include "pathops/commit.hpp"

namespace sketvane::engine {

namespace {

using base::json::Array;
using base::json::Object;
using base::json::Value;
using doc::NodeType;

// Frame-like for comments: sections count, since a thread on a section's
// area belongs to that section.
bool is_comment_frame_kind(NodeType t) {
  return t == NodeType::Frame || t == NodeType::Section || t == NodeType::Component ||
         t == NodeType::ComponentSet || t == NodeType::Instance;
}

// What a pin placed with `anchor` true may be searched inside.
bool is_pin_container_kind(NodeType t) {
  return is_comment_frame_kind(t) || t == NodeType::Group || t == NodeType::BooleanOp;
}

// The page point in the layer's local space; none when the layer's
// transform has no usable inverse or the point does not come out finite.
std::optional<geom::Point> to_local(const doc::Document& d, NodeId id, double x, double y) {
  const geom::Transform m = doc::world_transform(d, id);
  if (!geom::is_invertible(m)) return std::nullopt;
  const geom::Point p = geom::affine_inverse(m).apply({x, y});
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
  return p;
}

std::optional<NodeId> innermost_frame(const doc::Document& d, NodeId page, double x, double y) {
  std::optional<NodeId> result;
  NodeId current = page;
  // Each level goes one layer deeper, so the walk ends within the tree's
  // depth; the bound only guards a tree that loops.
  for (std::size_t depth = 0; depth <= 10'000; ++depth) {
    const doc::Node* n = d.node(current);
    if (!n) break;
    std::optional<NodeId> next;
    for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) {
      const doc::Node* child = d.node(*it);
      if (!child || !child->visible || !is_pin_container_kind(child->type())) continue;
      // A layer without an inverse holds no point (the comparisons with
      // NaN would fail too).
      const auto p = to_local(d, *it, x, y);
      if (!p || !(p->x >= 0 && p->x <= child->width && p->y >= 0 && p->y <= child->height)) continue;
      next = *it;
      break;
    }
    if (!next) break;
    current = *next;
    if (is_comment_frame_kind(d.node(current)->type())) result = current;
  }
  return result;
}

bool has_page(const doc::Document& d, NodeId page) { return std::ranges::find(d.pages, page) != d.pages.end(); }

std::uint64_t latest_activity(const doc::Comment& c) {
  std::uint64_t t = c.message.created;
  for (const doc::Message& m : c.replies) t = std::max(t, m.created);
  return t;
}

bool concerns(const doc::Comment& c, std::string_view user) {
  if (doc::message_involves(c.message, user)) return true;
  return std::ranges::any_of(c.replies, [&](const doc::Message& m) { return doc::message_involves(m, user); });
}

bool passes(const doc::Comment& c, CommentFilter filter, std::string_view user) {
  switch (filter) {
    case CommentFilter::All: return true;
    case CommentFilter::Open: return !c.resolved;
    case CommentFilter::Resolved: return c.resolved;
    case CommentFilter::Mine: return concerns(c, user);
    case CommentFilter::Unread: return doc::is_comment_unread(c, user);
  }
  return false;
}

bool matches_query(const doc::Document& d, const doc::Comment& c, std::string_view query) {
  if (query.empty()) return true;
  if (message_matches_query(query, c.message)) return true;
  if (std::ranges::any_of(c.replies, [&](const doc::Message& m) { return message_matches_query(query, m); }))
    return true;
  const auto frame = comment_frame(d, c);
  const doc::Node* n = frame ? d.node(*frame) : nullptr;
  return n && base::utf8::to_lower(n->name).find(query) != std::string::npos;
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return out;
}

}  // namespace

CommentPin page_to_anchor_local(const doc::Document& document, bool anchored, NodeId anchor, double x, double y) {
  if (!anchored) return {std::nullopt, x, y};
  // A layer scaled to nothing (zero width or height) has no inverse: the
  // offset would be NaN or infinite, and non-finite numbers never enter the
  // document. The pin then stays on the page at the point it was put.
  const auto local = to_local(document, anchor, x, y);
  if (!local) return {std::nullopt, x, y};
  return {anchor, local->x, local->y};
}

std::optional<NodeId> resolve_comment_anchor(const doc::Document& document, NodeId page, double x, double y,
                                             const base::json::Value* value) {
  if (!value || value->is_null()) return std::nullopt;
  if (value->is_bool()) return value->as_bool() ? innermost_frame(document, page, x, y) : std::nullopt;
  std::optional<NodeId> id;
  if (value->kind() == base::json::Kind::U64) {
    id = value->as_u64();
  } else if (value->kind() == base::json::Kind::I64) {
    if (value->as_i64() >= 0) id = static_cast<NodeId>(value->as_i64());
  } else if (value->is_string()) {
    if (auto parsed = doc::parse_node_id(value->as_string())) id = *parsed;
  }
  if (!id || *id == page) return std::nullopt;
  if (doc::page_of(document, *id) != page) return std::nullopt;
  return id;
}

std::optional<NodeId> comment_frame(const doc::Document& document, const doc::Comment& comment) {
  if (comment.anchor && document.node(*comment.anchor)) {
    std::vector<NodeId> chain{*comment.anchor};
    const std::vector<NodeId> up = doc::ancestor_ids(document, *comment.anchor);
    chain.insert(chain.end(), up.begin(), up.end());
    for (std::size_t i = 0; i < chain.size(); ++i) {
      const doc::Node* n = document.node(chain[i]);
      if (!n || !n->is(NodeType::Page)) continue;
      if (i == 0) return std::nullopt;
      const doc::Node* top = document.node(chain[i - 1]);
      if (top && is_comment_frame_kind(top->type())) return chain[i - 1];
      return std::nullopt;
    }
    return std::nullopt;
  }
  const doc::CommentPoint p = doc::comment_position(comment, document);
  const doc::Node* page = document.node(comment.page);
  if (!page) return std::nullopt;
  for (auto it = page->children.rbegin(); it != page->children.rend(); ++it) {
    const doc::Node* n = document.node(*it);
    if (!n || !n->visible || !is_comment_frame_kind(n->type())) continue;
    const auto b = doc::world_bounds(document, *it);
    // Page space, upper edges excluded: a point on the shared edge of two
    // frames side by side belongs to one of them only.
    if (b && b->x0 <= p.x && p.x < b->x1 && b->y0 <= p.y && p.y < b->y1) return *it;
  }
  return std::nullopt;
}

namespace {

// Where re-anchoring puts a thread: its page and its pin.
struct Refit {
  NodeId page;
  CommentPin pin;
};

// The pages of layers by their parents, each parent's walk up to its page
// taken once in a pass: the layers threads are pinned to mostly share their
// frames with others. The walk from the parent is the walk from the layer
// but for its first step; the two would differ only on a tree deeper than
// any layer may lie.
class PagesAbove {
 public:
  explicit PagesAbove(const doc::Document& document) : document_(document) {}

  // doc::page_of for the layer `id`, whose record is `node`.
  std::optional<NodeId> page_of(NodeId id, const doc::Node& node) {
    if (node.is(NodeType::Page)) return id;
    if (!node.parent) return std::nullopt;
    auto [at, added] = by_parent_.try_emplace(*node.parent);
    if (added) at->second = doc::page_of(document_, *node.parent);
    return at->second;
  }

 private:
  const doc::Document& document_;
  std::unordered_map<NodeId, std::optional<NodeId>> by_parent_;
};

// What re-anchoring makes of one thread, or none when the thread stays as it
// is. An unpinned thread costs nothing; one whose layer survived costs the
// lookup of the layer and the walk up to its page.
std::optional<Refit> refit_thread(const doc::Document& document, const doc::Document& before, const doc::Comment& c,
                                  PagesAbove& pages) {
  if (!c.anchor) return std::nullopt;
  const NodeId anchor = *c.anchor;
  if (const doc::Node* n = document.node(anchor)) {
    const auto page = pages.page_of(anchor, *n);
    if (!page || *page == c.page) return std::nullopt;
    return Refit{*page, {c.anchor, c.x, c.y}};
  }
  if (!before.node(anchor)) return std::nullopt;
  geom::Point w = doc::world_transform(before, anchor).apply({c.x, c.y});
  // Only a pin at the far end of the number range overflows here; it stays
  // at the stored point rather than taking an infinite one.
  if (!std::isfinite(w.x) || !std::isfinite(w.y)) w = {c.x, c.y};
  for (NodeId up : doc::ancestor_ids(before, anchor)) {
    const doc::Node* n = document.node(up);
    if (!n || n->is(NodeType::Page) || pages.page_of(up, *n) != c.page) continue;
    // An ancestor without an inverse (scaled to zero width) cannot hold
    // the pin at W; the next one up is tried.
    const auto local = to_local(document, up, w.x, w.y);
    if (!local) continue;
    return Refit{c.page, {up, local->x, local->y}};
  }
  return Refit{c.page, {std::nullopt, w.x, w.y}};
}

// Whether the two layer trees agree in all that re-anchoring reads of them:
// which layers there are, the parent of each and which are pages. Subtrees
// the two share are stepped over, so after an edit this costs about what
// the edit changed.
bool same_structure(const doc::NodeMap& a, const doc::NodeMap& b) {
  if (a.shares_root_with(b)) return true;
  if (a.size() != b.size()) return false;
  bool same = true;
  a.diff(b, [&](NodeId, const doc::NodeRef* x, const doc::NodeRef* y) {
    same = x && y && x->get().parent == y->get().parent &&
           x->get().is(NodeType::Page) == y->get().is(NodeType::Page);
    return same;
  });
  return same;
}

// The threads that the last re-anchoring of one owner's commits left
// settled, and the layer tree they were settled against: re-anchoring them
// again against a tree of the same structure, from a document before of
// that structure too, changes none of them. Most commits (a move, a resize,
// a change of colour) leave both the threads and the structure as they
// were, and then no thread is looked at.
//
// Holding the threads and the tree keeps them alive, never changes them:
// the identity of the threads' list cannot be taken by another list while
// it is held, and the tree, like every shared one, is copied before a
// write. Both are the ones of the document last committed, so this holds
// no more than that document's undo step already does, and nothing when the
// document has no threads.
class SettledThreads {
 public:
  void reanchor(doc::Document& document, const doc::Document& before) {
    if (document.comments.empty()) {
      forget();
      return;
    }
    if (!settled(document, before)) reanchor_comments(document, before);
    hold(document.comments, document.nodes());
  }

 private:
  bool settled(const doc::Document& document, const doc::Document& before) {
    doc::SharedList<doc::Comment> threads;
    doc::NodeMap nodes;
    {
      const std::lock_guard lock(mutex_);
      if (!threads_ || !threads_->same_record(document.comments)) return false;
      threads = *threads_;
      nodes = nodes_;
    }
    return same_structure(nodes, document.nodes()) && same_structure(before.nodes(), document.nodes());
  }

  // What was held before is let go after the lock, where dropping the last
  // hold on an old tree frees it.
  void hold(std::optional<doc::SharedList<doc::Comment>> threads, doc::NodeMap nodes) {
    const std::lock_guard lock(mutex_);
    std::swap(threads_, threads);
    std::swap(nodes_, nodes);
  }
  void forget() { hold(std::nullopt, {}); }

  // Commits of one owner run one at a time, but the step may be copied
  // with the owner's steps to another thread.
  std::mutex mutex_;
  std::optional<doc::SharedList<doc::Comment>> threads_;
  doc::NodeMap nodes_;
};

}  // namespace

void reanchor_comments(doc::Document& document, const doc::Document& before) {
  // The threads are read where they are shared and taken for writing only
  // once one of them changes: most commits change none, and the document
  // then keeps sharing its threads with the one before.
  PagesAbove pages(document);
  for (std::size_t i = 0; i < document.comments.size(); ++i) {
    const auto refit = refit_thread(document, before, document.comments[i], pages);
    if (!refit) continue;
    doc::Comment& c = document.comments.mut()[i];
    c.page = refit->page;
    c.anchor = refit->pin.anchor;
    c.x = refit->pin.x;
    c.y = refit->pin.y;
  }
}

void install_comment_steps(pathops::CommitSteps& steps) {
  if (steps.reanchor_comments) return;
  steps.reanchor_comments = [settled = std::make_shared<SettledThreads>()](doc::Document& document,
                                                                           const doc::Document& before) {
    settled->reanchor(document, before);
  };
}

std::string comment_link(std::uint64_t id) { return fmt::format("{}{}", kCommentLinkPrefix, id); }

std::optional<std::uint64_t> parse_comment_link(std::string_view text) {
  text = base::utf8::trim_white_space(text);
  if (text.starts_with(kCommentLinkPrefix)) text.remove_prefix(kCommentLinkPrefix.size());
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t id = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(ch - '0');
    if (id > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    id = id * 10 + digit;
  }
  return id;
}

std::optional<CommentFilter> parse_comment_filter(std::string_view text) {
  const std::string t = ascii_lower(base::utf8::trim_white_space(text));
  if (t == "all") return CommentFilter::All;
  if (t == "open") return CommentFilter::Open;
  if (t == "resolved") return CommentFilter::Resolved;
  if (t == "mine") return CommentFilter::Mine;
  if (t == "unread") return CommentFilter::Unread;
  return std::nullopt;
}

std::optional<CommentSort> parse_comment_sort(std::string_view text) {
  const std::string t = ascii_lower(base::utf8::trim_white_space(text));
  if (t == "date") return CommentSort::Date;
  if (t == "page") return CommentSort::Page;
  return std::nullopt;
}

std::vector<const doc::Comment*> list_comments(const doc::Document& document, const CommentListOptions& options,
                                               std::string_view user) {
  const std::string query = base::utf8::to_lower(base::utf8::trim_white_space(options.query));
  std::vector<const doc::Comment*> out;
  for (const doc::Comment& c : document.comments) {
    if (!has_page(document, c.page)) continue;
    if (options.page && *options.page != c.page) continue;
    if (!passes(c, options.filter, user)) continue;
    if (options.frame && comment_frame(document, c) != options.frame) continue;
    if (!matches_query(document, c, query)) continue;
    out.push_back(&c);
  }
  auto newer = [](const doc::Comment* a, const doc::Comment* b) {
    const std::uint64_t ta = latest_activity(*a), tb = latest_activity(*b);
    if (ta != tb) return ta > tb;
    return a->id > b->id;
  };
  if (options.sort == CommentSort::Date) {
    std::stable_sort(out.begin(), out.end(), newer);
  } else {
    auto page_index = [&](const doc::Comment* c) {
      return static_cast<std::size_t>(std::ranges::find(document.pages, c->page) - document.pages.begin());
    };
    std::stable_sort(out.begin(), out.end(), [&](const doc::Comment* a, const doc::Comment* b) {
      const std::size_t pa = page_index(a), pb = page_index(b);
      if (pa != pb) return pa < pb;
      return newer(a, b);
    });
  }
  return out;
}

Value message_json(const doc::Message& message) {
  Array reactions;
  for (const doc::Reaction& r : message.reactions) {
    Array users;
    for (const std::string& u : r.users) users.push_back(Value(u));
    reactions.push_back(Value(Object{{"emoji", Value(r.emoji)}, {"users", Value(std::move(users))}}));
  }
  return Value(Object{{"author", Value(message.author)},
                      {"text", Value(message.text)},
                      {"created", Value(message.created)},
                      {"edited", Value(message.edited)},
                      {"reactions", Value(std::move(reactions))}});
}

Value thread_json(const doc::Document& document, const doc::Comment& comment, std::string_view user) {
  Value out = message_json(comment.message);
  auto& o = out.mut_object();
  const doc::Node* page = document.node(comment.page);
  const doc::CommentPoint p = doc::comment_position(comment, document);
  const auto frame = comment_frame(document, comment);
  const doc::Node* frame_node = frame ? document.node(*frame) : nullptr;
  Array replies;
  for (const doc::Message& m : comment.replies) replies.push_back(message_json(m));
  o.insert("id", Value(comment.id));
  o.insert("page", Value(comment.page));
  o.insert("pageName", page ? Value(page->name) : Value());
  o.insert("x", Value::f64_or_null(p.x));
  o.insert("y", Value::f64_or_null(p.y));
  o.insert("anchor", comment.anchor ? Value(*comment.anchor) : Value());
  o.insert("frame", frame ? Value(*frame) : Value());
  o.insert("frameName", frame_node ? Value(frame_node->name) : Value());
  o.insert("resolved", Value(comment.resolved));
  o.insert("unread", Value(doc::is_comment_unread(comment, user)));
  o.insert("link", Value(comment_link(comment.id)));
  o.insert("replies", Value(std::move(replies)));
  return out;
}

}  // namespace sketvane::engine
