#pragma once

// The JSON forms of a page's prototype records: a flow (a named starting
// point) and the prototype settings (the device the prototype is played on),
// with the device's rotation ("portrait" or "landscape").
//
// A flow needs "name" and "start"; an absent "description" is empty. Every
// setting has a default, so {} reads as the default settings; "color",
// "custom_size" and "responsive" are left out at their defaults, and the
// custom size is also read as "customSize".

#include "base/json/typed_codec.hpp"
#include "doc/paint/color_json.hpp"
#include "doc/values/geometry_json.hpp"
#include "doc/prototype/prototype.hpp"

namespace sketvane::base::json {

template <>
struct Codec<doc::DeviceRotation> : EnumCodec<doc::DeviceRotation> {};
template <>
struct Codec<doc::Flow> : RecordCodec<doc::Flow> {};
template <>
struct Codec<doc::PrototypeSettings> : RecordCodec<doc::PrototypeSettings> {};

extern template struct EnumCodec<doc::DeviceRotation>;
extern template struct RecordCodec<doc::Flow>;
extern template struct RecordCodec<doc::PrototypeSettings>;

}  // namespace sketvane::base::json
