/*
 * Carries out the export and render subcommands: opens the document, settles page, layer and
 * format, makes the bytes in memory, then writes them and prints the path. export_file takes one
 * of three ways: the whole document as a fig file, one file per layer into a folder, or a single
 * file. render_file instead draws the page to pixels and encodes them. Errors travel back as
 * Failed or Usage values, and each step returns at the first one.
 */
#include "export.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <system_error>

#include "base/quote_input.hpp"
#include "base/utf8.hpp"
#include "doc/tree/geometry.hpp"
#include "engine/export/export_names.hpp"
#include "engine/export/export_nodes.hpp"
#include "engine/files/save_file.hpp"
#include "files.hpp"
#include "output_writer.hpp"
#include "render/encode/image_encode.hpp"
#include "render/page_render.hpp"
#include "render/text_layout_adapter.hpp"

namespace sketvane::cli::files {

namespace {

// Counted in characters, not bytes, and applied before a counter and the extension are added, so a
// finished file name can be longer.
constexpr std::size_t kNameBaseLimit = 100;

// A failed write is ignored, so a closed output stream does not turn a finished export into an
// error.
void write(std::FILE* stream, std::string_view text) {
  (void)std::fwrite(text.data(), 1, text.size(), stream);
}

// A view, valid only while the bytes live and are not resized.
std::string_view as_text(const Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Settings not named here keep the defaults of doc::PrintSettings.
doc::PrintSettings print_settings(const CliPrintOptions& print) {
  doc::PrintSettings s;
  s.bleed = print.bleed;
  s.crop_marks = print.crop_marks;
  s.bleed_marks = print.bleed_marks;
  s.cmyk = print.cmyk;
  return s;
}

// Changes A to Z only and leaves other bytes alone, which is enough for comparing format names:
// "PNG" becomes "png".
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Writes the bytes and prints the path as typed.
CliOutcome write_and_print(const std::string& path, const Bytes& bytes, std::FILE* out) {
  // The path is printed only after the write succeeded, so standard output lists finished files.
  if (auto wrote = write_file(path, as_text(bytes)); !wrote) return wrote.error();
  write(out, path + "\n");
  return Done{0};
}

// One file per target into the folder, under names unique whatever their
// letter case.
CliOutcome export_to_folder(const doc::Document& document, doc::NodeId page,
                            const std::optional<doc::NodeId>& node, const ExportArgs& args,
                            doc::ExportFormat format, std::FILE* out) {
  std::error_code ec;
  // A folder that already exists is no error here, and with the error code passed in a failure is
  // reported instead of thrown.
  std::filesystem::create_directories(args.output, ec);
  if (ec) return Failed{fmt::format("{}: {}", args.output, ec.message())};

  std::vector<doc::NodeId> targets;
  // A layer asked for by the user is exported whatever its kind. Without one, the page's
  // frame-like children are taken, and all its children only if there are none: a page with one
  // frame and a loose rectangle gives one file.
  if (node) {
    targets = {*node};
  } else {
    const std::vector<doc::NodeId> children = page_children(document, page);
    if (children.empty()) return Failed{"the page is empty: nothing to export"};
    for (doc::NodeId id : children)
      if (engine::is_frame_like(document, id)) targets.push_back(id);
    if (targets.empty()) targets = children;
  }

  // Holds the names in lower case, because some file systems treat "Home.png" and "home.png" as
  // the same file. Layers "Home" and "home" become "Home" and "home 2". Only names from this run
  // are compared, not files already in the folder.
  std::set<std::string, std::less<>> used;
  for (doc::NodeId id : targets) {
    const doc::Node* n = document.node(id);
    const std::string base = file_name_base(n ? std::string_view(n->name) : std::string_view("layer"));
    std::string candidate = base;
    // Counting starts at 2 for each layer and goes on until a name is free. Layers "A", "A" and "A
    // 2" give "A", "A 2" and "A 2 2".
    for (std::uint64_t counter = 2; used.contains(base::utf8::to_lower(candidate)); ++counter)
      candidate = fmt::format("{} {}", base, counter);
    used.insert(base::utf8::to_lower(candidate));
    const std::string path = (std::filesystem::path(args.output) /
                              fmt::format("{}.{}", candidate, engine::export_extension(format)))
                                 .string();
    const doc::NodeId one[] = {id};
    // Each file is written before the next layer is exported, so when one fails the earlier files
    // stay on disk with their paths printed.
    auto bytes = export_layers(document, one, format, args.options.print, args.options.scale);
    if (!bytes) return bytes.error();
    if (auto done = write_and_print(path, *bytes, out); !std::holds_alternative<Done>(done)) return done;
  }
  return Done{0};
}

}  // namespace

// Expects lower case without the dot. "fig" gives no value, so callers must deal with it before
// asking here.
std::optional<doc::ExportFormat> format_from_extension(std::string_view extension) {
  if (extension == "png") return doc::ExportFormat::Png;
  if (extension == "jpg" || extension == "jpeg") return doc::ExportFormat::Jpg;
  if (extension == "svg") return doc::ExportFormat::Svg;
  if (extension == "pdf") return doc::ExportFormat::Pdf;
  if (extension == "webp") return doc::ExportFormat::Webp;
  return std::nullopt;
}

// Keeps letters, digits, spaces and the signs - . _ and puts an underscore for anything else, then
// trims and shortens. "a/b: c" becomes "a_b_ c", so a layer's name cannot add a folder to the
// path.
std::string file_name_base(std::string_view layer_name) {
  std::string replaced;
  for (std::size_t pos = 0; pos < layer_name.size();) {
    const auto d = base::utf8::decode(layer_name, pos);
    // Without progress the loop would not end, so a decoded length of zero stops it.
    if (d.length == 0) break;
    const char32_t c = d.code_point;
    const bool keep =
        d.valid && (base::utf8::is_alphanumeric(c) || c == ' ' || c == '-' || c == '.' || c == '_');
    if (keep) {
      replaced.append(layer_name.substr(pos, d.length));
    } else {
      // One underscore per decoded step, however many bytes it spans.
      replaced.push_back('_');
    }
    pos += d.length;
  }
  // White space goes first, so that dots behind it are found: " ..Icon. " becomes "Icon". A
  // leading dot would hide the file on Unix, and a trailing one would double the dot before the
  // extension.
  std::string_view trimmed = base::utf8::trim_white_space(replaced);
  while (!trimmed.empty() && trimmed.front() == '.') trimmed.remove_prefix(1);
  while (!trimmed.empty() && trimmed.back() == '.') trimmed.remove_suffix(1);
  // The limit is turned into a byte offset at a character's start, so a multi-byte character is
  // not split. A name without that many characters is kept whole.
  const std::size_t cut = base::utf8::char_to_byte(trimmed, kNameBaseLimit).value_or(trimmed.size());
  std::string out(trimmed.substr(0, cut));
  // A name of nothing but dots or spaces has been trimmed away entirely by now.
  return out.empty() ? "layer" : out;
}

std::expected<render::PixelBuffer, Failed> render_page(const doc::Document& document, doc::NodeId page,
                                                       double scale) {
  const auto bounds = doc::children_bounds(document, page);
  if (!bounds) return std::unexpected(Failed{"the page is empty: nothing to render"});
  const double w = bounds->x1 - bounds->x0;
  const double h = bounds->y1 - bounds->y0;
  // std::max with a NaN returns one or the other depending on argument order, so a NaN side is set
  // aside explicitly.
  double longest = std::isnan(w) ? h : std::isnan(h) ? w : std::max(w, h);
  // The negated test also catches NaN, and the small floor keeps the division below from dividing
  // by zero.
  if (!(longest >= 0.000001)) longest = 0.000001;
  // Lowers the zoom when the longer side would pass kMaxRenderSide pixels; both sides shrink
  // alike. At scale 1, a page twice that long is drawn at 0.5.
  const double effective = std::min(scale, kMaxRenderSide / longest);
  // Rounds up so that a partly covered last pixel is kept: 10.2 units at zoom 2 are 20.4, so 21
  // pixels. NaN and anything below one give 1, and the upper bound is tested before the cast
  // because converting an out-of-range double is undefined.
  const auto side = [&](double extent) {
    const double pixels = std::ceil(extent * effective);
    if (!(pixels >= 1)) return std::uint32_t{1};
    if (pixels >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
      return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(pixels);
  };
  // The view starts at the corner of the content's bounds, so layers at negative coordinates are
  // drawn too.
  const render::CanvasViewport viewport{
      .x = bounds->x0, .y = bounds->y0, .zoom = effective, .width = side(w), .height = side(h)};
  // Made on the first call and shared by later ones.
  static const render::TextServices text = render::text_layout_services();
  return render::render_parallel(document, page, viewport, {}, &text);
}

std::expected<Bytes, Failed> export_layers(const doc::Document& document, std::span<const doc::NodeId> ids,
                                           doc::ExportFormat format, const CliPrintOptions& print,
                                           double scale) {
  // Starts from the format's default setting and replaces only its print part; the scale goes to
  // export_nodes as an argument of its own.
  doc::ExportSetting setting = engine::default_export_setting(format);
  setting.print = print_settings(print);
  auto bytes = engine::export_nodes(document, ids, setting, scale);
  if (!bytes) return std::unexpected(Failed{bytes.error().to_string()});
  return std::move(*bytes);
}

std::expected<Bytes, Failed> export_page_pdf(const doc::Document& document, doc::NodeId page,
                                             const CliPrintOptions& print) {
  const auto frames = doc::frames_in_order(document, page);
  // Hidden frames do not count. If no frame is visible, the page's children are exported together
  // at scale 1 instead of frame by frame.
  const bool any_visible = std::ranges::any_of(frames, [&](doc::NodeId id) {
    const doc::Node* n = document.node(id);
    return n && n->visible;
  });
  if (!any_visible)
    return export_layers(document, page_children(document, page), doc::ExportFormat::Pdf, print, 1);
  auto pdf = engine::export_frames_pdf(document, page, print_settings(print));
  if (!pdf) return std::unexpected(Failed{pdf.error().to_string()});
  return std::move(pdf->bytes);
}

std::expected<Bytes, Failed> export_fig(const doc::Document& document, std::FILE* err) {
  // A document that cannot be drawn goes without a thumbnail.
  auto fig = engine::export_fig_file(document, engine::render_thumbnail(document));
  if (!fig) return std::unexpected(Failed{fig.error().to_string()});
  // Notes go to the error stream, which keeps standard output to the paths, and they appear before
  // the file is written.
  for (const std::string& note : fig->warnings) write(err, fmt::format("note: {}\n", note));
  return std::move(fig->bytes);
}

CliOutcome export_file(const ExportArgs& args, std::FILE* out, std::FILE* err) {
  auto document = open_input(args.file);
  if (!document) return document.error();
  const std::string extension = output_extension(args.output);
  // An explicit format wins over the extension: "fig" with the output "x.png" writes fig data to
  // x.png. This way returns before page and layer are looked up, so those options have no effect
  // on it.
  const bool fig = args.format ? ascii_lower(*args.format) == "fig" : extension == "fig";
  if (fig) {
    auto bytes = export_fig(*document, err);
    if (!bytes) return bytes.error();
    return write_and_print(args.output, *bytes, out);
  }

  auto page = resolve_page(*document, args.options.page);
  if (!page) return page.error();
  // PNG remains when neither the option nor the extension names a format.
  doc::ExportFormat format = doc::ExportFormat::Png;
  if (args.format) {
    auto named = format_from_extension(ascii_lower(*args.format));
    if (!named)
      return Usage{
          fmt::format("unknown --format `{}` (png|jpg|svg|webp|pdf|fig)", base::quote_input(*args.format))};
    format = *named;
  } else if (auto from_output = format_from_extension(extension)) {
    format = *from_output;
  }

  std::optional<doc::NodeId> node;
  if (args.options.node) {
    // The layer is searched for with the page settled above, so the page must be resolved first.
    auto found = find_layer(*document, *page, *args.options.node);
    if (!found) return found.error();
    node = *found;
  }

  // The extension alone decides between file and folder, even when a format was given. An output
  // "icons" with the format svg gets one SVG per layer; "a.png" with svg is a single file holding
  // SVG.
  if (!format_from_extension(extension)) return export_to_folder(*document, *page, node, args, format, out);

  std::expected<Bytes, Failed> bytes;
  if (node) {
    const doc::NodeId one[] = {*node};
    bytes = export_layers(*document, one, format, args.options.print, args.options.scale);
  } else if (format == doc::ExportFormat::Pdf) {
    // The scale is not passed on for a whole page as PDF.
    bytes = export_page_pdf(*document, *page, args.options.print);
  } else {
    // All the page's children go into one picture here, unlike in the folder export.
    bytes = export_layers(*document, page_children(*document, *page), format, args.options.print,
                          args.options.scale);
  }
  if (!bytes) return bytes.error();
  auto written = write_and_print(args.output, *bytes, out);
  // The warnings are drawn from the SVG text itself and follow only a file that was written.
  if (format == doc::ExportFormat::Svg && std::holds_alternative<Done>(written) &&
      std::get<Done>(written).status == 0)
    write_svg_warnings(err, as_text(*bytes));
  return written;
}

CliOutcome render_file(const RenderArgs& args, std::FILE* out) {
  auto document = open_input(args.file);
  if (!document) return document.error();
  auto page = resolve_page(*document, args.page);
  if (!page) return page.error();
  const std::string extension = output_extension(args.output);
  const auto format = format_from_extension(extension);
  // Tested before drawing, so an unsuitable output name costs no rendering. Vector formats are
  // refused here because this path has only pixels to encode.
  if (!format || *format == doc::ExportFormat::Svg || *format == doc::ExportFormat::Pdf)
    return Usage{fmt::format("render writes .png, .jpg or .webp, not `{}`", base::quote_input(args.output))};
  auto pixels = render_page(*document, *page, args.scale);
  if (!pixels) return pixels.error();
  auto bytes = render::encode_image(*pixels, *format, document->color_profile);
  if (!bytes) return Failed{bytes.error()};
  if (auto wrote = write_file(args.output, as_text(*bytes)); !wrote) return wrote.error();
  // Prints the size really drawn, which can be smaller than the scale asks for when render_page
  // lowered the zoom.
  write(out, fmt::format("{} ({}\u00d7{})\n", args.output, pixels->width, pixels->height));
  return Done{0};
}

}  // namespace sketvane::cli::files
