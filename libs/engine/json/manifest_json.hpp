#pragma once

// The JSON form of a plugin manifest, in three shapes that share one set of
// fields and omission rules:
//
//   - a JSON value (keys in byte order), which "plugin.run" hands to the
//     sandbox's manifest check and plugin commands return;
//   - compact text in declared order, which publishing sends;
//   - pretty text in declared order with a two-space indent, which
//     installing writes as "sketvane-plugin.json".
//
// Declared orders: id, name, version, description, author, main, api,
// permissions {access, commands}, commands [{id, label, params [{name,
// label, type, default, options, min, max}]}], widget.
// Left out: an empty description, author or label; empty permitted commands,
// parameter lists and options; an absent default, min or max; a widget flag
// that is false ("widget" is only ever written as true). An empty command
// list is written as []. A min or max that is not finite is written as null.
// Writing cannot fail.

#include <expected>
#include <string>
#include <string_view>

#include "base/json/typed_codec.hpp"
#include "engine/json/plugin_manifest.hpp"

namespace sketvane::base::json {

template <>
struct Codec<engine::PluginAccess> : EnumCodec<engine::PluginAccess> {};
template <>
struct Codec<engine::ParamType> : EnumCodec<engine::ParamType> {};
template <>
struct Codec<engine::Permissions> : RecordCodec<engine::Permissions> {};
template <>
struct Codec<engine::Param> : RecordCodec<engine::Param> {};
template <>
struct Codec<engine::PluginCommand> : RecordCodec<engine::PluginCommand> {};
template <>
struct Codec<engine::Manifest> : RecordCodec<engine::Manifest> {};

extern template struct EnumCodec<engine::PluginAccess>;
extern template struct EnumCodec<engine::ParamType>;
extern template struct RecordCodec<engine::Permissions>;
extern template struct RecordCodec<engine::Param>;
extern template struct RecordCodec<engine::PluginCommand>;
extern template struct RecordCodec<engine::Manifest>;

}  // namespace sketvane::base::json

namespace sketvane::engine {

// Start size of the buffer the publishing path writes the compact text to.
inline constexpr std::size_t kManifestBufferStart = 128;

base::json::Value plugin_manifest_to_value(const Manifest& manifest);
// Appends the compact text to `buffer`.
void plugin_manifest_to_compact_json(const Manifest& manifest, std::string& buffer);
// Appends the pretty text to `buffer`.
void plugin_manifest_to_json(const Manifest& manifest, std::string& buffer);

// Reading back any of the three shapes; "id", "name" and "main" are
// required (and a command's "id" and "label"), every other key may be
// absent: "api" is then 1, a parameter's "type" is "text". A parameter's
// "value" is a second name of its "default", and a null "default", "min"
// or "max" reads as absent.
[[nodiscard]] std::expected<Manifest, base::json::Error> plugin_manifest_from_value(const base::json::Value& value);
[[nodiscard]] std::expected<Manifest, base::json::Error> plugin_manifest_from_json(std::string_view text);

}  // namespace sketvane::engine
