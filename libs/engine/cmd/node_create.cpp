// Layer creation: "node.create" and the shortcuts that create one kind of
// layer. Frames with device presets and image placement reuse create_node.

#include "engine/cmd/node_create_p.hpp"

#include <array>
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/quote_input.hpp"
#include "base/utf8.hpp"
#include "doc/tree/errors.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/search.hpp"
#include "doc/tree/tree.hpp"
#include "engine/canvas/drawn_layers.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/core/args.hpp"
#include "engine/core/engine.hpp"
#include "engine/props/node_props.hpp"
#include "engine/support/command_helpers.hpp"
#include "engine/support/text_args.hpp"
#include "engine/support/structure_helpers.hpp"
#include "geom/bounds.hpp"
#include "geom/segment.hpp"
#include "geom/svg_path.hpp"
#include "text/layout_text.hpp"

namespace sketvane::engine {

namespace {

using doc::NodeKind;
using doc::NodeType;
using json::Value;

constexpr std::string_view kNodeCreate = "node.create";
constexpr std::string_view kEmptyGroup =
    "a group can't be created empty: a group needs layers (select some and use object.group)";

// A row is both the lookup entry and the defaults for its kind: the size is used where the
// arguments give none, and the base name goes to default_node_name when no name is given. The word
// stays part of the result because "line" and "arrow" share one NodeType and only the word tells
// them apart later.
struct KindRow {
  std::string_view word;
  NodeType type;
  std::string_view base_name;
  double width;
  double height;
};

// Type words and what they create; several words may name one kind.
constexpr std::array<KindRow, 18> kKinds{{
    {"rectangle", NodeType::Rectangle, "Rectangle", 100, 100},
    {"rect", NodeType::Rectangle, "Rectangle", 100, 100},
    {"ellipse", NodeType::Ellipse, "Ellipse", 100, 100},
    {"oval", NodeType::Ellipse, "Ellipse", 100, 100},
    {"circle", NodeType::Ellipse, "Ellipse", 100, 100},
    {"polygon", NodeType::Polygon, "Polygon", 100, 100},
    {"triangle", NodeType::Polygon, "Polygon", 100, 100},
    {"star", NodeType::Star, "Star", 100, 100},
    {"line", NodeType::Line, "Line", 100, 0},
    {"arrow", NodeType::Line, "Arrow", 100, 0},
    {"vector", NodeType::Vector, "Vector", 100, 100},
    {"path", NodeType::Vector, "Vector", 100, 100},
    {"text", NodeType::Text, "Text", 0, 0},
    {"frame", NodeType::Frame, "Frame", 100, 100},
    {"section", NodeType::Section, "Section", 400, 300},
    {"component", NodeType::Component, "Component", 100, 100},
    {"slice", NodeType::Slice, "Slice", 100, 100},
    {"group", NodeType::Group, "Group", 100, 100},
}};

std::optional<KindRow> kind_from_type_name(std::string_view word) {
  // The bounds are the shortest and longest words in kKinds: "rect" has 4 letters, "rectangle" and
  // "component" have 9. A new word outside that range is refused here until the bounds are widened
  // with it.
  if (word.size() < 4 || word.size() > 9) return std::nullopt;
  std::string lower(word);
  // Only ASCII letters are folded, whatever the locale, so "RECT" finds "rect". The table's words
  // must therefore be lower case to be found.
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const KindRow& row : kKinds)
    if (row.word == lower) return row;
  return std::nullopt;
}

// The kind's data as a new layer starts with it.
NodeKind initial_kind(NodeType type) {
  NodeKind kind = NodeKind::of_type(type);
  // Three corners make the plain polygon a triangle, which is why "triangle" needs no data of its
  // own in kKinds.
  if (auto* p = std::get_if<NodeKind::Polygon>(&kind.value)) p->count = 3;
  if (auto* s = std::get_if<NodeKind::Star>(&kind.value)) {
    s->count = 5;
    s->inner_ratio = 0.38;
  }
  return kind;
}

// "parent" as an id: a non-negative integer written as such, or an id text;
// anything else means the current page.
std::optional<NodeId> parent_arg(const Value& args) {
  const Value* v = arg_value(args, "parent");
  if (!v) return std::nullopt;
  return value_as_node_id(*v);
}

// "text", else "characters".
std::optional<std::string> text_argument(const Value& args) { return characters_arg(arg_str(args, "text"), args); }

// Whether the properties set a fill, which wins over the automatic white.
bool props_set_fill(const Value& props) {
  // Presence of a key is what counts, not its content: an empty "fills" list also keeps the
  // automatic white away, and the text ends up with no fill.
  if (!props.is_object()) return false;
  return props.find("fill") || props.find("fills") || props.find("fillStyle");
}

// A network in the layer's own coordinates together with the corner it was moved from. The caller
// adds `offset` to x and y, so the drawing lands where its coordinates said, shifted by the
// requested position.
struct VectorShape {
  doc::VectorNetwork network;
  double width = 0;
  double height = 0;
  geom::Point offset{0, 0};
};

// Step 7: the network from "path" or "points", moved so its box starts at
// the layer's origin; the box's corner is where the layer goes.
std::expected<std::optional<VectorShape>, CommandError> vector_shape(const Value& args) {
  // "path" wins: when it is given, "points" is not looked at. The result has three outcomes: an
  // error for bad data, an empty optional when neither argument is usable, and otherwise the
  // shape.
  if (auto data = arg_str(args, "path")) {
    auto path = geom::parse_svg_path(*data);
    if (!path || !geom::all_finite(*path))
      return std::unexpected(CommandError::invalid_params(kNodeCreate, "`path` is not valid SVG path data"));
    const geom::Bounds box = geom::path_bounding_box(*path).value_or(geom::Bounds{});
    // For a box from (10, 20) to (60, 50), the points move by (-10, -20), the size is 50 x 30 and
    // the offset is (10, 20). With x = 5 the layer then stands at 15 in the reference frame.
    const geom::BezierPath moved =
        geom::map_points(*path, [&](geom::Point p) { return geom::Point{p.x - box.x0, p.y - box.y0}; });
    VectorShape out{.network = doc::VectorNetwork::from_path(moved),
                    .width = box.width(),
                    .height = box.height(),
                    .offset = {box.x0, box.y0}};
    // Only an explicit false drops the regions; without "closed" the path keeps those from_path
    // found. For "points" the default is the other way round, and only an explicit true closes
    // them.
    if (arg_bool_opt(args, "closed") == false) out.network.regions.clear();
    return out;
  }
  const Value* points = arg_value(args, "points");
  // Missing points, or a value that is no array, are not an error: the new vector keeps its
  // initial network and the default or requested size.
  if (!points || !points->is_array()) return std::nullopt;
  std::vector<geom::Point> pts;
  for (const Value& el : points->as_array()) {
    // Elements that are no pair of numbers are skipped, and numbers after the second are ignored:
    // [[0,0], "a", [10,5,9]] reads as (0,0) and (10,5).
    if (!el.is_array() || el.as_array().size() < 2) continue;
    auto x = value_as_number(el.as_array()[0]);
    auto y = value_as_number(el.as_array()[1]);
    if (x && y) pts.push_back({*x, *y});
  }
  // Counted after the skipping, so a long list of unusable elements fails too. It also means
  // points_bounds below never gets an empty list before its result is dereferenced.
  if (pts.size() < 2)
    return std::unexpected(CommandError::invalid_params(kNodeCreate, "`points` needs at least two [x, y] pairs"));
  const geom::Bounds box = *geom::points_bounds(pts);
  for (geom::Point& p : pts) p = {p.x - box.x0, p.y - box.y0};
  const bool closed = arg_bool_opt(args, "closed") == true;
  return VectorShape{.network = doc::VectorNetwork::from_points(pts, closed),
                     .width = box.width(),
                     .height = box.height(),
                     .offset = {box.x0, box.y0}};
}

// Groups don't count: positions are taken in the nearest frame-like
// ancestor. A collapsed group has no inverse, so its own coordinates serve.
geom::Transform reference_inverse(const doc::Document& d, const doc::Node& parent) {
  // Other parents need no conversion, as x and y are already in their coordinates.
  if (!parent.is(NodeType::Group) && !parent.is(NodeType::BooleanOp)) return geom::Transform::identity();
  // This transform leads from the group to the frame, so its inverse brings a frame position into
  // the group. For a group at (50, 50), a request for (10, 10) is stored as (-40, -40) and shows
  // at (10, 10) in the frame.
  const geom::Transform p = doc::frame_relative_transform(d, parent.id);
  if (!geom::is_invertible(p)) return geom::Transform::identity();
  const geom::Transform inv = geom::affine_inverse(p);
  // A transform that passes the invertibility test can still be so flat that its inverse
  // overflows; that case is treated like a collapsed group.
  return inv.is_finite() ? inv : geom::Transform::identity();
}

// A handler receives just the engine and the arguments, so each shortcut has a small function that
// fixes its type word.
CommandResult shape_rectangle(Engine& e, const Value& a) { return create_node_as(e, a, "rectangle"); }
CommandResult shape_ellipse(Engine& e, const Value& a) { return create_node_as(e, a, "ellipse"); }
CommandResult shape_polygon(Engine& e, const Value& a) { return create_node_as(e, a, "polygon"); }
CommandResult shape_star(Engine& e, const Value& a) { return create_node_as(e, a, "star"); }
CommandResult shape_line(Engine& e, const Value& a) { return create_node_as(e, a, "line"); }
CommandResult shape_arrow(Engine& e, const Value& a) { return create_node_as(e, a, "arrow"); }
CommandResult text_create(Engine& e, const Value& a) { return create_node_as(e, a, "text"); }
CommandResult vector_create(Engine& e, const Value& a) { return create_node_as(e, a, "vector"); }

}  // namespace

// The work falls in two halves. Type, parent, box, kind data and finiteness are checked against
// the current document first; only then is the working document requested, an id taken, and the
// layer built, inserted, given its props and selected. A new check on the arguments belongs in the
// first half.
CommandResult create_node(Engine& engine, const Value& args) {
  const std::optional<std::string> word = arg_str(args, "type");
  if (!word) return std::unexpected(CommandError::invalid_params(kNodeCreate, "`type` is required"));
  const std::optional<KindRow> row = kind_from_type_name(*word);
  if (!row)
    return std::unexpected(CommandError::invalid_params(
        kNodeCreate, fmt::format("unknown type `{}`", base::quote_input(*word))));
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // The page shown in the tab comes before the document's own current page. If neither exists and
  // no parent was given, there is nowhere to put the layer.
  const std::optional<NodeId> page = tab->page ? tab->page : tab->document->current_page;
  const std::optional<NodeId> parent_id = parent_arg(args).or_else([&] { return page; });
  if (!parent_id) return std::unexpected(CommandError::no_open_document());

  // `before` and `parent` serve the checks and the reference transform only. Past active_doc_mut
  // the code works through `d` and the parent's id.
  const doc::Document& before = *tab->document;
  // An id that reads well but names no node is an error; the fallback to the page covers only a
  // missing or unreadable "parent".
  const doc::Node* parent = before.node(*parent_id);
  if (!parent) return std::unexpected(CommandError::no_such_node(*parent_id));
  if (!doc::is_container(parent->type()))
    return std::unexpected(CommandError::invalid_params(kNodeCreate, fmt::format("{} can't contain layers", *parent_id)));
  if (row->type == NodeType::Section && !doc::accepts_section(before, *parent_id))
    return std::unexpected(CommandError::invalid_params(kNodeCreate, "sections go on the page or in other sections"));
  // A new group has no layers, and the commit removes empty groups: the id
  // would name nothing once the command returned.
  if (row->type == NodeType::Group) return std::unexpected(CommandError::invalid_params(kNodeCreate, kEmptyGroup));
  const geom::Transform to_parent = reference_inverse(before, *parent);

  // A position or size that is given must be one: a text such as "left"
  // or a number past anything the canvas shows is refused, not read as 0
  // or the default.
  const bool line = row->type == NodeType::Line;
  std::optional<double> box[4];
  constexpr std::string_view kBoxKeys[] = {"x", "y", "width", "height"};
  for (std::size_t i = 0; i < std::size(kBoxKeys); ++i) {
    // A line has no height: the argument is not even read, so a bad value there raises no error,
    // and the height is set to 0 below.
    if (line && kBoxKeys[i] == "height") continue;
    auto read = arg_canvas_number(kNodeCreate, args, kBoxKeys[i]);
    if (!read) return std::unexpected(std::move(read.error()));
    // An omitted key leaves its slot empty, which differs from a given 0: a rectangle without
    // "width" gets 100, one with "width": 0 gets 0. The slots follow the order of kBoxKeys.
    box[i] = *read;
  }
  const double x = box[0].value_or(0);
  const double y = box[1].value_or(0);
  double width = box[2].value_or(row->width);
  double height = line ? 0 : box[3].value_or(row->height);

  NodeKind kind = initial_kind(row->type);
  geom::Point offset{0, 0};
  if (row->type == NodeType::Vector) {
    auto shape = vector_shape(args);
    if (!shape) return std::unexpected(std::move(shape.error()));
    if (*shape) {
      // The drawing decides the size, replacing any width and height from the arguments: a path
      // spanning 50 x 30 with "width": 200 still gives a 50 x 30 layer.
      std::get<NodeKind::Vector>(kind.value).network = std::move((*shape)->network);
      width = (*shape)->width;
      height = (*shape)->height;
      offset = (*shape)->offset;
    }
  }
  if (auto* text = std::get_if<NodeKind::Text>(&kind.value)) {
    text->characters = text_argument(args).value_or("");
    // Text has a default width of 0, so a positive one was asked for: the width stays fixed, lines
    // wrap, and the height follows the text.
    if (width > 0) text->auto_resize = doc::TextAutoResize::Height;
  }

  const Value* props = arg_value(args, "props");
  // This settles only that white may apply. Whether the page calls for it is left to
  // page_text_fill, once the working document is there.
  const bool white_text_armed = row->type == NodeType::Text && engine.dark_appearance != Appearance::Unknown &&
                                !(props && props_set_fill(*props));

  // Far-apart points or a far offset can overflow; the document holds only
  // finite numbers.
  const geom::Transform placed =
      geom::affine_mul(to_parent, geom::Transform{1, 0, 0, 1, x + offset.x, y + offset.y});
  if (!placed.is_finite() || !std::isfinite(width) || !std::isfinite(height))
    return std::unexpected(CommandError::invalid_params(kNodeCreate, "position and size must be finite numbers"));

  auto working = active_doc_mut(engine);
  if (!working) return std::unexpected(std::move(working.error()));
  doc::Document& d = **working;
  auto id = d.new_node_id();
  if (!id) return std::unexpected(doc::command_error_from(id.error()));

  doc::Node layer = row->type == NodeType::Section ? new_section_node(*id, "", width, height)
                                                   : new_named_node(*id, std::move(kind), "", width, height);
  // The name is set after building because default_node_name looks at the layer itself. The base
  // name comes from the row, so an arrow is not named as a line.
  layer.name = arg_str(args, "name").value_or(default_node_name(layer, row->base_name, engine));
  if (white_text_armed) {
    // The page is the one holding the parent, which can differ from the page shown when "parent"
    // names a layer elsewhere.
    const NodeId text_page = doc::page_of(d, *parent_id).value_or(page.value_or(0));
    if (auto white = page_text_fill(d, text_page)) layer.fills = std::move(*white);
  }
  layer.transform = placed;
  // Compared with the table's word, not the caller's text, so "Arrow" in any letter case gets its
  // head.
  if (row->word == "arrow") {
    doc::StrokeProps stroke = layer.stroke.get();
    stroke.cap_end = doc::StrokeCap::LineArrow;
    layer.stroke = std::move(stroke);
  }
  if (row->type == NodeType::Text) {
    // Measured once characters and resize mode are set, so the layer enters the tree with its real
    // size. Without a measured size it keeps the width and height it was built with.
    if (auto size = text::text_auto_size(layer)) {
      layer.width = size->width;
      layer.height = size->height;
    }
  }

  std::optional<std::size_t> position;
  // Without "index" the position stays empty and insert_node picks the place. The clamp matters
  // where size_t has 32 bits: 4294967296 would otherwise wrap to 0 and put the layer at the other
  // end.
  if (auto index = arg_number_opt(args, "index"))
    position = static_cast<std::size_t>(std::min<std::uint64_t>(list_position(*index), SIZE_MAX));
  if (auto r = doc::insert_node(d, std::move(layer), *parent_id, position); !r)
    return std::unexpected(doc::command_error_from(r.error()));
  // The property setter finds the layer by id in the document, so this must follow the insertion.
  // Props that are no object are passed over without an error.
  if (props && props->is_object()) {
    if (auto r = props::apply_node_props(kNodeCreate, d, *id, *props); !r) return std::unexpected(std::move(r.error()));
  }
  // Selecting is the default, and only an explicit false leaves the selection alone. The new layer
  // replaces the former selection instead of joining it.
  if (arg_bool_opt(args, "select") != false) set_selection(engine, {*id});
  return Value(json::Object{{"id", Value(*id)}});
}

CommandResult create_node_as(Engine& engine, const Value& args, std::string_view type_word) {
  // The caller's arguments are constant, hence the copy. The other keys pass through untouched, so
  // a shortcut also takes node.create arguments missing from its help, such as "name" or "index".
  Value copy = args;
  if (copy.is_object()) copy.mut_object().insert("type", Value(type_word));
  return create_node(engine, copy);
}

std::vector<CommandEntry> node_create_entries() {
  // Marks each entry it builds as editing the document; the frame and image entries bring their
  // own flags. The texts passed in are literals, so views of them stay valid after the returned
  // vector is gone.
  auto shortcut = [](std::string_view id, std::string_view label, std::string_view help, CommandHandler h) {
    return CommandEntry{.id = id, .label = label, .params_help = help, .handler = h, .edits_document = true};
  };
  // The test compares this list id by id, so an added or moved entry has to change there as well.
  return {
      shortcut("node.create", "Create layer",
               "{type: rectangle|ellipse|polygon|star|line|arrow|vector|text|frame|section|component|slice, x?, y? "
               "(relative to the parent frame; groups don't count), width?, height?, parent? (id; default: the "
               "page), index?, name?, text? (for text), path? (SVG path data for vector), props? {node.set keys}, "
               "select? (default true)}",
               create_node),
      frame_create_entry(),
      shortcut("shape.rectangle", "Rectangle", "{x, y, width, height, parent?, props?}", shape_rectangle),
      shortcut("shape.ellipse", "Ellipse", "{x, y, width, height, parent?, props?}", shape_ellipse),
      shortcut("shape.polygon", "Polygon", "{x, y, width, height, parent?, props? {pointCount}}", shape_polygon),
      shortcut("shape.star", "Star", "{x, y, width, height, parent?, props? {pointCount, innerRadius}}", shape_star),
      shortcut("shape.line", "Line", "{x, y, width (length), parent?, props? {rotation}}", shape_line),
      shortcut("shape.arrow", "Arrow", "{x, y, width (length), parent?, props?}", shape_arrow),
      shortcut("text.create", "Text",
               "{text, x, y, parent?, width? (fixed width wraps), props? (fontSize, fontFamily, …)}", text_create),
      shortcut("vector.create", "Vector",
               "{path (SVG path data) | points [[x,y],..], closed?, x?, y?, parent?, props?}", vector_create),
      image_place_entry(),
      frame_swap_orientation_entry(),
      frame_presets_entry(),
  };
}

void register_node_create_commands(CommandRegistry& r) {
  for (const CommandEntry& e : node_create_entries()) r.add(e);
}

}  // namespace sketvane::engine
