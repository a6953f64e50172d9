/*
 * Turns variable aliases found in layer JSON into path-to-variable-id bindings on document nodes,
 * and carries bindings over to the shared styles those nodes link to. For a layer, several readers
 * append candidate pairs to one list and collect unsupported keys in a set;
 * map_rest_bound_variables then merges equal sides and corners, checks the candidates against the
 * node and the variable lookups, and stores the survivors. Style definitions are read through a
 * scratch node, whose bindings are renamed to style keys. move_bindings_to_styles works on the
 * finished document, so it needs the styles and layer bindings to be in place already. Skipped
 * input mostly ends up as a counted warning in the import state rather than an error.
 */
#include "format/rest/rest_bindings.hpp"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "format/rest/rest_names.hpp"
#include "format/rest/rest_readers.hpp"
#include "format/rest/variables_json.hpp"

namespace sketvane::format {

namespace {

using base::json::Member;
using base::json::Value;
using doc::NodeType;
using doc::VariableType;

using Candidates = std::vector<std::pair<std::string, std::string>>;

constexpr std::string_view kMissingProperty =
    "variable bindings to properties the layer doesn't have were skipped";
constexpr std::string_view kLibraryVariable =
    "variable bindings to variables that aren't in the variables JSON (library variables) were skipped";
constexpr std::string_view kNoDefinitions =
    "variable bindings were skipped: the file JSON has no variable definitions (pass the local variables "
    "JSON as "
    "`variables`, or embed its `meta` next to the file JSON)";
constexpr std::string_view kWrongType =
    "variable bindings whose variable type doesn't fit the property were skipped";
constexpr std::string_view kUnknownModes =
    "variable modes of collections that aren't in the variables JSON were skipped";

std::optional<std::string> color_alias(const Value& element) {
  return rest_alias_id(rest_member(rest_member(element, "boundVariables"), "color"));
}

bool is_solid(const doc::Paint& paint) { return std::holds_alternative<doc::SolidPaint>(paint.kind); }

// Decides whether the short paths `fill` and `stroke` may be used. They carry no index, so they
// are only unambiguous when the list holds exactly one paint and that paint is solid.
bool single_solid(const doc::SharedList<doc::Paint>& paints) {
  return paints.size() == 1 && is_solid(paints[0]);
}

// Keys that serve unchanged as binding paths. Keys that need another path, such as `itemSpacing`
// becoming `gap`, are handled separately in read_layer_keys.
constexpr std::string_view kSelfKeys[] = {
    "visible",          "opacity",       "minWidth",        "maxWidth",          "minHeight",
    "maxHeight",        "characters",    "paddingTop",      "paddingRight",      "paddingBottom",
    "paddingLeft",      "strokeWeight",  "strokeTopWeight", "strokeRightWeight", "strokeBottomWeight",
    "strokeLeftWeight", "topLeftRadius", "topRightRadius",  "bottomLeftRadius",  "bottomRightRadius"};

bool is_self_key(std::string_view key) { return std::ranges::find(kSelfKeys, key) != std::end(kSelfKeys); }

// Walks the layer's own `boundVariables` and appends a path and variable id for each alias it can
// express. Nothing is validated against the variable lookups here; that happens after merging in
// map_rest_bound_variables. Keys that can't be expressed go into `unsupported`, a set, so a key is
// reported once per layer however often it is added.
void read_layer_keys(const doc::Node& node, const Value& bound, Candidates& out,
                     std::set<std::string>& unsupported) {
  if (!bound.is_object()) return;
  for (const Member& entry : bound.as_object()) {
    const std::string_view key = entry.key.view();
    const Value& value = entry.value;
    if (key == "size") {
      // One `size` entry can give two bindings, and either axis may be missing: with only `x`
      // bound, just `width` is added.
      if (auto id = rest_alias_id(rest_member(value, "x"))) out.emplace_back("width", std::move(*id));
      if (auto id = rest_alias_id(rest_member(value, "y"))) out.emplace_back("height", std::move(*id));
    } else if (key == "fills" || key == "strokes") {
      if (!value.is_array() || value.as_array().empty()) continue;
      const auto first = rest_alias_id(value.as_array()[0]);
      if (!first) continue;
      const bool fills = key == "fills";
      // Only the first alias of the list is looked at, and it is kept only for a single solid
      // paint. With two paints the list key is marked unsupported here, while colors bound on the
      // individual paints are still picked up by read_paint_keys.
      if (single_solid(fills ? node.fills : node.strokes))
        out.emplace_back(fills ? "fill" : "stroke", *first);
      else
        unsupported.emplace(key);
    } else if (key == "itemSpacing" || key == "counterAxisSpacing" || is_self_key(key)) {
      const std::string_view path = key == "itemSpacing"          ? "gap"
                                    : key == "counterAxisSpacing" ? "crossGap"
                                                                  : key;
      if (auto id = rest_alias_id(value)) out.emplace_back(std::string(path), std::move(*id));
    } else if (key == "rectangleCornerRadii") {
      // Maps the per-corner object keys to the same paths the flat corner keys use, so merge can
      // treat both forms alike.
      static constexpr std::pair<std::string_view, std::string_view> kCorners[] = {
          {"RECTANGLE_TOP_LEFT_CORNER_RADIUS", "topLeftRadius"},
          {"RECTANGLE_TOP_RIGHT_CORNER_RADIUS", "topRightRadius"},
          {"RECTANGLE_BOTTOM_LEFT_CORNER_RADIUS", "bottomLeftRadius"},
          {"RECTANGLE_BOTTOM_RIGHT_CORNER_RADIUS", "bottomRightRadius"}};
      for (const auto& [rest_key, path] : kCorners) {
        if (auto id = rest_alias_id(rest_member(value, rest_key)))
          out.emplace_back(std::string(path), std::move(*id));
      }
    } else if (typography_field_name(key)) {
      if (auto id = rest_alias_id(value)) {
        out.emplace_back(std::string(key), std::move(*id));
      } else if (value.is_array()) {
        const auto items = value.as_array();
        // An empty array binds nothing, so it is passed over without a warning.
        if (items.empty()) continue;
        const auto first = rest_alias_id(items[0]);
        // A text property may list several aliases, but the node holds one binding per property.
        // Aliases A, A collapse to A; A, B or a first item that isn't an alias mark the key
        // unsupported. Checking `first` before all_of also keeps two non-alias items from counting
        // as equal.
        const bool same = first && std::all_of(items.begin() + 1, items.end(),
                                               [&](const Value& v) { return rest_alias_id(v) == first; });
        if (same)
          out.emplace_back(std::string(key), *first);
        else
          unsupported.emplace(key);
      } else {
        unsupported.emplace(key);
      }
    } else {
      unsupported.emplace(key);
    }
  }
}

// Reads colors bound on individual paints and gradient stops. It must run after read_layer_keys,
// because it may replace the `fill` or `stroke` candidate which that function added.
void read_paint_keys(const doc::Node& node, const Value& layer, bool fills, Candidates& out,
                     std::set<std::string>& unsupported) {
  const std::string_view list_key = fills ? "fills" : "strokes";
  const std::string_view single = fills ? "fill" : "stroke";
  const doc::SharedList<doc::Paint>& paints = fills ? node.fills : node.strokes;
  const std::span<const Value> rest =
      rest_member(layer, list_key).is_array() ? rest_array(layer, list_key) : std::span<const Value>{};
  // The loop runs over the JSON list, whose length can differ from the node's list. Equal lengths
  // are required before `paints[i]` is read, both to stay in bounds and so that an index means the
  // same paint on both sides.
  const bool match = rest.size() == paints.size();
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (match) {
      if (const auto* gradient = std::get_if<doc::Gradient>(&paints[i].kind)) {
        const auto stops = rest_array(rest[i], "gradientStops");
        // Bounded by both stop lists, so a path never names a stop the imported gradient lacks.
        // The second stop of the first fill gives `fills/0/stops/1/color`.
        for (std::size_t j = 0; j < stops.size() && j < gradient->stops.size(); ++j) {
          if (auto id = color_alias(stops[j]))
            out.emplace_back(fmt::format("{}/{}/stops/{}/color", list_key, i, j), std::move(*id));
        }
      }
    }
    auto id = color_alias(rest[i]);
    if (!id) continue;
    if (i == 0 && single_solid(paints)) {
      // The color bound on the paint itself wins over the list-level alias. If the layer bound
      // `fills` to A and the paint binds its color to B, only `fill` with B remains.
      std::erase_if(out, [&](const auto& c) { return c.first == single; });
      out.emplace_back(std::string(single), std::move(*id));
    } else if (!match || !is_solid(paints[i])) {
      unsupported.emplace(list_key);
    } else {
      // Reached for solid paints in a list that isn't a single solid paint, so the index is part
      // of the path: the second fill gives `fills/1/color`.
      out.emplace_back(fmt::format("{}/{}/color", list_key, i), std::move(*id));
    }
  }
}

// Shared reader for effects and layout grids. `fields` pairs the JSON field name with the name
// used in the path, so `sectionSize` on the first grid becomes `layoutGrids/0/size`.
void read_list_fields(const Value& layer, std::string_view list_key, std::size_t node_count,
                      std::span<const std::pair<std::string_view, std::string_view>> fields, Candidates& out,
                      std::set<std::string>& unsupported) {
  const auto elements = rest_array(layer, list_key);
  // Paths are built from the JSON index, so they only hold if the node kept the same number of
  // entries. On a mismatch the whole list is passed over without a warning.
  if (elements.size() != node_count) return;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const Value& bound = rest_member(elements[i], "boundVariables");
    if (!bound.is_object()) continue;
    for (const Member& entry : bound.as_object()) {
      const auto field =
          std::ranges::find_if(fields, [&](const auto& f) { return f.first == entry.key.view(); });
      if (field == fields.end()) {
        // One unknown field marks the list key as unsupported, but the other bound fields of the
        // same element are still read.
        unsupported.emplace(list_key);
        continue;
      }
      if (auto id = rest_alias_id(entry.value))
        out.emplace_back(fmt::format("{}/{}/{}", list_key, i, field->second), *id);
    }
  }
}

// Replaces several candidates with one when every member is present and bound to the same
// variable. With `paddingLeft` and `paddingRight` both on A, the result is one `paddingHorizontal`
// on A; with A and B, or with one side missing, the list is left untouched. `members` must not be
// empty, because `id` is dereferenced at the end.
void merge(Candidates& out, std::initializer_list<std::string_view> members, std::string_view merged) {
  std::optional<std::string> id;
  for (std::string_view m : members) {
    const auto it = std::ranges::find_if(out, [&](const auto& c) { return c.first == m; });
    // Returning before anything is erased is what keeps a partial match from losing candidates.
    if (it == out.end() || (id && *id != it->second)) return;
    id = it->second;
  }
  std::erase_if(out, [&](const auto& c) { return std::ranges::find(members, c.first) != members.end(); });
  out.emplace_back(std::string(merged), std::move(*id));
}

// Gives the variable type a path accepts. The suffix test covers nested colors such as
// `effects/0/color` and `fills/0/stops/1/color`; a path that matches no case, such as `width` or
// `effects/0/radius`, counts as a number. A new path of another type therefore needs its own case
// here.
VariableType expected_type(std::string_view path) {
  if (path == "fill" || path == "stroke" || path.ends_with("/color")) return VariableType::Color;
  if (path == "visible") return VariableType::Boolean;
  if (path == "characters" || path == "fontFamily" || path == "fontStyle") return VariableType::String;
  return VariableType::Number;
}

// Tells whether the node can carry the property at all. Layout paths need a layout, corner paths a
// node type with corner radii, and text paths a text node. The lists include the merged names
// because this runs after merge. Paths not named here are accepted.
bool has_property(const doc::Node& node, std::string_view path) {
  static constexpr std::string_view kLayout[] = {
      "gap",           "crossGap",    "paddingTop",        "paddingRight",
      "paddingBottom", "paddingLeft", "paddingHorizontal", "paddingVertical"};
  static constexpr std::string_view kCorners[] = {"cornerRadius", "topLeftRadius", "topRightRadius",
                                                  "bottomLeftRadius", "bottomRightRadius"};
  if (std::ranges::find(kLayout, path) != std::end(kLayout)) return node.layout.has_value();
  if (std::ranges::find(kCorners, path) != std::end(kCorners)) return doc::has_corner_radius(node.type());
  if (path == "characters" || typography_field_name(path).has_value()) return node.is(NodeType::Text);
  return true;
}

}  // namespace

// Reads the collection-to-mode choices of a JSON object. An entry is kept only if its collection
// is in the lookups and its mode is listed under that collection; otherwise it is dropped with a
// warning, so the result holds no dangling ids.
std::map<std::string, std::string, std::less<>> read_explicit_variable_modes(RestImportContext& state,
                                                                             const Value& object) {
  std::map<std::string, std::string, std::less<>> out;
  const Value& modes = rest_member(object, "explicitVariableModes");
  if (!modes.is_object()) return out;
  for (const Member& entry : modes.as_object()) {
    const auto collection = state.lookups().collection_modes.find(entry.key.view());
    const bool known =
        collection != state.lookups().collection_modes.end() && entry.value.is_string() &&
        std::ranges::find(collection->second, entry.value.as_string()) != collection->second.end();
    if (!known) {
      bump_name_use(state.warnings, kUnknownModes);
      continue;
    }
    out.insert_or_assign(std::string(entry.key.view()), std::string(entry.value.as_string()));
  }
  return out;
}

// Runs the readers, merges, validates and stores. Content the readers and checks compare against,
// such as paints, effects, grids and layout, must already be on the node when this is called.
// Bindings and modes already stored stay unless the same path or collection comes up again.
void map_rest_bound_variables(RestImportContext& state, doc::Node& node, const Value& layer) {
  Candidates candidates;
  std::set<std::string> unsupported;
  read_layer_keys(node, rest_member(layer, "boundVariables"), candidates, unsupported);
  read_paint_keys(node, layer, true, candidates, unsupported);
  read_paint_keys(node, layer, false, candidates, unsupported);
  static constexpr std::pair<std::string_view, std::string_view> kEffectFields[] = {
      {"color", "color"},     {"radius", "radius"},   {"spread", "spread"},
      {"offsetX", "offsetX"}, {"offsetY", "offsetY"}, {"startRadius", "startRadius"}};
  static constexpr std::pair<std::string_view, std::string_view> kGridFields[] = {
      {"sectionSize", "size"}, {"count", "count"}, {"gutterSize", "gutter"}, {"offset", "offset"}};
  read_list_fields(layer, "effects", node.cold().effects.size(), kEffectFields, candidates, unsupported);
  read_list_fields(layer, "layoutGrids", node.rare().grids.size(), kGridFields, candidates, unsupported);
  if (node.is(NodeType::Text)) {
    const Value& style_bound = rest_member(rest_member(layer, "style"), "boundVariables");
    if (style_bound.is_object()) {
      for (const Member& entry : style_bound.as_object()) {
        const std::string_view key = entry.key.view();
        if (!typography_field_name(key)) {
          unsupported.emplace(key);
          continue;
        }
        auto id = rest_alias_id(entry.value);
        // A binding read from the layer itself takes precedence over one in its text style, so the
        // style only fills in properties that have no candidate yet.
        if (!id || std::ranges::any_of(candidates, [&](const auto& c) { return c.first == key; })) continue;
        candidates.emplace_back(std::string(key), std::move(*id));
      }
    }
  }
  for (const std::string& key : unsupported)
    bump_name_use(state.warnings, fmt::format("variables bound to `{}` are not supported and were skipped",
                                              quoted_in_warning(key)));
  // Merging waits until every reader has run, since members of a group can come from different
  // keys. It also comes before validation, so four corners on one missing variable cause one
  // warning instead of four.
  merge(candidates, {"topLeftRadius", "topRightRadius", "bottomLeftRadius", "bottomRightRadius"},
        "cornerRadius");
  merge(candidates, {"paddingLeft", "paddingRight"}, "paddingHorizontal");
  merge(candidates, {"paddingTop", "paddingBottom"}, "paddingVertical");

  std::map<std::string, std::string, std::less<>> bound = node.rare().bound;
  bool changed = false;
  for (auto& [path, id] : candidates) {
    // The checks run from property to variable to type and stop at the first failure, so a
    // rejected candidate gives exactly one warning.
    if (!has_property(node, path)) {
      bump_name_use(state.warnings, kMissingProperty);
      continue;
    }
    const auto type = state.lookups().variable_types.find(id);
    if (type == state.lookups().variable_types.end()) {
      // With no known variable types at all, the cause is absent definitions rather than this
      // particular variable, so a different message is used.
      const bool none = state.lookups().variable_types.empty();
      bump_name_use(state.warnings, none ? kNoDefinitions : kLibraryVariable);
      continue;
    }
    if (type->second != expected_type(path)) {
      bump_name_use(state.warnings, kWrongType);
      continue;
    }
    // If two candidates share a path, the later one wins.
    bound.insert_or_assign(std::move(path), std::move(id));
    changed = true;
  }
  auto modes = read_explicit_variable_modes(state, layer);
  // A node that gains neither a binding nor a mode returns before its rare data is requested for
  // writing.
  if (!changed && modes.empty()) return;
  doc::NodeRare& rare = node.rare_mut();
  rare.bound = std::move(bound);
  for (auto& [collection, mode] : modes) rare.var_modes.insert_or_assign(collection, std::move(mode));
}

// Translates a layer path to the key used inside a linked style, or gives nothing if that kind of
// style can't hold it. Paint styles keep their paints under `fills` even when linked as a stroke:
// `stroke` becomes `fills/0/color`, and `strokes/1/color` becomes `fills/1/color`, by cutting the
// eight characters of `strokes/`.
std::optional<std::string> style_binding_key(std::string_view field, std::string_view key) {
  if (field == "fill") {
    // The exact names are tested before the prefix; otherwise `fills/0` would match `fills/` and
    // come back without `/color`.
    if (key == "fill" || key == "fills" || key == "fills/0") return "fills/0/color";
    if (key.starts_with("fills/")) return std::string(key);
  } else if (field == "stroke") {
    if (key == "stroke") return "fills/0/color";
    if (key.starts_with("strokes/")) return "fills/" + std::string(key.substr(8));
  } else if (field == "effect") {
    if (key.starts_with("effects/")) return std::string(key);
  } else if (field == "grid") {
    if (key.starts_with("layoutGrids/")) return std::string(key);
  } else if (field == "text") {
    if (key == "fontSize" || key == "fontStyle" || key == "fontFamily" || key == "lineHeight" ||
        key == "letterSpacing")
      return std::string(key);
  }
  return std::nullopt;
}

// Each tuple holds the layer key, the style key and the variable id, in that order. The layer key
// is kept so the caller can later erase the binding from the layer.
std::vector<std::tuple<std::string, std::string, std::string>> style_bindings_of_layer(
    const std::map<std::string, std::string, std::less<>>& bound, std::string_view field) {
  std::vector<std::tuple<std::string, std::string, std::string>> out;
  for (const auto& [key, id] : bound) {
    if (auto style_key = style_binding_key(field, key)) out.emplace_back(key, std::move(*style_key), id);
  }
  return out;
}

// Lists nodes that have both bindings and at least one style link. The sort makes the order depend
// on ids alone, which matters because move_bindings_to_styles lets the first layer with usable
// bindings fill a style that has none.
std::vector<doc::NodeId> layers_with_style_bindings(const doc::Document& document) {
  std::vector<doc::NodeId> out;
  for (const auto& [id, ref] : document.nodes()) {
    const doc::NodeRare& rare = ref->rare();
    if (rare.bound.empty() || rare.styles == doc::StyleRefs{}) continue;
    out.push_back(id);
  }
  std::ranges::sort(out);
  return out;
}

// Builds document styles from the `styleDefinitions` array. Entries without an id, node or known
// type are skipped, as are ids already registered.
void read_rest_style_definitions(RestImportContext& state, const Value& root) {
  const Value& definitions = rest_member(root, "styleDefinitions");
  if (!definitions.is_array()) return;
  for (const Value& definition : rest_array(root, "styleDefinitions")) {
    const auto raw_id = rest_string(definition, "id");
    if (!raw_id || raw_id->empty()) continue;
    const std::string id(first_200_chars(*raw_id));
    const Value* node = definition.find("node");
    if (!node) continue;
    // The comparison uses the shortened id, the same form that is stored, so two long ids that
    // shorten to the same text count as one style and the first is kept.
    if (state.style_ids.contains(id)) continue;
    const auto type = rest_string(definition, "styleType");
    if (!type) continue;
    // A temporary node that never joins the document. It receives the style's content so the
    // bindings can be read as they are for a layer; its kind is switched to a frame for grids and
    // to text for text styles.
    auto scratch = doc::Node::make(0, doc::NodeKind{doc::NodeKind::Rectangle{}}, "", 0, 0);
    doc::Style style;
    std::string_view field;
    if (*type == "FILL") {
      auto paints = rest_paints(rest_array(*node, "fills"), state);
      scratch.fills = paints;
      style.kind.value = doc::StyleKind::Paint{std::move(paints)};
      field = "fill";
    } else if (*type == "EFFECT") {
      auto effects = rest_effects(rest_array(*node, "effects"), state);
      scratch.cold_mut().effects = effects;
      style.kind.value = doc::StyleKind::Effect{std::move(effects)};
      field = "effect";
    } else if (*type == "GRID") {
      auto grids = rest_layout_grids(rest_array(*node, "layoutGrids"));
      scratch.kind = doc::NodeKind{doc::NodeKind::Frame{}};
      if (!grids.empty()) scratch.rare_mut().grids = grids;
      style.kind.value = doc::StyleKind::Grid{std::move(grids)};
      field = "grid";
    } else if (*type == "TEXT") {
      const doc::TextData text = map_rest_text(state, *node);
      style.kind.value = doc::StyleKind::Text{doc::text_style_of(text.style)};
      doc::NodeKind::Text kind;
      static_cast<doc::TextData&>(kind) = map_rest_text(state, *node);
      scratch.kind = doc::NodeKind{std::move(kind)};
      field = "text";
    } else {
      // An unrecognized type leaves before the id is registered, so a later definition with the
      // same id can still be used.
      continue;
    }
    const auto name = rest_string(definition, "name");
    style.id = id;
    // A missing or empty name falls back to the id: `S:1` is shown as `Style S:1`.
    style.name = name && !name->empty() ? std::string(first_200_chars(*name)) : "Style " + id;
    if (const auto description = rest_string(definition, "description"))
      style.description = std::string(first_200_chars(*description));
    read_rest_bound_variables(state, scratch, *node);
    // Only bindings that this style type can hold are copied; the rest disappear with the scratch
    // node.
    for (const auto& [key, variable] : scratch.rare().bound) {
      if (auto style_key = style_binding_key(field, key))
        style.bound.insert_or_assign(std::move(*style_key), variable);
    }
    // The id must be registered before the next line moves the style away.
    state.style_ids.insert(style.id);
    state.document.styles.mut().push_back(std::move(style));
  }
}

// Moves bindings from layers to their linked styles. A style without bindings takes those of the
// first layer that offers some; after that, a layer only drops bindings equal to the style's. If
// the first layer binds `fill` to A, the style gets `fills/0/color` on A. A later layer with A
// loses its own copy, while one with B keeps it as an override.
void move_bindings_to_styles(doc::Document& document) {
  // The first style of each id; the list keeps its length here.
  std::map<std::string, std::size_t, std::less<>> first_of;
  for (std::size_t i = 0; i < document.styles.size(); ++i) first_of.emplace(document.styles[i].id, i);
  for (const doc::NodeId id : layers_with_style_bindings(document)) {
    const doc::Node* layer = document.node(id);
    if (!layer) continue;
    const auto bound = layer->rare().bound;
    const doc::StyleRefs refs = layer->rare().styles;
    std::vector<std::string> removals;
    // The entries point into the local copy `refs`, which has to outlive the loop below.
    const std::pair<std::string_view, const std::optional<std::string>*> fields[] = {{"fill", &refs.fill},
                                                                                     {"stroke", &refs.stroke},
                                                                                     {"effect", &refs.effect},
                                                                                     {"grid", &refs.grid},
                                                                                     {"text", &refs.text}};
    for (const auto& [field, linked] : fields) {
      if (!*linked) continue;
      const auto items = style_bindings_of_layer(bound, field);
      if (items.empty()) continue;
      const auto found = first_of.find(**linked);
      if (found == first_of.end()) continue;
      // This is checked anew for each field, so if fill and stroke link to the same style, fill
      // can supply the bindings and stroke is then compared with them.
      if (document.styles[found->second].bound.empty()) {
        doc::Style& style = document.styles.mut()[found->second];
        for (const auto& [layer_key, style_key, variable] : items) {
          style.bound.insert_or_assign(style_key, variable);
          removals.push_back(layer_key);
        }
      } else {
        const auto& held = document.styles[found->second].bound;
        for (const auto& [layer_key, style_key, variable] : items) {
          const auto it = held.find(style_key);
          // A binding that the style lacks or holds with another variable stays on the layer, so
          // no differing value is lost.
          if (it != held.end() && it->second == variable) removals.push_back(layer_key);
        }
      }
    }
    // Layers that lose nothing are never requested for writing.
    if (removals.empty()) continue;
    doc::Node* changed = document.get_node_mut(id);
    if (!changed) continue;
    auto& rare = changed->rare_mut();
    for (const std::string& key : removals) rare.bound.erase(key);
  }
}

}  // namespace sketvane::format
