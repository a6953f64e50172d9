// The picture tools: exporting layers or the file in any format, and a
// screenshot of layers, of the page or of an editor window.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "base/base64.hpp"
#include "base/json/writer.hpp"
#include "base/utf8.hpp"
#include "engine/core/args.hpp"
#include "doc/values/char_scan.hpp"
#include "mcp/tools.hpp"

namespace sketvane::mcp::tools {

namespace {

using json::Object;
using json::Value;

// Compared with the lower-cased argument. Both "jpg" and "jpeg" are accepted and sent on as
// spelled.
constexpr std::string_view kExportFormats[] = {"png", "jpg", "jpeg", "webp", "svg", "pdf", "fig"};
// Copied into the command's params as given, with no check of their type here.
constexpr std::string_view kExportOptions[] = {"bleed",       "cropMarks",          "bleedMarks",
                                               "cmyk",        "contentsOnly",       "includeBoundingBox",
                                               "svgOutlineText", "svgIdAttribute", "svgSimplifyStroke"};
constexpr double kDefaultMaxSize = 1600;
constexpr double kMinMaxSize = 16;
constexpr double kMaxMaxSize = 8192;
// Measuring costs one backend call for each layer, so only the first 500 count towards the box.
constexpr std::size_t kMeasuredLayers = 500;
// Keeps the division in `fitted_scale` away from zero when the box has no width and no height. The
// huge quotient that results is then cut to the requested scale.
constexpr double kMinExtent = 0.000001;

std::string must_be_string(std::string_view key) { return "`" + std::string(key) + "` must be a string"; }

// `scale`: `fallback` when absent; a number above 0.
std::expected<double, std::string> scale_arg(const Arguments& args, double fallback) {
  auto scale = tool_arg_number(args, "scale");
  if (!scale) return std::unexpected(scale.error());
  if (!*scale) return fallback;
  // Written as a negated comparison so that NaN, for which every ordering test is false, would be
  // refused along with zero and negative numbers.
  if (!(**scale > 0)) return std::unexpected(std::string("`scale` must be positive"));
  return **scale;
}

// Width and height are read from the encoded picture itself, not worked out from a scale, so the
// facts match the bytes sent with them.
ToolResult png_result(const Bytes& png, Object facts) {
  const auto [width, height] = png_size(png);
  facts.insert("width", Value(width));
  facts.insert("height", Value(height));
  return image_result(png, "image/png", Value(std::move(facts)));
}

// A numeric member of `absoluteBounds` (integers count).
std::optional<double> bound(const Value& bounds, std::string_view key) {
  const Value* v = bounds.find(key);
  if (!v || !v->is_number()) return std::nullopt;
  return v->number_as_f64();
}

// NaN never replaces a number.
double least(double a, double b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b); }
double most(double a, double b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::max(a, b); }

// The scale that fits the union of the layers' boxes into `max_size`, never
// above the requested one.
double fitted_scale(McpBackend& backend, std::span<const doc::NodeId> measured, double requested, double max_size) {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // The first usable box replaces the zeros above instead of being joined to them. Otherwise the
  // union would always reach back to the origin, and a small layer at x = 5000 would be fitted as
  // if it were 5000 wide.
  bool any = false;
  for (std::size_t i = 0; i < measured.size() && i < kMeasuredLayers; ++i) {
    const std::optional<Value> node = fetch_node_json(backend, measured[i]);
    if (!node || !node->is_object()) continue;
    const Value* bounds = node->find("absoluteBounds");
    if (!bounds || !bounds->is_object()) continue;
    const auto x = bound(*bounds, "x"), y = bound(*bounds, "y");
    const auto w = bound(*bounds, "width"), h = bound(*bounds, "height");
    // A layer lacking one of the four numbers is skipped whole, like one that can't be read, so a
    // partial box never enters the union.
    if (!x || !y || !w || !h) continue;
    const double bx0 = *x, by0 = *y, bx1 = *x + *w, by1 = *y + *h;
    if (!any) {
      x0 = bx0, y0 = by0, x1 = bx1, y1 = by1;
      any = true;
      continue;
    }
    x0 = least(x0, bx0), y0 = least(y0, by0), x1 = most(x1, bx1), y1 = most(y1, by1);
  }
  // With nothing measured there is no size to fit, and `max_size` has no effect.
  if (!any) return requested;
  // Only the longer side matters. Boxes 1000 by 500 at x = 0 and x = 3000 join to 4000 by 500, so
  // a `max_size` of 1600 gives 0.4. A requested scale of 1 is lowered to that, while a requested
  // 0.25 stays.
  const double extent = std::max(most(x1 - x0, y1 - y0), kMinExtent);
  const double fit = max_size / extent;
  if (std::isnan(fit)) return requested;
  return std::min(requested, fit);
}

}  // namespace

// The content has two entries in this order: the picture as base64, then the facts as JSON text.
ToolResult image_result(std::span<const std::uint8_t> bytes, std::string_view media_type, const Value& facts) {
  ToolResult r;
  r.content.emplace_back(Object{{"data", Value(base::base64_encode(bytes))},
                                {"mimeType", Value(media_type)},
                                {"type", Value("image")}});
  r.content.emplace_back(Object{{"text", Value(json::to_string(facts))}, {"type", Value("text")}});
  return r;
}

// Works in two ways. With a `path` the command's own answer is passed on as it is; without one the
// answer carries the exported data, which is decoded here and wrapped to suit its format.
ToolOutcome export_file(McpBackend& backend, const Arguments& args) {
  Object params;
  auto ids = tool_arg_ids(args);
  if (!ids) return std::unexpected(ids.error());
  // An empty list is sent on as an empty array; it is neither refused nor treated as absent.
  if (*ids) params.insert("ids", ids_json(**ids));
  if (const Value* format = arg_present(args, "format")) {
    if (!format->is_string()) return std::unexpected(must_be_string("format"));
    const std::string lowered = doc::ascii_lower(format->as_string());
    if (std::ranges::find(kExportFormats, lowered) == std::end(kExportFormats)) {
      return std::unexpected("unknown format `" + lowered + "` (png|jpg|svg|webp|pdf|fig)");
    }
    params.insert("format", Value(lowered));
  }
  // Tested for presence first, so the fallback of 1 is never used here: without a `scale` the
  // param is left out and the command is not told of any.
  if (arg_present(args, "scale")) {
    auto scale = scale_arg(args, 1);
    if (!scale) return std::unexpected(scale.error());
    params.insert("scale", Value::f64_or_null(*scale));
  }
  if (const Value* size = arg_present(args, "size")) {
    if (!size->is_string()) return std::unexpected(must_be_string("size"));
    params.insert("size", *size);
  }
  for (std::string_view key : kExportOptions)
    if (const Value* v = arg_present(args, key)) params.insert(json::Key(key), *v);
  auto path = tool_arg_str(args, "path");
  if (!path) return std::unexpected(path.error());
  if (*path) {
    params.insert("path", Value(**path));
    auto written = backend_execute(backend, "file.export", Value(std::move(params)));
    if (!written) return std::unexpected(std::move(written.error()));
    return json_result(*written);
  }
  auto exported = backend_execute(backend, "file.export", Value(std::move(params)));
  if (!exported) return std::unexpected(std::move(exported.error()));
  // The format named in the answer decides how the bytes are wrapped, since the request may not
  // have named one. An answer without a format string is taken as png.
  const Value* format_member = exported->is_object() ? exported->find("format") : nullptr;
  const std::string format(format_member && format_member->is_string() ? format_member->as_string() : "png");
  auto bytes = decode_export_data(*exported);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  if (format == "png") {
    const auto [width, height] = png_size(*bytes);
    return image_result(*bytes, "image/png",
                        Value(Object{{"bytes", Value(bytes->size())},
                                     {"format", Value("png")},
                                     {"height", Value(height)},
                                     {"width", Value(width)}}));
  }
  if (format == "jpg" || format == "jpeg") {
    return image_result(*bytes, "image/jpeg", Value(Object{{"bytes", Value(bytes->size())}, {"format", Value("jpg")}}));
  }
  if (format == "webp") {
    return image_result(*bytes, "image/webp", Value(Object{{"bytes", Value(bytes->size())}, {"format", Value("webp")}}));
  }
  // An SVG is returned as readable text, not base64. Invalid UTF-8 is replaced first because the
  // text ends up in a JSON string, and the outcome is copied into its own string while `scratch`
  // and `bytes` are still alive.
  if (format == "svg") {
    std::string scratch;
    const std::string_view raw(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    return text_result(std::string(base::utf8::lossy(raw, scratch)));
  }
  // Any other format, such as pdf or fig, comes back as JSON with the data in base64, along with
  // the command's warnings if it gave some.
  Object answer{{"bytes", Value(bytes->size())}, {"data", Value(base::base64_encode(*bytes))}, {"format", Value(format)}};
  if (const Value* warnings = exported->find("warnings")) answer.insert("warnings", *warnings);
  return json_result(Value(std::move(answer)));
}

ToolOutcome screenshot(McpBackend& backend, const Arguments& args) {
  if (const Value* window = args.find("window"); window && backend.has_window()) {
    // The outer optional says whether a capture was asked for, the inner result whether it worked.
    // A window id or `true` asks for one; other values, such as `false`, leave it empty and fall
    // through to rendering. A failed capture is returned as an error and does not fall back to the
    // page. `maxSize`, `scale` and `ids` are not even read when a window is captured.
    std::optional<PictureResult> captured;
    if (window->kind() == json::Kind::U64) captured = backend.capture_window_by_id(window->as_u64());
    if (window->is_bool() && window->as_bool()) captured = backend.capture_window();
    if (captured) {
      if (!*captured) return std::unexpected(std::move(captured->error()));
      return png_result(**captured, Object{{"source", Value("window")}});
    }
  }
  auto max_size = tool_arg_number(args, "maxSize");
  if (!max_size) return std::unexpected(max_size.error());
  auto scale = scale_arg(args, 1);
  if (!scale) return std::unexpected(scale.error());
  auto ids = tool_arg_ids(args);
  if (!ids) return std::unexpected(ids.error());
  // Two lists, because the whole page is requested by an empty `rendered`, which says nothing
  // about size. The page's top-level layers then go into `measured` alone, to find the scale. An
  // empty `ids` array counts as absent.
  std::vector<doc::NodeId> rendered;
  std::vector<doc::NodeId> measured;
  if (*ids && !(*ids)->empty()) {
    rendered = **ids;
    measured = rendered;
  } else {
    auto top = top_level_ids_of_current_page(backend);
    if (!top) return std::unexpected(std::move(top.error()));
    measured = std::move(*top);
  }
  const double side = std::clamp(max_size->value_or(kDefaultMaxSize), kMinMaxSize, kMaxMaxSize);
  const double used = fitted_scale(backend, measured, *scale, side);
  auto picture = backend.render_layers(rendered, used);
  if (!picture) return std::unexpected(std::move(picture.error()));
  // The scale reported is the backend's own figure for the same layers and requested scale, not
  // simply `used`.
  return png_result(*picture, Object{{"ids", ids_json(rendered)},
                                     {"scale", Value::f64_or_null(backend.render_scale_used(rendered, used))},
                                     {"source", Value(rendered.empty() ? "page" : "layers")}});
}

}  // namespace sketvane::mcp::tools
