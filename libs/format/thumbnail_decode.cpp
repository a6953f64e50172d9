#include "format/thumbnail_decode.hpp"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>
#include <webp/demux.h>

namespace sketvane::format {
namespace {

using Bytes = std::span<const std::uint8_t>;

bool starts_with(Bytes b, std::initializer_list<std::uint8_t> magic) {
  if (b.size() < magic.size()) return false;
  return std::equal(magic.begin(), magic.end(), b.begin());
}

std::uint16_t le16(Bytes b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }
std::uint32_t le32(Bytes b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// A blank image of a size already checked.
ThumbnailImage blank(std::uint32_t width, std::uint32_t height) {
  ThumbnailImage image{width, height, {}};
  image.pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
  return image;
}

// ---- PNG: the library's simplified reader converts every kind to RGBA.

std::optional<ThumbnailImage> decode_png(Bytes bytes) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()) == 0) return std::nullopt;
  if (!decodable_size(png.width, png.height)) {
    png_image_free(&png);
    return std::nullopt;
  }
  png.format = PNG_FORMAT_RGBA;
  ThumbnailImage image = blank(png.width, png.height);
  if (png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr) == 0) {
    png_image_free(&png);
    return std::nullopt;
  }
  return image;
}

// ---- JPEG: errors jump back to the one frame that holds nothing with a
// destructor; the pixel buffer belongs to the caller.

struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void jpeg_fail(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}
void jpeg_quiet(j_common_ptr) {}
void jpeg_quiet_level(j_common_ptr, int) {}

// How the decoded samples are to be read.
enum class JpegSamples { Rgba, Cmyk, InvertedCmyk };

bool decode_jpeg_into(Bytes bytes, ThumbnailImage& image, JpegSamples& samples) {
  jpeg_decompress_struct cinfo;
  JpegErrors errors;
  cinfo.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jpeg_fail;
  errors.manager.output_message = jpeg_quiet;
  errors.manager.emit_message = jpeg_quiet_level;
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  // Working memory beyond this fails the decode instead of growing.
  cinfo.mem->max_memory_to_use = static_cast<long>(kMaxDecodedBytes);
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  if (!decodable_size(cinfo.image_width, cinfo.image_height)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  // Adobe's tools write CMYK inverted and say so with their marker.
  samples = !cmyk                    ? JpegSamples::Rgba
            : cinfo.saw_Adobe_marker ? JpegSamples::InvertedCmyk
                                     : JpegSamples::Cmyk;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_width != cinfo.image_width || cinfo.output_height != cinfo.image_height ||
      cinfo.output_components != 4) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  image = blank(cinfo.output_width, cinfo.output_height);
  const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = image.pixels.data() + cinfo.output_scanline * stride;
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) break;
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

std::optional<ThumbnailImage> decode_jpeg(Bytes bytes) {
  ThumbnailImage image;
  JpegSamples samples = JpegSamples::Rgba;
  if (!decode_jpeg_into(bytes, image, samples)) return std::nullopt;
  if (samples == JpegSamples::Rgba) return image;
  const bool inverted = samples == JpegSamples::InvertedCmyk;
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    std::uint8_t* px = image.pixels.data() + i;
    // With inverted samples each byte already is 255 minus the ink.
    const unsigned k = inverted ? px[3] : 255U - px[3];
    for (std::size_t c = 0; c < 3; ++c) {
      const unsigned keep = inverted ? px[c] : 255U - px[c];
      px[c] = static_cast<std::uint8_t>((keep * k + 127) / 255);
    }
    px[3] = 255;
  }
  return image;
}

// ---- WebP: a still image directly, an animation's first frame through the
// demuxer.

std::optional<ThumbnailImage> decode_webp(Bytes bytes) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) return std::nullopt;
  if (features.width <= 0 || features.height <= 0 || !decodable_size(features.width, features.height)) {
    return std::nullopt;
  }
  if (features.has_animation == 0) {
    ThumbnailImage image =
        blank(static_cast<std::uint32_t>(features.width), static_cast<std::uint32_t>(features.height));
    const int stride = features.width * 4;
    if (WebPDecodeRGBAInto(bytes.data(), bytes.size(), image.pixels.data(), image.pixels.size(), stride) ==
        nullptr) {
      return std::nullopt;
    }
    return image;
  }
  WebPAnimDecoderOptions options;
  if (WebPAnimDecoderOptionsInit(&options) == 0) return std::nullopt;
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  const WebPData data{bytes.data(), bytes.size()};
  std::unique_ptr<WebPAnimDecoder, decltype(&WebPAnimDecoderDelete)> decoder(
      WebPAnimDecoderNew(&data, &options), &WebPAnimDecoderDelete);
  if (!decoder) return std::nullopt;
  WebPAnimInfo info;
  if (WebPAnimDecoderGetInfo(decoder.get(), &info) == 0 || info.canvas_width == 0 ||
      info.canvas_height == 0 || !decodable_size(info.canvas_width, info.canvas_height)) {
    return std::nullopt;
  }
  std::uint8_t* frame = nullptr;
  int timestamp = 0;
  if (WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp) == 0 || frame == nullptr) return std::nullopt;
  ThumbnailImage image{info.canvas_width, info.canvas_height, {}};
  image.pixels.assign(frame, frame + static_cast<std::size_t>(info.canvas_width) * info.canvas_height * 4);
  return image;
}

// ---- GIF: the first frame over a transparent canvas, read line by line so
// no size the file states is allocated before it is checked.

struct GifInput {
  Bytes bytes;
  std::size_t at = 0;
};

int gif_read(GifFileType* gif, GifByteType* out, int wanted) {
  auto* in = static_cast<GifInput*>(gif->UserData);
  const std::size_t n = std::min(static_cast<std::size_t>(std::max(wanted, 0)), in->bytes.size() - in->at);
  std::memcpy(out, in->bytes.data() + in->at, n);
  in->at += n;
  return static_cast<int>(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

std::optional<ThumbnailImage> decode_gif(Bytes bytes) {
  GifInput input{bytes};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&input, gif_read, &error));
  if (!gif) return std::nullopt;
  int transparent = -1;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) return std::nullopt;
    if (type == TERMINATE_RECORD_TYPE) return std::nullopt;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) return std::nullopt;
      if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
        transparent = (block[1] & 0x01) != 0 ? block[4] : -1;
      }
      while (block != nullptr) {
        if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) return std::nullopt;
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return std::nullopt;
    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* colors = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
    if (colors == nullptr || frame.Width <= 0 || frame.Height <= 0 ||
        !decodable_size(frame.Width, frame.Height)) {
      return std::nullopt;
    }
    // A file that states no screen takes the frame's size.
    const bool has_screen = gif->SWidth > 0 && gif->SHeight > 0;
    const std::uint32_t width =
        has_screen ? static_cast<std::uint32_t>(gif->SWidth) : static_cast<std::uint32_t>(frame.Width);
    const std::uint32_t height =
        has_screen ? static_cast<std::uint32_t>(gif->SHeight) : static_cast<std::uint32_t>(frame.Height);
    if (!decodable_size(width, height)) return std::nullopt;
    const long left = has_screen ? frame.Left : 0;
    const long top = has_screen ? frame.Top : 0;
    ThumbnailImage image = blank(width, height);
    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
    auto put_row = [&](long y) {
      const long canvas_y = top + y;
      if (canvas_y < 0 || canvas_y >= static_cast<long>(height)) return;
      for (long x = 0; x < frame.Width; ++x) {
        const long canvas_x = left + x;
        const int index = line[static_cast<std::size_t>(x)];
        if (canvas_x < 0 || canvas_x >= static_cast<long>(width) || index == transparent ||
            index >= colors->ColorCount) {
          continue;
        }
        const GifColorType c = colors->Colors[index];
        std::uint8_t* px = image.pixels.data() + (static_cast<std::size_t>(canvas_y) * width + canvas_x) * 4;
        px[0] = c.Red;
        px[1] = c.Green;
        px[2] = c.Blue;
        px[3] = 255;
      }
    };
    if (frame.Interlace) {
      constexpr int kStart[4] = {0, 4, 2, 1};
      constexpr int kStep[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass) {
        for (long y = kStart[pass]; y < frame.Height; y += kStep[pass]) {
          if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) return std::nullopt;
          put_row(y);
        }
      }
    } else {
      for (long y = 0; y < frame.Height; ++y) {
        if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) return std::nullopt;
        put_row(y);
      }
    }
    return image;
  }
}

// ---- BMP: uncompressed rows of 1, 4, 8, 16, 24 or 32 bits, with a palette
// or bit masks. Run-length compressed files are not read.

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiAlphaBitfields = 6;

// A channel taken out of a pixel by its mask, scaled to 8 bits.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t max = 0;
  explicit Channel(std::uint32_t m) : mask(m) {
    if (m == 0) return;
    while (((m >> shift) & 1U) == 0) ++shift;
    max = m >> shift;
  }
  std::uint8_t of(std::uint32_t px) const {
    if (mask == 0) return 0;
    const std::uint64_t v = (px & mask) >> shift;
    return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
  }
};

std::optional<ThumbnailImage> decode_bmp(Bytes b) {
  if (b.size() < 26) return std::nullopt;
  const std::uint32_t data_at = le32(b, 10);
  const std::uint32_t header = le32(b, 14);
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::uint32_t bpp = 0;
  std::uint32_t compression = kBiRgb;
  std::uint32_t colors_used = 0;
  std::size_t palette_entry = 4;
  if (header == 12) {
    width = le16(b, 18);
    height = le16(b, 20);
    bpp = le16(b, 24);
    palette_entry = 3;
  } else if (header >= 40 && b.size() >= 54) {
    width = static_cast<std::int32_t>(le32(b, 18));
    height = static_cast<std::int32_t>(le32(b, 22));
    bpp = le16(b, 28);
    compression = le32(b, 30);
    colors_used = le32(b, 46);
  } else {
    return std::nullopt;
  }
  const bool top_down = height < 0;
  height = top_down ? -height : height;
  if (width <= 0 || height <= 0 || !decodable_size(width, height)) return std::nullopt;

  std::uint32_t masks[4] = {0, 0, 0, 0};
  if (compression == kBiBitfields || compression == kBiAlphaBitfields) {
    if (bpp != 16 && bpp != 32) return std::nullopt;
    const std::size_t count = compression == kBiAlphaBitfields || header >= 56 ? 4 : 3;
    if (b.size() < 54 + count * 4) return std::nullopt;
    for (std::size_t i = 0; i < count; ++i) masks[i] = le32(b, 54 + i * 4);
  } else if (compression == kBiRgb) {
    if (bpp == 16) {
      masks[0] = 0x7C00;
      masks[1] = 0x03E0;
      masks[2] = 0x001F;
    } else if (bpp == 32) {
      masks[0] = 0x00FF0000;
      masks[1] = 0x0000FF00;
      masks[2] = 0x000000FF;
    }
  } else {
    return std::nullopt;
  }
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return std::nullopt;

  std::vector<std::uint8_t> palette;  // R, G, B per entry
  if (bpp <= 8) {
    const std::size_t entries = colors_used != 0 && colors_used <= (1U << bpp) ? colors_used : (1U << bpp);
    const std::size_t at = 14 + static_cast<std::size_t>(header);
    if (at > b.size() || (b.size() - at) / palette_entry < entries) return std::nullopt;
    for (std::size_t i = 0; i < entries; ++i) {
      const std::size_t e = at + i * palette_entry;
      palette.insert(palette.end(), {b[e + 2], b[e + 1], b[e]});
    }
  }
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bpp + 31) / 32 * 4;
  if (data_at > b.size() || (b.size() - data_at) / stride < static_cast<std::uint64_t>(height))
    return std::nullopt;

  const Channel red(masks[0]);
  const Channel green(masks[1]);
  const Channel blue(masks[2]);
  const Channel alpha(masks[3]);
  ThumbnailImage image = blank(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
  bool any_alpha = false;
  for (std::int64_t y = 0; y < height; ++y) {
    const std::uint8_t* row =
        b.data() + data_at + stride * static_cast<std::uint64_t>(top_down ? y : height - 1 - y);
    std::uint8_t* out =
        image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
    for (std::int64_t x = 0; x < width; ++x, out += 4) {
      if (bpp <= 8) {
        const std::uint64_t bit = static_cast<std::uint64_t>(x) * bpp;
        const unsigned index = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1U << bpp) - 1);
        if (index * 3 < palette.size()) std::memcpy(out, palette.data() + index * 3, 3);
        out[3] = 255;
      } else if (bpp == 24) {
        out[0] = row[x * 3 + 2];
        out[1] = row[x * 3 + 1];
        out[2] = row[x * 3];
        out[3] = 255;
      } else {
        const std::uint32_t px = bpp == 16 ? le16(Bytes(row, stride), static_cast<std::size_t>(x) * 2)
                                           : le32(Bytes(row, stride), static_cast<std::size_t>(x) * 4);
        out[0] = red.of(px);
        out[1] = green.of(px);
        out[2] = blue.of(px);
        out[3] = alpha.mask != 0 ? alpha.of(px) : 255;
        any_alpha = any_alpha || out[3] != 0;
      }
    }
  }
  // Many writers leave an alpha mask whose every value is 0: such a file is
  // meant to be opaque.
  if (alpha.mask != 0 && !any_alpha) {
    for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
  }
  return image;
}

// ---- TIFF: the library's RGBA reader over the bytes in memory, with its
// messages kept quiet and its allocations bounded.

struct TiffInput {
  Bytes bytes;
  std::uint64_t at = 0;
};

tmsize_t tiff_read(thandle_t h, void* out, tmsize_t n) {
  auto* in = static_cast<TiffInput*>(h);
  if (n <= 0 || in->at >= in->bytes.size()) return 0;
  const std::uint64_t k = std::min<std::uint64_t>(static_cast<std::uint64_t>(n), in->bytes.size() - in->at);
  std::memcpy(out, in->bytes.data() + in->at, k);
  in->at += k;
  return static_cast<tmsize_t>(k);
}
tmsize_t tiff_write(thandle_t, void*, tmsize_t) { return 0; }
toff_t tiff_seek(thandle_t h, toff_t off, int whence) {
  auto* in = static_cast<TiffInput*>(h);
  std::uint64_t base = 0;
  if (whence == SEEK_CUR) base = in->at;
  if (whence == SEEK_END) base = in->bytes.size();
  if (off > UINT64_MAX - base) return static_cast<toff_t>(-1);
  in->at = base + off;
  return in->at;
}
int tiff_close(thandle_t) { return 0; }
toff_t tiff_size(thandle_t h) { return static_cast<TiffInput*>(h)->bytes.size(); }
int tiff_map(thandle_t, void**, toff_t*) { return 0; }
void tiff_unmap(thandle_t, void*, toff_t) {}
int tiff_quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

std::optional<ThumbnailImage> decode_tiff(Bytes bytes) {
  TiffInput input{bytes};
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) return std::nullopt;
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(kMaxDecodedBytes));
  TIFFOpenOptionsSetErrorHandlerExtR(options, tiff_quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, tiff_quiet, nullptr);
  std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff(
      TIFFClientOpenExt("thumbnail", "rm", &input, tiff_read, tiff_write, tiff_seek, tiff_close, tiff_size,
                        tiff_map, tiff_unmap, options),
      &TIFFClose);
  TIFFOpenOptionsFree(options);
  if (!tiff) return std::nullopt;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  if (TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) != 1 ||
      TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) != 1 || width == 0 || height == 0 ||
      !decodable_size(width, height)) {
    return std::nullopt;
  }
  std::vector<std::uint32_t> raster(static_cast<std::size_t>(width) * height);
  if (TIFFReadRGBAImageOriented(tiff.get(), width, height, raster.data(), ORIENTATION_TOPLEFT, 0) != 1) {
    return std::nullopt;
  }
  ThumbnailImage image = blank(width, height);
  for (std::size_t i = 0; i < raster.size(); ++i) {
    const std::uint32_t px = raster[i];
    const unsigned a = TIFFGetA(px);
    std::uint8_t* out = image.pixels.data() + i * 4;
    // The library hands over premultiplied colour.
    const unsigned rgb[3] = {TIFFGetR(px), TIFFGetG(px), TIFFGetB(px)};
    for (int c = 0; c < 3; ++c) {
      out[c] = a == 0 ? 0 : static_cast<std::uint8_t>(std::min(255U, (rgb[c] * 255 + a / 2) / a));
    }
    out[3] = static_cast<std::uint8_t>(a);
  }
  return image;
}

}  // namespace

bool decodable_size(std::uint64_t width, std::uint64_t height) {
  return width <= kMaxDecodeSide && height <= kMaxDecodeSide && width * height * 4 <= kMaxDecodedBytes;
}

std::optional<ThumbnailImage> decode_rgba(std::span<const std::uint8_t> bytes) {
  if (starts_with(bytes, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return decode_png(bytes);
  if (starts_with(bytes, {0xFF, 0xD8, 0xFF})) return decode_jpeg(bytes);
  if (starts_with(bytes, {'G', 'I', 'F', '8'})) return decode_gif(bytes);
  if (bytes.size() >= 12 && starts_with(bytes, {'R', 'I', 'F', 'F'}) &&
      std::memcmp(bytes.data() + 8, "WEBP", 4) == 0) {
    return decode_webp(bytes);
  }
  if (starts_with(bytes, {'B', 'M'})) return decode_bmp(bytes);
  if (starts_with(bytes, {'I', 'I', 0x2A, 0x00}) || starts_with(bytes, {'M', 'M', 0x00, 0x2A})) {
    return decode_tiff(bytes);
  }
  return std::nullopt;
}

ThumbnailImage fit_within(ThumbnailImage image, std::uint32_t side) {
  side = std::max<std::uint32_t>(side, 1);
  if (image.width <= side && image.height <= side) return image;
  const double factor =
      std::min(static_cast<double>(side) / image.width, static_cast<double>(side) / image.height);
  const auto scaled = [factor](std::uint32_t n) {
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(n * factor)));
  };
  const std::uint32_t out_w = scaled(image.width);
  const std::uint32_t out_h = scaled(image.height);
  const double step_x = static_cast<double>(image.width) / out_w;
  const double step_y = static_cast<double>(image.height) / out_h;

  // For each target column, the source columns it covers with their weights.
  struct Span {
    std::uint32_t first;
    std::vector<double> weights;
  };
  const auto spans_of = [](std::uint32_t out_n, std::uint32_t in_n, double step) {
    std::vector<Span> spans(out_n);
    for (std::uint32_t o = 0; o < out_n; ++o) {
      const double from = o * step;
      const double to = std::min<double>(in_n, (o + 1) * step);
      auto first = static_cast<std::uint32_t>(from);
      spans[o].first = first;
      for (std::uint32_t i = first; i < in_n && i < to; ++i) {
        spans[o].weights.push_back(std::min<double>(i + 1, to) - std::max<double>(i, from));
      }
    }
    return spans;
  };
  const std::vector<Span> columns = spans_of(out_w, image.width, step_x);
  const std::vector<Span> rows = spans_of(out_h, image.height, step_y);

  ThumbnailImage out = blank(out_w, out_h);
  // Sums of alpha-weighted colour and of alpha, per target column, for one
  // target row at a time.
  std::vector<double> sums(static_cast<std::size_t>(out_w) * 4);
  for (std::uint32_t oy = 0; oy < out_h; ++oy) {
    std::fill(sums.begin(), sums.end(), 0.0);
    double area_y = 0;
    for (std::size_t r = 0; r < rows[oy].weights.size(); ++r) {
      const double wy = rows[oy].weights[r];
      area_y += wy;
      const std::uint8_t* src =
          image.pixels.data() + static_cast<std::size_t>(rows[oy].first + r) * image.width * 4;
      for (std::uint32_t ox = 0; ox < out_w; ++ox) {
        double* sum = sums.data() + static_cast<std::size_t>(ox) * 4;
        for (std::size_t c = 0; c < columns[ox].weights.size(); ++c) {
          const std::uint8_t* px = src + static_cast<std::size_t>(columns[ox].first + c) * 4;
          const double w = wy * columns[ox].weights[c];
          const double a = w * px[3];
          sum[0] += a * px[0];
          sum[1] += a * px[1];
          sum[2] += a * px[2];
          sum[3] += a;
        }
      }
    }
    for (std::uint32_t ox = 0; ox < out_w; ++ox) {
      const double* sum = sums.data() + static_cast<std::size_t>(ox) * 4;
      double area = 0;
      for (double w : columns[ox].weights) area += w;
      area *= area_y;
      std::uint8_t* px = out.pixels.data() + (static_cast<std::size_t>(oy) * out_w + ox) * 4;
      if (sum[3] > 0) {
        for (int c = 0; c < 3; ++c)
          px[c] = static_cast<std::uint8_t>(std::clamp(std::lround(sum[c] / sum[3]), 0L, 255L));
      }
      px[3] = area > 0 ? static_cast<std::uint8_t>(std::clamp(std::lround(sum[3] / area), 0L, 255L)) : 0;
    }
  }
  return out;
}

}  // namespace sketvane::format
