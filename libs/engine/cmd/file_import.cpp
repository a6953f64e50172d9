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
#include "doc/tree/tree.hpp"
#include "engine/cmd/file_export_p.hpp"
#include "engine/cmd/image_place_p.hpp"
#include "engine/cmd/library/library_import.hpp"
#include "engine/core/args.hpp"
#include "engine/core/engine.hpp"
#include "engine/files/open_file.hpp"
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

template <class T>
void append_unless_present(std::vector<T>& into, const std::vector<T>& from) {
  for (const T& item : from)
    if (std::find(into.begin(), into.end(), item) == into.end()) into.push_back(item);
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

}  // namespace

// Appends the pages of `other` with what they use; the ids of the new pages.
std::expected<std::vector<NodeId>, CommandError> append_document(doc::Document& document,
                                                                 const doc::Document& other) {
  // Linked library components live on a hidden store page that is not among
  // the pages; they come along through their records. A copy without one
  // can't be tied to its library, and instances of it would point at
  // layers that never came.
  if (other.libraries->store) {
    const doc::Node* store = other.node(*other.libraries->store);
    const auto recorded = [&](NodeId child) {
      const auto& records = other.libraries->components;
      return std::any_of(records.begin(), records.end(), [&](const doc::ImportedComponent& c) { return c.root == child; });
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

  auto brought = copy_foreign_layers(document, other, id_map, nullptr);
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

  if (!other.libraries->is_empty()) {
    doc::Libraries& into = document.libraries.make_mut();
    const doc::Libraries& from = *other.libraries;
    append_missing(into.enabled, from.enabled,
                   [](const doc::LibraryLink& l) -> std::string_view { return l.id; });
    append_unless_present(into.styles, from.styles);
    append_unless_present(into.collections, from.collections);
    append_unless_present(into.variables, from.variables);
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
  const double x = arg_number_opt(args, "x").value_or(tab->view.center_x);
  const double y = arg_number_opt(args, "y").value_or(tab->view.center_y);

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
