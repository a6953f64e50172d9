#include "format/fig/export/fig_geometry.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <optional>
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

void CommandsBlobParts::ring_part(std::span<const geom::Point> points, bool last) {
  if (dropped_) return;
  part_.ring_part(points, last);
  check_start();
}

void CommandsBlobParts::path(const geom::BezierPath& piece) {
  if (dropped_) return;
  part_.path(piece);
  check_start();
}

void CommandsBlobParts::check_start() {
  if (!state_ || start_checked_ || part_.written().size() < kFigBlobStartBytes ||
      !state_->blobs_full.set.load(std::memory_order_acquire))
    return;
  start_checked_ = true;
  if (!fig_blob_start_unshared(*state_, part_.written().first(kFigBlobStartBytes))) return;
  dropped_ = true;
  part_ = CommandsBlobWriter();
}

void CommandsBlobParts::end_part() {
  parts_.push_back(dropped_ ? FigBlobBuffer{} : std::move(part_).take());
  part_ = CommandsBlobWriter();
  start_checked_ = dropped_ = false;
}

std::vector<FigBlobBuffer> CommandsBlobParts::take() && {
  if (dropped_ || !part_.written().empty()) end_part();
  return std::move(parts_);
}

void fig_path_geometry(FigExportState& state, std::string_view field, const geom::BezierPath& path,
                       bool odd_winding, FigObject& fields) {
  if (path.empty()) return;
  fig_blob_geometry(state, field, encode_commands_blob(path), odd_winding, fields);
}

namespace {

// The points that follow each command byte.
constexpr std::array<std::size_t, 5> kCommandPoints{0, 1, 1, 2, 3};

// One subpath of a commands blob: its bytes, from its move to the next
// move, its commands and the bounds of all its points.
struct Subpath {
  std::size_t begin = 0, end = 0;
  std::uint64_t commands = 0;
  // x0, y0, x1, y1.
  std::array<float, 4> box{};
};

// The subpaths of a blob that reads (commands_blob_count gave its count).
std::vector<Subpath> blob_subpaths(std::span<const std::uint8_t> bytes) {
  std::vector<Subpath> out;
  const auto f32 = [&](std::size_t at) {
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 4; ++i) bits |= std::uint32_t{bytes[at + i]} << (8 * i);
    return std::bit_cast<float>(bits);
  };
  constexpr float kInf = std::numeric_limits<float>::infinity();
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::uint8_t op = bytes[pos];
    if (op == 1 || out.empty()) out.push_back({pos, pos, 0, {kInf, kInf, -kInf, -kInf}});
    Subpath& sub = out.back();
    for (std::size_t k = 0; k < kCommandPoints[op]; ++k) {
      const float x = f32(pos + 1 + 8 * k), y = f32(pos + 5 + 8 * k);
      sub.box = {std::min(sub.box[0], x), std::min(sub.box[1], y), std::max(sub.box[2], x), std::max(sub.box[3], y)};
    }
    pos += 1 + 8 * kCommandPoints[op];
    sub.end = pos;
    ++sub.commands;
  }
  return out;
}

std::uint64_t commands_of(const std::vector<Subpath>& subs, std::span<const std::size_t> group) {
  std::uint64_t out = 0;
  for (std::size_t i : group) out += subs[i].commands;
  return out;
}

// The subpaths in groups that can be drawn each on its own: a group of more
// than `most` commands is cut in two along a line that no subpath's bounds
// cross (the cut nearest its middle, by commands), as long as there is one.
// Subpaths on either side of such a line cover no point in common, so how
// one winds, or whether it cuts a hole, cannot change what the other
// draws, under either winding rule; subpaths whose bounds meet stay
// together, a hole with the outline around it.
std::vector<std::vector<std::size_t>> independent_groups(const std::vector<Subpath>& subs, std::uint64_t most) {
  std::vector<std::vector<std::size_t>> out;
  std::vector<std::size_t> all(subs.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  std::vector<std::vector<std::size_t>> work{std::move(all)};
  while (!work.empty()) {
    std::vector<std::size_t> group = std::move(work.back());
    work.pop_back();
    const std::uint64_t commands = commands_of(subs, group);
    if (commands <= most || group.size() < 2) {
      out.push_back(std::move(group));
      continue;
    }
    // The best cut: its axis and how many of the group sorted on it lie
    // before it.
    std::optional<std::pair<std::size_t, std::size_t>> best;
    std::uint64_t best_off = 0;
    for (std::size_t axis = 0; axis < 2; ++axis) {
      std::vector<std::size_t> sorted = group;
      std::sort(sorted.begin(), sorted.end(),
                [&](std::size_t a, std::size_t b) { return subs[a].box[axis] < subs[b].box[axis]; });
      float reach = -std::numeric_limits<float>::infinity();
      std::uint64_t before = 0;
      for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
        reach = std::max(reach, subs[sorted[i]].box[axis + 2]);
        before += subs[sorted[i]].commands;
        if (!(reach < subs[sorted[i + 1]].box[axis])) continue;
        const std::uint64_t off = before > commands / 2 ? before - commands / 2 : commands / 2 - before;
        if (!best || off < best_off) best = std::pair{axis, i + 1}, best_off = off;
      }
    }
    if (!best) {
      out.push_back(std::move(group));
      continue;
    }
    const std::size_t axis = best->first;
    std::sort(group.begin(), group.end(),
              [&](std::size_t a, std::size_t b) { return subs[a].box[axis] < subs[b].box[axis]; });
    const auto cut = group.begin() + static_cast<std::ptrdiff_t>(best->second);
    work.emplace_back(cut, group.end());
    group.erase(cut, group.end());
    work.push_back(std::move(group));
  }
  for (auto& group : out) std::sort(group.begin(), group.end());
  std::sort(out.begin(), out.end());
  return out;
}

// The blob cut into blobs of at most kFigBlobCommandLimit commands, each of
// whole groups of independent_groups, in the order of their first
// subpaths; a group of more is left out, with a note.
std::vector<FigBytes> cut_commands_blob(FigExportState& state, std::span<const std::uint8_t> bytes) {
  const std::vector<Subpath> subs = blob_subpaths(bytes);
  // A blob that does not begin with a move has no subpath to cut at.
  const std::vector<std::vector<std::size_t>> groups =
      bytes[0] == 1 ? independent_groups(subs, kFigBlobCommandLimit)
                    : std::vector<std::vector<std::size_t>>{std::vector<std::size_t>(1, 0)};
  std::vector<FigBytes> out;
  std::vector<std::size_t> part;
  std::uint64_t held = 0;
  const auto finish = [&] {
    if (part.empty()) return;
    std::sort(part.begin(), part.end());
    FigBytes blob;
    std::size_t size = 0;
    for (std::size_t i : part) size += subs[i].end - subs[i].begin;
    blob.reserve(size);
    for (std::size_t i : part)
      blob.insert(blob.end(), bytes.begin() + static_cast<std::ptrdiff_t>(subs[i].begin),
                  bytes.begin() + static_cast<std::ptrdiff_t>(subs[i].end));
    out.push_back(std::move(blob));
    part.clear();
    held = 0;
  };
  for (const std::vector<std::size_t>& group : groups) {
    const std::uint64_t commands = bytes[0] == 1 ? commands_of(subs, group) : kFigBlobCommandLimit + 1;
    if (commands > kFigBlobCommandLimit) {
      note_loss(state, kFigBlobsTooLargeNote);
      continue;
    }
    if (held + commands > kFigBlobCommandLimit) finish();
    part.insert(part.end(), group.begin(), group.end());
    held += commands;
  }
  finish();
  return out;
}

// The blob added to the store as one Path of `paths`.
template <class Bytes>
void add_path(FigExportState& state, Bytes&& commands, bool odd_winding, FigArray& paths,
              std::optional<base::Sha256Digest> digest) {
  const std::optional<std::uint32_t> blob = fig_add_blob(state, std::forward<Bytes>(commands), digest);
  if (!blob) return;
  FigValue geometry = FigValue::object();
  geometry.add("windingRule", FigValue::enumeration(odd_winding ? "ODD" : "NONZERO"));
  geometry.add("commandsBlob", FigValue::unsigned_integer(*blob));
  geometry.add("styleID", FigValue::unsigned_integer(0));
  paths.push_back(std::move(geometry));
}

// The commands of a blob our encoder wrote (so it reads), counted only when
// it has bytes enough to hold more than `limit`: a blob holds a byte a
// command at least, so its size bounds its count.
std::uint64_t commands_past(std::span<const std::uint8_t> commands, std::uint64_t limit) {
  if (commands.size() <= limit) return commands.size();
  return commands_blob_count(commands, std::numeric_limits<std::uint64_t>::max()).value_or(0);
}

// One blob's Paths: the blob itself when a reader takes it whole, else its
// cut (cut_commands_blob).
template <class Bytes>
void add_paths(FigExportState& state, Bytes&& commands, bool odd_winding, FigArray& paths,
               std::optional<base::Sha256Digest> digest) {
  if (commands.empty()) return;
  if (commands_past(commands, kFigBlobCommandLimit) <= kFigBlobCommandLimit)
    return add_path(state, std::forward<Bytes>(commands), odd_winding, paths, digest);
  for (FigBytes& part : cut_commands_blob(state, commands)) add_path(state, std::move(part), odd_winding, paths, {});
}

// Whether a reader takes the blobs of one outline from a file: at most
// kFigPathCommandBudget commands in all. An outline of more is left out
// whole, with a note.
bool within_file_budget(FigExportState& state, std::span<const std::span<const std::uint8_t>> blobs) {
  std::uint64_t bytes = 0;
  for (const auto blob : blobs) bytes += blob.size();
  if (bytes <= kFigPathCommandBudget) return true;
  std::uint64_t commands = 0;
  for (const auto blob : blobs) commands += commands_past(blob, 0);
  if (commands <= kFigPathCommandBudget) return true;
  note_loss(state, kFigBlobsTooLargeNote);
  return false;
}

void add_field(std::string_view field, FigArray paths, FigObject& fields) {
  if (!paths.empty()) fields.push_back(FigEntry{field, FigValue::array(std::move(paths))});
}

}  // namespace

void fig_blob_geometry(FigExportState& state, std::string_view field, FigBytes commands, bool odd_winding,
                       FigObject& fields, std::optional<base::Sha256Digest> digest) {
  if (commands.empty()) return;
  const std::span<const std::uint8_t> whole[] = {commands};
  if (!within_file_budget(state, whole)) return;
  FigArray paths;
  add_paths(state, std::move(commands), odd_winding, paths, digest);
  add_field(field, std::move(paths), fields);
}

void fig_blob_geometry(FigExportState& state, std::string_view field, std::span<const FigMadeBlob> parts,
                       bool odd_winding, FigObject& fields) {
  std::vector<std::span<const std::uint8_t>> blobs;
  for (const FigMadeBlob& part : parts) blobs.emplace_back(part.bytes);
  if (!within_file_budget(state, blobs)) return;
  FigArray paths;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // As its bytes would have been: dropped, past the blobs' limit.
    if (blobs[i].empty()) note_loss(state, kFigBlobsTooLargeNote);
    add_paths(state, blobs[i], odd_winding, paths, parts[i].digest);
  }
  add_field(field, std::move(paths), fields);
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
