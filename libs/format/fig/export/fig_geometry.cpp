#include "format/fig/export/fig_geometry.hpp"

#include <algorithm>
#include <bit>
#include <type_traits>
#include <variant>

#include "format/fig/map/fig_blobs.hpp"

namespace sketvane::format {

namespace {

template <class Bytes>
void put_u32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

template <class Bytes>
void put_f32(Bytes& out, float v) { put_u32(out, std::bit_cast<std::uint32_t>(v)); }

template <class Bytes>
void put_point(Bytes& out, geom::Point p) {
  put_f32(out, fig_float(p.x));
  put_f32(out, fig_float(p.y));
}

}  // namespace

namespace {

// The bytes of one element.
std::size_t command_size(const geom::PathEl& el) {
  return std::visit(
      [](const auto& e) -> std::size_t {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, geom::ClosePath>) return 1;
        else if constexpr (std::is_same_v<E, geom::MoveTo> || std::is_same_v<E, geom::LineTo>) return 9;
        else if constexpr (std::is_same_v<E, geom::QuadTo>) return 17;
        else return 25;
      },
      el);
}

template <class Bytes>
void put_commands(Bytes& out, const geom::BezierPath& path) {
  for (const geom::PathEl& el : path.elements) {
    std::visit(
        [&](const auto& e) {
          using E = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<E, geom::ClosePath>) {
            out.push_back(0);
          } else if constexpr (std::is_same_v<E, geom::MoveTo>) {
            out.push_back(1);
            put_point(out, e.p);
          } else if constexpr (std::is_same_v<E, geom::LineTo>) {
            out.push_back(2);
            put_point(out, e.p);
          } else if constexpr (std::is_same_v<E, geom::QuadTo>) {
            out.push_back(3);
            put_point(out, e.c);
            put_point(out, e.p);
          } else {
            out.push_back(4);
            put_point(out, e.c1);
            put_point(out, e.c2);
            put_point(out, e.p);
          }
        },
        el);
  }
}

}  // namespace

FigBytes encode_commands_blob(const geom::BezierPath& path) {
  // The exact size: the blob store keeps these bytes to the end of the
  // export, and outlines are mostly lines, a third of the largest element.
  std::size_t size = 0;
  for (const geom::PathEl& el : path.elements) size += command_size(el);
  FigBytes out;
  out.reserve(size);
  put_commands(out, path);
  return out;
}

void CommandsBlobWriter::room(std::size_t more) {
  // A closed outline comes as two rings of about the same size and an
  // open one as one ring in two such parts: growing by half again at
  // least, the first's room is exact and the second's about so. Past the
  // mapped size, where the system hands in only the pages written and each
  // step of growth copies the bytes into pages new to them, a part takes
  // room for twice as much again beside it, which the next part mostly
  // fits in, and the room grows fourfold at least.
  const std::size_t needed = bytes_.size() + more;
  if (needed <= bytes_.capacity()) return;
  const std::size_t capacity = bytes_.capacity();
  if (needed < base::kMappedBlockBytes)
    bytes_.reserve(std::max(needed, capacity + capacity / 2));
  else
    bytes_.reserve(std::max(needed + 2 * more, 4 * capacity));
}

FigBlobBuffer CommandsBlobWriter::take() && { return std::move(bytes_); }

void CommandsBlobWriter::ring_part(std::span<const geom::Point> points, bool last) {
  // A polygon: a move, a line to each further point, a close. Written in
  // place, half a million points at a time: byte by byte, the writing took
  // a third of a large outline's time.
  const bool close = last && (open_ || !points.empty());
  const std::size_t size = 9 * points.size() + (close ? 1 : 0);
  if (size == 0) return;
  room(size);
  const std::size_t at = bytes_.size();
  bytes_.resize(at + size);
  std::uint8_t* out = bytes_.data() + at;
  auto put = [&](float v) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) *out++ = static_cast<std::uint8_t>(bits >> (8 * i));
  };
  for (const geom::Point p : points) {
    *out++ = open_ ? 2 : 1;
    put(fig_float(p.x));
    put(fig_float(p.y));
    open_ = true;
  }
  if (close) *out = 0;
  if (last) open_ = false;
  check_start();
}

void CommandsBlobWriter::check_start() {
  // Once the blobs are past their limit nothing more is written, so the
  // start needs to be looked at only once then.
  if (!state_ || start_checked_ || bytes_.size() < kFigBlobStartBytes ||
      !state_->blobs_full.set.load(std::memory_order_acquire))
    return;
  start_checked_ = true;
  if (fig_blob_start_unshared(*state_, std::span<const std::uint8_t>(bytes_).first(kFigBlobStartBytes)))
    throw GivenUp{};
}

void CommandsBlobWriter::path(const geom::BezierPath& piece) {
  std::size_t size = 0;
  for (const geom::PathEl& el : piece.elements) size += command_size(el);
  room(size);
  put_commands(bytes_, piece);
  check_start();
}

void fig_path_geometry(FigExportState& state, std::string_view field, const geom::BezierPath& path,
                       bool odd_winding, FigObject& fields) {
  if (path.empty()) return;
  fig_blob_geometry(state, field, encode_commands_blob(path), odd_winding, fields);
}

namespace {

template <class Bytes>
void blob_geometry(FigExportState& state, std::string_view field, Bytes&& commands, bool odd_winding,
                   FigObject& fields, std::optional<base::Sha256Digest> digest) {
  if (commands.empty()) return;
  // A reader takes at most kFigPathCommandBudget commands from one file: a
  // path of more (a blob holds a byte a command at least) would not come
  // back from it.
  if (commands.size() > kFigPathCommandBudget && !commands_blob_count(commands, kFigPathCommandBudget)) {
    note_loss(state, kFigBlobsTooLargeNote);
    return;
  }
  const std::optional<std::uint32_t> blob = fig_add_blob(state, std::forward<Bytes>(commands), digest);
  if (!blob) return;
  FigValue geometry = FigValue::object();
  geometry.add("windingRule", FigValue::enumeration(odd_winding ? "ODD" : "NONZERO"));
  geometry.add("commandsBlob", FigValue::unsigned_integer(*blob));
  geometry.add("styleID", FigValue::unsigned_integer(0));
  fields.push_back(FigEntry{field, FigValue::array({std::move(geometry)})});
}

}  // namespace

void fig_blob_geometry(FigExportState& state, std::string_view field, FigBytes commands, bool odd_winding,
                       FigObject& fields, std::optional<base::Sha256Digest> digest) {
  blob_geometry(state, field, std::move(commands), odd_winding, fields, digest);
}

void fig_blob_geometry(FigExportState& state, std::string_view field, const FigBlobBuffer& commands,
                       bool odd_winding, FigObject& fields, std::optional<base::Sha256Digest> digest) {
  blob_geometry(state, field, std::span<const std::uint8_t>(commands), odd_winding, fields, digest);
}

FigBytes encode_vector_network_blob(const FigVectorNetwork& network) {
  auto low = [](std::uint64_t v) { return static_cast<std::uint32_t>(v); };
  auto f32 = [](double v) { return static_cast<float>(v); };
  FigBytes out;
  std::size_t size = 12 + network.vertices.size() * 12 + network.segments.size() * 28;
  for (const auto& r : network.regions) {
    size += 8;
    for (const auto& loop : r.loops) size += 4 + 4 * loop.size();
  }
  out.reserve(size);
  put_u32(out, low(network.vertices.size()));
  put_u32(out, low(network.segments.size()));
  put_u32(out, low(network.regions.size()));
  for (const auto& v : network.vertices) {
    put_u32(out, v.style_id);
    put_f32(out, f32(v.x));
    put_f32(out, f32(v.y));
  }
  for (const auto& s : network.segments) {
    put_u32(out, 0);
    put_u32(out, low(s.start));
    put_f32(out, f32(s.tangent_start.x));
    put_f32(out, f32(s.tangent_start.y));
    put_u32(out, low(s.end));
    put_f32(out, f32(s.tangent_end.x));
    put_f32(out, f32(s.tangent_end.y));
  }
  for (const auto& r : network.regions) {
    put_u32(out, r.style_id * 2 + r.winding_bit);
    put_u32(out, low(r.loops.size()));
    for (const auto& loop : r.loops) {
      put_u32(out, low(loop.size()));
      for (std::uint64_t segment : loop) put_u32(out, low(segment));
    }
  }
  return out;
}

}  // namespace sketvane::format
