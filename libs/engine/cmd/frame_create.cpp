// Frames at the size of a device or page format: "frame.create" (a preset,
// placed to the right of what is on the page), "frame.presets" (the table)
// and "frame.swapOrientation" (width and height trade places).

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/value.hpp"
#include "base/quote_input.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/node_id.hpp"
#include "engine/cmd/frame_create_p.hpp"
#include "engine/cmd/node_create_p.hpp"
#include "engine/cmd/structure_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine {

namespace {

using json::Object;
using json::Value;

// Each row is category, name, width, height. The order is what "frame.presets" returns, and a name
// lookup takes the first match, so names should stay unique even when case is ignored. The array
// size must follow the row count: too small does not compile, too large leaves blank entries at
// the end that would be listed as presets.
constexpr std::array<FramePreset, 35> kFramePresets{{
    {"Phone", "iPhone 16", 393, 852},
    {"Phone", "iPhone 16 Pro", 402, 874},
    {"Phone", "iPhone 16 Pro Max", 440, 956},
    {"Phone", "iPhone 16 Plus", 430, 932},
    {"Phone", "iPhone SE", 320, 568},
    {"Phone", "Android Compact", 412, 917},
    {"Phone", "Android Medium", 700, 840},
    {"Tablet", "iPad mini 8.3", 744, 1133},
    {"Tablet", "iPad Pro 11\"", 834, 1194},
    {"Tablet", "iPad Pro 12.9\"", 1024, 1366},
    {"Tablet", "Surface Pro 8", 1440, 960},
    {"Tablet", "Android Expanded", 1280, 800},
    {"Desktop", "MacBook Air", 1280, 832},
    {"Desktop", "MacBook Pro 14\"", 1512, 982},
    {"Desktop", "MacBook Pro 16\"", 1728, 1117},
    {"Desktop", "Desktop", 1440, 1024},
    {"Desktop", "Wireframe", 1440, 1024},
    {"Desktop", "TV", 1280, 720},
    {"Presentation", "Slide 16:9", 1920, 1080},
    {"Presentation", "Slide 4:3", 1024, 768},
    {"Watch", "Apple Watch Series 10 42mm", 187, 223},
    {"Watch", "Apple Watch 41mm", 176, 215},
    {"Watch", "Apple Watch 45mm", 198, 242},
    {"Paper", "A4", 595, 842},
    {"Paper", "A5", 420, 595},
    {"Paper", "A6", 297, 420},
    {"Paper", "Letter", 612, 792},
    {"Paper", "Tabloid", 792, 1224},
    {"Social media", "Instagram post", 1080, 1350},
    {"Social media", "Instagram story", 1080, 1920},
    {"Social media", "Facebook post", 1200, 630},
    {"Social media", "X post", 1200, 675},
    {"Social media", "LinkedIn post", 1200, 1200},
    {"Social media", "YouTube thumbnail", 1280, 720},
    {"Social media", "Dribbble shot", 1600, 1200},
}};

// Changes only A to Z and ignores the locale, so letters outside ASCII match only byte for byte.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ignoring_case(std::string_view a, std::string_view b) {
  // The length check must come first, since std::equal is given no end for b and would read past a
  // shorter one. With it, "a4" matches "A4" and "A" does not.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// Usable as a parent: a non-negative JSON integer or a node id text.
bool names_parent(const Value& args) {
  const Value* p = arg_value(args, "parent");
  return p != nullptr && value_as_node_id(*p).has_value();
}

// Asks whether the value reads as a number, not whether the key is present, so an "x" holding
// plain words counts as not given.
bool reads_as_number(const Value& args, std::string_view key) { return arg_number_opt(args, key).has_value(); }

// Where a preset lands on its own: 100 units right of the right-most layer
// of the page, level with its top; on an empty page, centred on the view.
std::expected<std::pair<double, double>, CommandError> free_place(const Engine& engine, const FramePreset& preset) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& d = *tab->document;
  std::optional<geom::Bounds> right_most;
  const doc::Node* page = tab->page ? d.node(*tab->page) : nullptr;
  // Only the page's direct children are measured. With no current page the list is empty, and the
  // preset lands at the centre of the view.
  for (NodeId child : page ? page->children : doc::ChildList{}) {
    const auto b = doc::world_bounds(d, child);
    // Layers without bounds are passed over, as are those whose top or right edge is not finite;
    // such a value would otherwise spoil the comparison or end up as the new frame's position.
    if (!b || !std::isfinite(b->y0) || !std::isfinite(b->x1)) continue;
    // On a tie the later child wins, and its top edge decides the height at which the new frame
    // sits.
    if (!right_most || b->x1 >= right_most->x1) right_most = b;
  }
  // A right edge at 500.4 and a top at 20.2 give x 600 and y 20.
  if (right_most) return std::pair{std::round(right_most->x1 + 100), std::round(right_most->y0)};
  // With the view centred on 0, 0, the 595 by 842 preset goes to x -298 and y -421, as std::round
  // takes -297.5 away from zero.
  return std::pair{std::round(tab->view.center_x - preset.width * 0.5),
                   std::round(tab->view.center_y - preset.height * 0.5)};
}

}  // namespace

std::span<const FramePreset> frame_presets() { return kFramePresets; }

const FramePreset* find_frame_preset(std::string_view name) {
  const auto it = std::find_if(kFramePresets.begin(), kFramePresets.end(),
                               [&](const FramePreset& p) { return same_ignoring_case(p.name, name); });
  // The pointer leads into the constant table, so it stays valid for the whole run; null means no
  // preset has that name.
  return it == kFramePresets.end() ? nullptr : &*it;
}

// Fills in what the preset supplies on a copy of the arguments, then hands the copy to the general
// node creation. Without a preset the arguments go through unchanged.
CommandResult create_frame(Engine& engine, const Value& args) {
  Value copy = args;
  if (const auto preset_name = arg_str(args, "preset")) {
    const FramePreset* preset = find_frame_preset(*preset_name);
    if (!preset)
      return std::unexpected(CommandError::invalid_params_with(
          "frame.create", "unknown preset `" + base::quote_input(*preset_name) + "`"));
    Object& o = copy.mut_object();
    // The preset only fills gaps, and the tests look at the original arguments, not the growing
    // copy. "A4" with a width of 300 gives a frame of 300 by 842.
    if (!arg_value(args, "width")) o.insert("width", Value::f64_or_null(preset->width));
    if (!arg_value(args, "height")) o.insert("height", Value::f64_or_null(preset->height));
    if (!arg_value(args, "name")) o.insert("name", Value(std::string(preset->name)));
    // One readable coordinate or a usable parent is enough to turn automatic placing off. The
    // place is worked out from world bounds on the page, so it would not suit the inside of a
    // parent.
    if (!reads_as_number(args, "x") && !reads_as_number(args, "y") && !names_parent(args)) {
      auto place = free_place(engine, *preset);
      if (!place) return std::unexpected(place.error());
      o.insert("x", Value::f64_or_null(place->first));
      o.insert("y", Value::f64_or_null(place->second));
    }
  }
  return create_node_as(engine, copy, "frame");
}

CommandResult list_frame_presets(Engine&, const Value&) {
  json::Array rows;
  rows.reserve(kFramePresets.size());
  for (const FramePreset& p : kFramePresets)
    rows.push_back(Value(Object{{"category", Value(std::string(p.category))},
                                {"height", Value::f64_or_null(p.height)},
                                {"name", Value(std::string(p.name))},
                                {"width", Value::f64_or_null(p.width)}}));
  return Value(std::move(rows));
}

CommandResult swap_orientation(Engine& engine, const Value& args) {
  constexpr std::string_view kSwap = "frame.swapOrientation";
  auto targets = target_ids(kSwap, engine, args);
  if (!targets) return std::unexpected(targets.error());
  if (!engine.active_tab()) return std::unexpected(CommandError::no_open_document());
  // Each layer gets a resize call of its own, because each has its own size to turn round.
  for (NodeId id : *targets) {
    // The node is looked up afresh on every round, since the resize before it may have changed the
    // document. An id with no node is skipped without an error.
    const doc::Node* n = engine.active_tab()->document->node(id);
    if (!n) continue;
    json::Array ids;
    ids.push_back(Value(static_cast<std::uint64_t>(id)));
    // Both sides are read into the arguments before the resize runs, so neither is overwritten
    // before it is used: 595 by 842 becomes 842 by 595.
    const Value resize(Object{{"height", Value::f64_or_null(n->width)}, {"ids", Value(std::move(ids))}, {"width", Value::f64_or_null(n->height)}});
    if (auto r = structure_cmd::resize_layers(engine, resize); !r) return std::unexpected(r.error());
  }
  return ok_result();
}

CommandEntry frame_create_entry() {
  return {.id = "frame.create",
          .label = "Create frame",
          .params_help = "{preset? (name from FRAME_PRESETS), x?, y?, width?, height?, parent?, name?, props?} (a preset "
                         "without x/y lands to the right of the page's frames)",
          .handler = create_frame,
          .edits_document = true};
}

CommandEntry frame_swap_orientation_entry() {
  return {.id = "frame.swapOrientation",
          .label = "Swap orientation",
          .params_help = "{ids?} (portrait ⇄ landscape: width and height trade places)",
          .handler = swap_orientation,
          .edits_document = true};
}

// The edits_document flag is left at its default, as the handler only copies the constant table
// and uses neither the engine nor the arguments.
CommandEntry frame_presets_entry() {
  return {.id = "frame.presets", .label = "List frame presets", .params_help = "{}", .handler = list_frame_presets};
}

}  // namespace sketvane::engine
