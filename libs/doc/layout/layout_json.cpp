/*
 * Describes the layout enums and records as compile-time tables that pair JSON names with C++
 * values and members, then compiles the codecs for those types. A `json_describe` overload is
 * picked by its `Tag` argument, and one table serves reading, the history value and the file text.
 * The size limits take their own codec, `SizeLimit`. The header declares the same codecs as extern
 * templates, so a new type needs a table and an instantiation here as well as a `Codec`
 * specialisation and an extern line there. The tables stand above the instantiations because a
 * function with a deduced return type must be defined before it is used.
 */
#include "doc/layout/layout_json.hpp"

#include <cmath>
#include <optional>
#include <string>

#include "base/json/typed.hpp"

namespace sketvane::doc {
namespace {

// A child's minimum or maximum size: null for none, and null for a size that
// is not finite, so a broken size reads back as "no limit" rather than
// making the whole record unreadable.
struct SizeLimit {
  static std::string expecting() { return "f64"; }
  // Only writing needs special handling, since JSON has no notation for infinity or NaN; reading
  // hands over to the ordinary optional number codec, where null gives none.
  template <class N>
  static bool read(const N& n, std::optional<double>& out, base::json::ReadContext& ctx) {
    return base::json::Codec<std::optional<double>>::read(n, out, ctx);
  }
  // Must map the same inputs to null as `write_text`, or the history value and the file text of
  // one record would disagree. An infinite limit gives null, 40 gives the number 40.
  static std::expected<base::json::Value, base::json::Error> to_value(const std::optional<double>& v) {
    if (!v || !std::isfinite(*v)) return base::json::Value();
    return base::json::Value::from_f64(*v);
  }
  static void write_text(const std::optional<double>& v, base::json::TextWriter& w) {
    // The test for an empty optional comes first because `*v` on an empty one is undefined
    // behaviour.
    if (!v || !std::isfinite(*v)) {
      w.null();
      return;
    }
    w.f64(*v);
  }
};

}  // namespace

// The names are listed without enumerators beside them, so they pair with the enum by position:
// the third name, "grid", is `LayoutMode::Grid`. Reordering either side alone changes what stored
// documents mean. The same holds for the other enum tables below.
constexpr auto json_describe(base::json::Tag<LayoutMode>) {
  return base::json::enumeration<LayoutMode>("LayoutMode", "horizontal", "vertical", "grid");
}
constexpr auto json_describe(base::json::Tag<MainAlign>) {
  return base::json::enumeration<MainAlign>("MainAlign", "min", "center", "max", "spaceBetween", "spaceAround",
                                            "spaceEvenly");
}
constexpr auto json_describe(base::json::Tag<CrossAlign>) {
  return base::json::enumeration<CrossAlign>("CrossAlign", "min", "center", "max", "baseline");
}
constexpr auto json_describe(base::json::Tag<ContentAlign>) {
  return base::json::enumeration<ContentAlign>("ContentAlign", "auto", "spaceBetween");
}
// Shared by grid tracks and by both axes of a child's sizing, so a changed name affects both
// record types.
constexpr auto json_describe(base::json::Tag<Sizing>) {
  return base::json::enumeration<Sizing>("Sizing", "fixed", "hug", "fill");
}
constexpr auto json_describe(base::json::Tag<GridCellAlign>) {
  return base::json::enumeration<GridCellAlign>("CellAlign", "min", "center", "max");
}
// The two axes share "center" and "scale" but name their edges differently, so "top" is refused as
// a horizontal constraint.
constexpr auto json_describe(base::json::Tag<HConstraint>) {
  return base::json::enumeration<HConstraint>("HConstraint", "left", "right", "leftRight", "center", "scale");
}
constexpr auto json_describe(base::json::Tag<VConstraint>) {
  return base::json::enumeration<VConstraint>("VConstraint", "top", "bottom", "topBottom", "center", "scale");
}

constexpr auto json_describe(base::json::Tag<GridTrack>) {
  namespace j = base::json;
  // Field order matters, because a record can also be read from an array by position:
  // `["fixed",40]` is a fixed track of value 40, and `{}` keeps the defaults, fill and 1.
  return j::record<GridTrack>("GridTrack", j::field("sizing", &GridTrack::sizing),
                              j::field("value", &GridTrack::value))
      .with_defaults();
}

// Every key is always written; every key may be absent on reading.
constexpr auto json_describe(base::json::Tag<AutoLayout>) {
  namespace j = base::json;
  // The order here is the key order of the file text and the position in the array form. The key
  // is a string separate from the member pointer, so renaming a member leaves the stored format
  // alone.
  return j::record<AutoLayout>(
             "AutoLayout", j::field("mode", &AutoLayout::mode), j::field("wrap", &AutoLayout::wrap),
             j::field("gap", &AutoLayout::gap), j::field("cross_gap", &AutoLayout::cross_gap),
             j::field("padding", &AutoLayout::padding), j::field("main_align", &AutoLayout::main_align),
             j::field("cross_align", &AutoLayout::cross_align),
             j::field("content_align", &AutoLayout::content_align),
             j::field("grid_columns", &AutoLayout::grid_columns), j::field("grid_rows", &AutoLayout::grid_rows),
             j::field("column_tracks", &AutoLayout::column_tracks),
             j::field("row_tracks", &AutoLayout::row_tracks),
             j::field("strokes_included", &AutoLayout::strokes_included),
             j::field("reverse_z", &AutoLayout::reverse_z))
      .with_defaults();
}

// The size limits and the grid cell are written as null when unset; the cell
// alignments are left out when unset.
constexpr auto json_describe(base::json::Tag<ChildLayout>) {
  namespace j = base::json;
  // An absent key keeps the member's default. `SizeLimit` keeps a non-finite limit from failing
  // the write of the whole record, as a non-finite number in `AutoLayout` does. `omit_if_none`
  // affects writing only: an explicit null for a cell alignment still reads as none.
  return j::record<ChildLayout>(
             "ChildLayout", j::field("sizing_h", &ChildLayout::sizing_h),
             j::field("sizing_v", &ChildLayout::sizing_v), j::field("absolute", &ChildLayout::absolute),
             j::field("min_w", &ChildLayout::min_w).with_codec<SizeLimit>(),
             j::field("max_w", &ChildLayout::max_w).with_codec<SizeLimit>(),
             j::field("min_h", &ChildLayout::min_h).with_codec<SizeLimit>(),
             j::field("max_h", &ChildLayout::max_h).with_codec<SizeLimit>(),
             j::field("grid_column", &ChildLayout::grid_column), j::field("grid_row", &ChildLayout::grid_row),
             j::field("grid_column_span", &ChildLayout::grid_column_span),
             j::field("grid_row_span", &ChildLayout::grid_row_span),
             j::field("grid_align_h", &ChildLayout::grid_align_h).omit_if_none(),
             j::field("grid_align_v", &ChildLayout::grid_align_v).omit_if_none())
      .with_defaults();
}

constexpr auto json_describe(base::json::Tag<Constraints>) {
  namespace j = base::json;
  return j::record<Constraints>("Constraints", j::field("horizontal", &Constraints::horizontal),
                                j::field("vertical", &Constraints::vertical))
      .with_defaults();
}

constexpr auto json_describe(base::json::Tag<Corners>) {
  namespace j = base::json;
  return j::record<Corners>("Corners", j::field("radii", &Corners::radii),
                            j::field("smoothing", &Corners::smoothing))
      .with_defaults();
}

}  // namespace sketvane::doc

namespace sketvane::base::json {

// Each line supplies the code that the matching extern template in the header promises; without
// it, users of that codec would fail to link.
template struct EnumCodec<doc::LayoutMode>;
template struct EnumCodec<doc::MainAlign>;
template struct EnumCodec<doc::CrossAlign>;
template struct EnumCodec<doc::ContentAlign>;
template struct EnumCodec<doc::Sizing>;
template struct EnumCodec<doc::GridCellAlign>;
template struct EnumCodec<doc::HConstraint>;
template struct EnumCodec<doc::VConstraint>;
template struct RecordCodec<doc::GridTrack>;
template struct RecordCodec<doc::AutoLayout>;
template struct RecordCodec<doc::ChildLayout>;
template struct RecordCodec<doc::Constraints>;
template struct RecordCodec<doc::Corners>;

}  // namespace sketvane::base::json
