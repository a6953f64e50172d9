/*
 * Answers the control methods from an engine held in the backend and draws pictures with the page
 * renderer instead of a window. `call` chooses by method name: engine commands go through
 * `run_engine_command`, which puts a frame's steps around them, while the inspections read the
 * state as it stands and rely on `step` having run before. The picture methods work out an area
 * and a zoom, encode a PNG, and `picture_answer` then writes it to the caller's path or returns it
 * as Base64. They take document and page from the active tab and fail without one.
 */
#include "mcp/headless.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/base64.hpp"
#include "doc/tree/geometry.hpp"
#include "engine/core/args.hpp"
#include "engine/core/command_catalog.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/menu_table.hpp"
#include "engine/core/server_requests.hpp"
#include "engine/core/shortcut_table.hpp"
#include "engine/core/state_summary.hpp"
#include "engine/devmode/inspect_document.hpp"
#include "engine/devmode/node_json.hpp"
#include "engine/export/export_nodes.hpp"
#include "engine/json/editor_state_json.hpp"
#include "engine/live/live.hpp"
#include "engine/canvas/tool_overlay.hpp"
#include "render/encode/image_encode.hpp"
#include "render/page_render.hpp"
#include "render/text_layout_adapter.hpp"

namespace sketvane::mcp {

namespace {

using json::Object;
using json::Value;

constexpr std::uint64_t kMaxDepth = 64;
constexpr double kMaxScale = 64;
constexpr double kCaptureSide = 1600;
constexpr double kCaptureMaxZoom = 2;
constexpr double kCaptureMargin = 32;

std::unexpected<std::string> fail(std::string text) { return std::unexpected(std::move(text)); }

// Parameters that are not an object count as having no members, so callers need no check of their
// own.
const Value* member(const Value& params, std::string_view key) {
  return params.is_object() ? params.find(key) : nullptr;
}

// Only an unsigned integer counts: -1, 2.5 or "3" gives the fallback, and 100 is cut to 64. The
// result always holds a value, which is why callers dereference it directly.
std::optional<std::uint64_t> depth_of(const Value& params, std::uint64_t fallback) {
  const Value* v = member(params, "depth");
  if (!v || v->kind() != json::Kind::U64) return fallback;
  return std::min(v->as_u64(), kMaxDepth);
}

// Takes a number or a text that `parse_node_id` accepts; anything else gives no id.
std::optional<doc::NodeId> node_id_of(const Value& v) {
  if (v.kind() == json::Kind::U64) return v.as_u64();
  if (v.is_string()) {
    if (auto id = doc::parse_node_id(v.as_string())) return *id;
  }
  return std::nullopt;
}

std::string no_such_node(doc::NodeId id) { return "no such node " + std::to_string(id); }

std::uint32_t pixel_side(double extent, double zoom) {
  // Rounded up so that a partly covered pixel is kept: 10.2 units at zoom 2 are 20.4 pixels and
  // become 21.
  const double pixels = std::ceil(extent * zoom);
  // Written as a negation so that a value that is not a number also ends here. With the upper
  // check below, this keeps the cast in range, since converting an out-of-range double is
  // undefined.
  if (!(pixels >= 1)) return 1;
  if (pixels >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
    return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(pixels);
}

// The larger side, raised to 1 (w when h is not a number).
double larger_side(double w, double h) {
  const double m = std::isnan(h) ? w : std::max(w, h);
  // Never below 1, so callers can divide by it. A w that is not a number fails this comparison too
  // and gives 1.
  return m >= 1 ? m : 1;
}

PictureResult render_region(const doc::Document& document, doc::NodeId page, double x, double y, double w, double h,
                            double zoom) {
  // Set up on the first render and shared by all later ones.
  static const render::TextServices text = render::text_layout_services();
  // The corner is in page units, while width and height are in pixels.
  const render::CanvasViewport viewport{
      .x = x, .y = y, .zoom = zoom, .width = pixel_side(w, zoom), .height = pixel_side(h, zoom)};
  const render::PixelBuffer pixels = render::render_parallel(document, page, viewport, {}, &text);
  // An empty buffer is how a failed render shows here.
  if (pixels.pixels.empty()) return fail("render failed");
  auto png = render::encode_png(pixels);
  if (!png) return fail(png.error());
  return std::move(*png);
}

std::expected<void, std::string> write_file(const std::string& path, std::span<const std::uint8_t> bytes) {
  const auto error = [&](int err) { return std::unexpected(path + ": " + std::strerror(err)); };
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return error(errno);
  std::span<const std::uint8_t> rest = bytes;
  while (!rest.empty()) {
    // A write may take fewer bytes than offered, so the loop goes on with the rest; one
    // interrupted by a signal is simply tried again.
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Saved before the close, which may change errno. A write of 0 bytes sets no errno, so EIO
      // stands for it, and treating it as a failure keeps the loop from spinning.
      const int err = n < 0 ? errno : EIO;
      ::close(fd);
      return error(err);
    }
    rest = rest.subspan(static_cast<std::size_t>(n));
  }
  // Some file systems report a failed write only at close, so its result counts as well.
  if (::close(fd) != 0) return error(errno);
  return {};
}

// The answer of "ui.render" and "ui.screenshot" for the picture.
CallResult picture_answer(const Value& params, PictureResult picture, bool with_bytes) {
  if (!picture) return fail(picture.error());
  // Read back from the encoded picture, so the answer gives the real size even when the zoom was
  // lowered.
  const auto [width, height] = png_size(*picture);
  if (const Value* path = member(params, "path"); path && path->is_string()) {
    const std::string target(path->as_string());
    auto wrote = write_file(target, *picture);
    if (!wrote) return fail(wrote.error());
    Object answer{{"height", Value(height)}, {"path", Value(target)}, {"width", Value(width)}};
    if (with_bytes) answer.insert("bytes", Value(picture->size()));
    return Value(std::move(answer));
  }
  // Without a text "path" the picture travels inside the answer, and no file is written.
  return Value(Object{{"data", Value(base::base64_encode(*picture))},
                      {"format", Value("png")},
                      {"height", Value(height)},
                      {"width", Value(width)}});
}

Value ui_inspect(const engine::Engine& engine) {
  const engine::OpenDoc* tab = engine.active_tab();
  return Value(Object{{"backend", Value("headless")},
                      {"message", engine.notice ? Value(*engine.notice) : Value()},
                      {"state", engine::engine_state_json(engine)},
                      // The tool, its cursor, the pen's points and whether a
                      // gesture is open, as the editor reports them: a "down"
                      // or a pen path lasts across calls.
                      {"tool", engine::tool_overlay_json(engine)},
                      {"view", tab ? engine::view_state_to_value(tab->view) : Value()}});
}

}  // namespace

void frame_step(engine::Engine& engine) {
  (void)engine::apply_background_results(engine);
  engine::live_tick(engine);
  // No window acts on these requests, so they are cleared at each step rather than left to pile
  // up.
  engine.ui_requests.clear();
}

CallResult run_engine_command(engine::Engine& engine, std::string_view id, const Value& params) {
  // The frame's order: finished results, then the live step (received
  // changes, local edits, presence), then the command, whose edit goes out
  // at once.
  frame_step(engine);
  engine::CommandResult result = engine::execute_command(engine, id, params);
  // Runs before the result is looked at, so a failed command also ends with a live step and an
  // empty request list.
  engine::live_tick(engine);
  engine.ui_requests.clear();
  if (!result) return fail(result.error().to_string());
  return std::move(*result);
}

void HeadlessBackend::step() { frame_step(engine_); }

CallResult HeadlessBackend::call(std::string_view method, Value params) {
  if (method == "engine.execute") {
    const Value* command = member(params, "command");
    if (!command || !command->is_string()) return fail("`command` required");
    const Value* given = member(params, "params");
    // Missing or null parameters reach the command as an empty object; any other value is passed
    // on as given.
    const Value args = given && !given->is_null() ? *given : Value(Object{});
    return run_engine_command(engine_, command->as_string(), args);
  }
  if (method == "engine.commands") {
    return engine::command_catalog_json(engine_, [](std::string_view command) -> std::optional<std::string> {
      if (auto menu = engine::main_menu_of_command(command)) return std::string(*menu);
      return std::nullopt;
    });
  }
  if (method == "document.inspect") {
    const Value* all = member(params, "allPages");
    const bool all_pages = all && !all->is_null() && engine::value_as_bool(*all).value_or(false);
    return engine::inspect_document(engine_, *depth_of(params, 8), all_pages);
  }
  if (method == "node.get") {
    const Value* given = member(params, "id");
    // A missing id and an unreadable one share the same failure.
    const std::optional<doc::NodeId> id = given ? node_id_of(*given) : std::nullopt;
    if (!id) return fail("`id` required (a node id)");
    const engine::OpenDoc* tab = engine_.active_tab();
    if (!tab) return fail(doc::CommandError::no_open_document().to_string());
    // Checked before the JSON is built, so an unknown id is answered with its number.
    if (!tab->document->node(*id)) return fail(no_such_node(*id));
    return engine::node_json(*tab->document, *id, *depth_of(params, 1));
  }
  if (method == "ui.inspect") return ui_inspect(engine_);
  // Only the answer is given: the engine stays as it is, and later calls still work.
  if (method == "app.quit") return Value(Object{{"ok", Value(true)}});
  if (method == "ui.render") {
    double scale = 1;
    if (const Value* s = member(params, "scale")) scale = engine::value_as_number(*s).value_or(1);
    std::vector<doc::NodeId> ids;
    if (const Value* list = member(params, "ids"); list && list->is_array()) {
      for (const Value& element : list->as_array())
        if (auto id = node_id_of(element)) ids.push_back(*id);
    }
    // With no ids, `render_layers` draws the whole current page. The answer includes the byte
    // count, which the screenshot's leaves out.
    return picture_answer(params, render_layers(ids, scale), true);
  }
  if (method == "ui.screenshot") return picture_answer(params, capture_window(), false);
  if (method == "ui.pointer") return headless_pointer(engine_, params);
  if (method == "ui.key") return headless_key(engine_, params);
  if (method == "ui.type") return headless_type(engine_, params);
  return fail("unknown method `" + std::string(method) + "`");
}

namespace {

// The scale a render asked for `scale` uses at most.
double bounded_scale(double scale) { return scale > 0 && std::isfinite(scale) ? std::min(scale, kMaxScale) : 1; }

// The zoom of a page picture: the bounded scale, lowered so that the longer
// side of the page's content gets at most kMaxPagePictureSide pixels.
double page_zoom(const geom::Bounds& bounds, double scale) {
  // A scale of 100 becomes 64 here, while 0, -1 or infinity becomes 1.
  const double used = bounded_scale(scale);
  // Content of 8192 by 1000 units asked for at scale 2 has a fit of 4096 / 8192 = 0.5, so it is
  // drawn at 0.5 as 4096 by 500 pixels. At 1000 by 1000 the fit is 4.096, and the scale of 2
  // stands.
  const double fit = kMaxPagePictureSide / larger_side(bounds.x1 - bounds.x0, bounds.y1 - bounds.y0);
  return std::isnan(fit) ? used : std::min(used, fit);
}

}  // namespace

// Repeats the choices of `render_layers` without drawing, so the two must change together or the
// reported scale no longer matches the picture. It has no failure: without a document or on an
// empty page it gives the bounded scale.
double HeadlessBackend::render_scale_used(std::span<const doc::NodeId> ids, double scale) {
  const engine::OpenDoc* tab = engine_.active_tab();
  if (!ids.empty() || !tab) return bounded_scale(scale);
  const auto bounds = doc::children_bounds(*tab->document, tab->page.value_or(0));
  return bounds ? page_zoom(*bounds, scale) : bounded_scale(scale);
}

PictureResult HeadlessBackend::render_layers(std::span<const doc::NodeId> ids, double scale) {
  const double used = bounded_scale(scale);
  const engine::OpenDoc* tab = engine_.active_tab();
  if (!tab) return fail(doc::CommandError::no_open_document().to_string());
  const doc::Document& document = *tab->document;
  if (!ids.empty()) {
    // All ids are checked before the export starts, so a single unknown one fails the whole call
    // and is named in the message.
    for (doc::NodeId id : ids)
      if (!document.node(id)) return fail(no_such_node(id));
    // Named layers are held to the scale limit only; the limit on the page picture's side is not
    // applied here.
    auto bytes = engine::export_nodes(document, ids, engine::default_export_setting(), used);
    if (!bytes) return fail(bytes.error().to_string());
    return std::move(*bytes);
  }
  const doc::NodeId page = tab->page.value_or(0);
  const auto bounds = doc::children_bounds(document, page);
  if (!bounds) return fail("the current page is empty: nothing to render");
  return render_region(document, page, bounds->x0, bounds->y0, bounds->x1 - bounds->x0, bounds->y1 - bounds->y0,
                       page_zoom(*bounds, scale));
}

PictureResult HeadlessBackend::capture_window() {
  const engine::OpenDoc* tab = engine_.active_tab();
  if (!tab) return fail(doc::CommandError::no_open_document().to_string());
  const doc::Document& document = *tab->document;
  const doc::NodeId page = tab->page.value_or(0);
  // The area for an empty page, which is still pictured here, unlike in `render_layers`: 800 by
  // 600 units plus the margin on each side, 864 by 664.
  double x0 = -kCaptureMargin, y0 = -kCaptureMargin, x1 = 800 + kCaptureMargin, y1 = 600 + kCaptureMargin;
  if (const auto bounds = doc::children_bounds(document, page)) {
    x0 = bounds->x0 - kCaptureMargin;
    y0 = bounds->y0 - kCaptureMargin;
    x1 = bounds->x1 + kCaptureMargin;
    y1 = bounds->y1 + kCaptureMargin;
  }
  const double w = x1 - x0;
  const double h = y1 - y0;
  // Small content is enlarged at most twice: 100 by 50 units with margins is 164 by 114, 1600 /
  // 164 is about 9.8, so zoom 2 gives 328 by 228 pixels. An area 3200 units wide is drawn at 0.5
  // instead.
  const double zoom = std::min(kCaptureSide / larger_side(w, h), kCaptureMaxZoom);
  return render_region(document, page, x0, y0, w, h, zoom);
}

}  // namespace sketvane::mcp
