#pragma once

// JSON forms of a layer's layout records: auto layout with its grid tracks,
// child layout, constraints and corners. One table per type serves both the
// change history's values and the document file's text
// (base::json::to_value / to_text / from_value / from_content / from_text).

#include "base/json/typed_codec.hpp"
#include "doc/layout/layout.hpp"

namespace sketvane::base::json {

template <>
struct Codec<doc::LayoutMode> : EnumCodec<doc::LayoutMode> {};
template <>
struct Codec<doc::MainAlign> : EnumCodec<doc::MainAlign> {};
template <>
struct Codec<doc::CrossAlign> : EnumCodec<doc::CrossAlign> {};
template <>
struct Codec<doc::ContentAlign> : EnumCodec<doc::ContentAlign> {};
template <>
struct Codec<doc::Sizing> : EnumCodec<doc::Sizing> {};
template <>
struct Codec<doc::GridCellAlign> : EnumCodec<doc::GridCellAlign> {};
template <>
struct Codec<doc::HConstraint> : EnumCodec<doc::HConstraint> {};
template <>
struct Codec<doc::VConstraint> : EnumCodec<doc::VConstraint> {};
template <>
struct Codec<doc::GridTrack> : RecordCodec<doc::GridTrack> {};
template <>
struct Codec<doc::AutoLayout> : RecordCodec<doc::AutoLayout> {};
template <>
struct Codec<doc::ChildLayout> : RecordCodec<doc::ChildLayout> {};
template <>
struct Codec<doc::Constraints> : RecordCodec<doc::Constraints> {};
template <>
struct Codec<doc::Corners> : RecordCodec<doc::Corners> {};

extern template struct EnumCodec<doc::LayoutMode>;
extern template struct EnumCodec<doc::MainAlign>;
extern template struct EnumCodec<doc::CrossAlign>;
extern template struct EnumCodec<doc::ContentAlign>;
extern template struct EnumCodec<doc::Sizing>;
extern template struct EnumCodec<doc::GridCellAlign>;
extern template struct EnumCodec<doc::HConstraint>;
extern template struct EnumCodec<doc::VConstraint>;
extern template struct RecordCodec<doc::GridTrack>;
extern template struct RecordCodec<doc::AutoLayout>;
extern template struct RecordCodec<doc::ChildLayout>;
extern template struct RecordCodec<doc::Constraints>;
extern template struct RecordCodec<doc::Corners>;

}  // namespace sketvane::base::json
