// TIFF through libtiff's RGBA reader over the bytes in memory, its messages
// kept quiet and each of its allocations bounded by the decode limit.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>

#include "render/image/codecs_p.hpp"

namespace sketvane::render::image_detail {
namespace {

struct TiffSource {
  Bytes bytes;
  std::uint64_t at = 0;
};

tmsize_t tiff_read(thandle_t h, void* out, tmsize_t n) {
  auto* in = static_cast<TiffSource*>(h);
  if (n <= 0 || in->at >= in->bytes.size()) return 0;
  const std::uint64_t k = std::min<std::uint64_t>(static_cast<std::uint64_t>(n), in->bytes.size() - in->at);
  std::memcpy(out, in->bytes.data() + in->at, k);
  in->at += k;
  return static_cast<tmsize_t>(k);
}
tmsize_t tiff_write(thandle_t, void*, tmsize_t) { return 0; }
toff_t tiff_seek(thandle_t h, toff_t off, int whence) {
  auto* in = static_cast<TiffSource*>(h);
  std::uint64_t base = 0;
  if (whence == SEEK_CUR) base = in->at;
  if (whence == SEEK_END) base = in->bytes.size();
  if (off > UINT64_MAX - base) return static_cast<toff_t>(-1);
  in->at = base + off;
  return in->at;
}
int tiff_close(thandle_t) { return 0; }
toff_t tiff_size(thandle_t h) { return static_cast<TiffSource*>(h)->bytes.size(); }
int tiff_map(thandle_t, void**, toff_t*) { return 0; }
void tiff_unmap(thandle_t, void*, toff_t) {}
int tiff_quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

using TiffHandle = std::unique_ptr<TIFF, decltype(&TIFFClose)>;

TiffHandle open_tiff(TiffSource& source) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) return {nullptr, &TIFFClose};
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(kDecodeAllocationLimit));
  TIFFOpenOptionsSetErrorHandlerExtR(options, tiff_quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, tiff_quiet, nullptr);
  TiffHandle tiff(TIFFClientOpenExt("image", "rm", &source, tiff_read, tiff_write, tiff_seek, tiff_close,
                                    tiff_size, tiff_map, tiff_unmap, options),
                  &TIFFClose);
  TIFFOpenOptionsFree(options);
  return tiff;
}

}  // namespace

std::optional<RawImage> read_tiff(Bytes bytes, bool header_only) {
  TiffSource source{bytes};
  TiffHandle tiff = open_tiff(source);
  if (!tiff) return std::nullopt;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  if (TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) != 1 ||
      TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) != 1 || !decodable(width, height)) {
    return std::nullopt;
  }
  RawImage raw;
  raw.format = ImageFormat::Tiff;
  raw.width = width;
  raw.height = height;
  std::uint16_t photometric = PHOTOMETRIC_RGB;
  if (TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &photometric) == 1) {
    raw.grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
  }
  std::uint32_t icc_size = 0;
  void* icc = nullptr;
  if (TIFFGetField(tiff.get(), TIFFTAG_ICCPROFILE, &icc_size, &icc) == 1 && icc != nullptr) {
    const auto* p = static_cast<const std::uint8_t*>(icc);
    raw.icc.emplace(p, p + icc_size);
  }
  if (header_only) return raw;
  std::vector<std::uint32_t> packed(std::size_t{width} * height);
  if (TIFFReadRGBAImageOriented(tiff.get(), width, height, packed.data(), ORIENTATION_TOPLEFT, 0) != 1)
    return std::nullopt;
  raw.rgba.resize(packed.size() * 4);
  for (std::size_t i = 0; i < packed.size(); ++i) {
    const std::uint32_t px = packed[i];
    const unsigned a = TIFFGetA(px);
    std::uint8_t* out = raw.rgba.data() + i * 4;
    // The library hands over premultiplied colour.
    const unsigned rgb[3] = {TIFFGetR(px), TIFFGetG(px), TIFFGetB(px)};
    for (int c = 0; c < 3; ++c)
      out[c] = a == 0 ? 0 : static_cast<std::uint8_t>(std::min(255U, (rgb[c] * 255 + a / 2) / a));
    out[3] = static_cast<std::uint8_t>(a);
  }
  return raw;
}

}  // namespace sketvane::render::image_detail
