#include "ui/overlays/shape_list.hpp"

#include "ui/text_faces.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/widgets/labels.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace sketvane::ui {

namespace {

// The most points given to the toolkit in one call. It works out a line's
// normals on the stack, 40 bytes a point, and counts the vertices of one
// call (up to four a point) by 16-bit indices: the outline of a vector of
// 3 × 10^5 lines, given in one call, overflowed the stack and ended the
// editor as it opened the file.
constexpr std::size_t kPointsACall = 4096;

// A polyline in pieces of at most kPointsACall points sharing their ends; a
// closed one ends with the line back to its first point.
void add_polyline(ImDrawList* list, const std::vector<ImVec2>& pts, bool closed, ImU32 colour, float width) {
  if (pts.size() <= kPointsACall) {
    list->AddPolyline(pts.data(), int(pts.size()), colour, closed ? ImDrawFlags_Closed : ImDrawFlags_None, width);
    return;
  }
  for (std::size_t at = 0; at + 1 < pts.size(); at += kPointsACall - 1) {
    const std::size_t n = std::min(kPointsACall, pts.size() - at);
    list->AddPolyline(pts.data() + at, int(n), colour, ImDrawFlags_None, width);
  }
  if (closed) {
    const ImVec2 back[2] = {pts.back(), pts.front()};
    list->AddPolyline(back, 2, colour, ImDrawFlags_None, width);
  }
}

// A convex polygon in fan pieces from its first point of at most
// kPointsACall points, each convex; pieces are drawn without the soft
// fringe, which would show along the sides they share.
void add_convex_fill(ImDrawList* list, const std::vector<ImVec2>& pts, ImU32 colour) {
  if (pts.size() <= kPointsACall) {
    list->AddConvexPolyFilled(pts.data(), int(pts.size()), colour);
    return;
  }
  const ImDrawListFlags flags = list->Flags;
  list->Flags &= ~ImDrawListFlags_AntiAliasedFill;
  std::vector<ImVec2> piece;
  for (std::size_t at = 1; at + 1 < pts.size(); at += kPointsACall - 2) {
    const std::size_t n = std::min(kPointsACall - 1, pts.size() - at);
    piece.assign(1, pts.front());
    piece.insert(piece.end(), pts.begin() + static_cast<std::ptrdiff_t>(at),
                 pts.begin() + static_cast<std::ptrdiff_t>(at + n));
    list->AddConvexPolyFilled(piece.data(), int(piece.size()), colour);
  }
  list->Flags = flags;
}

// The draw list blends straight colours; the overlays keep premultiplied
// ones.
ImU32 straight(Rgba c) {
  const std::uint32_t a = c >> 24;
  if (a == 0) return 0;
  if (a == 255) return c;
  auto channel = [&](int shift) {
    const std::uint32_t v = (c >> shift) & 0xff;
    return std::min<std::uint32_t>(255, (v * 255 + a / 2) / a);
  };
  return channel(0) | channel(8) << 8 | channel(16) << 16 | a << 24;
}

ImVec2 iv(Vec2 p) { return ImVec2(p.x, p.y); }

bool finite(float v) { return std::isfinite(v); }
bool finite(Vec2 p) { return finite(p.x) && finite(p.y); }
bool finite(const Rect& r) { return finite(r.min_x) && finite(r.min_y) && finite(r.max_x) && finite(r.max_y); }

// Whether every number of the shape is one. An overlay of a layer beyond
// the largest screen coordinate (a view far out on the page at a high
// zoom) comes out at infinity; the toolkit takes the corner rounding of
// such a rectangle for a number and reads its circle table at that index.
bool drawable(const LineShape& s) { return finite(s.a) && finite(s.b) && finite(s.stroke.width); }
bool drawable(const PathShape& s) {
  return finite(s.stroke.width) && std::all_of(s.points.begin(), s.points.end(), [](Vec2 p) { return finite(p); });
}
bool drawable(const RectShape& s) {
  return finite(s.rect) && finite(s.radius) && finite(s.stroke.width) && finite(s.rotation) && finite(s.blur);
}
bool drawable(const CircleShape& s) { return finite(s.centre) && finite(s.radius) && finite(s.stroke.width); }
bool drawable(const TextShape& s) {
  return finite(s.pos) && finite(s.size) && finite(s.rotation) && (!s.clip || finite(*s.clip));
}
bool drawable(const IconShape& s) { return finite(s.rect) && finite(s.rotation); }
bool drawable(const SwatchShape& s) { return finite(s.rect) && finite(s.rotation); }

Vec2 turn(Vec2 p, float cosine, float sine, Vec2 pivot) {
  const float dx = p.x - pivot.x, dy = p.y - pivot.y;
  return {pivot.x + dx * cosine - dy * sine, pivot.y + dx * sine + dy * cosine};
}

// The four corners of a rectangle turned about its centre.
std::array<ImVec2, 4> corners(const Rect& r, float rotation) {
  const Vec2 c{(r.min_x + r.max_x) / 2, (r.min_y + r.max_y) / 2};
  const float cs = std::cos(rotation), sn = std::sin(rotation);
  return {iv(turn({r.min_x, r.min_y}, cs, sn, c)), iv(turn({r.max_x, r.min_y}, cs, sn, c)), iv(turn({r.max_x, r.max_y}, cs, sn, c)),
          iv(turn({r.min_x, r.max_y}, cs, sn, c))};
}

ImFont* face_font(FontFace face) { return face == FontFace::Semibold ? semibold_font() : ImGui::GetFont(); }

}  // namespace

Rgba with_alpha(Rgba colour, std::uint8_t alpha) {
  auto channel = [&](int shift) { return ((colour >> shift & 0xff) * alpha + 127) / 255; };
  return channel(0) | channel(8) << 8 | channel(16) << 16 | std::uint32_t{alpha} << 24;
}

TextMeasure toolkit_text_measure() {
  return [](std::string_view text, float size, FontFace face) {
    ImFont* font = face_font(face);
    if (!font || text.empty()) return Vec2{0, size};
    ImVec2 s = font->CalcTextSizeA(size, 1e9f, 0.0f, text.data(), text.data() + text.size());
    return Vec2{s.x, s.y};
  };
}

void rotate_shape(Shape& shape, float cosine, float sine, float angle, Vec2 pivot) {
  std::visit(
      [&](auto& s) {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, LineShape>) {
          s.a = turn(s.a, cosine, sine, pivot);
          s.b = turn(s.b, cosine, sine, pivot);
        } else if constexpr (std::is_same_v<T, PathShape>) {
          for (Vec2& p : s.points) p = turn(p, cosine, sine, pivot);
        } else if constexpr (std::is_same_v<T, CircleShape>) {
          s.centre = turn(s.centre, cosine, sine, pivot);
        } else if constexpr (std::is_same_v<T, TextShape>) {
          s.pos = turn(s.pos, cosine, sine, pivot);
          s.rotation += angle;
        } else {
          // Rectangles and icons turn about their own centre, which moves.
          const Vec2 c{(s.rect.min_x + s.rect.max_x) / 2, (s.rect.min_y + s.rect.max_y) / 2};
          const Vec2 moved = turn(c, cosine, sine, pivot);
          s.rect.min_x += moved.x - c.x;
          s.rect.max_x += moved.x - c.x;
          s.rect.min_y += moved.y - c.y;
          s.rect.max_y += moved.y - c.y;
          s.rotation += angle;
        }
      },
      shape);
}

void ShapeList::rotate_from(std::size_t first, float angle, Vec2 pivot) {
  const float cs = std::cos(angle), sn = std::sin(angle);
  for (std::size_t i = first; i < shapes_.size(); ++i) rotate_shape(shapes_[i], cs, sn, angle, pivot);
}

void ShapeList::draw(ImDrawList* list) const {
  for (const Shape& shape : shapes_) {
    std::visit(
        [&](const auto& s) {
          using T = std::decay_t<decltype(s)>;
          if (!drawable(s)) return;
          if constexpr (std::is_same_v<T, LineShape>) {
            if (s.stroke.width > 0) list->AddLine(iv(s.a), iv(s.b), straight(s.stroke.colour), s.stroke.width);
          } else if constexpr (std::is_same_v<T, PathShape>) {
            if (s.points.size() < 2) return;
            std::vector<ImVec2> pts;
            pts.reserve(s.points.size());
            for (Vec2 p : s.points) pts.push_back(iv(p));
            if (s.fill >> 24 && s.closed) add_convex_fill(list, pts, straight(s.fill));
            if (s.stroke.width > 0 && s.stroke.colour >> 24)
              add_polyline(list, pts, s.closed, straight(s.stroke.colour), s.stroke.width);
          } else if constexpr (std::is_same_v<T, RectShape>) {
            if (std::abs(s.rotation) > 1e-6f) {
              auto q = corners(s.rect, s.rotation);
              if (s.fill >> 24) list->AddQuadFilled(q[0], q[1], q[2], q[3], straight(s.fill));
              if (s.stroke.width > 0) list->AddQuad(q[0], q[1], q[2], q[3], straight(s.stroke.colour), s.stroke.width);
              return;
            }
            if (s.blur > 0 && s.fill >> 24) {
              // A soft edge from rings that fade outwards.
              constexpr int kSteps = 4;
              const std::uint32_t alpha = s.fill >> 24;
              for (int i = kSteps; i >= 1; --i) {
                const float grow = s.blur * static_cast<float>(i) / kSteps / 2;
                const ImU32 ring = (straight(s.fill) & 0x00ffffffu) | (alpha / (kSteps + 1)) << 24;
                list->AddRectFilled(ImVec2(s.rect.min_x - grow, s.rect.min_y - grow),
                                    ImVec2(s.rect.max_x + grow, s.rect.max_y + grow), ring, s.radius + grow);
              }
            } else if (s.fill >> 24) {
              list->AddRectFilled(ImVec2(s.rect.min_x, s.rect.min_y), ImVec2(s.rect.max_x, s.rect.max_y), straight(s.fill),
                                  s.radius);
            }
            if (s.stroke.width > 0 && s.stroke.colour >> 24) {
              const float in = s.stroke_inside ? s.stroke.width / 2 : 0;
              list->AddRect(ImVec2(s.rect.min_x + in, s.rect.min_y + in), ImVec2(s.rect.max_x - in, s.rect.max_y - in),
                            straight(s.stroke.colour), s.radius, 0, s.stroke.width);
            }
          } else if constexpr (std::is_same_v<T, CircleShape>) {
            if (s.fill >> 24) list->AddCircleFilled(iv(s.centre), s.radius, straight(s.fill), 0);
            if (s.stroke.width > 0 && s.stroke.colour >> 24) {
              list->AddCircle(iv(s.centre), s.radius, straight(s.stroke.colour), 0, s.stroke.width);
            }
          } else if constexpr (std::is_same_v<T, TextShape>) {
            if (s.text.empty()) return;
            ImFont* font = face_font(s.face);
            if (std::abs(s.rotation) <= 1e-6f) {
              if (s.clip) list->PushClipRect({s.clip->min_x, s.clip->min_y}, {s.clip->max_x, s.clip->max_y}, true);
              list->AddText(face_for_size(font, s.size), s.size, iv(s.pos), straight(s.colour),
                            s.text.c_str());
              if (s.clip) list->PopClipRect();
              return;
            }
            // Turned text: the glyph quads written this call are turned
            // about the text's corner.
            const int first = list->VtxBuffer.Size;
            list->AddText(face_for_size(font, s.size), s.size, iv(s.pos), straight(s.colour), s.text.c_str());
            const float cs = std::cos(s.rotation), sn = std::sin(s.rotation);
            for (int i = first; i < list->VtxBuffer.Size; ++i) {
              ImVec2& p = list->VtxBuffer[i].pos;
              const Vec2 t = turn({p.x, p.y}, cs, sn, s.pos);
              p = iv(t);
            }
          } else if constexpr (std::is_same_v<T, SwatchShape>) {
            doc::Paint paint;
            paint.kind = doc::SolidPaint{.color = s.colour};
            paint_swatch(list, s.rect, paint);
          } else if constexpr (std::is_same_v<T, IconShape>) {
            const int first = list->VtxBuffer.Size;
            paint_icon(list, s.rect, s.icon, s.colour, 1.0f);
            if (std::abs(s.rotation) > 1e-6f) {
              const float cs = std::cos(s.rotation), sn = std::sin(s.rotation);
              const Vec2 c{(s.rect.min_x + s.rect.max_x) / 2, (s.rect.min_y + s.rect.max_y) / 2};
              for (int i = first; i < list->VtxBuffer.Size; ++i) {
                ImVec2& p = list->VtxBuffer[i].pos;
                p = iv(turn({p.x, p.y}, cs, sn, c));
              }
            }
          }
        },
        shape);
  }
}

}  // namespace sketvane::ui
