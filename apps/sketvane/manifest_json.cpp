/*
 * Turns a plugin manifest into a JSON value and back. For reading, each function fills a local
 * struct through a table that pairs a key with a small function, and read_record runs that table
 * over the JSON value. The readers nest as the data does: the manifest calls those for permissions
 * and commands, and a command calls the one for its parameters. An error travels up as text and
 * the half-filled struct is dropped, so a caller gets a whole manifest or none. Writing walks the
 * same tree and has no error path. Both directions share the two name tables, which tie each enum
 * value to its text.
 */
#include "sketvane/manifest_json.hpp"

#include <array>
#include <limits>

#include "sketvane/record_reader.hpp"

namespace sketvane::app {

using base::json::Array;
using base::json::Object;
using base::json::Value;
using engine::Manifest;
using engine::Param;
using engine::ParamType;
using engine::PluginAccess;
using engine::PluginCommand;

namespace {

// A name's position is the numeric value of its PluginAccess enumerator: reading casts the index
// to the enum, and writing indexes with the enum. The order must therefore follow the enum's
// declaration, or saved manifests would change meaning without an error.
constexpr std::array<std::string_view, 2> kAccessNames{"read", "write"};
// The same rule ties these to ParamType: "select" is at index 3, so it reads as the enumerator
// with value 3. A new type needs its name at the matching position and a larger array size. A size
// beyond the names given would leave an empty entry, which an empty string in the JSON would
// match.
constexpr std::array<std::string_view, 8> kParamTypeNames{"text",  "number", "boolean", "select",
                                                          "color", "list",   "button",  "note"};

// An enum is its name as a string, or an object with that one name as key
// and null as value.
template <std::size_t N>
std::expected<std::size_t, std::string> read_variant(const Value& v, const std::array<std::string_view, N>& names) {
  // Returns the index of the name in the table. With kAccessNames, both "write" and {"write":
  // null} give 1, while {"write": 1} or an object with two keys is an invalid type.
  std::string_view name;
  if (v.is_string()) {
    name = v.as_string();
  } else if (auto o = v.if_object(); o && o->size() == 1 && (*o)[0].value.is_null()) {
    name = (*o)[0].key.view();
  } else {
    return std::unexpected(std::string("invalid type: ") + std::string(json_kind_name(v)) + ", expected a variant name");
  }
  for (std::size_t i = 0; i < N; ++i) {
    // The match is exact, letter case included: "Write" is an unknown variant.
    if (names[i] == name) return i;
  }
  return std::unexpected(std::string("unknown variant"));
}

std::expected<Param, std::string> read_param(const Value& v) {
  Param p;
  // The functions in the table hold references to p, so the table must not outlive this call.
  const FieldReader fields[] = {
      {"name", [&](const Value& x) { return store(read_text(x), p.name); }},
      {"label", [&](const Value& x) { return store(read_text(x), p.label); }},
      {"type",
       [&](const Value& x) -> ReadResult {
         auto k = read_variant(x, kParamTypeNames);
         if (!k) return std::unexpected(k.error());
         // The cast stays in range because read_variant only returns an index below the table's
         // size.
         p.type = static_cast<ParamType>(*k);
         return {};
       }},
      {"default",
       [&](const Value& x) -> ReadResult {
         // A null counts as no default at all, so param_to_value later leaves the key out instead
         // of writing null back.
         if (x.is_null()) {
           p.default_value.reset();
         } else {
           p.default_value = x;
         }
         return {};
       },
       false, "value"},
      {"options", [&](const Value& x) { return store(read_texts(x), p.options); }},
      {"min", [&](const Value& x) { return read_optional(x, p.min, read_f64); }},
      {"max", [&](const Value& x) { return read_optional(x, p.max, read_f64); }},
  };
  if (auto r = read_record(v, "Param", fields); !r) return std::unexpected(r.error());
  return p;
}

template <class T, class F>
std::expected<std::vector<T>, std::string> read_list(const Value& v, F&& read_one) {
  // Keeps the items' order and stops at the first one that fails, whose error becomes that of the
  // whole list. An empty array gives an empty vector, but anything that isn't an array, null
  // included, is an error.
  auto items = v.if_array();
  if (!items) return std::unexpected(std::string("invalid type: ") + std::string(json_kind_name(v)) + ", expected an array");
  std::vector<T> out;
  out.reserve(items->size());
  for (const auto& item : *items) {
    auto one = read_one(item);
    if (!one) return std::unexpected(one.error());
    out.push_back(std::move(*one));
  }
  return out;
}

std::expected<PluginCommand, std::string> read_command(const Value& v) {
  PluginCommand c;
  const FieldReader fields[] = {
      {"id", [&](const Value& x) { return store(read_text(x), c.id); }, true},
      {"label", [&](const Value& x) { return store(read_text(x), c.label); }, true},
      {"params", [&](const Value& x) { return store(read_list<Param>(x, read_param), c.params); }},
  };
  if (auto r = read_record(v, "PluginCommand", fields); !r) return std::unexpected(r.error());
  return c;
}

std::expected<engine::Permissions, std::string> read_permissions(const Value& v) {
  engine::Permissions p;
  const FieldReader fields[] = {
      {"access",
       [&](const Value& x) -> ReadResult {
         auto k = read_variant(x, kAccessNames);
         if (!k) return std::unexpected(k.error());
         p.access = static_cast<PluginAccess>(*k);
         return {};
       }},
      {"commands", [&](const Value& x) { return store(read_texts(x), p.commands); }},
  };
  if (auto r = read_record(v, "Permissions", fields); !r) return std::unexpected(r.error());
  return p;
}

Value texts_value(const std::vector<std::string>& texts) {
  Array a;
  a.reserve(texts.size());
  for (const auto& t : texts) a.emplace_back(t);
  return Value(std::move(a));
}

Value param_to_value(const Param& p) {
  Object o;
  o.insert("name", p.name);
  if (!p.label.empty()) o.insert("label", p.label);
  // Written for each parameter, whatever its type. The enum value is used as an index unchecked,
  // so it must be one that the name table covers.
  o.insert("type", kParamTypeNames[static_cast<std::size_t>(p.type)]);
  if (p.default_value) o.insert("default", *p.default_value);
  if (!p.options.empty()) o.insert("options", texts_value(p.options));
  // Tests whether a bound is set, not its value, so a minimum of 0 is still written. JSON has no
  // number for infinity or NaN, hence f64_or_null.
  if (p.min) o.insert("min", Value::f64_or_null(*p.min));
  if (p.max) o.insert("max", Value::f64_or_null(*p.max));
  return Value(std::move(o));
}

}  // namespace

std::expected<Manifest, std::string> manifest_from_value(const Value& v) {
  Manifest m;
  const FieldReader fields[] = {
      {"id", [&](const Value& x) { return store(read_text(x), m.id); }, true},
      {"name", [&](const Value& x) { return store(read_text(x), m.name); }, true},
      {"version", [&](const Value& x) { return store(read_text(x), m.version); }},
      {"description", [&](const Value& x) { return store(read_text(x), m.description); }},
      {"author", [&](const Value& x) { return store(read_text(x), m.author); }},
      {"main", [&](const Value& x) { return store(read_text(x), m.main); }, true},
      {"api",
       [&](const Value& x) -> ReadResult {
         // The limit keeps the narrowing cast below from wrapping: 4294967296 would otherwise
         // become 0.
         auto n = read_whole(x, std::numeric_limits<std::uint32_t>::max());
         if (!n) return std::unexpected(n.error());
         m.api = static_cast<std::uint32_t>(*n);
         return {};
       }},
      {"permissions", [&](const Value& x) { return store(read_permissions(x), m.permissions); }},
      {"commands", [&](const Value& x) { return store(read_list<PluginCommand>(x, read_command), m.commands); }},
      {"widget", [&](const Value& x) { return store(read_bool(x), m.widget); }},
  };
  if (auto r = read_record(v, "Manifest", fields); !r) return std::unexpected(r.error());
  return m;
}

Value manifest_to_value(const Manifest& m) {
  Object o;
  o.insert("id", m.id);
  o.insert("name", m.name);
  // Unlike the description and author, the version is written even when empty.
  o.insert("version", m.version);
  if (!m.description.empty()) o.insert("description", m.description);
  if (!m.author.empty()) o.insert("author", m.author);
  o.insert("main", m.main);
  o.insert("api", m.api);
  Object perms;
  perms.insert("access", kAccessNames[static_cast<std::size_t>(m.permissions.access)]);
  if (!m.permissions.commands.empty()) perms.insert("commands", texts_value(m.permissions.commands));
  // The access is always in it, so this object is never empty and is written for each manifest.
  o.insert("permissions", Value(std::move(perms)));
  Array commands;
  for (const auto& c : m.commands) {
    Object co;
    co.insert("id", c.id);
    co.insert("label", c.label);
    if (!c.params.empty()) {
      Array params;
      for (const auto& p : c.params) params.push_back(param_to_value(p));
      co.insert("params", Value(std::move(params)));
    }
    commands.emplace_back(std::move(co));
  }
  // A manifest without commands still gets an empty array here, whereas a command without
  // parameters gets no "params" key.
  o.insert("commands", Value(std::move(commands)));
  if (m.widget) o.insert("widget", true);
  return Value(std::move(o));
}

}  // namespace sketvane::app
