/*
 * Converts between SVG path text and BezierPath. Reading is a single pass from left to right: the
 * main loop picks a command, its arguments are read in full, and then elements are added to the
 * path. Current point, sub-path start and last control points carry over between commands, because
 * relative coordinates, closing and the smooth curve commands depend on them. Failures travel back
 * as values to the main loop, which returns the error in place of the path built so far. Writing
 * walks the elements in order and emits absolute commands.
 */
#include "geom/svg_path.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>

#include <fmt/format.h>

namespace sketvane::geom {
namespace {

bool is_wsp(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Number of arguments per repetition of a command, by its upper-case letter.
int arg_count(char upper) {
  // 0 is a valid count (Z), so callers tell commands from other characters by testing for >= 0,
  // not for non-zero.
  switch (upper) {
    case 'M': case 'L': case 'T': return 2;
    case 'H': case 'V': return 1;
    case 'S': case 'Q': return 4;
    case 'C': return 6;
    case 'A': return 7;
    case 'Z': return 0;
    default: return -1;
  }
}

// Parses one string once: run moves the finished path out. The text is held as a view and must
// outlive the reader.
class Reader {
 public:
  explicit Reader(std::string_view s) : s_(s) {}

  std::expected<BezierPath, SvgPathError> run() {
    skip_wsp();
    if (at_end()) return std::move(path_);
    if (s_[pos_] != 'M' && s_[pos_] != 'm') {
      return fail("path data must begin with a move command");
    }
    // 0 means that no command has been read yet. After Z the letter stays in place, so a number
    // that follows is rejected rather than taken as a repeat.
    char cmd = 0;
    while (true) {
      skip_wsp();
      if (at_end()) break;
      const char c = s_[pos_];
      if (arg_count(upper(c)) >= 0) {
        cmd = c;
        ++pos_;
        if (upper(cmd) == 'Z') {
          close();
          continue;
        }
      } else if (starts_number(c) && cmd != 0 && upper(cmd) != 'Z') {
        // An implicit repeat of the last command; after a move it draws lines.
        if (cmd == 'M') cmd = 'L';
        if (cmd == 'm') cmd = 'l';
      } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        return fail(fmt::format("unknown path command `{}`", c));
      } else {
        return fail("expected a path command");
      }
      skip_wsp();
      if (auto err = read_and_apply(cmd)) return std::unexpected(std::move(*err));
      // A comma may separate one repetition from the next; it must be
      // followed by one.
      skip_wsp();
      // In "L1,1,2,2" the second comma is consumed here and the next round repeats L. In "L1,1,Z"
      // no number follows the comma, which is an error.
      if (!at_end() && s_[pos_] == ',') {
        ++pos_;
        skip_wsp();
        if (at_end() || !starts_number(s_[pos_])) return fail("expected a number");
      }
      if (cmd == 'M') cmd = 'L';
      if (cmd == 'm') cmd = 'l';
    }
    return std::move(path_);
  }

 private:
  static char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
  static bool starts_number(char c) { return is_digit(c) || c == '.' || c == '-' || c == '+'; }

  bool at_end() const { return pos_ >= s_.size(); }
  void skip_wsp() {
    while (!at_end() && is_wsp(s_[pos_])) ++pos_;
  }
  // Takes at most one comma, so in "1,,2" the second one is left over and the number read next
  // fails.
  void skip_comma_wsp() {
    skip_wsp();
    if (!at_end() && s_[pos_] == ',') {
      ++pos_;
      skip_wsp();
    }
  }

  std::unexpected<SvgPathError> fail(std::string what) const { return fail_at(pos_, std::move(what)); }
  static std::unexpected<SvgPathError> fail_at(std::size_t at, std::string what) {
    return std::unexpected(SvgPathError{at, fmt::format("{} at byte {}", what, at)});
  }

  // Finds the extent of the number first and converts it afterwards; pos_ and out change only on
  // success. Scanning stops at the first character that cannot belong to the number, so "1.5.5"
  // reads as 1.5 and then .5, and "1-2" as 1 and then -2.
  std::optional<SvgPathError> read_number(double& out) {
    const std::size_t start = pos_;
    std::size_t i = pos_;
    bool negative = false;
    if (i < s_.size() && (s_[i] == '+' || s_[i] == '-')) {
      negative = s_[i] == '-';
      ++i;
    }
    // The sign is kept out of the converted text because std::from_chars does not accept a leading
    // plus.
    const std::size_t body = i;
    std::size_t digits = 0;
    while (i < s_.size() && is_digit(s_[i])) ++i, ++digits;
    if (i < s_.size() && s_[i] == '.') {
      ++i;
      while (i < s_.size() && is_digit(s_[i])) ++i, ++digits;
    }
    if (digits == 0) return fail_at(start, "expected a number").error();
    const std::size_t mantissa_end = i;
    long exponent = 0;
    if (i < s_.size() && (s_[i] == 'e' || s_[i] == 'E')) {
      std::size_t j = i + 1;
      bool negative_exponent = false;
      if (j < s_.size() && (s_[j] == '+' || s_[j] == '-')) {
        negative_exponent = s_[j] == '-';
        ++j;
      }
      // An e without digits after it is not part of the number, so i stays put and the letter is
      // left for the command loop.
      if (j < s_.size() && is_digit(s_[j])) {
        while (j < s_.size() && is_digit(s_[j])) {
          // The cap keeps a long run of exponent digits from overflowing, and is still far outside
          // the range of a double.
          exponent = std::min(exponent * 10 + (s_[j] - '0'), 1000000L);
          ++j;
        }
        if (negative_exponent) exponent = -exponent;
        i = j;
      }
    }
    double v = 0.0;
    const auto [ptr, ec] = std::from_chars(s_.data() + body, s_.data() + i, v);
    // from_chars reports the same error for too large and too small, so the decimal size decides:
    // "1e400" gives 0 + 400 and fails, while "0.001e-400" gives -3 - 400 and becomes 0.
    if (ec == std::errc::result_out_of_range) {
      // Too small to hold is zero; too large is an error.
      if (decimal_magnitude(s_.substr(body, mantissa_end - body)) + exponent > 0) {
        return fail_at(start, "number out of range").error();
      }
      v = 0.0;
    } else if (ec != std::errc() || ptr != s_.data() + i) {
      return fail_at(start, "expected a number").error();
    }
    out = negative ? -v : v;
    pos_ = i;
    return std::nullopt;
  }

  // The power of ten of the leading non-zero digit of a plain decimal
  // mantissa such as "0.0012" (-3) or "120.5" (2); 0 when all digits are 0.
  static long decimal_magnitude(std::string_view m) {
    // Without a point, dot is the length of the text and the second loop does not run. For "120.5"
    // dot is 3, giving 3 - 0 - 1 = 2.
    const std::size_t dot = std::min(m.find('.'), m.size());
    for (std::size_t k = 0; k < dot; ++k) {
      if (m[k] != '0') return static_cast<long>(dot - k) - 1;
    }
    for (std::size_t k = dot + 1; k < m.size(); ++k) {
      if (m[k] != '0') return -static_cast<long>(k - dot);
    }
    return 0;
  }

  // Reads exactly one character, so flags may touch what follows: "0010" is flag 0, flag 0 and the
  // number 10, where read_number would take all four digits.
  std::optional<SvgPathError> read_flag(double& out) {
    if (at_end() || (s_[pos_] != '0' && s_[pos_] != '1')) {
      return fail("expected an arc flag (0 or 1)").error();
    }
    out = s_[pos_] == '1' ? 1.0 : 0.0;
    ++pos_;
    return std::nullopt;
  }

  std::optional<SvgPathError> read_and_apply(char cmd) {
    const char up = upper(cmd);
    const int n = arg_count(up);
    double a[7] = {};
    const std::size_t at = pos_;
    for (int i = 0; i < n; ++i) {
      if (i > 0) skip_comma_wsp();
      const bool flag = up == 'A' && (i == 3 || i == 4);
      if (auto err = flag ? read_flag(a[i]) : read_number(a[i])) return err;
    }
    const bool rel = cmd != up;
    const Point base = rel ? cur_ : Point{};
    auto pt = [&](int i) { return Point{a[i] + base.x, a[i + 1] + base.y}; };
    // Both control points are cleared before the command runs, and cubic and quad store theirs
    // anew. An S therefore mirrors only if the command just before it was C or S, and a T only
    // after Q or T.
    std::optional<Point> reflect_cubic = std::exchange(last_cubic_ctrl_, std::nullopt);
    std::optional<Point> reflect_quad = std::exchange(last_quad_ctrl_, std::nullopt);
    switch (up) {
      case 'M': {
        const Point p = pt(0);
        if (!is_finite(p)) break;
        path_.move_to(p);
        cur_ = start_ = p;
        return std::nullopt;
      }
      case 'L': return line(pt(0), at);
      case 'H': return line({rel ? cur_.x + a[0] : a[0], cur_.y}, at);
      case 'V': return line({cur_.x, rel ? cur_.y + a[0] : a[0]}, at);
      case 'C': return cubic(pt(0), pt(2), pt(4), at);
      case 'S': {
        // Mirrors the last control point through the current point: with (10, 0) current and (8,
        // 3) last, the new one is (12, -3).
        const Point c1 = reflect_cubic ? cur_ * 2.0 - *reflect_cubic : cur_;
        return cubic(c1, pt(0), pt(2), at);
      }
      case 'Q': return quad(pt(0), pt(2), at);
      case 'T': {
        const Point c = reflect_quad ? cur_ * 2.0 - *reflect_quad : cur_;
        return quad(c, pt(0), at);
      }
      case 'A': {
        const Point end = pt(5);
        if (!is_finite(end)) break;
        arc(a[0], a[1], a[2], a[3] != 0.0, a[4] != 0.0, end);
        // Set after the call, since arc takes cur_ as its starting point.
        cur_ = end;
        return std::nullopt;
      }
      default: break;
    }
    return fail_at(at, "coordinate out of range").error();
  }

  std::optional<SvgPathError> line(Point p, std::size_t at) {
    // Finite arguments can still add up to infinity in a relative command, so the sum is what gets
    // checked.
    if (!is_finite(p)) return fail_at(at, "coordinate out of range").error();
    path_.line_to(p);
    cur_ = p;
    return std::nullopt;
  }

  std::optional<SvgPathError> cubic(Point c1, Point c2, Point p, std::size_t at) {
    if (!is_finite(c1) || !is_finite(c2) || !is_finite(p)) {
      return fail_at(at, "coordinate out of range").error();
    }
    path_.curve_to(c1, c2, p);
    cur_ = p;
    last_cubic_ctrl_ = c2;
    return std::nullopt;
  }

  std::optional<SvgPathError> quad(Point c, Point p, std::size_t at) {
    if (!is_finite(c) || !is_finite(p)) return fail_at(at, "coordinate out of range").error();
    path_.quad_to(c, p);
    cur_ = p;
    last_quad_ctrl_ = c;
    return std::nullopt;
  }

  void close() {
    path_.close_path();
    // Relative commands after Z count from the start of the sub-path, not from the last point
    // drawn.
    cur_ = start_;
    last_cubic_ctrl_.reset();
    last_quad_ctrl_.reset();
  }

  // The elliptical arc from the current point to `end` as cubic curves,
  // following the endpoint-to-centre conversion of the path grammar. Out of
  // range radii are scaled up; zero radii give a line; coinciding ends give
  // nothing; numbers that overflow give a line.
  void arc(double rx, double ry, double degrees, bool large, bool sweep, Point end) {
    const Point start = cur_;
    if (start == end) return;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if (rx == 0.0 || ry == 0.0 || !std::isfinite(degrees)) {
      path_.line_to(end);
      return;
    }
    const double phi = std::fmod(degrees, 360.0) * std::numbers::pi / 180.0;
    const double cs = std::cos(phi);
    const double sn = std::sin(phi);
    const double dx2 = (start.x - end.x) / 2.0;
    const double dy2 = (start.y - end.y) / 2.0;
    const double x1 = cs * dx2 + sn * dy2;
    const double y1 = -sn * dx2 + cs * dy2;
    // A value above 1 means the ellipse is too small to reach both ends. With radii 1 and ends 4
    // apart along an axis, lambda is 4, so both radii double and the centre falls midway.
    const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (lambda > 1.0) {
      const double k = std::sqrt(lambda);
      rx *= k;
      ry *= k;
    }
    const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // After scaling, num should be 0 but may round to slightly below; the max keeps the square
    // root from giving NaN.
    double coef = den > 0.0 ? std::sqrt(std::max(0.0, num / den)) : 0.0;
    // Two ellipses pass through both ends, and the sign picks the centre. From (1, 0) to (0, 1)
    // with radii 1, large off and sweep on, coef stays 1 and the centre is (0, 0); theta1 is 0 and
    // theta2 is π/2.
    if (large == sweep) coef = -coef;
    const double cxp = coef * rx * y1 / ry;
    const double cyp = -coef * ry * x1 / rx;
    const Point centre{cs * cxp - sn * cyp + (start.x + end.x) / 2.0,
                       sn * cxp + cs * cyp + (start.y + end.y) / 2.0};
    const double theta1 = std::atan2((y1 - cyp) / ry, (x1 - cxp) / rx);
    const double theta2 = std::atan2((-y1 - cyp) / ry, (-x1 - cxp) / rx);
    double delta = theta2 - theta1;
    if (!sweep && delta > 0.0) delta -= 2.0 * std::numbers::pi;
    if (sweep && delta < 0.0) delta += 2.0 * std::numbers::pi;
    if (!std::isfinite(delta) || !is_finite(centre) || !std::isfinite(rx) || !std::isfinite(ry)) {
      path_.line_to(end);
      return;
    }

    auto on = [&](double t) {
      const double ex = rx * std::cos(t);
      const double ey = ry * std::sin(t);
      return Point{centre.x + cs * ex - sn * ey, centre.y + sn * ex + cs * ey};
    };
    auto tangent = [&](double t) {
      const double ex = -rx * std::sin(t);
      const double ey = ry * std::cos(t);
      return Point{cs * ex - sn * ey, sn * ex + cs * ey};
    };
    // The small subtraction stops a quarter turn with rounding error from being split in two, and
    // the max keeps at least one piece for a tiny angle.
    const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(delta) / (std::numbers::pi / 2.0) - 1e-9)));
    const double step = delta / n;
    const double k = 4.0 / 3.0 * std::tan(step / 4.0);
    // Pieces are collected apart from path_, so that an overflow halfway can be replaced by one
    // line without leaving part of an arc behind.
    BezierPath pieces;
    for (int i = 0; i < n; ++i) {
      const double a = theta1 + step * i;
      const double b = i + 1 == n ? theta1 + delta : a + step;
      // The outer ends use the given points instead of computed ones, so rounding leaves no gap to
      // the neighbouring elements.
      const Point p0 = i == 0 ? start : on(a);
      const Point p3 = i + 1 == n ? end : on(b);
      const Point c1 = p0 + tangent(a) * k;
      const Point c2 = p3 - tangent(b) * k;
      if (!is_finite(c1) || !is_finite(c2) || !is_finite(p3)) {
        path_.line_to(end);
        return;
      }
      pieces.curve_to(c1, c2, p3);
    }
    path_.elements.insert(path_.elements.end(), pieces.elements.begin(), pieces.elements.end());
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  BezierPath path_;
  Point cur_{};
  Point start_{};
  std::optional<Point> last_cubic_ctrl_;
  std::optional<Point> last_quad_ctrl_;
};

void write_number(std::string& out, double v) {
  if (!std::isfinite(v) || v == 0.0) {
    out += '0';
    return;
  }
  // Fixed notation needs 309 digits for the largest doubles and just under 330 characters for the
  // tiniest, so 400 is enough.
  char buf[400];
  const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  if (ec != std::errc()) {
    out += '0';
    return;
  }
  out.append(buf, ptr);
}

void write_point(std::string& out, Point p) {
  write_number(out, p.x);
  out += ',';
  write_number(out, p.y);
}

}  // namespace

std::expected<BezierPath, SvgPathError> parse_svg_path(std::string_view data) {
  return Reader(data).run();
}

std::string to_svg_path(const BezierPath& path) {
  std::string out;
  for (const PathEl& el : path.elements) {
    if (!out.empty()) out += ' ';
    // The case numbers are the positions of the alternatives in PathEl, so reordering that variant
    // means changing them too; the default stands for the close.
    switch (el.index()) {
      case 0:
        out += 'M';
        write_point(out, std::get<MoveTo>(el).p);
        break;
      case 1:
        out += 'L';
        write_point(out, std::get<LineTo>(el).p);
        break;
      case 2: {
        const QuadTo& q = std::get<QuadTo>(el);
        out += 'Q';
        write_point(out, q.c);
        out += ' ';
        write_point(out, q.p);
        break;
      }
      case 3: {
        const CurveTo& c = std::get<CurveTo>(el);
        out += 'C';
        write_point(out, c.c1);
        out += ' ';
        write_point(out, c.c2);
        out += ' ';
        write_point(out, c.p);
        break;
      }
      default:
        out += 'Z';
        break;
    }
  }
  return out;
}

}  // namespace sketvane::geom
