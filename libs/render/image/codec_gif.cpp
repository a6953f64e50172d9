// GIF through giflib's record reader (not DGifSlurp, which allocates every
// frame at the size its descriptor states): frames are read line by line
// into one canvas, so the only memory a file can ask for is the checked
// canvas, one line and the frames the caller's budget allows.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "render/image/codecs_p.hpp"

namespace sketvane::render::image_detail {
namespace {

struct GifSource {
  Bytes bytes;
  // Never passes the size of `bytes`, so the remaining length in gif_read cannot wrap.
  std::size_t at = 0;
};

// The callback giflib reads through. Near the end it returns fewer bytes than wanted, or 0, which
// giflib takes as a read error.
int gif_read(GifFileType* gif, GifByteType* out, int wanted) {
  auto* in = static_cast<GifSource*>(gif->UserData);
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
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

// The graphic control extension that applies to the next frame.
struct FrameControl {
  int disposal = 0;
  // -1 matches no colour index, so nothing is treated as transparent.
  int transparent = -1;
  std::uint32_t delay_ms = 0;
};

enum class Step : std::uint8_t { Frame, End, Error };

struct Reader {
  GifHandle gif;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // A still whose file states no screen takes its first frame's size.
  bool screenless = false;
  // RGBA, kept from frame to frame: a frame draws only its own rectangle over what dispose left of
  // the one before.
  PixelBytes canvas;
  PixelBytes saved;  // the canvas before a "restore previous" frame
  std::vector<GifPixelType> line;

  // Skips extensions (noting the graphic control) up to the next image and
  // draws it onto the canvas.
  Step next(FrameControl& control) {
    // Extensions come before the image they apply to, so `control` is filled in on earlier turns
    // and used when the image is met.
    for (;;) {
      GifRecordType type = UNDEFINED_RECORD_TYPE;
      if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) return Step::Error;
      if (type == TERMINATE_RECORD_TYPE) return Step::End;
      if (type == EXTENSION_RECORD_TYPE) {
        if (!read_extension(control)) return Step::Error;
        continue;
      }
      if (type == IMAGE_DESC_RECORD_TYPE) return draw_image(control) ? Step::Frame : Step::Error;
    }
  }

  bool read_extension(FrameControl& control) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) return false;
    // The first byte of a block is its length; at least 4 are needed for the fields read below.
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
      // Bits 2 to 4 hold the disposal and bit 0 says whether a transparent index is given: 0x09
      // means disposal 2 with transparency.
      control.disposal = (block[1] >> 2) & 0x07;
      control.transparent = (block[1] & 0x01) != 0 ? block[4] : -1;
      // The file counts in hundredths of a second, low byte first: bytes 10 and 0 make 100 ms.
      control.delay_ms = (static_cast<std::uint32_t>(block[2]) | (static_cast<std::uint32_t>(block[3]) << 8)) * 10;
    }
    // The remaining sub-blocks must be read to the end, or the next record would be looked for in
    // the middle of this one.
    while (block != nullptr) {
      if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) return false;
    }
    return true;
  }

  bool draw_image(const FrameControl& control) {
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return false;
    const GifImageDesc& frame = gif->Image;
    // A frame's own palette takes precedence over the one shared by the file.
    const ColorMapObject* colors = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
    if (colors == nullptr || frame.Width <= 0 || frame.Height <= 0) return false;
    // The canvas is made when the first frame is met, so that a file that
    // is only a screen descriptor allocates nothing.
    if (canvas.empty()) {
      if (screenless) {
        width = static_cast<std::uint32_t>(frame.Width);
        height = static_cast<std::uint32_t>(frame.Height);
      }
      if (!decodable(width, height)) return false;
      canvas.assign(std::size_t{width} * height * 4, 0);
    }
    // A canvas sized after the frame has no room for an offset, so the frame goes to the corner.
    const long left = screenless ? 0 : frame.Left;
    const long top = screenless ? 0 : frame.Top;
    // The copy must be taken before drawing, since it is what dispose puts back.
    if (control.disposal == 3) saved = canvas;
    // Sized by the frame, which may be wider than the canvas; put_row does the clipping.
    line.resize(static_cast<std::size_t>(frame.Width));
    auto put_row = [&](long y) {
      const long cy = top + y;
      if (cy < 0 || cy >= static_cast<long>(height)) return;
      for (long x = 0; x < frame.Width; ++x) {
        const long cx = left + x;
        const int index = line[static_cast<std::size_t>(x)];
        // Skipped pixels keep what earlier frames drew. Indexes beyond the palette are skipped as
        // well, so the lookup below stays inside it.
        if (cx < 0 || cx >= static_cast<long>(width) || index == control.transparent || index >= colors->ColorCount)
          continue;
        const GifColorType c = colors->Colors[index];
        std::uint8_t* px = canvas.data() + (static_cast<std::size_t>(cy) * width + static_cast<std::size_t>(cx)) * 4;
        px[0] = c.Red;
        px[1] = c.Green;
        px[2] = c.Blue;
        px[3] = 255;
      }
    };
    // Interlaced rows arrive in four passes. For a height of 10 these are 0, 8, then 4, then 2, 6,
    // then 1, 3, 5, 7, 9; together they cover each row once.
    if (frame.Interlace) {
      constexpr int kStart[4] = {0, 4, 2, 1};
      constexpr int kStep[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass) {
        for (long y = kStart[pass]; y < frame.Height; y += kStep[pass]) {
          // A row that falls outside the canvas is still decoded, because the lines come from one
          // continuous stream.
          if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) return false;
          put_row(y);
        }
      }
      return true;
    }
    for (long y = 0; y < frame.Height; ++y) {
      if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) return false;
      put_row(y);
    }
    return true;
  }

  // What the frame leaves behind for the next one.
  void dispose(const FrameControl& control) {
    // Swapping saves a copy. `saved` then holds the drawn frame, which does no harm: draw_image
    // overwrites it before the next restore.
    if (control.disposal == 3 && saved.size() == canvas.size()) {
      canvas.swap(saved);
      return;
    }
    if (control.disposal != 2) return;
    // Still describes the frame just drawn, as long as this runs before the next record is read.
    const GifImageDesc& frame = gif->Image;
    const long x0 = std::clamp<long>(frame.Left, 0, width);
    // Clamping keeps the cleared area on the canvas: left 5 and width 10 on a canvas 12 wide clear
    // columns 5 to 11. The area becomes transparent, not the file's background colour.
    const long x1 = std::clamp<long>(long{frame.Left} + frame.Width, 0, width);
    const long y0 = std::clamp<long>(frame.Top, 0, height);
    const long y1 = std::clamp<long>(long{frame.Top} + frame.Height, 0, height);
    for (long y = y0; y < y1 && x1 > x0; ++y) {
      std::uint8_t* row = canvas.data() + (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x0)) * 4;
      std::fill_n(row, static_cast<std::size_t>(x1 - x0) * 4, std::uint8_t{0});
    }
  }
};

std::optional<Reader> open_gif(GifSource& source, bool allow_screenless) {
  int error = 0;
  Reader reader;
  // giflib keeps the address of `source`, not of the reader, so the reader can be moved out while
  // the caller's source must stay in place.
  reader.gif.reset(DGifOpen(&source, gif_read, &error));
  if (!reader.gif) return std::nullopt;
  if (reader.gif->SWidth <= 0 || reader.gif->SHeight <= 0) {
    if (!allow_screenless) return std::nullopt;
    reader.screenless = true;
    return reader;
  }
  reader.width = static_cast<std::uint32_t>(reader.gif->SWidth);
  reader.height = static_cast<std::uint32_t>(reader.gif->SHeight);
  // Limits the sides only; the whole canvas is checked by `decodable` before it is allocated.
  if (reader.width > kMaxImageSide || reader.height > kMaxImageSide) return std::nullopt;
  return reader;
}

}  // namespace

std::optional<GifImage> read_gif(Bytes bytes, GifFrameBudget budget) {
  // Declared before the reader and so destroyed after it, which keeps the pointer held by giflib
  // valid until the file is closed.
  GifSource source{bytes};
  auto reader = open_gif(source, false);
  if (!reader) return std::nullopt;
  // The budget is asked before a frame is decoded, as each kept frame costs a full canvas.
  const std::size_t limit = budget(reader->width, reader->height);
  if (limit == 0) return std::nullopt;
  GifImage out{reader->width, reader->height, {}};
  while (out.frames.size() < limit) {
    // Fresh for each frame, so a frame without a graphic control does not inherit the last one's
    // delay or transparency.
    FrameControl control;
    // A damaged frame ends the loop just like the end of the file: the frames before it are kept,
    // and the list may be empty.
    if (reader->next(control) != Step::Frame) break;
    // The canvas is copied before dispose changes it for the next frame.
    out.frames.push_back({reader->canvas, control.delay_ms});
    reader->dispose(control);
  }
  return out;
}

std::optional<RawImage> read_gif_still(Bytes bytes, bool header_only) {
  GifSource source{bytes};
  auto reader = open_gif(source, true);
  if (!reader || (!reader->screenless && !decodable(reader->width, reader->height))) return std::nullopt;
  RawImage raw;
  raw.format = ImageFormat::Gif;
  raw.width = reader->width;
  raw.height = reader->height;
  // A screenless file reports 0 × 0 here, since its size is known only once the first frame has
  // been read.
  if (header_only) return raw;
  FrameControl control;
  if (reader->next(control) != Step::Frame) return std::nullopt;
  // Taken again because drawing the first frame sets the size of a screenless file.
  raw.width = reader->width;
  raw.height = reader->height;
  raw.rgba = std::move(reader->canvas);
  return raw;
}

}  // namespace sketvane::render::image_detail
