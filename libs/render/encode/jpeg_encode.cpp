// The JPEG writer over libjpeg-turbo. libjpeg reports errors through
// error_exit, which here ends in longjmp: the setjmp frame is a plain
// function whose locals have no destructors, and what it fills lives in the
// caller's frame.
#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>

#include "render/encode/encoders_p.hpp"

namespace sketvane::render::encode_detail {
namespace {

// on_error_exit casts the jpeg_error_mgr pointer that libjpeg hands back to a JpegErrors, which
// works only while manager stays the first member.
struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {};
};

// libjpeg does not expect error_exit to return, so the text is saved first and control then goes
// back to the setjmp in write_jpeg, which returns false.
void on_error_exit(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->jump, 1);
}

void on_output_message(j_common_ptr) {}

struct JpegInput {
  const std::uint8_t* rgb = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int quality = 90;
  const std::uint8_t* icc = nullptr;
  std::size_t icc_size = 0;
};

struct JpegOutput {
  unsigned char* data = nullptr;
  unsigned long size = 0;
};

bool write_jpeg(jpeg_compress_struct* cinfo, JpegErrors* errors, const JpegInput* in, JpegOutput* out) {
  // Armed before the first libjpeg call, since jpeg_create_compress can itself report an error.
  if (setjmp(errors->jump) != 0) return false;
  jpeg_create_compress(cinfo);
  jpeg_mem_dest(cinfo, &out->data, &out->size);
  cinfo->image_width = in->width;
  cinfo->image_height = in->height;
  cinfo->input_components = 3;
  cinfo->in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that is set first; they also reset the tables, so
  // the quality comes after.
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, in->quality, TRUE);
  jpeg_start_compress(cinfo, TRUE);
  // The profile's markers must follow jpeg_start_compress and precede the first scanline.
  if (in->icc_size > 0) jpeg_write_icc_profile(cinfo, in->icc, static_cast<unsigned int>(in->icc_size));
  const std::size_t stride = std::size_t{in->width} * 3;
  // jpeg_write_scanlines advances next_scanline, which is what ends the loop.
  while (cinfo->next_scanline < cinfo->image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(in->rgb + cinfo->next_scanline * stride);
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_compress(cinfo);
  return true;
}

}  // namespace

EncodeResult encode_jpeg_rgb(std::span<const std::uint8_t> rgb, std::uint32_t width, std::uint32_t height,
                             int quality, std::span<const std::uint8_t> icc) {
  if (width == 0 || height == 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION) {
    return std::unexpected(std::string("a JPEG image must be 1 to 65500 pixels on each side"));
  }
  // Multiplied in 64 bits: 65500 × 65500 × 3 is 12870750000, which would wrap in 32 and let a
  // short buffer through.
  if (rgb.size() != std::uint64_t{width} * height * 3) {
    return std::unexpected(std::string(kMalformedBuffer));
  }
  if (icc.size() > 0xffffffffu) return std::unexpected(std::string("the colour profile is too large for a JPEG"));
  jpeg_compress_struct cinfo{};
  JpegErrors errors{};
  // jpeg_std_error fills in every handler, so the two replacements come after it, and err must be
  // set before write_jpeg creates the compressor.
  cinfo.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = on_error_exit;
  errors.manager.output_message = on_output_message;
  const JpegInput in{rgb.data(), width, height, quality, icc.data(), icc.size()};
  JpegOutput out;
  const bool ok = write_jpeg(&cinfo, &errors, &in, &out);
  jpeg_destroy_compress(&cinfo);
  // The bytes are copied into the result here, before the C buffer is released.
  EncodeResult result = ok ? EncodeResult(EncodedBytes(out.data, out.data + out.size))
                           : std::unexpected(std::string("JPEG encoding failed: ") + errors.message);
  std::free(out.data);
  return result;
}

}  // namespace sketvane::render::encode_detail
