// The writing conventions of the SVG export: every number, colour, matrix,
// path and text goes through these, so the output is byte-exact.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "base/base64.hpp"
#include "base/utf8.hpp"
#include "render/text_layout_adapter.hpp"
#include "svg/export/svg_writer_p.hpp"

namespace sketvane::svg::export_detail {

const render::TextServices& svg_text_services() {
  static const render::TextServices services = render::text_layout_services();
  return services;
}

std::string svg_number(double x) {
  if (!std::isfinite(x)) return "0";
  // Thousandths, halves away from zero; a value too large to scale has no
  // fraction left to round.
  // From 2^53 on every double is whole; scaling would only add error.
  if (std::fabs(x) < 9007199254740992.0) x = std::round(x * 1000) / 1000;
  // The shortest digits that read back as the same double, laid out in
  // fixed notation (no exponent).
  std::array<char, 64> buf{};
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::scientific);
  const std::string_view sci(buf.data(), static_cast<std::size_t>(r.ptr - buf.data()));
  const std::size_t e_at = sci.find('e');
  const bool negative = sci.front() == '-';
  std::string digits;
  for (char ch : sci.substr(negative ? 1 : 0, e_at - (negative ? 1 : 0))) {
    if (ch != '.') digits += ch;
  }
  int exponent = 0;
  std::from_chars(sci.data() + e_at + 1 + (sci[e_at + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  if (digits == "0") return "0";
  // The decimal point stands after digit number exponent + 1.
  const long point = static_cast<long>(exponent) + 1;
  std::string out = negative ? "-" : "";
  if (point <= 0) {
    out += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out += digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    out += digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

std::string svg_matrix(const geom::Transform& t) {
  return "matrix(" + svg_number(t.a) + " " + svg_number(t.b) + " " + svg_number(t.c) + " " + svg_number(t.d) + " " +
         svg_number(t.e) + " " + svg_number(t.f) + ")";
}

std::string svg_path_data(const geom::BezierPath& path) {
  std::string out;
  auto pt = [&](geom::Point p) {
    out += svg_number(p.x);
    out += ' ';
    out += svg_number(p.y);
  };
  for (const geom::PathEl& el : path.elements) {
    if (const auto* m = std::get_if<geom::MoveTo>(&el)) {
      out += 'M';
      pt(m->p);
    } else if (const auto* l = std::get_if<geom::LineTo>(&el)) {
      out += 'L';
      pt(l->p);
    } else if (const auto* q = std::get_if<geom::QuadTo>(&el)) {
      out += 'Q';
      pt(q->c);
      out += ' ';
      pt(q->p);
    } else if (const auto* c = std::get_if<geom::CurveTo>(&el)) {
      out += 'C';
      pt(c->c1);
      out += ' ';
      pt(c->c2);
      out += ' ';
      pt(c->p);
    } else {
      out += 'Z';
    }
  }
  return out;
}

namespace {

// The characters XML 1.0 cannot hold would make the file unreadable, so
// they go before the escaping: broken UTF-8 becomes U+FFFD, the two
// non-characters U+FFFE/U+FFFF and the control characters other than tab,
// line feed and carriage return are dropped.
std::string xml_storable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      if (byte >= 0x20 || byte == '\t' || byte == '\n' || byte == '\r') out += text[i];
      ++i;
      continue;
    }
    const base::utf8::Decoded d = base::utf8::decode(text, i);
    const std::size_t len = std::max<std::size_t>(d.length, 1);
    if (!d.valid) {
      out += "\xEF\xBF\xBD";
    } else if (d.code_point != 0xFFFE && d.code_point != 0xFFFF) {
      out.append(text, i, len);
    }
    i += len;
  }
  return out;
}

}  // namespace

// "&" first, so that no escape is escaped again; the apostrophe stays.
std::string xml_escape(std::string_view text) {
  using base::utf8::replace_char;
  std::string out = replace_char(xml_storable(text), '&', "&amp;");
  out = replace_char(out, '<', "&lt;");
  out = replace_char(out, '>', "&gt;");
  return replace_char(out, '"', "&quot;");
}

std::string svg_color(const doc::Color& c) {
  auto byte = [](float v) -> unsigned {
    if (!std::isfinite(v)) return 0;
    const double scaled = std::round(std::clamp(static_cast<double>(v), 0.0, 1.0) * 255.0);
    return static_cast<unsigned>(std::clamp(scaled, 0.0, 255.0));
  };
  return fmt::format("#{:02X}{:02X}{:02X}", byte(c.r), byte(c.g), byte(c.b));
}

std::string attr(std::string_view name, std::string_view value) {
  std::string out;
  out.reserve(name.size() + value.size() + 4);
  out += ' ';
  out += name;
  out += "=\"";
  out += value;
  out += '"';
  return out;
}

std::string clip_path_attr(const std::optional<std::string>& id) {
  if (!id) return {};
  return attr("clip-path", "url(#" + *id + ")");
}

std::string fill_none_attr() { return "fill=\"none\""; }

std::string next_def_id(SvgWriter& writer, std::string_view prefix) {
  ++writer.counter;
  return std::string(prefix) + std::to_string(writer.counter);
}

namespace {

constexpr std::size_t kIdBaseChars = 200;

bool is_control(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

}  // namespace

std::string id_attribute(SvgWriter& writer, std::string_view name) {
  std::string base;
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < name.size() && count < kIdBaseChars; ++count) {
    const base::utf8::Decoded d = base::utf8::decode(name, pos);
    const std::size_t len = std::max<std::size_t>(d.length, 1);
    if (base::utf8::is_white_space(d.code_point) || is_control(d.code_point)) {
      base += '_';
    } else if (d.valid) {
      base.append(name, pos, len);
    } else {
      base::utf8::append(base, d.code_point);
    }
    pos += len;
  }
  if (base.empty()) base = "layer";
  std::string candidate = base;
  for (std::uint64_t n = 2; writer.used_ids.contains(candidate); ++n) candidate = base + "_" + std::to_string(n);
  writer.used_ids.insert(candidate);
  return attr("id", xml_escape(candidate));
}

std::string data_url(std::string_view media_type, std::span<const std::uint8_t> bytes) {
  return "data:" + std::string(media_type) + ";base64," + base::base64_encode(bytes);
}

}  // namespace sketvane::svg::export_detail
