/*
 * Turns SVG bytes into a new Frame layer, and decides whether pasted text looks like SVG at all.
 * An import runs in a fixed order: gzip is undone, nesting is measured by a flat scan, the text is
 * parsed, and only then is the document touched. While parsing, the reader calls back into the
 * image resolvers built here, which may parse an embedded SVG with the same options. Those nested
 * loads share one set of counters, so depth and decoded bytes are bounded for the import as a
 * whole.
 */
#include "svg/import/svg_import.hpp"

#include <zlib.h>

#include <algorithm>
#include <memory>

#include "doc/tree/tree.hpp"
#include "svg/import/svg_import_p.hpp"
#include "text/font_database.hpp"

namespace sketvane::svg {
namespace {

// Words limits in messages. The integer division rounds down, so 67'108'864 reads as 64.
constexpr std::size_t kMiB = 1'048'576;

// The size test comes first, so empty or one-byte input is simply not gzip.
bool is_gzip(std::span<const std::uint8_t> b) { return b.size() >= 2 && b[0] == 0x1F && b[1] == 0x8B; }

// Inflates slice by slice into a fixed buffer, so memory grows with the output actually produced
// and stops just past `limit`.
std::expected<std::vector<std::uint8_t>, std::string> gunzip(std::span<const std::uint8_t> bytes, std::size_t limit) {
  z_stream s{};
  // 15 is the largest window; adding 16 makes zlib accept the gzip wrapper only.
  if (inflateInit2(&s, 15 + 16) != Z_OK) return std::unexpected("malformed compressed SVG");
  // Declared after a successful init, so every return below releases the inflate state.
  std::unique_ptr<z_stream, void (*)(z_stream*)> guard(&s, [](z_stream* z) { inflateEnd(z); });
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> buffer(32 * 1024);
  s.next_in = const_cast<Bytef*>(bytes.data());
  // avail_in is a 32-bit count, so larger input is fed in slices; `fed` remembers how much has
  // been handed over.
  s.avail_in = static_cast<uInt>(std::min<std::size_t>(bytes.size(), UINT32_MAX));
  std::size_t fed = s.avail_in;
  while (true) {
    // Never produce more than limit + 1 bytes: the one extra byte is the
    // proof that the document is too large.
    const std::size_t room = limit + 1 - out.size();
    s.next_out = buffer.data();
    s.avail_out = static_cast<uInt>(std::min(buffer.size(), room));
    const int rc = inflate(&s, Z_NO_FLUSH);
    // `out` has not grown yet, so this repeats the value given to avail_out, and the difference is
    // what inflate wrote.
    const std::size_t produced = std::min(buffer.size(), room) - s.avail_out;
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(produced));
    // With a limit of 1'048'576, 32 full buffers reach it exactly; room is then 1, and one more
    // byte makes the size 1'048'577 and fails here.
    if (out.size() > limit)
      return std::unexpected("compressed SVG expands past " + std::to_string(limit / kMiB) + " MiB");
    if (rc == Z_STREAM_END) return out;
    // Z_BUF_ERROR only means that no progress was possible in this call. Whether more input can
    // follow is decided below.
    if (rc != Z_OK && rc != Z_BUF_ERROR) return std::unexpected("malformed compressed SVG");
    if (s.avail_in == 0 && fed < bytes.size()) {
      const std::size_t more = std::min<std::size_t>(bytes.size() - fed, UINT32_MAX);
      s.next_in = const_cast<Bytef*>(bytes.data() + fed);
      s.avail_in = static_cast<uInt>(more);
      fed += more;
    } else if (rc == Z_BUF_ERROR && s.avail_in == 0) {
      return std::unexpected("malformed compressed SVG");  // the stream ends early
    }
  }
}

// What the image callbacks of one import share. The pointer to the options is weak because the
// options own the callback that owns this state; a strong one would form a cycle and neither would
// be freed.
struct ResolverState {
  SvgImportLimits limits;
  NestedSvgCounters counters;
  // The options being used, so that nested documents parse with them.
  std::weak_ptr<const SvgReaderOptions> options;
};

// Called from inside the reader, and re-entered when the embedded document holds SVG images
// itself. Each failure gives none, so its message is dropped.
std::optional<SvgImageData> load_nested_svg(ResolverState& state, std::span<const std::uint8_t> data) {
  if (state.counters.depth.load() >= state.limits.max_nested_svg_depth) return std::nullopt;
  const std::uint64_t used = state.counters.bytes_used.load();
  // Subtracting only when `used` is within the budget keeps the unsigned value from wrapping.
  const std::size_t left = used > state.limits.nested_svg_budget ? 0 : state.limits.nested_svg_budget - used;
  auto decoded = read_svg_bytes(data, left);
  if (!decoded) return std::nullopt;
  // Charged before parsing, so documents nested inside this one see the smaller remainder. It is
  // not given back on failure, and the same image embedded twice counts twice.
  state.counters.bytes_used.fetch_add(decoded->size());
  if (svg_nesting_depth(*decoded) > kMaxSvgNesting) return std::nullopt;
  auto options = state.options.lock();
  if (!options) return std::nullopt;
  // Raised only around the parse: siblings at the same level do not add up, while SVG images found
  // during the parse see the higher value. At a limit of 4, a fifth level finds 4 here and is
  // refused.
  state.counters.depth.fetch_add(1);
  auto tree = read_svg_tree(*decoded, *options);
  state.counters.depth.fetch_sub(1);
  if (!tree) return std::nullopt;
  return SvgImageData{*tree};
}

// Copies the bytes still encoded, because the span belongs to the caller.
std::optional<SvgImageData> raster(RasterKind kind, std::span<const std::uint8_t> data) {
  return SvgImageData{SvgRasterData{kind, std::vector<std::uint8_t>(data.begin(), data.end())}};
}

// A declared type is matched exactly, including case, and decides alone. Only text/plain is
// sniffed by its first bytes, and whatever matches no raster signature is tried as SVG.
std::optional<SvgImageData> svg_image_data_resolver(ResolverState& state, std::string_view mime,
                                                    std::span<const std::uint8_t> data) {
  if (mime == "image/jpg" || mime == "image/jpeg") return raster(RasterKind::Jpeg, data);
  if (mime == "image/png") return raster(RasterKind::Png, data);
  if (mime == "image/gif") return raster(RasterKind::Gif, data);
  if (mime == "image/webp") return raster(RasterKind::Webp, data);
  if (mime == "image/svg+xml") return load_nested_svg(state, data);
  if (mime != "text/plain") return std::nullopt;
  auto starts = [&](std::initializer_list<std::uint8_t> magic) {
    return data.size() >= magic.size() && std::equal(magic.begin(), magic.end(), data.begin());
  };
  if (starts({0x89, 'P', 'N', 'G'})) return raster(RasterKind::Png, data);
  if (starts({0xFF, 0xD8, 0xFF})) return raster(RasterKind::Jpeg, data);
  if (starts({'G', 'I', 'F', '8'})) return raster(RasterKind::Gif, data);
  // The WebP mark sits at offset 8, out of reach of `starts`, which compares from byte 0.
  if (data.size() >= 13 && data[8] == 'W' && data[9] == 'E' && data[10] == 'B' && data[11] == 'P')
    return raster(RasterKind::Webp, data);
  return load_nested_svg(state, data);
}

// Matches the word anywhere, even in a comment; a false hit only costs a font lookup.
bool contains_text_bytes(std::span<const std::uint8_t> data) {
  const std::string_view s(reinterpret_cast<const char*>(data.data()), data.size());
  return s.find("text") != std::string_view::npos;
}

// Unicode White_Space at the start of s: its length in bytes, 0 for none.
std::size_t white_space_length(std::string_view s) {
  if (s.empty()) return 0;
  const unsigned char c = static_cast<unsigned char>(s[0]);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  // Decodes a two- or three-byte UTF-8 sequence: C2 A0 gives (2 << 6) | 0x20 = 0xA0. A sequence
  // cut short gives 0, which is in neither list below and so counts as no white space.
  auto cp_at = [&](std::size_t n) -> char32_t {
    if (s.size() < n) return 0;
    if (n == 2) return ((c & 0x1F) << 6) | (s[1] & 0x3F);
    return ((c & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F);
  };
  if ((c & 0xE0) == 0xC0) {
    const char32_t cp = cp_at(2);
    return cp == 0x85 || cp == 0xA0 ? 2 : 0;
  }
  if ((c & 0xF0) == 0xE0) {
    const char32_t cp = cp_at(3);
    const bool ws = cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 ||
                    cp == 0x202F || cp == 0x205F || cp == 0x3000;
    return ws ? 3 : 0;
  }
  return 0;
}

void skip_white_space(std::string_view& s) {
  while (const std::size_t n = white_space_length(s)) s.remove_prefix(n);
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> read_svg_bytes(std::span<const std::uint8_t> bytes,
                                                                     std::size_t limit) {
  if (is_gzip(bytes)) return gunzip(bytes, limit);
  if (bytes.size() > limit) return std::unexpected("SVG larger than " + std::to_string(limit / kMiB) + " MiB");
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// Scans without recursion, so deep input cannot exhaust the stack here. Callers run it before
// read_svg_tree and compare the result with kMaxSvgNesting.
std::size_t svg_nesting_depth(std::span<const std::uint8_t> bytes) {
  const std::string_view s(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::size_t depth = 0, max = 0, i = 0;
  while (true) {
    const std::size_t lt = s.find('<', i);
    if (lt == std::string_view::npos) return max;
    const std::string_view rest = s.substr(lt);
    // Moves `i` behind the terminator. When there is none, no later tag can be recognised and the
    // scan ends.
    auto skip_past = [&](std::string_view end, std::size_t from) {
      const std::size_t at = s.find(end, from);
      if (at == std::string_view::npos) return false;
      i = at + end.size();
      return true;
    };
    // Comments and CDATA must be tested before the general "<!" case, which would end at the first
    // '>' inside them.
    if (rest.starts_with("<!--")) {
      if (!skip_past("-->", lt + 4)) return max;
    } else if (rest.starts_with("<![CDATA[")) {
      if (!skip_past("]]>", lt + 9)) return max;
    } else if (rest.starts_with("<?") || rest.starts_with("<!")) {
      if (!skip_past(">", lt + 2)) return max;
    } else if (rest.starts_with("</")) {
      // A stray closing tag must not wrap the unsigned depth around.
      if (depth > 0) --depth;
      if (!skip_past(">", lt + 2)) return max;
    } else {
      // Finds the '>' that ends the tag; one inside a quoted attribute value does not count.
      std::size_t j = lt + 1;
      char quote = 0;
      for (; j < s.size(); ++j) {
        const char ch = s[j];
        if (quote) {
          if (ch == quote) quote = 0;
        } else if (ch == '"' || ch == '\'') {
          quote = ch;
        } else if (ch == '>') {
          break;
        }
      }
      const bool self_closing = j < s.size() && s[j - 1] == '/';
      if (!self_closing) {
        ++depth;
        max = std::max(max, depth);
        // Anything past the limit is refused anyway, so the rest is not scanned.
        if (max > kMaxSvgNesting) return max;
      }
      if (j >= s.size()) return max;  // a tag running to the end counts as opened
      i = j + 1;
    }
  }
}

// Each call makes new counters, which gives every import its own budget.
std::shared_ptr<SvgReaderOptions> svg_import_options() {
  auto state = std::make_shared<ResolverState>();
  auto options = std::make_shared<SvgReaderOptions>();
  state->options = options;
  options->image_data_resolver = [state](std::string_view mime, std::span<const std::uint8_t> data) {
    return svg_image_data_resolver(*state, mime, data);
  };
  // References that are not embedded data (file paths, URLs) are never
  // loaded: an SVG file must not make the program read other files.
  options->image_reference_resolver = [](std::string_view) -> std::optional<SvgImageData> { return std::nullopt; };
  return options;
}

// Import goes on without a face, since import_svg ignores the result.
bool setup_svg_text_fonts(SvgReaderOptions& options) {
  text::FontFacePtr face = text::match_font("Inter", "Regular");
  if (!face) return false;
  options.font = std::move(face);
  options.default_font_family = "serif";
  return true;
}

bool looks_like_svg(std::string_view text) {
  while (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  skip_white_space(text);
  // Every pass removes one prologue item. After 63 of them "<svg" is still tested; removing a 64th
  // returns false whatever follows.
  for (int skipped = 0;;) {
    if (text.starts_with("<svg")) return true;
    std::size_t end = std::string_view::npos;
    if (text.starts_with("<?")) {
      const std::size_t at = text.find("?>");
      if (at != std::string_view::npos) end = at + 2;
    } else if (text.starts_with("<!--")) {
      // Searched from the start of the text, so "<!-->" is already a whole comment here.
      const std::size_t at = text.find("-->");
      if (at != std::string_view::npos) end = at + 3;
    } else if (text.starts_with("<!")) {
      const std::size_t at = text.find('>');
      if (at != std::string_view::npos) end = at + 1;
    } else {
      return false;
    }
    if (end == std::string_view::npos) return false;
    text.remove_prefix(end);
    skip_white_space(text);
    if (++skipped == 64) return false;
  }
}

// Steps that can fail come before or at the frame's insertion, so an error leaves no layer. Later
// trouble inside the drawing can only surface as warnings.
std::expected<SvgImportResult, std::string> import_svg(doc::Document& document, std::span<const std::uint8_t> bytes,
                                                      doc::NodeId parent, double x, double y, std::string_view name) {
  std::vector<std::uint8_t> decoded;
  std::span<const std::uint8_t> data = bytes;
  if (is_gzip(bytes)) {
    auto read = read_svg_bytes(bytes, SvgImportLimits{}.max_svg_bytes);
    if (!read) return std::unexpected(std::move(read.error()));
    // `data` now views `decoded`, which therefore has to live as long as the parse.
    decoded = std::move(*read);
    data = decoded;
  }
  if (svg_nesting_depth(data) > kMaxSvgNesting)
    return std::unexpected("elements nested more than " + std::to_string(kMaxSvgNesting) + " deep");

  // This pointer must stay alive during the parse: nested loads lock a weak reference to it and
  // give none once it is gone.
  const std::shared_ptr<SvgReaderOptions> options = svg_import_options();
  if (data.size() >= 4 && contains_text_bytes(data)) setup_svg_text_fonts(*options);
  auto parsed = read_svg_tree(data, *options);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  const SvgTree& svg = **parsed;

  auto id = document.new_node_id();
  if (!id) return std::unexpected(id.error().fmt());
  doc::Node frame = doc::Node::make(*id, doc::NodeKind::of_type(doc::NodeType::Frame), name, svg.width, svg.height);
  frame.transform = {1, 0, 0, 1, x, y};
  auto inserted = doc::insert_node(document, std::move(frame), parent);
  if (!inserted) return std::unexpected(inserted.error().fmt());
  // The frame is only a container, so it gets no paint of its own behind the drawing.
  if (doc::Node* f = document.get_node_mut(*inserted)) f->fills = std::vector<doc::Paint>{};

  SvgImportContext ctx(document);
  import_svg_group(ctx, svg.root, *inserted, geom::Transform::identity(), 0);
  // The context keeps warnings in a std::set, which makes them distinct and sorted.
  return SvgImportResult{std::vector<std::string>(ctx.warnings.begin(), ctx.warnings.end()), *inserted};
}

}  // namespace sketvane::svg
