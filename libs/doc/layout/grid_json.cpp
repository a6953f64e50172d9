/*
 * Ties the layout grid and its two enums to JSON through one description each, then instantiates
 * the codecs that the header declares extern.
 */
#include "doc/layout/grid_json.hpp"

#include "base/json/typed.hpp"

namespace sketvane::doc {

// Names go by position: "rows", the third, stands for GridKind::Rows, value 2.
constexpr auto json_describe(base::json::Tag<GridKind>) {
  return base::json::enumeration<GridKind>("GridKind", "grid", "columns", "rows");
}
constexpr auto json_describe(base::json::Tag<GridAlign>) {
  return base::json::enumeration<GridAlign>("GridAlign", "stretch", "min", "center", "max");
}

constexpr auto json_describe(base::json::Tag<LayoutGrid>) {
  namespace j = base::json;
  // Field order sets both the file's key order and the array form's element order; with_defaults
  // lets absent fields keep their initialisers.
  return j::record<LayoutGrid>("LayoutGrid", j::field("kind", &LayoutGrid::kind), j::field("size", &LayoutGrid::size),
                               j::field("count", &LayoutGrid::count), j::field("gutter", &LayoutGrid::gutter),
                               j::field("offset", &LayoutGrid::offset), j::field("align", &LayoutGrid::align),
                               j::field("color", &LayoutGrid::color), j::field("visible", &LayoutGrid::visible))
      .with_defaults();
}

}  // namespace sketvane::doc

namespace sketvane::base::json {

template struct EnumCodec<doc::GridKind>;
template struct EnumCodec<doc::GridAlign>;
template struct RecordCodec<doc::LayoutGrid>;

}  // namespace sketvane::base::json
