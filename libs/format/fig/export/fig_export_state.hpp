#pragma once

// One .fig export's working state: the identifiers every record is known
// by, the cross-references that records written early need from records
// written later, the blob store of binary geometry, and the loss notes.
// Filled by the numbering pass before any record is written; from then on
// the identifier tables are only read.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/hash.hpp"
#include "base/mapped_blocks.hpp"
#include "doc/paint/color.hpp"
#include "doc/prototype/prototype.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/node_id.hpp"
#include "format/fig/fig_value.hpp"
#include "geom/bezier_path.hpp"

namespace sketvane::format {

// A blob made on another thread and handed over whole: its megabytes come
// from blocks of their own, which go back to the system as the blob goes.
using FigBlobBuffer = std::vector<std::uint8_t, base::MappedBlockAllocator<std::uint8_t>>;

// A commands blob made ahead of the walk, with its digest when the export
// hands blobs over as made.
struct FigMadeBlob {
  FigBlobBuffer bytes;
  std::optional<base::Sha256Digest> digest;
};

// A .fig GUID: session 0 for the DOCUMENT record, 1 for pages, layers, the
// internal canvas, styles, collections and variables, 2 for variable
// modes, property definitions and grid tracks.
struct FigGuid {
  std::uint32_t session_id = 0;
  std::uint32_t local_id = 0;
  friend auto operator<=>(const FigGuid&, const FigGuid&) = default;
};

// The GUID struct value, sessionID then localID.
FigValue fig_guid(FigGuid guid);

// Four base-94 digits of n, most significant first, each as the byte
// digit + 33 ("!!!!" for 0); indexes past 94^4 wrap.
std::string fig_position_string(std::uint64_t n);

// What the first openOverlay action that opens a frame asks for.
struct FigOverlaySetting {
  std::optional<doc::Color> background;
  bool close_on_outside = true;
  doc::OverlayPosition position = doc::OverlayPosition::Center;
  friend bool operator==(const FigOverlaySetting&, const FigOverlaySetting&) = default;
};

// The flow that starts at a frame: its index in its page's flow list.
struct FigFlowStart {
  std::size_t index = 0;
  std::string name;
  friend bool operator==(const FigFlowStart&, const FigFlowStart&) = default;
};

inline constexpr std::size_t kFigMaxLayers = 200'000;
inline constexpr std::uint64_t kFigMaxBlobBytes = 268'435'456;

inline constexpr std::string_view kFigTooManyLayersNote =
    "the document has more layers than a .fig file is read with; the rest were left out";
inline constexpr std::string_view kFigOverlaySettingsNote =
    "overlays opened with different settings keep the first one's";
inline constexpr std::string_view kFigBlobsTooLargeNote = "vector data too large for the format was left out";
inline constexpr std::string_view kFigFlowDescriptionNote = "flow descriptions were left out";
inline constexpr std::string_view kFigFlowStartNote =
    "flows that don't start at a top-level layer of their own were left out";

struct FigExportState {
  explicit FigExportState(const doc::Document& document) : document(document) {}

  // The records, in the order written, unless `record_sink` takes them.
  std::vector<FigValue> node_changes;
  // When set, takes each record as soon as it is made: the records of a
  // large document, kept together as values, weigh several times the
  // document, while one at a time they can be encoded and dropped.
  std::function<void(FigValue)> record_sink;
  // Each text once, in order of first occurrence.
  std::vector<std::string> notes;
  const doc::Document& document;

  // Numbered layers (pages included), in pre-order from localID 1.
  std::map<doc::NodeId, std::uint32_t> layer_ids;
  // Instances of a component in the document that are written as frames,
  // with their own layers, because the component had no number when they
  // were met.
  std::set<doc::NodeId> instances_as_frames;
  // Blob bytes -> index; `blobs` lists the same bytes in index order.
  std::map<FigBytes, std::uint32_t> blob_store;
  std::vector<const FigBytes*> blobs;
  std::uint64_t blob_bytes = 0;
  // When set, each new blob is handed over as it is made and only its
  // digest is kept to find it again: a large document's geometry runs to
  // most of a gigabyte, many times the document, and held to the end of
  // the export it was nearly all of the export's memory.
  std::function<void(std::span<const std::uint8_t>)> blob_sink;
  // Looked up for every blob: hashed by the digest's first bytes, which
  // are as good as any hash, rather than ordered by comparing digests.
  struct DigestHash {
    std::size_t operator()(const base::Sha256Digest& d) const noexcept {
      std::uint64_t v = 0;
      for (std::size_t i = 0; i < 8; ++i) v |= std::uint64_t{std::to_integer<std::uint8_t>(d[i])} << (8 * i);
      return static_cast<std::size_t>(v);
    }
  };
  std::unordered_map<base::Sha256Digest, std::uint32_t, DigestHash> blob_digests;
  // Set once the blobs handed over pass max_blob_bytes, and the sizes of
  // those written until then. From then on a blob is written only when it
  // is one written already, so a blob of another size is dropped without
  // its digest (see fig_blob_unshared). Read by the threads that make
  // outlines ahead of the walk: the sizes do not change once it is set.
  struct Flag {
    std::atomic<bool> set = false;
    Flag() = default;
    // A state is copied or moved only before its export starts threads.
    Flag(const Flag& other) : set(other.set.load()) {}
    Flag& operator=(const Flag& other) {
      set.store(other.set.load());
      return *this;
    }
  } blobs_full;
  std::unordered_set<std::size_t> written_blob_sizes;
  // The digests of the first kFigBlobStartBytes of the blobs written that
  // have as many, and whether one of them had no digest: an outline made
  // past the limit whose start is none of them is given up as soon as its
  // start is written (see fig_blob_start_unshared).
  std::unordered_set<base::Sha256Digest, DigestHash> written_blob_starts;
  bool any_blob_start = false;
  std::uint32_t blob_count = 0;
  // Stroke outlines made ahead of the walk: the layers that need the
  // stroker in the order the walk meets them, each one's place in that
  // list, how far the outlines are made, and those not yet written (the
  // encoded commands blobs, none when there is nothing to write).
  struct StrokeAhead {
    std::vector<const doc::Node*> order;
    std::unordered_map<doc::NodeId, std::size_t> position;
    std::size_t next = 0;
    struct Made {
      // One blob, or several when the outline is more than a blob holds.
      // A part left empty was dropped once its start was written, as only a
      // blob written already could still be written and none starts so: its
      // bytes are dropped as they would have been (see
      // fig_blob_start_unshared).
      std::vector<FigMadeBlob> parts;
    };
    std::unordered_map<doc::NodeId, Made> blobs;
    // Layers whose outlines are large enough to be made on threads of
    // their own ahead of the walk (or by the walk when it gets there
    // first) rather than in a window side by side, not yet taken; and
    // which places of `order` they hold.
    std::unordered_set<doc::NodeId> later;
    std::vector<bool> large;
    class LargeOutlines;
    std::shared_ptr<LargeOutlines> large_outlines;
  } stroke_ahead;
  // (property name, type name) -> localID in session 2.
  std::map<std::pair<std::string, std::string>, std::uint32_t> prop_def_ids;
  std::map<doc::NodeId, FigOverlaySetting> overlay_settings;
  std::map<doc::NodeId, FigFlowStart> flow_starts;
  std::map<std::string, std::uint32_t, std::less<>> style_ids;
  std::map<std::string, std::uint32_t, std::less<>> collection_ids;
  std::map<std::string, std::uint32_t, std::less<>> variable_ids;
  // (collection id, mode id) -> localID in session 2.
  std::map<std::pair<std::string, std::string>, std::uint32_t> mode_ids;
  // The column and row track ids given to a grid, by the layer that ends
  // its definition chain, so that copies of one grid share them.
  std::map<doc::NodeId, std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>>> grid_tracks;
  // Image key -> the image's hash text, or none when the image is missing
  // or too large; each key is looked up once per export.
  std::map<std::string, std::optional<std::string>, std::less<>> image_hashes;
  // (hash text, the image's bytes) in order of first use, each hash once:
  // the archive's "images/" entries.
  std::vector<std::pair<std::string, std::shared_ptr<const std::vector<std::uint8_t>>>> images;
  // The hashes that `images` holds.
  std::set<std::string, std::less<>> image_hashes_stored;
  // The session 1 localID kept for the internal canvas.
  std::uint32_t internal_canvas_id = 0;
  // The last localID handed out in session 1 past the layers, and in
  // session 2.
  std::uint32_t session1_counter = 0;
  std::uint32_t session2_counter = 0;

  // Limits, parameters so that tests reach them cheaply.
  std::size_t max_layers = kFigMaxLayers;
  std::uint64_t max_blob_bytes = kFigMaxBlobBytes;
};

// The one way a writer hands over a finished record: to the sink when there
// is one, else onto node_changes.
void fig_add_record(FigExportState& state, FigValue record);

// The one way a writer reports a loss: each text once, in order.
void note_loss(FigExportState& state, std::string_view text);

// A layer's or page's name as a .fig file holds it and the .fig reader keeps
// it whole: without NUL characters (the format ends a text at one) and at
// most kRestNameLimit characters, the most the reader keeps; each kind of
// loss noted once.
std::string fig_name(FigExportState& state, std::string_view name);

// Gives every layer, style, collection, variable, mode and property
// definition its GUID, and gathers flow starts and overlay settings.
// Writes no record.
void number_fig_records(FigExportState& state);

// The index of the bytes in the blob store (shared when already there);
// none once the store's bytes pass its limit, with a note.
std::optional<std::uint32_t> fig_add_blob(FigExportState& state, FigBytes bytes,
                                          std::optional<base::Sha256Digest> digest = std::nullopt);
// The same of bytes held elsewhere: a sink reads them where they are, the
// store keeps a copy.
std::optional<std::uint32_t> fig_add_blob(FigExportState& state, std::span<const std::uint8_t> bytes,
                                          std::optional<base::Sha256Digest> digest = std::nullopt);

// Whether a blob of `size` bytes handed over now can only be dropped: the
// blobs have passed their limit and none written has that size. Its digest
// is then of no use. Safe on any thread.
bool fig_blob_unshared(const FigExportState& state, std::size_t size);

// How much of a blob's start tells it from the blobs written.
inline constexpr std::size_t kFigBlobStartBytes = 4096;

// Whether a blob that starts with `start` (at least kFigBlobStartBytes of
// it) can only be dropped when handed over now: the blobs have passed their
// limit and none written starts so. Safe on any thread.
bool fig_blob_start_unshared(const FigExportState& state, std::span<const std::uint8_t> start);

// The digest by which a blob handed over as made is found again; none when
// the digest library fails (the blob is then written again each time).
std::optional<base::Sha256Digest> fig_blob_digest(std::span<const std::uint8_t> bytes);

}  // namespace sketvane::format
