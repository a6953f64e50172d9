#include "format/fig/map/fig_blobs.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <tbb/parallel_for.h>

#include "format/fig/map/fig_readers.hpp"

namespace sketvane::format {

namespace {

// A cursor that never reads past the end: every read says whether the
// bytes were there.
struct BlobReader {
  std::span<const std::uint8_t> bytes;
  std::size_t pos = 0;

  std::size_t left() const { return bytes.size() - pos; }

  bool u32(std::uint32_t& out) {
    if (left() < 4) return false;
    out = static_cast<std::uint32_t>(bytes[pos]) | static_cast<std::uint32_t>(bytes[pos + 1]) << 8 |
          static_cast<std::uint32_t>(bytes[pos + 2]) << 16 | static_cast<std::uint32_t>(bytes[pos + 3]) << 24;
    pos += 4;
    return true;
  }

  // A finite little-endian float.
  bool finite_f32(float& out) {
    std::uint32_t raw = 0;
    if (!u32(raw)) return false;
    out = std::bit_cast<float>(raw);
    return std::isfinite(out);
  }

  bool skip(std::size_t n) {
    if (left() < n) return false;
    pos += n;
    return true;
  }
};

constexpr std::array<char, 5> kLetters{'Z', 'M', 'L', 'Q', 'C'};
constexpr std::array<int, 5> kCoordinates{0, 2, 2, 4, 6};

}  // namespace

namespace {

// Appends fig_float_text(v) to `out`, with no text of its own in between:
// a large outline has millions of coordinates.
void append_float_text(std::string& out, float v) {
  // The shortest digits that read back as the same float come from the
  // scientific form; they are then placed around the point by hand.
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v, std::chars_format::scientific);
  const std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
  const std::size_t e = text.find('e');
  std::string_view mantissa = text.substr(0, e);
  int exponent = 0;
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);
  if (mantissa.front() == '-') {
    out += '-';
    mantissa.remove_prefix(1);
  }
  // A float's shortest form has at most nine digits.
  std::array<char, 32> digit_buffer{};
  std::size_t count = 0;
  for (char c : mantissa)
    if (c != '.') digit_buffer[count++] = c;
  const std::string_view digits(digit_buffer.data(), count);
  // The digits are d0.d1d2…; the point goes after 1 + exponent of them.
  const int point = 1 + exponent;
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out += digits;
    out.append(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  }
}

}  // namespace

std::string fig_float_text(float v) {
  std::string out;
  append_float_text(out, v);
  return out;
}

std::optional<std::uint64_t> commands_blob_count(std::span<const std::uint8_t> bytes, std::uint64_t limit) {
  BlobReader check{bytes};
  std::uint64_t commands = 0;
  while (check.left() > 0) {
    if (++commands > limit) return std::nullopt;
    const std::uint8_t opcode = bytes[check.pos++];
    if (opcode >= kLetters.size()) return std::nullopt;
    for (int i = 0; i < kCoordinates[opcode]; ++i) {
      float v = 0;
      if (!check.finite_f32(v)) return std::nullopt;
    }
  }
  return commands;
}

std::optional<std::string> path_from_commands_blob(std::span<const std::uint8_t> bytes) {
  // The blob is read whole before any text is made: one that does not read
  // gives none, and its text would only be thrown away.
  const std::optional<std::uint64_t> commands = commands_blob_count(bytes, kFigBlobCommandLimit);
  if (!commands) return std::nullopt;
  return path_text_from_commands_blob(bytes, *commands);
}

std::string path_text_from_commands_blob(std::span<const std::uint8_t> bytes, std::uint64_t commands) {
  // A letter and a space a command, about ten characters a coordinate:
  // every byte but the opcodes belongs to a four-byte coordinate.
  const std::uint64_t coordinates = (bytes.size() - commands) / 4;
  BlobReader reader{bytes};
  std::string out;
  out.reserve(2 * commands + 10 * coordinates);
  while (reader.left() > 0) {
    const std::uint8_t opcode = bytes[reader.pos++];
    if (!out.empty()) out += ' ';
    out += kLetters[opcode];
    for (int i = 0; i < kCoordinates[opcode]; ++i) {
      float v = 0;
      (void)reader.finite_f32(v);
      out += ' ';
      append_float_text(out, v);
    }
  }
  return out;
}

namespace {

// Powers of ten that a double holds exactly.
constexpr std::array<double, 23> kExactPowersOfTen{1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The 64-bit coordinate that fig_float_text(v) reads back as in path text:
// the same shortest digits, read without placing them around the point
// first. At most nine digits and a power of ten a double holds exactly make
// one multiplication or division, which rounds as reading the text does;
// other powers are read as text. The text reader adds each absolute
// coordinate to the origin, which makes -0 a 0.
double float_as_text_value(float v) {
  std::array<char, 32> buffer{};
  const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v, std::chars_format::scientific);
  const std::string_view text(buffer.data(), static_cast<std::size_t>(written.ptr - buffer.data()));
  const std::size_t e = text.find('e');
  std::uint64_t digits = 0;
  int count = 0;
  for (char c : text.substr(0, e)) {
    if (c < '0' || c > '9') continue;
    digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
    ++count;
  }
  int exponent = 0;
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);
  const int power = exponent - (count - 1);
  const auto size = static_cast<int>(kExactPowersOfTen.size());
  double out = 0;
  if (power >= 0 && power < size) out = static_cast<double>(digits) * kExactPowersOfTen[static_cast<std::size_t>(power)];
  else if (power < 0 && -power < size) out = static_cast<double>(digits) / kExactPowersOfTen[static_cast<std::size_t>(-power)];
  else std::from_chars(text.data() + (text[0] == '-'), text.data() + text.size(), out);
  return (text[0] == '-' ? -out : out) + 0.0;
}

}  // namespace

std::optional<geom::BezierPath> path_geometry_from_commands_blob(std::span<const std::uint8_t> bytes,
                                                                 double end_limit) {
  if (!bytes.empty() && bytes[0] != 1) return std::nullopt;
  // An end point's float against the limit: its converted value lies
  // within a float's rounding of it, far inside the margin.
  const double end_margin = end_limit * (1 + 1e-6);
  const auto ends_beyond = [&](std::size_t at) {
    for (std::size_t k = 0; k < 2; ++k) {
      BlobReader end{bytes, at + 4 * k};
      float v = 0;
      if (end.finite_f32(v) && std::fabs(static_cast<double>(v)) > end_margin) return true;
    }
    return false;
  };
  // Commands one task converts: a large stroke outline has millions, and
  // its coordinates' digits take most of the time the path takes.
  constexpr std::size_t kPiece = 16'384;
  // The commands' places first, each piece's first byte among them; the
  // coordinates are checked as they are converted.
  std::vector<std::size_t> starts;
  std::size_t commands = 0;
  for (std::size_t pos = 0; pos < bytes.size(); ++commands) {
    if (commands == kFigBlobCommandLimit) return std::nullopt;
    if (commands % kPiece == 0) starts.push_back(pos);
    const std::uint8_t opcode = bytes[pos];
    if (opcode >= kLetters.size()) return std::nullopt;
    const std::size_t size = 1 + 4 * static_cast<std::size_t>(kCoordinates[opcode]);
    if (size > bytes.size() - pos) return std::nullopt;
    // Lines and curves are drawn to their last two coordinates.
    if (opcode >= 2 && ends_beyond(pos + size - 8)) return std::nullopt;
    pos += size;
  }
  geom::BezierPath path;
  path.elements.resize(commands);
  std::atomic<bool> finite = true;
  const auto convert = [&](std::size_t piece) {
    BlobReader reader{bytes, starts[piece]};
    const std::size_t end = std::min(commands, (piece + 1) * kPiece);
    for (std::size_t i = piece * kPiece; i < end; ++i) {
      const std::uint8_t opcode = bytes[reader.pos++];
      std::array<geom::Point, 3> points{};
      for (int c = 0; c < kCoordinates[opcode]; ++c) {
        float v = 0;
        if (!reader.finite_f32(v)) {
          finite = false;
          return;
        }
        (c % 2 == 0 ? points[c / 2].x : points[c / 2].y) = float_as_text_value(v);
      }
      geom::PathEl& element = path.elements[i];
      switch (opcode) {
        case 0: element = geom::ClosePath{}; break;
        case 1: element = geom::MoveTo{points[0]}; break;
        case 2: element = geom::LineTo{points[0]}; break;
        case 3: element = geom::QuadTo{points[0], points[1]}; break;
        default: element = geom::CurveTo{points[0], points[1], points[2]}; break;
      }
    }
  };
  if (starts.size() <= 1) {
    if (!starts.empty()) convert(0);
  } else {
    tbb::parallel_for(std::size_t{0}, starts.size(), convert);
  }
  if (!finite) return std::nullopt;
  return path;
}

std::optional<DecodedNetwork> decode_network_blob(std::span<const std::uint8_t> bytes) {
  BlobReader reader{bytes};
  std::uint32_t v = 0;
  std::uint32_t s = 0;
  std::uint32_t r = 0;
  if (!reader.u32(v) || !reader.u32(s) || !reader.u32(r)) return std::nullopt;
  if (v > kFigBlobCountLimit || s > kFigBlobCountLimit || r > kFigBlobCountLimit) return std::nullopt;
  // 64-bit sums of counts at most 200,000 cannot overflow.
  const std::uint64_t records = 12ull * v + 28ull * s + 8ull * r;
  if (records > reader.left()) return std::nullopt;

  DecodedNetwork out;
  out.vertices.reserve(v);
  for (std::uint32_t i = 0; i < v; ++i) {
    FigNetworkVertex vertex;
    float x = 0;
    float y = 0;
    if (!reader.u32(vertex.style_id) || !reader.finite_f32(x) || !reader.finite_f32(y)) return std::nullopt;
    vertex.x = x;
    vertex.y = y;
    out.vertices.push_back(vertex);
  }
  out.segments.reserve(s);
  for (std::uint32_t i = 0; i < s; ++i) {
    FigNetworkSegment seg;
    float tx = 0;
    float ty = 0;
    float ux = 0;
    float uy = 0;
    if (!reader.skip(4) || !reader.u32(seg.start) || seg.start >= v || !reader.finite_f32(tx) ||
        !reader.finite_f32(ty) || !reader.u32(seg.end) || seg.end >= v || !reader.finite_f32(ux) ||
        !reader.finite_f32(uy))
      return std::nullopt;
    seg.start_tangent_x = tx;
    seg.start_tangent_y = ty;
    seg.end_tangent_x = ux;
    seg.end_tangent_y = uy;
    out.segments.push_back(seg);
  }
  out.regions.reserve(r);
  std::uint64_t entries = 0;
  for (std::uint32_t i = 0; i < r; ++i) {
    FigNetworkRegion region;
    std::uint32_t word = 0;
    std::uint32_t loops = 0;
    if (!reader.u32(word) || !reader.u32(loops)) return std::nullopt;
    if (loops > kFigBlobCountLimit || 4ull * loops > reader.left()) return std::nullopt;
    region.style_id = word >> 1;
    region.non_zero = (word & 1) != 0;
    region.loops.reserve(loops);
    for (std::uint32_t l = 0; l < loops; ++l) {
      std::uint32_t n = 0;
      if (!reader.u32(n)) return std::nullopt;
      entries += n;
      if (n > kFigBlobCountLimit || 4ull * n > reader.left() || entries > kFigBlobCountLimit) return std::nullopt;
      std::vector<std::uint32_t> loop;
      loop.reserve(n);
      for (std::uint32_t k = 0; k < n; ++k) {
        std::uint32_t index = 0;
        if (!reader.u32(index) || index >= s) return std::nullopt;
        loop.push_back(index);
      }
      region.loops.push_back(std::move(loop));
    }
    out.regions.push_back(std::move(region));
  }
  return out;
}

std::optional<std::uint64_t> blob_index(const FigValue& value) {
  const auto n = fig_number(value);
  if (!n || !std::isfinite(*n)) return std::nullopt;
  if (*n <= 0) return 0;
  if (*n >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(*n);
}

}  // namespace sketvane::format
