/*
 * Builds JSON from decoded .fig records in three separate jobs: the document-wide table of
 * collections and variables, one typed data value, and the bindings of one layer. The table is
 * built collections first, because their ids decide which variables are kept. Input that is absent
 * or of the wrong kind shows up as a null pointer or an empty optional, and the item is then
 * dropped or given a default name. Only the binding job changes the context, by adding warnings,
 * and it writes its results straight into the layer object of the caller.
 */
#include "format/fig/map/fig_variables.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "format/fig/map/fig_rest_readers.hpp"

namespace sketvane::format {

namespace json = base::json;

namespace {

// The live records of one type sorted by position text, then id text.
std::vector<FigLiveRecord> sorted_records(const FigContext& context, std::string_view type,
                                          std::string_view position_field) {
  std::vector<FigLiveRecord> records = fig_live_records(context.nodes, type, position_field);
  // Positions compare as text, not as numbers. Equal positions fall back to the id, also as text,
  // so "1:12" comes before "1:2".
  std::stable_sort(records.begin(), records.end(), [](const FigLiveRecord& a, const FigLiveRecord& b) {
    if (a.position != b.position) return a.position < b.position;
    return a.id < b.id;
  });
  return records;
}

// Takes whichever field is present, in the order color, bool, number, text, and never looks at the
// declared data type. A FLOAT entry that holds only a colorValue therefore gives a color object. A
// present colorValue ends the search, while a boolValue of another kind or a number that is not
// finite lets the next field be tried. None when the value is missing, not an object or empty.
std::optional<json::Value> literal_value(const FigValue* value) {
  if (value == nullptr || value->as_object() == nullptr || value->as_object()->empty()) return std::nullopt;
  if (const FigValue* color = first_entry(*value, "colorValue")) return color_from_fields(*color);
  if (const FigValue* b = first_entry(*value, "boolValue"))
    if (const bool* flag = std::get_if<bool>(&b->kind)) return json::Value(*flag);
  if (auto n = fig_finite_number(first_entry(*value, "floatValue"))) return fig_json_number(*n);
  if (auto t = fig_text(first_entry(*value, "textValue"))) return json::Value(*t);
  return std::nullopt;
}

// Gives the value of one mode. An ALIAS with a readable id becomes an alias object; without one,
// control falls through to the literal fields, so an alias entry that also carries the text "lit"
// gives "lit".
std::optional<json::Value> mode_value(const FigValue& entry) {
  const FigValue* data = first_entry(entry, "variableData");
  if (data == nullptr || data->as_object() == nullptr) return std::nullopt;
  const FigValue* value = first_entry(*data, "value");
  if (auto type = fig_text(first_entry(*data, "dataType")); type && *type == "ALIAS")
    if (const FigValue* alias = first_entry(value, "alias"))
      if (auto id = nested_guid_from_fields(*alias)) return alias_object(*id);
  return literal_value(value);
}

// A mode without a readable id is refused by map_fig_mode and does not appear in the list. A
// collection left with no modes is still written, with an empty list and a null default.
json::Value collection_of(const FigLiveRecord& record) {
  std::vector<std::pair<std::string_view, json::Value>> modes;
  if (const FigValue* list = first_entry(*record.record, "variableSetModes"))
    if (const FigArray* items = list->as_array())
      for (const FigValue& item : *items)
        if (auto mode = map_fig_mode(item)) modes.push_back(std::move(*mode));
  // Only the positions are compared, so the stable sort keeps modes at equal positions in file
  // order. A mode without a position has the empty text and sorts first.
  std::stable_sort(modes.begin(), modes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  json::Array list;
  for (auto& [position, mode] : modes) list.push_back(std::move(mode));
  // The default is the first mode by position, not the first in the file. It has to be copied out
  // before the list is moved into the object below. The lookup is not checked for null because
  // map_fig_mode writes a "modeId" into each mode it returns.
  json::Value default_mode = list.empty() ? json::Value() : *list.front().find("modeId");
  return json::Value(json::Object{
      {"defaultModeId", std::move(default_mode)},
      {"id", json::Value(record.id)},
      {"modes", json::Value(std::move(list))},
      {"name", json::Value(fig_text(first_entry(*record.record, "name")).value_or(std::string_view("Collection")))}});
}

// None drops the variable. That happens when its set cannot be read or is not among the
// collections already mapped, and when its resolved type is not one of the four names.
std::optional<json::Value> variable_of(const FigLiveRecord& record, const std::set<std::string_view, std::less<>>& collections) {
  const FigValue& node = *record.record;
  const FigValue* set = first_entry(node, "variableSetID");
  auto collection = set ? nested_guid_from_fields(*set) : std::nullopt;
  if (!collection || !collections.contains(*collection)) return std::nullopt;
  auto type = fig_text(first_entry(node, "variableResolvedType"));
  if (!type || (*type != "BOOLEAN" && *type != "FLOAT" && *type != "COLOR" && *type != "STRING")) return std::nullopt;
  // The tables here are gathered as members and made into objects once
  // (a later member of one key wins): a file may list a million of them, in
  // any order, and an object kept sorted moved most of them at each one.
  std::vector<json::Member> values;
  const FigValue* entries = first_entry(first_entry(node, "variableDataValues"), "entries");
  if (const FigArray* items = entries ? entries->as_array() : nullptr) {
    for (const FigValue& entry : *items) {
      const FigValue* mode = first_entry(entry, "modeID");
      auto mode_id = mode ? guid_from_fields(*mode) : std::nullopt;
      // An unreadable entry costs only itself, and the variable is kept even when no entry is
      // left. The mode id is not compared with the modes of the collection, so a value for a mode
      // the collection does not list is still written.
      if (!mode_id) continue;
      if (auto value = mode_value(entry)) values.push_back(json::Member{json::Key(*mode_id), std::move(*value)});
    }
  }
  json::Object out{
      {"description", json::Value(fig_text(first_entry(node, "description")).value_or(std::string_view()))},
      {"id", json::Value(record.id)},
      {"name", json::Value(fig_text(first_entry(node, "name")).value_or(std::string_view("Variable")))},
      {"resolvedType", json::Value(*type)},
      {"valuesByMode", json::Value(json::Object::from_members(std::move(values)))},
      {"variableCollectionId", json::Value(*collection)}};
  // "scopes" is written only when the record has the field; a field without a readable name still
  // gives an empty array.
  if (const FigValue* scopes = first_entry(node, "variableScopes")) out.insert("scopes", map_fig_scopes(*scopes));
  return json::Value(std::move(out));
}

// Where a bound property goes.
enum class BindingPlace { Layer, Size, Text, AllCorners };

// One row of the binding table: the field name used in the file, the key to write, and the object
// that key belongs in. The key is unused for AllCorners, which writes four fixed keys.
struct Binding {
  std::string_view field;
  std::string_view key;
  BindingPlace place = BindingPlace::Layer;
};

// The row count is part of the type and must grow with the table. A count larger than the rows
// given would leave rows with an empty field name, and these would match a binding that has no
// name at all.
constexpr std::array<Binding, 32> kBindings{{
    {"VISIBLE", "visible"},
    {"OPACITY", "opacity"},
    {"TEXT_DATA", "characters"},
    {"WIDTH", "x", BindingPlace::Size},
    {"HEIGHT", "y", BindingPlace::Size},
    {"MIN_WIDTH", "minWidth"},
    {"MAX_WIDTH", "maxWidth"},
    {"MIN_HEIGHT", "minHeight"},
    {"MAX_HEIGHT", "maxHeight"},
    {"STROKE_WEIGHT", "strokeWeight"},
    {"BORDER_TOP_WEIGHT", "strokeTopWeight"},
    {"BORDER_RIGHT_WEIGHT", "strokeRightWeight"},
    {"BORDER_BOTTOM_WEIGHT", "strokeBottomWeight"},
    {"BORDER_LEFT_WEIGHT", "strokeLeftWeight"},
    {"STACK_SPACING", "itemSpacing"},
    {"STACK_COUNTER_SPACING", "counterAxisSpacing"},
    {"STACK_PADDING_TOP", "paddingTop"},
    {"STACK_PADDING_RIGHT", "paddingRight"},
    {"STACK_PADDING_BOTTOM", "paddingBottom"},
    {"STACK_PADDING_LEFT", "paddingLeft"},
    {"CORNER_RADIUS", "", BindingPlace::AllCorners},
    {"RECTANGLE_TOP_LEFT_CORNER_RADIUS", "topLeftRadius"},
    {"RECTANGLE_TOP_RIGHT_CORNER_RADIUS", "topRightRadius"},
    {"RECTANGLE_BOTTOM_LEFT_CORNER_RADIUS", "bottomLeftRadius"},
    {"RECTANGLE_BOTTOM_RIGHT_CORNER_RADIUS", "bottomRightRadius"},
    {"FONT_FAMILY", "fontFamily", BindingPlace::Text},
    {"FONT_STYLE", "fontStyle", BindingPlace::Text},
    {"FONT_SIZE", "fontSize", BindingPlace::Text},
    {"LINE_HEIGHT", "lineHeight", BindingPlace::Text},
    {"LETTER_SPACING", "letterSpacing", BindingPlace::Text},
    {"PARAGRAPH_SPACING", "paragraphSpacing", BindingPlace::Text},
    {"PARAGRAPH_INDENT", "paragraphIndent", BindingPlace::Text},
}};

// Null means the property has no known place, and the caller then warns. The results point to
// static storage, so they may be kept.
const Binding* binding_of(std::string_view field) {
  for (const Binding& b : kBindings)
    if (b.field == field) return &b;
  // Any further side weight binds the left side, as the last of the four.
  static constexpr Binding kOtherBorder{"", "strokeLeftWeight"};
  // Reached only when no row matched, so the four named sides keep their own keys, while
  // BORDER_FUTURE_WEIGHT, say, goes to "strokeLeftWeight".
  return field.starts_with("BORDER_") ? &kOtherBorder : nullptr;
}

// The elements of the "entries" list of the innermost object's `name`.
const FigArray* stack_entries(FigStack stack, std::string_view name) {
  const FigValue* map = stack_entry(stack, name);
  // A holder that is present but has no entries gives null and ends the search. The list of an
  // outer object is not tried in its place.
  if (map == nullptr || map->as_object() == nullptr || map->as_object()->empty()) return nullptr;
  const FigValue* entries = first_entry(*map, "entries");
  return entries ? entries->as_array() : nullptr;
}


}  // namespace

// The position is returned beside the JSON because collection_of needs it for sorting but does not
// write it out. It is a view, so the text behind it must outlive the pair.
std::optional<std::pair<std::string_view, json::Value>> map_fig_mode(const FigValue& mode) {
  if (mode.as_object() == nullptr) return std::nullopt;
  const FigValue* id = first_entry(mode, "id");
  auto text = id ? guid_from_fields(*id) : std::nullopt;
  if (!text) return std::nullopt;
  return std::pair{fig_text(first_entry(mode, "sortPosition")).value_or(std::string_view()),
                   json::Value(json::Object{
                       {"modeId", json::Value(*text)},
                       {"name", json::Value(fig_text(first_entry(mode, "name")).value_or(std::string_view("Mode")))}})};
}

// A value that is not a list gives an empty array. The list ALL_FILLS, STROKE, 1 gives "ALL_FILLS"
// and "STROKE_COLOR", as the number is not a text.
json::Value map_fig_scopes(const FigValue& list) {
  json::Array out;
  if (const FigArray* items = list.as_array())
    for (const FigValue& item : *items)
      if (auto name = fig_text(&item)) out.push_back(json::Value(*name == "STROKE" ? std::string_view("STROKE_COLOR") : *name));
  return json::Value(std::move(out));
}

std::optional<json::Value> map_fig_variables(const FigContext& context) {
  std::vector<json::Member> collections;
  std::set<std::string_view, std::less<>> collection_ids;
  // The sorted order needs an array of its own, since the object made from the members lists its
  // keys by id and not by position.
  json::Array collection_order;
  for (const FigLiveRecord& record : sorted_records(context, "VARIABLE_SET", "parentIndex")) {
    collection_order.push_back(json::Value(record.id));
    collections.push_back(json::Member{json::Key(record.id), collection_of(record)});
    collection_ids.insert(record.id);
  }
  // Without collections there is nothing to return even if variables exist, since variable_of
  // would refuse each of them for want of its set.
  if (collections.empty()) return std::nullopt;
  std::vector<json::Member> variables;
  json::Array variable_order;
  for (const FigLiveRecord& record : sorted_records(context, "VARIABLE", "sortPosition")) {
    auto variable = variable_of(record, collection_ids);
    // A refused variable is kept out of both the order and the table, so each id in
    // "variableOrder" has an entry in "variables".
    if (!variable) continue;
    variable_order.push_back(json::Value(record.id));
    variables.push_back(json::Member{json::Key(record.id), std::move(*variable)});
  }
  return json::Value(
      json::Object{{"collectionOrder", json::Value(std::move(collection_order))},
                   {"variableCollections", json::Value(json::Object::from_members(std::move(collections)))},
                   {"variableOrder", json::Value(std::move(variable_order))},
                   {"variables", json::Value(json::Object::from_members(std::move(variables)))}});
}

// Stricter than mode_value: only the field that fits the declared type is read. A FLOAT with just
// a textValue gives none, and an ALIAS without a readable id does not fall back to a literal. The
// depth is that of this value, 0 for the outermost, and grows by one with each enclosing
// expression.
std::optional<json::Value> map_fig_variable_data(const FigValue& message, std::uint32_t depth) {
  const FigObject* fields = message.as_object();
  if (fields == nullptr || fields->empty()) return std::nullopt;
  const FigValue* value = first_entry(message, "value");
  auto type = fig_text(first_entry(message, "dataType"));
  if (value == nullptr || !type) return std::nullopt;
  std::optional<json::Value> converted;
  if (*type == "ALIAS") {
    if (const FigValue* alias = value->as_object() ? first_entry(*value, "alias") : nullptr)
      if (auto id = nested_guid_from_fields(*alias)) converted = alias_object(*id);
  } else if (*type == "FLOAT") {
    if (auto n = fig_finite_number(first_entry(*value, "floatValue"))) converted = fig_json_number(*n);
  } else if (*type == "COLOR") {
    if (const FigValue* c = first_entry(*value, "colorValue")) converted = color_from_fields(*c);
  } else if (*type == "BOOLEAN") {
    if (const FigValue* b = first_entry(*value, "boolValue"))
      if (const bool* flag = std::get_if<bool>(&b->kind)) converted = json::Value(*flag);
  } else if (*type == "STRING") {
    if (auto t = fig_text(first_entry(*value, "textValue"))) converted = json::Value(*t);
  } else if (*type == "EXPRESSION") {
    // Only expressions are checked, so a literal or alias that is an argument of an expression at
    // depth 31 is still read at depth 32. This also bounds the recursion below.
    if (depth >= kFigExpressionDepthLimit) return std::nullopt;
    if (value->as_object() == nullptr || value->as_object()->empty()) return std::nullopt;
    const FigValue* expression = first_entry(*value, "expressionValue");
    if (expression == nullptr || expression->as_object() == nullptr) return std::nullopt;
    auto function = fig_text(first_entry(*expression, "expressionFunction"));
    if (!function) return std::nullopt;
    std::string_view name = *function;
    // Two function names are respelled for the output; the others pass through unchanged, known or
    // not.
    if (name == "MULTIPLY") name = "MULTIPLICATION";
    if (name == "DIVIDE") name = "DIVISION";
    json::Array arguments;
    // A missing argument list is not an error and gives an empty array.
    if (const FigValue* list = first_entry(*expression, "expressionArguments"))
      if (const FigArray* items = list->as_array())
        for (const FigValue& item : *items) {
          auto argument = map_fig_variable_data(item, depth + 1);
          // The failure climbs through each enclosing expression, so one bad argument deep inside
          // leaves no value at the top.
          if (!argument) return std::nullopt;
          arguments.push_back(std::move(*argument));
        }
    converted = json::Value(
        json::Object{{"expressionArguments", json::Value(std::move(arguments))}, {"expressionFunction", json::Value(name)}});
  }
  // Also reached for a type name that has no branch above.
  if (!converted) return std::nullopt;
  json::Object out{{"type", json::Value(*type)}, {"value", std::move(*converted)}};
  if (auto resolved = fig_text(first_entry(message, "resolvedDataType"))) out.insert("resolvedType", json::Value(*resolved));
  return json::Value(std::move(out));
}

// Writes up to three keys and each only when it has content, so a layer without bindings or modes
// stays as it was.
void map_fig_bound_variables(FigContext& context, json::Object& layer, FigStack stack) {
  if (stack.empty()) return;
  json::Object bound;
  json::Object text;
  if (const FigArray* entries = stack_entries(stack, "variableConsumptionMap")) {
    for (const FigValue& entry : *entries) {
      auto id = variable_alias_id(first_entry(entry, "variableData"));
      // A binding to something other than a readable alias, such as a plain number, is skipped
      // without a warning, before its field name is looked at.
      if (!id) continue;
      const std::string_view field = fig_text(first_entry(entry, "variableField")).value_or(std::string_view());
      const Binding* binding = binding_of(field);
      if (binding == nullptr) {
        // The name is the middle of the sentence; the limit and the quoting
        // apply to it as to a name at the start.
        add_named_warning(context, "variables bound to " + fig_spoken_name(field), " are not imported from .fig files yet");
        continue;
      }
      switch (binding->place) {
        case BindingPlace::Layer: bound.insert(json::Key(binding->key), alias_object(*id)); break;
        case BindingPlace::Text: text.insert(json::Key(binding->key), alias_object(*id)); break;
        case BindingPlace::AllCorners:
          // Later bindings replace earlier ones corner by corner. CORNER_RADIUS bound to 1:3 and
          // then the top left corner to 1:4 leaves 1:4 there and 1:3 on the other three; in the
          // reverse order all four would be 1:3.
          for (std::string_view key : {"topLeftRadius", "topRightRadius", "bottomLeftRadius", "bottomRightRadius"})
            bound.insert(json::Key(key), alias_object(*id));
          break;
        case BindingPlace::Size: {
          json::Value* size = bound.find("size");
          // Width and height share one nested object. Whichever comes first creates it and the
          // other adds its key.
          if (size == nullptr) size = &bound.insert("size", json::Value(json::Object{}));
          size->mut_object().insert(json::Key(binding->key), alias_object(*id));
          break;
        }
      }
    }
  }
  if (!bound.empty()) layer.insert("boundVariables", json::Value(std::move(bound)));
  // The style object is new and holds only the bindings; it is not merged with a style the layer
  // may already have.
  if (!text.empty()) layer.insert("style", json::Value(json::Object{{"boundVariables", json::Value(std::move(text))}}));
  std::vector<json::Member> modes;
  if (const FigArray* entries = stack_entries(stack, "variableModeBySetMap")) {
    for (const FigValue& entry : *entries) {
      const FigValue* set = first_entry(entry, "variableSetID");
      const FigValue* mode = first_entry(entry, "variableModeID");
      auto collection = set ? nested_guid_from_fields(*set) : std::nullopt;
      auto mode_id = mode ? guid_from_fields(*mode) : std::nullopt;
      // Both ids are needed, so a set without a readable mode is left out. If a set is listed
      // twice, its later mode is the one kept.
      if (collection && mode_id) modes.push_back(json::Member{json::Key(*collection), json::Value(*mode_id)});
    }
  }
  if (!modes.empty())
    layer.insert("explicitVariableModes", json::Value(json::Object::from_members(std::move(modes))));
}

}  // namespace sketvane::format
