/*
 * Turns a styled text sample into a texture. A key is hashed from the style, text and pixel
 * density, a worker thread renders the missing picture, and the UI side makes a texture of the
 * result in upload_finished. A key becomes pending when find_or_request sends its job, and gets an
 * entry when its result is taken, so a finished sample is not found before an upload. Two channels
 * join the threads: the worker touches neither the entries nor the textures, and the mutex guards
 * the entries, pending keys and retired textures.
 */
#include "ui/font_preview/font_preview.hpp"

#include <imgui.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "base/hash.hpp"
#include "base/thread.hpp"
#include "base/utf8.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "doc/values/value_text.hpp"
#include "render/encode/image_encode.hpp"
#include "render/node_render.hpp"
#include "text/family_faces.hpp"
#include "text/font_database.hpp"
#include "text/layout_text.hpp"
#include "ui/assets_panel/asset_thumbnails.hpp"
#include "ui/editor_app.hpp"
#include "ui/typography/ascii_case.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {

namespace {

// The closing byte 0xFF never occurs in UTF-8, so it marks where a field ends: "ab" then "c"
// hashes differently from "a" then "bc".
void feed_text(base::SipHasher13& h, std::string_view text) {
  h.write(text);
  const std::byte end{0xFF};
  h.write(std::span<const std::byte>(&end, 1));
}

void feed_f64(base::SipHasher13& h, double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  std::array<std::byte, 8> bytes{};
  for (std::size_t i = 0; i < 8; ++i) bytes[i] = static_cast<std::byte>((bits >> (8 * i)) & 0xFF);
  h.write(bytes);
}

void feed_byte(base::SipHasher13& h, std::uint8_t v) {
  const std::byte b{v};
  h.write(std::span<const std::byte>(&b, 1));
}

// Every character but the space has a glyph in the face the database gives
// for the family, and that face is the family's own.
bool family_has_glyphs(std::string_view family, std::string_view face_name, std::string_view text) {
  const text::FontFacePtr face = text::match_font(family, face_name);
  // match_font can answer with a face of another family, and a name drawn in that one would show
  // the wrong typeface.
  if (!face || !ascii_iequals(face->family, family) || face->charmap.empty()) return false;
  for (std::size_t pos = 0; pos < text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(text, pos);
    // A length of 0 would leave pos where it is and loop forever, so the check ends here and
    // accepts what came before.
    if (d.length == 0) break;
    pos += d.length;
    if (d.code_point == U' ') continue;
    if (!face->charmap.contains(d.code_point)) return false;
  }
  return true;
}

}  // namespace

std::uint64_t font_preview_key(const doc::TextStyle& style, std::string_view text, float pixels_per_point) {
  base::SipHasher13 h;
  feed_text(h, style.font_family);
  feed_text(h, style.font_style);
  feed_f64(h, style.font_size);
  feed_text(h, text);
  // The density goes in unclamped, so 3.0 and 4.0 have separate entries although both render at
  // scale 3.
  const auto ppp = std::bit_cast<std::uint32_t>(pixels_per_point);
  std::array<std::byte, 4> ppp_bytes{};
  for (std::size_t i = 0; i < 4; ++i) ppp_bytes[i] = static_cast<std::byte>((ppp >> (8 * i)) & 0xFF);
  h.write(ppp_bytes);
  feed_text(h, doc::format_line_height(style.line_height));
  feed_text(h, doc::format_letter_spacing(style.letter_spacing));
  feed_byte(h, static_cast<std::uint8_t>(style.decoration));
  feed_byte(h, static_cast<std::uint8_t>(style.text_case));
  for (const auto& [tag, value] : style.variations) {
    feed_text(h, tag);
    feed_f64(h, value);
  }
  return h.finish();
}

doc::TextData preview_text_data(std::string_view text) {
  doc::TextData data;
  data.characters = std::string(text);
  return data;
}

double preview_scale(float pixels_per_point) {
  // The negated test also catches NaN, which std::min would otherwise pass on as the scale.
  if (!(pixels_per_point >= 1.0f)) return 1.0;
  return std::min(static_cast<double>(pixels_per_point), 3.0);
}

std::optional<std::string> family_preview_face(std::span<const std::string> faces) {
  for (const std::string& f : faces) {
    if (ascii_iequals(f, "regular")) return f;
  }
  if (faces.empty()) return std::nullopt;
  return faces.front();
}

std::optional<ColorImage> render_font_preview(const doc::TextStyle& style, std::string_view text, double scale,
                                              bool family_check) {
  // Comes first, so a family that fails the check costs no layout or rendering.
  if (family_check && !family_has_glyphs(style.font_family, style.font_style, text)) return std::nullopt;
  // A throwaway document with one page and one text layer lets the ordinary layout and renderer do
  // the work. It is local to the call, so the worker shares no document with the UI thread.
  doc::Document document;
  const auto page = doc::add_page(document, "Page 1");
  if (!page) return std::nullopt;
  doc::kinds::Text kind;
  static_cast<doc::TextData&>(kind) = preview_text_data(text);
  kind.style = style;
  doc::Node layer = doc::Node::make(document.take_node_id(), doc::NodeKind{std::move(kind)}, "", 1, 1);
  doc::Paint white;
  // White takes on the tint's colour when the texture is multiplied by it, so one entry serves
  // text of different colours.
  white.kind = doc::SolidPaint{doc::Color{1, 1, 1, 1}};
  layer.fills = {white};
  // The 1 × 1 size given above is a placeholder. The text is measured and the layer sized before
  // insert_node, because the layer is moved away there.
  const std::optional<text::AutoSize> size = text::text_auto_size(layer);
  if (!size) return std::nullopt;
  layer.width = std::min(size->width, 400.0);
  layer.height = std::min(size->height, 60.0);
  const auto id = doc::insert_node(document, std::move(layer), *page);
  if (!id) return std::nullopt;
  const std::optional<geom::Bounds> bounds = doc::render_bounds(document, *id);
  // The bounds themselves are not used; a layer that has none gives no preview.
  if (!bounds) return std::nullopt;
  const std::optional<render::PixelBuffer> buffer = render::render_node_pixmap(document, *id, scale, &canvas_text_services());
  // Widening the width first keeps the product from overflowing 32 bits. A buffer that does not
  // hold four bytes a pixel is refused before a texture is made with its dimensions.
  if (!buffer || buffer->pixels.size() != std::size_t{buffer->width} * buffer->height * 4) return std::nullopt;
  // Undoes the multiplication by alpha: a half-covered white pixel goes from (128, 128, 128, 128)
  // to (255, 255, 255, 128). Left as it was, tinted glyphs would get dark edges.
  return ColorImage{buffer->width, buffer->height, render::unpremultiply(*buffer)};
}

NativeImage native_image(std::uint32_t pixel_w, std::uint32_t pixel_h, float pixels_per_point, float max_width,
                         float max_height) {
  // The floor keeps a density of 0 from dividing by zero.
  const float p = std::max(pixels_per_point, 0.5f);
  const float nat_w = static_cast<float>(pixel_w) / p, nat_h = static_cast<float>(pixel_h) / p;
  const float lim_w = max_width > 0 ? max_width : 0.0f;  // NaN and negative limits count as 0
  const float lim_h = max_height > 0 ? max_height : 0.0f;
  NativeImage out;
  out.width = std::min(nat_w, lim_w);
  out.height = std::min(nat_h, lim_h);
  // At 2 pixels per point 260 pixels are 130 points, so a limit of 100 shows the left 100/130 of
  // the texture. The divisor is at least 1, so an empty texture gives 0 and not 0/0.
  out.u1 = out.width / std::max(nat_w, 1.0f);
  // With 40 points in a limit of 20, half of the surplus is 10, so v0 = 10/40 = 0.25 and v1 = 0.25
  // + 20/40 = 0.75.
  const float t = std::max(0.0f, (nat_h - out.height) / 2.0f / std::max(nat_h, 1.0f));
  out.v0 = t;
  out.v1 = t + out.height / std::max(nat_h, 1.0f);
  return out;
}

float image_at_native_size(ImDrawList* dl, const PreviewTexture& texture, float x, float centre_y, float max_width,
                           float max_height, Rgba tint, float pixels_per_point) {
  const NativeImage shown = native_image(texture.width, texture.height, pixels_per_point, max_width, max_height);
  const ImVec2 p0{x, centre_y - shown.height / 2.0f};
  dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture.texture)), p0,
               {p0.x + shown.width, p0.y + shown.height}, {0.0f, shown.v0}, {shown.u1, shown.v1}, tint);
  return shown.width;
}

FontPreviewCache::FontPreviewCache(Render render, std::function<void()> wake,
                                   std::unique_ptr<ThumbnailTextures> textures)
    : textures_(std::move(textures)),
      jobs_(std::make_shared<Channel<Job>>()),
      done_(std::make_shared<Channel<Done>>()) {
  // The thread starts once the channels exist and holds its own shared pointers to them, not
  // `this`, so it reads no member of the cache.
  thread_ = base::start_named_thread(kFontPreviewThreadName, [jobs = jobs_, done = done_, render = std::move(render),
                                                              wake = std::move(wake)] {
    while (std::optional<Job> job = jobs->receive()) {
      std::optional<ColorImage> image;
      // An exception leaving the thread function would end the program. Caught here it becomes an
      // ordinary failure, and its key can still leave the pending set.
      try {
        image = render(*job);
      } catch (...) {
        image.reset();  // the name is shown as text
      }
      done->send({job->key, std::move(image)});
      // Comes after the send, so the frame it brings about finds the result in the channel.
      if (wake) wake();
    }
  });
}

FontPreviewCache::~FontPreviewCache() {
  // Closing the channel ends the worker's loop; the join then waits for a render in progress.
  jobs_->close();
  if (thread_.joinable()) thread_.join();
  if (!textures_) return;
  for (const auto& [key, entry] : entries_) {
    if (entry.texture) textures_->destroy(entry.texture->texture);
  }
  // insert moves textures from the entries to this list, so none is in both and destroyed twice.
  for (const std::uint64_t t : retired_) textures_->destroy(t);
}

FontPreviewCache::Found FontPreviewCache::find_or_request(Job job, std::size_t& budget) {
  std::lock_guard lock(mutex_);
  if (const auto it = entries_.find(job.key); it != entries_.end()) {
    if (!it->second.texture) return {Lookup::Failed, std::nullopt};
    return {Lookup::Ready, it->second.texture};
  }
  // Checked before the budget: asking again each frame for a sample on its way costs nothing and
  // sends no second job.
  if (pending_.contains(job.key)) return {Lookup::Waiting, std::nullopt};
  if (budget == 0) return {Lookup::OutOfBudget, std::nullopt};
  --budget;
  pending_.insert(job.key);
  jobs_->send(std::move(job));
  return {Lookup::Waiting, std::nullopt};
}

// The caller holds mutex_. Clearing leaves the pending keys alone, so samples still being rendered
// arrive later as new entries.
void FontPreviewCache::insert(std::uint64_t key, Entry entry) {
  if (entries_.size() > kFontPreviewCacheMax) {
    // Past the limit the cache starts again; textures a frame may still
    // draw are freed on the next frame.
    for (const auto& [k, e] : entries_) {
      if (e.texture) retired_.push_back(e.texture->texture);
    }
    entries_.clear();
  }
  // No live texture is overwritten, because find_or_request sends no job for a key that is pending
  // or has an entry.
  entries_.insert_or_assign(key, std::move(entry));
}

std::size_t FontPreviewCache::upload_finished(std::size_t limit) {
  std::lock_guard lock(mutex_);
  if (textures_) {
    // Runs before new results are taken, so textures that insert retires below last until the next
    // call.
    for (const std::uint64_t t : retired_) textures_->destroy(t);
  }
  retired_.clear();
  std::size_t taken = 0;
  while (taken < limit) {
    std::optional<Done> done = done_->try_receive();
    if (!done) break;
    ++taken;
    pending_.erase(done->key);
    Entry entry;
    if (done->image && textures_) {
      // Textures are made on the calling thread, not the worker. Without an image the entry stays
      // empty, which find_or_request reports as Failed instead of rendering again.
      entry.texture = PreviewTexture{textures_->create(*done->image), done->image->width, done->image->height};
    }
    insert(done->key, std::move(entry));
  }
  return taken;
}

std::size_t FontPreviewCache::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

bool FontPreviewCache::waiting() const {
  std::lock_guard lock(mutex_);
  // True from the request until the result is taken, so also while a finished sample waits for its
  // upload.
  return !pending_.empty();
}

FontPreviewCache& font_preview_cache(EditorApp& app) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const WidgetId id = widget_id(kFontPreviewsId);
  auto cache = memory.get<std::shared_ptr<FontPreviewCache>>(id).value_or(nullptr);
  if (!cache) {
    // The render function captures nothing, so the worker reaches the app through its copy of the
    // wake callback alone.
    cache = std::make_shared<FontPreviewCache>(
        [](const FontPreviewCache::Job& job) {
          return render_font_preview(job.style, job.text, job.scale, job.family_check);
        },
        app.host.wake, gl_thumbnail_textures());
    // The memory's shared pointer keeps the cache alive after the local one is gone, so the
    // returned reference stays valid while it is stored.
    memory.store(id, cache);
  }
  return *cache;
}

namespace {

std::optional<PreviewTexture> cached_preview(EditorApp& app, FontPreviewCache::Job job, std::size_t& budget) {
  const float ppp = ImGui::GetIO().DisplayFramebufferScale.x;
  job.key = font_preview_key(job.style, job.text, ppp);
  job.scale = preview_scale(ppp);
  const FontPreviewCache::Found found = font_preview_cache(app).find_or_request(std::move(job), budget);
  // Out of budget: another frame tries again.
  if (found.state == FontPreviewCache::Lookup::OutOfBudget && app.host.wake) app.host.wake();
  return found.texture;
}

}  // namespace

std::optional<PreviewTexture> font_preview(EditorApp& app, const doc::TextStyle& style, std::string_view text,
                                           std::size_t& budget) {
  FontPreviewCache::Job job;
  job.style = style;
  job.text = std::string(text);
  return cached_preview(app, std::move(job), budget);
}

std::optional<PreviewTexture> font_preview_for_family(EditorApp& app, std::string_view family, double size,
                                                      std::size_t& budget) {
  // Style names come from the font index: no face file is opened here; the
  // face itself is checked on the worker.
  const std::vector<std::string> faces = text::family_faces(family);
  const std::optional<std::string> face = family_preview_face(faces);
  if (!face) return std::nullopt;
  FontPreviewCache::Job job;
  job.style.font_family = std::string(family);
  job.style.font_style = *face;
  job.style.font_size = size;
  job.text = std::string(family);
  job.family_check = true;
  return cached_preview(app, std::move(job), budget);
}

FamilyPreview family_preview_painter(EditorApp& app) {
  // Shared pointers let copies of the painter count against the same budget. With ten uncached
  // families the first four are sent and the other six ask for another frame, whose new painter
  // starts with four again.
  auto budget = std::make_shared<std::size_t>(kFontPreviewBudget);
  auto uploaded = std::make_shared<bool>(false);
  return [&app, budget, uploaded](std::string_view family, float x, float centre_y, float max_width,
                                  float max_height, Rgba tint) -> std::optional<float> {
    if (!*uploaded) {
      *uploaded = true;
      // Done at the first family painted, before its lookup, so a sample finished since the last
      // frame shows at once. The flag keeps later families from uploading more.
      font_preview_cache(app).upload_finished(kFontPreviewBudget);
    }
    const std::optional<PreviewTexture> texture = font_preview_for_family(app, family, 13.0, *budget);
    if (!texture) return std::nullopt;
    return image_at_native_size(ImGui::GetWindowDrawList(), *texture, x, centre_y, max_width, max_height, tint,
                                ImGui::GetIO().DisplayFramebufferScale.x);
  };
}

}  // namespace sketvane::ui
