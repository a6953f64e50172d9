// The PNG writer over libpng. libpng reports errors by longjmp: the setjmp
// frame below is a plain function whose locals have no destructors, and
// everything it fills lives in the caller's frame.
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>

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
};

bool write_png(png_structp png, png_infop info, PngWrite* state, const PngInput* in) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_write_fn(png, state, on_write, on_flush);
  png_set_IHDR(png, info, in->width, in->height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Fast deflate; the filter is chosen per row among all five.
  png_set_compression_level(png, Z_BEST_SPEED);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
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

}  // namespace

EncodeResult encode_png(const PixelBuffer& buffer, std::span<const std::uint8_t> icc) {
  if (!encode_detail::well_formed(buffer)) return std::unexpected(std::string(encode_detail::kMalformedBuffer));
  if (icc.size() > 0x7fffffff) return std::unexpected(std::string("the colour profile is too large for a PNG"));
  const std::vector<std::uint8_t> straight = unpremultiply(buffer);
  EncodedBytes out;
  PngWrite state{&out, {}};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, on_error, on_warning);
  if (!png) return std::unexpected(std::string("the PNG encoder could not start"));
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return std::unexpected(std::string("the PNG encoder could not start"));
  }
  const PngInput in{straight.data(), buffer.width, buffer.height, icc.data(), icc.size()};
  const bool ok = write_png(png, info, &state, &in);
  png_destroy_write_struct(&png, &info);
  if (!ok) return std::unexpected(std::string("PNG encoding failed: ") + state.message);
  return out;
}

}  // namespace sketvane::render
