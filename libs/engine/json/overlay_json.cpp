/*
 * Turns the tool overlay, the cursor and the hover and drag hints into JSON values. The
 * json_describe tables name the keys, and most of the writers near the end run j::to_value over
 * them and pass the result through shown_record. The cursor and the records that wrap a variant
 * have their own writers, and the Codec specialisations send fields of those types back to them,
 * so a cursor inside an overlay looks the same as one written alone. Floats go through Shown,
 * which puts null where a number is not finite.
 */
#include "engine/core/overlay_json.hpp"

#include <array>
#include <string_view>

#include "base/json/typed.hpp"
#include "base/overloaded.hpp"
#include "engine/json/shown_p.hpp"

// The records that hold a variant or a float as a whole value are written by
// their own writers; their fields elsewhere use these.
namespace sketvane::base::json {
// These are picked by type, so a field such as ToolOverlay's `cursor` needs no with_codec. They
// must be declared before anything instantiates the codec for these types, hence their place ahead
// of the tables.
template <>
struct Codec<engine::Cursor> : engine::ShownBy<engine::Cursor, &engine::cursor_to_value> {};
template <>
struct Codec<engine::VectorHover> : engine::ShownBy<engine::VectorHover, &engine::vector_hover_to_value> {};
template <>
struct Codec<engine::WidthHover> : engine::ShownBy<engine::WidthHover, &engine::width_hover_to_value> {};
template <>
struct Codec<engine::ShapeHandle> : engine::ShownBy<engine::ShapeHandle, &engine::shape_handle_to_value> {};
}  // namespace sketvane::base::json

namespace sketvane::engine {

namespace j = base::json;

// The table takes names alone, with no enumerator beside them, so their order matters: a new
// enumerator needs its name at the matching place.
constexpr auto json_describe(j::Tag<PenCursor>) {
  return j::enumeration<PenCursor>("PenCursor", "New", "Close", "Add", "Bend");
}
// Lower case here, unlike the pen badges. The spelling is what readers of the JSON see, so
// changing it changes the output.
constexpr auto json_describe(j::Tag<HandleSide>) {
  return j::enumeration<HandleSide>("HandleSide", "left", "right");
}
constexpr auto json_describe(j::Tag<ArcHandle>) {
  return j::enumeration<ArcHandle>("ArcHandle", "sweep", "start", "ratio");
}

constexpr auto json_describe(j::Tag<MeasureLine>) {
  using M = MeasureLine;
  // A NaN in one coordinate becomes null for that key alone: with x1 NaN the line still has its
  // y0, x1 and y1 keys, and only "x1" is null. An unset label is null as well.
  return j::record<M>("MeasureLine", j::field("x0", &M::x0).with_codec<Shown<double>>(),
                      j::field("y0", &M::y0).with_codec<Shown<double>>(),
                      j::field("x1", &M::x1).with_codec<Shown<double>>(),
                      j::field("y1", &M::y1).with_codec<Shown<double>>(), j::field("label", &M::label),
                      j::field("dashed", &M::dashed));
}

constexpr auto json_describe(j::Tag<VectorHover::Vertex>) {
  // Only the fields are described here. The "kind" key comes from the tagged table of the whole
  // variant below.
  return j::struct_variant<VectorHover::Vertex>("VectorHover::Vertex",
                                                j::field("index", &VectorHover::Vertex::index));
}
constexpr auto json_describe(j::Tag<VectorHover::Handle>) {
  using H = VectorHover::Handle;
  return j::struct_variant<H>("VectorHover::Handle", j::field("seg", &H::seg), j::field("start", &H::start));
}
constexpr auto json_describe(j::Tag<VectorHover::Segment>) {
  using S = VectorHover::Segment;
  // `t` is a float and needs Shown, or a NaN would be refused; the segment number `seg` is written
  // as it is.
  return j::struct_variant<S>("VectorHover::Segment", j::field("seg", &S::seg),
                              j::field("t", &S::t).with_codec<Shown<double>>());
}
constexpr auto json_describe(j::Tag<decltype(VectorHover::value)>) {
  // The table belongs to the variant inside the wrapper, not to VectorHover, whose codec is
  // specialised above. The tag sits beside the alternative's own fields: Vertex{3} gives
  // {"index":3,"kind":"vertex"}.
  return j::internally_tagged<decltype(VectorHover::value)>(
      "VectorHover", "kind", j::fields<VectorHover::Vertex>("vertex"),
      j::fields<VectorHover::Handle>("handle"), j::fields<VectorHover::Segment>("segment"));
}

constexpr auto json_describe(j::Tag<WidthHover::Point>) {
  return j::struct_variant<WidthHover::Point>("WidthHover::Point",
                                              j::field("index", &WidthHover::Point::index));
}
constexpr auto json_describe(j::Tag<WidthHover::Handle>) {
  using H = WidthHover::Handle;
  return j::struct_variant<H>("WidthHover::Handle", j::field("index", &H::index), j::field("side", &H::side));
}
constexpr auto json_describe(j::Tag<WidthHover::Path>) {
  using P = WidthHover::Path;
  return j::struct_variant<P>("WidthHover::Path", j::field("t", &P::t).with_codec<Shown<double>>(),
                              j::field("side", &P::side));
}
constexpr auto json_describe(j::Tag<decltype(WidthHover::value)>) {
  // Handle and Path both write "side", so "kind" is what tells them apart. Path with t 0.25 on the
  // right gives {"kind":"path","side":"right","t":0.25}.
  return j::internally_tagged<decltype(WidthHover::value)>(
      "WidthHover", "kind", j::fields<WidthHover::Point>("point"), j::fields<WidthHover::Handle>("handle"),
      j::fields<WidthHover::Path>("path"));
}

constexpr auto json_describe(j::Tag<ShapeHandle::Radius>) {
  return j::struct_variant<ShapeHandle::Radius>("ShapeHandle::Radius",
                                                j::field("corner", &ShapeHandle::Radius::corner));
}
constexpr auto json_describe(j::Tag<decltype(ShapeHandle::value)>) {
  // Ratio has no fields and is listed as a unit, giving just {"kind":"ratio"}; Radius adds its
  // "corner".
  return j::internally_tagged<decltype(ShapeHandle::value)>(
      "ShapeHandle", "kind", j::unit<ShapeHandle::Ratio>("ratio"), j::fields<ShapeHandle::Radius>("radius"));
}

constexpr auto json_describe(j::Tag<ArcHandles>) {
  using A = ArcHandles;
  // Null has two meanings here. An unset `start` or `ratio` is null as a whole, while a point that
  // is present with a NaN coordinate stays an array, as in [1.0,null].
  return j::record<A>("ArcHandles", j::field("id", &A::id),
                      j::field("sweep", &A::sweep).with_codec<Shown<geom::Point>>(),
                      j::field("start", &A::start).with_codec<Shown<std::optional<geom::Point>>>(),
                      j::field("ratio", &A::ratio).with_codec<Shown<std::optional<geom::Point>>>());
}

constexpr auto json_describe(j::Tag<ArcDragHint>) {
  using A = ArcDragHint;
  return j::record<A>("ArcDragHint", j::field("handle", &A::handle), j::field("label", &A::label),
                      j::field("at", &A::at).with_codec<Shown<geom::Point>>());
}

constexpr auto json_describe(j::Tag<ShapeDragHint>) {
  using S = ShapeDragHint;
  // `handle` is a ShapeHandle, so it goes through its codec and becomes a nested object such as
  // {"corner":1,"kind":"radius"}. In ArcDragHint the key of the same name is a plain string.
  return j::record<S>("ShapeDragHint", j::field("handle", &S::handle),
                      j::field("value", &S::value).with_codec<Shown<double>>(),
                      j::field("at", &S::at).with_codec<Shown<geom::Point>>());
}

constexpr auto json_describe(j::Tag<ScaleHint>) {
  return j::record<ScaleHint>("ScaleHint", j::field("factor", &ScaleHint::factor).with_codec<Shown<double>>(),
                              j::field("pivot", &ScaleHint::pivot).with_codec<Shown<geom::Point>>());
}

constexpr auto json_describe(j::Tag<ToolOverlay>) {
  using T = ToolOverlay;
  using OptQuad = Shown<std::optional<Quad>>;
  using Points = Shown<std::vector<geom::Point>>;
  // Every key is written even when there is nothing to show: unset optionals as null, empty lists
  // as []. A quad with one NaN keeps its other numbers, as in [0.0,0.0,10.0,null]. The order of
  // the fields here does not show in the text, where the keys come out sorted.
  return j::record<T>(
      "ToolOverlay", j::field("marquee", &T::marquee).with_codec<OptQuad>(), j::field("guides", &T::guides),
      j::field("cursor", &T::cursor), j::field("pen", &T::pen).with_codec<Points>(),
      j::field("rubber", &T::rubber).with_codec<OptQuad>(), j::field("drop_target", &T::drop_target),
      j::field("insert_line", &T::insert_line).with_codec<OptQuad>(),
      j::field("swap_target", &T::swap_target), j::field("drop_cell", &T::drop_cell).with_codec<OptQuad>(),
      j::field("vector_hover", &T::vector_hover), j::field("vector_hover_on", &T::vector_hover_on),
      j::field("width_hover", &T::width_hover), j::field("lasso", &T::lasso).with_codec<Points>(),
      j::field("brush", &T::brush).with_codec<Shown<std::optional<std::array<double, 3>>>>(),
      j::field("face", &T::face).with_codec<Shown<std::vector<std::vector<geom::Point>>>>(),
      j::field("builder_regions", &T::builder_regions), j::field("builder_remove", &T::builder_remove),
      j::field("measure_box", &T::measure_box).with_codec<OptQuad>(), j::field("scale", &T::scale),
      j::field("arc_hover", &T::arc_hover), j::field("arc", &T::arc),
      j::field("shape_hover", &T::shape_hover), j::field("shape", &T::shape));
}

j::Value tool_overlay_to_value(const ToolOverlay& overlay) { return shown_record(j::to_value(overlay)); }
j::Value measure_line_to_value(const MeasureLine& line) { return shown_record(j::to_value(line)); }
j::Value pen_cursor_to_value(PenCursor badge) { return shown_record(j::to_value(badge)); }
j::Value arc_handle_to_value(ArcHandle handle) { return shown_record(j::to_value(handle)); }
j::Value arc_handles_to_value(const ArcHandles& handles) { return shown_record(j::to_value(handles)); }
// Passes the inner variant, not the wrapper. The wrapper's codec calls this very function, so
// j::to_value(hover) would lead back here without end. The two functions below follow the same
// rule.
j::Value vector_hover_to_value(const VectorHover& hover) { return shown_record(j::to_value(hover.value)); }
j::Value width_hover_to_value(const WidthHover& hover) { return shown_record(j::to_value(hover.value)); }
j::Value shape_handle_to_value(const ShapeHandle& handle) { return shown_record(j::to_value(handle.value)); }

// A plain cursor is its name; the three that carry a value are an object of
// one key. Written here rather than by a tagged table because an angle that
// is not finite must show as null, which a table's float refuses.
j::Value cursor_to_value(const Cursor& cursor) {
  // Indexed by the position of the alternative in Cursor's variant, so the names must stand in the
  // order of the alternatives and there must be one for each.
  static constexpr std::array<std::string_view, 14> kNames{
      "Default", "Crosshair", "Move", "Resize",  "Rotate",     "Grab",    "Grabbing",
      "Text",    "Pen",       "Copy", "Pointer", "Eyedropper", "Comment", "NotAllowed"};
  const std::string_view name = kNames[cursor.value.index()];
  auto one_key = [&](j::Value v) { return j::Value(j::Object{j::Member{name, std::move(v)}}); };
  // The generic lambda takes whatever the three exact ones do not and writes the bare name. A new
  // alternative that carries a value needs its own lambda, or the value would be left out with no
  // compile error. Rotate{45} gives {"Rotate":45.0}, Resize with NaN gives {"Resize":null}.
  return std::visit(base::Overloaded{
                        [&](const Cursor::Resize& c) { return one_key(j::Value::f64_or_null(c.angle)); },
                        [&](const Cursor::Rotate& c) { return one_key(j::Value::f64_or_null(c.angle)); },
                        [&](const Cursor::Pen& c) { return one_key(pen_cursor_to_value(c.badge)); },
                        [&](const auto&) { return j::Value(name); },
                    },
                    cursor.value);
}

}  // namespace sketvane::engine
