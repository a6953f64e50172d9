// The hand-off commands: hiding what sections hold, resolving the changed
// mark of layers ready for development, and the focus view that shows one
// such frame or section alone and steps through them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/value.hpp"
#include "base/utf8.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "doc/values/char_scan.hpp"
#include "engine/canvas/selection.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/view_math.hpp"
#include "engine/devmode/dev_compare.hpp"
#include "engine/devmode/dev_status.hpp"
#include "engine/json/layer_changes.hpp"

namespace sketvane::engine {

namespace {

using base::json::Array;
using base::json::Object;
using base::json::Value;

// How far up a parent chain is followed.
constexpr std::size_t kMaxParentSteps = 10'000;
// The longest reason kept with a resolved change, in characters.
constexpr std::size_t kMaxReasonChars = 500;
// The band the focus bar takes at the top of the canvas, in screen points.
constexpr double kFocusBarHeight = 56;

Value id_list(const std::vector<NodeId>& ids) {
  Array out;
  out.reserve(ids.size());
  for (const NodeId id : ids) out.push_back(Value(id));
  return Value(std::move(out));
}

// A section, or a frame, component or component set standing on a page or
// in a section. Instances never are.
bool focusable(const doc::Document& d, NodeId id) {
  const doc::Node* n = d.node(id);
  if (!n) return false;
  // A section passes without a look at its parent, so a section nested in another section
  // qualifies too.
  if (n->is(doc::NodeType::Section)) return true;
  if (!n->is(doc::NodeType::Frame) && !n->is(doc::NodeType::Component) && !n->is(doc::NodeType::ComponentSet))
    return false;
  // A frame inside another frame fails here, and so does one without a parent.
  const doc::Node* parent = n->parent ? d.node(*n->parent) : nullptr;
  return parent && (parent->is(doc::NodeType::Page) || parent->is(doc::NodeType::Section));
}

// The first of the sections that holds the layer or is it, within
// kMaxParentSteps steps up.
std::optional<NodeId> enclosing_section(const doc::Document& d, NodeId id, const std::vector<NodeId>& sections) {
  std::vector<NodeId> chain;
  std::optional<NodeId> at = id;
  // The bound ends the walk even if the parent links were to form a loop. With `<=` the chain
  // holds at most 10,001 ids: the layer and 10,000 steps above it.
  for (std::size_t step = 0; at && step <= kMaxParentSteps; ++step) {
    chain.push_back(*at);
    const doc::Node* n = d.node(*at);
    at = n ? n->parent : std::nullopt;
  }
  // The first matching section in target order wins.
  for (const NodeId s : sections)
    if (std::ranges::find(chain, s) != chain.end()) return s;
  return std::nullopt;
}

// The first `limit` characters of the text.
std::string first_chars(std::string_view text, std::size_t limit) {
  const std::optional<std::size_t> end = base::utf8::char_to_byte(text, limit);
  return std::string(end ? text.substr(0, *end) : text);
}

// Works in three stages: pick the sections out of the targets and decide on one new state for all
// of them, work out the selection that will remain, then write the flags. The selection is derived
// before the first write and applied after the last, so a failed write returns with the selection
// as it was.
[[nodiscard]] CommandResult toggle_contents(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "section.toggleContents";
  auto targets = target_ids(kCmd, engine, args);
  if (!targets) return std::unexpected(std::move(targets.error()));
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& d = *tab->document;
  std::vector<NodeId> sections;
  bool all_hidden = true;
  for (const NodeId id : *targets) {
    const doc::Node* n = d.node(id);
    const auto* section = n ? n->as<doc::NodeKind::Section>() : nullptr;
    // Targets that aren't sections are skipped without an error, as are repeated ids. Only a
    // target list with no section in it at all is refused, below.
    if (!section || std::ranges::find(sections, id) != sections.end()) continue;
    sections.push_back(id);
    // Stays true only while each section seen so far is hidden. It starts out true, which would be
    // wrong for an empty list, but that case returns before the value is used.
    all_hidden = all_hidden && section->contents_hidden;
  }
  if (sections.empty()) return std::unexpected(CommandError::invalid_params(kCmd, "select a section"));
  const Value* given = arg_value(args, "hidden");
  const std::optional<bool> read = given ? value_as_bool(*given) : std::nullopt;
  // Without a readable `hidden` argument the sections move together: with one hidden and one
  // shown, all_hidden is false and both end up hidden; with both hidden, both are shown again.
  const bool hidden = read.value_or(!all_hidden);

  // Hiding a section's contents leaves nothing inside it to have selected:
  // the section takes the place of what was selected within it.
  std::vector<NodeId> selection;
  for (const NodeId id : tab->selection) {
    NodeId keep = id;
    if (hidden)
      if (const std::optional<NodeId> s = enclosing_section(d, id, sections)) keep = *s;
    // Several layers of one section collapse into that same section, so it is added just once. The
    // order of first appearance is kept: with a and b inside S, a selection of a, x, b becomes S,
    // x.
    if (std::ranges::find(selection, keep) == selection.end()) selection.push_back(keep);
  }

  for (const NodeId id : sections) {
    auto doc_mut = active_doc_mut(engine);
    if (!doc_mut) return std::unexpected(std::move(doc_mut.error()));
    auto n = (*doc_mut)->node_mut(id);
    if (!n) return std::unexpected(doc::command_error_from(n.error()));
    if (auto* section = (*n)->as<doc::NodeKind::Section>()) section->contents_hidden = hidden;
  }
  // When contents are being shown, this list is the old selection with repeats removed, as no
  // layer was replaced.
  set_selection(engine, std::move(selection));
  return Value(Object{{"hidden", hidden}, {"ids", id_list(sections)}});
}

// Clears the changed mark and leaves dev_status alone, so a resolved layer remains ready for
// development and can be marked as changed again later.
[[nodiscard]] CommandResult resolve_change(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "dev.resolveChange";
  auto targets = target_ids(kCmd, engine, args);
  if (!targets) return std::unexpected(std::move(targets.error()));
  const std::string given = arg_str(args, "reason").value_or("");
  // White space is trimmed before the cut, so leading blanks don't use up the 500 characters. A
  // missing reason becomes an empty string, which replaces the note kept before.
  const std::string reason = first_chars(base::utf8::trim_white_space(given), kMaxReasonChars);
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // Every check before the first change: which targets resolve.
  std::vector<NodeId> resolved;
  // An unknown id refuses the whole command, while a known layer that isn't ready or hasn't
  // changed is merely left out. Since nothing is written in this loop, such a refusal leaves the
  // document as it was.
  for (const NodeId id : *targets) {
    const doc::Node* n = tab->document->node(id);
    if (!n) return std::unexpected(CommandError::no_such_node(id));
    if (n->rare().dev_status == doc::DevStatus::ReadyForDev && n->rare().dev_changed &&
        std::ranges::find(resolved, id) == resolved.end())
      resolved.push_back(id);
  }
  if (resolved.empty())
    return std::unexpected(
        CommandError::invalid_params(kCmd, "nothing selected has changed since it was marked ready for dev"));
  // Every id here was found in the document by the loop above, so a failure now comes from getting
  // write access and not from a bad target.
  for (const NodeId id : resolved) {
    auto doc_mut = active_doc_mut(engine);
    if (!doc_mut) return std::unexpected(std::move(doc_mut.error()));
    auto n = (*doc_mut)->node_mut(id);
    if (!n) return std::unexpected(doc::command_error_from(n.error()));
    doc::NodeRare& rare = (*n)->rare_mut();
    rare.dev_changed = false;
    rare.dev_note = reason;
  }
  return Value(Object{{"ids", id_list(resolved)}});
}

// Compares one layer only, the first of the ids, and ignores the rest. It reads the document and
// hands the result back as the answer, whether or not the app is also asked to open its view.
[[nodiscard]] CommandResult compare(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "dev.compare";
  const std::vector<NodeId> ids = arg_ids(engine, args);
  if (ids.empty()) return std::unexpected(CommandError::invalid_params(kCmd, "select a frame or section or pass `id`"));
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& d = *tab->document;
  const NodeId id = ids.front();
  const doc::Node* n = d.node(id);
  if (!n) return std::unexpected(CommandError::invalid_params(kCmd, "no such layer"));
  // Both conditions share one refusal: the layer must be of a kind that can be focused and must
  // carry the ready mark at present.
  if (!focusable(d, id) || n->rare().dev_status != doc::DevStatus::ReadyForDev)
    return std::unexpected(CommandError::invalid_params(kCmd, "compare a frame or section marked ready for dev"));
  Value answer = layer_change_list_to_value(dev_compare(d, id));
  const Value* show = arg_value(args, "show");
  // value_as_bool may give no value, and an empty optional isn't equal to true, so an unreadable
  // `show` opens nothing.
  if (show && value_as_bool(*show) == true) request_ui(engine, "view.devCompare", Value(Object{{"id", Value(id)}}));
  return answer;
}

// Finds the target either by stepping through the ready layers or from the ids, then selects it,
// records it as the focus and fits the view to it. The refusals about arguments and target all
// come before select_nodes, so they leave selection, focus and view untouched.
[[nodiscard]] CommandResult focus(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "dev.focus";
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // This list gives the order for stepping and also the index and count in the answer. It is read
  // afresh on each call, so layers marked or unmarked since the last step are taken into account.
  const std::vector<DevStatusItem> ready = nodes_by_dev_status(*tab->document, DevStatusFilter::ReadyForDev);
  const auto position = [&](NodeId id) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < ready.size(); ++i)
      if (ready[i].id == id) return i;
    return std::nullopt;
  };

  NodeId target = 0;
  // A given direction takes precedence over ids, which are then not read at all. Case doesn't
  // matter: "Next" works like "next".
  if (std::optional<std::string> given = arg_str(args, "direction")) {
    const std::string direction = doc::ascii_lower(*given);
    int step = 0;
    if (direction == "next") step = 1;
    if (direction == "previous" || direction == "prev") step = -1;
    // A step still at 0 means that neither word matched. This comes before the empty-list check,
    // so a misspelt direction is reported even when nothing is ready.
    if (step == 0) return std::unexpected(CommandError::invalid_params(kCmd, "direction: next|previous"));
    if (ready.empty()) return std::unexpected(CommandError::invalid_params(kCmd, "nothing is ready for dev"));
    // dev_focus is dereferenced only when focus_on_current_page holds. The position is empty too
    // when the focused layer isn't among the ready ones, and stepping then starts from an end of
    // the list.
    const std::optional<std::size_t> at =
        focus_on_current_page(*tab) ? position(*tab->edit.dev_focus) : std::nullopt;
    const std::size_t count = ready.size();
    // With no current position, next begins at the first entry and previous at the last. The list
    // was found not to be empty above, so count - 1 can't wrap.
    std::size_t next = step > 0 ? 0 : count - 1;
    // Stepping goes round at both ends. With 3 entries, next from 2 gives (2 + 1) % 3 = 0 and
    // previous from 0 gives (0 + 3 - 1) % 3 = 2. Adding count first keeps the unsigned subtraction
    // from going below zero.
    if (at) next = step > 0 ? (*at + 1) % count : (*at + count - 1) % count;
    target = ready[next].id;
  } else {
    const std::vector<NodeId> ids = arg_ids(engine, args);
    if (ids.empty())
      return std::unexpected(CommandError::invalid_params(kCmd, "select a frame or section or pass `id`"));
    target = ids.front();
  }
  // Targets from both branches pass through this check, including those taken from the ready list.
  if (!focusable(*tab->document, target))
    return std::unexpected(CommandError::invalid_params(
        kCmd, "focus on a frame at the top of a page or section, or a section"));

  const NodeId one[] = {target};
  if (auto selected = select_nodes(engine, one); !selected) return std::unexpected(std::move(selected.error()));
  // The tab is fetched again because select_nodes was given the whole engine to work on; the
  // pointer from before that call isn't relied on.
  tab = engine.active_tab();
  tab->edit.dev_focus = target;
  // A target without bounds still becomes the focus, but the view then stays where it is.
  if (const std::optional<geom::Bounds> b = doc::world_bounds(*tab->document, target)) {
    // Fitted below the focus bar's band at the top of the canvas.
    ViewState& view = tab->view;
    const double height = view.view_height;
    // view_fit works from the height stored in the view, so the height is lowered for the call and
    // put back right after. A height of 800 is fitted as 744; the floor of 100 keeps a very low
    // canvas from giving a tiny or negative height.
    view.view_height = std::max(height - kFocusBarHeight, 100.0);
    view_fit(view, b->x0, b->y0, b->x1, b->y1, 2);
    view.view_height = height;
    // The fit centred the layer in a canvas that is 56 points shorter, so the centre moves up by
    // half the band to place the layer below it. The shift is divided by the zoom to turn screen
    // points into document units: 28 points at zoom 2 are 14 units. The tiny minimum prevents a
    // division by zero.
    view.center_y -= (kFocusBarHeight / 2) / std::max(view.zoom, 1e-9);
  }
  const doc::Node* n = tab->document->node(target);
  const std::optional<NodeId> page = doc::page_of(*tab->document, target);
  // Counted from 0, and null in the answer when the target isn't marked ready, which can happen
  // when it was chosen by id. The count is that of the ready layers in either case.
  const std::optional<std::size_t> index = position(target);
  return Value(Object{{"id", Value(target)},
                      {"name", n ? n->name : std::string()},
                      {"page", page ? Value(*page) : Value()},
                      {"index", index ? Value(static_cast<std::uint64_t>(*index)) : Value()},
                      {"count", Value(static_cast<std::uint64_t>(ready.size()))}});
}

// Clears the focus only; the selection and the view stay as focus left them. It succeeds as well
// when nothing was focused.
[[nodiscard]] CommandResult unfocus(Engine& engine, const Value&) {
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  tab->edit.dev_focus.reset();
  return Value(Object{{"focused", false}});
}

}  // namespace

// The two commands whose handlers write through active_doc_mut are registered with edits_document.
// Compare reads the document, and the focus commands change the tab's own state, so they go
// without it. A handler that starts to write to the document needs the flag as well.
void register_section_commands(CommandRegistry& r) {
  r.add({.id = "section.toggleContents",
         .label = "Hide/Show section contents",
         .params_help = "{ids?, hidden? (default: hide unless all are hidden)} (a hidden section shows only its name "
                        "and outline; its layers aren't drawn or hit)",
         .handler = toggle_contents,
         .edits_document = true});
  r.add({.id = "dev.resolveChange",
         .label = "Resolve change",
         .params_help = "{ids?, reason?} (ready-for-dev frames and sections that changed since they were marked go "
                        "back to Ready for dev; the reason is kept)",
         .handler = resolve_change,
         .edits_document = true});
  r.add({.id = "dev.compare",
         .label = "Compare changes",
         .params_help = "{id? (default the first selected layer), show? (open the compare view in the app)} → {id, "
                        "name, changed, snapshot, added, removed, modified, truncated, changes: [{id, name, type, "
                        "change: added|removed|changed, depth, layers, properties?: [{section, property, before, "
                        "after, text}]}]}  what changed in a ready-for-dev frame or section since it was marked "
                        "(`snapshot` is false when that isn't known: a file from before snapshots were kept)",
         .handler = compare});
  r.add({.id = "dev.focus",
         .label = "Focus view",
         .params_help = "{id? (a top-level frame or section; default the selection) | direction?: next|previous (the "
                        "next ready-for-dev one, across pages)} → {id, name, page, index, count}  show only that "
                        "layer on the canvas (Escape or `dev.unfocus` ends it)",
         .handler = focus});
  r.add({.id = "dev.unfocus", .label = "Exit focus view", .params_help = "{} → {focused: false}", .handler = unfocus});
}

}  // namespace sketvane::engine
