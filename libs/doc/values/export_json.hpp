#pragma once

// The JSON forms of a layer's export settings. Every key has a default, so
// {} is the default setting, written back as
// {"size":{"by":"scale","value":1.0},"suffix":"","format":"png"}: "print"
// and the five flags are written only when they differ from their defaults.

#include "base/json/typed_codec.hpp"
#include "doc/values/component_records.hpp"

namespace sketvane::base::json {

template <>
struct Codec<doc::ExportByScale> : RecordCodec<doc::ExportByScale> {};
template <>
struct Codec<doc::ExportByWidth> : RecordCodec<doc::ExportByWidth> {};
template <>
struct Codec<doc::ExportByHeight> : RecordCodec<doc::ExportByHeight> {};
template <>
struct Codec<doc::ExportSize> : TaggedCodec<doc::ExportSize> {};
template <>
struct Codec<doc::ExportFormat> : EnumCodec<doc::ExportFormat> {};
template <>
struct Codec<doc::PrintSettings> : RecordCodec<doc::PrintSettings> {};
template <>
struct Codec<doc::ExportSetting> : RecordCodec<doc::ExportSetting> {};

extern template struct RecordCodec<doc::ExportByScale>;
extern template struct RecordCodec<doc::ExportByWidth>;
extern template struct RecordCodec<doc::ExportByHeight>;
extern template struct TaggedCodec<doc::ExportSize>;
extern template struct EnumCodec<doc::ExportFormat>;
extern template struct RecordCodec<doc::PrintSettings>;
extern template struct RecordCodec<doc::ExportSetting>;

}  // namespace sketvane::base::json
