#pragma once

// Outlines and vector networks as the .fig format stores them: binary
// blobs in the message's blob list, which records name by index.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/mapped_blocks.hpp"
#include "format/fig/export/fig_export_state.hpp"
#include "format/fig/fig_value.hpp"
#include "geom/bezier_path.hpp"
#include "pathops/stroke_outline.hpp"
#include "pathops/variable_stroke.hpp"

namespace sketvane::format {

// The path's commands blob: per element a command byte (0 close, 1 move,
// 2 line, 3 quadratic, 4 cubic) and its points as little-endian 32-bit
// floats through the float rule; no header or terminator.
FigBytes encode_commands_blob(const geom::BezierPath& path);

// The commands blob of an outline handed over ring by ring: the bytes that
// encode_commands_blob gives for the same outline as path elements, without
// the elements (several times the bytes) ever being held.
class CommandsBlobWriter final : public pathops::OutlineSink {
 public:
  // Thrown out of the stroker when the outline is given up.
  struct GivenUp {};

  CommandsBlobWriter() = default;
  // Gives the outline up, throwing GivenUp, as soon as its start is
  // written, when the blobs `state` hands over have passed their limit and
  // none written starts so: the outline could only be dropped.
  explicit CommandsBlobWriter(const FigExportState& state) : state_(&state) {}

  void ring_part(std::span<const geom::Point> points, bool last) override;
  void path(const geom::BezierPath& piece) override;
  // The blob as written, its buffer handed over rather than copied.
  FigBlobBuffer take() &&;
  // The bytes written so far.
  std::span<const std::uint8_t> written() const { return bytes_; }

 private:
  void room(std::size_t more);
  void check_start();
  // A large outline's blob grows to megabytes by steps, each step's buffer
  // given back to the system as the next takes its place. Its room past
  // the bytes written is never touched, so it takes no memory.
  FigBlobBuffer bytes_;
  // A ring has begun (its move written) and is not closed yet.
  bool open_ = false;
  const FigExportState* state_ = nullptr;
  bool start_checked_ = false;
};

// An outline handed over in parts (see pathops::plain_stroke_parts_to),
// each part one commands blob.
class CommandsBlobParts final : public pathops::OutlinePartsSink {
 public:
  CommandsBlobParts() = default;
  // Drops a part as soon as its start is written when the blobs `state`
  // hands over have passed their limit and none written starts so, as
  // CommandsBlobWriter(state) gives an outline up: the part could only be
  // dropped, while the other parts may be blobs written already. A dropped
  // part is taken as an empty blob.
  explicit CommandsBlobParts(const FigExportState& state) : state_(&state) {}

  void ring_part(std::span<const geom::Point> points, bool last) override;
  void path(const geom::BezierPath& piece) override;
  void end_part() override;
  std::vector<FigBlobBuffer> take() &&;

 private:
  void check_start();
  const FigExportState* state_ = nullptr;
  CommandsBlobWriter part_;
  bool start_checked_ = false;
  bool dropped_ = false;
  std::vector<FigBlobBuffer> parts_;
};

// Appends `field` (fillGeometry or strokeGeometry) holding the Paths whose
// outline is stored in the blob store: one Path, or, when the outline holds
// more commands than a reader takes from one blob (kFigBlobCommandLimit),
// one per group of its subpaths that no other subpath's bounds meet, packed
// into blobs of at most so many commands. A group no gap cuts that is still
// more than a blob holds is left out with a note, as is an outline of more
// commands than a reader takes from a file. An empty path, or a blob the
// store refuses (it notes the loss), adds nothing.
void fig_path_geometry(FigExportState& state, std::string_view field, const geom::BezierPath& path,
                       bool odd_winding, FigObject& fields);

// The same with the commands blob already encoded (and its digest, when it
// was made beside it); empty adds nothing.
void fig_blob_geometry(FigExportState& state, std::string_view field, FigBytes commands, bool odd_winding,
                       FigObject& fields, std::optional<base::Sha256Digest> digest = std::nullopt);
// The same of an outline already in parts, a Path for each (a part is cut
// again as above when it holds more than a blob does); an empty part is
// one dropped past the blobs' limit, and is noted so.
void fig_blob_geometry(FigExportState& state, std::string_view field, std::span<const FigMadeBlob> parts,
                       bool odd_winding, FigObject& fields);

// A vector network already in the format's terms: coordinates clamped,
// style ids given, windings as the format's bit (1 non-zero, 0 even-odd).
struct FigVectorNetwork {
  struct Vertex {
    double x = 0, y = 0;
    std::uint32_t style_id = 0;
  };
  struct Segment {
    std::uint64_t start = 0, end = 0;
    geom::Point tangent_start, tangent_end;
  };
  struct Region {
    std::uint32_t style_id = 0;
    std::uint32_t winding_bit = 0;
    std::vector<std::vector<std::uint64_t>> loops;
  };
  std::vector<Vertex> vertices;
  std::vector<Segment> segments;
  std::vector<Region> regions;
};

// The network's blob: three counts, 12 bytes per vertex, 28 per segment,
// then each region with its loops; all little-endian, counts and indexes
// as their low 32 bits.
FigBytes encode_vector_network_blob(const FigVectorNetwork& network);

}  // namespace sketvane::format
