#include "format/fig/export/fig_export_state.hpp"

#include <algorithm>
#include <atomic>
#include <limits>
#include <set>
#include <span>
#include <unordered_set>
#include <variant>

#include <fmt/format.h>
#include <tbb/parallel_for.h>

#include "base/hash.hpp"
#include "doc/tree/node.hpp"
#include "doc/values/component_records.hpp"
#include "format/fig/export/fig_component_props.hpp"
#include "format/rest/rest_readers.hpp"

namespace sketvane::format {

namespace {

constexpr std::uint32_t kMaxLocalId = std::numeric_limits<std::uint32_t>::max();

std::uint32_t next_after(std::uint32_t v) { return v == kMaxLocalId ? v : v + 1; }

// Lists of actions nested in conditional blocks are opened down to this
// level; the interaction's own lists are level 0.
constexpr std::size_t kMaxConditionalLevel = 16;

void gather_overlays(FigExportState& state, const std::vector<doc::Action>& top) {
  // An explicit stack of (list, level), lists taken in order: depth first.
  struct Pending {
    const std::vector<doc::Action>* list;
    std::size_t level;
  };
  std::vector<Pending> stack{{&top, 0}};
  while (!stack.empty()) {
    const Pending at = stack.back();
    stack.pop_back();
    std::vector<Pending> nested;
    for (const doc::Action& action : *at.list) {
      if (const auto* open = std::get_if<doc::Action::OpenOverlay>(&action.value)) {
        const FigOverlaySetting setting{open->background, open->close_on_outside, open->position};
        const auto [it, fresh] = state.overlay_settings.try_emplace(open->dest, setting);
        if (!fresh && !(it->second == setting)) note_loss(state, kFigOverlaySettingsNote);
      } else if (const auto* cond = std::get_if<doc::Action::Conditional>(&action.value)) {
        if (at.level >= kMaxConditionalLevel) continue;
        for (const doc::ConditionalBlock& block : cond->blocks)
          nested.push_back({&block.actions, at.level + 1});
      }
    }
    // Depth first in document order: the first nested list comes off first.
    // (The order only decides which of two differing settings is kept.)
    for (auto it = nested.rbegin(); it != nested.rend(); ++it) stack.push_back(*it);
  }
}

void number_one(FigExportState& state, const doc::Node& node) {
  if (const auto* page = node.as<doc::kinds::Page>()) {
    // A file keeps a flow as its start layer's starting point, read from
    // the page's own layers, one per layer.
    for (std::size_t i = 0; i < page->flows.size(); ++i) {
      const doc::Flow& flow = page->flows[i];
      if (!flow.description.empty()) note_loss(state, kFigFlowDescriptionNote);
      const bool top_level = std::find(node.children.begin(), node.children.end(), flow.start) != node.children.end();
      if (!top_level || !state.flow_starts.try_emplace(flow.start, FigFlowStart{i, flow.name}).second)
        note_loss(state, kFigFlowStartNote);
    }
  }
  if (const auto* component = node.as<doc::kinds::Component>()) {
    for (const auto& [name, def] : component->props) {
      const std::optional<std::string_view> type = fig_prop_type_name(def);
      if (!type) continue;
      auto [it, fresh] = state.prop_def_ids.try_emplace({name, std::string(*type)}, 0);
      if (fresh) it->second = state.session2_counter = next_after(state.session2_counter);
    }
  }
  for (const doc::Interaction& interaction : node.rare().interactions)
    gather_overlays(state, interaction.actions);
}

}  // namespace

FigValue fig_guid(FigGuid guid) {
  FigValue v = FigValue::object();
  v.add("sessionID", FigValue::unsigned_integer(guid.session_id));
  v.add("localID", FigValue::unsigned_integer(guid.local_id));
  return v;
}

std::string fig_position_string(std::uint64_t n) {
  std::string out(4, '!');
  for (int i = 3; i >= 0; --i) {
    out[static_cast<std::size_t>(i)] = static_cast<char>(33 + n % 94);
    n /= 94;
  }
  return out;
}

void fig_add_record(FigExportState& state, FigValue record) {
  if (state.record_sink) state.record_sink(std::move(record));
  else state.node_changes.push_back(std::move(record));
}

void note_loss(FigExportState& state, std::string_view text) {
  if (std::find(state.notes.begin(), state.notes.end(), text) == state.notes.end())
    state.notes.emplace_back(text);
}

std::string fig_name(FigExportState& state, std::string_view name) {
  std::string out;
  if (name.find('\0') != std::string_view::npos) {
    out.reserve(name.size());
    for (char c : name)
      if (c != '\0') out.push_back(c);
    note_loss(state, "NUL characters in layer names were left out: a .fig file can't hold them");
  } else {
    out = std::string(name);
  }
  const std::string_view kept = first_200_chars(out);
  if (kept.size() < out.size()) {
    note_loss(state, fmt::format("layer names longer than {} characters were cut to {}, the most a .fig file's "
                                 "reader keeps",
                                 kRestNameLimit, kRestNameLimit));
    out.resize(kept.size());
  }
  return out;
}

namespace {

// The layers that get a number, in depth-first pre-order from the first
// page, at most `max` of them (`cut` tells whether more were left). The
// document keeps every id once in its page trees; should one repeat, it
// keeps its first place and is not walked again, so the walk always ends.
// An instance of a component in the document is written from the
// component, so its own children get no number, unless it is listed in
// `as_frames`.
std::vector<doc::NodeId> layer_order(const doc::Document& d, std::size_t max,
                                     const std::set<doc::NodeId>& as_frames, bool& cut) {
  std::vector<doc::NodeId> order;
  // Looked up for every layer of a walk that the numbering may take
  // several times: a hash set, not an ordered one.
  std::unordered_set<doc::NodeId> seen;
  std::vector<doc::NodeId> stack(d.pages.rbegin(), d.pages.rend());
  cut = false;
  while (!stack.empty()) {
    const doc::NodeId id = stack.back();
    stack.pop_back();
    const doc::Node* node = d.node(id);
    if (!node || seen.contains(id)) continue;
    if (order.size() >= max) {
      cut = true;
      break;
    }
    seen.insert(id);
    order.push_back(id);
    bool walk_children = true;
    if (const auto* instance = node->as<doc::kinds::Instance>()) {
      const doc::Node* main = d.node(instance->component);
      walk_children = !(main && main->is(doc::NodeType::Component)) || as_frames.contains(id);
    }
    if (walk_children) stack.insert(stack.end(), node->children.rbegin(), node->children.rend());
  }
  return order;
}

// The instances of `order` that would be written from a component the
// order doesn't hold.
std::vector<doc::NodeId> instances_without_numbered_main(const doc::Document& d, const std::vector<doc::NodeId>& order,
                                                         const std::set<doc::NodeId>& as_frames) {
  const std::unordered_set<doc::NodeId> numbered(order.begin(), order.end());
  std::vector<doc::NodeId> out;
  for (doc::NodeId id : order) {
    const auto* instance = d.node(id)->as<doc::kinds::Instance>();
    if (!instance || as_frames.contains(id) || numbered.contains(instance->component)) continue;
    const doc::Node* main = d.node(instance->component);
    if (main && main->is(doc::NodeType::Component)) out.push_back(id);
  }
  return out;
}

}  // namespace

void number_fig_records(FigExportState& state) {
  const doc::Document& d = state.document;
  // An instance whose main component is in the document but gets no number
  // (it lies inside an instance written from its component, on a page the
  // document doesn't show, or past the layer limit) is written as a frame,
  // and a frame's layers are its own: they are numbered and written like
  // any container's. Those layers can hold the main component of another
  // such instance, which then is written as an instance after all. So each
  // round first takes as frames the instances whose main component stays
  // out even when every such instance is opened; when every one of them
  // would find its main that way, they all become frames. Each round adds
  // at least one frame and none is taken back, so the rounds end, and every
  // instance left as an instance has its main component numbered.
  bool cut = false;
  std::vector<doc::NodeId> order;
  for (;;) {
    order = layer_order(d, state.max_layers, state.instances_as_frames, cut);
    const std::vector<doc::NodeId> pending = instances_without_numbered_main(d, order, state.instances_as_frames);
    if (pending.empty()) break;
    std::set<doc::NodeId> opened = state.instances_as_frames;
    opened.insert(pending.begin(), pending.end());
    bool ignored = false;
    const std::vector<doc::NodeId> widest = layer_order(d, state.max_layers, opened, ignored);
    const std::unordered_set<doc::NodeId> reached(widest.begin(), widest.end());
    std::size_t added = 0;
    for (doc::NodeId id : pending) {
      if (reached.contains(d.node(id)->as<doc::kinds::Instance>()->component)) continue;
      state.instances_as_frames.insert(id);
      ++added;
    }
    if (added == 0) state.instances_as_frames.insert(pending.begin(), pending.end());
  }
  for (doc::NodeId id : order) {
    state.layer_ids.emplace(id, static_cast<std::uint32_t>(state.layer_ids.size() + 1));
    number_one(state, *d.node(id));
  }
  if (cut) note_loss(state, kFigTooManyLayersNote);

  state.session1_counter =
      next_after(static_cast<std::uint32_t>(std::min<std::size_t>(state.layer_ids.size(), kMaxLocalId)));
  state.internal_canvas_id = state.session1_counter;
  auto next_session1 = [&] { return state.session1_counter = next_after(state.session1_counter); };

  for (const doc::Style& style : d.styles)
    if (!state.style_ids.contains(style.id)) state.style_ids.emplace(style.id, next_session1());
  for (const doc::Collection& collection : d.variables.collections)
    if (!state.collection_ids.contains(collection.id))
      state.collection_ids.emplace(collection.id, next_session1());
  for (const doc::Variable& variable : d.variables.variables)
    if (state.collection_ids.contains(variable.collection) && !state.variable_ids.contains(variable.id))
      state.variable_ids.emplace(variable.id, next_session1());
  for (const doc::Collection& collection : d.variables.collections)
    for (const doc::Mode& mode : collection.modes) {
      auto [it, fresh] = state.mode_ids.try_emplace({collection.id, mode.id}, 0);
      if (fresh) it->second = state.session2_counter = next_after(state.session2_counter);
    }
}

bool fig_blob_unshared(const FigExportState& state, std::size_t size) {
  return state.blobs_full.set.load(std::memory_order_acquire) && !state.written_blob_sizes.contains(size);
}

std::optional<base::Sha256Digest> fig_blob_digest(std::span<const std::uint8_t> bytes) {
  // The digest of the length and of each megabyte's own digest, made side
  // by side: the largest outlines are made one after another on the walk,
  // which would otherwise wait for one pass over each. The same bytes give
  // the same digest however many threads made it.
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  const std::size_t chunks = std::max<std::size_t>(1, (bytes.size() + kChunk - 1) / kChunk);
  std::vector<std::byte> list(8 + chunks * sizeof(base::Sha256Digest));
  const std::uint64_t size = bytes.size();
  for (int i = 0; i < 8; ++i) list[static_cast<std::size_t>(i)] = static_cast<std::byte>(size >> (8 * i));
  std::atomic<bool> failed = false;
  auto one = [&](std::size_t k) {
    const std::size_t from = std::min(bytes.size(), k * kChunk);
    const std::size_t to = std::min(bytes.size(), from + kChunk);
    auto made = base::sha256(std::as_bytes(std::span<const std::uint8_t>(bytes.data() + from, to - from)));
    if (!made) {
      failed = true;
      return;
    }
    std::copy(made->begin(), made->end(), list.begin() + static_cast<std::ptrdiff_t>(8 + k * made->size()));
  };
  if (chunks == 1) one(0);
  else tbb::parallel_for(std::size_t{0}, chunks, one);
  if (failed) return std::nullopt;
  auto made = base::sha256(std::span<const std::byte>(list));
  if (!made) return std::nullopt;
  return *made;
}

namespace {

// Counts a new blob of `size` bytes against the store's limits; false, with
// a note when the bytes pass it, when it does not fit.
bool count_blob(FigExportState& state, std::size_t size) {
  state.blob_bytes += size;
  if (state.blob_bytes > state.max_blob_bytes) {
    note_loss(state, kFigBlobsTooLargeNote);
    // The total only grows: every new blob after this one is dropped too.
    if (state.blob_sink) state.blobs_full.set.store(true, std::memory_order_release);
    return false;
  }
  return state.blob_count <= kMaxLocalId;
}

// The digest of a blob's first kFigBlobStartBytes.
std::optional<base::Sha256Digest> start_digest(std::span<const std::uint8_t> bytes) {
  auto made = base::sha256(std::as_bytes(bytes.first(std::min(bytes.size(), kFigBlobStartBytes))));
  if (!made) return std::nullopt;
  return *made;
}

// A blob handed to the sink: found again by its digest, or handed over
// under the next index.
std::optional<std::uint32_t> sink_blob(FigExportState& state, std::span<const std::uint8_t> bytes,
                                       std::optional<base::Sha256Digest> digest) {
  // Past the limit, a blob no written one can equal is dropped as a new
  // one would be, without a pass over its bytes for the digest.
  if (fig_blob_unshared(state, bytes.size())) {
    count_blob(state, bytes.size());
    return std::nullopt;
  }
  // Identical bytes share one blob; two different blobs with one SHA-256
  // digest are not a case to plan for.
  if (!digest) digest = fig_blob_digest(bytes);
  if (digest)
    if (const auto it = state.blob_digests.find(*digest); it != state.blob_digests.end()) return it->second;
  if (!count_blob(state, bytes.size())) return std::nullopt;
  const std::uint32_t index = state.blob_count++;
  // A blob whose digest could not be made is written again each time.
  if (digest) state.blob_digests.emplace(*digest, index);
  state.written_blob_sizes.insert(bytes.size());
  if (bytes.size() >= kFigBlobStartBytes) {
    // A start whose digest could not be made matches any (see
    // fig_blob_start_unshared).
    if (const auto start = start_digest(bytes)) state.written_blob_starts.insert(*start);
    else state.any_blob_start = true;
  }
  state.blob_sink(bytes);
  return index;
}

}  // namespace

bool fig_blob_start_unshared(const FigExportState& state, std::span<const std::uint8_t> start) {
  if (!state.blobs_full.set.load(std::memory_order_acquire) || state.any_blob_start ||
      start.size() < kFigBlobStartBytes)
    return false;
  const auto digest = start_digest(start);
  return digest && !state.written_blob_starts.contains(*digest);
}

std::optional<std::uint32_t> fig_add_blob(FigExportState& state, FigBytes bytes,
                                          std::optional<base::Sha256Digest> digest) {
  if (state.blob_sink) return sink_blob(state, bytes, digest);
  if (const auto it = state.blob_store.find(bytes); it != state.blob_store.end()) return it->second;
  if (!count_blob(state, bytes.size())) return std::nullopt;
  const std::uint32_t index = state.blob_count++;
  const auto [it, fresh] = state.blob_store.emplace(std::move(bytes), index);
  state.blobs.push_back(&it->first);
  return index;
}

std::optional<std::uint32_t> fig_add_blob(FigExportState& state, std::span<const std::uint8_t> bytes,
                                          std::optional<base::Sha256Digest> digest) {
  if (state.blob_sink) return sink_blob(state, bytes, digest);
  return fig_add_blob(state, FigBytes(bytes.begin(), bytes.end()), digest);
}

}  // namespace sketvane::format
