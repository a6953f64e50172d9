#include "format/fig/map/fig_document.hpp"

#include <algorithm>
#include <array>
#include <tuple>

#include "format/fig/map/fig_layers.hpp"
#include "format/fig/map/fig_readers.hpp"
#include "format/fig/map/fig_variables.hpp"

namespace sketvane::format {

namespace json = base::json;

namespace {

std::optional<std::string_view> text_of(const FigValue& value, std::string_view name) {
  return fig_text(first_entry(value, name));
}

void add_property_definitions(FigContext& context, const FigValue& node) {
  const FigValue* defs = first_entry(node, "componentPropDefs");
  const FigArray* items = defs ? defs->as_array() : nullptr;
  if (items == nullptr) return;
  for (const FigValue& def : *items) {
    if (def.as_object() == nullptr) continue;
    const FigValue* id = first_entry(def, "id");
    auto id_text = id ? guid_from_fields(*id) : std::nullopt;
    auto name = text_of(def, "name");
    auto type = text_of(def, "type");
    if (!id_text || !name || !type) continue;
    context.component_properties[*id_text] =
        FigComponentProperty{std::string(*name) + "#" + *id_text, std::string(*type)};
  }
}

}  // namespace

FigContext index_fig_message(const FigValue& message) {
  FigContext context;
  const FigValue* changes = first_entry(message, "nodeChanges");
  if (const FigArray* list = changes ? changes->as_array() : nullptr) {
    for (const FigValue& node : *list) {
      const FigValue* guid = first_entry(node, "guid");
      auto key = guid ? guid_from_fields(*guid) : std::nullopt;
      if (!key) continue;
      if (auto phase = text_of(node, "phase"); phase && *phase == "REMOVED") continue;
      if (const FigValue* parent = first_entry(node, "parentIndex"); parent && parent->as_object()) {
        if (const FigValue* parent_guid = first_entry(*parent, "guid")) {
          if (auto parent_key = guid_from_fields(*parent_guid)) {
            const std::string_view position = text_of(*parent, "position").value_or(std::string_view());
            context.children[*parent_key].emplace_back(position, *key);
          }
        }
      }
      add_property_definitions(context, node);
      context.nodes.insert_or_assign(std::move(*key), &node);
    }
  }
  for (auto& [parent, list] : context.children) {
    std::stable_sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second == b.second; }),
               list.end());
  }
  const FigValue* blobs = first_entry(message, "blobs");
  if (const FigArray* list = blobs ? blobs->as_array() : nullptr) {
    context.blobs.reserve(list->size());
    for (const FigValue& blob : *list) {
      const FigValue* bytes = first_entry(blob, "bytes");
      const FigBytes* data = bytes ? std::get_if<FigBytes>(&bytes->kind) : nullptr;
      context.blobs.push_back(data ? std::span<const std::uint8_t>(*data) : std::span<const std::uint8_t>());
    }
  }
  return context;
}

json::Array map_fig_style_definitions(FigContext& context) {
  struct Record {
    std::string_view sort_key;
    std::string_view guid;
    const FigValue* node;
  };
  std::vector<Record> records;
  for (const auto& [guid, node] : context.nodes) {
    const FigObject* fields = node->as_object();
    if (fields == nullptr || fields->empty()) continue;
    if (fig_is_true(first_entry(*node, "isSoftDeleted")) || fig_is_true(first_entry(*node, "isSoftDeletedStyle")))
      continue;
    auto type = text_of(*node, "styleType");
    if (!type || (*type != "FILL" && *type != "TEXT" && *type != "EFFECT" && *type != "GRID")) continue;
    records.push_back({text_of(*node, "sortPosition").value_or(std::string_view()), guid, node});
  }
  std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
    return std::tie(a.sort_key, a.guid) < std::tie(b.sort_key, b.guid);
  });
  json::Array out;
  for (const Record& r : records) {
    // A style's node is a walk of its own, apart from the pages' layers.
    context.mapped_outside_instances.clear();
    auto layer = map_fig_layers(context, r.guid, nullptr, kFigIdentity, std::nullopt, 0);
    if (!layer) break;
    json::Object def;
    def.insert("id", json::Value(r.guid));
    const FigValue* name = first_entry(*r.node, "name");
    def.insert("name", json::Value(fig_text(name).value_or("Style")));
    std::string_view description;
    if (const FigValue* d = first_entry(*r.node, "styleDescription"))
      description = fig_text(d).value_or(std::string_view());
    else
      description = text_of(*r.node, "description").value_or(std::string_view());
    def.insert("description", json::Value(description));
    def.insert("styleType", json::Value(*text_of(*r.node, "styleType")));
    def.insert("node", std::move(*layer));
    out.push_back(json::Value(std::move(def)));
  }
  return out;
}

FigMapped map_fig_document(const FigValue& message, std::string_view name, std::uint64_t instance_copy_budget,
                           FigPathForm path_form, FigValueForm value_form) {
  FigContext context = index_fig_message(message);
  context.instance_copy_budget = instance_copy_budget;
  context.path_form = path_form;
  context.value_form = value_form;

  std::string document_id = "0:0";
  std::vector<std::string> candidates;
  bool found_document = false;
  for (const auto& [guid, node] : context.nodes) {
    if (auto type = text_of(*node, "type"); type && *type == "DOCUMENT") {
      document_id = guid;
      candidates = child_keys_of(context, guid);
      found_document = true;
      break;
    }
  }
  if (!found_document) {
    for (const auto& [guid, node] : context.nodes)
      if (auto type = text_of(*node, "type"); type && *type == "CANVAS") candidates.push_back(guid);
  }

  json::Array pages;
  for (const std::string& guid : candidates) {
    auto found = context.nodes.find(guid);
    if (found == context.nodes.end()) continue;
    const FigValue& canvas = *found->second;
    const FigObject* fields = canvas.as_object();
    auto type = text_of(canvas, "type");
    if (fields == nullptr || fields->empty() || !type || *type != "CANVAS") {
      add_warning(context, std::string_view("document children other than pages were skipped"));
      continue;
    }
    if (fig_is_true(first_entry(canvas, "internalOnly"))) continue;
    const std::array<const FigValue*, 1> own{&canvas};
    const FigStack stack(own);
    json::Object page;
    page.insert("id", json::Value(guid));
    page.insert("type", json::Value("CANVAS"));
    copy_text_field(page, stack, "name", "name");
    if (const FigValue* bg = first_entry(canvas, "backgroundColor")) page.insert("backgroundColor", color_from_fields(*bg));
    if (const FigValue* bg = first_entry(canvas, "prototypeBackgroundColor"))
      page.insert("prototypeBackgrounds", json::Value(json::Array{color_from_fields(*bg)}));

    struct Flow {
      std::string_view sort_key;
      json::Value value;
    };
    std::vector<Flow> flows;
    json::Array children;
    for (const std::string& child : child_keys_of(context, guid)) {
      if (auto node = context.nodes.find(child); node != context.nodes.end()) {
        if (const FigValue* start = first_entry(*node->second, "prototypeStartingPoint")) {
          std::string_view flow_name = text_of(*start, "name").value_or(std::string_view());
          if (flow_name.empty()) flow_name = "Flow";
          flows.push_back({text_of(*start, "position").value_or(std::string_view()),
                           json::Value(json::Object{{"name", json::Value(flow_name)}, {"nodeId", json::Value(child)}})});
        }
      }
      if (auto layer = map_fig_layers(context, child, nullptr, kFigIdentity, std::nullopt, 0))
        children.push_back(std::move(*layer));
    }
    if (!flows.empty()) {
      std::stable_sort(flows.begin(), flows.end(), [](const Flow& a, const Flow& b) { return a.sort_key < b.sort_key; });
      json::Array list;
      for (Flow& f : flows) list.push_back(std::move(f.value));
      page.insert("flowStartingPoints", json::Value(std::move(list)));
    }
    page.insert("children", json::Value(std::move(children)));
    map_fig_bound_variables(context, page, stack);
    pages.push_back(json::Value(std::move(page)));
  }
  if (pages.empty()) add_warning(context, std::string_view("the file has no pages"));

  json::Object root;
  root.insert("name", json::Value(name));
  // Inserted one by one: the members of a braced list are copied, and a copy
  // of the pages would be a copy of every layer.
  json::Object document;
  document.insert("children", json::Value(std::move(pages)));
  document.insert("id", json::Value(document_id));
  document.insert("type", json::Value("DOCUMENT"));
  root.insert("document", json::Value(std::move(document)));
  if (!context.styles.empty())
    root.insert("styles", json::Value(json::Object::from_members(std::exchange(context.styles, {}))));
  if (!context.components.empty())
    root.insert("components", json::Value(json::Object::from_members(std::exchange(context.components, {}))));
  if (!context.component_sets.empty())
    root.insert("componentSets", json::Value(json::Object::from_members(std::exchange(context.component_sets, {}))));
  json::Array definitions = map_fig_style_definitions(context);
  if (!definitions.empty()) root.insert("styleDefinitions", json::Value(std::move(definitions)));
  if (auto meta = map_fig_variables(context)) root.insert("meta", std::move(*meta));
  return {context.tree.keep(json::Value(std::move(root))), std::move(context.warnings), std::move(context.paints),
          std::move(context.transforms)};
}

}  // namespace sketvane::format
