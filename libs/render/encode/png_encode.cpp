// The PNG writer over libpng, and beside it a banded writer for larger
// pictures that filters and deflates bands of rows in parallel (each band
// its own deflate run, flushed to a byte boundary, the runs joined into one
// zlib stream). Both write the same chunks and the same filtered rows; only
// the deflate runs differ. libpng reports errors by longjmp: the setjmp
// frame below is a plain function whose locals have no destructors, and
// everything it fills lives in the caller's frame.
#include <png.h>
#include <zlib.h>

#include <tbb/parallel_for.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include "render/encode/encoders_p.hpp"
#include "render/encode/image_encode.hpp"

namespace sketvane::render {
namespace {

struct PngWrite {
  EncodedBytes* out = nullptr;
  char message[200] = {};
};

void on_error(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngWrite*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message ? message : "unknown error");
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void on_write(png_structp png, png_bytep data, png_size_t length) {
  auto* state = static_cast<PngWrite*>(png_get_io_ptr(png));
  state->out->insert(state->out->end(), data, data + length);
}

void on_flush(png_structp) {}

struct PngInput {
  const std::uint8_t* straight = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  const std::uint8_t* icc = nullptr;
  std::size_t icc_size = 0;
  int filters = PNG_ALL_FILTERS;
};

bool write_png(png_structp png, png_infop info, PngWrite* state, const PngInput* in) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_write_fn(png, state, on_write, on_flush);
  png_set_IHDR(png, info, in->width, in->height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Fast deflate; the filter is chosen per row among the allowed ones.
  png_set_compression_level(png, Z_BEST_SPEED);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, in->filters);
  if (in->icc_size > 0) {
    png_set_iCCP(png, info, "ICC profile", PNG_COMPRESSION_TYPE_BASE, in->icc,
                 static_cast<png_uint_32>(in->icc_size));
  }
  png_write_info(png, info);
  const std::size_t stride = std::size_t{in->width} * 4;
  for (std::uint32_t y = 0; y < in->height; ++y) png_write_row(png, in->straight + y * stride);
  png_write_end(png, info);
  return true;
}

// ---- the banded writer ----

void put_u32(EncodedBytes& out, std::uint32_t v) {
  const std::uint8_t b[] = {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                            static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
  out.insert(out.end(), b, b + 4);
}

void put_chunk(EncodedBytes& out, const char* type, std::span<const std::uint8_t> data) {
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put_u32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

std::uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// One row filtered with `type` (0 none, 1 sub, 2 up, 3 average, 4 Paeth)
// into `out`; `prev` is the row above (zeros above the first).
void filter_row(int type, const std::uint8_t* row, const std::uint8_t* prev, std::size_t n, std::uint8_t* out) {
  for (std::size_t i = 0; i < n; ++i) {
    const int a = i >= 4 ? row[i - 4] : 0, b = prev[i], c = i >= 4 ? prev[i - 4] : 0;
    int predicted = 0;
    if (type == 1) predicted = a;
    else if (type == 2) predicted = b;
    else if (type == 3) predicted = (a + b) / 2;
    else if (type == 4) predicted = paeth(a, b, c);
    out[i] = static_cast<std::uint8_t>(row[i] - predicted);
  }
}

// libpng's choice among the allowed filters: the smallest sum of the bytes
// read as signed values, the first of equal ones.
std::uint64_t filtered_cost(const std::uint8_t* bytes, std::size_t n) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += bytes[i] < 128 ? bytes[i] : 256 - bytes[i];
  return sum;
}

struct Band {
  std::vector<std::uint8_t> deflated;
  uLong adler = 1;
  std::size_t length = 0;
  bool ok = false;
};

void deflate_band(const std::uint8_t* straight, std::uint32_t width, std::uint32_t y0, std::uint32_t y1, bool last,
                  int filters, Band& band) {
  const std::size_t stride = std::size_t{width} * 4;
  std::vector<std::uint8_t> filtered((stride + 1) * (y1 - y0));
  const std::vector<std::uint8_t> zeros(stride, 0);
  std::vector<std::uint8_t> candidate(stride);
  const int types[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH};
  for (std::uint32_t y = y0; y < y1; ++y) {
    const std::uint8_t* row = straight + std::size_t{y} * stride;
    const std::uint8_t* prev = y == 0 ? zeros.data() : row - stride;
    std::uint8_t* out = filtered.data() + (y - y0) * (stride + 1);
    int best = -1;
    std::uint64_t best_cost = 0;
    for (int t = 0; t < 5; ++t) {
      if (!(filters & types[t])) continue;
      filter_row(t, row, prev, stride, candidate.data());
      const std::uint64_t cost = filtered_cost(candidate.data(), stride);
      if (best < 0 || cost < best_cost) {
        best = t;
        best_cost = cost;
        std::copy(candidate.begin(), candidate.end(), out + 1);
      }
    }
    if (best < 0) {
      best = 0;
      std::copy(row, row + stride, out + 1);
    }
    out[0] = static_cast<std::uint8_t>(best);
  }
  band.length = filtered.size();
  band.adler = adler32(1, filtered.data(), static_cast<uInt>(filtered.size()));
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
  band.deflated.resize(deflateBound(&z, static_cast<uLong>(filtered.size())) + 16);
  z.next_in = filtered.data();
  z.avail_in = static_cast<uInt>(filtered.size());
  z.next_out = band.deflated.data();
  z.avail_out = static_cast<uInt>(band.deflated.size());
  // Every band but the last ends on a byte boundary and leaves the stream
  // open, so the next band's run follows it directly.
  const int result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
  band.ok = last ? result == Z_STREAM_END : result == Z_OK && z.avail_in == 0;
  band.deflated.resize(band.deflated.size() - z.avail_out);
  deflateEnd(&z);
}

std::optional<EncodedBytes> encode_png_banded(const std::uint8_t* straight, std::uint32_t width, std::uint32_t height,
                                              std::span<const std::uint8_t> icc, int filters, std::uint32_t band_rows) {
  const std::uint32_t count = (height + band_rows - 1) / band_rows;
  std::vector<Band> bands(count);
  tbb::parallel_for(std::uint32_t{0}, count, [&](std::uint32_t i) {
    const std::uint32_t y0 = i * band_rows, y1 = std::min(height, y0 + band_rows);
    deflate_band(straight, width, y0, y1, i + 1 == count, filters, bands[i]);
  });
  EncodedBytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  EncodedBytes header;
  put_u32(header, width);
  put_u32(header, height);
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, not interlaced
  put_chunk(out, "IHDR", header);
  if (!icc.empty()) {
    EncodedBytes profile(std::begin("ICC profile"), std::end("ICC profile"));  // the name and its NUL
    profile.push_back(0);                                                      // deflate
    uLongf size = compressBound(static_cast<uLong>(icc.size()));
    const std::size_t at = profile.size();
    profile.resize(at + size);
    if (compress2(profile.data() + at, &size, icc.data(), static_cast<uLong>(icc.size()), Z_DEFAULT_COMPRESSION) !=
        Z_OK)
      return std::nullopt;
    profile.resize(at + size);
    put_chunk(out, "iCCP", profile);
  }
  EncodedBytes stream = {0x78, 0x01};  // deflate with a 32 KiB window, the fastest level
  uLong adler = 1;
  for (const Band& band : bands) {
    if (!band.ok) return std::nullopt;
    stream.insert(stream.end(), band.deflated.begin(), band.deflated.end());
    adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.length));
  }
  put_u32(stream, static_cast<std::uint32_t>(adler));
  constexpr std::size_t kMaxIdat = std::size_t{1} << 20;
  for (std::size_t at = 0; at < stream.size(); at += kMaxIdat)
    put_chunk(out, "IDAT", std::span(stream).subspan(at, std::min(kMaxIdat, stream.size() - at)));
  put_chunk(out, "IEND", {});
  return out;
}

// Rows per band: about 256 KiB of pixels, at least 16 rows.
std::uint32_t png_band_rows(std::uint32_t width) {
  return std::max<std::uint32_t>(16, static_cast<std::uint32_t>((std::size_t{256} << 10) / (std::size_t{width} * 4 + 1)));
}

EncodeResult encode_png_with(const PixelBuffer& buffer, std::span<const std::uint8_t> icc, int filters, bool bands) {
  if (!encode_detail::well_formed(buffer)) return std::unexpected(std::string(encode_detail::kMalformedBuffer));
  if (icc.size() > 0x7fffffff) return std::unexpected(std::string("the colour profile is too large for a PNG"));
  const std::vector<std::uint8_t> straight = unpremultiply(buffer);
  // A picture of several bands goes through the banded writer; should it
  // fail, libpng writes it.
  if (const std::uint32_t rows = png_band_rows(buffer.width); bands && buffer.height > rows)
    if (auto banded = encode_png_banded(straight.data(), buffer.width, buffer.height, icc, filters, rows))
      return std::move(*banded);
  EncodedBytes out;
  PngWrite state{&out, {}};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, on_error, on_warning);
  if (!png) return std::unexpected(std::string("the PNG encoder could not start"));
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return std::unexpected(std::string("the PNG encoder could not start"));
  }
  const PngInput in{straight.data(), buffer.width, buffer.height, icc.data(), icc.size(), filters};
  const bool ok = write_png(png, info, &state, &in);
  png_destroy_write_struct(&png, &info);
  if (!ok) return std::unexpected(std::string("PNG encoding failed: ") + state.message);
  return out;
}

}  // namespace

EncodeResult encode_png(const PixelBuffer& buffer, std::span<const std::uint8_t> icc) {
  return encode_png_with(buffer, icc, PNG_ALL_FILTERS, true);
}

EncodeResult encode_png_fast(const PixelBuffer& buffer) { return encode_png_with(buffer, {}, PNG_FILTER_SUB, true); }

namespace encode_detail {

EncodeResult encode_png_by_libpng(const PixelBuffer& buffer, std::span<const std::uint8_t> icc, bool sub_only) {
  return encode_png_with(buffer, icc, sub_only ? PNG_FILTER_SUB : PNG_ALL_FILTERS, false);
}

}  // namespace encode_detail

}  // namespace sketvane::render
