/*
 * Times the document engine, the renderer and the component and library commands on generated
 * documents, and prints the numbers as Markdown tables. run() goes through the layer counts and
 * then the instance counts, one report column for each, and the benchmarks record their times
 * under text labels that become the table rows. The steps inside a benchmark share one engine and
 * build on each other: selections, undo history and the open gesture left by one step are what the
 * next one works on, so their order matters. A command that fails marks the shared Measuring as
 * failed and the run goes on, but finished_text then gives an error in place of the tables. A
 * missing layer or a failed build, save or load ends the run at once.
 */
#include "perf.hpp"

#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "doc/tree/geometry.hpp"
#include "doc/tree/hit_testing.hpp"
#include "doc/tree/tree.hpp"
#include "engine/canvas/layer_boxes.hpp"
#include "engine/cmd/library/library_import.hpp"
#include "engine/cmd/pointer_tools.hpp"
#include "engine/components/instance_swap.hpp"
#include "engine/core/default_document.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/layer_outlines.hpp"
#include "engine/core/library_cache.hpp"
#include "engine/core/pointer_event.hpp"
#include "engine/core/pointer_state.hpp"
#include "engine/core/undo.hpp"
#include "engine/core/view_math.hpp"
#include "engine/devmode/inspect_document.hpp"
#include "engine/generate/synthetic_document.hpp"
#include "engine/library/library_files.hpp"
#include "format/container.hpp"
#include "pathops/commit.hpp"
#include "pathops/fill_path.hpp"
#include "render/page_render.hpp"
#include "render/retained_scene.hpp"
#include "render/text_layout_adapter.hpp"
#include "synthetic_ds.hpp"
#include "text/font_database.hpp"

namespace sketvane::cli::perf {

namespace {

namespace json = base::json;
using doc::NodeId;
using Clock = std::chrono::steady_clock;

// An end before its start counts as 0, so a time in the report is not negative.
double ms_between(Clock::time_point start, Clock::time_point end) {
  if (end < start) return 0;
  return std::chrono::duration<double, std::milli>(end - start).count();
}

// Runs `step(i)` for i = 0 … k − 1 as one block between a clock reading
// before the first run and one after the last: the block's milliseconds
// divided by k, the mean of the runs.
template <class F>
double mean_ms(std::uint32_t k, F&& step) {
  // The clock is read only twice, so its own cost is spread over the k runs. Whatever the step
  // builds or destroys counts too. k must be above 0, as the block's time is divided by it: 20
  // runs in 50 ms give 2.5.
  const Clock::time_point start = Clock::now();
  for (std::uint32_t i = 0; i < k; ++i) step(i);
  return ms_between(start, Clock::now()) / k;
}

// One run of `step`, timed: milliseconds.
template <class F>
double once_ms(F&& step) {
  const Clock::time_point start = Clock::now();
  step();
  return ms_between(start, Clock::now());
}

// Counts UTF-8 characters by leaving out continuation bytes, those of the form 10xxxxxx.
// "1440×900" is 9 bytes but counts as 8, which keeps table columns straight where a label holds ×
// or µ. Characters that take two terminal cells still count as one.
std::size_t characters(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// Text wider than the width is written whole and pushes the rest of its line to the right; nothing
// is cut.
void pad_right(std::string& out, std::string_view text, std::size_t width) {
  out += text;
  for (std::size_t n = characters(text); n < width; ++n) out += ' ';
}
void pad_left(std::string& out, std::string_view text, std::size_t width) {
  for (std::size_t n = characters(text); n < width; ++n) out += ' ';
  out += text;
}

json::Value ids(NodeId id) { return json::Value(json::Array{json::Value(static_cast<std::uint64_t>(id))}); }
json::Value object(json::Object o) { return json::Value(std::move(o)); }

// The colour of repetition i: the first for an even i, the second for an odd one.
using Colours = std::array<std::string_view, 2>;
// The two entries must differ: from the second repetition on, each edit then changes the fill the
// one before it left, and does not set the same value again.
constexpr Colours kDocumentColours{"#FF0000", "#00FF00"};
constexpr Colours kIconColours{"#FF0000", "#00AA00"};
std::string_view colour(const Colours& colours, std::uint32_t i) { return colours[i % 2]; }

// Made on the first call and kept to the end of the program, so pointers to it stay good.
// bench_document asks for it before its first clock reading, which keeps the making out of the
// times.
const render::TextServices& text_services() {
  static const render::TextServices text = render::text_layout_services();
  return text;
}

// viewport_of writes out this size and its halves, 720 and 450, as plain numbers, and so does
// bench_document. A change of view size has to be made in those places too.
constexpr double kViewWidth = 1440;
constexpr double kViewHeight = 900;

// The view of 1440 by 900 pixels centred on (cx, cy), given by its top left corner in document
// units. Centre (720, 450) gives corner (0, 0) at zoom 1 and (360, 225) at zoom 2. The lower limit
// on zoom only guards the division; the view keeps the zoom it was given.
render::CanvasViewport viewport_of(double cx, double cy, double zoom) {
  const double z = std::max(zoom, 1e-9);
  return {.x = cx - 720 / z, .y = cy - 450 / z, .zoom = zoom, .width = 1440, .height = 900};
}

// The k-th of the 2000 sample points spread over the bounds.
geom::Point sample(const geom::Bounds& b, std::uint32_t k) {
  // Multiplying by a prime and keeping the last three digits scatters neighbouring k over the
  // bounds yet gives the same points in every run: k = 0 is the corner (x0, y0), k = 1 lies 0.919
  // across and 0.729 down. The pattern repeats after 1000 steps, so k = 1000 is the corner again.
  // The products stay within 32 bits for the k used here, below 2000.
  return {b.x0 + (b.x1 - b.x0) * static_cast<double>((7919u * k) % 1000) / 1000,
          b.y0 + (b.y1 - b.y0) * static_cast<double>((104729u * k) % 1000) / 1000};
}

// The rectangle named "Rectangle" after the first `skip` of them, the first
// layer named "Title", and the first component, in document order.
std::optional<NodeId> find_rectangle(const doc::Document& d, NodeId page, std::uint64_t skip) {
  // skip counts down over matching layers only: with skip 2 the third match is returned. Fewer
  // than skip + 1 matches give none, which layer_to_edit takes as its sign to fall back.
  for (NodeId id : doc::subtree_ids(d, page)) {
    const doc::Node* n = d.node(id);
    if (!n || !n->is(doc::NodeType::Rectangle) || n->name != "Rectangle") continue;
    if (skip == 0) return id;
    --skip;
  }
  return std::nullopt;
}
// The null check comes before the predicate, so `wanted` may use its node without a check of its
// own.
std::optional<NodeId> find_first(const doc::Document& d, NodeId page, auto&& wanted) {
  for (NodeId id : doc::subtree_ids(d, page))
    if (const doc::Node* n = d.node(id); n && wanted(*n)) return id;
  return std::nullopt;
}
std::optional<NodeId> find_title(const doc::Document& d, NodeId page) {
  return find_first(d, page, [](const doc::Node& n) { return n.name == "Title"; });
}
std::optional<NodeId> find_component(const doc::Document& d, NodeId page) {
  return find_first(d, page, [](const doc::Node& n) { return n.is(doc::NodeType::Component); });
}

// The layer the editing steps change: the rectangle `find_rectangle` finds
// or, in a file too small to hold one (below 25 layers), the last layer of
// the first screen, so that every layer count runs every step.
std::optional<NodeId> layer_to_edit(const doc::Document& d, NodeId page, std::uint64_t skip) {
  // The fallback looks at the first frame on the page and no further: when that frame has no
  // children the answer is none, even if a later frame has some.
  if (auto rect = find_rectangle(d, page, skip)) return rect;
  const doc::Node* p = d.node(page);
  if (!p) return std::nullopt;
  for (NodeId child : p->children)
    if (const doc::Node* screen = d.node(child); screen && screen->is(doc::NodeType::Frame))
      return screen->children.empty() ? std::nullopt : std::optional(screen->children.back());
  return std::nullopt;
}

// Two copies of the document, the layer as it is and moved 6 units right;
// in both the layer is recorded as changed.
std::vector<std::shared_ptr<const doc::Document>> moved_copies(const doc::Document& d, NodeId layer) {
  // The render benchmark shows the two copies in turn, so one frame differs from the next by this
  // layer's 6 units alone. With the layer at x = 100 the copies hold 100 and 106.
  std::vector<std::shared_ptr<const doc::Document>> out;
  for (int i = 0; i < 2; ++i) {
    doc::Document copy = d;
    if (doc::Node* n = copy.get_node_mut(layer)) n->transform.e += 6.0 * i;
    out.push_back(std::make_shared<const doc::Document>(std::move(copy)));
  }
  return out;
}

// One drag-preview frame of the open gesture: the gesture's layers moved dx
// from where it began, committed, shown, no undo step.
std::expected<void, engine::CommandError> preview_move_step(engine::Engine& engine, double dx) {
  // Needs a gesture opened by begin_gesture and gives an error without one. The callers' timer
  // drops that error, so a missing gesture would show up only as a very short time.
  engine::OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(engine::CommandError::no_open_document());
  if (!tab->gesture) return std::unexpected(engine::CommandError::failed("no gesture in progress"));
  const engine::Gesture& g = *tab->gesture;
  // Each frame starts from the document the gesture began with, not from the frame before, so dx
  // is the whole distance so far. Frames with dx 1, 2 and 3 leave the layer 3 units away, not 6.
  doc::Document clone = *g.document;
  for (NodeId id : g.selection)
    if (doc::Node* n = clone.get_node_mut(id)) n->transform.e += dx;
  (void)pathops::commit_document(clone, *g.document, engine.services().commit);
  tab->document = engine::DocHandle(std::move(clone));
  tab->selection = g.selection;
  // Has to come after the new document and the selection are in the tab, as it is given nothing
  // but the tab to work on.
  engine::prune_selection(*tab);
  ++tab->change_counter;
  return {};
}

// The page child whose bounds' centre lies nearest the point, the earlier
// on a tie.
std::optional<NodeId> nearest_screen(const doc::Document& d, NodeId page, double cx, double cy) {
  // Squared distances are enough to compare, so no root is taken. Children without bounds are
  // passed over, and the strict comparison is what lets the earlier child win a tie.
  const doc::Node* p = d.node(page);
  if (!p) return std::nullopt;
  std::optional<NodeId> best;
  double best_distance = 0;
  for (NodeId child : p->children) {
    const auto b = doc::world_bounds(d, child);
    if (!b) continue;
    const double dx = (b->x0 + b->x1) / 2 - cx, dy = (b->y0 + b->y1) / 2 - cy;
    const double distance = dx * dx + dy * dy;
    if (!best || distance < best_distance) best = child, best_distance = distance;
  }
  return best;
}

// Writes the document alone, with nothing for the writer's other three arguments, and turns a
// failure into its text.
std::expected<std::vector<std::uint8_t>, std::string> save_bytes(const doc::Document& d) {
  auto bytes = format::write_document_file(d, std::nullopt, {}, {});
  if (!bytes) return std::unexpected(bytes.error().text());
  return std::move(*bytes);
}

}  // namespace

namespace {

// Finds the row by its label or adds it at the end, so rows stand in the order they were first
// recorded and a second value for the same label and column replaces the first. Columns the row
// lacks are filled with NaN: a label first met in column 2 gets NaN, NaN, value, and the NaN print
// as "-". Use the returned reference before another row is added, as that may move the rows.
ReportRow& recorded(Report& report, std::size_t column, std::string_view label, double value) {
  auto row = std::find_if(report.begin(), report.end(), [&](const ReportRow& r) { return r.label == label; });
  if (row == report.end()) row = report.insert(report.end(), ReportRow{std::string(label), {}});
  while (row->values.size() <= column) row->values.push_back(std::numeric_limits<double>::quiet_NaN());
  row->values[column] = value;
  return *row;
}

}  // namespace

void record(Report& report, std::size_t column, std::string_view label, double value) {
  (void)recorded(report, column, label, value);
}

// The mark belongs to the row and not to one column, and nothing here clears it. One call is
// enough for timed_once_note to list the label.
void record_once(Report& report, std::size_t column, std::string_view label, double value) {
  recorded(report, column, label, value).timed_once = true;
}

// Builds a Markdown table with one line per row and one right-aligned column per name. The label
// column is as wide as the longest label, counted in characters; the value columns are 10 wide.
std::string table_text(const Report& report, std::span<const std::string> column_names) {
  std::size_t width = report.empty() ? 10 : 0;
  for (const ReportRow& row : report) width = std::max(width, characters(row.label));
  std::string out = "| ";
  pad_right(out, "operation", width);
  out += " |";
  for (const std::string& name : column_names) {
    out += ' ';
    pad_left(out, name, 10);
    out += " |";
  }
  out += "\n|" + std::string(width + 2, '-') + "|";
  // Eleven dashes and the colon fill the 12 places of a value cell, which is a space, 10
  // characters and a space. The colon is Markdown's mark for right alignment. A new cell width has
  // to be matched here.
  for (std::size_t i = 0; i < column_names.size(); ++i) out += "-----------:|";
  out += '\n';
  for (const ReportRow& row : report) {
    out += "| ";
    pad_right(out, row.label, width);
    out += " |";
    for (double v : row.values) {
      out += ' ';
      // NaN stands for a value that was not recorded, and an infinite one is shown the same way. A
      // finite value gets two decimals, so 3.14159 prints as 3.14.
      pad_left(out, std::isfinite(v) ? fmt::format("{:.2f}", v) : std::string("-"), 10);
      out += " |";
    }
    out += '\n';
  }
  return out;
}

// A failing command does not stop the benchmark: it is written to m.err as "id: reason" and
// remembered in m.failed, so one run can show several failures. The time taken around it is still
// recorded, but finished_text keeps the tables back.
void run_measured(Measuring& m, engine::Engine& engine, std::string_view id, const base::json::Value& args) {
  auto result = engine::execute_command(engine, id, args);
  if (result) return;
  const std::string line = fmt::format("{}: {}\n", id, result.error().to_string());
  (void)std::fwrite(line.data(), 1, line.size(), m.err);
  m.failed = true;
}

// The undo comes after the second clock reading, so it is not part of the time. It puts the
// document back for the next command, which lets several of them be timed one after another on the
// same instance.
double time_command(Measuring& m, engine::Engine& engine, std::string_view id, const base::json::Value& args,
                    bool undo_afterwards) {
  const Clock::time_point start = Clock::now();
  run_measured(m, engine, id, args);
  const double ms = ms_between(start, Clock::now());
  if (undo_afterwards) (void)engine::undo(engine);
  return ms;
}

namespace {

// Circle i of 24, 90 across, its corner on a ring of radius 120 around
// (200, 200) so that it overlaps its neighbours, as the last operand of the
// boolean layer: its id, or none when it could not be inserted.
std::optional<NodeId> add_circle_operand(doc::Document& d, NodeId boolean, int i) {
  // The circles sit 15 degrees apart: circle 0 has its corner at (320, 200), circle 6 at (200,
  // 320). Neighbouring corners are about 31 units apart, well under the 90 of a circle's width,
  // hence the overlap.
  const double angle = i * 2 * std::numbers::pi / 24;
  auto circle = doc::insert_new_node(d, boolean, doc::NodeKind{doc::NodeKind::Ellipse{}}, "Circle",
                                     200 + 120 * std::cos(angle), 200 + 120 * std::sin(angle), 90, 90);
  return circle ? std::optional(*circle) : std::nullopt;
}

// One drag frame on a copy: the operand at `index` moved by an offset of
// the step (1000 more in x for each report column), the boolean's outline
// made again. The document itself never changes.
void drag_operand_frame(const doc::Document& d, std::span<const NodeId> operands, std::size_t column, NodeId boolean,
                        std::size_t index, std::uint32_t step) {
  // The offset differs for every step and column, so an outline kept from an earlier frame cannot
  // fit a later one and the work has to be done again. Column 0, step 0 moves the operand by
  // (0.37, 0); column 1, step 4 by (1001.85, 0.44). Making the copy is part of the frame's time.
  // An index past the operands leaves the shape unmoved.
  doc::Document copy = d;
  if (index < operands.size())
    if (doc::Node* n = copy.get_node_mut(operands[index])) {
      n->transform.e += 1000.0 * static_cast<double>(column) + 0.37 * (step + 1);
      n->transform.f += 0.11 * step;
    }
  if (const doc::Node* b = copy.node(boolean)) (void)pathops::node_fill_path(copy, *b);
}

// The step timers of the document benchmark (the last two serve the
// components benchmark too): each runs its repetitions as one timed block,
// the arguments made anew inside it, and gives the block's mean.

// A click's reach on the canvas, in screen pixels.
constexpr double kPickReach = 2;

// Microseconds a pick at one of the sample points, through the page's
// hit test with the engine's outlines (boolean results) and no layer
// looked through.
double time_hit_test(const doc::Document& d, NodeId page, const geom::Bounds& b) {
  // The pick takes its reach in document units, so the pixels are divided by the zoom: 2 units
  // here, and 4 if the zoom were 0.5.
  constexpr double kZoom = 1;
  const doc::BooleanOutline outline = [&](const doc::Node& n) { return engine::layer_outline_unless({}, d, n.id); };
  // mean_ms gives milliseconds, so the factor 1000 turns them into microseconds: 2000 picks in 50
  // ms are 0.025 ms, or 25 µs each.
  return mean_ms(2000, [&](std::uint32_t k) { (void)doc::hit_pick(d, page, sample(b, k), kPickReach / kZoom, outline); }) *
         1000;
}

// Microseconds a hover event at one of the sample points.
double time_hover(const geom::Bounds& b, double zoom, engine::Engine& engine) {
  // With the same bounds these are the points time_hit_test picks, in the same order, so the two
  // rows can be set side by side. The event is built inside the block and is part of the time.
  return mean_ms(2000, [&](std::uint32_t k) {
           const geom::Point p = sample(b, k);
           engine::PointerEvent hover;
           hover.x = p.x;
           hover.y = p.y;
           hover.zoom = zoom;
           hover.kind = engine::PointerKind::Hover;
           (void)engine::handle_pointer(engine, hover);
         }) *
         1000;
}

double time_fill_edit(Measuring& m, engine::Engine& engine, NodeId layer, const Colours& colours) {
  // Twenty runs end on an odd i, so the layer is left with the second colour.
  return mean_ms(20, [&](std::uint32_t i) {
    run_measured(m, engine, "node.set",
                 object({{"ids", ids(layer)}, {"fill", json::Value(colour(colours, i))}}));
  });
}

// The selection moved one unit right, then back.
double time_move_layer(Measuring& m, engine::Engine& engine) {
  // Acts on the current selection, since the arguments name no layer; the caller must have set it.
  // The number of runs has to be even for the layer to end where it began: 10 moves right and 10
  // left.
  return mean_ms(20, [&](std::uint32_t i) {
    run_measured(m, engine, "transform.move", object({{"dx", json::Value(i % 2 ? -1 : 1)}, {"dy", json::Value(0)}}));
  });
}

double time_text_edit(Measuring& m, engine::Engine& engine, NodeId layer) {
  // The number makes each text differ from the one before, from "Title 0" to "Title 19", so no run
  // sets characters that are already there.
  return mean_ms(20, [&](std::uint32_t i) {
    run_measured(m, engine, "node.set",
                 object({{"ids", ids(layer)}, {"characters", json::Value(fmt::format("Title {}", i))}}));
  });
}

double time_main_edit(Measuring& m, engine::Engine& engine, NodeId layer, const Colours& colours) {
  return mean_ms(5, [&](std::uint32_t i) {
    run_measured(m, engine, "node.set",
                 object({{"ids", ids(layer)}, {"fill", json::Value(colour(colours, i))}}));
  });
}

// Steps with nothing to undo or redo still count in the mean.
double time_undo(engine::Engine& engine) {
  // Takes back up to ten steps. Both benchmarks call time_redo straight after it, with no edit
  // between them, so that there are undone steps to bring back.
  return mean_ms(10, [&](std::uint32_t) { (void)engine::undo(engine); });
}
double time_redo(engine::Engine& engine) {
  return mean_ms(10, [&](std::uint32_t) { (void)engine::redo(engine); });
}

// Frames of the open gesture, the last 19 units from where it began.
double time_drag_preview(engine::Engine& engine) {
  return mean_ms(20, [&](std::uint32_t i) { (void)preview_move_step(engine, static_cast<double>(i)); });
}

// The commit of a copy in which only the layer's opacity changed.
double time_normalize(const engine::Engine& engine, const doc::Document& before, NodeId layer) {
  // The copy of the document is made inside the block and counts in the mean. `before` itself
  // stays untouched and is the base each commit compares with, so one run does not build on
  // another.
  return mean_ms(50, [&](std::uint32_t i) {
    doc::Document clone = before;
    if (doc::Node* n = clone.get_node_mut(layer)) n->opacity = i % 2 ? 1.0f : 0.5f;
    (void)pathops::commit_document(clone, before, engine.services().commit);
  });
}

double time_inspect(engine::Engine& engine) {
  return mean_ms(3, [&](std::uint32_t) { (void)engine::inspect_document(engine, 8, false); });
}

}  // namespace

// Builds a small document of its own, so its numbers do not depend on the layer count; the column
// only shifts the offsets. If the page or the boolean layer cannot be made it returns without
// recording a row.
void bench_booleans(Report& report, std::size_t column) {
  doc::Document d = engine::default_document("booleans");
  if (d.pages.empty()) return;
  auto boolean = doc::insert_new_node(d, d.pages.front(), doc::NodeKind{doc::NodeKind::BooleanOp{}}, "Union", 0, 0,
                                      0, 0);
  if (!boolean) return;
  std::vector<NodeId> operands;
  // The boolean layer was inserted with no size, so it is fitted to its circles once they are all
  // in. A circle that fails to insert is left out, which moves the later ones down in this list.
  for (int i = 0; i < 24; ++i)
    if (auto circle = add_circle_operand(d, *boolean, i)) operands.push_back(*circle);
  (void)doc::fit_to_children(d, *boolean);
  record(report, column, "boolean of 24: drag frame, top operand",
         mean_ms(20, [&](std::uint32_t i) { drag_operand_frame(d, operands, column, *boolean, 23, i); }));
  // Steps start at 100, so the offsets run from (37.37, 11) to (38.85, 11.44) and do not meet
  // those of the top operand's frames, which use steps 0 to 19.
  record(report, column, "boolean of 24: drag frame, bottom operand",
         mean_ms(5, [&](std::uint32_t i) { drag_operand_frame(d, operands, column, *boolean, 0, 100 + i); }));
}

// Fills one report column for a document of the given number of layers. Whole-file work and
// rendering come first, on a document nobody edits; it then goes into an engine and the commands
// change it step by step. Returns an error when something a step needs is missing, while a command
// that fails is noted in m and does not end the function.
std::expected<void, std::string> bench_document(Measuring& m, Report& report, std::size_t column,
                                                std::uint64_t layers) {
  const auto put = [&](std::string_view label, double value) { record(report, column, label, value); };
  const auto put_once = [&](std::string_view label, double value) { record_once(report, column, label, value); };
  const render::TextServices* text = &text_services();

  // Build, save, load: one run each, as the whole file takes long.
  Clock::time_point start = Clock::now();
  auto made = engine::synthetic_document(layers);
  if (!made) return std::unexpected(made.error());
  put_once("build + normalize (like open)", ms_between(start, Clock::now()));
  doc::Document d = std::move(made->document);
  const NodeId page = made->page;
  std::vector<std::uint8_t> bytes;
  {
    // once_ms gives back only the time, so a failure is carried out of the timed step in this
    // variable and checked after each of the two steps. The load reads the very bytes the save
    // made. What it loads is dropped inside the timed step; the later steps go on with the built
    // document.
    std::optional<std::string> error;
    put_once("save .sketvane", once_ms([&] {
               auto saved = save_bytes(d);
               if (saved) bytes = std::move(*saved);
               else error = saved.error();
             }));
    if (error) return std::unexpected(*error);
    put_once("load .sketvane", once_ms([&] {
               auto loaded = format::read_document_file(bytes);
               if (!loaded) error = loaded.error().text();
             }));
    if (error) return std::unexpected(*error);
  }

  // Full renders at three zooms.
  const std::optional<geom::Bounds> bounds = doc::children_bounds(d, page);
  if (!bounds) return std::unexpected("empty page");
  const geom::Bounds b = *bounds;
  // Only the zoom that view_fit finds is used afterwards; the centre is worked out from the bounds
  // below.
  engine::ViewState fit;
  fit.center_x = 720;
  fit.center_y = 450;
  fit.view_width = kViewWidth;
  fit.view_height = kViewHeight;
  engine::view_fit(fit, b.x0, b.y0, b.x1, b.y1, 1);
  const double cx = (b.x0 + b.x1) * 0.5, cy = (b.y0 + b.y1) * 0.5;
  const render::CanvasViewport at100 = viewport_of(720, 450, 1);
  const render::CanvasViewport fitted = viewport_of(cx, cy, fit.zoom);
  // Twice the fitted zoom around the same centre, so this view spans half the width and half the
  // height that the fitted one does.
  const render::CanvasViewport out = viewport_of(cx, cy, 2 * fit.zoom);
  // The document is a parameter because it changes hands between the calls: the first three draw
  // `d`, the fourth draws it through `shared`.
  const auto renders = [&](const doc::Document& doc, const render::CanvasViewport& v, std::uint32_t k, bool exact) {
    return mean_ms(k, [&](std::uint32_t) {
      render::RenderOptions options;
      options.allow_approximate = !exact;
      (void)render::render_parallel(doc, page, v, options, text);
    });
  };
  put("render 1440×900 @100%", renders(d, at100, 5, false));
  put("render 1440×900 zoomed to fit", renders(d, fitted, 5, false));
  put("render 1440×900 zoomed to fit, exact (no LOD)", renders(d, fitted, 3, true));
  // From here `d` is moved from and must not be read until it is assigned again below. The
  // retained renderer takes its documents as shared pointers.
  auto shared = std::make_shared<const doc::Document>(std::move(d));
  put("render 1440×900 zoomed out (2× fit)", renders(*shared, out, 5, false));

  // The retained renderer: pans, then one layer moved.
  const auto frames = [&](const render::CanvasViewport& v, auto&& frame_of) {
    // One slot serves the whole series, and the first frame, which has to fill it, is drawn before
    // the clock starts. The ten timed frames therefore measure what a change costs and not a first
    // drawing.
    render::RetainedSlot slot;
    (void)render::render_canvas_frame(slot, shared, page, v, render::RenderOptions{}, text);
    return mean_ms(10, [&](std::uint32_t f) {
      const auto [document, viewport] = frame_of(f);
      (void)render::render_canvas_frame(slot, document, page, viewport, render::RenderOptions{}, text);
    });
  };
  for (const auto& [label, v] : {std::pair{"pan 40 px @100% (retained)", at100},
                                 std::pair{"pan 40 px zoomed out (retained)", out}}) {
    put(label, frames(v, [&](std::uint32_t f) {
          render::CanvasViewport moved = v;
          // Even frames are shifted and odd ones are back at the start, so each frame is 40 pixels
          // away from the one before. The division turns pixels into document units: 80 units at
          // zoom 0.5.
          if (f % 2 == 0) moved.x += 40 / v.zoom;
          return std::pair{shared, moved};
        }));
  }
  for (const auto& [label, v] : {std::pair{"move one layer, re-render @100% (retained)", at100},
                                 std::pair{"move one layer, re-render zoomed out (retained)", out}}) {
    // Undoes the sum in viewport_of to get the view's centre back, and picks the screen nearest to
    // it so that the moved layer is at or near what is drawn.
    const double zoom = std::max(v.zoom, 1e-9);
    const std::optional<NodeId> screen = nearest_screen(*shared, page, v.x + 720 / zoom, v.y + 450 / zoom);
    const doc::Node* s = screen ? shared->node(*screen) : nullptr;
    if (!s || s->children.empty()) return std::unexpected("no screen to edit");
    // Made before the frames are timed, so copying the document is not part of the re-render time.
    const auto copies = moved_copies(*shared, s->children.back());
    put(label, frames(v, [&](std::uint32_t f) { return std::pair{copies[f % 2], v}; }));
  }
  // A copy shares the layer records, so taking the document back costs no
  // more than a move would.
  d = *shared;
  shared.reset();

  put("hit test (µs each)", time_hit_test(d, page, b));
  bench_booleans(report, column);

  // Editing through the engine.
  engine::Engine engine = engine::Engine::from_document(std::move(d));
  if (!engine.active_tab()) return std::unexpected(engine::CommandError::no_open_document().to_string());
  // A copy of its own, because the commands below replace the tab's document. The layers are
  // looked up here once, and `main` points into this copy, so it must outlive that use.
  const doc::Document snapshot = *engine.active_tab()->document;
  // The skip grows with the document, to take a layer from further inside it: with 10000 layers
  // the 101st match is chosen, and with fewer than 100 the first.
  const std::optional<NodeId> rect = layer_to_edit(snapshot, page, layers / 100);
  if (!rect) return std::unexpected("no rect");
  const std::optional<NodeId> title = find_title(snapshot, page);
  if (!title) return std::unexpected("no title");
  const std::optional<NodeId> component = find_component(snapshot, page);
  if (!component) return std::unexpected("no component");
  const doc::Node* main = snapshot.node(*component);
  if (!main || main->children.empty()) return std::unexpected("no button layers");
  const NodeId button_layer = main->children[0];

  // The editor's first frame has the page's index made ahead.
  engine::prepare_box_indexes(engine);
  // Waits for the indexes asked for on the line before, if there is a cache, so that the hover
  // times do not take in the preparing.
  if (const auto& cache = engine::pointer_state(engine).box_indexes.cache) cache->wait_prepared();
  put("hover pointer move (µs each)", time_hover(b, 1, engine));
  put("node.set fill on one layer", time_fill_edit(m, engine, *rect, kDocumentColours));
  // transform.move is sent without ids and moves what is selected, so the selection has to be in
  // place before the timer starts.
  run_measured(m, engine, "select.set", object({{"ids", ids(*rect)}}));
  put("transform.move one layer", time_move_layer(m, engine));
  put("edit text in an auto layout frame", time_text_edit(m, engine, *title));
  put("edit main component (all instances follow)", time_main_edit(m, engine, button_layer, kDocumentColours));
  put("undo", time_undo(engine));
  put("redo", time_redo(engine));
  // Selects the layer again after the undo and redo steps, since the gesture opened next moves the
  // layers it holds as its selection.
  run_measured(m, engine, "select.set", object({{"ids", ids(*rect)}}));
  (void)engine::begin_gesture(engine, "Move");
  put("drag preview frame (one layer)", time_drag_preview(engine));
  (void)engine::finish_gesture(engine);

  if (!engine.active_tab()) return std::unexpected(engine::CommandError::no_open_document().to_string());
  // Taken after the edits above, so the base of the commits is the document as it stands now and
  // not the earlier snapshot.
  const doc::Document before = *engine.active_tab()->document;
  put("normalize after a one-node edit", time_normalize(engine, before, *rect));
  put("document.inspect (depth 8)", time_inspect(engine));
  // Clears the selection outside the timed step, so that step begins with selecting. Its one
  // number covers both commands together.
  run_measured(m, engine, "select.none", object({}));
  put_once("select all + move every screen", once_ms([&] {
             run_measured(m, engine, "select.all", object({}));
             run_measured(m, engine, "transform.move", object({{"dx", json::Value(10)}, {"dy", json::Value(0)}}));
           }));
  return {};
}

namespace {

// The first placed instance of a variant of `set` from which the path of
// names leads to a layer: the instance and that layer.
std::optional<std::pair<NodeId, NodeId>> find_placed_instance(const doc::Document& d, std::span<const NodeId> placed,
                                                              NodeId set, std::initializer_list<std::string_view> path) {
  // Three checks in a row: the layer is an instance, its component exists, and the component's
  // parent is the wanted set. After that the names are followed downwards one child level each,
  // taking the first child of that name: {"Icon", "Glyph"} ends two levels below the instance. An
  // instance lacking a name on the way is passed over and the search goes on.
  for (NodeId id : placed) {
    const doc::Node* n = d.node(id);
    const auto* instance = n ? n->as<doc::NodeKind::Instance>() : nullptr;
    const doc::Node* main = instance ? d.node(instance->component) : nullptr;
    const doc::Node* parent = main && main->parent ? d.node(*main->parent) : nullptr;
    if (!parent || !parent->is(doc::NodeType::ComponentSet) || parent->id != set) continue;
    NodeId at = id;
    bool found = true;
    for (std::string_view name : path) {
      // Not null: `at` is either the instance checked above or a child whose node was found while
      // its name was compared.
      const doc::Node* here = d.node(at);
      const auto child = std::find_if(here->children.begin(), here->children.end(), [&](NodeId c) {
        const doc::Node* cn = d.node(c);
        return cn && cn->name == name;
      });
      if (child == here->children.end()) {
        found = false;
        break;
      }
      at = *child;
    }
    if (found) return std::pair{id, at};
  }
  return std::nullopt;
}

std::optional<NodeId> child_named(const doc::Document& d, NodeId id, std::string_view name) {
  const doc::Node* n = d.node(id);
  if (!n) return std::nullopt;
  for (NodeId c : n->children)
    if (const doc::Node* cn = d.node(c); cn && cn->name == name) return c;
  return std::nullopt;
}

// One id for each variant with a direct child named "Label"; variants without one are left out, so
// the list can be shorter than the set's children.
std::vector<NodeId> button_labels(const doc::Document& d, NodeId set) {
  std::vector<NodeId> out;
  const doc::Node* s = d.node(set);
  if (!s) return out;
  for (NodeId variant : s->children)
    if (auto label = child_named(d, variant, "Label")) out.push_back(*label);
  return out;
}

std::uint64_t count_instances_of(const doc::Document& d, NodeId main) {
  std::uint64_t n = 0;
  for (const auto& [id, record] : d.nodes()) {
    const auto* instance = record.get().as<doc::NodeKind::Instance>();
    // The comparison adds 1 or 0. Going through every layer of the document is what brings in
    // instances nested inside other components.
    n += instance && instance->component == main;
  }
  return n;
}

// The layers that mirror `layer` through their chain of `source` links, at
// most 32 links deep; the layer itself does not count.
std::uint64_t count_following(const doc::Document& d, NodeId layer) {
  // Walks up from each layer instead of down from the given one. If B has source A and C has
  // source B, then A has two followers, since C reaches it in two links. The limit also ends the
  // walk should the links form a ring, and a link to a layer that is gone ends it as well.
  std::uint64_t n = 0;
  for (const auto& [id, record] : d.nodes()) {
    std::optional<NodeId> link = record.get().cold().source;
    for (int steps = 0; link && steps < 32; ++steps) {
      if (*link == layer) {
        ++n;
        break;
      }
      const doc::Node* next = d.node(*link);
      if (!next) break;
      link = next->cold().source;
    }
  }
  return n;
}

// A layer that follows two of the listed layers is counted once for each, so the sum can be more
// than the number of layers.
std::uint64_t count_following_all(const doc::Document& d, std::span<const NodeId> layers) {
  std::uint64_t n = 0;
  for (NodeId layer : layers) n += count_following(d, layer);
  return n;
}

// The bounds of the first glyph, or of a placed Button's icon glyph, with
// an instance under its centre.
std::optional<geom::Bounds> find_drop_target(const doc::Document& d, NodeId page, NodeId first_glyph,
                                             std::span<const NodeId> placed, NodeId button_set) {
  // The caller's glyph is tried first. The placed instances are passed on one at a time, as a span
  // of length 1, because a search over all of them together would give back only the first match.
  std::vector<NodeId> candidates{first_glyph};
  for (NodeId id : placed)
    if (auto found = find_placed_instance(d, std::span(&id, 1), button_set, {"Icon", "Glyph"}))
      candidates.push_back(found->second);
  for (NodeId candidate : candidates) {
    const auto b = doc::world_bounds(d, candidate);
    if (!b) continue;
    // Bounds alone are not enough: another layer may lie over the glyph. The caller sends
    // instance.swapAt to this same centre, so an instance has to be found there first.
    if (engine::instance_at_point(d, page, (b->x0 + b->x1) / 2, (b->y0 + b->y1) / 2, std::nullopt, std::nullopt)) return b;
  }
  return std::nullopt;
}

// Removes the scratch folder when the benchmark leaves, if it got that far
// and succeeded.
struct ScratchFolder {
  std::filesystem::path path;
  // Stays true on every early return, which leaves the files in place to look at; bench_components
  // clears it just before it returns successfully.
  bool keep = true;
  ~ScratchFolder() {
    // With an error code remove_all reports a failure here instead of throwing, and an exception
    // leaving a destructor would end the program.
    std::error_code ignored;
    if (!keep) std::filesystem::remove_all(path, ignored);
  }
};

// The layer's first child named "Label" in the engine's open document.
std::optional<NodeId> label_of(const engine::Engine& engine, NodeId layer) {
  const engine::OpenDoc* tab = engine.active_tab();
  return tab ? child_named(*tab->document, layer, "Label") : std::nullopt;
}

// The design system with its icons and sets under their ids in the map,
// where it has them.
synthetic_ds::SyntheticDesignSystem remap_design_system(synthetic_ds::SyntheticDesignSystem ds,
                                                        const std::map<NodeId, NodeId>& map) {
  const auto mapped = [&](NodeId& id) {
    if (const auto it = map.find(id); it != map.end()) id = it->second;
  };
  // Works on the function's own copy, so the caller's ids stay as they are. The variable
  // collection is not a layer id and is not covered by the map; bench_components sets it
  // separately.
  for (NodeId& id : ds.icons) mapped(id);
  for (NodeId* id : {&ds.button, &ds.input, &ds.card, &ds.nav, &ds.badge}) mapped(*id);
  return ds;
}

// The icons, then the Button, Input, Card, Nav and Badge sets.
std::vector<NodeId> library_component_ids(const synthetic_ds::SyntheticDesignSystem& ds) {
  std::vector<NodeId> out = ds.icons;
  out.insert(out.end(), {ds.button, ds.input, ds.card, ds.nav, ds.badge});
  return out;
}

std::optional<doc::ImportedRecord> find_imported_record(std::span<const doc::ImportedRecord> records,
                                                        std::string_view key) {
  const auto found = std::find_if(records.begin(), records.end(), [&](const doc::ImportedRecord& r) { return r.key == key; });
  return found == records.end() ? std::nullopt : std::optional(*found);
}

json::Value id_list(std::span<const NodeId> list) {
  json::Array out;
  for (NodeId id : list) out.push_back(json::Value(static_cast<std::uint64_t>(id)));
  return json::Value(std::move(out));
}

// The step timers of the components benchmark: edits of main components
// that every copy follows, each repetition's arguments made inside the
// timed block.
double time_icon_colour(Measuring& m, engine::Engine& engine, NodeId glyph) {
  return mean_ms(5, [&](std::uint32_t i) {
    run_measured(m, engine, "node.set",
                 object({{"ids", ids(glyph)}, {"props", object({{"fill", json::Value(colour(kIconColours, i))}})}}));
  });
}

double time_glyph_size(Measuring& m, engine::Engine& engine, NodeId glyph) {
  // Sizes go 14, 16, 14, 16, 14, so each run changes the width the one before it set, and the
  // glyph is left at 14.
  return mean_ms(5, [&](std::uint32_t i) {
    run_measured(m, engine, "node.set",
                 object({{"ids", ids(glyph)}, {"props", object({{"width", json::Value(i % 2 ? 16 : 14)}})}}));
  });
}

// Each new layer is undone inside the block.
double time_add_layer(Measuring& m, engine::Engine& engine, NodeId icon) {
  // The undo leaves the icon with the same layers for each run, and its cost is therefore part of
  // the mean. Without it each run would work on one layer more than the last.
  return mean_ms(3, [&](std::uint32_t) {
    run_measured(m, engine, "shape.rectangle",
                 object({{"x", json::Value(1)},
                         {"y", json::Value(1)},
                         {"width", json::Value(2)},
                         {"height", json::Value(2)},
                         {"parent", json::Value(static_cast<std::uint64_t>(icon))}}));
    (void)engine::undo(engine);
  });
}

double time_label_size(Measuring& m, engine::Engine& engine, std::span<const NodeId> labels) {
  // Sizes go 13, 15, 13, so no run repeats the size just set. The labels are changed by one
  // command together, not one by one.
  return mean_ms(3, [&](std::uint32_t i) {
    run_measured(m, engine, "node.set",
                 object({{"ids", id_list(labels)}, {"props", object({{"fontSize", json::Value(i == 1 ? 15 : 13)}})}}));
  });
}

double time_variant_switch(Measuring& m, engine::Engine& engine, NodeId card) {
  // Alternates Large and Small and ends on Large, so the card is in that variant for the steps
  // that follow.
  return mean_ms(5, [&](std::uint32_t i) {
    run_measured(m, engine, "instance.setProperties",
                 object({{"ids", ids(card)}, {"properties", object({{"Size", json::Value(i % 2 ? "Small" : "Large")}})}}));
  });
}

}  // namespace

// Fills one report column in two phases. The first edits mains and instances inside one large
// file; the second publishes a library to disk, builds a document that uses it, changes the
// library and times how the document takes the change in. Errors are returned as in
// bench_document.
std::expected<void, std::string> bench_components(Measuring& m, Report& report, std::size_t column,
                                                  std::uint64_t instances) {
  const auto put = [&](std::string_view label, double value) { record(report, column, label, value); };
  const auto put_once = [&](std::string_view label, double value) { record_once(report, column, label, value); };
  using synthetic_ds::kBenchmarkOptions;

  // Phase 1: instances in one large file.
  Clock::time_point start = Clock::now();
  auto made = synthetic_ds::design_system_in_use_document(kBenchmarkOptions, instances);
  if (!made) return std::unexpected(made.error());
  put_once("build design system + instances (like open)", ms_between(start, Clock::now()));
  // Copied out along with the list of instances because the document itself moves into the engine
  // below. The two layer counts read it before that move for the same reason.
  const synthetic_ds::SyntheticDesignSystem ds = made->ds;
  const std::vector<NodeId> placed = made->instances;
  put("layers in the file", static_cast<double>(made->document.nodes().size()));
  if (ds.icons.empty()) return std::unexpected("no icons");
  const NodeId icon0 = ds.icons[0];
  const doc::Node* icon = made->document.node(icon0);
  if (!icon || icon->children.empty()) return std::unexpected("no glyph");
  const NodeId glyph = icon->children[0];
  // The icon to swap in is the sixth one, or the edited icon itself where there are five or fewer.
  const NodeId swap_icon = ds.icons.size() > 5 ? ds.icons[5] : icon0;
  put("instances of the edited icon main (nested included)",
      static_cast<double>(count_instances_of(made->document, icon0)));
  put("layers following the edited glyph (all depths)",
      static_cast<double>(count_following(made->document, glyph)));

  engine::Engine engine = engine::Engine::from_document(std::move(made->document));
  if (placed.empty()) return std::unexpected("no instances");
  engine::OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(engine::CommandError::no_open_document().to_string());
  const std::optional<NodeId> page = doc::page_of(*tab->document, placed.front());
  if (!page) return std::unexpected("no page");
  // Shows the page the instances stand on; find_drop_target further down searches the tab's page.
  tab->page = *page;
  run_measured(m, engine, "variable.bind",
               object({{"ids", ids(glyph)}, {"field", json::Value("fill")}, {"variable", json::Value()}}));
  put("edit deep main: icon colour (all copies follow)", time_icon_colour(m, engine, glyph));
  put("edit deep main: icon glyph size", time_glyph_size(m, engine, glyph));
  put("edit deep main: add a layer to the icon", time_add_layer(m, engine, icon0));
  // Gives a copy of the document as it is at that moment. It is taken anew after groups of edits,
  // so that layers are looked up in the current state while the lookups stay valid when a command
  // replaces the tab's document.
  const auto snapshot = [&]() -> std::expected<doc::Document, std::string> {
    if (!engine.active_tab()) return std::unexpected(engine::CommandError::no_open_document().to_string());
    return doc::Document(*engine.active_tab()->document);
  };
  auto s1 = snapshot();
  if (!s1) return std::unexpected(s1.error());
  const std::vector<NodeId> labels = button_labels(*s1, ds.button);
  // The 72 in this label and the next is plain text. The real number is the size of `labels`,
  // which follows from the generated Button set, so other generator options need other labels.
  put("layers following the 72 button labels (all depths)", static_cast<double>(count_following_all(*s1, labels)));
  put("edit 72 button mains: label size (all copies follow)", time_label_size(m, engine, labels));
  auto s2 = snapshot();
  if (!s2) return std::unexpected(s2.error());
  // The path makes sure the chosen card has a nested button with an icon, so that switching its
  // variant has nested content to carry over. Only the card's own id is used after this.
  const auto card = find_placed_instance(*s2, placed, ds.card, {"Footer button", "Icon", "Glyph"});
  if (!card) return std::unexpected("no card");
  put("switch a card's variant (nested overrides kept)", time_variant_switch(m, engine, card->first));
  const auto nav = find_placed_instance(*s2, placed, ds.nav, {"Profile"});
  if (!nav) return std::unexpected("no nav");
  put_once("reset all changes on a nav",
           time_command(m, engine, "component.resetInstance", object({{"ids", ids(nav->first)}}), true));
  // The reset before this was undone, so the detach meets the nav as it was. It is undone in turn,
  // as the same nav is copied further down.
  put_once("detach a nav", time_command(m, engine, "component.detach", object({{"ids", ids(nav->first)}}), true));
  const auto button = find_placed_instance(*s2, placed, ds.button, {"Icon", "Glyph"});
  if (!button) return std::unexpected("no button");
  put_once("push a button's changes to its main",
           time_command(m, engine, "component.pushChanges",
                        object({{"id", json::Value(static_cast<std::uint64_t>(button->first))}}), true));
  auto s3 = snapshot();
  if (!s3) return std::unexpected(s3.error());
  // The target is looked up in a new snapshot because the edits since the last one may have moved
  // or resized the glyphs.
  const auto target =
      find_drop_target(*s3, engine.active_tab()->page.value_or(0), button->second, placed, ds.button);
  if (!target) return std::unexpected("no button glyph to drop on");
  put_once("Alt-drop swap onto an instance",
           time_command(m, engine, "instance.swapAt",
                        object({{"component", json::Value(static_cast<std::uint64_t>(swap_icon))},
                                {"x", json::Value::f64_or_null((target->x0 + target->x1) * 0.5)},
                                {"y", json::Value::f64_or_null((target->y0 + target->y1) * 0.5)}}),
                        true));
  run_measured(m, engine, "edit.copy", object({{"ids", ids(nav->first)}}));
  put_once("copy + paste a nav", time_command(m, engine, "edit.paste", object({}), true));
  // The commands timed once above were each undone again, so these steps reach back into the
  // repeated edits made before them.
  put("undo (deep main edit)", time_undo(engine));
  put("redo", time_redo(engine));

  // Phase 2: a published library and a file that uses it.
  ScratchFolder scratch{std::filesystem::temp_directory_path() / fmt::format("sketvane-perf-{}", ::getpid())};
  // create_directories also returns false when the folder is already there, which is fine; only a
  // set error code counts as a failure. The process id in the name keeps two runs at the same time
  // out of each other's folder.
  if (std::error_code e; !std::filesystem::create_directories(scratch.path, e) && e)
    return std::unexpected(e.message());
  const std::string library_path = (scratch.path / "design-system.sketvane").string();
  auto library_made = synthetic_ds::design_system_document(kBenchmarkOptions);
  if (!library_made) return std::unexpected(library_made.error());
  const synthetic_ds::SyntheticDesignSystem library_ds = library_made->second;
  engine::Engine library = engine::Engine::from_document(std::move(library_made->first));
  // Published first and saved after, since load_library below reads the file on disk and needs the
  // published manifest in it.
  put_once("publish the library", time_command(m, library, "library.publish", object({}), false));
  run_measured(m, library, "file.saveAs", object({{"path", json::Value(library_path)}}));
  engine::LibraryCache cache;
  auto loaded = engine::load_library(cache, engine::library_file_readers(), library_path, engine::kLibrarySizeLimit);
  if (!loaded) return std::unexpected(loaded.error());
  doc::Document consumer = engine::default_document("Consumer");
  // The link notes the version imported now. The library is published again further down, and that
  // later version is what the update check has to find.
  consumer.libraries.make_mut().enabled.push_back(doc::LibraryLink{.id = (*loaded)->manifest.id,
                                                                   .name = (*loaded)->manifest.name,
                                                                   .path = library_path,
                                                                   .version = (*loaded)->manifest.version});
  auto copied = engine::import_components(consumer, **loaded, library_component_ids(library_ds), false);
  if (!copied) return std::unexpected(copied.error().to_string());
  // The import gives the components new ids in this document, so the design system is rewritten to
  // those before screens are placed with it.
  synthetic_ds::SyntheticDesignSystem consumer_ds = remap_design_system(library_ds, *copied);
  // The collection is looked up by key in the import's records, which hold the local name it was
  // given here.
  const auto collection = find_imported_record(consumer.libraries->collections, library_ds.collection);
  consumer_ds.collection = collection ? collection->local : std::string();
  // The import changed the document directly and not through a command, so it is committed here,
  // before the screens are built on it, and once more after they are placed.
  engine::commit_generated(consumer);
  if (auto placed_there = synthetic_ds::screens(consumer, consumer_ds, instances); !placed_there)
    return std::unexpected(placed_there.error().fmt());
  engine::commit_generated(consumer);
  engine::Engine consumer_engine = engine::Engine::from_document(std::move(consumer));

  const engine::OpenDoc* library_tab = library.active_tab();
  // icon0 is the id from the first phase. Using it here relies on the generator giving the first
  // icon the same id in both documents, which are made with the same options.
  const doc::Node* library_icon = library_tab ? library_tab->document->node(icon0) : nullptr;
  if (!library_icon || library_icon->children.empty()) return std::unexpected("no glyph");
  const NodeId library_glyph = library_icon->children[0];
  const doc::Node* library_button = library_tab->document->node(library_ds.button);
  const std::optional<NodeId> library_label =
      library_button && !library_button->children.empty() ? label_of(library, library_button->children[0])
                                                          : std::nullopt;
  if (!library_label) return std::unexpected("no label");
  // Two changes at different places, one on an icon's glyph and one on a button's label, so that
  // the update has both an icon and a set to bring over.
  run_measured(m, library, "node.set",
               object({{"ids", ids(library_glyph)}, {"props", object({{"cornerRadius", json::Value(4)}})}}));
  run_measured(m, library, "node.set",
               object({{"ids", ids(*library_label)}, {"props", object({{"fontSize", json::Value(16)}})}}));
  run_measured(m, library, "library.publish", object({}));
  // The other document knows the library by its path, so the new version has to be in the file
  // before updates are looked for.
  run_measured(m, library, "file.save", object({}));
  // Neither of the two is undone: accepting comes after checking on the same document, and nothing
  // is measured on it afterwards.
  put_once("check library updates", time_command(m, consumer_engine, "library.updates", object({}), false));
  put_once("accept library updates (overrides kept)",
           time_command(m, consumer_engine, "library.acceptUpdates", object({}), false));
  scratch.keep = false;
  return {};
}

namespace {

// After an empty line, so that a Markdown reader ends the table before it.
std::string timed_once_note(const Report& report) {
  // Joins the labels with "; ", as in "save .sketvane; load .sketvane". With no such row the
  // result is empty, so the table gets no blank line after it either.
  std::string names;
  for (const ReportRow& row : report) {
    if (!row.timed_once) continue;
    names += names.empty() ? "" : "; ";
    names += row.label;
  }
  return names.empty() ? std::string() : "\ntimed once: " + names + "\n";
}

}  // namespace

std::expected<std::string, std::string> finished_text(const Measuring& m, const Report& documents,
                                                     std::span<const std::string> layer_columns,
                                                     const Report& components,
                                                     std::span<const std::string> instance_columns) {
  // One failed command means some times cover work that was not done, so no table is given at all.
  if (m.failed) return std::unexpected("a measured command failed");
#ifdef NDEBUG
  // The output names the kind of build because times from the two kinds cannot be compared;
  // NDEBUG, which turns assert off, is what tells them apart.
  constexpr std::string_view kBuild = "release build";
#else
  constexpr std::string_view kBuild = "debug build";
#endif
  return fmt::format("sketvane perf (linux {}; ms unless noted; mean of several runs unless listed as timed once)\n",
                     kBuild) +
         table_text(documents, layer_columns) + timed_once_note(documents) +
         (instance_columns.empty()
              ? std::string()
              : "\n" + table_text(components, instance_columns) + timed_once_note(components));
}

// The report goes to `out` in one piece at the end, while progress and failures go to `err`, so
// `out` can be sent to a file and holds nothing else. On any error nothing is written to `out`.
std::expected<void, std::string> run(std::span<const std::uint64_t> layers, std::span<const std::uint64_t> instances,
                                     bool system_fonts, std::FILE* out, std::FILE* err) {
  // Done once and before the first measurement, so that loading the fonts falls into no column's
  // times.
  if (system_fonts) text::FontDatabase::load();
  Measuring m{.err = err};
  Report documents;
  std::vector<std::string> names;
  for (std::size_t k = 0; k < layers.size(); ++k) {
    // Flushed right after writing, so the line is visible while the long measurement runs.
    const std::string progress = fmt::format("measuring {} layers…\n", layers[k]);
    (void)std::fwrite(progress.data(), 1, progress.size(), err);
    (void)std::fflush(err);
    // k is both the position in the list and the report column. The name is added only after
    // success, which keeps names[k] in line with column k.
    if (auto done = bench_document(m, documents, k, layers[k]); !done) return done;
    names.push_back(fmt::format("{} layers", layers[k]));
  }
  Report components;
  std::vector<std::string> instance_names;
  for (std::size_t k = 0; k < instances.size(); ++k) {
    const std::string progress = fmt::format("measuring components with {} instances…\n", instances[k]);
    (void)std::fwrite(progress.data(), 1, progress.size(), err);
    (void)std::fflush(err);
    if (auto done = bench_components(m, components, k, instances[k]); !done) return done;
    instance_names.push_back(fmt::format("{} inst.", instances[k]));
  }
  auto text = finished_text(m, documents, names, components, instance_names);
  if (!text) return std::unexpected(std::move(text.error()));
  (void)std::fwrite(text->data(), 1, text->size(), out);
  return {};
}

}  // namespace sketvane::cli::perf
