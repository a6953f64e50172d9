// Copy, cut, paste and delete of layers through the engine's own clipboard.
// The clipboard belongs to the engine, not to a tab: layers copied in one
// open document can be pasted into another, which then brings along the
// components their instances show, through the team-library operations.

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/typed.hpp"
#include "base/json/value.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/edit_p.hpp"
#include "engine/cmd/library/library_import.hpp"
#include "engine/components/component_rules.hpp"
#include "engine/core/args.hpp"
#include "engine/core/engine.hpp"
#include "engine/library/library_listings.hpp"
#include "engine/support/collectors.hpp"
#include "engine/support/structure_helpers.hpp"
#include "geom/bounds.hpp"
#include "geom/point.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine::edit_cmd {

namespace {

using base::json::Array;
using base::json::Object;

constexpr std::string_view kClipboardEmpty = "the clipboard is empty";
constexpr std::string_view kFlatParent = "can't paste into a layer that is scaled to nothing";

struct TargetArgs {
  std::vector<NodeId> ids;
};
constexpr auto json_describe(base::json::Tag<TargetArgs>) {
  return base::json::record<TargetArgs>("TargetArgs", args::targets(&TargetArgs::ids));
}

struct PasteArgs {
  std::optional<NodeId> parent;
  std::optional<double> x;
  std::optional<double> y;
};
constexpr auto json_describe(base::json::Tag<PasteArgs>) {
  return base::json::record<PasteArgs>("PasteArgs", args::node_id("parent", &PasteArgs::parent),
                                       args::number("x", &PasteArgs::x), args::number("y", &PasteArgs::y));
}

Value id_list(std::span<const NodeId> ids) {
  Array out;
  for (NodeId id : ids) out.push_back(Value(id));
  return Value(std::move(out));
}

// ---- copy

[[nodiscard]] std::expected<std::size_t, CommandError> copy_to_clipboard(Engine& engine,
                                                                         std::span<const NodeId> ids) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& d = *tab->document;
  const std::vector<NodeId> top = in_layer_order(d, topmost_ids(d, ids));

  Clipboard clip;
  clip.copied_properties = std::move(engine.clipboard.copied_properties);
  for (NodeId id : top) {
    ClipEntry entry{.id = id};
    for (NodeId sub : doc::subtree_ids(d, id)) {
      const doc::Node* n = d.node(sub);
      if (!n) continue;
      entry.records.push_back(*n);
      std::set<std::string, std::less<>> keys;
      n->image_refs(keys);
      for (const std::string& key : keys) {
        if (auto it = d.images.find(key); it != d.images.end()) clip.images.try_emplace(key, it->second);
      }
    }
    if (!entry.records.empty()) entry.records.front().transform = doc::world_transform(d, id);
    clip.bounds = geom::unite(clip.bounds, doc::world_bounds(d, id));
    clip.entries.push_back(std::move(entry));
  }
  clip.source_path = tab->path;
  clip.source_tab = tab->id;
  clip.source_document = tab->document;
  engine.clipboard = std::move(clip);
  return engine.clipboard.entries.size();
}

// ---- delete

// Removes the topmost of the targets with their subtrees, clears the
// selection and answers the layers it removed. Pages are removed with the
// page commands: they are passed over before the reduction to topmost
// layers, or a page among the targets would hide the layers on it that are
// targets too, and the answer would name a page that is still there.
[[nodiscard]] CommandResult delete_layers(Engine& engine, std::span<const NodeId> ids) {
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  doc::Document& doc = **d;
  std::vector<NodeId> layers;
  for (NodeId id : ids) {
    const doc::Node* n = doc.node(id);
    if (!n || !n->is(doc::NodeType::Page)) layers.push_back(id);
  }
  std::vector<NodeId> removed;
  for (NodeId id : topmost_ids(doc, layers)) {
    if (auto r = doc::remove_node(doc, id); !r) return std::unexpected(doc::command_error_from(r.error()));
    removed.push_back(id);
  }
  set_selection(engine, {});
  return Value(Object{{"deleted", id_list(removed)}});
}

// ---- paste

using PasteMap = std::map<NodeId, NodeId>;

std::optional<NodeId> mapped_id(const PasteMap& map, NodeId old) {
  auto it = map.find(old);
  return it == map.end() ? std::nullopt : std::optional<NodeId>(it->second);
}

// The instance-swap definitions of the main component an instance shows in
// `source`; null when it is not a component there.
const doc::NodeKind::Component* swap_definitions(const doc::Document& source, NodeId main) {
  const doc::Node* n = source.node(main);
  return n ? n->as<doc::NodeKind::Component>() : nullptr;
}

bool is_instance_swap(const doc::NodeKind::Component* defs, std::string_view name) {
  if (!defs) return false;
  auto it = defs->props.find(name);
  return it != defs->props.end() && std::holds_alternative<doc::InstanceSwapProp>(it->second);
}

// The main components of the pasted instances, and the components their
// instance-swap values choose, in the order met, each once.
std::vector<NodeId> used_components(const doc::Document& source, const PasteMap& pasted) {
  std::vector<NodeId> out;
  std::set<NodeId> seen;
  const auto add = [&](NodeId id) {
    if (seen.insert(id).second) out.push_back(id);
  };
  for (const auto& [old, now] : pasted) {
    const doc::Node* n = source.node(old);
    const auto* inst = n ? n->as<doc::NodeKind::Instance>() : nullptr;
    if (!inst) continue;
    add(inst->component);
    const doc::NodeKind::Component* defs = swap_definitions(source, inst->component);
    if (!defs) continue;
    for (const auto& [name, def] : defs->props) {
      if (!std::holds_alternative<doc::InstanceSwapProp>(def)) continue;
      auto value = inst->props.find(name);
      if (value == inst->props.end()) continue;
      if (const std::optional<NodeId> chosen = value_as_node_id(value->second)) add(*chosen);
    }
  }
  return out;
}

// Whether the library lists the component (or the set it is a variant of)
// and its published document holds it.
bool lists_and_holds(const doc::PublishedLibrary& library, NodeId id) {
  if (!library.document || !library.document->node(id)) return false;
  const std::optional<NodeId> root = inside_component(*library.document, id);
  const auto& entries = library.manifest.components;
  return std::any_of(entries.begin(), entries.end(),
                     [&](const doc::LibraryAsset& a) { return a.id == id || (root && a.id == *root); });
}

void link_library(doc::Document& target, doc::LibraryLink link) {
  if (doc::library_link_by_id(target, link.id)) return;
  target.libraries.make_mut().enabled.push_back(std::move(link));
}

// The components that the source file's library copies stand for: a copy
// of the target's own library goes back to the layers it was copied from,
// any other is brought along with its record (and the source's link to its
// library, when the target has none). Answers source id -> target id.
[[nodiscard]] std::expected<PasteMap, CommandError> library_copies_for(doc::Document& target,
                                                                     const doc::Document& source,
                                                                     std::span<const NodeId> used,
                                                                     const PasteMap& pasted) {
  std::vector<NodeId> copies;
  for (NodeId id : used) {
    if (!doc::in_library_components_page(source, id)) continue;
    const std::optional<NodeId> root = inside_component(source, id);
    copies.push_back(root ? *root : id);
  }
  PasteMap out;
  if (copies.empty()) return out;
  const doc::PublishedLibrary* own = target.published_library.get();
  std::set<NodeId> bring;
  for (NodeId component : collect_needed_components(source, copies)) {
    for (const doc::ImportedComponent& record : source.libraries->components) {
      if (record.root != component) continue;
      if (own && record.library == own->manifest.id) {
        for (const auto& [in_library, local] : record.ids)
          if (target.node(in_library)) out[local] = in_library;
        break;
      }
      bring.insert(component);
      if (const doc::LibraryLink* link = doc::library_link_by_id(source, record.library)) link_library(target, *link);
      break;
    }
  }
  if (bring.empty()) return out;
  auto brought = copy_foreign_layers(target, source, pasted, &bring);
  if (!brought) return std::unexpected(brought.error());
  out.insert(brought->begin(), brought->end());
  return out;
}

// The components of the source's own published library that the pasted
// instances use, imported as linked copies; the target then links the
// library at the source's path. Answers library id -> target id.
[[nodiscard]] std::expected<PasteMap, CommandError> own_library_components(doc::Document& target,
                                                                         const doc::Document& source,
                                                                         const std::optional<std::string>& source_path,
                                                                         std::span<const NodeId> used) {
  const doc::PublishedLibrary* library = source.published_library.get();
  if (!library) return PasteMap{};
  if (target.published_library && target.published_library->manifest.id == library->manifest.id) return PasteMap{};
  std::vector<NodeId> ids;
  for (NodeId id : used)
    if (!doc::in_library_components_page(source, id) && lists_and_holds(*library, id)) ids.push_back(id);
  if (ids.empty()) return PasteMap{};
  auto imported = import_components(target, *library, ids, false);
  if (!imported) return std::unexpected(imported.error());
  if (source_path)
    link_library(target, doc::LibraryLink{.id = library->manifest.id,
                                          .name = library->manifest.name,
                                          .path = *source_path,
                                          .version = library->manifest.version});
  return std::move(*imported);
}

// Where the pasted records' references to layers of the source file now
// point: the pasted copy, else the component brought or imported for it,
// else an id of this paste that no layer has (the same one for every
// reference to the same layer), so nothing pasted names an unrelated layer
// of the target.
class ReferenceMap {
 public:
  ReferenceMap(doc::Document& target, const PasteMap& pasted, const PasteMap& components)
      : target_(target), pasted_(pasted), components_(components) {}

  std::optional<NodeId> known(NodeId old) const {
    if (auto to = mapped_id(pasted_, old)) return to;
    return mapped_id(components_, old);
  }

  [[nodiscard]] std::expected<NodeId, CommandError> resolve(NodeId old) {
    if (auto to = known(old)) return *to;
    if (auto to = mapped_id(fresh_, old)) return *to;
    std::set<NodeId> reserved;
    for (const auto& [from, to] : fresh_) reserved.insert(to);
    // Taken from the counter, which moves on as it does for the pasted
    // layers.
    auto id = target_.new_node_id(reserved);
    if (!id) return std::unexpected(doc::command_error_from(id.error()));
    fresh_.emplace(old, *id);
    return *id;
  }

 private:
  doc::Document& target_;
  const PasteMap& pasted_;
  const PasteMap& components_;
  PasteMap fresh_;
};

// Instance-swap values follow the chosen component to its copy; a value
// whose component came along in no way is removed, so the property falls
// back to the component's default.
void remap_swap_choices(doc::NodeKind::Instance& instance, const doc::NodeKind::Component* defs,
                        const ReferenceMap& refs) {
  for (auto it = instance.props.begin(); it != instance.props.end();) {
    if (!is_instance_swap(defs, it->first)) {
      ++it;
      continue;
    }
    const std::optional<NodeId> chosen = value_as_node_id(it->second);
    if (const std::optional<NodeId> to = chosen ? refs.known(*chosen) : std::nullopt) {
      it->second = Value(*to);
      ++it;
    } else {
      it = instance.props.erase(it);
    }
  }
}

// The styles and variables of the source file that the pasted layers use
// come along, and the layers point to them: left with the source's ids,
// they would show nothing of them here and be taken over by the next style
// or variable this file makes under the same id.
void bring_styles_and_variables(doc::Document& target, const doc::Document& source, const PasteMap& pasted) {
  const auto add_styles_used = [](const doc::Node& layer, AssetIdSet& out) {
    std::vector<std::string> ids;
    append_style_ids(layer, ids);
    out.insert(ids.begin(), ids.end());
  };
  AssetIdSet styles;
  VariablesUsed variables;
  for (const auto& [old_id, new_id] : pasted) {
    if (const doc::Node* old = source.node(old_id)) {
      add_styles_used(*old, styles);
      add_variables_used(*old, variables);
    }
  }
  if (styles.empty() && variables.variables.empty() && variables.collections.empty()) return;
  variables.variables.merge(variables_bound_to_styles(source, styles));
  const LinkedVariableCopies variable_copies =
      copy_file_variables(target, source, variables.variables, variables.collections);
  const AssetIdMap style_copies = copy_file_styles(target, source, styles, variable_copies.variables);
  for (const auto& [old_id, new_id] : pasted) {
    const doc::Node* old = source.node(old_id);
    if (!old || !target.node(new_id)) continue;
    AssetIdSet own_styles;
    VariablesUsed own_variables;
    add_styles_used(*old, own_styles);
    add_variables_used(*old, own_variables);
    if (own_styles.empty() && own_variables.variables.empty() && own_variables.collections.empty()) continue;
    doc::Node* n = target.get_node_mut(new_id);
    rewrite_style_links(*n, style_copies);
    rewrite_bindings(*n, variable_copies);
  }
}

// A paste from another tab: brings along the components the pasted
// instances use, then points the pasted records' references at them.
[[nodiscard]] std::expected<void, CommandError> paste_nodes(doc::Document& target, const doc::Document& source,
                                                          const std::optional<std::string>& source_path,
                                                          const PasteMap& pasted) {
  const std::vector<NodeId> used = used_components(source, pasted);
  auto components = library_copies_for(target, source, used, pasted);
  if (!components) return std::unexpected(components.error());
  auto own = own_library_components(target, source, source_path, used);
  if (!own) return std::unexpected(own.error());
  components->insert(own->begin(), own->end());

  bring_styles_and_variables(target, source, pasted);

  ReferenceMap refs(target, pasted, *components);
  for (const auto& [old_id, new_id] : pasted) {
    const doc::Node* old = source.node(old_id);
    if (!old || !target.node(new_id)) continue;
    std::optional<NodeId> source_layer;
    if (old->cold().source) {
      auto to = refs.resolve(*old->cold().source);
      if (!to) return std::unexpected(to.error());
      source_layer = *to;
    }
    const auto* inst = old->as<doc::NodeKind::Instance>();
    std::optional<NodeId> main;
    if (inst) {
      auto to = refs.resolve(inst->component);
      if (!to) return std::unexpected(to.error());
      main = *to;
    }
    if (!source_layer && !main) continue;
    doc::Node* n = target.get_node_mut(new_id);
    if (source_layer) n->cold_mut().source = *source_layer;
    auto* now = n->as<doc::NodeKind::Instance>();
    if (!main || !now) continue;
    now->component = *main;
    remap_swap_choices(*now, swap_definitions(source, inst->component), refs);
  }
  return {};
}

// Pastes every clipboard entry under `parent` of the active document and
// answers the new top-level ids in entry order. `position` is where the
// top-left of the clipboard's bounds lands, in page coordinates.
[[nodiscard]] std::expected<std::vector<NodeId>, CommandError> paste_clipboard(
    Engine& engine, std::string_view command, NodeId parent, std::optional<geom::Point> position) {
  const Clipboard clip = engine.clipboard;
  if (clip.entries.empty())
    return std::unexpected(CommandError::not_available(std::string(command), std::string(kClipboardEmpty)));
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // Tab ids are never reused: a file closed and opened again is another tab.
  const bool from_other_tab = clip.source_document && tab->id != clip.source_tab;
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  doc::Document& doc = **d;

  for (const auto& [key, image] : clip.images) doc.images.try_emplace(key, image);

  const std::optional<NodeId> page = doc::page_of(doc, parent);
  geom::Point offset{0, 0};
  if (position && clip.bounds) offset = {position->x - clip.bounds->x0, position->y - clip.bounds->y0};

  std::vector<NodeId> out;
  PasteMap pasted;
  std::set<NodeId> taken;
  for (const ClipEntry& entry : clip.entries) {
    if (entry.records.empty()) continue;
    std::map<NodeId, NodeId> ids;
    for (const doc::Node& rec : entry.records) {
      auto fresh = doc.new_node_id(taken);
      if (!fresh) return std::unexpected(doc::command_error_from(fresh.error()));
      taken.insert(*fresh);
      ids.emplace(rec.id, *fresh);
    }
    std::vector<doc::Node> records = entry.records;
    NodeId under = parent;
    if (records.front().is(doc::NodeType::Section) && page) {
      const doc::Node* p = doc.node(parent);
      if (p && !p->is(doc::NodeType::Page) && !p->is(doc::NodeType::Section)) under = *page;
    }
    const geom::Transform to_parent = geom::affine_inverse(doc::world_transform(doc, under));
    if (!to_parent.is_finite()) return std::unexpected(CommandError::failed(std::string(kFlatParent)));
    const geom::Transform shift{1, 0, 0, 1, offset.x, offset.y};
    records.front().transform =
        geom::affine_mul(to_parent, geom::affine_mul(shift, records.front().transform));
    if (!records.front().transform.is_finite())
      return std::unexpected(CommandError::failed(std::string(kFlatParent)));
    auto root = doc::copy_subtree_into(doc, records, ids, entry.id, under, std::nullopt);
    if (!root) return std::unexpected(doc::command_error_from(root.error()));
    out.push_back(*root);
    pasted.insert(ids.begin(), ids.end());
  }
  if (from_other_tab) {
    if (auto r = paste_nodes(doc, **clip.source_document, clip.source_path, pasted); !r)
      return std::unexpected(r.error());
  }
  return out;
}

[[nodiscard]] CommandResult answer_pasted(Engine& engine, std::vector<NodeId> ids) {
  Value result(Object{{"ids", id_list(ids)}});
  set_selection(engine, std::move(ids));
  return result;
}

// The top-left of the layer's page bounds, when it has bounds.
std::optional<geom::Point> top_left(const doc::Document& d, NodeId id) {
  const std::optional<geom::Bounds> b = doc::world_bounds(d, id);
  if (!b) return std::nullopt;
  return geom::Point{b->x0, b->y0};
}

// Where a plain paste lands: at the copied place when that is in view (or
// inside the container pasted into), else centred in the view (or on the
// container).
std::optional<geom::Point> paste_position(const OpenDoc& tab, const geom::Bounds& b,
                                          std::optional<NodeId> container) {
  const double w = b.width();
  const double h = b.height();
  if (!container) {
    const ViewState& v = tab.view;
    const double z = std::max(v.zoom, 1e-9);
    const double x0 = v.center_x - v.view_width / (2 * z);
    const double y0 = v.center_y - v.view_height / (2 * z);
    const double ix = std::min(b.x1, x0 + v.view_width / z) - std::max(b.x0, x0);
    const double iy = std::min(b.y1, y0 + v.view_height / z) - std::max(b.y0, y0);
    // Out of view when the overlap has no area; an overlap that is not a
    // number counts as some area.
    if (!(ix <= 0 || iy <= 0)) return std::nullopt;
    return geom::Point{v.center_x - w / 2, v.center_y - h / 2};
  }
  const std::optional<geom::Bounds> c = doc::world_bounds(*tab.document, *container);
  if (!c) return std::nullopt;
  auto within = [](double lo, double v, double hi) { return lo <= v && v < hi; };
  if (within(c->x0, b.x0, c->x1) && within(c->x0, b.x1, c->x1) && within(c->y0, b.y0, c->y1) &&
      within(c->y0, b.y1, c->y1))
    return std::nullopt;
  return geom::Point{(c->x0 + c->x1) / 2 - w / 2, (c->y0 + c->y1) / 2 - h / 2};
}

}  // namespace

CommandResult delete_command(Engine& engine, const Value& params) {
  auto a = read_args<TargetArgs>("edit.delete", engine, params);
  if (!a) return std::unexpected(a.error());
  return delete_layers(engine, a->ids);
}

CommandResult copy_command(Engine& engine, const Value& params) {
  auto a = read_args<TargetArgs>("edit.copy", engine, params);
  if (!a) return std::unexpected(a.error());
  auto n = copy_to_clipboard(engine, a->ids);
  if (!n) return std::unexpected(n.error());
  return Value(Object{{"copied", static_cast<std::uint64_t>(*n)}});
}

CommandResult cut_command(Engine& engine, const Value& params) {
  auto a = read_args<TargetArgs>("edit.cut", engine, params);
  if (!a) return std::unexpected(a.error());
  if (auto n = copy_to_clipboard(engine, a->ids); !n) return std::unexpected(n.error());
  return delete_layers(engine, a->ids);
}

CommandResult paste_command(Engine& engine, const Value& params) {
  auto a = read_args<PasteArgs>("edit.paste", engine, params);
  if (!a) return std::unexpected(a.error());
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& d = *tab->document;

  std::optional<NodeId> container = a->parent;
  if (!container && tab->selection.size() == 1) {
    const doc::Node* n = d.node(tab->selection.front());
    if (n && (n->is(doc::NodeType::Frame) || n->is(doc::NodeType::Component) ||
              n->is(doc::NodeType::ComponentSet)))
      container = n->id;
  }
  if (!container && !tab->page) return std::unexpected(CommandError::no_open_document());
  const NodeId parent = container ? *container : *tab->page;

  std::optional<geom::Point> position;
  if (a->x && a->y) {
    position = geom::Point{*a->x, *a->y};
  } else if (engine.clipboard.bounds) {
    position = paste_position(*tab, *engine.clipboard.bounds, container);
  }
  auto ids = paste_clipboard(engine, "edit.paste", parent, position);
  if (!ids) return std::unexpected(ids.error());
  return answer_pasted(engine, std::move(*ids));
}

CommandResult paste_over_command(Engine& engine, const Value&) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& d = *tab->document;
  std::optional<NodeId> parent;
  std::optional<geom::Point> position;
  if (!tab->selection.empty()) {
    if (const doc::Node* first = d.node(tab->selection.front())) {
      parent = first->parent;
      position = top_left(d, first->id);
    }
  }
  if (!parent) parent = tab->page;
  if (!parent) return std::unexpected(CommandError::no_open_document());
  auto ids = paste_clipboard(engine, "edit.pasteOver", *parent, position);
  if (!ids) return std::unexpected(ids.error());
  return answer_pasted(engine, std::move(*ids));
}

CommandResult paste_replace_command(Engine& engine, const Value& params) {
  auto a = read_args<TargetArgs>("edit.pasteReplace", engine, params);
  if (!a) return std::unexpected(a.error());
  std::vector<NodeId> all;
  for (NodeId target : a->ids) {
    const OpenDoc* tab = engine.active_tab();
    if (!tab) return std::unexpected(CommandError::no_open_document());
    const doc::Document& d = *tab->document;
    const doc::Node* n = d.node(target);
    if (!n) continue;
    if (!n->parent)
      return std::unexpected(CommandError::invalid_params("edit.pasteReplace", "can't replace a page"));
    const NodeId parent = *n->parent;
    const std::optional<std::size_t> index = doc::child_index(d, target);
    const std::optional<geom::Point> position = top_left(d, target);
    auto ids = paste_clipboard(engine, "edit.pasteReplace", parent, position);
    if (!ids) return std::unexpected(ids.error());
    auto doc = active_doc_mut(engine);
    if (!doc) return std::unexpected(doc.error());
    if (index) {
      for (std::size_t k = 0; k < ids->size(); ++k) (void)doc::reorder_node(**doc, (*ids)[k], *index + k);
    }
    if (auto r = doc::remove_node(**doc, target); !r)
      return std::unexpected(doc::command_error_from(r.error()));
    all.insert(all.end(), ids->begin(), ids->end());
  }
  return answer_pasted(engine, std::move(all));
}

}  // namespace sketvane::engine::edit_cmd
