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

// Appends `field` (fillGeometry or strokeGeometry) holding one Path whose
// outline is stored in the blob store. An empty path, or a blob the store
// refuses (it notes the loss), adds nothing.
void fig_path_geometry(FigExportState& state, std::string_view field, const geom::BezierPath& path,
                       bool odd_winding, FigObject& fields);

// The same with the commands blob already encoded (and its digest, when it
// was made beside it); empty adds nothing.
void fig_blob_geometry(FigExportState& state, std::string_view field, FigBytes commands, bool odd_winding,
                       FigObject& fields, std::optional<base::Sha256Digest> digest = std::nullopt);
void fig_blob_geometry(FigExportState& state, std::string_view field, const FigBlobBuffer& commands,
                       bool odd_winding, FigObject& fields, std::optional<base::Sha256Digest> digest = std::nullopt);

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
