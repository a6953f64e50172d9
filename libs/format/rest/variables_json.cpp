/*
 * Converts variables and their collections between REST-style JSON and the document model. On
 * import, collections are read first, because a variable is accepted only when its collection and
 * at least one of that collection's modes are known. Variables then wait in a pending list while
 * broken aliases are removed, missing modes filled and the stated order applied, and only then
 * join the document. The collection modes and variable types kept in the import context carry over
 * between calls, so later input can refer to earlier input. Export runs the other way and writes
 * an envelope that the import accepts.
 */
#include "format/rest/variables_json.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "base/utf8.hpp"
#include "format/rest/rest_context.hpp"

namespace sketvane::format {

namespace {

using base::json::Array;
using base::json::Member;
using base::json::Object;
using base::json::Value;
using doc::VariableType;
using doc::VariableValue;
using CollectionModes = std::map<std::string, std::vector<std::string>, std::less<>>;

// These limits, down to kOrderLimit, bound how many entries are examined, not how many are kept:
// an entry that gets skipped still uses up one place.
constexpr std::size_t kCollectionLimit = 10000;
constexpr std::size_t kModeLimit = 256;
constexpr std::size_t kVariableLimit = 100000;
constexpr std::size_t kValueLimit = 1000;
constexpr std::size_t kCodeSyntaxLimit = 16;
constexpr std::size_t kOrderLimit = 256;
constexpr std::size_t kTextLimit = 200;
constexpr std::size_t kDescriptionLimit = 10000;
// Removing one alias can empty a variable that others point to, so the check in clean_aliases is
// repeated, up to this many times.
constexpr std::size_t kAliasPasses = 8;
constexpr double kNumberLimit = 1e9;

constexpr std::string_view kNoModes = "variable collections without modes were skipped";
constexpr std::string_view kUnknownType = "variables of unknown types were skipped";
constexpr std::string_view kNoCollection = "variables whose collection isn't in the variables JSON were skipped";
constexpr std::string_view kBadValues = "variable values that don't match their type (or composed colours) were skipped";
constexpr std::string_view kNoValues = "variables without readable values were skipped";
constexpr std::string_view kBadAliases =
    "variable aliases to variables that aren't in the variables JSON (or of another type) were skipped";

// The limit counts characters, and the cut is made at the byte offset found for it. When no offset
// comes back the text is kept whole.
std::string first_chars(std::string_view text, std::size_t limit) {
  if (const std::optional<std::size_t> cut = base::utf8::char_to_byte(text, limit)) text = text.substr(0, *cut);
  return std::string(text);
}

// A missing key, a value that isn't a number and a number that isn't finite all give the same
// empty result, so callers need a single test.
std::optional<double> finite_number(const Value& object, std::string_view key) {
  const Value* v = object.find(key);
  if (!v || !v->is_number()) return std::nullopt;
  const std::optional<double> d = v->number_as_f64();
  if (!d || !std::isfinite(*d)) return std::nullopt;
  return d;
}

// The view points into the JSON value, so it must not outlive the object passed in.
std::optional<std::string_view> text_member(const Value& object, std::string_view key) {
  const Value* v = object.find(key);
  if (!v || !v->is_string()) return std::nullopt;
  return v->as_string();
}

// A name that is not blank, kept untrimmed and cut to the text limit.
std::optional<std::string> name_member(const Value& object, std::string_view key) {
  const std::optional<std::string_view> text = text_member(object, key);
  if (!text || base::utf8::trim_white_space(*text).empty()) return std::nullopt;
  return first_chars(*text, kTextLimit);
}

// An entry's "id" text (even empty), else its key, cut to the text limit.
std::string entry_id(const Member& entry) {
  const std::optional<std::string_view> id = text_member(entry.value, "id");
  // An "id" that is present but empty wins over the key. The result is then empty, and both import
  // loops skip such an entry.
  return first_chars(id ? *id : std::string_view(entry.key), kTextLimit);
}

// Red, green and blue are all required, while a missing or unusable alpha means opaque. For
// example r 1.2, g 0.5, b 0 without "a" gives 1, 0.5, 0 with alpha 1.
std::optional<doc::Color> rest_color(const Value& value) {
  const std::optional<double> r = finite_number(value, "r");
  const std::optional<double> g = finite_number(value, "g");
  const std::optional<double> b = finite_number(value, "b");
  if (!r || !g || !b) return std::nullopt;
  const auto unit = [](double d) { return static_cast<float>(std::clamp(d, 0.0, 1.0)); };
  const std::optional<double> a = finite_number(value, "a");
  return doc::Color::clamped(unit(*r), unit(*g), unit(*b), a ? unit(*a) : 1.0f);
}


// Must stay the inverse of rest_variable_type, or an exported variable would come back with
// another type or be skipped as unknown.
std::string_view type_name(VariableType type) {
  switch (type) {
    case VariableType::Color: return "COLOR";
    case VariableType::Number: return "FLOAT";
    case VariableType::String: return "STRING";
    case VariableType::Boolean: return "BOOLEAN";
  }
  return "COLOR";
}

// The scopes each type supports. filter_variable_scopes drops names outside the type's table and
// treats a complete set as no restriction, so adding a name here also changes what counts as
// complete.
constexpr std::string_view kColorScopes[] = {"FRAME_FILL", "SHAPE_FILL", "TEXT_FILL", "STROKE_COLOR", "EFFECT_COLOR"};
constexpr std::string_view kNumberScopes[] = {"CORNER_RADIUS",     "WIDTH_HEIGHT",     "GAP",          "OPACITY",
                                              "STROKE_FLOAT",      "EFFECT_FLOAT",     "FONT_WEIGHT",  "FONT_SIZE",
                                              "LINE_HEIGHT",       "LETTER_SPACING",   "PARAGRAPH_SPACING",
                                              "PARAGRAPH_INDENT",  "TEXT_CONTENT"};
constexpr std::string_view kStringScopes[] = {"TEXT_CONTENT", "FONT_FAMILY", "FONT_STYLE"};

// The spans refer to constants with static lifetime, so callers may hold on to them. Booleans have
// no scopes of their own and give an empty span.
std::span<const std::string_view> type_scopes(VariableType type) {
  switch (type) {
    case VariableType::Color: return kColorScopes;
    case VariableType::Number: return kNumberScopes;
    case VariableType::String: return kStringScopes;
    case VariableType::Boolean: return {};
  }
  return {};
}

// Positions from an order array: text elements numbered in order, the last
// place of a repeated id kept. A repeated id leaves a gap, so the numbers can
// run past the count of ids listed; an id not listed sorts after them all.
std::unordered_map<std::string, std::size_t> order_positions(const Value& source, std::string_view key) {
  std::unordered_map<std::string, std::size_t> out;
  const Value* list = source.find(key);
  if (!list || !list->is_array()) return out;
  std::size_t number = 0;
  const base::json::ArrayView elements = list->as_array();
  for (std::size_t i = 0; i < elements.size() && i < kOrderLimit; ++i) {
    if (!elements[i].is_string()) continue;
    // The number advances even when the id is already present. For example a, b, a, c gives b 1, a
    // 2 and c 3.
    out.insert_or_assign(std::string(elements[i].as_string()), number++);
  }
  return out;
}

template <class T, class IdOf>
void sort_by_positions(std::vector<T>& items, const std::unordered_map<std::string, std::size_t>& positions,
                       IdOf id_of) {
  // Without a usable order array the items stay as they are.
  if (positions.empty()) return;
  const auto place = [&](const T& item) {
    const auto it = positions.find(id_of(item));
    // Ids that aren't listed share the largest possible place, and because the sort is stable they
    // keep their relative order at the end.
    return it == positions.end() ? std::numeric_limits<std::size_t>::max() : it->second;
  };
  std::ranges::stable_sort(items, [&](const T& a, const T& b) { return place(a) < place(b); });
}

// The collections of the source, with their mode ids in order.
void read_collections(const Value& source, doc::Variables& out, CollectionModes& modes_of,
                      ImportWarnings& warnings) {
  const Value* collections = source.find("variableCollections");
  if (!collections || !collections->is_object()) return;
  std::size_t seen = 0;
  for (const Member& entry : collections->as_object()) {
    if (seen++ >= kCollectionLimit) break;
    const std::string id = entry_id(entry);
    // The first entry with an id wins, also across calls that share the mode map. A collection
    // skipped for having no modes never enters the map, so a later entry with the same id can
    // still be taken.
    if (id.empty() || modes_of.contains(id)) continue;
    doc::Collection collection;
    collection.id = id;
    if (const Value* modes = entry.value.find("modes"); modes && modes->is_array()) {
      const base::json::ArrayView list = modes->as_array();
      for (std::size_t i = 0; i < list.size() && i < kModeLimit; ++i) {
        const std::optional<std::string_view> mode_id = text_member(list[i], "modeId");
        if (!mode_id || mode_id->empty()) continue;
        std::string cut = first_chars(*mode_id, kTextLimit);
        // Compared after the cut, so two long ids that differ only beyond the text limit count as
        // one mode and the first is kept.
        if (std::ranges::any_of(collection.modes, [&](const doc::Mode& m) { return m.id == cut; })) continue;
        // The number in the fallback name counts the modes accepted so far: an unnamed mode after
        // one accepted mode becomes "Mode 2", however many elements were skipped before it.
        std::string name =
            name_member(list[i], "name").value_or(fmt::format("Mode {}", collection.modes.size() + 1));
        collection.modes.push_back({std::move(cut), std::move(name)});
      }
    }
    if (collection.modes.empty()) {
      warnings.bump(kNoModes);
      continue;
    }
    if (const std::optional<std::string_view> default_mode = text_member(entry.value, "defaultModeId")) {
      // Moves the default mode to the front and keeps the others in order: a, b, c with default c
      // becomes c, a, b. The front place is the only record of the default; fill_missing_modes and
      // the export both rely on it. An id that isn't found leaves the order alone.
      const auto it = std::ranges::find_if(collection.modes, [&](const doc::Mode& m) { return m.id == *default_mode; });
      if (it != collection.modes.end()) std::rotate(collection.modes.begin(), it, it + 1);
    }
    collection.name = name_member(entry.value, "name").value_or("Collection");
    // Filled after the rotation, so that the ids here have the same order as the collection's
    // modes, and before the collection is moved away below.
    std::vector<std::string>& ids = modes_of[id];
    for (const doc::Mode& m : collection.modes) ids.push_back(m.id);
    out.collections.mut().push_back(std::move(collection));
  }
}

// Relies on read_collections having filled the mode map. An unknown type, an unknown collection or
// the lack of a readable value rejects the variable with a warning; unusable optional members are
// left out or replaced by a default.
std::optional<doc::Variable> read_variable(const Member& entry, const CollectionModes& modes_of,
                                           ImportWarnings& warnings) {
  doc::Variable variable;
  variable.id = entry_id(entry);
  const Value& v = entry.value;
  const std::optional<std::string_view> type_text = text_member(v, "resolvedType");
  const std::optional<VariableType> type = type_text ? rest_variable_type(*type_text) : std::nullopt;
  if (!type) {
    warnings.bump(kUnknownType);
    return std::nullopt;
  }
  variable.resolved_type = *type;
  const std::optional<std::string_view> collection = text_member(v, "variableCollectionId");
  const auto modes = collection ? modes_of.find(*collection) : modes_of.end();
  if (modes == modes_of.end()) {
    warnings.bump(kNoCollection);
    return std::nullopt;
  }
  variable.collection = modes->first;
  // Collected over the loop so that a variable with several bad values is noted once.
  bool dropped = false;
  if (const Value* values = v.find("valuesByMode"); values && values->is_object()) {
    std::size_t examined = 0;
    for (const Member& value : values->as_object()) {
      if (examined++ >= kValueLimit) break;
      // Values for modes the collection doesn't have are passed over without a warning, since they
      // don't set the dropped flag.
      if (std::ranges::find(modes->second, std::string_view(value.key)) == modes->second.end()) continue;
      if (std::optional<VariableValue> read = rest_variable_value(*type, value.value)) {
        variable.values.insert_or_assign(std::string(value.key), std::move(*read));
      } else {
        dropped = true;
      }
    }
  }
  if (dropped) warnings.bump(kBadValues);
  if (variable.values.empty()) {
    warnings.bump(kNoValues);
    return std::nullopt;
  }
  // With no scopes array the member keeps its initial state. The filter may also return nothing,
  // which stands for no restriction and differs from an empty list.
  if (const Value* scopes = v.find("scopes"); scopes && scopes->is_array())
    variable.scopes = filter_variable_scopes(*type, scopes->as_array());
  variable.name = name_member(v, "name").value_or("Variable");
  if (const std::optional<std::string_view> description = text_member(v, "description"))
    variable.description = first_chars(*description, kDescriptionLimit);
  if (const Value* hidden = v.find("hiddenFromPublishing"); hidden && hidden->is_bool())
    variable.hidden_from_publishing = hidden->as_bool();
  if (const Value* code = v.find("codeSyntax"); code && code->is_object()) {
    std::size_t examined = 0;
    for (const Member& platform : code->as_object()) {
      if (examined++ >= kCodeSyntaxLimit) break;
      const std::string_view key = platform.key;
      // The comparison is case-sensitive, so "IOS" or "web" is ignored.
      if (key != "WEB" && key != "ANDROID" && key != "iOS") continue;
      if (!platform.value.is_string() || base::utf8::trim_white_space(platform.value.as_string()).empty()) continue;
      variable.code_syntax.insert_or_assign(std::string(key), first_chars(platform.value.as_string(), kTextLimit));
    }
  }
  return variable;
}

// Removes aliases to variables that are not there or of another type, and
// the variables that are left with no value, until none is left over.
void clean_aliases(std::vector<doc::Variable>& pending,
                   const std::map<std::string, VariableType, std::less<>>& earlier, ImportWarnings& warnings) {
  bool removed_any = false;
  for (std::size_t pass = 0; pass < kAliasPasses; ++pass) {
    // Rebuilt on every pass. The keys are views into the ids of pending variables, which move or
    // vanish when entries are erased below, and a variable removed in one pass must no longer
    // count as a target in the next.
    std::unordered_map<std::string_view, VariableType> known;
    for (const auto& [id, type] : earlier) known.emplace(id, type);
    for (const doc::Variable& v : pending) known.emplace(v.id, v.resolved_type);
    bool bad = false;
    // Removals are gathered first, because erasing from the values while they are being iterated
    // would invalidate the loop.
    std::vector<std::pair<std::size_t, std::string>> removals;
    for (std::size_t i = 0; i < pending.size(); ++i) {
      for (const auto& [mode, value] : pending[i].values) {
        const auto* alias = std::get_if<VariableValue::Alias>(&value.value);
        if (!alias) continue;
        const auto target = known.find(alias->id);
        // The target must have the same type as the variable holding the alias, so a number that
        // points to a colour loses that value.
        if (target != known.end() && target->second == pending[i].resolved_type) continue;
        bad = true;
        removals.emplace_back(i, mode);
      }
    }
    if (!bad) break;
    removed_any = true;
    // The stored indices refer to the list as it was scanned, so the values have to be erased
    // before any variable is. If A points to B and B only to a missing id, this pass removes B and
    // the next one finds A's alias broken.
    for (const auto& [i, mode] : removals) pending[i].values.erase(mode);
    std::erase_if(pending, [](const doc::Variable& v) { return v.values.empty(); });
  }
  // Noted once per call, however many aliases were removed.
  if (removed_any) warnings.bump(kBadAliases);
}

// Gives each pending variable a value for every mode of its collection. Runs after clean_aliases,
// so modes emptied there are filled too and no alias removed there is copied into other modes.
void fill_missing_modes(std::vector<doc::Variable>& pending,
                        const CollectionModes& modes_of) {
  for (doc::Variable& v : pending) {
    // The lookup throws for an unknown collection; read_variable has already made sure that the
    // collection is in the map.
    const std::vector<std::string>& modes = modes_of.at(v.collection);
    if (v.values.empty() || modes.empty()) continue;
    const auto first = v.values.find(modes.front());
    // The default mode's value is preferred, else the first one stored. With modes m1, m2, m3 and
    // only m2 set to 5, both m1 and m3 become 5. The value is copied because the container grows
    // in the loop below.
    const VariableValue fill = first != v.values.end() ? first->second : v.values.begin()->second;
    for (const std::string& mode : modes)
      if (!v.values.contains(mode)) v.values.emplace(mode, fill);
  }
}

Value color_value(const doc::Color& c) {
  return Value(Object{{"a", Value::f64_or_null(static_cast<double>(c.a))},
                      {"b", Value::f64_or_null(static_cast<double>(c.b))},
                      {"g", Value::f64_or_null(static_cast<double>(c.g))},
                      {"r", Value::f64_or_null(static_cast<double>(c.r))}});
}

// The plain value's JSON; none for an alias.
std::optional<Value> plain_value(const VariableValue& value) {
  return std::visit(
      [](const auto& v) -> std::optional<Value> {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, VariableValue::Color>) return color_value(v.value);
        if constexpr (std::is_same_v<T, VariableValue::Number>) return Value::f64_or_null(v.value);
        if constexpr (std::is_same_v<T, VariableValue::String>) return Value(v.value);
        if constexpr (std::is_same_v<T, VariableValue::Boolean>) return Value(v.value);
        // Reached only for an alias; the caller decides whether to resolve it first.
        return std::nullopt;
      },
      value.value);
}

}  // namespace

// Matches the exact upper-case names. An empty result makes read_variable skip the variable with a
// warning.
std::optional<VariableType> rest_variable_type(std::string_view name) {
  if (name == "COLOR") return VariableType::Color;
  if (name == "FLOAT") return VariableType::Number;
  if (name == "STRING") return VariableType::String;
  if (name == "BOOLEAN") return VariableType::Boolean;
  return std::nullopt;
}

std::optional<std::string> rest_alias_id(const Value& value) {
  // A missing "type" compares unequal as well, so plain values, including colour objects without
  // that member, fall through to the typed reading.
  if (text_member(value, "type") != std::optional<std::string_view>("VARIABLE_ALIAS")) return std::nullopt;
  const std::optional<std::string_view> id = text_member(value, "id");
  if (!id || id->empty()) return std::nullopt;
  // Cut to the same limit as entry_id, so that a long alias id still matches the variable it
  // names.
  return first_chars(*id, kTextLimit);
}

std::optional<VariableValue> rest_variable_value(VariableType type, const Value& value) {
  // Tried before the type is looked at, since a variable of any type may hold an alias. Whether
  // the target exists and has the right type can't be known yet; clean_aliases checks that once
  // all variables are read.
  if (std::optional<std::string> id = rest_alias_id(value)) return VariableValue{VariableValue::Alias{std::move(*id)}};
  switch (type) {
    case VariableType::Color:
      if (const std::optional<doc::Color> c = rest_color(value)) return VariableValue{VariableValue::Color{*c}};
      return std::nullopt;
    case VariableType::Number: {
      const std::optional<double> d = value.is_number() ? value.number_as_f64() : std::nullopt;
      if (!d || !std::isfinite(*d)) return std::nullopt;
      // A finite number out of range is brought to the nearest limit instead of being rejected:
      // 5e12 becomes 1e9.
      return VariableValue{VariableValue::Number{std::clamp(*d, -kNumberLimit, kNumberLimit)}};
    }
    case VariableType::String:
      if (!value.is_string()) return std::nullopt;
      // String values use the longer description limit, not the one for names and ids.
      return VariableValue{VariableValue::String{first_chars(value.as_string(), kDescriptionLimit)}};
    case VariableType::Boolean:
      if (!value.is_bool()) return std::nullopt;
      return VariableValue{VariableValue::Boolean{value.as_bool()}};
  }
  return std::nullopt;
}

// No result means unrestricted, while an empty list means that no given scope fits the type. For a
// colour, "ALL_FILLS" with "GAP" gives just "ALL_FILLS"; for a string, all three supported scopes
// give no result.
std::optional<std::vector<std::string>> filter_variable_scopes(VariableType type, std::span<const Value> elements) {
  const std::span<const std::string_view> supported = type_scopes(type);
  std::vector<std::string> passed;
  for (const Value& element : elements) {
    if (!element.is_string()) continue;
    const std::string_view scope = element.as_string();
    const bool fits = scope == "ALL_SCOPES" || (scope == "ALL_FILLS" && type == VariableType::Color) ||
                      std::ranges::find(supported, scope) != supported.end();
    // Repeats are dropped, and the rest keep the order in which they first appear.
    if (fits && std::ranges::find(passed, scope) == passed.end()) passed.emplace_back(scope);
  }
  if (std::ranges::find(passed, std::string_view("ALL_SCOPES")) != passed.end()) return std::nullopt;
  // The check for an empty table is needed because all_of is true on an empty range; without it
  // every boolean variable would count as unrestricted.
  const bool all = !supported.empty() && std::ranges::all_of(supported, [&](std::string_view s) {
    return std::ranges::find(passed, s) != passed.end();
  });
  if (all) return std::nullopt;
  return passed;
}

// The order of the steps matters: collections before variables, alias removal before mode filling,
// and registration of types only for variables that survived. It may be called again with the same
// context to add further sources.
void map_rest_variables(RestImportContext& state, const Value& source) {
  doc::Variables& into = state.document.variables;
  read_collections(source, into, state.collection_modes, state.warnings);

  std::vector<doc::Variable> pending;
  std::set<std::string, std::less<>> accepted;
  if (const Value* variables = source.find("variables"); variables && variables->is_object()) {
    std::size_t seen = 0;
    for (const Member& entry : variables->as_object()) {
      if (seen++ >= kVariableLimit) break;
      const std::string id = entry_id(entry);
      // Skips ids taken in earlier calls. Repeats within this call aren't in that map yet and are
      // caught by the accepted set below.
      if (id.empty() || state.variable_types.contains(id)) continue;
      // A second entry with the id of one taken in this call is read, and
      // noted, like any other before it is dropped.
      std::optional<doc::Variable> variable = read_variable(entry, state.collection_modes, state.warnings);
      // An id enters the set only once a variable was read successfully, so a rejected entry
      // doesn't block a later usable one with the same id.
      if (!variable || !accepted.insert(variable->id).second) continue;
      pending.push_back(std::move(*variable));
    }
  }
  // Done after the whole list is read, because an alias may point to a variable further down.
  // Types from earlier calls count as targets too.
  clean_aliases(pending, state.variable_types, state.warnings);
  fill_missing_modes(pending, state.collection_modes);
  // Has to follow clean_aliases: registering sooner would make removed variables look like valid
  // alias targets.
  for (const doc::Variable& v : pending) state.variable_types.emplace(v.id, v.resolved_type);
  // Only this call's variables are sorted; those from earlier calls keep their places in front of
  // them.
  sort_by_positions(pending, order_positions(source, "variableOrder"),
                    [](const doc::Variable& v) -> const std::string& { return v.id; });
  // Unlike the variables, this sorts the document's whole collection list, including collections
  // that were there before this call.
  sort_by_positions(into.collections.mut(), order_positions(source, "collectionOrder"),
                    [](const doc::Collection& c) -> const std::string& { return c.id; });
  for (doc::Variable& v : pending) into.variables.push_back(std::move(v));
}

// Accepts the data either inside "meta" or at the top level, preferring "meta" when its
// "variableCollections" is an object. With neither there is no result, whereas an empty
// collections object still gives one, just without content.
std::optional<ImportedVariables> import_rest_meta_variables(const Value& value) {
  const Value* source = nullptr;
  if (const Value* meta = value.find("meta")) {
    const Value* collections = meta->find("variableCollections");
    if (collections && collections->is_object()) source = meta;
  }
  if (!source) {
    const Value* collections = value.find("variableCollections");
    if (collections && collections->is_object()) source = &value;
  }
  if (!source) return std::nullopt;

  // A state of its own, dropped with everything but what it read.
  RestImportContext state;
  state.document = doc::Document{std::string("Variables")};
  map_rest_variables(state, *source);
  return ImportedVariables{.variables = std::move(state.document.variables), .warnings = state.warnings.texts()};
}

// Keeps the order of the modes, so the default stays first.
Array rest_modes_json(std::span<const doc::Mode> modes) {
  Array out;
  out.reserve(modes.size());
  for (const doc::Mode& m : modes) out.push_back(Value(Object{{"modeId", m.id}, {"name", m.name}}));
  return out;
}

// Writes the chosen collections and the variables in them. The sets and lists here hold views and
// pointers into the arguments, which must stay unchanged until the result is built.
Value export_rest_variables(const doc::Variables& variables, std::span<const doc::Collection* const> chosen) {
  std::set<std::string_view> chosen_ids;
  for (const doc::Collection* c : chosen) chosen_ids.insert(c->id);
  std::vector<const doc::Variable*> exported;
  // Completed before any value is written, since an alias may point to a variable that comes later
  // in the document.
  std::set<std::string_view> exported_ids;
  for (const doc::Variable& v : variables.variables) {
    if (!chosen_ids.contains(v.collection)) continue;
    exported.push_back(&v);
    exported_ids.insert(v.id);
  }

  std::vector<Member> collections;
  for (const doc::Collection* c : chosen) {
    Array ids;
    // Lists the ids in document order, whatever order the collections were chosen in.
    for (const doc::Variable* v : exported)
      if (v->collection == c->id) ids.push_back(Value(v->id));
    collections.push_back({base::json::Key(c->id),
                           Value(Object{{"defaultModeId", c->modes.empty() ? Value() : Value(c->modes.front().id)},
                                        {"hiddenFromPublishing", false},
                                        {"id", c->id},
                                        {"key", c->id},
                                        {"modes", Value(rest_modes_json(c->modes))},
                                        {"name", c->name},
                                        {"remote", false},
                                        {"variableIds", Value(std::move(ids))}})});
  }

  std::vector<Member> list;
  for (const doc::Variable* v : exported) {
    std::vector<Member> values;
    for (const auto& [mode, value] : v->values) {
      std::optional<Value> written;
      if (const auto* alias = std::get_if<VariableValue::Alias>(&value.value)) {
        // An alias is kept only when its target is exported as well, otherwise the output would
        // point to an id it doesn't contain. If the target lies in a collection that wasn't
        // chosen, the value it resolves to is written in its place.
        if (exported_ids.contains(alias->id)) {
          written = Value(Object{{"id", alias->id}, {"type", "VARIABLE_ALIAS"}});
        } else if (const std::optional<VariableValue> resolved = doc::find_variable(variables, alias->id, {})) {
          written = plain_value(*resolved);
        }
      } else {
        written = plain_value(value);
      }
      // An alias that can't be resolved to a plain value leaves its mode out of the output.
      if (written) values.push_back({base::json::Key(mode), std::move(*written)});
    }
    Array scopes;
    // Unrestricted scopes are written as "ALL_SCOPES", which filter_variable_scopes turns back
    // into no restriction. An empty list stays an empty array, so the two cases remain distinct.
    if (v->scopes) {
      for (const std::string& s : *v->scopes) scopes.push_back(Value(s));
    } else {
      scopes.push_back(Value("ALL_SCOPES"));
    }
    Object code_syntax;
    for (const auto& [platform, name] : v->code_syntax) code_syntax.insert(base::json::Key(platform), Value(name));
    list.push_back({base::json::Key(v->id),
                    Value(Object{{"codeSyntax", Value(std::move(code_syntax))},
                                 {"description", v->description},
                                 {"hiddenFromPublishing", v->hidden_from_publishing},
                                 {"id", v->id},
                                 {"key", v->id},
                                 {"name", v->name},
                                 {"remote", false},
                                 {"resolvedType", type_name(v->resolved_type)},
                                 {"scopes", Value(std::move(scopes))},
                                 {"valuesByMode", Value(Object::from_members(std::move(values)))},
                                 {"variableCollectionId", v->collection}})});
  }
  // The collections and variables go under "meta", the place import_rest_meta_variables looks
  // first.
  return Value(Object{{"error", false},
                      {"meta", Value(Object{{"variableCollections", Value(Object::from_members(std::move(collections)))},
                                            {"variables", Value(Object::from_members(std::move(list)))}})},
                      {"status", 200}});
}

}  // namespace sketvane::format
