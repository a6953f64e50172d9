// Main components as a whole: keeping them out of the published library by
// the naming rule the publishing follows (a name that starts with "." or
// "_"), listing every main component and set of the document, and going
// from an instance to its main component.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "base/json/value.hpp"
#include "base/utf8.hpp"
#include "doc/tree/geometry.hpp"
#include "engine/canvas/selection.hpp"
#include "engine/cmd/component_p.hpp"
#include "engine/components/component_rules.hpp"
#include "engine/core/args.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/view_math.hpp"
#include "engine/library/library_listings.hpp"
#include "engine/library/variable_edits.hpp"
#include "engine/support/collectors.hpp"

namespace sketvane::engine::component_cmd {

namespace {

using base::json::Array;
using base::json::Object;
using doc::NodeType;

constexpr std::string_view kHide = "component.hideWhenPublishing";
constexpr std::string_view kGoToMain = "component.goToMain";

// "component.goToMain" zooms in no further than this.
constexpr double kGoToMainMaxZoom = 2;

// An empty name counts as shown, since starts_with is false for it.
bool hidden_name(std::string_view name) { return name.starts_with('.') || name.starts_with('_'); }

}  // namespace

// Hiding adds a dot only when neither mark is there, so "_Icon" stays "_Icon" and hiding twice
// doesn't stack dots. Showing removes the whole run of leading marks: "._Icon" becomes "Icon". A
// name without a mark comes back unchanged, white space included.
std::string publish_hidden_name(std::string_view name, bool hide) {
  if (hide) return hidden_name(name) ? std::string(name) : "." + std::string(name);
  if (!hidden_name(name)) return std::string(name);
  // A name of marks alone, such as "__", finds nothing; substr with npos would throw, so it gets
  // an empty view instead.
  const std::size_t first = name.find_first_not_of("._");
  std::string_view rest = first == std::string_view::npos ? std::string_view() : name.substr(first);
  // Only the leading white space goes; what ends the name stays.
  const std::string_view trimmed = base::utf8::trim_white_space(rest);
  // The subtraction needs `trimmed` to view the bytes of `rest`. From "._  Icon " the rest is "
  // Icon ", the difference is 2, and "Icon " remains.
  rest = trimmed.empty() ? std::string_view()
                         : rest.substr(static_cast<std::size_t>(trimmed.data() - rest.data()));
  // Showing "._" would leave no name at all, so it becomes "Component".
  return rest.empty() ? std::string("Component") : std::string(rest);
}

// Targets are checked before the document is opened for editing, so one bad target refuses the
// whole command with no name changed.
CommandResult component_hide_when_publishing(Engine& engine, const Value& args) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  auto targets = target_ids(kHide, engine, args);
  if (!targets) return std::unexpected(targets.error());
  const doc::Document& read = *tab->document;
  const std::optional<NodeId> library_page = hidden_library_page(read);
  std::vector<NodeId> owners;
  for (NodeId target : *targets) {
    const std::optional<NodeId> owner = inside_component(read, target);
    if (!owner)
      return std::unexpected(CommandError::invalid_params_with(
          kHide, fmt::format("{} isn't a component, a component set or a layer in one", target)));
    if (on_library_page(read, *owner, library_page))
      return std::unexpected(library_copy_refused(kHide));
    // Several layers of one component lead to the same owner; `ids` should report it once, in the
    // order first met.
    if (std::ranges::find(owners, *owner) == owners.end()) owners.push_back(*owner);
  }
  bool hide = false;
  const Value* on = arg_value(args, "on");
  // An `on` that can't be read as a boolean is treated like an absent one and toggles.
  if (const std::optional<bool> given = on ? value_as_bool(*on) : std::nullopt) {
    hide = *given;
  } else {
    // A mixed choice is hidden first: ".A" and "B" become ".A" and ".B", and the next toggle shows
    // both.
    hide = !std::ranges::all_of(owners, [&](NodeId id) {
      const doc::Node* n = read.node(id);
      return n && hidden_name(n->name);
    });
  }
  auto dm = active_doc_mut(engine);
  if (!dm) return std::unexpected(dm.error());
  Array acted;
  for (NodeId id : owners) {
    auto n = (*dm)->node_mut(id);
    if (!n) return std::unexpected(doc::command_error_from(n.error()));
    (*n)->name = publish_hidden_name((*n)->name, hide);
    acted.push_back(Value(id));
  }
  // `ids` also holds owners whose name already had the wanted form.
  return Value(Object{{"hidden", Value(hide)}, {"ids", Value(std::move(acted))}});
}

// The call is qualified because the plain name would find this function and not the one in the
// enclosing namespace.
CommandResult component_list(Engine& engine, const Value&) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  return Value(engine::component_list(*tab->document));
}

CommandResult component_go_to_main(Engine& engine, const Value& args) {
  const std::vector<NodeId> ids = arg_ids(engine, args);
  if (ids.empty()) return std::unexpected(CommandError::invalid_params(kGoToMain, "select an instance"));
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& d = *tab->document;
  std::optional<NodeId> instance;
  // The chain's first instance wins, so a layer inside an instance will do. In the test document
  // layer 28 lies in instance 24, itself in instance 21, and leads to the main of 24.
  for (NodeId at : instance_scope_chain(d, ids.front())) {
    const doc::Node* n = d.node(at);
    if (n && n->is(NodeType::Instance)) {
      instance = at;
      break;
    }
  }
  if (!instance) return std::unexpected(CommandError::invalid_params(kGoToMain, "not an instance"));
  const NodeId main = d.node(*instance)->as<doc::NodeKind::Instance>()->component;
  // An instance keeps its component id after that node is gone, so the id has to be looked up
  // before use.
  if (!d.node(main))
    return std::unexpected(CommandError::not_available(
        std::string(kGoToMain), "the main component was deleted (use component.restoreMain)"));
  // The string is matched against link ids. For "lib-1" the message shows the link's name, and if
  // no enabled link matches, the id itself.
  if (const std::optional<std::string> library = library_name_of_component(d, main)) {
    std::string shown = *library;
    for (const doc::LibraryLink& link : d.libraries->enabled)
      if (link.id == *library) {
        shown = link.name;
        break;
      }
    return std::unexpected(CommandError::not_available(
        std::string(kGoToMain),
        fmt::format("the main component is in the library \"{}\": open that file to edit it", shown)));
  }
  const NodeId one[] = {main};
  if (auto r = select_nodes(engine, one); !r) return std::unexpected(r.error());
  OpenDoc* shown = engine.active_tab();
  // Without bounds the main component stays selected, but this function neither moves the view nor
  // raises the counter.
  if (const std::optional<geom::Bounds> b = doc::world_bounds(*shown->document, main)) {
    view_fit(shown->view, b->x0, b->y0, b->x1, b->y1, kGoToMainMaxZoom);
    ++shown->change_counter;
  }
  return Value(Object{{"id", Value(main)}});
}

}  // namespace sketvane::engine::component_cmd
