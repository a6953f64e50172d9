#include "format/fig/map/fig_document.hpp"

#include <algorithm>
#include <array>
#include <mutex>
#include <tuple>

#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include "format/fig/map/fig_blobs.hpp"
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
      if (!context.nodes.insert_or_assign(std::move(*key), &node).second)
        context.tables->repeated_guids = true;
    }
  }
  for (auto& [parent, list] : context.children) {
    std::stable_sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end(),
                           [](const auto& a, const auto& b) { return a.second == b.second; }),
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

std::vector<FigStyleRecord> fig_style_records(const FigContext& context) {
  std::vector<FigStyleRecord> records;
  for (const auto& [guid, node] : context.nodes) {
    const FigObject* fields = node->as_object();
    if (fields == nullptr || fields->empty()) continue;
    if (fig_is_true(first_entry(*node, "isSoftDeleted")) ||
        fig_is_true(first_entry(*node, "isSoftDeletedStyle")))
      continue;
    auto type = text_of(*node, "styleType");
    if (!type || (*type != "FILL" && *type != "TEXT" && *type != "EFFECT" && *type != "GRID")) continue;
    records.push_back({text_of(*node, "sortPosition").value_or(std::string_view()), guid, node});
  }
  std::stable_sort(records.begin(), records.end(), [](const FigStyleRecord& a, const FigStyleRecord& b) {
    return std::tie(a.sort_key, a.guid) < std::tie(b.sort_key, b.guid);
  });
  return records;
}

json::Array map_fig_style_definitions(FigContext& context) {
  return map_fig_style_definitions(context, fig_style_records(context));
}

json::Array map_fig_style_definitions(FigContext& context, std::span<const FigStyleRecord> records) {
  json::Array out;
  for (const FigStyleRecord& r : records) {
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

namespace {

// Node changes past this many make Auto map the pages side by side.
constexpr std::size_t kFigNodesForParts = 4096;

// Whether a node change gives a parent, as index_fig_message reads it.
bool has_parent(const FigValue& node) {
  const FigValue* parent = first_entry(node, "parentIndex");
  if (parent == nullptr || parent->as_object() == nullptr) return false;
  const FigValue* guid = first_entry(*parent, "guid");
  return guid != nullptr && guid_from_fields(*guid).has_value();
}

// A run of one page's top-level layers mapped by a task of its own, with a
// context that shares the mapping's indexes and starts from nothing.
struct FigPart {
  std::size_t page = 0;
  std::span<const std::string> keys;
  std::unique_ptr<FigContext> context;
  std::vector<json::Value> layers;
  // For each path it asked to fit, whether it fits in the walk in turn, and
  // whether the part's layers have those paths.
  std::vector<bool> fits;
  bool paths_settled = false;
};

// Whether a part mapped from nothing mapped as the walk in turn would have,
// coming after what `before` holds: each count it stops at a limit is one
// that its own share did not near, or one that nothing before took from.
bool continues(const FigContext& before, const FigContext& part) {
  const auto within = [](std::uint64_t taken, std::uint64_t own, std::uint64_t limit) {
    return taken == 0 || taken + own < limit;
  };
  return within(before.layer_count, part.layer_count, kFigLayerLimit) &&
         within(before.instance_copy_bytes, part.instance_copy_bytes, before.instance_copy_budget) &&
         within(before.network_elements, part.network_elements, kFigNetworkBudget);
}

// What a part found taken into the mapping's context, as the walk in turn
// would have added it: a warning listed already is not added again, a named
// one not past the limit, a style linked before is listed once.
void absorb(FigContext& context, FigContext& part) {
  for (std::size_t i = 0; i < part.warnings.size(); ++i) {
    std::string& text = part.warnings[i];
    const bool named = part.named_warning_flags[i];
    if (has_warning(context, text)) continue;
    if (named && context.named_warnings >= kFigNamedWarningLimit) continue;
    if (named) ++context.named_warnings;
    context.warnings.push_back(std::move(text));
    context.named_warning_flags.push_back(named);
  }
  context.layer_count += part.layer_count;
  context.instance_copy_bytes += part.instance_copy_bytes;
  context.path_commands += part.path_commands;
  context.network_elements += part.network_elements;
  for (json::Member& style : part.styles)
    if (context.style_ids.insert(std::string(style.key.view())).second)
      context.styles.push_back(std::move(style));
  for (json::Member& m : part.components) context.components.push_back(std::move(m));
  for (json::Member& m : part.component_sets) context.component_sets.push_back(std::move(m));
}

enum class PageKind { Missing, NotPage, Internal, Page };

PageKind page_kind(const FigContext& context, const std::string& guid, const FigValue*& canvas) {
  auto found = context.nodes.find(guid);
  if (found == context.nodes.end()) return PageKind::Missing;
  canvas = found->second;
  const FigObject* fields = canvas->as_object();
  auto type = text_of(*canvas, "type");
  if (fields == nullptr || fields->empty() || !type || *type != "CANVAS") return PageKind::NotPage;
  if (fig_is_true(first_entry(*canvas, "internalOnly"))) return PageKind::Internal;
  return PageKind::Page;
}

// Whether the walks from the pages' top-level layers meet no layer twice:
// every node change has its own guid, so every layer has one parent, and
// no page, nor the document above them, sits under a layer.
bool pages_apart(const FigContext& context, const FigValue* document,
                 const std::vector<std::string>& candidates) {
  if (context.tables->repeated_guids) return false;
  if (document != nullptr) return !has_parent(*document);
  for (const std::string& guid : candidates)
    if (auto found = context.nodes.find(guid); found != context.nodes.end() && has_parent(*found->second))
      return false;
  return true;
}

// A part's context as it starts: the settings of `settings` (the mapping's
// or the part's own), the tables it shares, its own numbering of paints and
// transforms from `given_base`, and a list of the paths it asks to fit.
std::unique_ptr<FigContext> part_context(const FigContext& settings, std::uint64_t given_base) {
  auto out = std::make_unique<FigContext>(settings.tables);
  out->path_form = settings.path_form;
  out->value_form = settings.value_form;
  out->instance_copy_budget = settings.instance_copy_budget;
  out->given_base = given_base;
  out->lists_path_requests = true;
  return out;
}

// Maps top-level layers one after another into `out`.
void map_top_layers(FigContext& context, std::span<const std::string> keys, json::Array& out) {
  for (const std::string& key : keys)
    if (auto layer = map_fig_layers(context, key, nullptr, kFigIdentity, std::nullopt, 0))
      out.push_back(std::move(*layer));
}

// The parts of the pages' top-level layers, each page's split in runs of
// about the same count.
std::vector<FigPart> plan_parts(FigContext& context,
                                const std::vector<std::vector<std::string>>& page_children,
                                FigPageTasks tasks) {
  std::size_t total = 0;
  for (const auto& keys : page_children) total += keys.size();
  std::size_t run = 1;
  if (tasks != FigPageTasks::Parallel) {
    // A few runs for each worker, so that a large subtree does not leave
    // the others waiting.
    const std::size_t runs =
        8 * static_cast<std::size_t>(std::max(1, tbb::this_task_arena::max_concurrency()));
    run = std::max<std::size_t>(1, (total + runs - 1) / runs);
  }
  std::vector<FigPart> parts;
  for (std::size_t page = 0; page < page_children.size(); ++page) {
    const std::vector<std::string>& keys = page_children[page];
    for (std::size_t at = 0; at < keys.size(); at += run) {
      const auto given_base = static_cast<std::uint64_t>(parts.size() + 1) << kFigGivenPartShift;
      parts.push_back(FigPart{.page = page,
                              .keys = std::span(keys).subspan(at, std::min(run, keys.size() - at)),
                              .context = part_context(context, given_base),
                              .layers = {}});
    }
  }
  return parts;
}

void map_part(FigPart& part) {
  map_top_layers(*part.context, part.keys, part.layers);
  // What only the walk needed goes here, beside the other parts, rather
  // than after them all.
  part.context->mapped_outside_instances = {};
  part.context->path_blob_commands = {};
  part.context->damaged_network_blobs = {};
  part.context->grid_tracks = {};
  part.context->style_ids = {};
}

// Maps the parts, each on a task of its own (they differ widely in size: a
// page's top-level frame may hold a tenth of the file), and goes through
// the paths they asked to fit in the walk's order as the parts before each
// have been mapped, deciding each as the walk in turn would. A part whose
// own decisions were those stands as it is; the others are mapped again
// with these decisions, beside the parts still being mapped.
class PartMapping {
 public:
  explicit PartMapping(std::vector<FigPart>& parts) : parts_(parts), mapped_(parts.size(), false) {}

  void run() {
    for (std::size_t i = 0; i < parts_.size(); ++i) tasks_.run([this, i] { map_first(i); });
    tasks_.wait();
  }

 private:
  void map_first(std::size_t i) {
    map_part(parts_[i]);
    const std::lock_guard hold(lock_);
    mapped_[i] = true;
    for (; settled_ < parts_.size() && mapped_[settled_]; ++settled_)
      if (!settle(parts_[settled_])) tasks_.run([this, at = settled_] { map_again(parts_[at]); });
  }

  // Whether the part decided as the walk in turn does.
  bool settle(FigPart& part) {
    std::uint64_t own = 0;
    bool same = true;
    part.fits.reserve(part.context->path_requests.size());
    for (std::uint64_t commands : part.context->path_requests) {
      const bool fits = commands <= kFigPathCommandBudget - taken_;
      if (fits) taken_ += commands;
      const bool fitted = commands <= kFigPathCommandBudget - own;
      if (fitted) own += commands;
      same = same && fits == fitted;
      part.fits.push_back(fits);
    }
    part.paths_settled = same;
    return same;
  }

  static void map_again(FigPart& part) {
    const std::vector<std::uint64_t> requests = std::move(part.context->path_requests);
    part.context = part_context(*part.context, part.context->given_base);
    part.layers.clear();
    part.context->planned_requests = &requests;
    part.context->planned_fits = &part.fits;
    map_part(part);
    part.paths_settled = !part.context->left_plan && part.context->planned_next == requests.size();
    part.context->planned_requests = nullptr;
    part.context->planned_fits = nullptr;
  }

  std::vector<FigPart>& parts_;
  tbb::task_group tasks_;
  std::mutex lock_;
  // Which parts are mapped once, how many from the first have their paths
  // decided, and what those took of the budget.
  std::vector<bool> mapped_;
  std::size_t settled_ = 0;
  std::uint64_t taken_ = 0;
};

}  // namespace

FigMapped map_fig_document(const FigValue& message, std::string_view name, std::uint64_t instance_copy_budget,
                           FigPathForm path_form, FigValueForm value_form, FigPageTasks tasks) {
  FigContext context = index_fig_message(message);
  context.instance_copy_budget = instance_copy_budget;
  context.path_form = path_form;
  context.value_form = value_form;

  std::string document_id = "0:0";
  std::vector<std::string> candidates;
  const FigValue* document_node = nullptr;
  for (const auto& [guid, node] : context.nodes) {
    if (auto type = text_of(*node, "type"); type && *type == "DOCUMENT") {
      document_id = guid;
      candidates = child_keys_of(context, guid);
      document_node = node;
      break;
    }
  }
  if (document_node == nullptr) {
    for (const auto& [guid, node] : context.nodes)
      if (auto type = text_of(*node, "type"); type && *type == "CANVAS") candidates.push_back(guid);
  }

  // The pages' top-level layers, and their parts when they are mapped side
  // by side: all of them are mapped before the pages are put together in
  // turn.
  std::vector<std::vector<std::string>> page_children;
  std::vector<FigPart> parts;
  std::vector<FigStyleRecord> style_records;
  std::optional<json::Value> meta;
  const bool side_by_side = tasks != FigPageTasks::Serial &&
                            (tasks == FigPageTasks::Parallel || context.nodes.size() >= kFigNodesForParts) &&
                            pages_apart(context, document_node, candidates);
  if (side_by_side) {
    for (const std::string& guid : candidates) {
      const FigValue* canvas = nullptr;
      if (page_kind(context, guid, canvas) == PageKind::Page)
        page_children.push_back(child_keys_of(context, guid));
    }
    parts = plan_parts(context, page_children, tasks);
    // What reads the message's indexes alone is read beside the parts.
    tbb::task_group beside;
    beside.run([&] {
      style_records = fig_style_records(context);
      meta = map_fig_variables(context);
    });
    PartMapping(parts).run();
    beside.wait();
  } else {
    style_records = fig_style_records(context);
    meta = map_fig_variables(context);
  }
  // Once a part does not continue the ones before it, it and all after it
  // are mapped again in turn.
  bool in_turn = !side_by_side;
  std::size_t next_part = 0;
  const auto map_children = [&](std::size_t page, const std::vector<std::string>& keys) {
    json::Array children;
    if (in_turn) {
      map_top_layers(context, keys, children);
      return children;
    }
    for (; next_part < parts.size() && parts[next_part].page == page; ++next_part) {
      FigPart& part = parts[next_part];
      if (!in_turn && part.paths_settled && continues(context, *part.context)) {
        absorb(context, *part.context);
        for (json::Value& layer : part.layers) children.push_back(std::move(layer));
        continue;
      }
      in_turn = true;
      part.context->paints.clear();
      part.context->transforms.clear();
      map_top_layers(context, part.keys, children);
    }
    return children;
  };

  json::Array pages;
  std::size_t page_number = 0;
  for (const std::string& guid : candidates) {
    const FigValue* found = nullptr;
    const PageKind kind = page_kind(context, guid, found);
    if (kind == PageKind::Missing) continue;
    if (kind == PageKind::NotPage) {
      add_warning(context, std::string_view("document children other than pages were skipped"));
      continue;
    }
    if (kind == PageKind::Internal) continue;
    const FigValue& canvas = *found;
    const std::array<const FigValue*, 1> own{&canvas};
    const FigStack stack(own);
    json::Object page;
    page.insert("id", json::Value(guid));
    page.insert("type", json::Value("CANVAS"));
    copy_text_field(page, stack, "name", "name");
    if (const FigValue* bg = first_entry(canvas, "backgroundColor"))
      page.insert("backgroundColor", color_from_fields(*bg));
    if (const FigValue* bg = first_entry(canvas, "prototypeBackgroundColor"))
      page.insert("prototypeBackgrounds", json::Value(json::Array{color_from_fields(*bg)}));

    struct Flow {
      std::string_view sort_key;
      json::Value value;
    };
    std::vector<Flow> flows;
    const std::vector<std::string> keys =
        side_by_side ? std::move(page_children[page_number]) : child_keys_of(context, guid);
    for (const std::string& child : keys) {
      if (auto node = context.nodes.find(child); node != context.nodes.end()) {
        if (const FigValue* start = first_entry(*node->second, "prototypeStartingPoint")) {
          std::string_view flow_name = text_of(*start, "name").value_or(std::string_view());
          if (flow_name.empty()) flow_name = "Flow";
          flows.push_back(
              {text_of(*start, "position").value_or(std::string_view()),
               json::Value(json::Object{{"name", json::Value(flow_name)}, {"nodeId", json::Value(child)}})});
        }
      }
    }
    json::Array children = map_children(page_number, keys);
    ++page_number;
    if (!flows.empty()) {
      std::stable_sort(flows.begin(), flows.end(),
                       [](const Flow& a, const Flow& b) { return a.sort_key < b.sort_key; });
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
  // The tables are kept in the arena as the layers are; the pages and the
  // lists of their top-level layers stay as they are made, for the layers
  // of a page mapped side by side are kept in the arenas of its parts.
  const auto keep = [&context](json::Value value) { return context.tree.keep(std::move(value)); };
  if (!context.styles.empty())
    root.insert("styles", keep(json::Value(json::Object::from_members(std::exchange(context.styles, {})))));
  if (!context.components.empty())
    root.insert("components",
                keep(json::Value(json::Object::from_members(std::exchange(context.components, {})))));
  if (!context.component_sets.empty())
    root.insert("componentSets",
                keep(json::Value(json::Object::from_members(std::exchange(context.component_sets, {})))));
  json::Array definitions = map_fig_style_definitions(context, style_records);
  if (!definitions.empty()) root.insert("styleDefinitions", keep(json::Value(std::move(definitions))));
  if (meta) root.insert("meta", keep(std::move(*meta)));
  FigMapped out{.tree = json::Value(std::move(root)),
                .warnings = std::move(context.warnings),
                .paints = {},
                .transforms = {}};
  out.paints.push_back(std::move(context.paints));
  out.transforms.push_back(std::move(context.transforms));
  for (FigPart& part : parts) {
    out.paints.push_back(std::move(part.context->paints));
    out.transforms.push_back(std::move(part.context->transforms));
  }
  return out;
}

}  // namespace sketvane::format
