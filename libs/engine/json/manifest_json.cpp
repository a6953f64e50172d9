/*
 * Maps a plugin manifest to JSON and back through one description per type, so the value, the
 * compact text and the pretty text follow the same keys and omission rules. AnyValue and Bound
 * replace the usual codec for a parameter's default and bounds, where null needs care. The
 * instantiations near the end build the codecs, and the public functions below them only pick a
 * writer or a reader.
 */
#include "engine/json/manifest_json.hpp"

#include <cmath>

#include "base/json/typed.hpp"
#include "base/json/writer.hpp"

namespace sketvane::engine {

namespace {

namespace j = base::json;

// "default" holds any JSON value as it is; null reads as no default, so a
// plugin that writes "default": null declares none. A null held in memory
// is still written, as it stands.
struct AnyValue {
  static std::string expecting() { return "any valid JSON value"; }
  // Reports success for every input, since any JSON value can be a default.
  static bool read(const j::Value& n, std::optional<j::Value>& out, j::ReadContext&) {
    if (n.is_null()) {
      out.reset();
    } else {
      out = n;
    }
    return true;
  }
  static bool read(const j::Content& n, std::optional<j::Value>& out, j::ReadContext&) {
    if (n.kind() == j::Kind::Null) {
      out.reset();
    } else {
      out = n.to_value();
    }
    return true;
  }
  static std::expected<j::Value, j::Error> to_value(const std::optional<j::Value>& v) {
    return v ? *v : j::Value();
  }
  static void write_text(const std::optional<j::Value>& v, j::TextWriter& w) {
    if (!v) {
      w.null();
      return;
    }
    w.value(*v);
  }
};

// A bound of a number parameter; null when not finite, and null reads as
// no bound.
struct Bound {
  static std::string expecting() { return "f64"; }
  template <class N>
  static bool read(const N& n, std::optional<double>& out, j::ReadContext& ctx) {
    // A template, so that one body takes either kind of input for which AnyValue has two
    // overloads.
    return j::Codec<std::optional<double>>::read(n, out, ctx);
  }
  static std::expected<j::Value, j::Error> to_value(const std::optional<double>& v) {
    if (!v) return j::Value();
    return j::Value::f64_or_null(*v);
  }
  static void write_text(const std::optional<double>& v, j::TextWriter& w) {
    // Covers NaN and both infinities. An infinite max is written as null and then reads back as no
    // bound, so such a manifest does not survive a round trip unchanged.
    if (!v || !std::isfinite(*v)) {
      w.null();
      return;
    }
    w.f64(*v);
  }
};

}  // namespace

constexpr auto json_describe(j::Tag<PluginAccess>) { return j::enumeration<PluginAccess>("PluginAccess", "read", "write"); }

constexpr auto json_describe(j::Tag<ParamType>) {
  return j::enumeration<ParamType>("ParamType", "text", "number", "boolean", "select", "color", "list", "button",
                                   "note");
}

constexpr auto json_describe(j::Tag<Permissions>) {
  // access has no omission rule, so a default Permissions still gives {"access":"read"}, while its
  // empty commands list disappears.
  return j::record<Permissions>("Permissions", j::field("access", &Permissions::access).defaulted(),
                                j::field("commands", &Permissions::commands).defaulted().omit_if_empty());
}

constexpr auto json_describe(j::Tag<Param>) {
  // The omit_if_none rules look at the optional itself, not at what it holds: a min of NaN is set,
  // so the key stays with null, while an unset min drops the key.
  return j::record<Param>(
      "Param", j::field("name", &Param::name).defaulted(),
      j::field("label", &Param::label).defaulted().omit_if_empty(), j::field("type", &Param::type).defaulted(),
      j::field("default", &Param::default_value).with_codec<AnyValue>().alias("value").defaulted().omit_if_none(),
      j::field("options", &Param::options).defaulted().omit_if_empty(),
      j::field("min", &Param::min).with_codec<Bound>().defaulted().omit_if_none(),
      j::field("max", &Param::max).with_codec<Bound>().defaulted().omit_if_none());
}

constexpr auto json_describe(j::Tag<PluginCommand>) {
  return j::record<PluginCommand>("PluginCommand", j::field("id", &PluginCommand::id),
                                  j::field("label", &PluginCommand::label),
                                  j::field("params", &PluginCommand::params).defaulted().omit_if_empty());
}

constexpr auto json_describe(j::Tag<Manifest>) {
  // id, name and main have no defaulted(), which makes them required on reading. Moving a field
  // here moves its key in both text forms.
  return j::record<Manifest>(
      "Manifest", j::field("id", &Manifest::id), j::field("name", &Manifest::name),
      j::field("version", &Manifest::version).defaulted(),
      j::field("description", &Manifest::description).defaulted().omit_if_empty(),
      j::field("author", &Manifest::author).defaulted().omit_if_empty(), j::field("main", &Manifest::main),
      j::field("api", &Manifest::api).defaulted(), j::field("permissions", &Manifest::permissions).defaulted(),
      j::field("commands", &Manifest::commands).defaulted(),
      j::field("widget", &Manifest::widget).defaulted().omit_if_false());
}

}  // namespace sketvane::engine

namespace sketvane::base::json {

// These match the extern template declarations in the header; a type declared there but not listed
// here fails to link once used. They stand after the json_describe overloads because a function
// with a deduced return type can't be used before its definition.
template struct EnumCodec<engine::PluginAccess>;
template struct EnumCodec<engine::ParamType>;
template struct RecordCodec<engine::Permissions>;
template struct RecordCodec<engine::Param>;
template struct RecordCodec<engine::PluginCommand>;
template struct RecordCodec<engine::Manifest>;

}  // namespace sketvane::base::json

namespace sketvane::engine {

j::Value plugin_manifest_to_value(const Manifest& manifest) {
  // Every member has a JSON form: nothing here can fail.
  auto v = j::to_value(manifest);
  return v ? std::move(*v) : j::Value();
}

void plugin_manifest_to_compact_json(const Manifest& manifest, std::string& buffer) {
  j::TextWriter w;
  j::write_text(manifest, w);
  // Moving the writer into finish() spends it. Text is appended only when finish() succeeds;
  // otherwise the buffer keeps its content as it was.
  if (auto text = std::move(w).finish()) buffer += *text;
}

void plugin_manifest_to_json(const Manifest& manifest, std::string& buffer) {
  j::TextWriter w("  ");
  j::write_text(manifest, w);
  if (auto text = std::move(w).finish()) buffer += *text;
}

std::expected<Manifest, j::Error> plugin_manifest_from_value(const j::Value& value) {
  return j::from_value<Manifest>(value);
}

std::expected<Manifest, j::Error> plugin_manifest_from_json(std::string_view text) {
  return j::from_text<Manifest>(text);
}

}  // namespace sketvane::engine
