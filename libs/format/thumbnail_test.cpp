/*
 * Checks thumbnail reading from the smallest parts up to whole files on disk. The fixture builders
 * encode one known picture, red on the left and blue on the right, with the usual image libraries
 * or by hand for BMP, and expect_halves looks for those colours in what comes back. Because the
 * builders share that picture, one check serves them all, with a tolerance only where the encoding
 * loses detail. The tests then cover background colours in JSON, decoding and scaling, and finally
 * archives and odd paths in a directory made for the test.
 */
#include "format/thumbnail.hpp"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>

#include "base/json/reader.hpp"
#include "format/archive.hpp"
#include "format/thumbnail_decode.hpp"

namespace sketvane::format {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A picture whose left half is red and right half blue, fully opaque.
std::vector<std::uint8_t> halves(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = px.data() + (static_cast<std::size_t>(y) * w + x) * 4;
      // With an odd width the blue half is the larger: at 63 there are 31 red columns and 32 blue.
      const bool left = x < w / 2;
      p[0] = left ? 255 : 0;
      p[1] = 0;
      p[2] = left ? 0 : 255;
      p[3] = 255;
    }
  }
  return px;
}

Bytes png_of(std::uint32_t w, std::uint32_t h) {
  png_image png{};
  // libpng's simplified calls refuse a png_image whose version is not set.
  png.version = PNG_IMAGE_VERSION;
  png.width = w;
  png.height = h;
  png.format = PNG_FORMAT_RGBA;
  const auto px = halves(w, h);
  png_alloc_size_t size = 0;
  // The first call has no buffer and only reports how many bytes the second one needs; the second
  // call then stores the length it really wrote in `size`, to which the buffer is cut.
  EXPECT_NE(png_image_write_to_memory(&png, nullptr, &size, 0, px.data(), 0, nullptr), 0);
  Bytes out(size);
  EXPECT_NE(png_image_write_to_memory(&png, out.data(), &size, 0, px.data(), 0, nullptr), 0);
  out.resize(size);
  return out;
}

// The 4000 x 1000 picture several tests use, encoded once.
const Bytes& wide_png() {
  // A local static is encoded at the first use, so a run that picks out other tests does not pay
  // for it.
  static const Bytes bytes = png_of(4000, 1000);
  return bytes;
}

// The CMYK kinds differ in two ways that must go together: whether the Adobe marker is written and
// whether the ink values are stored inverted.
enum class JpegKind { Rgb, AdobeCmyk, PlainCmyk };

Bytes jpeg_of(std::uint32_t w, std::uint32_t h, JpegKind kind = JpegKind::Rgb) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  // The error manager has to be in place before jpeg_create_compress, which already reports its
  // errors through it.
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  // Given a null buffer, libjpeg allocates one with malloc and may replace it as it grows. `mem`
  // and `size` are final only after jpeg_finish_compress, and the buffer is then ours to free.
  jpeg_mem_dest(&cinfo, &mem, &size);
  cinfo.image_width = w;
  cinfo.image_height = h;
  // Both layouts have 4 bytes per pixel, so the same row arithmetic serves them: R, G, B and an
  // ignored fourth byte, or the four inks.
  cinfo.input_components = 4;
  cinfo.in_color_space = kind == JpegKind::Rgb ? JCS_EXT_RGBA : JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 95, TRUE);
  // This has to follow jpeg_set_defaults, which chooses the marker by colour space and would
  // overwrite an earlier setting.
  cinfo.write_Adobe_marker = kind == JpegKind::AdobeCmyk;
  jpeg_start_compress(&cinfo, TRUE);
  auto px = halves(w, h);
  if (kind != JpegKind::Rgb) {
    // Red is magenta and yellow ink, blue cyan and magenta; Adobe's form
    // stores 255 minus the ink.
    for (std::size_t i = 0; i < px.size(); i += 4) {
      // Read before the inner loop writes over the same four bytes. Red is ink 0, 255, 255, 0,
      // stored in Adobe's form as 255, 0, 0, 255; blue is ink 255, 255, 0, 0, stored as 0, 0, 255,
      // 255.
      const bool red = px[i] == 255;
      std::uint8_t ink[4] = {static_cast<std::uint8_t>(red ? 0 : 255), 255,
                             static_cast<std::uint8_t>(red ? 255 : 0), 0};
      for (int c = 0; c < 4; ++c) px[i + c] = kind == JpegKind::AdobeCmyk ? 255 - ink[c] : ink[c];
    }
  }
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = px.data() + static_cast<std::size_t>(cinfo.next_scanline) * w * 4;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes out(mem, mem + size);
  std::free(mem);
  return out;
}

Bytes webp_of(std::uint32_t w, std::uint32_t h) {
  const auto px = halves(w, h);
  std::uint8_t* mem = nullptr;
  // Lossless coding keeps these opaque pixels exact, so the test can compare with a tolerance of
  // 0. The buffer belongs to the WebP library's allocator and goes back through WebPFree.
  const std::size_t size = WebPEncodeLosslessRGBA(px.data(), static_cast<int>(w), static_cast<int>(h),
                                                  static_cast<int>(w * 4), &mem);
  Bytes out(mem, mem + size);
  WebPFree(mem);
  return out;
}

// The output callback of giflib: UserData is the pointer given to EGifOpen, here the byte vector.
// Returning fewer than `n` would count as a failed write.
int gif_write(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

// Two colours (red, blue) and index 2 transparent; interlaced when asked.
Bytes gif_of(int w, int h, bool interlaced) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, gif_write, &error);
  EXPECT_NE(gif, nullptr);
  const GifColorType colors[4] = {{255, 0, 0}, {0, 0, 255}, {0, 0, 0}, {0, 0, 0}};
  ColorMapObject* map = GifMakeMapObject(4, colors);
  // Asks for GIF 89a, the version that has the graphics control extension used for transparency.
  EGifSetGifVersion(gif, true);
  EXPECT_EQ(EGifPutScreenDesc(gif, w, h, 2, 0, map), GIF_OK);
  // The last byte names colour index 2 as the transparent one. The extension applies to the image
  // that follows it, so it is written before the image description.
  const GifByteType control[4] = {0x01, 0, 0, 2};
  EXPECT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control), GIF_OK);
  EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, w, h, interlaced, nullptr), GIF_OK);
  std::vector<GifPixelType> line(static_cast<std::size_t>(w));
  const auto row_at = [&](int y) {
    // Row 0 is transparent over its whole width, which is why expect_halves refuses to look at it.
    for (int x = 0; x < w; ++x) line[x] = y == 0 ? 2 : (x < w / 2 ? 0 : 1);
    EXPECT_EQ(EGifPutLine(gif, line.data(), w), GIF_OK);
  };
  if (interlaced) {
    // giflib writes lines in the order it gets them, so an interlaced image must be fed pass by
    // pass: with 8 rows the order is 0, 4, 2, 6, 1, 3, 5, 7.
    for (int pass = 0; pass < 4; ++pass) {
      constexpr int kStart[4] = {0, 4, 2, 1};
      constexpr int kStep[4] = {8, 8, 4, 2};
      for (int y = kStart[pass]; y < h; y += kStep[pass]) row_at(y);
    }
  } else {
    for (int y = 0; y < h; ++y) row_at(y);
  }
  EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
  // EGifPutScreenDesc made its own copy of the map, so this one is still ours to free.
  GifFreeMapObject(map);
  return out;
}

// BMP numbers are little-endian, low byte first: 0x1234 becomes 0x34, 0x12.
void put16(Bytes& b, std::uint16_t v) {
  b.insert(b.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
}
void put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// BMP forms of the halves picture: `bpp` bits per pixel, a palette (red,
// blue) below 16 bits, masks for 16 and 32 bits when `masks` is set (with an
// alpha mask in a 108-byte header), rows top-down when asked.
struct BmpForm {
  std::uint16_t bpp = 24;
  bool top_down = false;
  bool masks = false;
  // 0 lets bmp_with choose the value from `masks`. Another value goes into the header as given,
  // while the rows stay uncompressed.
  std::uint32_t compression = 0;
};

// Builds the file front to back: file header, info header, then masks or palette, then the rows.
// The offsets are worked out first because the file header already states them.
Bytes bmp_with(std::uint32_t w, std::uint32_t h, BmpForm form) {
  const std::uint32_t header = form.masks && form.bpp == 32 ? 108 : 40;
  const std::uint32_t palette = form.bpp <= 8 ? 2 : 0;
  const std::uint32_t mask_bytes = form.masks && header == 40 ? 12 : 0;
  // Examples: 24 bits start at 14 + 40 = 54, 1 bit at 62 after a palette of two colours, 16 bits
  // with masks at 66, and 32 bits with masks at 14 + 108 = 122, as the larger header holds the
  // masks itself.
  const std::uint32_t data_at = 14 + header + mask_bytes + palette * 4;
  // Rows are padded to a multiple of 4 bytes: 13 pixels of 24 bits take 39 bytes, and (312 + 31) /
  // 32 * 4 gives 40.
  const std::uint32_t stride = (w * form.bpp + 31) / 32 * 4;
  const std::uint32_t compression = form.compression != 0 ? form.compression : (form.masks ? 3 : 0);
  Bytes b{'B', 'M'};
  put32(b, data_at + stride * h);
  put32(b, 0);
  put32(b, data_at);
  put32(b, header);
  put32(b, w);
  // A negative height marks rows stored from the top. The rows themselves are all alike, so
  // nothing but this field changes with `top_down`.
  put32(b, form.top_down ? static_cast<std::uint32_t>(-static_cast<std::int32_t>(h)) : h);
  put16(b, 1);
  put16(b, form.bpp);
  put32(b, compression);
  put32(b, stride * h);
  put32(b, 0);
  put32(b, 0);
  put32(b, palette);
  put32(b, 0);
  const bool wide = form.bpp == 32;
  const std::uint32_t masks[4] = {wide ? 0x00FF0000u : 0xF800u, wide ? 0x0000FF00u : 0x07E0u,
                                  wide ? 0x000000FFu : 0x001Fu, wide ? 0xFF000000u : 0u};
  if (header == 108) {
    for (std::uint32_t m : masks) put32(b, m);
    // The masks are the first part of the header beyond its 40-byte beginning; the rest of the 108
    // bytes stays 0.
    b.resize(14 + header, 0);
  } else if (mask_bytes != 0) {
    for (int i = 0; i < 3; ++i) put32(b, masks[i]);
  }
  if (palette != 0) b.insert(b.end(), {0, 0, 255, 0, 255, 0, 0, 0});  // red, blue as B, G, R, 0
  for (std::uint32_t row = 0; row < h; ++row) {
    Bytes line(stride, 0);
    for (std::uint32_t x = 0; x < w; ++x) {
      const bool red = x < w / 2;
      switch (form.bpp) {
        case 1:
          // The leftmost pixel is the highest bit. At width 13 the first 6 pixels are red, so the
          // first byte is 0x03 and the second 0xF8.
          line[x / 8] |= static_cast<std::uint8_t>((red ? 0 : 1) << (7 - x % 8));
          break;
        case 4:
          // The even pixel of each pair goes into the high half of the byte.
          line[x / 2] |= static_cast<std::uint8_t>((red ? 0 : 1) << (x % 2 == 0 ? 4 : 0));
          break;
        case 8:
          line[x] = red ? 0 : 1;
          break;
        case 16: {
          // Without masks 16 bits mean 5-5-5, where red is 0x7C00; the masks written above make it
          // 5-6-5, where red is 0xF800. Blue is the lowest 5 bits in both.
          const std::uint16_t v = form.masks ? (red ? 0xF800 : 0x001F) : (red ? 0x7C00 : 0x001F);
          line[x * 2] = static_cast<std::uint8_t>(v);
          line[x * 2 + 1] = static_cast<std::uint8_t>(v >> 8);
          break;
        }
        case 24:
          // Stored as B, G, R. Green is left at the 0 the line was filled with.
          line[x * 3] = red ? 0 : 255;
          line[x * 3 + 2] = red ? 255 : 0;
          break;
        case 32: {
          // Without masks the fourth byte is left 0, which means opaque.
          const std::uint8_t px[4] = {static_cast<std::uint8_t>(red ? 0 : 255), 0,
                                      static_cast<std::uint8_t>(red ? 255 : 0),
                                      static_cast<std::uint8_t>(form.masks ? 255 : 0)};
          std::memcpy(line.data() + x * 4, px, 4);
          break;
        }
        default:
          break;
      }
    }
    b.insert(b.end(), line.begin(), line.end());
  }
  return b;
}

// A file that can't be opened gives no bytes rather than an error.
Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Goes through a file because TIFFOpen takes a path; `dir` must exist already.
Bytes tiff_of(const fs::path& dir, std::uint32_t w, std::uint32_t h) {
  const fs::path path = dir / "fixture.tif";
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  EXPECT_NE(tiff, nullptr);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // Declares the fourth sample as alpha that is not multiplied into the colours, which is how
  // halves stores it.
  const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
  TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
  auto px = halves(w, h);
  for (std::uint32_t y = 0; y < h; ++y)
    TIFFWriteScanline(tiff, px.data() + static_cast<std::size_t>(y) * w * 4, y, 0);
  // Closing writes the TIFF directory, so the file is complete only from here on and must not be
  // read earlier.
  TIFFClose(tiff);
  return read_file(path);
}

// A directory that lives as long as the object. The process id and the test's name keep runs and
// tests apart.
struct TempDir {
  fs::path path;
  TempDir() {
    // current_test_info() is null outside a running test, so a TempDir can be made only inside
    // one.
    path = fs::temp_directory_path() / ("thumbnail_test_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(path);
  }
  ~TempDir() {
    std::error_code ignored;
    // The form with an error code does not throw for a failed removal, as an exception must not
    // leave a destructor.
    fs::remove_all(path, ignored);
  }
  fs::path write(const std::string& name, const Bytes& bytes) const {
    // The stream is a temporary that closes at the end of this statement, so the bytes are on file
    // before the path is returned.
    std::ofstream(path / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path / name;
  }
};

// Packs the entries in the order given. A failure is recorded as a failed expectation, and the
// caller goes on with an empty archive.
Bytes zip_of(const std::vector<std::pair<std::string, Bytes>>& entries) {
  ArchiveWriter writer;
  for (const auto& [name, bytes] : entries)
    EXPECT_TRUE(writer.add_entry(name, bytes, Compression::Deflate).has_value());
  auto done = writer.finish();
  EXPECT_TRUE(done.has_value());
  return done.value_or(Bytes{});
}

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Red at the far left, blue at the far right, opaque everywhere below row 0.
void expect_halves(const ThumbnailImage& image, int tolerance, std::size_t row) {
  // A failed ASSERT leaves only this helper, not the test that called it. The row must also lie
  // below the image's height, which is up to the caller.
  ASSERT_GT(row, 0u);
  const std::uint8_t* left = image.pixels.data() + row * image.width * 4;
  const std::uint8_t* right = left + (image.width - 1) * 4;
  EXPECT_NEAR(left[0], 255, tolerance);
  EXPECT_NEAR(left[2], 0, tolerance);
  EXPECT_NEAR(right[0], 0, tolerance);
  EXPECT_NEAR(right[2], 255, tolerance);
  EXPECT_EQ(left[3], 255);
  EXPECT_EQ(right[3], 255);
}

// Out-of-range channels are clamped, so 2 becomes 1 and -1 becomes 0, and a missing alpha means 1.
// An alpha that is present but no number refuses the whole colour instead of falling back to 1.
TEST(ColorFromJson, ClampsAndRequiresRgb) {
  const struct {
    const char* json;
    std::optional<doc::Color> color;
  } cases[] = {
      {R"({"r":2,"g":-1,"b":0.5})", doc::Color{1, 0, 0.5f, 1}},
      {R"({"r":0,"g":1,"b":0,"a":0.25})", doc::Color{0, 1, 0, 0.25f}},
      {R"({"r":1,"g":1,"b":1,"a":7})", doc::Color{1, 1, 1, 1}},
      {R"({"r":1,"g":1,"b":1,"a":"1"})", std::nullopt},
      {R"({"r":1,"g":1,"b":1,"a":null})", std::nullopt},
      {R"({"r":1,"g":1})", std::nullopt},
      {R"({"r":"1","g":1,"b":1})", std::nullopt},
      {R"([1,1,1])", std::nullopt},
  };
  for (const auto& c : cases) {
    auto value = base::json::parse(c.json);
    ASSERT_TRUE(value.has_value()) << c.json;
    EXPECT_EQ(color_from_json(*value), c.color) << c.json;
  }
}

// The first id in `pages` decides, not the first node: in the first case page 5 wins although node
// 1 comes earlier in the text. The two keys may come in either order. A repeated `pages` key or
// text after the closing brace refuses the document even though a background was there to find.
TEST(PageBackground, TakesTheFirstPagesBackground) {
  const struct {
    const char* text;
    std::optional<doc::Color> color;
  } cases[] = {
      {R"({"pages":[5,1],"nodes":{"1":{"background":{"r":1,"g":0,"b":0}},"5":{"id":5,"background":{"r":0,"g":0,"b":1,"a":0.5},"children":[1,2]}},"x":[]})",
       doc::Color{0, 0, 1, 0.5f}},
      {R"({"nodes":{"5":{"background":{"r":0,"g":0,"b":1}}},"pages":[5]})", doc::Color{0, 0, 1, 1}},
      {R"({"pages":[],"nodes":{"5":{"background":{"r":0,"g":0,"b":1}}}})", std::nullopt},
      {R"({"pages":[5],"nodes":{"5":{"name":"no background"}}})", std::nullopt},
      {R"({"pages":[5],"nodes":{"5":{"background":null}}})", std::nullopt},
      {R"({"pages":[5],"nodes":{}})", std::nullopt},
      {R"({"pages":[5]})", std::nullopt},
      {R"({"pages":[5],"pages":[5],"nodes":{"5":{"background":{"r":0,"g":0,"b":1}}}})", std::nullopt},
      {R"({"pages":[-5],"nodes":{}})", std::nullopt},
      {R"({"pages":[5],"nodes":{"5":{"background":{"r":0,"g":0,"b":1}}}} x)", std::nullopt},
      {R"([[5],{}])", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(page_background_from_document(c.text), c.color) << c.text;
}

TEST(MetaBackground, ReadsClientMeta) {
  EXPECT_EQ(background_from_meta(R"({"client_meta":{"background_color":{"r":0.5,"g":0.25,"b":1,"a":1}}})"),
            (doc::Color{0.5f, 0.25f, 1, 1}));
  EXPECT_EQ(background_from_meta(R"({"client_meta":{}})"), std::nullopt);
  // The colour counts only inside `client_meta`, not at the top level.
  EXPECT_EQ(background_from_meta(R"({"background_color":{"r":1,"g":1,"b":1}})"), std::nullopt);
  EXPECT_EQ(background_from_meta("{"), std::nullopt);
}

// Runs the same picture through each encoder. Only the JPEG cases get a tolerance, as their coding
// is lossy.
TEST(DecodeThumbnail, ReadsEveryFormat) {
  TempDir dir;
  const struct {
    const char* format;
    Bytes bytes;
    int tolerance;
  } cases[] = {
      {"png", png_of(64, 32), 0},
      {"jpeg", jpeg_of(64, 32), 8},
      {"jpeg adobe cmyk", jpeg_of(64, 32, JpegKind::AdobeCmyk), 8},
      {"jpeg plain cmyk", jpeg_of(64, 32, JpegKind::PlainCmyk), 8},
      {"webp", webp_of(64, 32), 0},
      {"gif", gif_of(64, 32, false), 0},
      {"gif interlaced", gif_of(64, 32, true), 0},
      {"bmp", bmp_with(63, 32, {}), 0},
      {"tiff", tiff_of(dir.path, 64, 32), 0},
  };
  for (const auto& c : cases) {
    // The side of 720 is larger than these pictures, so they come back unscaled and their pixels
    // can be compared directly.
    auto image = decode_thumbnail(c.bytes, 720);
    ASSERT_TRUE(image.has_value()) << c.format;
    EXPECT_EQ(image->width, c.format == std::string("bmp") ? 63u : 64u) << c.format;
    EXPECT_EQ(image->height, 32u) << c.format;
    ASSERT_EQ(image->pixels.size(), static_cast<std::size_t>(image->width) * image->height * 4) << c.format;
    SCOPED_TRACE(c.format);
    expect_halves(*image, c.tolerance, 16);
  }
  // The GIF's first row is the transparent colour.
  auto gif = decode_thumbnail(gif_of(8, 8, true), 720);
  ASSERT_TRUE(gif.has_value());
  // Byte 3 is the alpha of the top left pixel.
  EXPECT_EQ(gif->pixels[3], 0);
}

// Width 13 is odd and no multiple of 8, so the 1-bit form ends inside a byte, the 4-bit form in
// half a byte, and the forms below 32 bits need row padding.
TEST(DecodeThumbnail, ReadsTheBmpForms) {
  const struct {
    const char* what;
    BmpForm form;
  } cases[] = {
      {"1 bit", {.bpp = 1}},
      {"4 bits", {.bpp = 4}},
      {"8 bits top-down", {.bpp = 8, .top_down = true}},
      {"16 bits 5-5-5", {.bpp = 16}},
      {"16 bits 5-6-5 masks", {.bpp = 16, .masks = true}},
      {"24 bits top-down", {.bpp = 24, .top_down = true}},
      {"32 bits, alpha left 0", {.bpp = 32}},
      {"32 bits with an alpha mask", {.bpp = 32, .masks = true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto image = decode_thumbnail(bmp_with(13, 4, c.form), 720);
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(std::pair(image->width, image->height), std::pair(13u, 4u));
    // Rows 1 and 3 are checked, the last one included, so a wrong row length would show as shifted
    // colours.
    expect_halves(*image, 0, 1);
    expect_halves(*image, 0, 3);
  }
  // Run-length compression is not read; neither are cut-off rows.
  EXPECT_FALSE(decode_thumbnail(bmp_with(13, 4, {.bpp = 8, .compression = 1}), 720).has_value());
  Bytes cut = bmp_with(13, 4, {});
  // The row holds 39 bytes of pixels and 1 of padding, so the byte cut off is only padding; the
  // file must be refused all the same.
  cut.resize(cut.size() - 1);
  EXPECT_FALSE(decode_thumbnail(cut, 720).has_value());
}

TEST(DecodeThumbnail, FitsTheSideAndRefusesWhatItCannotRead) {
  const struct {
    const char* what;
    Bytes bytes;
    std::uint32_t side;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
  } cases[] = {
      {"wide image", wide_png(), 720, std::pair{720u, 180u}},
      {"fits already", png_of(300, 200), 720, std::pair{300u, 200u}},
      {"tall image", png_of(10, 1000), 100, std::pair{1u, 100u}},
      {"side 0", png_of(300, 200), 0, std::pair{1u, 1u}},
      {"side above the limit", png_of(30, 20), 100'000, std::pair{30u, 20u}},
      {"too wide to decode", png_of(9000, 100), 720, std::nullopt},
      {"not an image", bytes_of("hello, this is text"), 720, std::nullopt},
      {"empty", Bytes{}, 720, std::nullopt},
      {"cut short",
       [] {
         Bytes b = png_of(64, 64);
         b.resize(b.size() / 2);
         return b;
       }(),
       720, std::nullopt},
  };
  for (const auto& c : cases) {
    auto image = decode_thumbnail(c.bytes, c.side);
    ASSERT_EQ(image.has_value(), c.size.has_value()) << c.what;
    // The assertion above has shown that both sides agree, so past this line c.size holds a value
    // too.
    if (!image) continue;
    EXPECT_EQ(std::pair(image->width, image->height), *c.size) << c.what;
  }
  // Averaging keeps the halves apart away from the seam.
  auto scaled = decode_thumbnail(wide_png(), 720);
  ASSERT_TRUE(scaled.has_value());
  expect_halves(*scaled, 0, 90);
  // Column 359 is the last red one: it ends at 360 * 4000 / 720 = 2000, just where the source
  // turns blue. Its fractional weights must still add up to full alpha.
  const std::uint8_t* seam = scaled->pixels.data() + (90 * 720 + 359) * 4;
  EXPECT_EQ(seam[3], 255);
}

TEST(FitWithin, AveragesByCoverageAndAlpha) {
  // 3 x 1: opaque red, transparent green, opaque blue -> 2 x 1 halves of 1.5
  // pixels each: red with a third of the transparent pixel, and so on.
  ThumbnailImage image{3, 1, {255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 255}};
  // The height scales to 1 * 2 / 3, which rounds to 1. Each target pixel covers an area of 1.5, of
  // which 1 is opaque, so its alpha is 255 / 1.5 = 170.
  ThumbnailImage fitted = fit_within(image, 2);
  ASSERT_EQ(fitted.width, 2u);
  ASSERT_EQ(fitted.height, 1u);
  // Transparent colour does not bleed in; coverage lowers alpha.
  EXPECT_EQ(std::vector<std::uint8_t>(fitted.pixels.begin(), fitted.pixels.begin() + 4),
            (std::vector<std::uint8_t>{255, 0, 0, 170}));
  EXPECT_EQ(std::vector<std::uint8_t>(fitted.pixels.begin() + 4, fitted.pixels.end()),
            (std::vector<std::uint8_t>{0, 0, 255, 170}));
}

// The same PNG is written under several names to show that the extension decides how a file is
// read: it gives a picture as f.png, but nothing as .svg, as .sketvane or without an extension.
TEST(ReadThumbnail, ReadsOwnFilesFigArchivesAndImages) {
  TempDir dir;
  const Bytes document =
      bytes_of(R"({"format":"sketvane","pages":[1],"nodes":{"1":{"background":{"r":1,"g":1,"b":0}}}})");
  const Bytes meta = bytes_of(R"({"client_meta":{"background_color":{"r":0,"g":0,"b":1,"a":1}}})");
  const Bytes& png = wide_png();
  const auto own = dir.write("a.sketvane", zip_of({{"document.json", document}, {"thumbnail.png", png}}));
  const auto own_no_picture = dir.write("b.sketvane", zip_of({{"document.json", document}}));
  // The upper-case extension must be recognised too, and a broken picture must not cost the
  // background.
  const auto fig = dir.write("c.FIG", zip_of({{"meta.json", meta}, {"thumbnail.png", bytes_of("broken")}}));
  // A broken document.json does not fall back to meta.json.
  const auto broken = dir.write("d.fig", zip_of({{"document.json", bytes_of("{")}, {"meta.json", meta}}));
  const auto not_zip = dir.write("e.sketvane", png);
  const auto image = dir.write("f.png", png);
  const auto svg = dir.write("g.svg", png);
  const auto zip = dir.write("h.zip", zip_of({{"thumbnail.png", png}}));
  const auto bare = dir.write("noextension", png);
  const auto fake = dir.write("i.png", bytes_of("no image here"));
  // A pipe with no writer would block a reader that opened it.
  const fs::path fifo = dir.path / "pipe.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A directory with an archive's extension has to come back empty like a missing file.
  const fs::path folder = dir.path / "folder.sketvane";
  fs::create_directory(folder);

  // An empty `size` means that no picture is expected. It is kept apart from the background, since
  // either can be found without the other.
  const struct {
    fs::path path;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
    std::optional<doc::Color> background;
  } cases[] = {
      {own, std::pair{720u, 180u}, doc::Color{1, 1, 0, 1}},
      {own_no_picture, std::nullopt, doc::Color{1, 1, 0, 1}},
      {fig, std::nullopt, doc::Color{0, 0, 1, 1}},
      {broken, std::nullopt, std::nullopt},
      {not_zip, std::nullopt, std::nullopt},
      {image, std::pair{720u, 180u}, std::nullopt},
      {svg, std::nullopt, std::nullopt},
      {zip, std::nullopt, std::nullopt},
      {bare, std::nullopt, std::nullopt},
      {fake, std::nullopt, std::nullopt},
      {dir.path / "missing.sketvane", std::nullopt, std::nullopt},
      {dir.path / "missing.png", std::nullopt, std::nullopt},
      {fifo, std::nullopt, std::nullopt},
      {folder, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const FileThumbnail t = read_thumbnail(c.path.string(), 720);
    ASSERT_EQ(t.image.has_value(), c.size.has_value()) << c.path;
    if (t.image) { EXPECT_EQ(std::pair(t.image->width, t.image->height), *c.size) << c.path; }
    EXPECT_EQ(t.background, c.background) << c.path;
    // The function that reads only the picture must agree with read_thumbnail on whether there is
    // one.
    EXPECT_EQ(read_thumbnail_image(c.path.string(), 720).has_value(), c.size.has_value()) << c.path;
  }
}

TEST(ReadThumbnail, RefusesOversizedRasterFiles) {
  TempDir dir;
  // A valid picture followed by padding to 40 MiB: too long to read.
  Bytes bytes = png_of(16, 16);
  const fs::path path = dir.write("big.png", bytes);
  // Growing the file adds zero bytes after the end of the PNG, so only its length can be the
  // reason for a refusal.
  fs::resize_file(path, 40u << 20);
  EXPECT_FALSE(read_thumbnail_image(path.string(), 720).has_value());
  // A file of exactly the limit is still read, and the padding left after the picture does no
  // harm.
  fs::resize_file(path, kRasterFileLimit);
  EXPECT_TRUE(read_thumbnail_image(path.string(), 720).has_value());
}

}  // namespace
}  // namespace sketvane::format
