/*
 * Encodes plain RGBA pixels or palette indices into complete image files, and builds ICC profiles
 * to embed in them, returning everything as byte vectors. Pixel input must hold w × h × 4 bytes
 * even for grey output, which reads only the red channel. The JPEG, WebP and TIFF encoders take a
 * profile's bytes directly, while the PNG encoder takes ready-made chunks, built with png_chunk
 * and be32_values. The TIFF encoder goes through a temporary file; the others collect their output
 * in memory.
 */
#pragma once
// Small image files made by the tests with the codec libraries themselves:
// PNG (with extra colour chunks spliced in), JPEG, lossless WebP, GIF with
// frames, TIFF, and ICC profiles from lcms2.
#include <cstdio>  // jpeglib.h needs FILE

#include <gif_lib.h>
#include <jpeglib.h>
#include <lcms2.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>
#include <webp/encode.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sketvane::render::testing {

using Bytes = std::vector<std::uint8_t>;

// Bitwise CRC-32 as PNG chunks use it. Inverting on entry and on exit lets an earlier result be
// passed as crc to carry on: the CRC of a, passed along with b, gives the CRC of a followed by b.
// With no data, crc comes back unchanged.
inline std::uint32_t crc32_of(const std::uint8_t* data, std::size_t n, std::uint32_t crc = 0) {
  crc = ~crc;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    // The subtraction gives all ones when the low bit is set and zero otherwise, so the polynomial
    // is applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
  }
  return ~crc;
}

// Highest byte first: 0x01020304 is appended as 1, 2, 3, 4.
inline void put_be32(Bytes& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// One PNG chunk with its length and CRC.
inline Bytes png_chunk(const char type[5], const Bytes& data) {
  Bytes out;
  // The length counts the data alone, while the CRC covers type and data. An empty chunk is thus
  // 12 bytes: length, type and CRC.
  put_be32(out, static_cast<std::uint32_t>(data.size()));
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  put_be32(out, crc32_of(body.data(), body.size()));
  return out;
}

// Payload for chunks made of 32-bit numbers, such as gAMA: {45455} gives 0, 0, 177, 143.
inline Bytes be32_values(std::initializer_list<std::uint32_t> values) {
  Bytes out;
  for (std::uint32_t v : values) put_be32(out, v);
  return out;
}

// A PNG of straight RGBA pixels (or grey, taken from the red channel), with
// `chunks` inserted right after the header; `wide` writes 16-bit interlaced
// samples (each byte v as v × 257).
inline Bytes encode_png(std::uint32_t w, std::uint32_t h, const Bytes& rgba, const Bytes& chunks = {},
                        bool grey = false, bool wide = false) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // The write callback gets out back through the io pointer and appends each block, so out must
  // stay in place until the write struct is destroyed.
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
        o->insert(o->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, w, h, wide ? 16 : 8, grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGBA,
               wide ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const std::size_t channels = grey ? 1 : 4;
  const std::size_t sample = wide ? 2 : 1;
  std::vector<std::uint8_t> image(std::size_t{w} * h * channels * sample);
  std::vector<png_bytep> rows(h);
  for (std::uint32_t y = 0; y < h; ++y) {
    rows[y] = image.data() + std::size_t{y} * w * channels * sample;
    for (std::uint32_t x = 0; x < w; ++x) {
      for (std::size_t c = 0; c < channels; ++c) {
        // The source always has four bytes per pixel, so with one grey channel c stays 0 and red
        // is read.
        const std::uint8_t v = rgba[(std::size_t{y} * w + x) * 4 + c];
        // Both bytes of a wide sample are equal, so byte order does not matter: 200 becomes
        // 0xC8C8, which is 51400 = 200 × 257.
        for (std::size_t k = 0; k < sample; ++k) rows[y][(x * channels + c) * sample + k] = v;
      }
    }
  }
  // Writing the whole image in one call lets libpng make the seven interlace passes itself, which
  // is why all row pointers are set up first.
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Signature (8) + IHDR (25).
  out.insert(out.begin() + 33, chunks.begin(), chunks.end());
  return out;
}

inline Bytes encode_jpeg(std::uint32_t w, std::uint32_t h, const Bytes& rgba,
                         const std::optional<Bytes>& icc = std::nullopt, bool grey = false) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  // Set before the compressor is created, since creation can already report errors. The standard
  // handler ends the process on a fatal one.
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &mem, &size);
  cinfo.image_width = w;
  cinfo.image_height = h;
  cinfo.input_components = grey ? 1 : 4;
  // The fourth byte of each pixel is skipped, so alpha is lost.
  cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_RGBA;
  jpeg_set_defaults(&cinfo);
  // Still lossy at 95, so decoded pixels should be compared with a tolerance.
  jpeg_set_quality(&cinfo, 95, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  // The profile markers have to go after the start of compression and before the first scanline.
  if (icc) jpeg_write_icc_profile(&cinfo, icc->data(), static_cast<unsigned>(icc->size()));
  Bytes line(std::size_t{w} * 4);
  while (cinfo.next_scanline < h) {
    const std::uint8_t* src = rgba.data() + std::size_t{cinfo.next_scanline} * w * 4;
    if (grey) {
      // Packs the red bytes into the first w bytes of the line, all that a one-component scanline
      // reads.
      for (std::uint32_t x = 0; x < w; ++x) line[x] = src[x * 4];
    } else {
      std::memcpy(line.data(), src, line.size());
    }
    JSAMPROW row = line.data();
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // mem and size are final only once compression has finished. The library allocated the buffer
  // with malloc, so it is copied and then freed here.
  Bytes out(mem, mem + size);
  std::free(mem);
  return out;
}

// Lowest byte first, as RIFF sizes need: 10 is appended as 10, 0, 0, 0.
inline void put_le32(Bytes& out, std::uint32_t v) {
  for (int s = 0; s < 32; s += 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// Lossless WebP; with an ICC profile, in the extended container.
inline Bytes encode_webp(std::uint32_t w, std::uint32_t h, const Bytes& rgba,
                         const std::optional<Bytes>& icc = std::nullopt) {
  std::uint8_t* mem = nullptr;
  const std::size_t size = WebPEncodeLosslessRGBA(rgba.data(), static_cast<int>(w), static_cast<int>(h),
                                                  static_cast<int>(w * 4), &mem);
  Bytes simple(mem, mem + size);
  WebPFree(mem);
  if (!icc) return simple;
  Bytes body{'W', 'E', 'B', 'P', 'V', 'P', '8', 'X'};
  // Payload size of the VP8X chunk: four bytes of flags, then three each for width and height.
  put_le32(body, 10);
  body.insert(body.end(), {0x20 | 0x10, 0, 0, 0});  // ICC and alpha
  // Each dimension is stored less one in 24 bits, lowest byte first: width 300 becomes 299,
  // written 43, 1, 0.
  for (std::uint32_t v : {w - 1, h - 1})
    for (int s = 0; s < 24; s += 8) body.push_back(static_cast<std::uint8_t>(v >> s));
  body.insert(body.end(), {'I', 'C', 'C', 'P'});
  put_le32(body, static_cast<std::uint32_t>(icc->size()));
  body.insert(body.end(), icc->begin(), icc->end());
  // RIFF chunks start at even offsets. The padding byte is not counted in the chunk's size, but it
  // does count in the size of the whole file.
  if (icc->size() % 2) body.push_back(0);
  // Skips the 12 bytes of "RIFF", size and "WEBP" in the simple file, as the new container has its
  // own.
  body.insert(body.end(), simple.begin() + 12, simple.end());  // the VP8L chunk
  Bytes out{'R', 'I', 'F', 'F'};
  // The RIFF size leaves out its own first 8 bytes, which is why body begins at "WEBP".
  put_le32(out, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// One GIF frame: a rectangle of palette indices with its control block.
struct GifTestFrame {
  int left = 0;
  int top = 0;
  int width = 1;
  int height = 1;
  // Row by row from the top; a list shorter than width × height is filled up with index 0, red.
  std::vector<std::uint8_t> indices;
  // Hundredths of a second: 10 is 0.1 s.
  int delay_cs = 0;
  // Shifted past the two low bits of the control byte: 2 becomes 8, or 9 with a transparent index.
  int disposal = 0;
  // The palette index to treat as transparent; negative means none.
  int transparent = -1;
};

// The palette of test GIFs: red, green, blue, white.
inline Bytes encode_gif(int width, int height, const std::vector<GifTestFrame>& frames) {
  Bytes out;
  int error = 0;
  // The callback must return the number of bytes it took, since giflib treats a smaller count as a
  // write error.
  GifFileType* gif = EGifOpen(&out, [](GifFileType* g, const GifByteType* data, int n) {
    auto* o = static_cast<Bytes*>(g->UserData);
    o->insert(o->end(), data, data + n);
    return n;
  }, &error);
  const GifColorType colors[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  // giflib wants a power of two as the colour count. The map stays owned here and is freed after
  // the file is closed.
  ColorMapObject* map = GifMakeMapObject(4, colors);
  // Selects GIF89a, which the control blocks need, and must come before the screen descriptor,
  // because the signature is written with it.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, width, height, 2, 0, map);
  for (const GifTestFrame& f : frames) {
    // The delay goes lowest byte first: 300 becomes 44, 1. The block applies to the image that
    // follows, so it is written before the image descriptor.
    const GifByteType control[4] = {
        static_cast<GifByteType>((f.disposal << 2) | (f.transparent >= 0 ? 1 : 0)),
        static_cast<GifByteType>(f.delay_cs & 0xFF), static_cast<GifByteType>(f.delay_cs >> 8),
        static_cast<GifByteType>(f.transparent >= 0 ? f.transparent : 0)};
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
    EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, false, nullptr);
    std::vector<GifPixelType> line(static_cast<std::size_t>(f.width));
    for (int y = 0; y < f.height; ++y) {
      for (int x = 0; x < f.width; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * f.width + x;
        line[x] = i < f.indices.size() ? f.indices[i] : 0;
      }
      EGifPutLine(gif, line.data(), f.width);
    }
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// A file that can't be opened gives an empty result.
inline Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline Bytes encode_tiff(std::uint32_t w, std::uint32_t h, const Bytes& rgba,
                         const std::optional<Bytes>& icc = std::nullopt) {
  // The process id keeps parallel test processes apart, and the atomic counter does so for calls
  // and threads within one process.
  static std::atomic<int> counter{0};
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("sketvane_test_" + std::to_string(::getpid()) + "_" +
                                      std::to_string(counter++) + ".tif");
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // Marks the fourth sample as straight alpha, so readers don't take the colours as premultiplied.
  const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
  TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
  if (icc) TIFFSetField(tiff, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(icc->size()), icc->data());
  for (std::uint32_t y = 0; y < h; ++y) {
    // libtiff takes a mutable buffer, so each row is copied out of the const input.
    Bytes row(rgba.begin() + std::size_t{y} * w * 4, rgba.begin() + std::size_t{y + 1} * w * 4);
    TIFFWriteScanline(tiff, row.data(), y, 0);
  }
  // Closing writes out the remaining data and the directory, so the file can be read back only
  // after this.
  TIFFClose(tiff);
  Bytes out = read_file(path);
  std::filesystem::remove(path);
  return out;
}

// DisplayP3 pairs the P3 primaries with the sRGB curve, and Linear pairs the sRGB primaries with
// gamma 1.
enum class TestProfile { Srgb, DisplayP3, Grey, Linear };

// The profile's bytes; the profile is closed.
inline Bytes saved_profile(cmsHPROFILE h) {
  cmsUInt32Number size = 0;
  // With a null buffer the call only reports the size needed; the second call fills the buffer.
  cmsSaveProfileToMem(h, nullptr, &size);
  Bytes out(size);
  cmsSaveProfileToMem(h, out.data(), &size);
  cmsCloseProfile(h);
  return out;
}

// An ICC profile with the given description (ASCII, language "en").
inline Bytes make_icc(TestProfile kind, const std::string& description) {
  cmsHPROFILE h = nullptr;
  const cmsCIExyY d65{0.3127, 0.3290, 1};
  if (kind == TestProfile::Srgb) {
    h = cmsCreate_sRGBProfile();
  } else if (kind == TestProfile::Grey) {
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
    h = cmsCreateGrayProfile(&d65, curve);
    cmsFreeToneCurve(curve);
  } else {
    // In order: exponent, scale, offset, slope of the linear part, and the input where the two
    // parts meet. An input of 0.5 gives ((0.5 + 0.055) / 1.055)^2.4, about 0.214.
    const cmsFloat64Number params[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve* curve = kind == TestProfile::Linear ? cmsBuildGamma(nullptr, 1.0)
                                                      : cmsBuildParametricToneCurve(nullptr, 4, params);
    // One curve serves all three channels, so it is freed once, after the profile has taken its
    // own copy.
    cmsToneCurve* curves[3] = {curve, curve, curve};
    const cmsCIExyYTRIPLE p3{{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}};
    const cmsCIExyYTRIPLE srgb{{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
    h = cmsCreateRGBProfile(&d65, kind == TestProfile::Linear ? &srgb : &p3, curves);
    cmsFreeToneCurve(curve);
  }
  cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(mlu, "en", "US", description.c_str());
  // Replaces the description that the library gave the profile, if any. The tag is copied, so mlu
  // can be freed at once.
  cmsWriteTag(h, cmsSigProfileDescriptionTag, mlu);
  cmsMLUfree(mlu);
  return saved_profile(h);
}

// An sRGB profile whose description is an older-style "desc" record: the
// bytes of its ASCII part and the UTF-16 units of its Unicode part, each
// written with a terminating zero (the Unicode part none when empty).
inline Bytes make_icc_text_description(std::string_view ascii, std::u16string_view unicode) {
  Bytes desc{'d', 'e', 's', 'c', 0, 0, 0, 0};
  const auto be32 = [&](std::size_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) desc.push_back(static_cast<std::uint8_t>(v >> shift));
  };
  // The count includes the terminating zero: "abc" is announced as 4.
  be32(ascii.size() + 1);
  desc.insert(desc.end(), ascii.begin(), ascii.end());
  desc.push_back(0);
  be32(0);  // Unicode language code
  be32(unicode.empty() ? 0 : unicode.size() + 1);
  // Units go highest byte first, and a surrogate pair simply counts as two units.
  for (char16_t u : unicode) desc.insert(desc.end(), {static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u)});
  if (!unicode.empty()) desc.insert(desc.end(), {0, 0});
  desc.insert(desc.end(), 70, 0);  // the ScriptCode part, unused
  // The library frees a raw tag that replaces one it made itself as the
  // kind it made, so the description goes into a profile read back.
  const Bytes srgb = make_icc(TestProfile::Srgb, "");
  cmsHPROFILE h = cmsOpenProfileFromMem(srgb.data(), static_cast<cmsUInt32Number>(srgb.size()));
  cmsWriteRawTag(h, cmsSigProfileDescriptionTag, desc.data(), static_cast<cmsUInt32Number>(desc.size()));
  return saved_profile(h);
}

// Straight RGBA of one colour.
inline Bytes fill_rgba(std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                       std::uint8_t a = 255) {
  Bytes out;
  out.reserve(std::size_t{w} * h * 4);
  // Widening w before the multiplication keeps the pixel count from wrapping at 32 bits, as 65536
  // × 65536 would, to 0.
  for (std::size_t i = 0; i < std::size_t{w} * h; ++i) out.insert(out.end(), {r, g, b, a});
  return out;
}

}  // namespace sketvane::render::testing
