// Copy, cut, paste and delete of layers through the engine's own clipboard.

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

#include <fmt/format.h>

#include "base/json/typed.hpp"
#include "base/json/value.hpp"
#include "base/quote_input.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/edit_p.hpp"
#include "engine/cmd/library/library_import.hpp"
#include "engine/cmd/library/library_refs.hpp"
#include "engine/core/args.hpp"
#include "engine/core/engine.hpp"
#include "engine/library/library_listings.hpp"
#include "engine/support/structure_helpers.hpp"
#include "geom/bounds.hpp"
#include "geom/point.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine::edit_cmd {

namespace {

using base::json::Array;
using base::json::Object;

// A page can't be put on a page, so copying one would only fail later.
constexpr std::string_view kPagesAreDuplicated = "pages are duplicated with page.duplicate";
constexpr std::string_view kClipboardEmpty = "the clipboard is empty";
constexpr std::string_view kUntracedLibraryCopy =
    "the pasted instances show a copy of a library component that no record ties to its library: it can only be "
    "pasted in the file that holds it";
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
                                                                         std::string_view command,
                                                                         std::span<const NodeId> ids) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& d = *tab->document;
  for (NodeId id : ids) {
    const doc::Node* n = d.node(id);
    if (n && n->is(doc::NodeType::Page))
      return std::unexpected(CommandError::invalid_params(command, kPagesAreDuplicated));
  }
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

// Removes the topmost of the layers with their subtrees, clears the
// selection and answers the layers actually removed (never a page).
[[nodiscard]] CommandResult delete_layers(Engine& engine, std::span<const NodeId> ids) {
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  doc::Document& doc = **d;
  // Pages are removed with the page commands. They are passed over before
  // the reduction to topmost layers, or a page among the targets would hide
  // every other target on it.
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

// A copy of a library component in the source file.
bool is_library_copy(const doc::Document& source, NodeId id) {
  if (doc::in_library_components_page(source, id)) return true;
  for (const doc::ImportedComponent& c : source.libraries->components)
    if (c.root == id) return true;
  return false;
}

bool is_instance_swap(const doc::NodeKind::Component* defs, std::string_view name) {
  if (!defs) return false;
  auto it = defs->props.find(name);
  return it != defs->props.end() && std::holds_alternative<doc::InstanceSwapProp>(it->second);
}

// An instance whose main component is gone would point at nothing: it
// becomes a plain frame that keeps its look and content.
void detach_instance(doc::Node& n) { n.kind = doc::NodeKind::of_type(doc::NodeType::Frame); }

using PasteMap = std::map<NodeId, NodeId>;

std::optional<NodeId> mapped_id(const PasteMap& pasted, NodeId old) {
  auto it = pasted.find(old);
  return it == pasted.end() ? std::nullopt : std::optional<NodeId>(it->second);
}

// Instance-swap choices follow the chosen component's copy; a choice that
// did not come along is dropped, so the property falls back to its default.
void remap_swap_choices(doc::NodeKind::Instance& instance, const doc::NodeKind::Component* defs,
                        const PasteMap& pasted) {
  for (auto it = instance.props.begin(); it != instance.props.end();) {
    if (!is_instance_swap(defs, it->first)) {
      ++it;
      continue;
    }
    const std::optional<NodeId> chosen = value_as_node_id(it->second);
    if (const std::optional<NodeId> to = chosen ? mapped_id(pasted, *chosen) : std::nullopt) {
      it->second = Value(*to);
      ++it;
    } else {
      it = instance.props.erase(it);
    }
  }
}

// A record pasted from another file, whose references name layers of that
// file: what came along is followed to its copy, a library component is
// refused (it needs the library import), and everything else is let go.
[[nodiscard]] std::expected<void, CommandError> settle_foreign_record(doc::Node& n, const doc::Node& old,
                                                                      const doc::Document* source,
                                                                      const PasteMap& pasted,
                                                                      std::string_view command) {
  if (old.cold().source) n.cold_mut().source = mapped_id(pasted, *old.cold().source);
  const auto* inst = old.as<doc::NodeKind::Instance>();
  if (!inst) return {};
  const std::optional<NodeId> main = mapped_id(pasted, inst->component);
  if (!main) {
    if (source && is_library_copy(*source, inst->component))
      return std::unexpected(CommandError::not_available(std::string(command), std::string(kUntracedLibraryCopy)));
    detach_instance(n);
    return {};
  }
  auto* pasted_instance = n.as<doc::NodeKind::Instance>();
  pasted_instance->component = *main;
  const doc::Node* old_main = source ? source->node(inst->component) : nullptr;
  remap_swap_choices(*pasted_instance, old_main ? old_main->as<doc::NodeKind::Component>() : nullptr, pasted);
  return {};
}

// A record pasted in its own file: its references still mean what they
// meant, as long as those layers exist.
void settle_local_record(doc::Node& n, const doc::Document& target) {
  if (n.cold().source && !target.node(*n.cold().source)) n.cold_mut().source.reset();
  if (const auto* inst = n.as<doc::NodeKind::Instance>()) {
    const doc::Node* main = target.node(inst->component);
    if (!main || !main->is(doc::NodeType::Component)) detach_instance(n);
  }
}

// Settles the references of every pasted record that name layers outside
// the paste, so none is left pointing at an id no layer has.
[[nodiscard]] std::expected<void, CommandError> settle_references(doc::Document& target,
                                                                  const Clipboard& clip, bool from_other_file,
                                                                  const PasteMap& pasted,
                                                                  std::string_view command) {
  const doc::Document* source = clip.source_document ? &**clip.source_document : nullptr;
  for (const ClipEntry& entry : clip.entries) {
    for (const doc::Node& old : entry.records) {
      const std::optional<NodeId> now = mapped_id(pasted, old.id);
      doc::Node* n = now ? target.get_node_mut(*now) : nullptr;
      if (!n) continue;
      if (!from_other_file) {
        settle_local_record(*n, target);
        continue;
      }
      if (auto r = settle_foreign_record(*n, old, source, pasted, command); !r) return r;
    }
  }
  return {};
}

// Layers pasted from another file that show that file's library copies
// point to this file's copies of the same library components, copied over
// when this file has none; the map then follows them too.
[[nodiscard]] std::expected<void, CommandError> bring_library_copies(doc::Document& target,
                                                                     const doc::Document& source,
                                                                     const Clipboard& clip, PasteMap& pasted) {
  if (source.libraries->components.empty()) return {};
  std::vector<NodeId> tops;
  for (const ClipEntry& entry : clip.entries) tops.push_back(entry.id);
  const std::vector<NodeId> needed = collect_needed_components(source, tops);
  const std::set<NodeId> roots(needed.begin(), needed.end());
  auto brought = copy_foreign_layers(target, source, pasted, &roots);
  if (!brought) return std::unexpected(brought.error());
  pasted.insert(brought->begin(), brought->end());
  return {};
}

// The main components of the pasted instances that lie in components of
// the source and came along with no pasted layer or library copy, in the
// order met, each once; and the instance-swap choices of those instances
// that did not come along either.
struct LibraryNeeds {
  std::vector<NodeId> mains;
  std::set<NodeId> choices;
};

LibraryNeeds library_needs(const doc::Document& source, const Clipboard& clip, const PasteMap& pasted) {
  LibraryNeeds out;
  std::set<NodeId> seen;
  for (const ClipEntry& entry : clip.entries) {
    for (const doc::Node& old : entry.records) {
      const auto* inst = old.as<doc::NodeKind::Instance>();
      if (!inst || pasted.contains(inst->component) || is_library_copy(source, inst->component) ||
          !outermost_component(source, inst->component))
        continue;
      if (seen.insert(inst->component).second) out.mains.push_back(inst->component);
      const doc::Node* main = source.node(inst->component);
      const auto* defs = main ? main->as<doc::NodeKind::Component>() : nullptr;
      for (const auto& [name, value] : inst->props) {
        if (!is_instance_swap(defs, name)) continue;
        const std::optional<NodeId> chosen = value_as_node_id(value);
        if (chosen && !pasted.contains(*chosen)) out.choices.insert(*chosen);
      }
    }
  }
  return out;
}

// Whether the library publishes the component root that the layer lies in.
bool publishes(const doc::PublishedLibrary& library, NodeId id) {
  if (!library.document) return false;
  const std::optional<NodeId> root = outermost_component(*library.document, id);
  if (!root) return false;
  const auto& entries = library.manifest.components;
  return std::any_of(entries.begin(), entries.end(),
                     [&](const doc::LibraryAsset& a) { return a.id == *root && a.published; });
}

// The name of the component the layer lies in, for messages.
std::string component_name(const doc::Document& source, NodeId id) {
  const std::optional<NodeId> root = outermost_component(source, id);
  const doc::Node* n = source.node(root ? *root : id);
  return n ? n->name : std::string();
}

// Instances of the components of a library's own file, pasted into a file
// that uses that library, show linked copies of them: each main component
// (with what it needs, and the instance-swap choices the library publishes)
// is imported from the library as this file has it, which is its published
// version and not the source tab's unsaved state, and the map then follows
// them, so the pasted instances keep their overrides, property values and
// choices. A file that doesn't use the library, or a component the library
// doesn't publish, refuses the paste: an instance would otherwise be turned
// into a frame without a word.
[[nodiscard]] std::expected<void, CommandError> link_library_instances(Engine& engine, std::string_view command,
                                                                       doc::Document& target,
                                                                       const doc::Document& source,
                                                                       const Clipboard& clip, PasteMap& pasted) {
  const doc::PublishedLibrary* own = source.published_library.get();
  if (!own) return {};
  const LibraryNeeds needs = library_needs(source, clip, pasted);
  if (needs.mains.empty()) return {};
  const auto refuse = [&](std::string reason) {
    return std::unexpected(CommandError::not_available(std::string(command), std::move(reason)));
  };
  if (!doc::library_link_by_id(target, own->manifest.id))
    return refuse(fmt::format("the pasted layers show components of the library \"{}\", which this file doesn't use: "
                              "add the library to this file, then paste again",
                              base::quote_input(own->manifest.name)));
  auto resolved = resolve_library(engine, command, Value(Object{{"library", Value(own->manifest.id)}}));
  if (!resolved) return std::unexpected(resolved.error());
  const doc::PublishedLibrary& library = *resolved->library;
  std::vector<NodeId> ids;
  for (NodeId main : needs.mains) {
    if (!publishes(library, main))
      return refuse(fmt::format("the library \"{}\" doesn't publish the component \"{}\": publish it from the "
                                "library's file, then paste again",
                                base::quote_input(resolved->link.name),
                                base::quote_input(component_name(source, main))));
    ids.push_back(main);
  }
  for (NodeId chosen : needs.choices)
    if (publishes(library, chosen)) ids.push_back(chosen);
  auto imported = import_components(target, library, ids, false);
  if (!imported) return std::unexpected(imported.error());
  pasted.insert(imported->begin(), imported->end());
  return {};
}

// Whether the target is the file of the source's own library (another tab
// of it): its layers keep the ids the source has, so the paste is an
// ordinary one.
bool is_library_file_of(const doc::Document& target, const doc::Document& source) {
  return target.published_library && source.published_library &&
         target.published_library->manifest.id == source.published_library->manifest.id;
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
  const bool from_other_file = clip.source_document && tab->id != clip.source_tab &&
                               !is_library_file_of(*tab->document, **clip.source_document);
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
  if (from_other_file && clip.source_document) {
    if (auto r = bring_library_copies(doc, **clip.source_document, clip, pasted); !r) return std::unexpected(r.error());
    if (auto r = link_library_instances(engine, command, doc, **clip.source_document, clip, pasted); !r)
      return std::unexpected(r.error());
  }
  if (auto r = settle_references(doc, clip, from_other_file, pasted, command); !r)
    return std::unexpected(r.error());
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
  auto n = copy_to_clipboard(engine, "edit.copy", a->ids);
  if (!n) return std::unexpected(n.error());
  return Value(Object{{"copied", static_cast<std::uint64_t>(*n)}});
}

CommandResult cut_command(Engine& engine, const Value& params) {
  auto a = read_args<TargetArgs>("edit.cut", engine, params);
  if (!a) return std::unexpected(a.error());
  if (auto n = copy_to_clipboard(engine, "edit.cut", a->ids); !n) return std::unexpected(n.error());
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
