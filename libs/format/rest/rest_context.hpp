#pragma once

// The state that every reader of one REST API file import shares: the
// document being built, the counted list of what was skipped, the caller's
// image source and the working maps the later passes read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "geom/svg_path.hpp"
#include "geom/transform.hpp"

namespace sketvane::format {

class RestChildRuns;

// Distinct warning texts in first-seen order, each with how often it was
// met. New texts past the limit are dropped; repeats of held ones are still
// counted, so a broken file cannot grow the list without bound.
class ImportWarnings {
 public:
  static constexpr std::size_t kLimit = 200;

  ImportWarnings() = default;
  // Warnings that hold at most `limit` distinct texts.
  explicit ImportWarnings(std::size_t limit) : limit_(limit) {}

  // Counts the text once more, or holds it with the count 1.
  void bump(std::string_view text) { bump(text, 1); }
  // The same `times` times over.
  void bump(std::string_view text, std::uint64_t times);
  // Bumps `into` with each held text, as often as it was met here, in the
  // order the texts were first met: the same as bumping `into` with every
  // sighting made here, as long as no text was dropped here.
  void add_to(ImportWarnings& into) const;
  // Whether the list holds as many texts as it may, so that a new text may
  // have been dropped.
  bool full() const { return entries_.size() >= limit_; }
  // The texts, each seen n >= 2 times followed by " (×n)".
  std::vector<std::string> texts() const;
  // How often the text was met; 0 when it is not held.
  std::uint64_t count(std::string_view text) const;
  std::size_t size() const { return entries_.size(); }

 private:
  std::size_t limit_ = kLimit;
  std::vector<std::pair<std::string, std::uint64_t>> entries_;
  std::unordered_map<std::string, std::size_t> index_;
};

// Import notes are the same record under the layer mappers' name.
using ImportNotes = ImportWarnings;

// Adds one sighting of the text to the warnings.
inline void bump_name_use(ImportWarnings& warnings, std::string_view text) { warnings.bump(text); }

// Where the images that image fills name come from: the encoded bytes of
// the image a reference text names, or none.
struct RestImageSource {
  std::function<std::optional<std::vector<std::uint8_t>>(std::string_view reference)> image_bytes;
};

// How much vector geometry one layer's "fillGeometry" or "strokeGeometry"
// may give: the text of one path, and the path elements of all its paths.
// A REST API file is held to these; a .fig file, whose paths its reader
// makes from blobs it has already bounded for the whole file, may give
// more, as the stroke outline of a large layer does.
struct RestGeometryLimits {
  std::size_t path_text = 4'194'304;
  std::size_t elements = 200'000;
};

// Where the paths come from of "fillGeometry" and "strokeGeometry" entries
// without "path" text: a reader that has the geometry at hand gives it over
// as it is rather than written out as text and read back. The path of such
// an entry, or why it does not read; none when the entry names no path (a
// REST API file's entries always have text).
using RestGivenPath = std::optional<std::expected<geom::BezierPath, geom::SvgPathError>>;
struct RestPathSource {
  std::function<RestGivenPath(const base::json::Value& entry)> path;
};

// Where the paints come from of "fills" and "strokes" entries that name a
// paint ("paintIndex") instead of spelling it out: a reader that has made
// the paint already, from its own form, gives it over as it is rather than
// written out as JSON and read back. The paint an entry names, or none. A
// REST API file's entries always spell their paints out, and its import
// has no source, so such an entry is no paint there.
struct RestPaintSource {
  std::function<std::optional<doc::Paint>(const base::json::Value& entry)> paint;
};

// The same for a layer's "relativeTransform" that names a transform
// ("transformIndex") instead of giving its rows.
struct RestTransformSource {
  std::function<std::optional<geom::Transform>(const base::json::Value& entry)> transform;
};

// REST node id -> layer id, the first layer with an id keeping the entry.
// The ids are held in shards by their hash, so that the maps of runs of
// layers built side by side are joined shard by shard side by side.
class RestLayerIds {
 public:
  static constexpr std::size_t kShards = 16;

  RestLayerIds() = default;
  RestLayerIds(std::initializer_list<std::pair<std::string, doc::NodeId>> entries) {
    for (const auto& [rest_id, id] : entries) emplace(rest_id, id);
  }

  // Holds the id unless the REST id is held already.
  void emplace(std::string_view rest_id, doc::NodeId id) {
    const std::size_t hash = Hash{}(rest_id);
    shards_[shard_of(hash)].try_emplace(std::string(rest_id), id);
  }
  std::optional<doc::NodeId> find(std::string_view rest_id) const {
    const std::size_t hash = Hash{}(rest_id);
    const auto& shard = shards_[shard_of(hash)];
    const auto found = shard.find(rest_id);
    if (found == shard.end()) return std::nullopt;
    return found->second;
  }
  std::size_t size() const;
  // f(rest_id, id) for each entry of one shard, in no set order.
  template <class F>
  void for_each_in_shard(std::size_t shard, F&& f) const {
    for (const auto& [rest_id, id] : shards_[shard]) f(std::string_view(rest_id), id);
  }
  // Adds `shift` to every layer id.
  void shift_ids(doc::NodeId shift);
  // Moves over the entries of one shard of `later` whose REST ids this one
  // does not hold, as emplacing them in turn would.
  void take_shard(std::size_t shard, RestLayerIds& later);
  void reserve_shard(std::size_t shard, std::size_t entries) { shards_[shard].reserve(entries); }
  std::size_t shard_size(std::size_t shard) const { return shards_[shard].size(); }

 private:
  struct Hash {
    using is_transparent = void;
    // Not noexcept, so that the maps keep each entry's hash.
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  static std::size_t shard_of(std::size_t hash) { return (hash >> 32) % kShards; }
  using Shard = std::unordered_map<std::string, doc::NodeId, Hash, std::equal_to<>>;
  std::array<Shard, kShards> shards_;
};

// One import's context, created empty and dropped when the mapping ends.
// Views of the JSON (the queued layers, the lookup maps) stay valid while
// the mapped value lives, which outlives the context.
struct RestImportContext {
  doc::Document document;
  ImportWarnings warnings;
  RestImageSource image_source;
  RestGeometryLimits geometry;
  RestPathSource path_source;
  RestPaintSource paint_source;
  RestTransformSource transform_source;

  // Image reference -> image key, so each reference is resolved once.
  std::map<std::string, std::string, std::less<>> image_keys;
  // References that stayed unresolved.
  std::uint64_t missing_images = 0;
  // While pages are built side by side, a reference not in `image_keys`
  // is not resolved on the spot: the image source may answer in the order
  // it is asked (a budget of bytes), which must be the order of a build of
  // one page after another. The reference is listed here, in the order it
  // was first met, and the paint takes a stand-in key (deferred_image_key)
  // that the build puts right once the references are resolved in order.
  bool defer_images = false;
  std::vector<std::string> deferred_images;
  // How many paints took a stand-in key, and the layers they went into, by
  // ascending id.
  std::uint64_t deferred_image_uses = 0;
  std::vector<doc::NodeId> layers_with_deferred_images;

  std::uint64_t layer_count = 0;
  RestLayerIds layer_ids;
  // Layers waiting for the components pass.
  std::vector<std::pair<doc::NodeId, const base::json::Value*>> instance_queue;
  // Layers with interactions, waiting for every layer to exist.
  std::vector<std::pair<doc::NodeId, const base::json::Value*>> pending_interactions;
  // Pages' starting points: page, flow name, starting layer's REST id.
  struct PendingFlow {
    std::string name;
    doc::NodeId page = 0;
    std::string node_ref;
  };
  std::vector<PendingFlow> pending_flows;
  // REST id -> layer object of layers that carry overlay settings.
  std::map<std::string, const base::json::Value*, std::less<>> overlay_ids;

  // The roots' "components", "componentSets" and "styles" entries by key.
  std::map<std::string, const base::json::Value*, std::less<>> components;
  std::map<std::string, const base::json::Value*, std::less<>> component_sets;
  std::map<std::string, const base::json::Value*, std::less<>> style_meta;

  // Filled only by the variables reader: each variable's type, and each
  // collection's mode ids with the default first. The later readers check
  // bindings, modes and variable actions against them.
  std::map<std::string, doc::VariableType, std::less<>> variable_types;
  std::map<std::string, std::vector<std::string>, std::less<>> collection_modes;

  // Instance-swap defaults waiting for every component to exist: property
  // name, the component or component set defining it, the default's REST id.
  struct SwapDefault {
    std::string name;
    doc::NodeId holder = 0;
    std::string default_ref;
  };
  std::vector<SwapDefault> swap_defaults;
  // Ids of the document's styles, kept with its style list while the
  // layers are mapped, so each layer's links are looked up at once.
  std::set<std::string, std::less<>> style_ids;
  // Property definitions of component sets, handed to their variants later.
  std::map<doc::NodeId, std::map<std::string, doc::PropDef, std::less<>>> component_set_props;

  // For a step of a build of pages side by side: the whole import, which
  // nothing writes while its pages are built, whose lookups the step reads
  // rather than copies of them (components, component sets, style entries,
  // variables and collections; the styles and images it holds then, which
  // the step's own lists add to).
  const RestImportContext* whole = nullptr;
  const RestImportContext& lookups() const { return whole ? *whole : *this; }
  // For such a step: where the children of its large layers are built
  // apart, beside it; none when every layer's children are built in turn.
  RestChildRuns* child_runs = nullptr;
};

}  // namespace sketvane::format
