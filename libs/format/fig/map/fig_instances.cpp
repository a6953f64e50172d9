/*
 * Resolves an instance to the component it shows and decides which override records and property
 * assignments hold for the layers below it. map_fig_instance reads the instance's stacked records
 * and builds a scope linked to the enclosing one, so scopes form a chain that fig_path_overrides
 * and fig_assigned_value later walk. Scopes keep pointers into the decoded message and to their
 * enclosing scope, so both must stay alive and in place while a scope is used. The property table
 * in the context has to be filled before instances or components are mapped here, since property
 * types and REST names come from it. The remaining functions compare records to tell which fields
 * an instance changed, and write component property definitions and descriptions.
 */
#include "format/fig/map/fig_instances.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace sketvane::format {

namespace json = base::json;

namespace {

// A missing entry and an entry that doesn't read as a guid both give nullopt, so callers have one
// failure to handle.
std::optional<std::string> guid_entry(const FigValue* value, std::string_view name) {
  const FigValue* v = first_entry(value, name);
  return v ? guid_from_fields(*v) : std::nullopt;
}

// Passes null through, so a lookup that found nothing can be given to it directly and the caller
// tests once.
const FigArray* array_of(const FigValue* value) { return value ? value->as_array() : nullptr; }

// Fig field names and the REST field names that name the same change.
constexpr std::pair<std::string_view, std::string_view> kOverriddenFields[] = {
    {"name", "name"},
    {"size", "size"},
    {"fillPaints", "fills"},
    {"styleIdForFill", "fillStyleId"},
    {"strokePaints", "strokes"},
    {"strokeWeight", "strokeWeight"},
    {"strokeAlign", "strokeAlign"},
    {"strokeJoin", "strokeJoin"},
    {"strokeCap", "strokeCap"},
    {"dashPattern", "strokeDashes"},
    {"styleIdForStrokeFill", "strokeStyleId"},
    {"borderStrokeWeightsIndependent", "individualStrokeWeights"},
    {"borderTopWeight", "strokeTopWeight"},
    {"borderRightWeight", "strokeRightWeight"},
    {"borderBottomWeight", "strokeBottomWeight"},
    {"borderLeftWeight", "strokeLeftWeight"},
    {"effects", "effects"},
    {"styleIdForEffect", "effectStyleId"},
    {"opacity", "opacity"},
    {"visible", "visible"},
    {"cornerRadius", "cornerRadius"},
    {"cornerSmoothing", "cornerSmoothing"},
    {"rectangleCornerRadiiIndependent", "rectangleCornerRadii"},
    {"rectangleTopLeftCornerRadius", "topLeftRadius"},
    {"rectangleTopRightCornerRadius", "topRightRadius"},
    {"rectangleBottomLeftCornerRadius", "bottomLeftRadius"},
    {"rectangleBottomRightCornerRadius", "bottomRightRadius"},
    {"stackHorizontalPadding", "paddingLeft"},
    {"stackVerticalPadding", "paddingTop"},
    {"stackPaddingRight", "paddingRight"},
    {"stackPaddingBottom", "paddingBottom"},
    {"stackSpacing", "itemSpacing"},
    {"stackCounterSpacing", "counterAxisSpacing"},
    {"stackPrimaryAlignItems", "primaryAxisAlignItems"},
    {"stackCounterAlignItems", "counterAxisAlignItems"},
    {"layoutGrids", "layoutGrids"},
    {"styleIdForGrid", "gridStyleId"},
    {"exportSettings", "exportSettings"},
    {"prototypeInteractions", "interactions"},
    {"textData", "characters"},
    {"fontName", "fontName"},
    {"fontSize", "fontSize"},
    {"textCase", "textCase"},
    {"textDecoration", "textDecoration"},
    {"lineHeight", "lineHeight"},
    {"letterSpacing", "letterSpacing"},
    {"paragraphIndent", "paragraphIndent"},
    {"paragraphSpacing", "paragraphSpacing"},
    {"textAutoResize", "textAutoResize"},
    {"textAlignHorizontal", "textAlignHorizontal"},
    {"textAlignVertical", "textAlignVertical"},
    {"styleIdForText", "textStyleId"},
    {"overriddenSymbolID", "componentId"},
};

// The property that swaps this instance's main component, when one of its
// consumption entries binds the main component to a property.
std::optional<std::string> swapped_main(FigStack stack, const FigInstanceScope& enclosing) {
  // Without a consumption map, or with one whose entries aren't a list, nothing can swap the
  // component and the caller keeps the one it has.
  const FigArray* entries = array_of(first_entry(stack_entry(stack, "parameterConsumptionMap"), "entries"));
  if (entries == nullptr) return std::nullopt;
  for (const FigValue& entry : *entries) {
    if (entry.as_object() == nullptr) continue;
    auto field = fig_text(first_entry(entry, "variableField"));
    // Entries that bind other fields, such as VISIBLE, are passed over, so the swap entry may
    // stand anywhere in the list.
    if (!field || *field != "OVERRIDDEN_SYMBOL_ID") continue;
    const FigValue* ref = first_entry(first_entry(first_entry(entry, "variableData"), "value"), "propRefValue");
    if (ref == nullptr || ref->as_object() == nullptr) continue;
    auto def = prop_ref_definition(ref);
    // An unreadable definition id doesn't end the search: a later entry may still name the
    // property.
    if (!def) continue;
    // Only the first entry that names a property counts, found or not.
    const FigValue* assigned = fig_assigned_value(enclosing, *def);
    // The lookup starts at the enclosing scope, so an assignment the instance makes itself can't
    // swap its own component. Without an assignment the result is empty and the component from the
    // symbol data stays.
    if (assigned == nullptr) return std::nullopt;
    return guid_entry(assigned, "guidValue");
  }
  return std::nullopt;
}

// Turns an assigned value into its REST form. The type comes from the definition, and a value that
// doesn't fit it gives nullopt, which the caller takes as nothing to write. VARIANT has no branch
// and so ends at the last return.
std::optional<json::Value> property_value(std::string_view type, const FigValue& value) {
  if (type == "BOOL") {
    const FigValue* b = first_entry(value, "boolValue");
    // Tests the stored kind without converting: an integer 1 under "boolValue" is not taken as
    // true.
    if (const bool* flag = b ? std::get_if<bool>(&b->kind) : nullptr)
      return json::Value(json::Object{{"type", json::Value("BOOLEAN")}, {"value", json::Value(*flag)}});
    return std::nullopt;
  }
  if (type == "TEXT") {
    const FigValue* t = first_entry(value, "textValue");
    // "textValue" has to be an object holding "characters"; a bare string there is not accepted as
    // the text.
    if (t == nullptr || t->as_object() == nullptr) return std::nullopt;
    if (auto characters = fig_text(first_entry(*t, "characters")))
      return json::Value(json::Object{{"type", json::Value("TEXT")}, {"value", json::Value(*characters)}});
    return std::nullopt;
  }
  if (type == "INSTANCE_SWAP") {
    if (auto id = guid_entry(&value, "guidValue"))
      return json::Value(json::Object{{"type", json::Value("INSTANCE_SWAP")}, {"value", json::Value(*id)}});
  }
  return std::nullopt;
}

// Files each record of `source` under the full path of the layer it changes. The map keeps
// pointers to the elements, so `source` must outlive it. `in_front` puts a record ahead of those
// already listed for the same path, otherwise it goes after them.
void add_overrides(FigPathOverrides& overrides, const FigArray* source, const FigGuidPath& prefix,
                   std::string_view main, bool in_front, bool derived) {
  if (source == nullptr) return;
  for (const FigValue& element : *source) {
    if (element.as_object() == nullptr) continue;
    FigGuidPath guids;
    if (const FigArray* list = array_of(first_entry(first_entry(element, "guidPath"), "guids")))
      for (const FigValue& g : *list)
        if (auto text = guid_from_fields(g)) guids.push_back(std::move(*text));
    // A path naming just the main component means the component itself and not a layer in it, and
    // an empty path would file the record under the prefix, which is the instance. Neither is
    // kept.
    if (guids.empty() || (guids.size() == 1 && guids[0] == main)) continue;
    // Keys count from the outermost instance. With prefix {"1:21"} and a record path of {"1:3"},
    // the key is {"1:21", "1:3"}, the same key an outer instance's record for that layer gets.
    FigGuidPath key = prefix;
    key.insert(key.end(), std::make_move_iterator(guids.begin()), std::make_move_iterator(guids.end()));
    // The list is created here, after the filters, so a source with no usable record leaves the
    // map empty. The caller's overrides_in_chain test relies on that.
    auto& list = overrides[std::move(key)];
    const FigOverrideRecord record{&element, derived};
    if (in_front)
      list.insert(list.begin(), record);
    else
      list.push_back(record);
  }
}

}  // namespace

// Three sources can name the component, from weakest to strongest: "symbolID" in the symbol data,
// "overriddenSymbolID", and a swap property assigned by an enclosing instance. What concerns the
// layer is written before the checks that may end in nullopt, so an instance that shows no layers
// still says what it is an instance of.
std::optional<FigInstanceScope> map_fig_instance(FigContext& context, json::Object& layer, FigStack stack,
                                                 std::string_view key, const FigInstanceScope* enclosing,
                                                 std::string_view layer_id) {
  std::optional<std::string> main;
  // If this id can't be read, `main` stays empty and the symbol data below decides.
  if (const FigValue* swapped = stack_entry(stack, "overriddenSymbolID")) main = guid_from_fields(*swapped);
  // The instance's own overrides come with its symbol data, whichever
  // component it ends up showing.
  const FigValue* symbol_data = stack_entry(stack, "symbolData");
  // Symbol data of another kind is treated as absent from here on, both for the component id and
  // for the overrides read further down.
  if (symbol_data != nullptr && symbol_data->as_object() == nullptr) symbol_data = nullptr;
  if (!main && symbol_data != nullptr) main = guid_entry(symbol_data, "symbolID");
  // Runs last because an assigned swap beats both ids above. When nothing is assigned, `main` is
  // left as it was.
  if (enclosing != nullptr)
    if (auto assigned = swapped_main(stack, *enclosing)) main = std::move(assigned);
  if (!main) {
    add_warning(context, kFigInstanceWithoutMain);
    return std::nullopt;
  }
  layer.insert("componentId", json::Value(*main));

  // Read once and walked twice: here for the REST properties, and again below for the assignments
  // the scope hands to its layers.
  const FigArray* assignment_list = array_of(stack_entry(stack, "componentPropAssignments"));
  json::Object properties;
  if (assignment_list != nullptr) {
    for (const FigValue& element : *assignment_list) {
      if (element.as_object() == nullptr) continue;
      auto def = guid_entry(&element, "defID");
      // An unreadable definition id is mapped to end() as well, so the next test covers both that
      // and an id the context doesn't know.
      auto known = def ? context.component_properties.find(*def) : context.component_properties.end();
      if (known == context.component_properties.end()) continue;
      const FigValue* value = first_entry(element, "value");
      if (value == nullptr || value->as_object() == nullptr) continue;
      if (auto entry = property_value(known->second.type, *value))
        properties.insert(json::Key(known->second.rest_name), std::move(*entry));
    }
  }
  // An instance whose assignments all fell away, for example one that only sets a VARIANT, gets no
  // key instead of an empty object.
  if (!properties.empty()) layer.insert("componentProperties", json::Value(std::move(properties)));

  // The id is readable but no such node was decoded. This is reported, unlike the recursive cases
  // below, which return without a warning.
  if (!context.nodes.contains(*main)) {
    add_warning(context, kFigInstanceOfMissingMain);
    return std::nullopt;
  }
  // Expanding a component inside itself would never end. This has to run before the component
  // joins the new scope's chain, otherwise each nested instance would find itself there.
  if (enclosing != nullptr)
    for (const std::string& seen : enclosing->chain)
      if (seen == *main) return std::nullopt;
  // Covers components that lie around the instance without being part of the instance chain, such
  // as a component holding an instance of itself directly.
  for (std::string_view around : context.open_outside_instances)
    if (around == *main) return std::nullopt;

  FigInstanceScope scope;
  // Nested scopes inherit the outermost id, so `layer_id` has no effect on them.
  scope.id = enclosing ? enclosing->id : std::string(layer_id);
  // The outermost instance leaves its path empty and its key out, since paths start at its
  // contents. Instance 1:21 inside instance 1:30 thus gets the path {"1:21"}.
  if (enclosing != nullptr) {
    scope.path = enclosing->path;
    scope.path.emplace_back(key);
    scope.chain = enclosing->chain;
  }
  scope.chain.push_back(*main);
  scope.main_component = *main;

  scope.enclosing = enclosing;
  // A nested instance's own changes go in front so that the enclosing instance's records are
  // stacked over them. The path must be complete by now because it is the prefix of each key.
  add_overrides(enclosing ? scope.front_overrides : scope.back_overrides,
                array_of(first_entry(symbol_data, "symbolOverrides")), scope.path, *main, enclosing != nullptr, false);
  // Derived records go behind at every depth. The flag is what lets fig_path_overrides lift them
  // out and place them last.
  add_overrides(scope.back_overrides, array_of(stack_entry(stack, "derivedSymbolData")), scope.path, *main, false, true);
  // Carrying the enclosing flag along lets one test on the innermost scope answer for the whole
  // chain.
  scope.overrides_in_chain = !scope.front_overrides.empty() || !scope.back_overrides.empty() ||
                             (enclosing != nullptr && enclosing->overrides_in_chain);
  // For instance 1:21 inside 1:30 the prefix grows from "I1:30" to "I1:30;1:21".
  if (enclosing != nullptr) {
    scope.layer_id_prefix = enclosing->layer_id_prefix;
    scope.layer_id_prefix += ';';
    scope.layer_id_prefix += key;
  } else {
    scope.layer_id_prefix = "I" + scope.id;
  }

  // This pass is looser than the first one: the definition need not be known and the value may be
  // of any kind. Readers of the assignment check its shape themselves.
  if (assignment_list != nullptr) {
    for (const FigValue& element : *assignment_list) {
      if (element.as_object() == nullptr) continue;
      auto def = guid_entry(&element, "defID");
      const FigValue* value = first_entry(element, "value");
      // try_emplace keeps the first assignment of a definition; a later one in the same list is
      // dropped.
      if (def && value != nullptr) scope.own_assignments.try_emplace(std::move(*def), value);
    }
  }
  // Nested scopes share the outermost one's list, so a change recorded at any depth lands in a
  // single array.
  scope.changed = enclosing ? enclosing->changed : std::make_shared<json::Array>();
  return scope;
}

// One path serves for the lookup in each scope of the chain, because add_overrides already put the
// prefix into the keys.
std::vector<FigOverrideRecord> fig_path_overrides(const FigInstanceScope& scope, const FigGuidPath& path) {
  std::vector<FigOverrideRecord> out;
  // The chain from the innermost scope out; fronts are laid down inner to
  // outer, backs outer to inner. Derived records come last, and those of
  // the outer scopes after the inner ones': they hold what follows from an
  // instance's geometry, and the outermost instance decides the geometry of
  // everything inside it (a nested instance's own derived size is the one
  // it has in its main component, not the one it has here).
  std::vector<const FigInstanceScope*> chain;
  for (const FigInstanceScope* s = &scope; s != nullptr; s = s->enclosing) chain.push_back(s);
  const auto lay = [&](const FigPathOverrides& overrides, bool derived) {
    // A back list can hold both kinds for one path, so each pass takes the kind it asks for and
    // leaves the other.
    if (auto listed = overrides.find(path); listed != overrides.end())
      for (const FigOverrideRecord& r : listed->second)
        if (r.derived == derived) out.push_back(r);
  };
  for (const FigInstanceScope* s : chain) lay(s->front_overrides, false);
  for (auto s = chain.rbegin(); s != chain.rend(); ++s) lay((*s)->back_overrides, false);
  for (const FigInstanceScope* s : chain) lay(s->back_overrides, true);
  return out;
}

const FigValue* fig_assigned_value(const FigInstanceScope& scope, std::string_view definition) {
  const FigValue* found = nullptr;
  // The walk doesn't stop at the first hit: each scope further out replaces what was found, which
  // is how the outermost assignment wins.
  for (const FigInstanceScope* s = &scope; s != nullptr; s = s->enclosing)
    if (auto assigned = s->own_assignments.find(definition); assigned != s->own_assignments.end())
      found = assigned->second;
  return found;
}

std::vector<std::string_view> fig_overridden_fields(std::span<const FigOverrideRecord> records) {
  std::vector<std::string_view> out;
  for (const FigOverrideRecord& r : records) {
    if (r.derived) continue;
    const FigObject* fields = r.record->as_object();
    if (fields == nullptr) continue;
    // Entries the table doesn't list, such as "guidPath", yield no name. The names returned point
    // into the static table, so they stay valid after the records are gone.
    for (const FigEntry& entry : *fields)
      for (const auto& [fig, rest] : kOverriddenFields)
        if (entry.name == fig && std::find(out.begin(), out.end(), rest) == out.end()) out.push_back(rest);
  }
  return out;
}

// For a component "State=On" inside the set "Button" this gives "Button". A parent that is missing
// or isn't a state group leads to the component's own name, but a set whose name can't be read
// gives nullopt without that fallback.
std::optional<std::string_view> fig_default_instance_name(const FigContext& context, const FigValue& main) {
  if (const FigValue* parent = first_entry(main, "parentIndex"))
    if (const FigValue* guid = first_entry(parent, "guid"))
      if (const auto key = guid_from_fields(*guid))
        if (const auto set = context.nodes.find(*key);
            set != context.nodes.end() && fig_is_true(first_entry(set->second, "isStateGroup")))
          return fig_text(first_entry(set->second, "name"));
  return fig_text(first_entry(main, "name"));
}

// Results come in the order of the field table and not in the order the record lists its fields.
std::vector<std::string_view> fig_instance_own_changes(FigStack stack, const FigValue& main,
                                                       std::optional<std::string_view> default_name, bool outermost) {
  std::vector<std::string_view> out;
  for (const auto& [fig, rest] : kOverriddenFields) {
    // An instance outside any other keeps its own interactions and export
    // settings whatever its component has: they are not overrides of it.
    if (outermost && (rest == "interactions" || rest == "exportSettings")) continue;
    // A field the instance's records don't set is inherited from the component and can't be a
    // change.
    const FigValue* own = stack_entry(stack, fig);
    if (own == nullptr) continue;
    // The name is compared with the default instance name, since for a variant the component's own
    // name ("State=On") is not what an untouched instance is called.
    if (rest == "name") {
      if (fig_text(own) != default_name) out.push_back(rest);
      continue;
    }
    const FigValue* copied = first_entry(main, fig);
    // Paints bound to a colour variable show the colour of the modes in
    // force, which the instance may see otherwise than its main component:
    // the binding, not the colour, is what the instance could change.
    const bool paints = fig == "fillPaints" || fig == "strokePaints";
    // A field the component lacks counts as changed, whatever value the instance has for it.
    const bool same = copied != nullptr && (paints ? fig_paints_without_bound_colours(*own) ==
                                                         fig_paints_without_bound_colours(*copied)
                                                   : *own == *copied);
    if (!same && std::find(out.begin(), out.end(), rest) == out.end()) out.push_back(rest);
  }
  return out;
}

std::optional<std::string> prop_ref_definition(const FigValue* prop_ref) {
  // The program's own writer spells the field "defId"; both name the
  // definition.
  const FigValue* def = first_entry(prop_ref, "defID");
  // The second spelling is tried when the first is absent, not when it is present but unreadable.
  if (def == nullptr) def = first_entry(prop_ref, "defId");
  return def ? guid_from_fields(*def) : std::nullopt;
}

namespace {

// Unlike property_value, this fills in a default when the initial value is missing or of the wrong
// kind: true for BOOL and an empty text for TEXT. An INSTANCE_SWAP without a readable id has no
// such default and is left out.
std::optional<json::Value> property_definition(std::string_view type, const FigValue* initial) {
  if (type == "BOOL") {
    const FigValue* b = first_entry(initial, "boolValue");
    const bool* flag = b ? std::get_if<bool>(&b->kind) : nullptr;
    return json::Value(json::Object{{"type", json::Value("BOOLEAN")}, {"defaultValue", json::Value(flag ? *flag : true)}});
  }
  if (type == "TEXT") {
    const FigValue* t = first_entry(initial, "textValue");
    auto characters = fig_text(first_entry(t, "characters"));
    return json::Value(
        json::Object{{"type", json::Value("TEXT")}, {"defaultValue", json::Value(characters.value_or(std::string_view()))}});
  }
  // A variant property is written with its type alone.
  if (type == "VARIANT") return json::Value(json::Object{{"type", json::Value("VARIANT")}});
  if (type == "INSTANCE_SWAP") {
    auto id = guid_entry(initial, "guidValue");
    if (!id) return std::nullopt;
    return json::Value(json::Object{{"type", json::Value("INSTANCE_SWAP")}, {"defaultValue", json::Value(*id)}});
  }
  return std::nullopt;
}

// Changes A to Z and leaves other bytes alone, so the result doesn't depend on the locale and
// UTF-8 sequences stay whole.
std::string lowered_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

void map_fig_component_properties(FigContext& context, json::Object& layer, FigStack stack,
                                  std::string_view layer_id) {
  // Made into an object once (a later member of one name wins): a list in
  // any order kept sorted at each definition would move most of it.
  std::vector<json::Member> definitions;
  if (const FigArray* defs = array_of(stack_entry(stack, "componentPropDefs"))) {
    for (const FigValue& def : *defs) {
      const FigObject* fields = def.as_object();
      if (fields == nullptr || fields->empty()) continue;
      // The flag must be a real true. An integer 1 doesn't delete the definition.
      if (fig_is_true(first_entry(def, "isDeleted"))) continue;
      auto id = guid_entry(&def, "id");
      if (!id) continue;
      // The type and REST name come from the context's table, so a definition not registered there
      // can't be written.
      auto known = context.component_properties.find(*id);
      if (known == context.component_properties.end()) continue;
      const std::string& type = known->second.type;
      // property_definition would drop such a type silently; testing here lets the user be told,
      // for example about "slot" for SLOT.
      if (type != "BOOL" && type != "TEXT" && type != "VARIANT" && type != "INSTANCE_SWAP") {
        add_named_warning(context, lowered_ascii(type), " component properties are not supported and were skipped");
        continue;
      }
      if (auto written = property_definition(type, first_entry(def, "initialValue")))
        definitions.push_back(json::Member{json::Key(known->second.rest_name), std::move(*written)});
    }
  }
  if (!definitions.empty())
    layer.insert("componentPropertyDefinitions", json::Value(json::Object::from_members(std::move(definitions))));

  if (stack.empty()) return;
  std::optional<std::string_view> description;
  const FigValue* own = stack_entry(stack, "symbolDescription");
  if (own != nullptr) description = fig_text(own);
  // The plain description is consulted when the symbol's is absent or unreadable. An empty symbol
  // description is readable, so it blocks the fallback and the test below then records nothing.
  if (!description) {
    if (const FigValue* plain = stack_entry(stack, "description")) description = fig_text(plain);
  }
  if (!description || description->empty()) return;
  // The table is chosen by the layer's REST type, so "type" must be in the layer before this
  // function is called. Anything but COMPONENT_SET goes to the components.
  const json::Value* type = layer.find("type");
  const bool is_set = type != nullptr && type->is_string() && type->as_string() == "COMPONENT_SET";
  std::vector<json::Member>& table = is_set ? context.component_sets : context.components;
  table.push_back(
      json::Member{json::Key(layer_id), json::Value(json::Object{{"description", json::Value(*description)}})});
}

}  // namespace sketvane::format
