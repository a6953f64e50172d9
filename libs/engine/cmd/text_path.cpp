// Text on a path: putting a text layer on the outline of another layer in
// that layer's place, changing where along the path it starts and on which
// side it runs, and taking it off again.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "doc/tree/geometry_outline.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/text_p.hpp"
#include "engine/cmd/text_pattern_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "geom/svg_path.hpp"

namespace sketvane::engine::text_cmd {

using base::json::Value;

namespace {

constexpr std::string_view kOnPath = "text.onPath";

// A missing node counts as not text, so a `text` id that names nothing is answered with the "must
// be a text layer" message, not with "no such node".
bool is_text(const doc::Document& d, NodeId id) {
  const doc::Node* n = d.node(id);
  return n && n->as<doc::NodeKind::Text>();
}

CommandError bad(std::string_view detail) { return CommandError::invalid_params(kOnPath, detail); }

// A start that counts: present, readable and finite, then kept within 0..1.
std::optional<double> path_start(const Value& args) {
  // NaN has to be turned away before the clamp, which would pass it through. A start of 1.7
  // becomes 1 and -0.2 becomes 0. The empty result leaves the fallback to the caller: text_on_path
  // starts at 0, text_path_options keeps the stored start.
  const Value* v = arg_value(args, "start");
  if (!v) return std::nullopt;
  const std::optional<double> n = value_as_number(*v);
  if (!n || !std::isfinite(*n)) return std::nullopt;
  return std::clamp(*n, 0.0, 1.0);
}

}  // namespace

CommandResult text_on_path(Engine& engine, const Value& args) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& d = *tab->document;
  const std::vector<NodeId> candidates = arg_ids(engine, args);

  // An id given in `text` is taken as it stands and checked further down. Only without one is the
  // first text layer among the candidates used.
  std::optional<NodeId> text_id = arg_node_id(args, "text");
  if (!text_id) {
    const auto it =
        std::find_if(candidates.begin(), candidates.end(), [&](NodeId id) { return is_text(d, id); });
    if (it != candidates.end()) text_id = *it;
  }
  if (!text_id) return std::unexpected(bad("select a text layer and a path (or pass `text`)"));
  std::optional<NodeId> path_id = arg_node_id(args, "path");
  if (!path_id) {
    // Text layers are skipped here, so with two texts and a rectangle selected the rectangle
    // becomes the path. A text layer can serve as the path only when `path` names it.
    const auto it = std::find_if(candidates.begin(), candidates.end(),
                                 [&](NodeId id) { return id != *text_id && !is_text(d, id); });
    if (it != candidates.end()) path_id = *it;
  }
  if (!path_id) return std::unexpected(bad("select a path or shape too (or pass `path`)"));

  const doc::Node* path_node = d.node(*path_id);
  if (!path_node) return std::unexpected(CommandError::no_such_node(*path_id));
  // A vector gives the path of its network, open strokes included: its
  // filled regions alone would lose an open curve and reorder the rest.
  const std::optional<geom::BezierPath> outline = doc::node_path(*path_node);
  if (!outline || outline->empty()) return std::unexpected(bad("that layer has no path"));
  // The path layer is removed below, so a text inside it, or the same layer given for both roles,
  // has to be refused before the document is taken for writing.
  if (!is_text(d, *text_id) || doc::is_ancestor_or_self(d, *path_id, *text_id))
    return std::unexpected(bad("`text` must be a text layer outside the path layer"));
  // The parent is dereferenced just below, and a node without one has no sibling list in which the
  // text could take its place.
  if (!path_node->parent) return std::unexpected(bad("pages have no path"));

  // Place, transform, size and outline are copied out now, because `path_node` belongs to the
  // document as read here and its layer is gone by the time they are used.
  const NodeId parent = *path_node->parent;
  const std::optional<std::size_t> position = doc::child_index(d, *path_id);
  const geom::Transform transform = path_node->transform;
  const double width = path_node->width;
  const double height = path_node->height;
  doc::TextPath path{.d = geom::to_svg_path(*outline),
                     .start = path_start(args).value_or(0),
                     .flip = arg_bool_opt(args, "flip").value_or(false)};

  auto document = active_doc_mut(engine);
  if (!document) return std::unexpected(document.error());
  doc::Document& w = **document;
  // The move comes first: `position` was read while the path layer was still among its siblings,
  // and a refused move returns with that layer still in the document.
  if (auto r = doc::move_node(w, *text_id, parent, position); !r)
    return std::unexpected(doc::command_error_from(r.error()));
  if (auto r = doc::remove_node(w, *path_id); !r) return std::unexpected(doc::command_error_from(r.error()));
  doc::Node* text_node = w.get_node_mut(*text_id);
  // The text takes over the box of the removed layer together with its outline. The is_text check
  // above is what allows the text data to be dereferenced without a test.
  text_node->transform = transform;
  text_node->width = width;
  text_node->height = height;
  text_node->as<doc::NodeKind::Text>()->path = std::move(path);
  // The selection may still name the removed path layer, so it is replaced by the text alone.
  set_selection(engine, {*text_id});
  json::Object out;
  out.insert("id", Value(*text_id));
  return Value(std::move(out));
}

CommandResult text_path_options(Engine& engine, const Value& args) {
  const std::optional<double> start = path_start(args);
  const std::optional<bool> flip = arg_bool_opt(args, "flip");
  return change_texts(engine, args,
                      [&](doc::TextData& text, std::uint64_t, std::uint64_t) {
                        // Targets can reach texts that have no path. They are passed over and the
                        // command still succeeds. An option that was not given keeps its stored
                        // value, so `flip` alone leaves the start as it was.
                        if (!text.path) return;
                        if (start) text.path->start = *start;
                        if (flip) text.path->flip = *flip;
                      },
                      {.whole_layer = true});
}

CommandResult text_remove_from_path(Engine& engine, const Value& args) {
  return change_texts(engine, args,
                      [](doc::TextData& text, std::uint64_t, std::uint64_t) {
                        if (!text.path) return;
                        text.path.reset();
                        // With the path gone the text sizes itself to its content in both
                        // directions. The early return above keeps the sizing of texts that were
                        // not on a path.
                        text.auto_resize = doc::TextAutoResize::WidthAndHeight;
                      },
                      {.whole_layer = true});
}

}  // namespace sketvane::engine::text_cmd
