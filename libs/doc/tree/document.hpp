#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/cow.hpp"
#include "base/persistent_map.hpp"
#include "doc/tree/change_set.hpp"
#include "doc/paint/color.hpp"
#include "doc/values/comment.hpp"
#include "doc/tree/document_library.hpp"
#include "doc/tree/errors.hpp"
#include "doc/tree/image_map.hpp"
#include "doc/paint/gradient.hpp"
#include "doc/tree/node.hpp"
#include "doc/tree/node_id.hpp"
#include "doc/variables/style.hpp"
#include "doc/variables/variable.hpp"

namespace sketvane::base {
class BlockBatch;
}  // namespace sketvane::base

namespace sketvane::doc {

// Where layer records come from: a pool of their own (base::BlockPool) of
// blocks a cache line's multiple apart, each holding one record with its
// count at the block's end, rather than the general allocator. A pass that
// writes the records of a document larger than the caches copies each
// record it writes and later drops the copy: from the pool a copy and its
// drop cost few instructions where the general allocator's bins of this
// size cost some hundred, a record and its count span four lines where one
// placed anywhere on 16 bytes spans four or five, and what a walk over a
// frame's children reads of a record (from the kind's type to the size)
// lies in the record's last two lines. Blocks of other sizes come from the
// general allocator.
struct RecordBlocks {
  static void* take(std::size_t bytes);
  static void give(void* block, std::size_t bytes) noexcept;
  // The records held by some handle; for the tests of what holds them.
  static std::size_t held();
};

// While one lives on a thread, the layer records and kind data the thread
// makes take their blocks from the pools some at a time (base::BlockBatch):
// builds that make records side by side on several threads otherwise meet
// at each pool's lock for every layer. The blocks not used go back when it
// ends; scopes nest.
class RecordBatchScope {
 public:
  RecordBatchScope();
  ~RecordBatchScope();
  RecordBatchScope(const RecordBatchScope&) = delete;
  RecordBatchScope& operator=(const RecordBatchScope&) = delete;

 private:
  std::unique_ptr<base::BlockBatch> records_;
  std::unique_ptr<base::BlockBatch> kinds_;
  base::BlockBatch* outer_records_;
  base::BlockBatch* outer_kinds_;
};

// A shared layer record: copies share it until one of them writes.
using NodeRef = base::Cow<Node, RecordBlocks>;
// Every layer record of a document by id, in ascending id order.
using NodeMap = base::PersistentMap<NodeId, NodeRef>;

// The layer records a derived result was computed from: the ids read,
// ascending, each with the record it had then (null where it had none). The
// result still holds in a map that has the very same records under those
// ids and still lacks the absent ones; holding the records keeps their
// addresses from being given to other records meanwhile.
struct RecordsRead {
  std::vector<NodeId> ids;
  std::vector<std::shared_ptr<const Node>> records;

  // The records of `map` under the ids, which must be ascending and unique.
  static RecordsRead of(const NodeMap& map, std::vector<NodeId> ids);
  bool unchanged_in(const NodeMap& now) const;
};

// A saved image-filter preset.
struct ImagePreset {
  std::string name;
  ImageFilters filters;
  friend bool operator==(const ImagePreset&, const ImagePreset&) = default;
};

// Dev-mode snapshot of a layer: its records as they were when it was marked
// ready for dev, the layer first.
struct DevSnapshot {
  std::vector<std::shared_ptr<const Node>> nodes;
};

// The ids whose high 32 bits are `client`, as the closed range [first, last];
// client 0 has the whole id space from 1.
struct IdRange {
  NodeId first = 1;
  NodeId last = UINT64_MAX;
  bool contains(NodeId id) const { return id >= first && id <= last; }
};
IdRange client_id_range(std::uint32_t client);

// One design file in memory. Documents are shared as
// `std::shared_ptr<const Document>` and copied before they are written;
// copying shares every layer record. Layer records are written only through
// `node_mut`, `get_node_mut` and the tree edits, which record the id in
// `changed` and forget `has_masks`.
class Document {
 public:
  // A document with one page, "Page 1" (id 1), which is also the current page.
  explicit Document(std::string name = "Untitled");
  Document(const Document& other);
  Document& operator=(const Document& other);
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  ~Document();

  std::string name;
  // The pages shown, in order.
  std::vector<NodeId> pages;
  // Ids of records created, written or removed since the last commit.
  ChangeSet changed;
  // The next node id to hand out.
  NodeId next_id = 2;
  // The client number whose range new ids come from; 0 means no range.
  std::uint32_t id_client = 0;
  // The styles, and the lists of `variables`, are shared by the copies of
  // the document until one of them writes, as the comments are.
  SharedList<Style> styles;
  Variables variables;
  // The image store by content hash.
  ImageMap images;
  std::optional<NodeId> current_page;
  std::vector<Color> document_colors;
  // Shared by the copies of the document until one of them writes: an edit
  // copies the whole document, and most edits leave the threads alone.
  SharedList<Comment> comments;
  base::Cow<Libraries> libraries;
  std::shared_ptr<const PublishedLibrary> published_library;
  ColorProfile color_profile = ColorProfile::Srgb;
  std::vector<ImagePreset> image_presets;
  // Absent until first set; lookups then use the default categories.
  std::optional<std::vector<AnnotationCategory>> annotation_categories;
  std::map<NodeId, std::shared_ptr<const DevSnapshot>> dev_snapshots;
  // For each instance whose last rebuild changed nothing, what that
  // rebuild read: rebuilding it again while those records stay as they
  // were would change nothing either. Shared by the copies.
  base::PersistentMap<NodeId, std::shared_ptr<const RecordsRead>> quiet_instance_builds;

  // A copy of every field; the layer records, comments, libraries, published
  // library, dev snapshots and image bytes are shared.
  Document clone_parts() const { return *this; }

  const NodeMap& nodes() const { return nodes_; }
  const Node* node(NodeId id) const;
  // f(i, node(ids[i])) for each id in turn. Ids that follow one another in
  // the map, as a frame's children mostly do, are found next to the one
  // before instead of by a walk from the root.
  template <class F>
  void find_nodes(std::span<const NodeId> ids, F&& f) const {
    nodes_.find_each(ids, [&](std::size_t i, const NodeRef* r) { f(i, r ? &r->get() : nullptr); });
  }
  // As above over a child list, run by run.
  template <class F>
  void find_nodes(const ChildList& ids, F&& f) const {
    std::size_t base = 0;
    ids.for_each_run([&](std::span<const NodeId> run) {
      find_nodes(run, [&](std::size_t i, const Node* n) { f(base + i, n); });
      base += run.size();
    });
  }
  // The record for writing (copied first when shared); records the id as
  // changed even when the caller then writes nothing.
  [[nodiscard]] std::expected<Node*, DocError> node_mut(NodeId id);
  // As node_mut, or null (and nothing recorded) when absent.
  Node* get_node_mut(NodeId id);
  // As get_node_mut when `writes(const Node&)`, asked of the record as it is,
  // says that the caller will change it; otherwise null, and the record is
  // neither copied nor recorded as changed.
  template <class F>
  Node* get_node_mut_if(NodeId id, F&& writes) {
    Node* out = nullptr;
    if (!nodes_.update_if(id, [&](const NodeRef& r) { return writes(r.get()); },
                          [&](NodeRef& r) { out = &r.make_mut(); }))
      return nullptr;
    changed.insert(id);
    forget_masks();
    ++record_writes_;
    remember(id, out);
    return out;
  }

  // How many times a record has been taken for writing, stored or removed.
  // While it stays the same, every record pointer read from this document
  // is its current record, so a pass may keep the records it has found
  // instead of looking them up again.
  std::uint64_t record_writes() const { return record_writes_; }

  // The counter's id; the counter then moves on unless that would leave the
  // client's range. At the end of a range the same id comes again, and the
  // next record made under it is refused.
  NodeId take_node_id();
  // The counter's id (`take_node_id`) for a record not yet made, refused
  // with "node <id> already exists" when a record of the map holds it or
  // `reserved` lists it: an id in use is never handed out again, and no
  // other id is looked for.
  [[nodiscard]] std::expected<NodeId, DocError> new_node_id(const std::set<NodeId>& reserved = {});
  // Raises the counter to one past an id chosen elsewhere when that id lies
  // in the document's range and is not below the counter. Past the top of a
  // client's range lies the first id of the next client's block, which no
  // client's range holds.
  void raise_next_id_past(NodeId id);
  // Sets the client number and puts the counter one past every id of its
  // range (and never below the counter the same client had reached).
  void next_free_id(std::uint32_t client);

  // Whether any record has `is_mask` set; computed on first demand.
  bool has_masks() const;

  // Keys of every image that the layers and paint styles paint with.
  std::set<std::string, std::less<>> image_refs() const;

  // Whether a key trigger of some layer is a whole game-controller button.
  bool uses_gamepad_keys() const;

  // Takes the changed set in ascending order, leaving it empty.
  std::set<NodeId> take_changed() {
    std::set<NodeId> out = changed.to_set();
    changed.clear();
    return out;
  }
  // The same as a sorted vector: one block however many ids, where the set
  // takes one per id.
  std::vector<NodeId> take_changed_sorted() {
    std::vector<NodeId> out = changed.sorted();
    changed.clear();
    return out;
  }

  // Store-level access for the tree edits, normalisation and readers that
  // build whole documents. They keep `has_masks` right; only `record_changed`
  // puts the id into `changed`.
  void put_node(NodeRef record, bool record_changed);
  bool erase_node(NodeId id, bool record_changed);
  // As erase_node, but only when `removes(const Node&)`, asked of the record
  // as it is, holds: the record is found for the question and removed in one
  // walk down the map. True when it was removed.
  template <class F>
  bool erase_node_if(NodeId id, F&& removes, bool record_changed) {
    if (!nodes_.erase_if(id, [&](const NodeRef& r) { return removes(r.get()); })) return false;
    erased(id, record_changed);
    return true;
  }
  void replace_nodes(NodeMap nodes);
  // The shared record under the id; null when absent.
  const NodeRef* node_ref(NodeId id) const { return nodes_.find(id); }
  // `other.node(id)`, when this document removed the id from a layer map it
  // still shares with `other` and the removal tells what other holds there
  // (see PersistentMap::removed_from_shared): a commit asks the document
  // before an edit for the layers the edit removed, and the edit's removal
  // found each of them already. Null when the removal does not tell; ask
  // other then.
  const Node* removed_record_of(const Document& other, NodeId id) const {
    const NodeRef* r = nodes_.removed_from_shared(other.nodes_, id);
    return r ? &r->get() : nullptr;
  }

  // Repairs a document that breaks the tree rules (see normalize.hpp).
  void normalize();
  // Restores the shared text-style links of text layers.
  void normalize_texts();

  // Switches the colour profile, converting every stored colour when asked.
  // True when the profile changed.
  bool set_color_profile(ColorProfile profile, bool convert);

 private:
  void forget_masks() { has_masks_.store(kUnknown, std::memory_order_relaxed); }
  void remember(NodeId id, const Node* record);
  // Remembers that the map holds no record under the id.
  void remember_gone(NodeId id);
  // What every removal of a record from the map records beside it.
  void erased(NodeId id, bool record_changed);

  static constexpr std::uint8_t kUnknown = 0;
  static constexpr std::uint8_t kNo = 1;
  static constexpr std::uint8_t kYes = 2;

  NodeMap nodes_;
  // The records last taken for writing or stored, by id, and the ids last
  // removed. An edit and the commit after it read again the few records the
  // edit wrote (the new layer, its parent) and ask again for the layer it
  // removed, and `node` finds them here instead of by a walk down the map
  // (for a removed layer, to its leaf and back empty-handed). Every write of
  // the map keeps each entry the record the map holds under its id, or none
  // when the map holds none; a copy of the document shares the records, so
  // it shares the entries too. Only writes fill it, so reads of a shared
  // document from many threads never write it.
  struct Recent {
    NodeId id = 0;
    const Node* record = nullptr;
    // The map holds no record under the id (record is null).
    bool gone = false;
    bool holds(NodeId of) const { return id == of && (record || gone); }
  };
  static constexpr std::size_t kRecent = 4;
  std::array<Recent, kRecent> recent_{};
  std::uint8_t recent_next_ = 0;
  mutable std::atomic<std::uint8_t> has_masks_{kUnknown};
  std::uint64_t record_writes_ = 0;
};

// The first library link of `enabled` with that id; null when none.
const LibraryLink* library_link_by_id(const Document& doc, std::string_view library_id);

// The document's annotation categories, or the four defaults when it has none.
std::span<const AnnotationCategory> annotation_categories_or_default(const Document& doc);

// The default categories, built once.
std::span<const AnnotationCategory> default_annotation_categories();

}  // namespace sketvane::doc
