/*
 * Reads typed values out of a decoded tree of named fields and turns them into numbers, text, ids,
 * transforms and JSON. Lookups go through first_entry for one object or stack_entry for a pile of
 * layers, and the result passes to a converter such as fig_finite_number or fig_text. A missing
 * field travels as a null pointer and a value of the wrong kind becomes nullopt, so calls can be
 * chained without checks between them. No state is kept between calls.
 */
#include "format/fig/map/fig_readers.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <fmt/format.h>

namespace sketvane::format {

namespace json = base::json;

// Matrices hold two rows of three, stored column by column, with the translation in slots 4 and 5.
// The result applies i first and then o: scaling by 2 over a shift of 3 in x gives slot 4 = 2 * 3
// + 0 * 0 + 0 = 6, so swapping the arguments changes the outcome.
FigTransform fig_multiply(const FigTransform& o, const FigTransform& i) {
  return {o[0] * i[0] + o[2] * i[1],        o[1] * i[0] + o[3] * i[1],        o[0] * i[2] + o[2] * i[3],
          o[1] * i[2] + o[3] * i[3],        o[0] * i[4] + o[2] * i[5] + o[4], o[1] * i[4] + o[3] * i[5] + o[5]};
}

// When a name occurs twice, the earlier field wins. A value that is not an object has no fields
// and gives null.
const FigValue* first_entry(const FigValue& value, std::string_view name) {
  const FigObject* fields = value.as_object();
  if (fields == nullptr) return nullptr;
  // Each layer looks up dozens of names among dozens of fields, which
  // mostly differ in length or in their first letter: those are compared
  // before the call that compares the rest.
  if (name.empty()) {
    // An empty name has no first letter to compare, and size() - 1 would wrap around in the memcmp
    // below.
    for (const FigEntry& e : *fields)
      if (e.name.empty()) return &e.value;
    return nullptr;
  }
  for (const FigEntry& e : *fields)
    if (e.name.size() == name.size() && e.name[0] == name[0] &&
        std::memcmp(e.name.data() + 1, name.data() + 1, name.size() - 1) == 0)
      return &e.value;
  return nullptr;
}

const FigValue* first_entry(const FigValue* value, std::string_view name) {
  return value ? first_entry(*value, name) : nullptr;
}

// Searches from the back, so later layers override earlier ones. The first hit ends the search
// even if its kind is unusable: text in the top layer hides a number beneath it, and
// copy_number_field then writes nothing.
const FigValue* stack_entry(FigStack stack, std::string_view name) {
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    if (*it == nullptr) continue;
    if (const FigValue* found = first_entry(**it, name)) return found;
  }
  return nullptr;
}

// Booleans count as 1 or 0. Integers beyond 2^53 may be rounded by the conversion to double.
std::optional<double> fig_number(const FigValue& value) {
  switch (value.tag()) {
    case 0:
      return std::get<bool>(value.kind) ? 1.0 : 0.0;
    case 1:
      return static_cast<double>(std::get<std::int64_t>(value.kind));
    case 2:
      return static_cast<double>(std::get<std::uint64_t>(value.kind));
    case 3:
      return static_cast<double>(std::get<float>(value.kind));
    default:
      return std::nullopt;
  }
}

std::optional<double> fig_finite_number(const FigValue* value) {
  if (value == nullptr) return std::nullopt;
  auto n = fig_number(*value);
  if (!n || !std::isfinite(*n)) return std::nullopt;
  return n;
}

// Enum values read as their names. For a string the view points into the value, so it must not
// outlive it.
std::optional<std::string_view> fig_text(const FigValue* value) {
  if (value == nullptr) return std::nullopt;
  if (const auto* s = std::get_if<std::string>(&value->kind)) return std::string_view(*s);
  if (const auto* e = std::get_if<FigEnum>(&value->kind)) return e->name;
  return std::nullopt;
}

bool fig_is_true(const FigValue* value) {
  const bool* b = value ? std::get_if<bool>(&value->kind) : nullptr;
  return b && *b;
}

json::Value fig_json_number(double v) { return json::Value::f64_or_null(v); }

// Turns "PASS_THROUGH" into "pass through". Only ASCII capitals and underscores change, so
// multibyte UTF-8 survives.
std::string fig_spoken_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) out += c == '_' ? ' ' : (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return out;
}

std::optional<std::string_view> find_message_field(FigStack stack, std::string_view name) {
  return fig_text(stack_entry(stack, name));
}

// Leaves the key out altogether when there is no finite number, rather than writing null.
void copy_number_field(json::Object& object, FigStack stack, std::string_view name, std::string_view key) {
  if (auto n = fig_finite_number(stack_entry(stack, name))) object.insert(json::Key(key), fig_json_number(*n));
}

void copy_text_field(json::Object& object, FigStack stack, std::string_view name, std::string_view key) {
  if (auto t = fig_text(stack_entry(stack, name))) object.insert(json::Key(key), json::Value(*t));
}

namespace {

// Clamps before casting, because converting an out-of-range double is undefined: -3 gives 0 and
// 7.9 gives 7. NaN slips past both tests, so callers must filter it first, as guid_from_fields
// does.
std::uint64_t truncate_u64(double v) {
  if (v <= 0) return 0;
  // 2^64 is the first double past the range.
  if (v >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(v);
}

}  // namespace

std::optional<std::string> guid_from_fields(const FigValue& value) {
  auto session = fig_finite_number(first_entry(value, "sessionID"));
  auto local = fig_finite_number(first_entry(value, "localID"));
  if (!session || !local) return std::nullopt;
  return fmt::format("{}:{}", truncate_u64(*session), truncate_u64(*local));
}

std::optional<std::string> nested_guid_from_fields(const FigValue& value) {
  const FigValue* guid = first_entry(value, "guid");
  if (guid == nullptr) return std::nullopt;
  auto text = guid_from_fields(*guid);
  // Both halves at 2^32 - 1 count as no id.
  if (text && *text == "4294967295:4294967295") return std::nullopt;
  return text;
}

// Follows value, alias and guid in turn, and only when dataType is "ALIAS"; a break anywhere along
// that path gives nullopt.
std::optional<std::string> variable_alias_id(const FigValue* value) {
  if (value == nullptr) return std::nullopt;
  auto type = fig_text(first_entry(*value, "dataType"));
  if (!type || *type != "ALIAS") return std::nullopt;
  const FigValue* inner = first_entry(*value, "value");
  if (inner == nullptr || inner->as_object() == nullptr) return std::nullopt;
  const FigValue* alias = first_entry(*inner, "alias");
  if (alias == nullptr) return std::nullopt;
  return nested_guid_from_fields(*alias);
}

json::Value alias_object(std::string_view id) {
  return json::Value(json::Object{{"id", json::Value(id)}, {"type", json::Value("VARIABLE_ALIAS")}});
}

json::Value alias_map_from_fields(std::span<const std::pair<std::string_view, std::string_view>> pairs,
                                  const FigValue& value) {
  json::Object out;
  // Fields that hold no alias add no key, so the result can be an empty object.
  for (const auto& [field, key] : pairs)
    if (auto id = variable_alias_id(first_entry(value, field))) out.insert(json::Key(key), alias_object(*id));
  return json::Value(std::move(out));
}

// Missing or non-finite channels fall back to opaque black: a lone r of 1 yields a 1, b 0, g 0, r
// 1.
json::Value color_from_fields(const FigValue& value) {
  const auto part = [&](std::string_view name, double fallback) {
    return fig_json_number(fig_finite_number(first_entry(value, name)).value_or(fallback));
  };
  return json::Value(json::Object{{"a", part("a", 1)}, {"b", part("b", 0)}, {"g", part("g", 0)}, {"r", part("r", 0)}});
}

std::optional<FigTransform> transform_from_fields(const FigValue& value) {
  FigTransform t{};
  // This order must match the slots fig_multiply uses. One missing entry rejects the whole
  // transform.
  constexpr std::string_view kNames[6] = {"m00", "m10", "m01", "m11", "m02", "m12"};
  for (std::size_t i = 0; i < 6; ++i) {
    auto n = fig_finite_number(first_entry(value, kNames[i]));
    if (!n) return std::nullopt;
    t[i] = *n;
  }
  return t;
}

std::vector<std::string> ordered_entry_ids(FigStack stack, std::string_view name) {
  const FigValue* entries = first_entry(stack_entry(stack, name), "entries");
  const FigArray* items = entries ? entries->as_array() : nullptr;
  if (items == nullptr) return {};
  std::vector<std::pair<std::string_view, std::string>> keys;
  for (const FigValue& item : *items) {
    const FigValue* id = first_entry(item, "id");
    if (id == nullptr) continue;
    auto text = guid_from_fields(*id);
    if (!text) continue;
    // An entry without a position gets an empty one and so sorts to the front.
    keys.emplace_back(fig_text(first_entry(item, "position")).value_or(std::string_view()), std::move(*text));
  }
  // Pairs compare by position bytes, then by id as text, so at equal positions "1:10" comes before
  // "1:2". The positions are views into the tree, which must stay unchanged until the sort is
  // done.
  std::stable_sort(keys.begin(), keys.end());
  std::vector<std::string> out;
  out.reserve(keys.size());
  for (auto& k : keys) out.push_back(std::move(k.second));
  return out;
}

}  // namespace sketvane::format
