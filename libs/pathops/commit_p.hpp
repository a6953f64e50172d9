#pragma once

// The commit's choice of groups and frames and their order, private to the
// commit and its tests.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/node_id.hpp"
#include "pathops/commit.hpp"
#include "pathops/text_measure.hpp"

namespace sketvane::pathops::detail {

// The records one commit reads, each looked up once while it stays where it
// is: a record of the document before never moves during the commit, and
// one of the edited document stays until a record of it is taken for
// writing, stored or removed. An edit names few layers, so the records
// found are kept in a short list; once it is full, further lookups go to
// the documents. A commit after an edit of many layers finds theirs in one
// walk over ascending ids (find_many), which each later pass over them
// reads instead of walking the map from its root once per layer and pass.
class Records {
 public:
  Records(const doc::Document& now, const doc::Document& before) : now_(now), before_(before) {}

  // How many records of each document the short list keeps.
  static constexpr std::size_t kShortList = 16;

  const doc::Document& now_doc() const { return now_; }
  const doc::Document& before_doc() const { return before_; }

  // The record in the edited document; null when absent.
  const doc::Node* now(doc::NodeId id) {
    if (now_.record_writes() != writes_) {
      writes_ = now_.record_writes();
      now_found_.count = 0;
      now_many_.clear();
    }
    if (const doc::Node* const* n = now_many_.find(id)) return *n;
    return now_found_.find(now_, id);
  }
  // The record in the document before; null when absent.
  const doc::Node* before(doc::NodeId id) {
    if (const doc::Node* const* n = before_many_.find(id)) return *n;
    return before_found_.find(before_, id);
  }
  // before(id) of an id the edited document holds no record under: the
  // edit's removal of it may tell the record without a walk down the map
  // of the document before.
  const doc::Node* before_removed(doc::NodeId id) {
    if (const doc::Node* const* n = before_many_.find(id)) return *n;
    return before_found_.find(before_, id, [&] { return now_.removed_record_of(before_, id); });
  }
  // The record in `d`, which is one of the two documents.
  const doc::Node* in(const doc::Document& d, doc::NodeId id) { return &d == &now_ ? now(id) : before(id); }

  // Looks up the records of `ids`, ascending, in one walk of each document
  // (of the document before only when `before_too`), and keeps them for
  // `now` until a record of the edited document is written and for
  // `before` until the next call; f(i, now(ids[i])) for each. Gives the
  // records kept for `now`, in the order of `ids`, which hold as long as
  // they are kept.
  template <class F>
  std::span<const doc::Node* const> find_many(std::span<const doc::NodeId> ids, bool before_too, F&& f) {
    writes_ = now_.record_writes();
    now_found_.count = 0;
    now_many_.fill(now_, ids);
    for (std::size_t i = 0; i < ids.size(); ++i) f(i, now_many_.records[i]);
    if (before_too) before_many_.fill(before_, ids);
    return now_many_.records;
  }

  // The records of `ids` in both documents, in the order of `ids`, as
  // long as the edited document is not written.
  struct Ahead {
    std::span<const doc::Node* const> now;
    std::span<const doc::Node* const> before;
  };
  // The records of `ids` found as find_many finds them, in each document
  // that does not hold them found already: a pass that reads many ids one
  // by one then finds them without walking either map, and may ask for
  // the records ahead. A few ids are left to the short list, and ids out
  // of order to the documents; none are given then.
  Ahead find_ahead(std::span<const doc::NodeId> ids) {
    if (ids.size() <= kShortList || !std::ranges::is_sorted(ids)) return {};
    if (now_.record_writes() != writes_ || !std::ranges::equal(now_many_.ids, ids)) {
      writes_ = now_.record_writes();
      now_found_.count = 0;
      now_many_.fill(now_, ids);
    }
    if (!std::ranges::equal(before_many_.ids, ids)) before_many_.fill(before_, ids);
    return {now_many_.records, before_many_.records};
  }

 private:
  // Records of many ascending ids. Passes over the ids read them in order,
  // mostly with the parent they share between them, so each of two
  // cursors tries the entry it last found and the one after it before the
  // ids are searched.
  struct Many {
    std::vector<doc::NodeId> ids;
    std::vector<const doc::Node*> records;
    std::array<std::size_t, 2> at{};
    std::size_t older = 0;

    void clear() {
      ids.clear();
      records.clear();
    }
    void fill(const doc::Document& d, std::span<const doc::NodeId> of) {
      ids.assign(of.begin(), of.end());
      records.assign(of.size(), nullptr);
      d.find_nodes(of, [&](std::size_t i, const doc::Node* n) { records[i] = n; });
      at = {};
      older = 0;
    }
    // The kept record of the id (null when the document has none), or
    // null when the id is not among those kept.
    const doc::Node* const* find(doc::NodeId id) {
      if (ids.empty()) return nullptr;
      for (std::size_t k = 0; k < at.size(); ++k) {
        for (std::size_t i = at[k]; i < at[k] + 2 && i < ids.size(); ++i) {
          if (ids[i] != id) continue;
          at[k] = i;
          older = 1 - k;
          return &records[i];
        }
      }
      const auto it = std::lower_bound(ids.begin(), ids.end(), id);
      if (it == ids.end() || *it != id) return nullptr;
      const auto i = static_cast<std::size_t>(it - ids.begin());
      at[older] = i;
      older = 1 - older;
      return &records[i];
    }
  };

  struct Found {
    static constexpr std::size_t kRoom = kShortList;
    std::array<doc::NodeId, kRoom> ids{};
    std::array<const doc::Node*, kRoom> records{};
    std::size_t count = 0;

    const doc::Node* find(const doc::Document& d, doc::NodeId id) {
      return find(d, id, [] { return static_cast<const doc::Node*>(nullptr); });
    }
    // As above, trying `known()` before the document's map when the id
    // is not kept; known() gives d.node(id) or null.
    template <class Known>
    const doc::Node* find(const doc::Document& d, doc::NodeId id, Known&& known) {
      for (std::size_t i = 0; i < count; ++i)
        if (ids[i] == id) return records[i];
      const doc::Node* n = known();
      if (!n) n = d.node(id);
      if (count < kRoom) {
        ids[count] = id;
        records[count] = n;
        ++count;
      }
      return n;
    }
  };

  const doc::Document& now_;
  const doc::Document& before_;
  Found now_found_;
  Found before_found_;
  Many now_many_;
  Many before_many_;
  std::uint64_t writes_ = 0;
};

// The ids sorted by the number of ids `ancestor_ids` gives for each, largest
// first; equal depths keep their ascending order.
std::vector<doc::NodeId> deepest_first(const doc::Document& d, const std::set<doc::NodeId>& ids);
// The same of ids ascending, each once.
std::vector<doc::NodeId> deepest_first(const doc::Document& d, std::span<const doc::NodeId> ids);

// Each live id and each parent of a removed layer that is a group or a
// boolean operation, with its ancestors nearest first as long as they are.
std::set<doc::NodeId> groups_to_refit(const doc::Document& d, const std::vector<doc::NodeId>& live,
                                      const std::vector<doc::NodeId>& removed_parents);
std::set<doc::NodeId> groups_to_refit(Records& r, const std::vector<doc::NodeId>& live,
                                      const std::vector<doc::NodeId>& removed_parents);

// The frames with auto layout that are, or contain, a live layer whose
// layout inputs changed or a parent of a removed layer.
std::set<doc::NodeId> frames_to_lay_out(const doc::Document& d, const doc::Document& old,
                                        const std::vector<doc::NodeId>& live,
                                        const std::vector<doc::NodeId>& removed_parents);
std::set<doc::NodeId> frames_to_lay_out(Records& r, const std::vector<doc::NodeId>& live,
                                        const std::vector<doc::NodeId>& removed_parents);
// The same ascending, in a vector.
std::vector<doc::NodeId> frames_to_lay_out_listed(Records& r, const std::vector<doc::NodeId>& live,
                                                  const std::vector<doc::NodeId>& removed_parents);

// The order in which lay_out_frames calls auto layout for its frames. Both
// come to the same layers, changed set, memos and problems (in the order
// the levels give them).
enum class FrameOrder {
  // layout_order's: by subtrees where that can differ in nothing but the
  // order of the calls, else by levels.
  Subtrees,
  // By levels, deepest first: the plain order, kept as the reference.
  Levels,
};

// Lays out the frames that `frames_to_lay_out` gives, each after those below
// it, and adds what could not be done to `problems`, deepest first. A frame
// that its parent's pass lays out again from scratch is left to that pass;
// the number of frames so left is returned. With `memos`, a large stack that
// only gained layers at its end lays out just those, and the memos are
// brought up to date.
std::size_t lay_out_frames(doc::Document& d, const doc::Document& old, const std::vector<doc::NodeId>& live,
                           const std::vector<doc::NodeId>& removed_parents, const TextMeasure& measure,
                           std::vector<std::string>& problems, LayoutMemos* memos = nullptr,
                           FrameOrder order = FrameOrder::Subtrees);
// The same with the commit's records of `d` and the document before it.
std::size_t lay_out_frames(doc::Document& d, Records& r, const std::vector<doc::NodeId>& live,
                           const std::vector<doc::NodeId>& removed_parents, const TextMeasure& measure,
                           std::vector<std::string>& problems, LayoutMemos* memos,
                           FrameOrder order = FrameOrder::Subtrees);
// The same, every frame laid out on its own: the plain reference for the
// one above.
void lay_out_frames_plain(doc::Document& d, const doc::Document& old, const std::vector<doc::NodeId>& live,
                          const std::vector<doc::NodeId>& removed_parents, const TextMeasure& measure,
                          std::vector<std::string>& problems);

// The layers whose dev-mode change mark the changed ids `c` set: for each
// changed id, itself and its ancestors that are ready for dev in both
// documents.
std::set<doc::NodeId> dev_layers_to_mark(const doc::Document& d, const doc::Document& old,
                                         const std::set<doc::NodeId>& c);
// The same with the commit's records, the changed ids ascending.
std::set<doc::NodeId> dev_layers_to_mark(Records& r, std::span<const doc::NodeId> c);

}  // namespace sketvane::pathops::detail
