/*
 * Stores a document's records by id and keeps the state derived from them in step. A write through
 * get_node_mut, put_node, erase_node or replace_nodes drops the remembered mask answer, raises
 * record_writes_ and brings recent_ up to date, the few slots that node() asks before the map.
 * Which ids enter changed depends on the call. New ids come from next_id, kept within the range of
 * the current client. Record memory comes from fixed-size pool blocks.
 */
#include "doc/tree/document.hpp"

#include <algorithm>
#include <cstddef>
#include <new>
#include <utility>

#include "base/block_pool.hpp"
#include "doc/prototype/key_trigger.hpp"
#include "doc/tree/record_pool_p.hpp"

namespace sketvane::doc {

namespace {

// The largest id. Counting up stops here instead of wrapping to 0.
constexpr NodeId kHigh = UINT64_MAX;

using detail::kRecordBlockBytes;
using detail::record_pool;
// A larger record would still work, but take would then send each one to operator new instead of
// the pool.
static_assert(sizeof(Node) + 2 * sizeof(void*) <= kRecordBlockBytes, "a record and its count fill four lines");

// Where in its block a record of `bytes` (with its count) begins: as far
// into the block as leaves it ending at the block's end, on 16 bytes.
std::size_t record_offset(std::size_t bytes) { return (kRecordBlockBytes - bytes) / 16 * 16; }

NodeId saturating_next(NodeId id) { return id == kHigh ? kHigh : id + 1; }

}  // namespace

// While this is null, the thread takes its blocks straight from the shared pool. Blocks go back to
// the pool in either case.
thread_local base::BlockBatch* detail::t_record_batch = nullptr;

// The pointer returned lies inside its block: with 40 bytes to spare the record begins 32 bytes
// in. give must therefore get the same byte count, which selects both the way back and the offset
// to subtract.
void* RecordBlocks::take(std::size_t bytes) {
  if (bytes > kRecordBlockBytes) return ::operator new(bytes);
  void* block = detail::t_record_batch ? detail::t_record_batch->take() : record_pool().take();
  return static_cast<std::byte*>(block) + record_offset(bytes);
}

void RecordBlocks::give(void* block, std::size_t bytes) noexcept {
  if (bytes > kRecordBlockBytes) return ::operator delete(block);
  record_pool().give(static_cast<std::byte*>(block) - record_offset(bytes));
}

std::size_t RecordBlocks::held() { return record_pool().live(); }

// A client other than 0 owns the ids whose upper 32 bits are its number, without the one whose
// lower half is 0: client 1 has 4294967297 to 8589934591. Client 0 has everything from 1 up, which
// overlaps the other ranges.
IdRange client_id_range(std::uint32_t client) {
  if (client == 0) return {1, kHigh};
  const NodeId base = static_cast<NodeId>(client) << 32;
  return {base + 1, base + 0xFFFFFFFFull};
}

Document::Document(std::string doc_name) : name(std::move(doc_name)) {
  Node page = Node::make(1, NodeKind{NodeKind::Page{}}, "Page 1", 0, 0);
  // Stored straight in the map, not through put_node, so the first page is not listed in changed.
  nodes_.set(NodeId{1}, NodeRef(std::move(page)));
  pages.push_back(1);
  current_page = 1;
  has_masks_.store(kUnknown);
}

// Written by hand because an atomic member cannot be copied by default. A new member must be added
// here, in the move constructor and in the move assignment, or it is silently left behind.
Document::Document(const Document& o)
    : name(o.name),
      pages(o.pages),
      changed(o.changed),
      next_id(o.next_id),
      id_client(o.id_client),
      styles(o.styles),
      variables(o.variables),
      images(o.images),
      current_page(o.current_page),
      document_colors(o.document_colors),
      comments(o.comments),
      libraries(o.libraries),
      published_library(o.published_library),
      color_profile(o.color_profile),
      image_presets(o.image_presets),
      annotation_categories(o.annotation_categories),
      dev_snapshots(o.dev_snapshots),
      quiet_instance_builds(o.quiet_instance_builds),
      nodes_(o.nodes_),
      recent_(o.recent_),
      recent_next_(o.recent_next_),
      has_masks_(o.has_masks_.load(std::memory_order_relaxed)),
      record_writes_(o.record_writes_) {}

// The copy is made in full before anything here changes, so an exception while copying leaves this
// document as it was.
Document& Document::operator=(const Document& o) {
  if (this != &o) {
    Document copy(o);
    *this = std::move(copy);
  }
  return *this;
}

// The source's recent_ is emptied, since its pointers lead to records that have moved to the new
// document.
Document::Document(Document&& o) noexcept
    : name(std::move(o.name)),
      pages(std::move(o.pages)),
      changed(std::move(o.changed)),
      next_id(o.next_id),
      id_client(o.id_client),
      styles(std::move(o.styles)),
      variables(std::move(o.variables)),
      images(std::move(o.images)),
      current_page(o.current_page),
      document_colors(std::move(o.document_colors)),
      comments(std::move(o.comments)),
      libraries(std::move(o.libraries)),
      published_library(std::move(o.published_library)),
      color_profile(o.color_profile),
      image_presets(std::move(o.image_presets)),
      annotation_categories(std::move(o.annotation_categories)),
      dev_snapshots(std::move(o.dev_snapshots)),
      quiet_instance_builds(std::move(o.quiet_instance_builds)),
      nodes_(std::move(o.nodes_)),
      recent_(std::exchange(o.recent_, {})),
      recent_next_(o.recent_next_),
      has_masks_(o.has_masks_.load(std::memory_order_relaxed)),
      record_writes_(o.record_writes_) {}

// record_writes_ moves past both counters: 5 here and 9 in the source give 10. A count noted
// earlier from either document therefore does not match by chance.
Document& Document::operator=(Document&& o) noexcept {
  name = std::move(o.name);
  pages = std::move(o.pages);
  changed = std::move(o.changed);
  next_id = o.next_id;
  id_client = o.id_client;
  styles = std::move(o.styles);
  variables = std::move(o.variables);
  images = std::move(o.images);
  current_page = o.current_page;
  document_colors = std::move(o.document_colors);
  comments = std::move(o.comments);
  libraries = std::move(o.libraries);
  published_library = std::move(o.published_library);
  color_profile = o.color_profile;
  image_presets = std::move(o.image_presets);
  annotation_categories = std::move(o.annotation_categories);
  dev_snapshots = std::move(o.dev_snapshots);
  quiet_instance_builds = std::move(o.quiet_instance_builds);
  nodes_ = std::move(o.nodes_);
  recent_ = std::exchange(o.recent_, {});
  recent_next_ = o.recent_next_;
  has_masks_.store(o.has_masks_.load(std::memory_order_relaxed), std::memory_order_relaxed);
  // Every record may differ from the one a pointer read before points to.
  record_writes_ = std::max(record_writes_, o.record_writes_) + 1;
  return *this;
}

Document::~Document() = default;

// Keeps a share of each record, so the records stay alive and their addresses cannot be reused
// while the snapshot exists. An id without a record keeps a null entry.
RecordsRead RecordsRead::of(const NodeMap& map, std::vector<NodeId> ids) {
  RecordsRead out;
  out.records.resize(ids.size());
  map.find_each(std::span<const NodeId>(ids), [&](std::size_t i, const NodeRef* r) {
    if (r) out.records[i] = r->shared();
  });
  // Moved only now, because the lookup above reads the ids through a span.
  out.ids = std::move(ids);
  return out;
}

// Compares addresses, not contents: an equal record stored anew counts as changed. An id that had
// no record and still has none is unchanged; one that appeared or vanished is not.
bool RecordsRead::unchanged_in(const NodeMap& now) const {
  bool unchanged = true;
  now.find_each(std::span<const NodeId>(ids), [&](std::size_t i, const NodeRef* r) {
    if ((r ? r->shared().get() : nullptr) != records[i].get()) unchanged = false;
  });
  return unchanged;
}

// A slot may also stand for an erased id. Its record is null, so the answer is null without a look
// in the map.
const Node* Document::node(NodeId id) const {
  for (const Recent& r : recent_)
    if (r.holds(id)) return r.record;
  const NodeRef* r = nodes_.find(id);
  return r ? &r->get() : nullptr;
}

// A slot that already holds the id is reused first. With two slots for one id, node() could meet
// the older one and return an outdated pointer. Otherwise the slots are filled in turn.
void Document::remember(NodeId id, const Node* record) {
  for (Recent& r : recent_) {
    if (r.holds(id)) {
      r = {id, record};
      return;
    }
  }
  recent_[recent_next_] = {id, record};
  recent_next_ = static_cast<std::uint8_t>((recent_next_ + 1) % kRecent);
}

// Overwrites the id's slot, if it has one, so that no pointer to the erased record is left to be
// found.
void Document::remember_gone(NodeId id) {
  for (Recent& r : recent_) {
    if (r.holds(id)) {
      r = {.id = id, .record = nullptr, .gone = true};
      return;
    }
  }
  recent_[recent_next_] = {.id = id, .record = nullptr, .gone = true};
  recent_next_ = static_cast<std::uint8_t>((recent_next_ + 1) % kRecent);
}

std::expected<Node*, DocError> Document::node_mut(NodeId id) {
  Node* n = get_node_mut(id);
  if (!n) return std::unexpected(DocError::no_such_node(id));
  return n;
}

// Asking for the pointer already counts as a write, whether or not the caller changes anything.
// The address is remembered after make_mut, as that call decides which record is written. A
// missing id returns null and touches no bookkeeping.
Node* Document::get_node_mut(NodeId id) {
  Node* out = nullptr;
  if (!nodes_.update(id, [&](NodeRef& r) { out = &r.make_mut(); })) return nullptr;
  changed.insert(id);
  forget_masks();
  ++record_writes_;
  remember(id, out);
  return out;
}

// At the end of the client's range next_id stays put and the same id is handed out again;
// new_node_id then reports it as taken once a record has it.
NodeId Document::take_node_id() {
  const NodeId id = next_id;
  const NodeId advanced = saturating_next(next_id);
  if (id_client == 0 || client_id_range(id_client).contains(advanced)) next_id = advanced;
  return id;
}

// The reserved ids are refused even though the map does not hold them. next_id has moved on before
// the check, so a second call normally tries the next id.
std::expected<NodeId, DocError> Document::new_node_id(const std::set<NodeId>& reserved) {
  const NodeId id = take_node_id();
  if (nodes_.contains(id) || reserved.contains(id)) return std::unexpected(DocError::already_exists(id));
  return id;
}

// With next_id 5, id 10 raises it to 11 and id 3 leaves it alone. Ids outside the client's range
// are ignored, as following them would carry the counter out of it.
void Document::raise_next_id_past(NodeId id) {
  if (id_client != 0 && !client_id_range(id_client).contains(id)) return;
  if (id >= next_id) next_id = saturating_next(id);
}

// The old counter is kept as a floor only when the client stays the same, so ids of records erased
// since are not handed out again. For client 2 the floor is at least 8589934593; with 8589934600
// as its largest stored id, the next is 8589934601.
void Document::next_free_id(std::uint32_t client) {
  const NodeId prev = client == id_client ? next_id : 0;
  const NodeId base = client != 0 ? std::max(prev, (static_cast<NodeId>(client) << 32) + 1) : std::max<NodeId>(prev, 1);
  next_id = base;
  id_client = client;
  const IdRange range = client_id_range(client);
  // The largest id of the range: the entry before the first id past it.
  std::optional<NodeId> largest;
  if (client == 0) {
    for (auto it = nodes_.begin(); it != nodes_.end(); ++it) largest = it->first;
  } else {
    // The map runs in ascending order, so the last entry seen before the break is the largest of
    // the range.
    for (auto it = nodes_.lower_bound(range.first); it != nodes_.end(); ++it) {
      if (it->first > range.last) break;
      largest = it->first;
    }
  }
  if (largest && *largest >= base) next_id = saturating_next(*largest);
}

// The first call after a write scans the records up to the first mask, later ones read the stored
// answer. The state is atomic because this const method stores it; two readers that both scan
// merely store the same result.
bool Document::has_masks() const {
  std::uint8_t state = has_masks_.load(std::memory_order_acquire);
  if (state == kUnknown) {
    bool any = false;
    for (const auto& [id, rec] : nodes_) {
      if (rec->is_mask) {
        any = true;
        break;
      }
    }
    state = any ? kYes : kNo;
    has_masks_.store(state, std::memory_order_release);
  }
  return state == kYes;
}

std::set<std::string, std::less<>> Document::image_refs() const {
  std::set<std::string, std::less<>> out;
  for (const auto& [id, rec] : nodes_) rec->image_refs(out);
  // Paint styles are searched too, so an image used by a style but by no layer is still listed.
  for (const Style& style : styles) {
    const auto* paint = std::get_if<StyleKind::Paint>(&style.kind.value);
    if (!paint) continue;
    for (const Paint& p : paint->paints) {
      if (const auto* image = std::get_if<ImagePaint>(&p.kind)) out.insert(image->image);
    }
  }
  return out;
}

bool Document::uses_gamepad_keys() const {
  for (const auto& [id, rec] : nodes_) {
    for (const Interaction& interaction : rec->rare().interactions) {
      const auto* key = std::get_if<Trigger::KeyPress>(&interaction.trigger.value);
      if (key && is_gamepad_key_text(key->key)) return true;
    }
  }
  return false;
}

// The id and the address are read before the handle is moved away. With record_changed false the
// id stays out of changed, but the mask answer, the counter and recent_ are updated all the same.
void Document::put_node(NodeRef record, bool record_changed) {
  const NodeId id = record->id;
  // The map keeps the record where it is: moving the handle moves no record.
  const Node* stored = &record.get();
  nodes_.set(id, std::move(record));
  if (record_changed) changed.insert(id);
  forget_masks();
  ++record_writes_;
  remember(id, stored);
}

bool Document::erase_node(NodeId id, bool record_changed) {
  if (!nodes_.erase(id)) return false;
  erased(id, record_changed);
  return true;
}

// The bookkeeping after a removal; the record must already be out of the map. erase_node skips it
// when there was nothing to erase.
void Document::erased(NodeId id, bool record_changed) {
  remember_gone(id);
  if (record_changed) changed.insert(id);
  forget_masks();
  ++record_writes_;
}

// Every remembered pointer belongs to the old map, so all slots are emptied. changed is left
// alone: listing the ids that differ is up to the caller.
void Document::replace_nodes(NodeMap nodes) {
  nodes_ = std::move(nodes);
  recent_ = {};
  forget_masks();
  ++record_writes_;
}

// The pointer leads into the document's own list and lasts no longer than that entry.
const LibraryLink* library_link_by_id(const Document& doc, std::string_view library_id) {
  for (const LibraryLink& link : doc.libraries->enabled) {
    if (link.id == library_id) return &link;
  }
  return nullptr;
}

const ImportedRecord* imported_record_by_local(std::span<const ImportedRecord> records, std::string_view id) {
  for (const ImportedRecord& r : records) {
    if (r.local == id) return &r;
  }
  return nullptr;
}

// Built on the first call and kept until the program ends, so the span stays valid. The channels
// are given as 0 to 255 and stored as 0 to 1.
std::span<const AnnotationCategory> default_annotation_categories() {
  static const std::vector<AnnotationCategory> kDefaults = [] {
    auto rgb = [](int r, int g, int b) {
      return Color{static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
                   static_cast<float>(b) / 255.0f, 1.0f};
    };
    return std::vector<AnnotationCategory>{
        {"development", "Development", rgb(47, 111, 235)},
        {"interaction", "Interaction", rgb(138, 79, 224)},
        {"accessibility", "Accessibility", rgb(30, 158, 106)},
        {"content", "Content", rgb(217, 122, 6)},
    };
  }();
  return kDefaults;
}

// Only an unset list gives the defaults; a list that is set but empty is returned as it is.
std::span<const AnnotationCategory> annotation_categories_or_default(const Document& doc) {
  if (doc.annotation_categories) return *doc.annotation_categories;
  return default_annotation_categories();
}

// Equal documents settle it without comparing the manifests. Otherwise equal manifests are enough,
// even though the documents differ.
bool values_eq(const PublishedLibrary& a, const PublishedLibrary& b) {
  if (a.document == b.document) return true;
  return a.manifest == b.manifest;
}

}  // namespace sketvane::doc
