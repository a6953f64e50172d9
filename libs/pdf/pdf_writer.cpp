/*
 * Builds a PDF 1.7 file in memory as a list of numbered objects, which finish writes out with a
 * cross-reference table and trailer. Drawing calls on a surface append operators to the top of a
 * stack of content streams; pushes save a graphics state or open a stream of their own, and pops
 * close them again. For each page the order is start_page, drawing, finish_page. Fonts and images
 * belong to the writer and are referred to by object number. The glyph widths and texts collected
 * while drawing decide what finish embeds, so finish has to come last.
 */
#include "pdf/pdf_writer.hpp"

#include <fmt/format.h>
#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "base/hash.hpp"
#include "base/utf8.hpp"

namespace sketvane::pdf {

// PDF has no exponent notation, so numbers are written in fixed form with up to six decimals.
// Infinities and NaN become 0, as they have no PDF form.
std::string pdf_number(double v) {
  if (!std::isfinite(v)) return "0";
  // Half of the last decimal place: anything smaller would print as zeros anyway.
  if (std::fabs(v) < 5e-7) return "0";
  std::string s = fmt::format("{:.6f}", v);
  while (!s.empty() && s.back() == '0') s.pop_back();
  // The point stops the loop above before it reaches zeros of the whole part: 100 becomes
  // "100.000000", then "100." and here "100", while 12.5 ends as "12.5" and has no point to drop.
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (s == "-0") return "0";
  return s;
}

namespace {

// Form XObjects draw in whatever space they are painted in; their box only
// has to hold everything a page can show.
constexpr std::string_view kFormBox = "[-1000000 -1000000 1000000 1000000]";

// Compresses into a buffer of the worst-case size, so zlib cannot run out of room. The size
// variable goes in as the capacity and comes back as the length used, to which the buffer is cut.
// A zlib error gives an empty string.
std::string deflate(std::string_view data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                static_cast<uLong>(data.size()), 6) != Z_OK) {
    return {};
  }
  out.resize(size);
  return out;
}

// Only a view: the bytes have to outlive its use.
std::string_view as_chars(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A literal string with the characters PDF treats specially escaped.
std::string literal_string(std::string_view s) {
  std::string out = "(";
  // Read as unsigned, since a signed char would make bytes above 127 negative and spoil both the
  // range test and the octal number.
  for (unsigned char ch : s) {
    if (ch == '(' || ch == ')' || ch == '\\') {
      out += '\\';
      out += static_cast<char>(ch);
    } else if (ch < 32 || ch > 126) {
      // Three octal digits are written even for small values, so a digit that follows is not taken
      // into the escape. Byte 0xE9 becomes \351, and a newline before "1" becomes \0121.
      out += fmt::format("\\{:03o}", ch);
    } else {
      out += static_cast<char>(ch);
    }
  }
  out += ')';
  return out;
}

// Turns UTF-8 into UTF-16 code units in big-endian hex. It is shared by document strings, actual
// text and the ToUnicode map, so it writes no byte-order mark; callers that need one add it.
void append_utf16_hex(std::string& out, std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    const auto d = base::utf8::decode(s, pos);
    // A length of zero would leave the position where it is and loop for ever, so conversion ends
    // there with what it has.
    if (d.length == 0) break;
    pos += d.length;
    char32_t cp = d.code_point;
    if (cp >= 0x10000) {
      // Characters above U+FFFF need a surrogate pair. U+1F44D less 0x10000 is 0xF44D; its upper
      // bits give 0x3D and its lower ten bits 0x4D, so D83DDC4D is written.
      cp -= 0x10000;
      out += fmt::format("{:04X}{:04X}", 0xD800 + (cp >> 10), 0xDC00 + (cp & 0x3FF));
    } else {
      out += fmt::format("{:04X}", static_cast<std::uint32_t>(cp));
    }
  }
}

// A text string: plain ASCII as a literal, anything else as UTF-16 with a
// byte-order mark.
std::string text_string(std::string_view s) {
  // An empty string passes this test and becomes "()". One character outside the range sends the
  // whole string to UTF-16: "é" becomes <FEFF00E9>.
  const bool ascii = std::all_of(s.begin(), s.end(), [](unsigned char c) { return c >= 32 && c < 127; });
  if (ascii) return literal_string(s);
  std::string out = "<FEFF";
  append_utf16_hex(out, s);
  out += '>';
  return out;
}

std::string xml_escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default:
        // Other control characters are dropped, as XML 1.0 forbids nearly all of them; a carriage
        // return goes too. The cast lets UTF-8 bytes above 127 through, which would be negative as
        // signed chars.
        if (static_cast<unsigned char>(c) >= 32 || c == '\t' || c == '\n') out += c;
    }
  }
  return out;
}

// Scales components from 0..255 to 0..1 and picks the operator by colour space and use: upper case
// sets the stroke colour, lower case the fill colour. Red as a fill gives "1 0 0 rg".
std::string color_op(const PdfColor& c, bool stroke) {
  auto n = [&](int i) { return pdf_number(c.c[i] / 255.0); };
  if (c.cmyk) return fmt::format("{} {} {} {} {}\n", n(0), n(1), n(2), n(3), stroke ? "K" : "k");
  return fmt::format("{} {} {} {}\n", n(0), n(1), n(2), stroke ? "RG" : "rg");
}

std::string matrix_text(const geom::Transform& t) {
  return fmt::format("{} {} {} {} {} {}", pdf_number(t.a), pdf_number(t.b), pdf_number(t.c), pdf_number(t.d),
                     pdf_number(t.e), pdf_number(t.f));
}

std::string path_ops(const geom::BezierPath& path) {
  std::string out;
  // The current point is tracked because a quadratic curve can only be converted when its start is
  // known.
  geom::Point current{0, 0};
  geom::Point start{0, 0};
  auto pt = [](geom::Point p) { return pdf_number(p.x) + " " + pdf_number(p.y); };
  for (const geom::PathEl& el : path.elements) {
    if (const auto* m = std::get_if<geom::MoveTo>(&el)) {
      out += pt(m->p) + " m\n";
      current = start = m->p;
    } else if (const auto* l = std::get_if<geom::LineTo>(&el)) {
      out += pt(l->p) + " l\n";
      current = l->p;
    } else if (const auto* q = std::get_if<geom::QuadTo>(&el)) {
      // PDF has only cubic curves, so each control point is placed two thirds of the way from an
      // end towards the quadratic's control. From (0, 0) over (3, 3) to (6, 0) this gives (2, 2)
      // and (4, 2), and the same curve.
      const geom::Point c1{current.x + 2.0 / 3.0 * (q->c.x - current.x), current.y + 2.0 / 3.0 * (q->c.y - current.y)};
      const geom::Point c2{q->p.x + 2.0 / 3.0 * (q->c.x - q->p.x), q->p.y + 2.0 / 3.0 * (q->c.y - q->p.y)};
      out += pt(c1) + " " + pt(c2) + " " + pt(q->p) + " c\n";
      current = q->p;
    } else if (const auto* c = std::get_if<geom::CurveTo>(&el)) {
      out += pt(c->c1) + " " + pt(c->c2) + " " + pt(c->p) + " c\n";
      current = c->p;
    } else {
      out += "h\n";
      // Closing a subpath moves the pen back to its start, so a curve that follows without a move
      // begins there.
      current = start;
    }
  }
  return out;
}

// Reads two bytes, high byte first. There is no bounds check, so the caller has to make sure that
// the second byte exists.
std::uint16_t be16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}

// Holds one font from make_font to finish. It owns a copy of the file's bytes, which the HarfBuzz
// blob points into, so the bytes must not change while the handles live.
struct FontRecord {
  std::vector<std::uint8_t> bytes;
  std::uint32_t index = 0;
  hb_blob_t* blob = nullptr;
  hb_face_t* face = nullptr;
  hb_font_t* font = nullptr;
  bool cff = false;
  double upem = 1000;
  // The number of the font object, reserved early so that pages can refer to it; finish writes its
  // body.
  std::uint32_t type0 = 0;
  // Glyph id → width in thousandths of the size, for every glyph drawn.
  std::map<std::uint32_t, double> widths;
  // Glyph id → the characters of its first use.
  std::map<std::uint32_t, std::string> unicode;

  // Handles may still be null, as make_font can give up half way. The members are destroyed after
  // this body, so the bytes outlive the blob that points at them.
  ~FontRecord() {
    if (font) hb_font_destroy(font);
    if (face) hb_face_destroy(face);
    if (blob) hb_blob_destroy(blob);
  }
};

}  // namespace

struct PdfWriter::Impl {
  PdfDocumentInfo info;
  std::vector<std::string> objects;  // object n is objects[n - 1]
  std::vector<std::uint32_t> pages;
  // Keyed by the text of the dictionary, so equal states share one object across the whole
  // document.
  std::map<std::string, std::uint32_t> ext_states;
  // Keyed by the id the caller passes, so the same picture used again is not embedded twice.
  std::map<std::uint64_t, PdfImage> cmyk_images;
  std::vector<std::unique_ptr<FontRecord>> fonts;
  std::uint32_t catalog = 0;
  std::uint32_t page_tree = 0;

  // The page being drawn.
  PdfPageSettings page;
  std::uint32_t page_object = 0;

  // Hands out a number before the body is known, which lets objects refer to each other in either
  // direction. Numbers start at 1; a body that is never set is written as null.
  std::uint32_t reserve() {
    objects.emplace_back();
    return static_cast<std::uint32_t>(objects.size());
  }
  std::uint32_t add(std::string body) {
    objects.push_back(std::move(body));
    return static_cast<std::uint32_t>(objects.size());
  }
  void set(std::uint32_t n, std::string body) { objects[n - 1] = std::move(body); }
  // Takes the dictionary's entries without their brackets and adds the length, and the filter when
  // it compresses. Data that is already encoded or has to stay readable is passed with compress
  // off. The length leaves out the line break before endstream.
  std::uint32_t add_stream(std::string dict, std::string_view data, bool compress) {
    std::string body;
    if (compress) {
      std::string z = deflate(data);
      body = fmt::format("<< {} /Filter /FlateDecode /Length {} >>\nstream\n", dict, z.size());
      body += z;
    } else {
      body = fmt::format("<< {} /Length {} >>\nstream\n", dict, data.size());
      body += data;
    }
    body += "\nendstream";
    return add(std::move(body));
  }
  std::uint32_t ext_state(const std::string& dict) {
    auto it = ext_states.find(dict);
    if (it != ext_states.end()) return it->second;
    const std::uint32_t n = add("<< /Type /ExtGState " + dict + " >>");
    ext_states.emplace(dict, n);
    return n;
  }
};

// One content stream being written: the page's or a form's.
struct ContentStream {
  std::string content;
  // Resource name to object number for each kind. A stream can use only names listed in its own
  // resources, so each is entered in the stream whose operators mention it.
  std::map<std::string, std::uint32_t> ext, xobj, pattern, font, shading;
  // Mirrors the transforms written between q and Q, and never becomes empty. Forms start from the
  // identity, as their space is whatever they are painted in; the page's stream starts with its
  // flip.
  std::vector<geom::Transform> ctm{geom::Transform::identity()};
  // Writes only the kinds in use: one font as object 5 gives "<< /Font << /F5 5 0 R >> >>".
  std::string resources() const {
    std::string r = "<< ";
    auto dict = [&](std::string_view key, const std::map<std::string, std::uint32_t>& m) {
      if (m.empty()) return;
      r += fmt::format("/{} << ", key);
      for (const auto& [name, obj] : m) r += fmt::format("/{} {} 0 R ", name, obj);
      r += ">> ";
    };
    dict("ExtGState", ext);
    dict("XObject", xobj);
    dict("Pattern", pattern);
    dict("Font", font);
    dict("Shading", shading);
    r += ">>";
    return r;
  }
};

// Tells pop what a push has to undo: a saved graphics state, or a content stream that must be
// turned into a form first. Stream marks one that end_stream closes.
enum class PushKind : std::uint8_t { Save, Opacity, Group, Stream };

struct PdfSurface::Impl {
  // The first entry is the page's own stream; later ones are forms still being written, innermost
  // last.
  std::vector<ContentStream> streams;
  struct Push {
    PushKind kind;
    double opacity = 1;
  };
  // One entry for each open push across all streams, so pops have to come in the reverse order of
  // pushes.
  std::vector<Push> pushes;

  ContentStream& top() { return streams.back(); }
  void save() {
    top().content += "q\n";
    top().ctm.push_back(top().ctm.back());
  }
  void restore() {
    top().content += "Q\n";
    // The first transform is the base of the stream and stays, even if a restore has no matching
    // save.
    if (top().ctm.size() > 1) top().ctm.pop_back();
  }
  // Must run while the stream that will use the state is on top, since the name is entered there.
  std::string use_ext(PdfWriter::Impl& w, const std::string& dict) {
    const std::uint32_t n = w.ext_state(dict);
    const std::string name = fmt::format("G{}", n);
    top().ext[name] = n;
    return name;
  }
  // Ends the top stream as a form with a transparency group and names it in
  // the stream below.
  std::pair<std::uint32_t, std::string> finish_form(PdfWriter::Impl& w, bool isolated, std::string_view cs) {
    // Moved out before the pop, so that top() afterwards means the stream below. The callers enter
    // the returned name there if they draw the form.
    ContentStream s = std::move(streams.back());
    streams.pop_back();
    const std::string dict = fmt::format(
        "/Type /XObject /Subtype /Form /BBox {} /Group << /Type /Group /S /Transparency{} /CS /{} >> /Resources {}",
        kFormBox, isolated ? " /I true" : "", cs, s.resources());
    const std::uint32_t n = w.add_stream(dict, s.content, true);
    return {n, fmt::format("X{}", n)};
  }
};

void PdfSurface::push_transform(const geom::Transform& t) {
  impl_->save();
  impl_->top().content += matrix_text(t) + " cm\n";
  // Kept in step with the operator just written; tile patterns read this copy to find their place.
  impl_->top().ctm.back() = geom::affine_mul(impl_->top().ctm.back(), t);
  impl_->pushes.push_back({PushKind::Save});
}

void PdfSurface::push_clip(const geom::BezierPath& path, bool even_odd) {
  impl_->save();
  if (path.empty()) {
    // An empty clip must hide everything. The single closed point encloses no area, whereas
    // leaving the clip out would let everything show.
    impl_->top().content += "0 0 m h W n\n";
  } else {
    // W only marks the path as a clip; n then ends the path without painting it.
    impl_->top().content += path_ops(path) + (even_odd ? "W* n\n" : "W n\n");
  }
  impl_->pushes.push_back({PushKind::Save});
}

void PdfSurface::push_blend(PdfBlendMode mode) {
  impl_->save();
  const std::string name = impl_->use_ext(*writer_->impl_, fmt::format("/BM /{}", mode));
  impl_->top().content += fmt::format("/{} gs\n", name);
  impl_->pushes.push_back({PushKind::Save});
}

// Nothing is written to the stream below until pop, which paints the collected content in one go.
// The opacity thus applies to the group as a whole, and shapes that overlap in it do not show
// through each other.
void PdfSurface::push_opacity(double opacity) {
  impl_->streams.emplace_back();
  // An opacity that is not finite counts as 0, so the group is invisible.
  impl_->pushes.push_back({PushKind::Opacity, std::clamp(std::isfinite(opacity) ? opacity : 0.0, 0.0, 1.0)});
}

void PdfSurface::push_isolated_group() {
  impl_->streams.emplace_back();
  impl_->pushes.push_back({PushKind::Group});
}

// Takes a form made by begin_stream and end_stream. PDF places the mask in the coordinates in
// force when gs runs, so its content has to be drawn for the space in which this is called. The
// mask holds until the matching pop.
void PdfSurface::push_mask(PdfStream content, bool luminosity) {
  impl_->save();
  const std::string name = impl_->use_ext(
      *writer_->impl_,
      fmt::format("/SMask << /Type /Mask /S /{} /G {} 0 R >>", luminosity ? "Luminosity" : "Alpha", content.object));
  impl_->top().content += fmt::format("/{} gs\n", name);
  impl_->pushes.push_back({PushKind::Save});
}

void PdfSurface::pop() {
  if (impl_->pushes.empty()) return;
  // Copied, as the entry is gone after the next line while its kind and opacity are still needed.
  const Impl::Push p = impl_->pushes.back();
  impl_->pushes.pop_back();
  switch (p.kind) {
    case PushKind::Save:
      impl_->restore();
      return;
    case PushKind::Stream:
      return;  // end_stream pops these
    case PushKind::Opacity: {
      // Isolated, as the canvas draws a layer with opacity in a layer of its
      // own: what is inside blends with the layer's content only, so a
      // pass-through group's blended children do not reach the backdrop.
      auto [n, name] = impl_->finish_form(*writer_->impl_, true, "DeviceRGB");
      impl_->top().xobj[name] = n;
      const std::string a = pdf_number(p.opacity);
      // Both the fill and the stroke opacity are set, and the q and Q around the form keep them
      // from whatever is drawn next.
      const std::string gs = impl_->use_ext(*writer_->impl_, fmt::format("/ca {} /CA {}", a, a));
      impl_->top().content += fmt::format("q /{} gs /{} Do Q\n", gs, name);
      return;
    }
    case PushKind::Group: {
      auto [n, name] = impl_->finish_form(*writer_->impl_, true, "DeviceRGB");
      impl_->top().xobj[name] = n;
      impl_->top().content += fmt::format("/{} Do\n", name);
      return;
    }
  }
}

std::size_t PdfSurface::depth() const { return impl_->pushes.size(); }

void PdfSurface::begin_stream() {
  impl_->streams.emplace_back();
  impl_->pushes.push_back({PushKind::Stream});
}

PdfStream PdfSurface::end_stream() {
  // Unbalanced pushes inside the stream are closed first.
  while (!impl_->pushes.empty() && impl_->pushes.back().kind != PushKind::Stream) pop();
  // Without a matching begin_stream the result has object number 0, which is never given to a real
  // object; the tile fill tests for it. The size check keeps the page's own stream from being
  // taken.
  if (impl_->pushes.empty() || impl_->streams.size() < 2) return {};
  impl_->pushes.pop_back();
  // The name is not used, because a mask or a tile refers to the form by its number and the stream
  // below never draws it.
  auto [n, name] = impl_->finish_form(*writer_->impl_, true, "DeviceRGB");
  return {n};
}

namespace {

// Makes one linear function for each pair of neighbouring stops and joins several with a stitching
// function. It needs at least two stops, which full_stops provides. With alpha set, the values are
// the stops' opacities instead of their colours.
std::string function_of(PdfWriter::Impl& w, const std::vector<PdfGradientStop>& stops, bool alpha) {
  auto comps = [&](const PdfGradientStop& s) {
    if (alpha) return pdf_number(s.opacity);
    const int n = s.color.cmyk ? 4 : 3;
    std::string out;
    for (int i = 0; i < n; ++i) out += (i ? " " : "") + pdf_number(s.color.c[i] / 255.0);
    return out;
  };
  std::vector<std::uint32_t> parts;
  for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
    parts.push_back(w.add(fmt::format("<< /FunctionType 2 /Domain [0 1] /C0 [{}] /C1 [{}] /N 1 >>",
                                      comps(stops[i]), comps(stops[i + 1]))));
  }
  if (parts.size() == 1) return fmt::format("{} 0 R", parts[0]);
  std::string fns, bounds, encode;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    fns += fmt::format("{} 0 R ", parts[i]);
    encode += "0 1 ";
    // Only the inner positions are bounds: stops at 0, 0.25 and 1 give two parts, the bound 0.25
    // and the encoding "0 1 0 1".
    if (i > 0) bounds += pdf_number(stops[i].position) + " ";
  }
  return fmt::format("{} 0 R", w.add(fmt::format("<< /FunctionType 3 /Domain [0 1] /Functions [{}] /Bounds [{}] "
                                                 "/Encode [{}] >>",
                                                 fns, bounds, encode)));
}

std::uint32_t shading_of(PdfWriter::Impl& w, const PdfGradient& g, const std::vector<PdfGradientStop>& stops,
                         bool alpha) {
  // The colour space comes from the first stop, so all stops of a gradient have to use the same
  // kind of colour.
  const std::string cs = alpha ? "DeviceGray" : (stops.front().color.cmyk ? "DeviceCMYK" : "DeviceRGB");
  // The gradient is laid out in unit space, from (0, 0) to (1, 0) or over a circle of radius 1 at
  // the origin; the caller's transform brings it to size. Extending both ends colours the area
  // beyond them too.
  return w.add(fmt::format("<< /ShadingType {} /ColorSpace /{} /Coords [{}] /Function {} /Extend [true true] >>",
                           g.radial ? 3 : 2, cs, g.radial ? "0 0 0 0 0 1" : "0 0 1 0",
                           function_of(w, stops, alpha)));
}

// The stops cover 0..1: the first and last are repeated at the ends.
std::vector<PdfGradientStop> full_stops(std::vector<PdfGradientStop> stops) {
  // Still empty, which tells paint_clipped to draw nothing.
  if (stops.empty()) return stops;
  // A function needs two ends, so a single stop is doubled and gives an even colour.
  if (stops.size() == 1) stops.push_back(stops.front());
  // Stops at 0.2 and 0.8 become 0, 0.2, 0.8 and 1, which keeps the colour flat outside the given
  // range.
  if (stops.front().position > 0) {
    PdfGradientStop s = stops.front();
    s.position = 0;
    stops.insert(stops.begin(), s);
  }
  if (stops.back().position < 1) {
    PdfGradientStop s = stops.back();
    s.position = 1;
    stops.push_back(s);
  }
  return stops;
}

}  // namespace

namespace {

// Declared ahead because paint_clipped calls it before its definition.
std::string opacity_state(PdfSurface::Impl& surface, PdfWriter::Impl& w, double opacity);

}  // namespace

// Paints `clip` (operators that set a clip) with the paint: a colour fills
// through `fill`, a gradient shades the clipped area, through a soft mask of
// its stop opacities when any is below 1.
static void paint_clipped(PdfSurface::Impl& surface, PdfWriter::Impl& w, const std::string& clip, const std::string& fill,
                   const PdfPaint& paint, double opacity) {
  // The reference stays valid to the end, since nothing called below adds a stream to the surface.
  ContentStream& s = surface.top();
  if (!paint.is_gradient) {
    s.content += "q\n";
    if (opacity < 1) s.content += opacity_state(surface, w, opacity);
    s.content += color_op(paint.color, false) + fill + "Q\n";
    return;
  }
  const std::vector<PdfGradientStop> stops = full_stops(paint.gradient.stops);
  if (stops.empty()) return;
  const std::uint32_t sh = shading_of(w, paint.gradient, stops, false);
  const std::string sh_name = fmt::format("S{}", sh);
  s.shading[sh_name] = sh;
  s.content += "q\n";
  const bool translucent =
      opacity < 1 || std::any_of(stops.begin(), stops.end(), [](const auto& st) { return st.opacity < 1; });
  if (translucent) {
    std::vector<PdfGradientStop> alpha = stops;
    // The paint's opacity is folded into each stop: 0.5 on a stop of 0.5 gives 0.25. The mask then
    // carries the whole transparency and no separate opacity state is needed.
    for (auto& st : alpha) st.opacity = std::clamp(st.opacity * std::clamp(opacity, 0.0, 1.0), 0.0, 1.0);
    // Opacity is drawn as grey and read back as luminosity, so white shows the gradient fully and
    // black hides it.
    const std::uint32_t ash = shading_of(w, paint.gradient, alpha, true);
    const std::string content = fmt::format("{} cm /S{} sh\n", matrix_text(paint.gradient.transform), ash);
    const std::uint32_t form = w.add_stream(
        fmt::format("/Type /XObject /Subtype /Form /BBox {} /Group << /Type /Group /S /Transparency /CS /DeviceGray >> "
                    "/Resources << /Shading << /S{} {} 0 R >> >>",
                    kFormBox, ash, ash),
        content, true);
    // Set before the clip and the gradient's matrix. The mask form applies that matrix itself, so
    // setting it after the cm would transform the mask twice.
    s.content += fmt::format(
        "/{} gs\n", surface.use_ext(w, fmt::format("/SMask << /Type /Mask /S /Luminosity /G {} 0 R >>", form)));
  }
  // The clip is in the caller's coordinates and so has to come before the matrix; sh then fills
  // everything inside the clip.
  s.content += clip;
  s.content += matrix_text(paint.gradient.transform) + " cm\n/" + sh_name + " sh\nQ\n";
}

namespace {

std::string opacity_state(PdfSurface::Impl& surface, PdfWriter::Impl& w, double opacity) {
  // The one number is used for fills and strokes alike, and equal opacities end up sharing a state
  // object.
  const std::string a = pdf_number(std::clamp(opacity, 0.0, 1.0));
  return fmt::format("/{} gs\n", surface.use_ext(w, fmt::format("/ca {} /CA {}", a, a)));
}

}  // namespace

void PdfSurface::fill_path(const geom::BezierPath& path, const PdfPaint& paint, double opacity, bool even_odd) {
  if (path.empty()) return;
  const std::string ops = path_ops(path);
  // The same path is handed over twice, once ending in a clip operator for gradients and once in a
  // fill operator for plain colours.
  paint_clipped(*impl_, *writer_->impl_, ops + (even_odd ? "W* n\n" : "W n\n"), ops + (even_odd ? "f*\n" : "f\n"),
                paint, opacity);
}

void PdfSurface::fill_path_with_tiles(const geom::BezierPath& path, PdfStream tile, double step_x, double step_y,
                                      const geom::Transform& transform, bool even_odd) {
  if (path.empty() || tile.object == 0) return;
  PdfWriter::Impl& w = *writer_->impl_;
  ContentStream& s = impl_->top();
  // A pattern's matrix is relative to the start of its content stream and ignores any cm since
  // then, so the transform collected so far has to be multiplied in. Without it the tiles would
  // not move with the layer.
  const geom::Transform m = geom::affine_mul(s.ctm.back(), transform);
  const std::string content = fmt::format("/X{} Do\n", tile.object);
  // The cell's box equals the step in both directions, so tiles meet without gaps or overlap.
  const std::uint32_t pat = w.add_stream(
      fmt::format("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 {} {}] /XStep {} /YStep {} "
                  "/Matrix [{}] /Resources << /XObject << /X{} {} 0 R >> >>",
                  pdf_number(step_x), pdf_number(step_y), pdf_number(step_x), pdf_number(step_y), matrix_text(m),
                  tile.object, tile.object),
      content, true);
  const std::string name = fmt::format("P{}", pat);
  s.pattern[name] = pat;
  s.content += fmt::format("q\n/Pattern cs /{} scn\n", name) + path_ops(path) + (even_odd ? "f*\n" : "f\n") + "Q\n";
}

void PdfSurface::draw_image(const PdfImage& image) {
  if (image.object == 0) return;
  ContentStream& s = impl_->top();
  const std::string name = fmt::format("X{}", image.object);
  s.xobj[name] = image.object;
  // An image fills the unit square with its first row at y = 1, while the drawing space has y
  // going down. For 200 by 100 the matrix sends y = 1 to -100 + 100 = 0, so the first row lands at
  // the top.
  s.content += fmt::format("q {} 0 0 -{} 0 {} cm /{} Do Q\n", image.width, image.height, image.height, name);
}

// Writes glyphs as text at the layout's own positions and tags what the font's map cannot name. It
// also records each glyph's width and first text in the font, from which finish builds the subset,
// the width table and the ToUnicode map.
void PdfSurface::draw_glyphs(PdfFont font, double size, geom::Point origin, std::span<const PdfGlyph> glyphs,
                             std::string_view text, const PdfPaint& paint, double opacity) {
  PdfWriter::Impl& w = *writer_->impl_;
  if (glyphs.empty() || font.index >= w.fonts.size()) return;
  FontRecord& f = *w.fonts[font.index];
  ContentStream& s = impl_->top();
  const std::string name = fmt::format("F{}", f.type0);
  s.font[name] = f.type0;
  // The operators between BT and ET, with kMode where the text rendering
  // mode of the run goes back after invisible glyphs.
  static constexpr std::string_view kMode = "\x01";
  // Collected once and used for two versions of the text block, one as a fill and one as a clip.
  std::string ops;
  double x = origin.x;
  bool open = false;
  bool positioned = false;
  double line_y = 0;
  auto close_array = [&] {
    if (open) ops += "] TJ\n";
    open = false;
  };
  auto show = [&](const PdfGlyph& g) {
    // Offsets and advances are in units of the font size. The y offset is subtracted because the
    // space goes down.
    const double gx = x + g.x_offset * size;
    const double gy = origin.y - g.y_offset * size;
    // A new text matrix is written for the first glyph and whenever the baseline changes; other
    // glyphs go into the open array.
    if (!positioned || gy != line_y) {
      close_array();
      // The -1 turns the glyphs upright again in a space where y goes down.
      ops += fmt::format("1 0 0 -1 {} {} Tm ", pdf_number(gx), pdf_number(gy));
      positioned = true;
      line_y = gy;
    }
    if (!open) ops += "[";
    open = true;
    auto it = f.widths.find(g.glyph_id);
    if (it == f.widths.end()) {
      const double adv = static_cast<double>(hb_font_get_glyph_h_advance(f.font, g.glyph_id));
      // Rounded to three decimals, and the rounded value is the one that finish writes into the
      // width table. An advance of 1229 at 2048 units per em becomes 600.098. Using the exact
      // value here would let the two drift apart.
      it = f.widths.emplace(g.glyph_id, std::round(adv * 1000.0 / f.upem * 1000.0) / 1000.0).first;
    }
    // A reader moves by the listed width less this number, in thousandths of the size. With a
    // width of 600 and a layout advance of 0.55 it is 50, so the next glyph starts 0.55 em on,
    // kerning included.
    const double adjust = it->second - g.x_advance * 1000.0;
    ops += fmt::format("<{:04X}> {} ", g.glyph_id & 0xFFFF, pdf_number(adjust));
    x += g.x_advance * size;
  };
  // Cluster by cluster: a cluster of one visible glyph that the font's
  // character map can name (a glyph stands for one text in the whole
  // file) is plain text; any other (the missing glyph, several glyphs, a
  // glyph met before for other characters, an invisible stand-in) carries
  // its characters as the actual text of a marked span, so that text
  // extraction gives back exactly the layer's characters. Right-to-left
  // clusters stay in visual order, the order text extraction reads them in.
  auto cluster_end = [&](std::size_t i) {
    // Glyphs with the same text range form one cluster; the result is the index just past its last
    // glyph.
    std::size_t j = i + 1;
    while (j < glyphs.size() && glyphs[j].text_start == glyphs[i].text_start &&
           glyphs[j].text_end == glyphs[i].text_end) {
      ++j;
    }
    return j;
  };
  auto cluster_text = [&](const PdfGlyph& g) -> std::string_view {
    // An empty range or one past the end of the text gives no characters, and such glyphs are
    // drawn without a tag.
    if (!(g.text_end > g.text_start && g.text_end <= text.size())) return {};
    return text.substr(g.text_start, g.text_end - g.text_start);
  };
  bool hidden = false;
  auto set_hidden = [&](bool on) {
    if (on == hidden) return;
    // The mode operator cannot stand inside a TJ array, so the array is closed first.
    close_array();
    ops += on ? "3 Tr\n" : std::string(kMode) + "\n";
    hidden = on;
  };
  for (std::size_t i = 0; i < glyphs.size();) {
    std::size_t j = cluster_end(i);
    const std::string_view chars = cluster_text(glyphs[i]);
    const bool single = j == i + 1;
    bool named = chars.empty();
    if (!chars.empty() && single && !glyphs[i].invisible && glyphs[i].glyph_id != 0) {
      // The first text seen for a glyph wins and goes into the map. If the same glyph later stands
      // for other characters, the comparison fails and that cluster gets its own actual text.
      const auto entry = f.unicode.emplace(glyphs[i].glyph_id, std::string(chars)).first;
      named = entry->second == chars;
    }
    const bool any_hidden = std::any_of(glyphs.begin() + std::ptrdiff_t(i), glyphs.begin() + std::ptrdiff_t(j),
                                        [](const PdfGlyph& g) { return g.invisible; });
    if (named && !any_hidden) {
      for (std::size_t k = i; k < j; ++k) show(glyphs[k]);
      i = j;
      continue;
    }
    // Marked content also has to begin outside an array, so the open one is ended even when the
    // baseline stays the same.
    close_array();
    if (!named) {
      ops += "/Span << /ActualText <FEFF";
      append_utf16_hex(ops, chars);
      ops += "> >> BDC\n";
    }
    for (std::size_t k = i; k < j; ++k) {
      set_hidden(glyphs[k].invisible);
      show(glyphs[k]);
    }
    // Visible again before the span ends, so the next cluster can rely on starting in the normal
    // mode.
    set_hidden(false);
    close_array();
    if (!named) ops += "EMC\n";
    i = j;
  }
  close_array();
  auto with_mode = [&](std::string_view mode) {
    std::string out = fmt::format("BT\n{}/{} {} Tf\n", mode.empty() ? "" : std::string(mode) + "\n", name,
                                  pdf_number(size));
    // Replaces each marker byte with the mode that visible glyphs have in this version: "0 Tr" for
    // a fill, "7 Tr" for a clip. The marker cannot be mistaken for content, as the rest is
    // printable operators and hex digits.
    for (std::size_t at = 0;;) {
      const std::size_t hit = ops.find(kMode, at);
      out.append(ops, at, hit == std::string::npos ? std::string::npos : hit - at);
      if (hit == std::string::npos) break;
      out += mode.empty() ? "0 Tr" : mode;
      at = hit + kMode.size();
    }
    return out + "ET\n";
  };
  // A gradient shades the glyphs through a text clip (render mode 7).
  paint_clipped(*impl_, w, with_mode("7 Tr"), with_mode(""), paint, opacity);
}

void PdfSurface::stroke_path(const geom::BezierPath& path, const PdfColor& color, double width,
                             double miter_limit) {
  if (path.empty()) return;
  // Width and miter limit are set between q and Q, so they do not reach later strokes.
  impl_->top().content += fmt::format("q {} w {} M\n", pdf_number(width), pdf_number(miter_limit)) +
                          color_op(color, true) + path_ops(path) + "S\nQ\n";
}

PdfWriter::PdfWriter(PdfDocumentInfo info) : impl_(std::make_unique<Impl>()) {
  impl_->info = std::move(info);
  // The catalog becomes object 1 and the page tree object 2. Pages name the tree as their parent
  // long before finish can fill in its list.
  impl_->catalog = impl_->reserve();
  impl_->page_tree = impl_->reserve();
}

PdfWriter::~PdfWriter() = default;

std::optional<PdfImage> PdfWriter::image_from_rgba(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                                   std::uint32_t height) {
  // Multiplied in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and let a wrong buffer size
  // through.
  if (width == 0 || height == 0 || rgba.size() != std::uint64_t{width} * height * 4) return std::nullopt;
  std::string rgb;
  std::string alpha;
  rgb.reserve(std::size_t{width} * height * 3);
  bool opaque = true;
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    // Colour and alpha go to separate streams. Colours are written as they come, with no /Matte
    // entry, so readers take them as not premultiplied.
    rgb.append(reinterpret_cast<const char*>(&rgba[i]), 3);
    opaque = opaque && rgba[i + 3] == 255;
  }
  std::string smask;
  // A fully opaque picture gets no mask. Otherwise the mask is added first, because the image's
  // dictionary has to name its number.
  if (!opaque) {
    alpha.reserve(std::size_t{width} * height);
    for (std::size_t i = 3; i < rgba.size(); i += 4) alpha += static_cast<char>(rgba[i]);
    smask = fmt::format(" /SMask {} 0 R",
                        impl_->add_stream(fmt::format("/Type /XObject /Subtype /Image /Width {} /Height {} "
                                                      "/ColorSpace /DeviceGray /BitsPerComponent 8",
                                                      width, height),
                                          alpha, true));
  }
  const std::uint32_t n = impl_->add_stream(
      fmt::format("/Type /XObject /Subtype /Image /Width {} /Height {} /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                  "/Interpolate true{}",
                  width, height, smask),
      rgb, true);
  return PdfImage{n, width, height};
}

std::optional<PdfImage> PdfWriter::image_from_cmyk(std::span<const std::uint8_t> cmyk,
                                                   std::span<const std::uint8_t> alpha, std::uint32_t width,
                                                   std::uint32_t height, std::uint64_t id) {
  const std::uint64_t count = std::uint64_t{width} * height;
  // An empty alpha means opaque; any other has to hold one byte per pixel.
  if (count == 0 || cmyk.size() != count * 4 || (!alpha.empty() && alpha.size() != count)) return std::nullopt;
  // An id seen before returns the earlier image without looking at the pixels, so an id has to
  // stand for one picture with one alpha and size.
  if (auto it = impl_->cmyk_images.find(id); it != impl_->cmyk_images.end()) return it->second;
  std::string smask;
  if (!alpha.empty()) {
    smask = fmt::format(" /SMask {} 0 R",
                        impl_->add_stream(fmt::format("/Type /XObject /Subtype /Image /Width {} /Height {} "
                                                      "/ColorSpace /DeviceGray /BitsPerComponent 8",
                                                      width, height),
                                          as_chars(alpha), true));
  }
  const std::uint32_t n = impl_->add_stream(
      fmt::format("/Type /XObject /Subtype /Image /Width {} /Height {} /ColorSpace /DeviceCMYK /BitsPerComponent 8 "
                  "/Interpolate true{}",
                  width, height, smask),
      as_chars(cmyk), true);
  const PdfImage image{n, width, height};
  impl_->cmyk_images.emplace(id, image);
  return image;
}

// Embeds a baseline or progressive JPEG without decoding it; only the header is read, to learn the
// size and the number of components. Anything else gives no result and adds no object.
std::optional<PdfImage> PdfWriter::image_from_encoded(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return std::nullopt;
  // Walk the markers to the frame header for the size and components.
  std::size_t at = 2;
  while (at + 4 <= bytes.size()) {
    if (bytes[at] != 0xFF) return std::nullopt;
    const std::uint8_t marker = bytes[at + 1];
    // Extra 0xFF bytes may pad the space before a marker, so they are skipped one at a time.
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    // The length counts its own two bytes but not the marker's. A value below 2 is malformed and
    // is refused here, as is a segment that runs past the end.
    const std::size_t len = be16(bytes, at + 2);
    if (len < 2 || at + 2 + len > bytes.size()) return std::nullopt;
    const bool sof = marker == 0xC0 || marker == 0xC1 || marker == 0xC2;
    if (sof) {
      // Together with the bounds check above, a length of 8 guarantees that the component count at
      // offset 9 can be read.
      if (len < 8) return std::nullopt;
      const std::uint32_t h = be16(bytes, at + 5);
      const std::uint32_t w = be16(bytes, at + 7);
      const std::uint8_t comps = bytes[at + 9];
      // From offset 4 come the sample depth, height, width and component count. Only 8-bit grey or
      // three-component pictures pass; one with four components is refused.
      if (bytes[at + 4] != 8 || w == 0 || h == 0 || (comps != 1 && comps != 3)) return std::nullopt;
      // The bytes go in unchanged and uncompressed, as the DCTDecode filter in the dictionary
      // already describes them.
      const std::uint32_t n = impl_->add_stream(
          fmt::format("/Type /XObject /Subtype /Image /Width {} /Height {} /ColorSpace /{} /BitsPerComponent 8 "
                      "/Interpolate true /Filter /DCTDecode",
                      w, h, comps == 1 ? "DeviceGray" : "DeviceRGB"),
          as_chars(bytes), false);
      return PdfImage{n, w, h};
    }
    if (marker == 0xDA || (marker >= 0xC3 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)) {
      return std::nullopt;  // scan before a frame we embed, or a coding PDF readers lack
    }
    // Steps over the marker and its segment: a length of 16 moves on by 18 bytes.
    at += 2 + len;
  }
  return std::nullopt;
}

std::optional<PdfFont> PdfWriter::make_font(std::span<const std::uint8_t> bytes, std::uint32_t index) {
  auto rec = std::make_unique<FontRecord>();
  rec->bytes.assign(bytes.begin(), bytes.end());
  rec->index = index;
  // The blob does not copy, it points into the record's own bytes. The record lives on the heap,
  // so moving its pointer into the font list leaves that address as it is.
  rec->blob = hb_blob_create(reinterpret_cast<const char*>(rec->bytes.data()),
                             static_cast<unsigned>(rec->bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  if (index >= hb_face_count(rec->blob)) return std::nullopt;
  rec->face = hb_face_create(rec->blob, index);
  if (hb_face_get_glyph_count(rec->face) == 0) return std::nullopt;
  auto has_table = [&](hb_tag_t tag) {
    hb_blob_t* t = hb_face_reference_table(rec->face, tag);
    // A missing table comes back as an empty blob, not as null, so the length decides. The
    // reference has to be given back either way.
    const bool present = hb_blob_get_length(t) > 0;
    hb_blob_destroy(t);
    return present;
  };
  // TrueType outlines count only with their index table, and they win over CFF. A face with
  // neither cannot be embedded the way finish does it.
  const bool glyf = has_table(HB_TAG('g', 'l', 'y', 'f')) && has_table(HB_TAG('l', 'o', 'c', 'a'));
  rec->cff = !glyf && has_table(HB_TAG('C', 'F', 'F', ' '));
  if (!glyf && !rec->cff) return std::nullopt;
  // A face whose licence allows no embedding at all (restricted) is refused.
  hb_blob_t* os2 = hb_face_reference_table(rec->face, HB_TAG('O', 'S', '/', '2'));
  unsigned len = 0;
  const char* data = hb_blob_get_data(os2, &len);
  // The embedding rights are the 16-bit value at offset 8, and its low four bits equal to 2 mean
  // restricted. A table that is absent or too short to hold the value does not block the font.
  const bool restricted =
      len >= 10 && ((static_cast<std::uint8_t>(data[8]) << 8 | static_cast<std::uint8_t>(data[9])) & 0x000F) == 0x0002;
  hb_blob_destroy(os2);
  if (restricted) return std::nullopt;
  // At least 1, since widths and extents are divided by it.
  rec->upem = std::max(1u, hb_face_get_upem(rec->face));
  rec->font = hb_font_create(rec->face);
  // With the scale set to the units per em, advances come back in font units, as the width formula
  // in draw_glyphs expects.
  hb_font_set_scale(rec->font, static_cast<int>(rec->upem), static_cast<int>(rec->upem));
  rec->type0 = impl_->reserve();
  impl_->fonts.push_back(std::move(rec));
  return PdfFont{static_cast<std::uint32_t>(impl_->fonts.size() - 1)};
}

PdfSurface& PdfWriter::start_page(const PdfPageSettings& settings) {
  impl_->page = settings;
  // Replaces the surface of the page before, so that page has to be finished first and references
  // to its surface must no longer be used.
  surface_.reset(new PdfSurface(*this));
  surface_->impl_ = std::make_shared<PdfSurface::Impl>();
  surface_->impl_->streams.emplace_back();
  const geom::Transform flip{1, 0, 0, -1, 0, settings.height};
  // The flip puts the origin at the top left with y going down. It is recorded here and written as
  // an operator below, and the two have to agree for patterns to land in the right place.
  surface_->impl_->streams.back().ctm = {flip};
  surface_->impl_->streams.back().content = fmt::format("1 0 0 -1 0 {} cm\n", pdf_number(settings.height));
  return *surface_;
}

void PdfWriter::finish_page(std::span<const PdfLink> links) {
  if (!surface_) return;
  while (surface_->depth() > 0) surface_->pop();
  // Once the open pushes are closed, the first stream holds the whole page.
  ContentStream& s = surface_->impl_->streams.front();
  const double h = impl_->page.height;
  auto box = [&](const PdfRect& r) {
    // Links and page boxes lie outside the content stream, so its flip does not reach them and y
    // is turned here. On a page 200 high, 10 to 30 from the top becomes 170 to 190 from the
    // bottom.
    return fmt::format("[{} {} {} {}]", pdf_number(r.x0), pdf_number(h - r.y1), pdf_number(r.x1), pdf_number(h - r.y0));
  };
  const std::uint32_t contents = impl_->add_stream("", s.content, true);
  std::string annots;
  for (const PdfLink& link : links) {
    const std::uint32_t a = impl_->add(fmt::format(
        "<< /Type /Annot /Subtype /Link /Rect {} /Border [0 0 0] /A << /Type /Action /S /URI /URI {} >> >>",
        box(link.rect), literal_string(link.url)));
    annots += fmt::format("{} 0 R ", a);
  }
  std::string dict = fmt::format("<< /Type /Page /Parent {} 0 R /MediaBox [0 0 {} {}]", impl_->page_tree,
                                 pdf_number(impl_->page.width), pdf_number(h));
  if (impl_->page.trim_box) dict += " /TrimBox " + box(*impl_->page.trim_box);
  if (impl_->page.bleed_box) dict += " /BleedBox " + box(*impl_->page.bleed_box);
  dict += fmt::format(" /Resources {} /Contents {} 0 R", s.resources(), contents);
  dict += " /Group << /Type /Group /S /Transparency /CS /DeviceRGB >>";
  if (!annots.empty()) dict += " /Annots [" + annots + "]";
  dict += " >>";
  // Pages are listed in the order in which they are finished.
  impl_->pages.push_back(impl_->add(std::move(dict)));
  surface_.reset();
}

namespace {

std::string postscript_name(hb_face_t* face) {
  char buf[128];
  unsigned size = sizeof buf;
  hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size, buf);
  std::string out;
  for (unsigned i = 0; i < size && buf[i]; ++i) {
    const char c = buf[i];
    // Spaces and delimiters would end a PDF name, so only letters, digits and hyphens are kept:
    // "Foo Sans-Bold" becomes "FooSans-Bold". A name with nothing left falls back to "Font".
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') out += c;
  }
  return out.empty() ? "Font" : out;
}

std::string to_unicode_cmap(const std::map<std::uint32_t, std::string>& unicode) {
  std::string out =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  std::vector<std::pair<std::uint32_t, std::string>> entries(unicode.begin(), unicode.end());
  // A bfchar block may hold at most 100 entries, so 250 glyphs are written as blocks of 100, 100
  // and 50.
  for (std::size_t i = 0; i < entries.size(); i += 100) {
    const std::size_t n = std::min<std::size_t>(100, entries.size() - i);
    out += fmt::format("{} beginbfchar\n", n);
    for (std::size_t j = i; j < i + n; ++j) {
      // The code is the glyph id, the same four digits that draw_glyphs writes, and it maps to the
      // UTF-16 text recorded for that glyph.
      out += fmt::format("<{:04X}> <", entries[j].first & 0xFFFF);
      append_utf16_hex(out, entries[j].second);
      out += ">\n";
    }
    out += "endbfchar\n";
  }
  out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return out;
}

}  // namespace

// Subsets and embeds the fonts, fills in the reserved objects and writes the bytes. It appends
// objects to the writer as it goes, so it is meant to run once, after the last page. A font that
// cannot be subset makes the whole call fail.
std::expected<std::vector<std::uint8_t>, std::string> PdfWriter::finish() {
  Impl& w = *impl_;
  if (surface_) finish_page({});
  for (std::size_t fi = 0; fi < w.fonts.size(); ++fi) {
    FontRecord& f = *w.fonts[fi];
    if (f.widths.empty()) {
      w.set(f.type0, "null");  // made but never drawn with: nothing to embed
      continue;
    }
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (!input) return std::unexpected("out of memory while subsetting a font");
    hb_set_t* glyphs = hb_subset_input_glyph_set(input);
    // Glyph 0 is kept in each subset, since it is the font's missing glyph.
    hb_set_add(glyphs, 0);
    for (const auto& [gid, width] : f.widths) hb_set_add(glyphs, gid);
    // The pages already hold the original glyph ids, so the subset must not renumber them. This is
    // also what makes the identity glyph map below correct.
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
    hb_face_t* subset = hb_subset_or_fail(f.face, input);
    // Freed before the result is checked, so the error path does not leak it.
    hb_subset_input_destroy(input);
    const std::string ps = postscript_name(f.face);
    if (!subset) return std::unexpected(fmt::format("the font {} cannot be subset", ps));
    hb_blob_t* blob = hb_face_reference_blob(subset);
    unsigned len = 0;
    const char* data = hb_blob_get_data(blob, &len);
    // Copied out, as the data belongs to the blob that is released next.
    const std::string font_bytes(data ? data : "", data ? len : 0);
    hb_blob_destroy(blob);
    hb_face_destroy(subset);
    if (font_bytes.empty()) return std::unexpected(fmt::format("the font {} cannot be subset", ps));

    std::string tag;
    // Six letters from the font's index in base 26, lowest digit first: 0 gives AAAAAA and 27
    // gives BBAAAA. Two subsets of the same face thus get different names.
    for (std::size_t k = 0, v = fi; k < 6; ++k, v /= 26) tag += static_cast<char>('A' + v % 26);
    const std::string base = tag + "+" + ps;
    // Length1 is the size of the TrueType data before compression.
    const std::uint32_t file =
        w.add_stream(f.cff ? "/Subtype /OpenType" : fmt::format("/Length1 {}", font_bytes.size()), font_bytes, true);
    hb_font_extents_t ext{};
    hb_font_get_h_extents(f.font, &ext);
    const double k = 1000.0 / f.upem;
    const std::uint32_t descriptor = w.add(fmt::format(
        "<< /Type /FontDescriptor /FontName /{} /Flags 4 /FontBBox [-1000 {} 2000 {}] /ItalicAngle 0 /Ascent {} "
        "/Descent {} /CapHeight {} /StemV 80 /{} {} 0 R >>",
        base, pdf_number(ext.descender * k), pdf_number(ext.ascender * k), pdf_number(ext.ascender * k),
        pdf_number(ext.descender * k), pdf_number(ext.ascender * k), f.cff ? "FontFile3" : "FontFile2", file));
    std::string widths;
    // Each glyph is listed on its own, as in "36 [600.098]", with the rounded width that the
    // adjustments in draw_glyphs were worked out from.
    for (const auto& [gid, width] : f.widths) widths += fmt::format("{} [{}] ", gid, pdf_number(width));
    const std::uint32_t cid = w.add(fmt::format(
        "<< /Type /Font /Subtype /{} /BaseFont /{} /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
        "/Supplement 0 >> /FontDescriptor {} 0 R /DW 1000 /W [{}]{} >>",
        f.cff ? "CIDFontType0" : "CIDFontType2", base, descriptor, widths, f.cff ? "" : " /CIDToGIDMap /Identity"));
    const std::uint32_t cmap = w.add_stream("", to_unicode_cmap(f.unicode), true);
    w.set(f.type0, fmt::format("<< /Type /Font /Subtype /Type0 /BaseFont /{} /Encoding /Identity-H "
                               "/DescendantFonts [{} 0 R] /ToUnicode {} 0 R >>",
                               base, cid, cmap));
  }

  // Document information and the same in XMP.
  std::string info = fmt::format("<< /Creator {} /Producer {}", text_string(w.info.creator),
                                 text_string(w.info.producer));
  if (w.info.title) info += " /Title " + text_string(*w.info.title);
  info += " >>";
  const std::uint32_t info_obj = w.add(std::move(info));
  std::string xmp =
      "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
      "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n";
  if (w.info.title) {
    xmp += "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + xml_escape(*w.info.title) +
           "</rdf:li></rdf:Alt></dc:title>\n";
  }
  xmp += "<xmp:CreatorTool>" + xml_escape(w.info.creator) + "</xmp:CreatorTool>\n<pdf:Producer>" +
         xml_escape(w.info.producer) + "</pdf:Producer>\n</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n"
         "<?xpacket end=\"w\"?>";
  // Left uncompressed, so that tools which scan the file for the packet can read it.
  const std::uint32_t metadata = w.add_stream("/Type /Metadata /Subtype /XML", xmp, false);

  std::string kids;
  for (std::uint32_t p : w.pages) kids += fmt::format("{} 0 R ", p);
  w.set(w.page_tree, fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, w.pages.size()));
  w.set(w.catalog, fmt::format("<< /Type /Catalog /Pages {} 0 R /Metadata {} 0 R >>", w.page_tree, metadata));

  // The four bytes above 127 in the comment mark the file as binary for programs that would
  // otherwise treat it as text.
  std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  offsets.reserve(w.objects.size());
  for (std::size_t i = 0; i < w.objects.size(); ++i) {
    // Taken before the object's header is written, because the table has to point at the object
    // number itself.
    offsets.push_back(out.size());
    out += fmt::format("{} 0 obj\n", i + 1);
    out += w.objects[i].empty() ? std::string("null") : w.objects[i];
    out += "\nendobj\n";
  }
  const std::size_t xref = out.size();
  // Entry 0 is the head of the free list that the format requires, so the count is one more than
  // the number of objects.
  out += fmt::format("xref\n0 {}\n0000000000 65535 f \n", w.objects.size() + 1);
  // Each entry has to be exactly 20 bytes long, which the space before the line break makes up;
  // readers find entry n by multiplication.
  for (std::size_t off : offsets) out += fmt::format("{:010} 00000 n \n", off);
  // The file id comes from the bytes written so far and not from a clock or random numbers, so
  // equal content gives an equal file.
  const std::uint64_t digest = base::siphash13(out);
  out += fmt::format("trailer\n<< /Size {} /Root {} 0 R /Info {} 0 R /ID [<{:016X}{:016X}> <{:016X}{:016X}>] >>\n",
                     w.objects.size() + 1, w.catalog, info_obj, digest, digest ^ 0x5A5A5A5A5A5A5A5Aull, digest,
                     digest ^ 0x5A5A5A5A5A5A5A5Aull);
  out += fmt::format("startxref\n{}\n%%EOF\n", xref);
  return std::vector<std::uint8_t>(out.begin(), out.end());
}

}  // namespace sketvane::pdf
