// JPEG through libjpeg-turbo. Its errors longjmp back to the plain
// functions below (no locals with destructors); the decompressor lives in
// the caller's JpegState and is destroyed there. A file that ends early is
// refused rather than drawn half grey.
#include <cstdio>  // jpeglib.h needs FILE

#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>

#include "render/image/codecs_p.hpp"

namespace sketvane::render::image_detail {
namespace {

struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  bool truncated = false;
};

[[noreturn]] void fail(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1); }
void quiet(j_common_ptr) {}
void note_warning(j_common_ptr cinfo, int level) {
  auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) errors->truncated = true;
}

enum class Samples : std::uint8_t { Rgba, Cmyk, InvertedCmyk };

struct JpegHeader {
  JDIMENSION width = 0;
  JDIMENSION height = 0;
  bool grey = false;
  Samples samples = Samples::Rgba;
  JOCTET* icc = nullptr;  // malloc'd by the library
  unsigned int icc_size = 0;
};

bool read_header(jpeg_decompress_struct& cinfo, JpegErrors& errors, Bytes bytes, JpegHeader& h) {
  if (setjmp(errors.jump) != 0) return false;
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
  jpeg_read_header(&cinfo, TRUE);
  h.width = cinfo.image_width;
  h.height = cinfo.image_height;
  h.grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
  if (jpeg_read_icc_profile(&cinfo, &h.icc, &h.icc_size) == FALSE) h.icc = nullptr;
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  // Adobe's tools store CMYK inverted and say so with their marker.
  h.samples = !cmyk ? Samples::Rgba : cinfo.saw_Adobe_marker ? Samples::InvertedCmyk : Samples::Cmyk;
  return true;
}

bool read_pixels(jpeg_decompress_struct& cinfo, JpegErrors& errors, std::uint8_t* out, JDIMENSION width,
                 JDIMENSION height, bool cmyk) {
  if (setjmp(errors.jump) != 0) return false;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_width != width || cinfo.output_height != height || cinfo.output_components != 4)
    return false;
  while (cinfo.output_scanline < height) {
    JSAMPROW row = out + std::size_t{cinfo.output_scanline} * width * 4;
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) return false;
  }
  jpeg_finish_decompress(&cinfo);
  return !errors.truncated;
}

struct JpegState {
  jpeg_decompress_struct cinfo{};
  JpegErrors errors{};
  JpegState() {
    cinfo.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = fail;
    errors.manager.output_message = quiet;
    errors.manager.emit_message = note_warning;
    jpeg_create_decompress(&cinfo);
    // Working memory beyond the decode limit fails instead of growing.
    cinfo.mem->max_memory_to_use = static_cast<long>(kDecodeAllocationLimit);
  }
  ~JpegState() { jpeg_destroy_decompress(&cinfo); }
  JpegState(const JpegState&) = delete;
  JpegState& operator=(const JpegState&) = delete;
};

void cmyk_to_rgba(std::span<std::uint8_t> pixels, bool inverted) {
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
    std::uint8_t* px = pixels.data() + i;
    // Inverted samples already hold 255 minus the ink.
    const unsigned k = inverted ? px[3] : 255U - px[3];
    for (std::size_t c = 0; c < 3; ++c) {
      const unsigned keep = inverted ? px[c] : 255U - px[c];
      px[c] = static_cast<std::uint8_t>((keep * k + 127) / 255);
    }
    px[3] = 255;
  }
}

}  // namespace

std::optional<RawImage> read_jpeg(Bytes bytes, bool header_only) {
  JpegState state;
  JpegHeader h;
  const bool opened = read_header(state.cinfo, state.errors, bytes, h);
  RawImage raw;
  if (h.icc) {
    raw.icc.emplace(h.icc, h.icc + h.icc_size);
    std::free(h.icc);
  }
  if (!opened || !decodable(h.width, h.height)) return std::nullopt;
  raw.format = ImageFormat::Jpeg;
  raw.width = h.width;
  raw.height = h.height;
  raw.grey = h.grey;
  if (header_only) return raw;
  // Cleared first: rows a broken file leaves unwritten show nothing.
  raw.rgba.assign(std::size_t{h.width} * h.height * 4, 0);
  const bool cmyk = h.samples != Samples::Rgba;
  if (!read_pixels(state.cinfo, state.errors, raw.rgba.data(), h.width, h.height, cmyk)) return std::nullopt;
  if (cmyk) cmyk_to_rgba(raw.rgba, h.samples == Samples::InvertedCmyk);
  return raw;
}

}  // namespace sketvane::render::image_detail
