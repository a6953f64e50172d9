// WebP through libwebp: a still image directly, an animation's first frame
// through the animation decoder; the ICC profile from the container's ICCP
// chunk.
#include <webp/decode.h>
#include <webp/demux.h>

#include <memory>

#include "render/image/codecs_p.hpp"

namespace sketvane::render::image_detail {
namespace {

std::optional<std::vector<std::uint8_t>> webp_icc(Bytes bytes) {
  const WebPData data{bytes.data(), bytes.size()};
  std::unique_ptr<WebPDemuxer, decltype(&WebPDemuxDelete)> demux(WebPDemux(&data), &WebPDemuxDelete);
  if (!demux) return std::nullopt;
  WebPChunkIterator chunk;
  if (WebPDemuxGetChunk(demux.get(), "ICCP", 1, &chunk) == 0) return std::nullopt;
  std::vector<std::uint8_t> icc(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
  WebPDemuxReleaseChunkIterator(&chunk);
  return icc;
}

bool first_animation_frame(Bytes bytes, RawImage& raw) {
  WebPAnimDecoderOptions options;
  if (WebPAnimDecoderOptionsInit(&options) == 0) return false;
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  const WebPData data{bytes.data(), bytes.size()};
  std::unique_ptr<WebPAnimDecoder, decltype(&WebPAnimDecoderDelete)> decoder(WebPAnimDecoderNew(&data, &options),
                                                                            &WebPAnimDecoderDelete);
  if (!decoder) return false;
  WebPAnimInfo info;
  if (WebPAnimDecoderGetInfo(decoder.get(), &info) == 0 || info.canvas_width != raw.width ||
      info.canvas_height != raw.height) {
    return false;
  }
  std::uint8_t* frame = nullptr;
  int timestamp = 0;
  if (WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp) == 0 || frame == nullptr) return false;
  raw.rgba.assign(frame, frame + raw.rgba.size());
  return true;
}

}  // namespace

std::optional<RawImage> read_webp(Bytes bytes, bool header_only) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) return std::nullopt;
  if (features.width <= 0 || features.height <= 0 || !decodable(features.width, features.height))
    return std::nullopt;
  RawImage raw;
  raw.format = ImageFormat::WebP;
  raw.width = static_cast<std::uint32_t>(features.width);
  raw.height = static_cast<std::uint32_t>(features.height);
  raw.icc = webp_icc(bytes);
  if (header_only) return raw;
  // Cleared first: rows a broken file leaves unwritten show nothing.
  raw.rgba.assign(std::size_t{raw.width} * raw.height * 4, 0);
  if (features.has_animation != 0) {
    if (!first_animation_frame(bytes, raw)) return std::nullopt;
    return raw;
  }
  if (WebPDecodeRGBAInto(bytes.data(), bytes.size(), raw.rgba.data(), raw.rgba.size(),
                         static_cast<int>(raw.width * 4)) == nullptr) {
    return std::nullopt;
  }
  return raw;
}

}  // namespace sketvane::render::image_detail
