// Bringing a file into the open document: images become image layers, SVG
// an editable frame, and design files have their pages appended with the
// styles, variables, images and library links they use.

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/base64.hpp"
#include "base/utf8.hpp"
#include "doc/prototype/prototype.hpp"
#include "doc/tree/record_ids.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/file_export_p.hpp"
#include "engine/cmd/image_place_p.hpp"
#include "engine/cmd/library/library_import.hpp"
#include "engine/core/args.hpp"
#include "engine/core/engine.hpp"
#include "engine/files/open_file.hpp"
#include "engine/library/library_rules.hpp"
#include "engine/support/collectors.hpp"
#include "svg/import/svg_import.hpp"

namespace sketvane::engine::file_cmd {

namespace {

using base::json::Array;
using base::json::Object;
using base::json::Value;

constexpr std::string_view kImport = "file.import";

template <class T, class Id>
void append_missing(std::vector<T>& into, const std::vector<T>& from, Id id_of) {
  std::set<std::string, std::less<>> have;
  for (const T& item : into) have.insert(std::string(id_of(item)));
  for (const T& item : from)
    if (have.insert(std::string(id_of(item))).second) into.push_back(item);
}

// The other file's records whose copy this document now holds and whose
// library item no record here names yet.
template <class Locals>
void append_missing_imports(std::vector<doc::ImportedRecord>& into,
                            const std::vector<doc::ImportedRecord>& from, const Locals& locals) {
  for (const doc::ImportedRecord& record : from)
    if (missing_import(record, locals, into)) into.push_back(record);
}

// Carries the imported file's record of library use into the document:
// the library components on its hidden store page with their records (a
// store page it lists came in as an ordinary page, with its components),
// then the records of its library styles, collections and variables whose
// copies came along, and the libraries it links. Answers the layers of the
// library components brought along, their ids there to their ids here.
std::expected<LayerIdMap, CommandError> merge_library_use(doc::Document& document, const doc::Document& other,
                                                          const LayerIdMap& id_map) {
  const doc::Libraries& from = *other.libraries;
  if (from.is_empty()) return LayerIdMap{};
  LayerIdMap brought;
  if (hidden_library_page(other)) {
    auto copied = copy_foreign_layers(document, other, id_map, nullptr);
    if (!copied) return std::unexpected(std::move(copied.error()));
    brought = std::move(*copied);
  }
  doc::Libraries& into = document.libraries.make_mut();
  append_missing_imports(into.styles, from.styles, document.styles.get());
  append_missing_imports(into.collections, from.collections, document.variables.collections.get());
  append_missing_imports(into.variables, from.variables, document.variables.variables.items());
  append_missing(into.enabled, from.enabled, [](const doc::LibraryLink& l) -> std::string_view { return l.id; });
  return brought;
}

// The prototype flows of an imported page, kept only when their start
// frame came along.
std::vector<doc::Flow> remap_flows(const std::vector<doc::Flow>& flows,
                                   const std::map<NodeId, NodeId>& id_map) {
  std::vector<doc::Flow> out;
  for (doc::Flow flow : flows) {
    const auto it = id_map.find(flow.start);
    if (it == id_map.end()) continue;
    flow.start = it->second;
    out.push_back(std::move(flow));
  }
  return out;
}

// The records of a subtree, the root's first.
std::vector<doc::Node> subtree_records(const doc::Document& document, NodeId root) {
  std::vector<doc::Node> records;
  for (NodeId id : doc::subtree_ids(document, root))
    if (const doc::Node* n = document.node(id)) records.push_back(*n);
  return records;
}

struct Payload {
  std::vector<std::uint8_t> bytes;
  std::string name;
  bool from_path = false;
};

std::expected<Payload, CommandError> read_payload(const Value& args) {
  if (auto path = arg_str(args, "path")) {
    auto bytes = read_file_bytes(*path, file_limit_for(*path));
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    return Payload{std::move(*bytes), *path, true};
  }
  auto data = arg_str(args, "data");
  if (!data) return std::unexpected(CommandError::invalid_params(kImport, "pass `path` or `data`"));
  std::string_view text = *data;
  if (const auto comma = text.find(','); comma != std::string_view::npos) text.remove_prefix(comma + 1);
  auto bytes = base::base64_decode(base::utf8::trim_white_space(text));
  if (!bytes) return std::unexpected(CommandError::invalid_params_with(kImport, std::move(bytes.error())));
  return Payload{std::move(*bytes), arg_str(args, "name").value_or("import.png"), false};
}

Value number_or_null(double v) { return Value::f64_or_null(v); }

CommandResult import_image(Engine& engine, const Payload& payload, double x, double y) {
  const Value args(Object{{"data", Value(base::base64_encode(payload.bytes))},
                          {"x", number_or_null(x)},
                          {"y", number_or_null(y)},
                          {"name", Value(file_name_of(payload.name))}});
  return place_image(engine, args);
}

// One frame on the current page holding the drawing, selected; with `center`
// its centre lands on (x, y) at whole pixels.
CommandResult import_svg_frame(Engine& engine, const Payload& payload, double x, double y, bool center) {
  auto tab = active_tab_mut(engine);
  if (!tab) return std::unexpected(std::move(tab.error()));
  const std::optional<NodeId> page = (*tab)->page ? (*tab)->page : (*tab)->document->current_page;
  if (!page) return std::unexpected(CommandError::no_open_document());
  auto document = active_doc_mut(engine);
  if (!document) return std::unexpected(std::move(document.error()));
  auto imported = svg::import_svg(**document, payload.bytes, *page, x, y, file_name_of(payload.name));
  if (!imported)
    return std::unexpected(CommandError::failed(fmt::format("SVG import failed: {}", imported.error())));
  if (center) {
    if (doc::Node* frame = (*document)->get_node_mut(imported->frame))
      frame->transform = geom::Transform{
          1, 0, 0, 1, std::round(x - frame->width * 0.5), std::round(y - frame->height * 0.5)};
  }
  set_selection(engine, {imported->frame});
  Object result{{"id", Value(imported->frame)}};
  if (!imported->warnings.empty()) {
    Array warnings;
    for (const std::string& w : imported->warnings) warnings.push_back(Value(w));
    result.insert("warnings", Value(std::move(warnings)));
  }
  return Value(std::move(result));
}

// ---- record ids of an imported file ----
//
// Style, collection and variable ids of an outside file are local to it:
// two REST files share them all the time. An imported record whose id the
// open document holds for a record that is not equal takes a fresh id, and
// every reference of the imported layers follows it; equal records stay
// shared. Mode ids are looked up within their collection only, so a
// collection with a fresh id keeps its modes' ids.

using IdMap = std::map<std::string, std::string, std::less<>>;

struct FreshIds {
  IdMap collections;
  IdMap variables;
  IdMap styles;
};

std::string mapped(const IdMap& map, const std::string& id) {
  const auto it = map.find(id);
  return it == map.end() ? id : it->second;
}

// An id of the prefix and a number that neither document nor any id handed
// out before holds.
std::string fresh_id(std::string_view prefix, std::set<std::string, std::less<>>& taken) {
  for (std::uint64_t n = taken.size() + 1;; ++n) {
    std::string id = fmt::format("{}{}", prefix, n);
    if (taken.insert(id).second) return id;
  }
}

void rename_value(doc::VariableValue& value, const IdMap& variables) {
  if (auto* alias = std::get_if<doc::VariableValue::Alias>(&value.value))
    alias->id = mapped(variables, alias->id);
}

void rename_expr(doc::Expr& expr, const FreshIds& ids, int depth = 0) {
  if (depth > doc::kMaxExprDepth) return;
  std::visit(
      [&](auto& e) {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, doc::Expr::Value>) rename_value(e.value, ids.variables);
        if constexpr (std::is_same_v<T, doc::Expr::Op>)
          for (doc::Expr& arg : e.args) rename_expr(arg, ids, depth + 1);
        if constexpr (std::is_same_v<T, doc::Expr::Mode>)
          e.collection = mapped(ids.collections, e.collection);
        if constexpr (std::is_same_v<T, doc::Expr::InMode>) e.variable = mapped(ids.variables, e.variable);
      },
      expr.value);
}

doc::Collection renamed_collection(doc::Collection c, const FreshIds& ids) {
  if (c.extends) c.extends = mapped(ids.collections, *c.extends);
  return c;
}

doc::Variable renamed_variable(doc::Variable v, const FreshIds& ids) {
  v.collection = mapped(ids.collections, v.collection);
  if (v.extends) v.extends = mapped(ids.variables, *v.extends);
  for (auto& [mode, value] : v.values) rename_value(value, ids.variables);
  return v;
}

doc::Style renamed_style(doc::Style st, const FreshIds& ids) {
  for (auto& [key, variable] : st.bound) variable = mapped(ids.variables, variable);
  return st;
}

// Gives another id to each imported record whose id the document holds for
// a record that differs from it once the records it names (the collection
// it extends, its alias targets) carry their new ids. A renamed record makes
// those that name it be looked at again, so a chain of aliases is followed
// without passes over the whole list. The other id is that of a held record
// equal to it but for the id (a file imported before), else a fresh one.
template <class T, class Renamed, class Named>
void rename_taken(const std::vector<T>& held, const std::vector<T>& imported, IdMap& map,
                  std::string_view prefix, std::set<std::string, std::less<>>& taken, Renamed renamed,
                  Named named) {
  std::map<std::string_view, const T*> by_id;
  std::multimap<std::string_view, const T*> by_name;
  for (const T& r : held) {
    by_id.emplace(r.id, &r);
    by_name.emplace(r.name, &r);
  }
  std::map<std::string, std::vector<const T*>, std::less<>> naming;
  for (const T& r : imported)
    for (const std::string& target : named(r)) naming[target].push_back(&r);
  std::vector<const T*> queue;
  const auto check = [&](const T& r) {
    if (map.contains(r.id)) return;
    const auto held_it = by_id.find(r.id);
    if (held_it == by_id.end()) return;
    T record = renamed(r);
    if (*held_it->second == record) return;
    std::string id;
    for (auto [it, last] = by_name.equal_range(record.name); it != last && id.empty(); ++it) {
      record.id = it->second->id;
      if (*it->second == record) id = record.id;
    }
    map.emplace(r.id, id.empty() ? fresh_id(prefix, taken) : std::move(id));
    queue.push_back(&r);
  };
  for (const T& r : imported) check(r);
  while (!queue.empty()) {
    const T* changed = queue.back();
    queue.pop_back();
    if (const auto it = naming.find(changed->id); it != naming.end())
      for (const T* r : it->second) check(*r);
  }
}

std::vector<std::string> named_collections(const doc::Collection& c) {
  return c.extends ? std::vector<std::string>{*c.extends} : std::vector<std::string>{};
}

std::vector<std::string> named_variables(const doc::Variable& v) {
  std::vector<std::string> out;
  if (v.extends) out.push_back(*v.extends);
  for (const auto& [mode, value] : v.values)
    if (const auto* alias = std::get_if<doc::VariableValue::Alias>(&value.value)) out.push_back(alias->id);
  return out;
}

FreshIds fresh_ids_for(const doc::Document& document, const doc::Document& imported) {
  FreshIds ids;
  std::set<std::string, std::less<>> taken;
  for (const doc::Document* d : {&document, &imported}) {
    for (const doc::Collection& c : d->variables.collections) taken.insert(c.id);
    for (const doc::Variable& v : d->variables.variables.items()) taken.insert(v.id);
    for (const doc::Style& st : d->styles) taken.insert(st.id);
  }
  rename_taken(
      document.variables.collections.get(), imported.variables.collections.get(), ids.collections,
      doc::collection_id_prefix, taken, [&](const doc::Collection& c) { return renamed_collection(c, ids); },
      named_collections);
  rename_taken(
      document.variables.variables.items(), imported.variables.variables.items(), ids.variables,
      doc::variable_id_prefix, taken, [&](const doc::Variable& v) { return renamed_variable(v, ids); },
      named_variables);
  rename_taken(
      document.styles.get(), imported.styles.get(), ids.styles, doc::style_id_prefix, taken,
      [&](const doc::Style& st) { return renamed_style(st, ids); },
      [](const doc::Style&) { return std::vector<std::string>{}; });
  return ids;
}

void rename_style_id(std::optional<std::string>& id, const IdMap& styles) {
  if (id) id = mapped(styles, *id);
}

void rename_layer(doc::Node& node, const FreshIds& ids) {
  doc::NodeRare& rare = node.rare_mut();
  for (auto& [path, variable] : rare.bound) variable = mapped(ids.variables, variable);
  std::map<std::string, std::string, std::less<>> modes;
  for (auto& [collection, mode] : rare.var_modes) modes.emplace(mapped(ids.collections, collection), mode);
  rare.var_modes = std::move(modes);
  for (auto* slot :
       {&rare.styles.fill, &rare.styles.stroke, &rare.styles.effect, &rare.styles.grid, &rare.styles.text})
    rename_style_id(*slot, ids.styles);
  for (doc::Interaction& interaction : rare.interactions) {
    doc::visit_entries(interaction.actions, [&](doc::Action& action) {
      if (auto* set = std::get_if<doc::Action::SetVariable>(&action.value)) {
        set->variable = mapped(ids.variables, set->variable);
        if (set->value) rename_value(*set->value, ids.variables);
        if (set->expr) rename_expr(*set->expr, ids);
      } else if (auto* mode = std::get_if<doc::Action::SetVariableMode>(&action.value)) {
        mode->collection = mapped(ids.collections, mode->collection);
      } else if (auto* conditional = std::get_if<doc::Action::Conditional>(&action.value)) {
        for (doc::ConditionalBlock& block : conditional->blocks)
          if (block.condition) rename_expr(*block.condition, ids);
      }
    });
  }
  if (auto* text = node.as<doc::NodeKind::Text>()) {
    rename_style_id(text->style.style_id, ids.styles);
    for (doc::StyleRun& run : text->runs) rename_style_id(run.style.style_id, ids.styles);
  }
}

// The imported document with fresh ids wherever its ids are taken.
void give_taken_ids_fresh_ones(const doc::Document& document, doc::Document& imported) {
  const FreshIds ids = fresh_ids_for(document, imported);
  if (ids.collections.empty() && ids.variables.empty() && ids.styles.empty()) return;
  for (doc::Collection& c : imported.variables.collections.mut()) {
    c = renamed_collection(std::move(c), ids);
    c.id = mapped(ids.collections, c.id);
  }
  for (doc::Variable& v : imported.variables.variables.edit()) {
    v = renamed_variable(std::move(v), ids);
    v.id = mapped(ids.variables, v.id);
  }
  for (doc::Style& st : imported.styles.mut()) {
    st = renamed_style(std::move(st), ids);
    st.id = mapped(ids.styles, st.id);
  }
  std::vector<NodeId> layers;
  for (const auto& [id, ref] : imported.nodes()) layers.push_back(id);
  for (NodeId id : layers)
    if (doc::Node* node = imported.get_node_mut(id)) rename_layer(*node, ids);
}

}  // namespace

// Appends the pages of `other` with what they use; the ids of the new pages.
std::expected<std::vector<NodeId>, CommandError> append_document(doc::Document& document,
                                                                 const doc::Document& original) {
  doc::Document other = original;
  give_taken_ids_fresh_ones(document, other);
  // Linked library components live on a hidden store page that is not among
  // the pages; they come along through their records. A copy without one
  // can't be tied to its library, and instances of it would point at
  // layers that never came.
  if (other.libraries->store) {
    const doc::Node* store = other.node(*other.libraries->store);
    const auto recorded = [&](NodeId child) {
      const auto& records = other.libraries->components;
      return std::any_of(records.begin(), records.end(),
                         [&](const doc::ImportedComponent& c) { return c.root == child; });
    };
    if (store && !std::all_of(store->children.begin(), store->children.end(), recorded))
      return std::unexpected(CommandError::failed(
          "importing a file with library components that no record ties to their library is not possible"));
  }

  for (const auto& [hash, image] : other.images) document.images.try_emplace(hash, image);
  append_missing(document.styles.mut(), other.styles.get(), [](const doc::Style& s) -> std::string_view { return s.id; });
  append_missing(document.variables.collections.mut(), other.variables.collections.get(),
                 [](const doc::Collection& c) -> std::string_view { return c.id; });
  append_missing(document.variables.variables.edit(), other.variables.variables.items(),
                 [](const doc::Variable& v) -> std::string_view { return v.id; });

  std::map<NodeId, NodeId> id_map;
  std::set<NodeId> reserved;
  for (NodeId page : other.pages) {
    if (!other.node(page)) continue;
    for (NodeId id : doc::subtree_ids(other, page)) {
      if (id == page) continue;
      auto fresh = document.new_node_id(reserved);
      if (!fresh) return std::unexpected(doc::command_error_from(fresh.error()));
      reserved.insert(*fresh);
      id_map.emplace(id, *fresh);
    }
  }

  std::vector<NodeId> new_pages;
  for (NodeId page : other.pages) {
    const doc::Node* source = other.node(page);
    if (!source) continue;
    auto added = doc::add_page(document, source->name);
    if (!added) return std::unexpected(doc::command_error_from(added.error()));
    if (const auto* fields = source->as<doc::NodeKind::Page>()) {
      doc::Node* target = *document.node_mut(*added);
      if (auto* into = target->as<doc::NodeKind::Page>()) {
        *into = *fields;
        into->flows = remap_flows(fields->flows, id_map);
      }
    }
    for (NodeId child : source->children) {
      const auto records = subtree_records(other, child);
      auto copied = doc::copy_subtree_into(document, records, id_map, child, *added, std::nullopt);
      if (!copied) return std::unexpected(doc::command_error_from(copied.error()));
    }
    new_pages.push_back(*added);
  }

  auto brought = merge_library_use(document, other, id_map);
  if (!brought) return std::unexpected(brought.error());
  std::map<NodeId, NodeId> all = id_map;
  all.insert(brought->begin(), brought->end());
  for (const auto& [old_id, new_id] : all) {
    const doc::Node* copied = document.node(new_id);
    if (!copied || !copied->cold().source) continue;
    const auto it = all.find(*copied->cold().source);
    if (it == all.end()) continue;
    doc::Node* n = *document.node_mut(new_id);
    n->cold_mut().source = it->second;
  }
  return new_pages;
}

CommandResult file_import(Engine& engine, const Value& args) {
  auto variables = read_variables_arg(kImport, args);
  if (!variables) return std::unexpected(std::move(variables.error()));
  auto payload = read_payload(args);
  if (!payload) return std::unexpected(std::move(payload.error()));

  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const double x = arg_number_or(args, "x", tab->view.center_x);
  const double y = arg_number_or(args, "y", tab->view.center_y);

  const std::string ext = lowercase_extension(payload->name);
  if (ext == "svg") {
    const Value* center = arg_value(args, "center");
    return import_svg_frame(engine, *payload, x, y, center && value_as_bool(*center).value_or(false));
  }
  if (ext != "sketvane" && ext != "json" && ext != "fig") return import_image(engine, *payload, x, y);

  std::optional<Value> given = std::move(*variables);
  if (!given && payload->from_path) given = default_variables_file(payload->name);
  const auto images = image_lookup_in(payload->from_path ? images_folder_to_read(payload->name) : std::nullopt);
  auto loaded = load_any_file(payload->bytes, payload->name, given, images);
  if (!loaded) return std::unexpected(std::move(loaded.error()));

  auto document = active_doc_mut(engine);
  if (!document) return std::unexpected(std::move(document.error()));
  auto pages = append_document(**document, loaded->document);
  if (!pages) return std::unexpected(std::move(pages.error()));

  Array page_ids;
  for (NodeId id : *pages) page_ids.push_back(Value(id));
  Object result{{"pages", Value(std::move(page_ids))}};
  if (loaded->imported) {
    Array warnings;
    for (const std::string& w : loaded->warnings) warnings.push_back(Value(w));
    result.insert("warnings", Value(std::move(warnings)));
  }
  return Value(std::move(result));
}

}  // namespace sketvane::engine::file_cmd
