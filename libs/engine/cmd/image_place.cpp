// "image.place": a rectangle whose only fill is an image paint, the bytes
// given as base64 (also as a data URL) or read from a file, stored once in
// the document's image store and sized from the image's pixels.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/base64.hpp"
#include "base/bounded_read.hpp"
#include "base/json/value.hpp"
#include "base/quote_input.hpp"
#include "doc/paint/paint.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/image_place_p.hpp"
#include "engine/cmd/node_create_p.hpp"
#include "engine/cmd/stored_image.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/undo.hpp"
#include "engine/support/structure_helpers.hpp"
#include "format/container.hpp"
#include "format/image_store.hpp"
#include "render/image/cache.hpp"

namespace sketvane::engine {

namespace {

constexpr std::string_view kPlaceImage = "image.place";

// ASCII white space only, compared byte by byte, with no dependence on the locale.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Returns a view into the caller's text, which must outlive it.
std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

std::string too_large(std::uint64_t limit) {
  return fmt::format("the image is larger than {} bytes, the most one image may have", limit);
}

// Never fails: a missing or unknown mode means Fill. Letters are lowered for ASCII alone, so "FIT"
// and "fit" are the same in any locale.
doc::ScaleMode scale_mode_of(const json::Value& args) {
  std::string mode = arg_str(args, "mode").value_or("");
  std::transform(mode.begin(), mode.end(), mode.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  if (mode == "fit") return doc::ScaleMode::Fit;
  if (mode == "crop") return doc::ScaleMode::Crop;
  if (mode == "tile") return doc::ScaleMode::Tile;
  return doc::ScaleMode::Fill;
}

}  // namespace

namespace image_place_detail {

// Decodes base64 text, refusing it by its computed size before any buffer for the result exists.
std::expected<std::vector<std::uint8_t>, CommandError> data_bytes(std::string_view data, std::uint64_t limit) {
  // Drops a data URL's head, as in "data:image/png;base64,TWE=". A comma is no base64 character,
  // so plain base64 passes through whole.
  if (const auto comma = data.find(','); comma != std::string_view::npos) data.remove_prefix(comma + 1);
  // Has to come before the size estimate, which counts characters and looks for "=" at the very
  // end.
  data = trim(data);
  // Bound what decoding would allocate before it allocates it.
  std::uint64_t decoded = data.size() / 4 * 3;
  // Each "=" of padding stands for one byte less: "TWE=" is 4 characters, so 3 bytes minus 1 makes
  // 2. Without this, an image of exactly the limit could be refused.
  if (data.ends_with("==")) decoded -= 2;
  else if (data.ends_with("=")) decoded -= 1;
  if (decoded > limit) return std::unexpected(CommandError::invalid_params_with(kPlaceImage, "`data`: " + too_large(limit)));
  auto bytes = base::base64_decode(data);
  if (!bytes) return std::unexpected(CommandError::invalid_params_with(kPlaceImage, "`data`: " + bytes.error()));
  return std::move(*bytes);
}

// Shared by place_image and store_image_file, so both refuse a path with the same words, each
// message led by the quoted path.
std::expected<std::vector<std::uint8_t>, CommandError> file_bytes(const std::string& path, std::uint64_t limit) {
  const auto fail = [&](std::string_view why) {
    return std::unexpected(CommandError::failed(base::quote_input(path) + ": " + std::string(why)));
  };
  // No link is followed and opening never waits on a FIFO's writer; only a
  // regular file is read, never past the cap.
  auto bytes = base::read_bounded_file(path, {.limit = limit, .what = "an image", .no_follow = true});
  if (bytes) return std::move(*bytes);
  switch (bytes.error().kind) {
    case base::BoundedReadError::Kind::NotAFile:
      return fail("not a regular file");
    case base::BoundedReadError::Kind::TooLarge:
      return fail(too_large(limit));
    case base::BoundedReadError::Kind::System:
      break;
  }
  // A directory can surface as a system error instead of NotAFile; it gets the same message either
  // way.
  if (bytes.error().system == EISDIR) return fail("not a regular file");
  return fail(bytes.error().reason);
}

}  // namespace image_place_detail

namespace {

// The bytes named by `data` (base64) or `path`, bounded by the image limit.
std::expected<std::vector<std::uint8_t>, CommandError> given_bytes(std::string_view command, const json::Value& args) {
  // `data` wins when both are given, and the path is then never opened.
  if (auto data = arg_str(args, "data")) return image_place_detail::data_bytes(*data, format::kImageLimit);
  if (auto path = arg_str(args, "path")) return image_place_detail::file_bytes(*path, format::kImageLimit);
  return std::unexpected(CommandError::invalid_params(command, "pass `data` (base64) or `path`"));
}

}  // namespace

// Gets the bytes, stores the image, works out the size from its pixels, then inserts and selects a
// rectangle that refers to the image by hash. The image is stored first because the size and the
// hash both come from that step.
CommandResult place_image(Engine& engine, const json::Value& args) {
  auto given = given_bytes(kPlaceImage, args);
  if (!given) return std::unexpected(given.error());
  std::vector<std::uint8_t> bytes = std::move(*given);
  const doc::ScaleMode mode = scale_mode_of(args);
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  std::optional<NodeId> parent;
  if (const json::Value* p = arg_value(args, "parent")) parent = value_as_node_id(*p);
  // A `parent` that yields no node id falls back to the current page, as if it hadn't been given.
  if (!parent) parent = tab->page;
  if (!parent) return std::unexpected(CommandError::no_open_document());
  auto dm = active_doc_mut(engine);
  if (!dm) return std::unexpected(dm.error());
  doc::Document& d = **dm;
  auto added = format::add_image(d, std::move(bytes));
  // Bytes that format::add_image refuses end the command here, before any node is made.
  if (!added) return std::unexpected(CommandError::invalid_params_with(kPlaceImage, added.error().text()));
  const auto stored = d.images.find(added->hash);
  const auto profile =
      render::image_profile_name(added->hash, stored == d.images.end() ? nullptr : &stored->second);

  const double w = added->width;
  const double h = added->height;
  // Shrinks the longer side to 1000 and never enlarges: 4000 x 2000 gives 0.25 and so 1000 x 500,
  // while 200 x 100 keeps its size.
  const double s = std::min(1000.0 / std::max(w, h), 1.0);
  const std::optional<double> given_w = arg_number_opt(args, "width");
  const std::optional<double> given_h = arg_number_opt(args, "height");
  const double width = given_w.value_or(s * w);
  // A given height is taken as it is. With only a width, the height follows the image's
  // proportions: width 500 for a 4000 x 2000 image gives 2000 * 500 / 4000 = 250. The lower bound
  // of 1 keeps the division away from zero.
  const double height = given_h ? *given_h : given_w ? h * width / std::max(w, 1.0) : s * h;

  // A given width far past the image's proportions can overflow the other
  // side; an infinite size never enters the document.
  if (!std::isfinite(width) || !std::isfinite(height))
    return std::unexpected(CommandError::invalid_params(kPlaceImage, "the layer's size would not be a finite number"));
  auto id = d.new_node_id();
  if (!id) return std::unexpected(doc::command_error_from(id.error()));
  doc::Node rect = new_node(*id, doc::NodeKind::of_type(doc::NodeType::Rectangle),
                            arg_str(args, "name").value_or("Image"), width, height);
  // No scaling or rotation; x and y are the offset, each 0 when missing.
  rect.transform = geom::Transform{1, 0, 0, 1, arg_number_or(args, "x", 0), arg_number_or(args, "y", 0)};
  // The paint holds the image's hash, not its bytes, which stay in the document's image store.
  rect.fills = {doc::Paint{.kind = doc::ImagePaint{.image = added->hash, .scale_mode = mode}}};
  if (auto inserted = doc::insert_node(d, std::move(rect), *parent, std::nullopt); !inserted)
    return std::unexpected(doc::command_error_from(inserted.error()));
  set_selection(engine, {*id});
  // Reports the size used, which may differ from the image's pixels.
  return json::Value(json::Object{{"height", json::Value::f64_or_null(height)},
                                  {"id", json::Value(static_cast<std::uint64_t>(*id))},
                                  {"image", json::Value(added->hash)},
                                  {"imageProfile", profile ? json::Value(*profile) : json::Value()},
                                  {"width", json::Value::f64_or_null(width)}});
}

// Adds an image to the active tab's document without making a layer. It checks for itself that the
// tab can be edited, and hands back the hash and pixel size for the caller to use.
std::expected<StoredImage, CommandError> store_image_bytes(Engine& engine, std::vector<std::uint8_t> bytes) {
  if (auto editable = check_active_tab_editable(engine, "Add image"); !editable)
    return std::unexpected(std::move(editable.error()));
  OpenDoc* tab = engine.active_tab();
  // Only the header is read, for the size; bytes that are no image we
  // know leave the tab with the very document it had.
  const DocHandle before = tab->document;
  auto added = format::add_image(tab->document.make_mut(), std::move(bytes));
  if (!added) {
    // Restores the handle taken before make_mut(), undoing whatever that call did to the tab.
    tab->document = before;
    return std::unexpected(CommandError::failed(added.error().text()));
  }
  return StoredImage{.image = std::move(added->hash), .width = added->width, .height = added->height};
}

// The file is read before the tab is checked, so a bad path is reported even when the tab can't be
// edited.
std::expected<StoredImage, CommandError> store_image_file(Engine& engine, const std::string& path) {
  auto bytes = image_place_detail::file_bytes(path, format::kImageLimit);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return store_image_bytes(engine, std::move(*bytes));
}

// `path` is listed as an outside argument because it reaches the file system; `data` carries the
// image itself and isn't listed.
CommandEntry image_place_entry() {
  return {.id = "image.place",
          .label = "Place image",
          .params_help = "{data (base64) | path, x?, y?, width?, height?, parent?, mode? (fill|fit|crop|tile)} → {id, "
                         "image, width, height, imageProfile (its embedded colour profile; null: taken as sRGB)}",
          .handler = place_image,
          .edits_document = true,
          .outside_args = {"path"},
          .outside_arg_refusal = "plugins can't read files: pass the image as `data`"};
}

}  // namespace sketvane::engine
