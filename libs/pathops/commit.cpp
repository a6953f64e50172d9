#include "pathops/commit.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <span>
#include <tuple>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "base/log.hpp"
#include "base/prefetch.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/id_table.hpp"
#include "doc/tree/normalize.hpp"
#include "doc/tree/tree.hpp"
#include "doc/tree/walk_limits.hpp"
#include "pathops/auto_layout.hpp"
#include "pathops/commit_p.hpp"
#include "pathops/layout_memo_p.hpp"
#include "pathops/layout_order.hpp"
#include "pathops/record_prefetch_p.hpp"
#include "pathops/resize.hpp"

namespace sketvane::pathops {

namespace {

using doc::Document;
using doc::Node;
using doc::NodeId;
using doc::Sizing;
using IdSet = std::set<NodeId>;

// The size a text layer takes under its own auto-resize mode: the layer's
// width with the height at that width in the height mode, nothing for a
// fixed or truncating box or text on a path (the measurer's automatic size
// of those is their natural size, which auto layout asks for), else the
// measured size (what the measurer says of other layers, unless it says
// it sizes texts only). `n` is the layer's record in `d`.
std::optional<TextSize> own_text_size(const TextMeasure& measure, const doc::Document& d, doc::NodeId id,
                                      const doc::Node& n) {
  const doc::TextData* t = n.as<doc::NodeKind::Text>();
  if (t && (t->path || t->auto_resize == doc::TextAutoResize::None ||
            t->auto_resize == doc::TextAutoResize::Truncate)) {
    return std::nullopt;
  }
  if (!t && measure.text_layers_only) return std::nullopt;
  if (!t || t->auto_resize == doc::TextAutoResize::WidthAndHeight) return measure_auto_size(measure, d, id);
  const auto height = measure_height_for_width(measure, d, id, n.width);
  if (!height) return std::nullopt;
  return TextSize{n.width, *height};
}

// Collects what the commit could not do and logs each item once.
struct Problems {
  CommitReport report;

  void add(std::string text) {
    try {
      auto log = base::logger("sketvane_pathops::commit");
      if (log->should_log(spdlog::level::warn)) log->warn("{}", text);
    } catch (...) {
      // A failed log line must not stop the commit; the report still has it.
    }
    report.problems.push_back(std::move(text));
  }
};

// The ids one commit has seen changed, ascending, and those of them that
// still have a record. The ids are a sorted vector: a drain of a large
// edit's ids is one block, not one per id, and the walks over them read
// adjacent memory. The live ids are found again only when ids were added or
// a record was written, stored or removed since they were last found: most
// steps of a commit change nothing.
class ChangedIds {
 public:
  explicit ChangedIds(std::vector<NodeId> ids) : ids_(std::move(ids)) {}

  const std::vector<NodeId>& ids() const { return ids_; }
  bool empty() const { return ids_.empty(); }

  // Adds what the document recorded as changed since the last time.
  void drain(Document& d) {
    if (!d.changed.empty()) merge(d.take_changed_sorted());
  }
  // Adds ascending ids without repeats.
  void merge(const std::vector<NodeId>& more) {
    if (more.empty()) return;
    const std::size_t had = ids_.size();
    if (ids_.empty() || ids_.back() < more.front()) {
      // Layers made during the commit have the highest ids yet.
      ids_.insert(ids_.end(), more.begin(), more.end());
    } else {
      merged_.clear();
      merged_.reserve(ids_.size() + more.size());
      std::set_union(ids_.begin(), ids_.end(), more.begin(), more.end(), std::back_inserter(merged_));
      ids_.swap(merged_);
    }
    if (ids_.size() != had) found_ = false;
  }

  // The ids with a record in the edited document, ascending.
  const std::vector<NodeId>& live(detail::Records& r) {
    const std::uint64_t writes = r.now_doc().record_writes();
    if (found_ && writes == writes_) return live_;
    live_.clear();
    if (ids_.size() > detail::Records::kShortList) {
      // More than the short list keeps: found in one walk, which the
      // passes after this one read too. The ids only ever grow, so the
      // same count means the same ids.
      const bool ids_new = walked_ != ids_.size();
      walked_ = ids_.size();
      r.find_many(ids_, ids_new, [&](std::size_t i, const Node* n) {
        if (n) live_.push_back(ids_[i]);
      });
    } else {
      for (NodeId id : ids_)
        if (r.now(id)) live_.push_back(id);
    }
    writes_ = writes;
    found_ = true;
    return live_;
  }

  // The parents in the edited document of the ids that the document before
  // has and the edited one no longer has.
  std::vector<NodeId> removed_parents(detail::Records& r) {
    const std::vector<NodeId>& now = live(r);
    std::vector<NodeId> out;
    if (now.size() == ids_.size()) return out;
    for (NodeId id : ids_) {
      if (std::binary_search(now.begin(), now.end(), id)) continue;
      const Node* o = r.before_removed(id);
      if (o && o->parent && r.now(*o->parent)) out.push_back(*o->parent);
    }
    return out;
  }

 private:
  std::vector<NodeId> ids_;
  // Room for a merge, kept between drains.
  std::vector<NodeId> merged_;
  std::vector<NodeId> live_;
  // How many ids the last walk over them had.
  std::size_t walked_ = 0;
  std::uint64_t writes_ = 0;
  bool found_ = false;
};

bool style_list_contains(const std::vector<doc::Style>& list, const doc::Style& style) {
  return std::find(list.begin(), list.end(), style) != list.end();
}

void refit_groups(Document& d, detail::Records& r, const std::vector<NodeId>& live, const std::vector<NodeId>& p,
                  Problems& problems) {
  const IdSet groups = detail::groups_to_refit(r, live, p);
  if (groups.empty()) return;
  for (NodeId id : detail::deepest_first(d, groups)) {
    const Node* n = d.node(id);
    // A group that an earlier removal in this pass took away has nothing
    // left to fit; that is expected, not a problem.
    if (!n) continue;
    auto done = n->children.empty() ? doc::remove_node(d, id) : doc::fit_to_children(d, id);
    if (!done) problems.add(fmt::format("group {} was not refitted: {}", id, done.error().fmt()));
  }
}

void run_auto_layout(Document& d, detail::Records& r, const std::vector<NodeId>& live,
                     const std::vector<NodeId>& p, const TextMeasure& measure, LayoutMemos* memos,
                     Problems& problems) {
  std::vector<std::string> found;
  (void)detail::lay_out_frames(d, r, live, p, measure, found, memos);
  for (std::string& text : found) problems.add(std::move(text));
}

// Whether the normal sizing of a child may differ under the parent record
// `now` from under `before`: it reads the parent's kind, whether it has auto
// layout, and the parent's own sizing modes.
bool child_sizing_inputs_changed(const Node* before, const Node& now) {
  if (!before || before->type() != now.type() || before->layout.has_value() != now.layout.has_value()) return true;
  const doc::SizingSummary was = before->child_layout.summary();
  const doc::SizingSummary is = now.child_layout.summary();
  return was.sizing_h != is.sizing_h || was.sizing_v != is.sizing_v;
}

// Brings the sizing modes of the children of layer `id` in line with it,
// each looked up in the document. The children are not kept among the
// commit's records: a large frame's would push out the edit's own. While
// the walk writes them (each child of a frame that gained or lost auto
// layout, say, is copied), the records a few children ahead are asked for,
// so that in a frame too large for the caches their misses overlap; a walk
// that writes none reads only a little of each, and asks for nothing more.
// The plain reference for normalize_listed_children.
void normalize_children_one_by_one(Document& d, detail::Records& r, NodeId id, const doc::ChildList& children) {
  auto ahead = children.begin();
  std::size_t ahead_at = 0;
  std::size_t at = 0;
  bool writing = false;
  for (NodeId c : children) {
    for (; writing && ahead != children.end() && ahead_at <= at + detail::kPrefetchAhead; ++ahead, ++ahead_at) {
      if (ahead_at > at) detail::prefetch_record(d.node(*ahead));
    }
    const Node* k = d.node(c);
    writing = k && normalize_node_sizing(d, c, *k, r.now(id));
    ++at;
  }
}

// The same with the children's records found in one walk beforehand. Each
// step writes at most the child it is at (one record write), which leaves
// every other record where it was: the records found stay current for the
// children after it as long as no id comes twice and the parent is not
// among them, which a list in ascending order without the parent's id
// shows. False, with nothing done, for any other list or a short one; a
// step that wrote more than one record sends the rest of the walk to the
// documents.
bool normalize_listed_children(Document& d, NodeId id, const doc::ChildList& children) {
  // A few children cost less looked up one by one than the lists.
  if (children.size() <= detail::kPrefetchAhead) return false;
  const Node* parent = d.node(id);
  if (!parent) return false;
  std::vector<NodeId> ids;
  ids.reserve(children.size());
  children.for_each_run([&](std::span<const NodeId> run) { ids.insert(ids.end(), run.begin(), run.end()); });
  for (std::size_t i = 0; i < ids.size(); ++i)
    if (ids[i] == id || (i > 0 && !(ids[i - 1] < ids[i]))) return false;
  std::vector<const Node*> kids(ids.size());
  d.find_nodes(std::span<const NodeId>(ids), [&](std::size_t i, const Node* k) { kids[i] = k; });
  bool writing = false;
  bool look_up = false;
  for (std::size_t i = 0; i < kids.size(); ++i) {
    // Once it writes, the walk asks for the record kPrefetchAhead children
    // on, having asked for all of those up to it at its first write.
    if (writing && i + detail::kPrefetchAhead < kids.size()) detail::prefetch_record(kids[i + detail::kPrefetchAhead]);
    const Node* k = look_up ? d.node(ids[i]) : kids[i];
    if (!k) {
      writing = false;
      continue;
    }
    const std::uint64_t before = d.record_writes();
    const bool wrote = normalize_node_sizing(d, ids[i], *k, look_up ? d.node(id) : parent);
    look_up = look_up || d.record_writes() > before + 1;
    if (wrote && !writing) {
      for (std::size_t j = i + 1; j <= i + detail::kPrefetchAhead && j < kids.size(); ++j)
        detail::prefetch_record(kids[j]);
    }
    writing = wrote;
  }
  return true;
}

// Brings the sizing modes of the changed layers in line with where they sit,
// and those of their children where what the children's modes depend on
// changed. The children of a layer that only gained, lost or reordered
// children keep what they had: a committed layer is already in normal form
// under its parent, so adding one layer to a frame costs the same whatever
// the number of its siblings.
void normalize_changed_sizing(Document& d, detail::Records& r, const std::vector<NodeId>& live) {
  for (NodeId id : live) {
    const Node* n = r.now(id);
    if (!n) continue;
    (void)normalize_node_sizing(d, id, *n, n->parent ? r.now(*n->parent) : nullptr);
    n = r.now(id);
    // Most changed layers have no children to bring in line.
    if (!n || n->children.empty() || !child_sizing_inputs_changed(r.before(id), *n)) continue;
    const doc::ChildList children = n->children;
    if (!normalize_listed_children(d, id, children)) normalize_children_one_by_one(d, r, id, children);
  }
}

void track_dev_changes(Document& d, detail::Records& records, std::span<const NodeId> c) {
  const Document& old = records.before_doc();
  const IdSet marked = detail::dev_layers_to_mark(records, c);
  for (NodeId r : marked) {
    const Node* n = d.node(r);
    if (!n || n->rare().dev_changed) continue;
    std::vector<NodeId> ids = doc::subtree_ids(old, r);
    if (!ids.empty() && ids.size() <= kMaxDevSnapshotNodes) {
      auto snap = std::make_shared<doc::DevSnapshot>();
      snap->nodes.reserve(ids.size());
      for (NodeId id : ids)
        if (const doc::NodeRef* ref = old.node_ref(id)) snap->nodes.push_back(ref->shared());
      d.dev_snapshots[r] = std::move(snap);
    }
    if (Node* m = d.get_node_mut(r)) m->rare_mut().dev_changed = true;
  }
  std::erase_if(d.dev_snapshots, [&](const auto& entry) {
    const Node* n = d.node(entry.first);
    return !n || n->rare().dev_status != doc::DevStatus::ReadyForDev || !n->rare().dev_changed;
  });
}

}  // namespace

LayoutInputs layout_inputs(const Node& n) {
  // Every field of the layer record is named here, so adding a field to it
  // stops the build until someone decides whether auto layout reads it.
  // The rare fields are one record, none of which auto layout reads.
  [[maybe_unused]] const auto& [rare_fields, name, fills, cold_fields, strokes, stroke, children, kind, visible,
                                locked, blend, clip, is_mask, mask_type, constrain_proportions, child_layout,
                                exposed, bool_op, opacity, layout, transform, width, height, parent, id,
                                constraints] = n;
  return LayoutInputs(width, height, transform, visible, parent, children, layout.get(), child_layout.get(),
                      stroke.get(), strokes.size(), kind.get());
}

bool layout_inputs_changed(const Node* a, const Node* b) {
  if (!a || !b) return true;
  return layout_inputs(*a) != layout_inputs(*b);
}

std::shared_ptr<LayoutMemos> make_layout_memos() { return std::make_shared<LayoutMemos>(); }

namespace {

// The ids ascending, each once.
void sort_unique(std::vector<NodeId>& ids) {
  if (std::adjacent_find(ids.begin(), ids.end(), std::greater_equal<>()) == ids.end()) return;
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

}  // namespace

ScopeIds::ScopeIds(std::vector<NodeId> ids) : ids_(std::move(ids)) { sort_unique(ids_); }

void ScopeIds::add(std::vector<NodeId> ids) {
  sort_unique(ids);
  if (ids.empty()) return;
  if (ids_.empty() || ids_.back() < ids.front()) {
    ids_.insert(ids_.end(), ids.begin(), ids.end());
    return;
  }
  std::vector<NodeId> both;
  both.reserve(ids_.size() + ids.size());
  std::set_union(ids_.begin(), ids_.end(), ids.begin(), ids.end(), std::back_inserter(both));
  ids_ = std::move(both);
}

CommitReport commit_document(Document& d, const Document& old, const CommitSteps& steps) {
  Problems problems;
  ChangedIds c(d.take_changed_sorted());
  const bool vars_same = d.variables == old.variables;
  if (c.empty() && vars_same) return {};
  detail::Records r(d, old);

  // The edit's layers, with the whole subtree of each one whose modes or
  // place (so the modes it inherits) may have changed.
  auto edit_scope = [&] {
    std::vector<NodeId> s;
    for (NodeId id : c.live(r)) {
      const Node* n = r.now(id);
      if (!n) continue;
      const Node* o = r.before(id);
      if (n->children.empty()) {
        s.push_back(id);
      } else if (!o || n->rare().var_modes != o->rare().var_modes || n->parent != o->parent) {
        for (NodeId sub : doc::subtree_ids(d, id)) s.push_back(sub);
      } else {
        s.push_back(id);
      }
    }
    return s;
  };
  // Only variable resolution and node styles read the scope; without them
  // it is not built (it would be a set of every changed layer).
  const bool scoped = steps.resolve_variables || steps.apply_node_styles;
  ResolveScope scope;
  if (!scoped) {
  } else if (vars_same) {
    scope.emplace(edit_scope());
  } else if (steps.variables_scope) {
    scope = steps.variables_scope(d, old);
    if (scope) scope->add(edit_scope());
  }

  const bool styles_same = d.styles == old.styles;
  if ((!vars_same || !styles_same) && steps.resolve_style_variables) steps.resolve_style_variables(d);
  if (steps.resolve_variables) steps.resolve_variables(d, scope);
  if (steps.apply_node_styles) steps.apply_node_styles(d, &old, scope);
  if (!styles_same && steps.resolve_styles) {
    std::vector<std::string> changed_styles;
    for (const auto& st : d.styles)
      if (!style_list_contains(old.styles, st)) changed_styles.push_back(st.id);
    for (const auto& id : changed_styles) steps.resolve_styles(d, id);
  }

  c.drain(d);
  if (steps.detach_edited_styles || steps.apply_text_styles) {
    const std::vector<NodeId>& live = c.live(r);
    if (steps.detach_edited_styles) steps.detach_edited_styles(d, old, live);
    if (steps.apply_text_styles) steps.apply_text_styles(d, live);
  }

  c.drain(d);
  normalize_changed_sizing(d, r, c.live(r));

  c.drain(d);
  if (steps.measure.auto_size) {
    for (NodeId id : c.live(r)) {
      const Node* n = r.now(id);
      if (!n) continue;
      auto size = own_text_size(steps.measure, d, id, *n);
      if (size && (std::abs(size->width - n->width) > 1e-6 || std::abs(size->height - n->height) > 1e-6))
        set_node_size(d, id, size->width, size->height);
    }
  }

  c.drain(d);
  if (steps.sync_instances) steps.sync_instances(d, old, c.live(r), c.ids());
  if (!d.changed.empty()) {
    const std::vector<NodeId> changed_by_sync = d.take_changed_sorted();
    if (scoped) {
      const ResolveScope ds(std::in_place, changed_by_sync);
      if (steps.resolve_variables) steps.resolve_variables(d, ds);
      if (steps.apply_node_styles) steps.apply_node_styles(d, nullptr, ds);
    }
    c.merge(changed_by_sync);
  }
  c.drain(d);

  const std::vector<NodeId> removed_parents = c.removed_parents(r);
  refit_groups(d, r, c.live(r), removed_parents, problems);

  c.drain(d);
  run_auto_layout(d, r, c.live(r), removed_parents, steps.measure, steps.layout_memos.get(), problems);
  c.drain(d);

  track_dev_changes(d, r, c.ids());
  d.changed.clear();
  if (steps.reanchor_comments) steps.reanchor_comments(d, old);
  return std::move(problems.report);
}

}  // namespace sketvane::pathops
