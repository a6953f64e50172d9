/*
 * Turns the active tab's document into file bytes, with a picture of its first page, and puts them
 * on disk. Control runs through save_to_path: file_tab_index picks the tab, changed_on_disk may
 * refuse, save_document_file renders and packs, write_file_atomically writes, and only then does
 * the tab's state change. The stamp in `tab.file.disk` links one save to the next: a successful
 * write replaces it, and the next check compares the file with it.
 */
#include "engine/files/save_file.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "base/atomic_file.hpp"
#include "base/file_stamp.hpp"
#include "base/json/value.hpp"
#include "base/quote_input.hpp"
#include "doc/tree/geometry.hpp"
#include "engine/files/recent_files.hpp"
#include "format/container.hpp"
#include "render/encode/image_encode.hpp"
#include "render/page_render.hpp"
#include "render/text_layout_adapter.hpp"

namespace sketvane::engine {

namespace {

constexpr std::string_view kChangedOnDisk =
    "{} was changed by another program since it was opened or saved here: `file.saveAs` with its path "
    "overwrites it, another path keeps both, `file.revert` reads it again";

// Rounds up, so a partly covered last pixel still gets its place: 0.2 units at scale 2 is 0.4 and
// becomes 1.
std::uint64_t pixel_side(double length, double scale) {
  const double px = std::ceil(length * scale);
  // NaN and anything below 1 become 1.
  if (!(px >= 1)) return 1;
  // The cap comes before the cast because converting a double that is out of range is undefined;
  // it also lets render_thumbnail narrow the result to 32 bits without loss.
  return static_cast<std::uint64_t>(std::min(px, static_cast<double>(std::numeric_limits<std::uint32_t>::max())));
}

}  // namespace

std::optional<ThumbnailPlan> thumbnail_plan(const doc::Document& document, double side) {
  if (document.pages.empty()) return std::nullopt;
  const NodeId page_id = document.pages.front();
  const doc::Node* page = document.node(page_id);
  if (!page || page->children.empty()) return std::nullopt;
  const auto bounds = doc::children_bounds(document, page_id);
  if (!bounds) return std::nullopt;
  const double w = bounds->width();
  const double h = bounds->height();
  // With a NaN height the width alone sets the scale, and pixel_side then makes the height 1.
  const double longer = std::isnan(h) ? w : std::max(w, h);
  // Content 100 × 50 would fit at 400 / 100 = 4, is held to 2 and comes out 200 × 100; 2000 × 1000
  // gets 0.2. Taking at least 1.0 as the longer side keeps content of no size from dividing by
  // zero.
  const double scale = std::min(side / std::max(longer, 1.0), kThumbnailMaxScale);
  return ThumbnailPlan{.page = page_id,
                       .region = *bounds,
                       .scale = scale,
                       .width = pixel_side(w, scale),
                       .height = pixel_side(h, scale)};
}

std::optional<std::vector<std::uint8_t>> render_thumbnail(const doc::Document& document, double side) {
  const auto plan = thumbnail_plan(document, side);
  if (!plan) return std::nullopt;
  // Built on the first call that has a plan and kept for later ones; the renderer gets a pointer
  // to it.
  static const render::TextServices text = render::text_layout_services();
  const render::CanvasViewport viewport{.x = plan->region.x0,
                                        .y = plan->region.y0,
                                        .zoom = plan->scale,
                                        .width = static_cast<std::uint32_t>(plan->width),
                                        .height = static_cast<std::uint32_t>(plan->height)};
  const render::PixelBuffer pixels = render::render_parallel(document, plan->page, viewport, {}, &text);
  auto png = render::encode_png(pixels);
  if (!png) return std::nullopt;
  return std::move(*png);
}

std::expected<std::vector<std::uint8_t>, CommandError> save_document_file(const OpenDoc& tab, double thumbnail_side) {
  // Works on a copy, so storing the tab's current page leaves the open document as it was.
  doc::Document copy = *tab.document;
  copy.current_page = tab.page;
  const auto thumbnail = render_thumbnail(copy, thumbnail_side);
  // The span only views `thumbnail`, which therefore has to live until the container is written.
  std::optional<std::span<const std::uint8_t>> picture;
  if (thumbnail) picture = std::span<const std::uint8_t>(*thumbnail);
  auto bytes = format::write_document_file(copy, picture, tab.file.versions, tab.file.branches,
                                           tab.file.carried_branches);
  if (!bytes) return std::unexpected(CommandError::failed(bytes.error().text()));
  return std::move(*bytes);
}

std::string save_error_text(std::string_view path, std::string_view atomic_error) {
  const std::filesystem::path folder = std::filesystem::path(std::string(path)).parent_path();
  std::error_code ec;
  // A bare name such as "out.bin" has no parent to look for, and when the lookup itself fails the
  // reason in `atomic_error` is used instead.
  if (!folder.empty() && !std::filesystem::exists(folder, ec) && !ec)
    return fmt::format("{}: the folder {} does not exist", base::quote_input(path),
                       base::quote_input(folder.string()));
  // Cuts at the last ": ", so a path that contains one itself is still dropped whole; text without
  // any is kept as the reason.
  const std::size_t colon = atomic_error.rfind(": ");
  const std::string_view reason = colon == std::string_view::npos ? atomic_error : atomic_error.substr(colon + 2);
  return fmt::format("{}: {}", base::quote_input(path), reason);
}

std::expected<void, CommandError> write_file_atomically(std::string_view path, std::span<const std::uint8_t> bytes,
                                                        std::optional<base::FileStamp>* written) {
  auto wrote = base::write_file_atomic(std::filesystem::path(std::string(path)), std::as_bytes(bytes), written);
  if (!wrote) return std::unexpected(CommandError::failed(save_error_text(path, wrote.error())));
  return {};
}

bool changed_on_disk(const OpenDoc& tab, const std::string& path) {
  // Without a stamp there is nothing to compare with, so the save goes ahead.
  if (!tab.file.disk) return false;
  // Either test makes the path the tab's own: it names the same file as the tab's path, or it is
  // the file the stamp was taken from. Any other path is not reported here, even if a file is
  // there.
  const bool own_file = (tab.path && base::same_file(path, *tab.path)) || base::is_stamped_file(path, *tab.file.disk);
  return own_file && base::check_file_stamp(path, *tab.file.disk) == base::FileCheck::Changed;
}

std::optional<std::size_t> file_tab_index(const Engine& engine) {
  const OpenDoc* active = engine.active_tab();
  if (!active) return std::nullopt;
  if (const auto& link = active->file.branch_link) {
    for (std::size_t i = 0; i < engine.tabs.size(); ++i)
      if (engine.tabs[i].id == link->main_tab) return i;
  }
  // Also reached by a branch tab whose main tab is not open; it then stands for itself.
  return engine.active;
}

CommandResult save_to_path(Engine& engine, const std::string& path, ChangedOnDisk changed) {
  const auto index = file_tab_index(engine);
  if (!index) return std::unexpected(CommandError::no_open_document());
  OpenDoc& tab = engine.tabs[*index];
  // Checked before rendering and packing, so a refusal costs neither.
  if (changed == ChangedOnDisk::Refuse && changed_on_disk(tab, path)) {
    return std::unexpected(CommandError::failed(fmt::format(kChangedOnDisk, base::quote_input(path))));
  }
  auto bytes = save_document_file(tab);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  // Kept apart from the tab until the write succeeds; a failed save leaves the old stamp in force.
  std::optional<base::FileStamp> disk;
  if (auto written = write_file_atomically(path, *bytes, &disk); !written)
    return std::unexpected(std::move(written.error()));

  tab.path = path;
  tab.file.disk = std::move(disk);
  tab.saved = tab.document;
  tab.file.file_records_changed = false;
  ++tab.change_counter;
  const TabId main = tab.id;
  // Tabs linked to the saved one take their own current document as their saved state; tabs of
  // other files are passed over.
  for (OpenDoc& t : engine.tabs) {
    if (!t.file.branch_link || t.file.branch_link->main_tab != main) continue;
    t.saved = t.document;
    t.file.file_records_changed = false;
  }
  add_recent_file(engine, path);
  return base::json::Value(base::json::Object{{"path", path}, {"bytes", static_cast<std::uint64_t>(bytes->size())}});
}

}  // namespace sketvane::engine
