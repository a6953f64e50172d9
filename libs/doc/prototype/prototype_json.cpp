#include "doc/prototype/prototype_json.hpp"

#include "base/json/typed.hpp"

namespace sketvane::doc {

constexpr auto json_describe(base::json::Tag<DeviceRotation>) {
  return base::json::enumeration<DeviceRotation>("DeviceRotation", "portrait", "landscape");
}

constexpr auto json_describe(base::json::Tag<Flow>) {
  namespace j = base::json;
  return j::record<Flow>("Flow", j::field("name", &Flow::name), j::field("start", &Flow::start),
                         j::field("description", &Flow::description).defaulted());
}

constexpr auto json_describe(base::json::Tag<PrototypeSettings>) {
  namespace j = base::json;
  using P = PrototypeSettings;
  return j::record<P>("PrototypeSettings", j::field("device", &P::device), j::field("background", &P::background),
                      j::field("rotation", &P::rotation), j::field("color", &P::color).omit_if_empty(),
                      j::field("custom_size", &P::custom_size).alias("customSize").omit_if_default(),
                      j::field("responsive", &P::responsive).omit_if_false())
      .with_defaults();
}

}  // namespace sketvane::doc

namespace sketvane::base::json {

template struct EnumCodec<doc::DeviceRotation>;
template struct RecordCodec<doc::Flow>;
template struct RecordCodec<doc::PrototypeSettings>;

}  // namespace sketvane::base::json
