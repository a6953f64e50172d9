// PNG through libpng's full reader, which gives the colour chunks (iCCP,
// sRGB, gAMA, cHRM) that the simplified reader hides. libpng reports errors
// by longjmp: every setjmp frame below is a plain function whose locals have
// no destructors, and the pixel memory belongs to the caller's frame.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "render/image/codecs_p.hpp"

namespace sketvane::render::image_detail {
namespace {

struct PngSource {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t at = 0;
};

// What the header pass learns; plain data only.
struct PngHeader {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  bool grey = false;
  png_bytep icc = nullptr;  // owned by libpng until the structs are destroyed
  png_uint_32 icc_size = 0;
  bool srgb = false;
  bool has_gama = false;
  png_fixed_point gama = 0;
  bool has_chrm = false;
  png_fixed_point chrm[8] = {};
};

void read_from_memory(png_structp png, png_bytep out, png_size_t n) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (n > source->size - source->at) png_error(png, "truncated");
  std::memcpy(out, source->data + source->at, n);
  source->at += n;
}

void quiet_warning(png_structp, png_const_charp) {}
// Errors go back to the setjmp of the pass that met them, unprinted.
[[noreturn]] void quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }

bool read_header(png_structp png, png_infop info, PngHeader& h) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  png_read_info(png, info);
  int depth = 0;
  int color = 0;
  int interlace = 0;
  png_get_IHDR(png, info, &h.width, &h.height, &depth, &color, &interlace, nullptr, nullptr);
  h.grey = (color & PNG_COLOR_MASK_COLOR) == 0;
  png_charp name = nullptr;
  int compression = 0;
  if (png_get_iCCP(png, info, &name, &compression, &h.icc, &h.icc_size) == 0) h.icc = nullptr;
  h.srgb = png_get_valid(png, info, PNG_INFO_sRGB) != 0;
  h.has_gama = png_get_gAMA_fixed(png, info, &h.gama) != 0;
  png_fixed_point* c = h.chrm;
  h.has_chrm =
      png_get_cHRM_fixed(png, info, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]) != 0;
  // Every layout becomes 8-bit RGBA.
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  if ((color & PNG_COLOR_MASK_ALPHA) == 0 && png_get_valid(png, info, PNG_INFO_tRNS) == 0)
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return png_get_rowbytes(png, info) == static_cast<png_size_t>(h.width) * 4;
}

bool read_rows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_read_image(png, rows);
  return true;
}

struct PngStructs {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngStructs() {
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
    if (png) info = png_create_info_struct(png);
  }
  ~PngStructs() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
  PngStructs(const PngStructs&) = delete;
  PngStructs& operator=(const PngStructs&) = delete;
};

}  // namespace

std::optional<RawImage> read_png(Bytes bytes, bool header_only) {
  PngStructs s;
  if (!s.png || !s.info) return std::nullopt;
  PngSource source{bytes.data(), bytes.size(), 0};
  png_set_read_fn(s.png, &source, read_from_memory);
  PngHeader h;
  if (!read_header(s.png, s.info, h) || !decodable(h.width, h.height)) return std::nullopt;
  RawImage raw;
  raw.format = ImageFormat::Png;
  raw.width = h.width;
  raw.height = h.height;
  raw.grey = h.grey;
  if (h.icc) raw.icc.emplace(h.icc, h.icc + h.icc_size);
  raw.png.srgb = h.srgb;
  if (h.has_gama) raw.png.gama = static_cast<std::uint32_t>(h.gama);
  if (h.has_chrm) {
    std::array<std::uint32_t, 8> chrm{};
    for (int i = 0; i < 8; ++i) chrm[i] = static_cast<std::uint32_t>(h.chrm[i]);
    raw.png.chrm = chrm;
  }
  if (header_only) return raw;
  // Cleared first: rows a broken file leaves unwritten show nothing.
  raw.rgba.assign(std::size_t{h.width} * h.height * 4, 0);
  std::vector<png_bytep> rows(h.height);
  for (png_uint_32 y = 0; y < h.height; ++y) rows[y] = raw.rgba.data() + std::size_t{y} * h.width * 4;
  if (!read_rows(s.png, rows.data())) return std::nullopt;
  return raw;
}

}  // namespace sketvane::render::image_detail
