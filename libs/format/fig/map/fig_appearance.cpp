/*
 * Fills the paint, effect, grid and style entries of a REST-shaped layer from a stack of decoded
 * ".fig" objects. For each list it first looks for a linked style; when one is found the list
 * comes from the style's node, otherwise from the stack. Each linked style is also recorded once
 * in the context, which is shared between calls. Depending on the context's value form, a paint
 * goes out as a REST object or as an index into the paints collected there.
 */
#include "format/fig/map/fig_appearance.hpp"

#include <array>
#include <optional>

#include "format/fig/map/fig_rest_readers.hpp"
#include "format/rest/rest_readers.hpp"

namespace sketvane::format {

namespace json = base::json;

namespace {

// The deciding object of the stack lookup: the innermost one holding the
// name.
const FigValue* stack_holder(FigStack stack, std::string_view name) {
  // The innermost object is the last of the stack, hence the walk from the back; null entries are
  // skipped.
  for (auto it = stack.rbegin(); it != stack.rend(); ++it)
    if (*it != nullptr && first_entry(**it, name) != nullptr) return *it;
  return nullptr;
}

// The link field is tried first. When no object holds it, or no id can be read from it, the
// fallback field gets its own search through the whole stack.
std::optional<std::string> style_id(FigStack stack, std::string_view link_field, std::string_view fallback_field) {
  if (const FigValue* holder = stack_holder(stack, link_field))
    if (auto id = nested_guid_from_fields(*first_entry(*holder, link_field))) return id;
  const FigValue* holder = stack_holder(stack, fallback_field);
  if (holder == nullptr) return std::nullopt;
  auto id = guid_from_fields(*first_entry(*holder, fallback_field));
  // An id with 2^32-1 in both halves counts as no style.
  if (!id || *id == "4294967295:4294967295") return std::nullopt;
  return id;
}

// Lives as long as the program, so that array_or_empty can return a reference to it when there is
// no list.
const FigArray kNoItems;

const FigArray& array_or_empty(const FigValue* value) {
  const FigArray* items = value ? value->as_array() : nullptr;
  return items ? *items : kNoItems;
}

// One list of a layer: `link` and `fallback` are the fields that lead to a style, `kind` its key
// in the layer's "styles". The items come from `style_field` of the style's node or from
// `own_field` of the stack, and go out under `key`.
struct ListRow {
  std::string_view link;
  std::string_view fallback;
  std::string_view kind;
  std::string_view style_field;
  std::string_view own_field;
  std::string_view key;
};

// The stroke row reads two different fields: a style used for strokes keeps its paints in
// fillPaints like a fill style, while a layer's own are in strokePaints.
constexpr std::array<ListRow, 4> kLists{{
    {"styleIdForFill", "inheritFillStyleID", "fill", "fillPaints", "fillPaints", "fills"},
    {"styleIdForStrokeFill", "inheritFillStyleIDForStroke", "stroke", "fillPaints", "strokePaints", "strokes"},
    {"styleIdForEffect", "inheritEffectStyleID", "effect", "effects", "effects", "effects"},
    {"styleIdForGrid", "inheritGridStyleID", "grid", "layoutGrids", "layoutGrids", "layoutGrids"},
}};

// Whether a REST paint, or a stop of its gradient, is bound to a variable:
// the bindings reader looks for those in the paint objects themselves.
bool has_bound_variables(const json::Value& paint) {
  if (paint.find("boundVariables") != nullptr) return true;
  const json::Value* stops = paint.find("gradientStops");
  if (stops == nullptr || !stops->is_array()) return false;
  for (const json::Value& stop : stops->as_array())
    if (stop.find("boundVariables") != nullptr) return true;
  return false;
}

// The paint as the tree gives it: the paint itself, named by its place in
// the context's list, where the form asks for that and the REST reader
// would read it without the import's state; else the REST object.
json::Value given_or_rest_paint(FigContext& context, json::Value paint) {
  if (context.value_form != FigValueForm::Given || has_bound_variables(paint)) return paint;
  auto read = rest_plain_paint(paint);
  if (!read) return paint;
  context.paints.push_back(std::move(*read));
  // Counted after the push: with given_base 10 and three paints already there, the new one gets 10
  // + 4 - 1 = 13.
  const std::uint64_t place = context.given_base + context.paints.size() - 1;
  return json::Value(json::Object{{"paintIndex", json::Value(place)}});
}

}  // namespace

// Returns the style's node, or null when nothing usable is linked; in that case neither `styles`
// nor the context has been changed.
const FigValue* link_fig_style(FigContext& context, FigStack stack, std::string_view link_field,
                               std::string_view fallback_field, std::string_view kind_key, json::Object& styles) {
  if (stack.empty()) return nullptr;
  auto id = style_id(stack, link_field, fallback_field);
  if (!id) return nullptr;
  auto found = context.nodes.find(*id);
  if (found == context.nodes.end()) return nullptr;
  const FigValue* node = found->second;
  const FigObject* fields = node->as_object();
  // A node counts as a style only if it has a styleType text, whatever the id pointed at.
  if (fields == nullptr || fields->empty() || !fig_text(first_entry(*node, "styleType"))) return nullptr;
  // Written for every layer that uses the style, whereas the entry in context.styles below is made
  // only the first time its id is seen.
  styles.insert(json::Key(kind_key), json::Value(*id));
  if (context.style_ids.insert(*id).second) {
    std::string_view description;
    // A styleDescription that is present decides, even if it isn't text: the description is then
    // empty and the other field isn't read.
    if (const FigValue* d = first_entry(*node, "styleDescription"))
      description = fig_text(d).value_or(std::string_view());
    else
      description = fig_text(first_entry(*node, "description")).value_or(std::string_view());
    context.styles.push_back(json::Member{
        json::Key(*id), json::Value(json::Object{
                            {"description", json::Value(description)},
                            {"name", json::Value(fig_text(first_entry(*node, "name")).value_or(std::string_view("Style")))}})});
  }
  return node;
}

json::Value map_fig_layout_grid(const FigValue& grid) {
  json::Object out;
  std::string_view pattern = "COLUMNS";
  // The axis matters only when the pattern isn't GRID: "Y" gives ROWS, and any other or missing
  // axis gives COLUMNS.
  if (auto p = fig_text(first_entry(grid, "pattern")); p && *p == "GRID")
    pattern = "GRID";
  else if (auto axis = fig_text(first_entry(grid, "axis")); axis && axis->size() == 1)
    pattern = *axis == "Y" ? "ROWS" : "COLUMNS";
  out.insert("pattern", json::Value(pattern));
  out.insert("alignment", json::Value(fig_text(first_entry(grid, "type")).value_or(std::string_view("STRETCH"))));
  // Pairs of source field and output key; only numSections changes its name. A field without a
  // finite number is left out rather than set to 0.
  for (const auto& [field, key] : std::array<std::pair<std::string_view, std::string_view>, 4>{
           {{"sectionSize", "sectionSize"}, {"numSections", "count"}, {"gutterSize", "gutterSize"}, {"offset", "offset"}}})
    if (auto n = fig_finite_number(first_entry(grid, field))) out.insert(json::Key(key), fig_json_number(*n));
  if (const FigValue* color = first_entry(grid, "color")) out.insert("color", color_from_fields(*color));
  if (const FigValue* v = first_entry(grid, "visible"))
    if (const bool* b = std::get_if<bool>(&v->kind)) out.insert("visible", json::Value(*b));
  constexpr std::pair<std::string_view, std::string_view> kBound[] = {{"numSectionsVar", "count"},
                                                                      {"offsetVar", "offset"},
                                                                      {"sectionSizeVar", "sectionSize"},
                                                                      {"gutterSizeVar", "gutterSize"}};
  json::Value bound = alias_map_from_fields(kBound, grid);
  if (!bound.as_object().empty()) out.insert("boundVariables", std::move(bound));
  return json::Value(std::move(out));
}

void map_fig_appearance(FigContext& context, json::Object& layer, FigStack stack, std::string_view type) {
  json::Object styles;
  for (const ListRow& row : kLists) {
    const FigValue* style = link_fig_style(context, stack, row.link, row.fallback, row.kind, styles);
    // A linked style replaces the layer's own list entirely: if its node lacks the field, the list
    // is empty and the stack isn't consulted.
    const FigArray& source =
        array_or_empty(style ? first_entry(*style, row.style_field) : stack_entry(stack, row.own_field));
    json::Array out;
    for (const FigValue& item : source) {
      if (row.key == "layoutGrids") {
        out.push_back(map_fig_layout_grid(item));
        continue;
      }
      if (row.key == "effects") {
        // Effects and paints that can't be converted are dropped, so `out` may be shorter than
        // `source`; a grid always yields an entry.
        if (auto converted = fig_effect_to_rest(item)) out.push_back(std::move(*converted));
        continue;
      }
      if (auto converted = fig_paint_to_rest(item)) out.push_back(given_or_rest_paint(context, std::move(*converted)));
    }
    // Fills and strokes are written even when empty. The other two depend on `source`, not `out`,
    // so effects that all fail to convert still leave an empty array.
    const bool always = row.key == "fills" || row.key == "strokes";
    if (always || !source.empty()) layer.insert(json::Key(row.key), json::Value(std::move(out)));
  }
  // Only the link and the style's record are wanted here; the returned node is ignored and no text
  // properties are copied.
  if (type == "TEXT") link_fig_style(context, stack, "styleIdForText", "inheritTextStyleID", "text", styles);
  if (!styles.empty()) layer.insert("styles", json::Value(std::move(styles)));
}

}  // namespace sketvane::format
