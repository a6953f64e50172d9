// The page list and ruler guides: pages are added, opened, renamed, deleted,
// duplicated, moved, recoloured and listed; guides are added, moved,
// removed, selected and cleared on a page or a top-level frame.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "base/json/value.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/core/args.hpp"
#include "engine/core/cmd_args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "engine/support/structure_helpers.hpp"

namespace sketvane::engine {

namespace {

using base::json::Array;
using base::json::Object;
using base::json::Value;
using doc::NodeType;

// Handles the page and guide commands for the active tab. Handlers resolve the tab first or right
// after checking an argument, then find the page or guide owner through a shared argument reader,
// and take a writable document with make_mut only once those checks pass. Page edits that can
// remove the current page or turn it into a divider end in settle_current_page, which keeps the
// tab on a page that can be opened. Guides live in a list on their owner and are addressed by
// position in it, while the selected guide is kept in the tab's edit state as an owner and index
// pair. Registration at the end ties each handler to its command id.
constexpr std::size_t kMaxGuides = 10'000;
// Offsets beyond this are pulled back to the limit, not refused: 25,000,000 is stored as
// 10,000,000 and -25,000,000 as -10,000,000.
constexpr double kMaxGuideOffset = 10'000'000;

std::unexpected<CommandError> invalid(std::string_view command, std::string_view detail) {
  return std::unexpected(CommandError::invalid_params(command, detail));
}

// The page a page command acts on. An absent or null `id` means the current
// page; an `id` that is given must name a page. Reading a present but
// unreadable `id` as "the current page" would rename or delete a page the
// caller never named, so it is refused instead, and so is a layer that is
// not a page (renaming or deleting a frame through a page command, or
// answering ok for a colour that went nowhere).
std::expected<NodeId, CommandError> page_arg(const OpenDoc& tab, std::string_view command, const Value& args) {
  const Value* given = arg_value(args, "id");
  NodeId id = 0;
  if (!given) {
    if (!tab.page) return invalid(command, "no such page");
    id = *tab.page;
  } else {
    auto read = value_as_node_id(*given);
    if (!read) return std::unexpected(args::internal::invalid(command, "id", args::NodeRef::missing));
    id = *read;
  }
  const doc::Node* n = tab.document->node(id);
  if (!n) return std::unexpected(CommandError::no_such_node(id));
  // Callers rely on this check: they call as<Page>() on the returned id and use the result without
  // testing for null.
  if (!n->is(NodeType::Page)) return invalid(command, fmt::format("{} is not a page", id));
  return id;
}

// An opaque grey with equal channels: 30/255, about 0.12, in dark appearance and 245/255, about
// 0.96, otherwise. It is written into the page when the page is added, so a later change of
// appearance does not alter pages that exist.
doc::Color default_background(const Engine& engine) {
  const float c = engine.dark_appearance == Appearance::Dark ? 30.0f / 255.0f : 245.0f / 255.0f;
  return doc::Color{c, c, c, 1.0f};
}

// Switches the tab to a page and drops the layer selection and any text edit, which belong to the
// page being left. The page is assigned before fit_page_in_view, which is given only the tab and
// so has to find the new page there.
void open_page(OpenDoc& tab, NodeId page) {
  tab.page = page;
  tab.selection.clear();
  tab.edit.text_edit.reset();
  ++tab.change_counter;
  fit_page_in_view(tab);
}

// Keeps the tab on a page that is not a divider, moving it to the first such
// page when the current one is gone or has become a divider.
std::expected<void, CommandError> settle_current_page(OpenDoc& tab, std::string_view command) {
  const doc::Document& d = *tab.document;
  auto first = std::find_if(d.pages.begin(), d.pages.end(),
                            [&](NodeId p) { return !doc::is_divider_page(d, p); });
  // Tested before the current page is looked at, so a list holding nothing but dividers is an
  // error whatever page the tab is on.
  if (first == d.pages.end()) return invalid(command, "a file needs a page that isn't a divider");
  if (tab.page && std::ranges::find(d.pages, *tab.page) != d.pages.end() && !doc::is_divider_page(d, *tab.page))
    return {};
  // Reached when the tab has no page, its page has left the list, or its page is now a divider. A
  // current page that still qualifies returned above, with its selection and view untouched.
  open_page(tab, *first);
  return {};
}

// One row of page.list. The child count covers direct children only, not the layers nested in
// them, and no row is current while the tab has no page.
Value page_list_entry(const OpenDoc& tab, NodeId id, const doc::Node& n) {
  return Value(Object{{"id", Value(id)},
                      {"name", n.name},
                      {"current", tab.page == id},
                      {"children", Value(static_cast<std::uint64_t>(n.children.size()))},
                      {"divider", doc::is_divider_page(*tab.document, id)}});
}

CommandResult page_add(Engine& engine, const Value& args) {
  auto tab = active_tab_mut(engine);
  if (!tab) return std::unexpected(tab.error());
  doc::Document& d = (*tab)->document.make_mut();
  // The default number is the list length plus one, dividers included, not the next unused number.
  // With only "Page 1" and "Page 3" left, the new page is called "Page 3" as well.
  const std::string name = arg_str(args, "name").value_or(fmt::format("Page {}", d.pages.size() + 1));
  auto id = doc::add_page(d, name);
  if (!id) return std::unexpected(doc::command_error_from(id.error()));
  if (auto* page = d.get_node_mut(*id)->as<doc::NodeKind::Page>()) page->background = default_background(engine);
  // A divider is added but not opened, so the tab stays on its page and the caller learns of it
  // from the extra `divider` field.
  if (doc::is_divider_page(d, *id)) return Value(Object{{"id", Value(*id)}, {"divider", true}});
  open_page(**tab, *id);
  return Value(Object{{"id", Value(*id)}});
}

CommandResult page_select(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "page.select";
  auto tab = active_tab_mut(engine);
  if (!tab) return std::unexpected(tab.error());
  const doc::Document& d = *(*tab)->document;
  NodeId page = 0;
  // An `id` takes precedence over `index`, which is read, and required, only when no id is
  // obtained.
  if (auto id = arg_node_id(args, "id")) {
    // Searching the page list rather than the node tree turns away unknown ids and ids of ordinary
    // layers with one test.
    if (std::ranges::find(d.pages, *id) == d.pages.end()) return invalid(kCmd, fmt::format("{} is not a page", *id));
    page = *id;
  } else {
    auto index = arg_number_required(kCmd, args, "index");
    if (!index) return std::unexpected(index.error());
    const std::uint64_t at = list_position(*index);
    if (at >= d.pages.size()) return invalid(kCmd, "no such page");
    page = d.pages[at];
  }
  // Covers both ways of naming the page, since an index counts dividers too and can land on one.
  if (doc::is_divider_page(d, page)) return invalid(kCmd, "a divider isn't a page to open");
  open_page(**tab, page);
  return ok_result();
}

CommandResult page_rename(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "page.rename";
  // Read before the tab is touched, so a call without a name fails before anything changes.
  auto name = arg_str_required(kCmd, args, "name");
  if (!name) return std::unexpected(name.error());
  auto tab = active_tab_mut(engine);
  if (!tab) return std::unexpected(tab.error());
  auto id = page_arg(**tab, kCmd, args);
  if (!id) return std::unexpected(id.error());
  (*tab)->document.make_mut().get_node_mut(*id)->name = std::move(*name);
  // A new name can turn the current page into a divider. The tab then moves to the first page that
  // isn't one, or the command fails if none is left.
  if (auto settled = settle_current_page(**tab, kCmd); !settled) return std::unexpected(settled.error());
  return ok_result();
}

CommandResult page_delete(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "page.delete";
  auto tab = active_tab_mut(engine);
  if (!tab) return std::unexpected(tab.error());
  auto id = page_arg(**tab, kCmd, args);
  if (!id) return std::unexpected(id.error());
  if (auto r = doc::remove_node((*tab)->document.make_mut(), *id); !r)
    return std::unexpected(doc::command_error_from(r.error()));
  // Has to follow the removal, since it judges the list as it now stands. Deleting some other page
  // leaves the tab where it is; deleting the current one opens the first page that isn't a
  // divider.
  if (auto settled = settle_current_page(**tab, kCmd); !settled) return std::unexpected(settled.error());
  return ok_result();
}

CommandResult page_duplicate(Engine& engine, const Value& args) {
  auto tab = active_tab_mut(engine);
  if (!tab) return std::unexpected(tab.error());
  auto source = page_arg(**tab, "page.duplicate", args);
  if (!source) return std::unexpected(source.error());
  doc::Document& d = (*tab)->document.make_mut();
  const doc::Node& src = *d.node(*source);
  // The child ids and background are copied out before add_page, because adding a node may move
  // the storage that src refers to. The loop below also creates nodes, so it must not walk the
  // source's live child list.
  const std::vector<NodeId> children = src.children;
  const doc::Color background = src.as<doc::NodeKind::Page>()->background;
  auto copy = doc::add_page(d, "Copy of " + src.name);
  if (!copy) return std::unexpected(doc::command_error_from(copy.error()));
  d.get_node_mut(*copy)->as<doc::NodeKind::Page>()->background = background;
  for (NodeId child : children) {
    if (auto r = doc::duplicate_subtree(d, child, *copy, std::nullopt); !r)
      return std::unexpected(doc::command_error_from(r.error()));
  }
  // The copy follows its source in the page list.
  std::erase(d.pages, *copy);
  // The copy was taken out of the list first so that it appears once. With A, B, C and a copy of
  // A, the list becomes A, copy, B, C. The end test keeps the insert position from stepping past
  // the end if the source isn't listed.
  auto at = std::ranges::find(d.pages, *source);
  d.pages.insert(at == d.pages.end() ? at : at + 1, *copy);
  (*tab)->page = *copy;
  // The page is switched here without open_page, so the change has to be counted by hand.
  ++(*tab)->change_counter;
  return Value(Object{{"id", Value(*copy)}});
}

CommandResult page_move(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "page.move";
  auto tab = active_tab_mut(engine);
  if (!tab) return std::unexpected(tab.error());
  auto id = page_arg(**tab, kCmd, args);
  if (!id) return std::unexpected(id.error());
  auto index = arg_number_required(kCmd, args, "index");
  if (!index) return std::unexpected(index.error());
  doc::Document& d = (*tab)->document.make_mut();
  std::erase(d.pages, *id);
  // The index refers to the list with the page already taken out. Moving A to 1 in A, B, C gives
  // B, A, C. An index past the end is cut to the remaining length, so 9 puts the page last.
  const std::uint64_t at = std::min<std::uint64_t>(list_position(*index), d.pages.size());
  d.pages.insert(d.pages.begin() + static_cast<std::ptrdiff_t>(at), *id);
  return ok_result();
}

CommandResult page_set_background(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "page.setBackground";
  const Value* given = arg_value(args, "color");
  // A missing colour and one that can't be read both end as an empty optional and get the same
  // error, before the tab is looked up.
  const std::optional<doc::Color> color = given ? value_as_color(*given) : std::nullopt;
  if (!color) return invalid(kCmd, "`color` required");
  auto tab = active_tab_mut(engine);
  if (!tab) return std::unexpected(tab.error());
  auto id = page_arg(**tab, kCmd, args);
  if (!id) return std::unexpected(id.error());
  (*tab)->document.make_mut().get_node_mut(*id)->as<doc::NodeKind::Page>()->background = *color;
  return ok_result();
}

CommandResult page_list(Engine& engine, const Value&) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  Array out;
  // Follows the document's page order and includes dividers, so a row's place matches the index
  // page.select takes as long as each listed id has a node; an id without one is skipped.
  for (NodeId id : tab->document->pages)
    if (const doc::Node* n = tab->document->node(id)) out.push_back(page_list_entry(*tab, id, *n));
  return Value(std::move(out));
}

// ---- guides

// The page or top-level frame that holds the guides: `frame`, else `page`,
// else the current page.
std::expected<NodeId, CommandError> guide_owner_arg(const OpenDoc& tab, std::string_view command, const Value& args) {
  std::optional<NodeId> id = arg_node_id(args, "frame");
  if (!id) id = arg_node_id(args, "page");
  if (!id) id = tab.page;
  const doc::Document& d = *tab.document;
  const doc::Node* n = id ? d.node(*id) : nullptr;
  // An id that was read but names no node fails here instead of falling through to the next
  // choice.
  if (!n) return invalid(command, "no such page or frame");
  // A frame passes only if top_level_frame gives back the frame itself, so one nested in another
  // frame is refused. The test looks at the node and not at which argument named it, so `page` may
  // also hold a top-level frame's id.
  if (!n->is(NodeType::Page) && (!doc::is_frame_like(n->type()) || doc::top_level_frame(d, *id) != *id))
    return invalid(command, "guides go on a page or a top-level frame");
  return *id;
}

// The owner's guide list for writing; records the owner as changed.
std::vector<doc::Guide>& guides_mut(doc::Document& d, NodeId owner) {
  // The result is used without a null check, so the owner must exist. Callers make sure of that
  // through guide_owner_arg or by comparing an index with guide_count first.
  doc::Node* n = d.get_node_mut(owner);
  if (auto* page = n->as<doc::NodeKind::Page>()) return page->guides;
  return n->rare_mut().guides;
}

std::size_t guide_count(const doc::Document& d, NodeId owner) {
  const doc::Node* n = d.node(owner);
  // A missing owner counts as having no guides, so every index for it is out of range.
  // guide_remove depends on this when the selected guide's owner is gone.
  if (!n) return 0;
  if (const auto* page = n->as<doc::NodeKind::Page>()) return page->guides.size();
  return n->rare().guides.size();
}

double clamp_offset(double v) { return std::clamp(v, -kMaxGuideOffset, kMaxGuideOffset); }

CommandResult guide_add(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "guide.add";
  auto tab = active_tab_mut(engine);
  if (!tab) return std::unexpected(tab.error());
  auto owner = guide_owner_arg(**tab, kCmd, args);
  if (!owner) return std::unexpected(owner.error());
  auto offset = arg_number_required(kCmd, args, "offset");
  if (!offset) return std::unexpected(offset.error());
  const Value* v = arg_value(args, "vertical");
  // Vertical is the default, both when the argument is absent and when it can't be read as a bool.
  const bool vertical = !v || value_as_bool(*v).value_or(true);
  // Checked before make_mut, so a refused call leaves the document alone. An owner with 9,999
  // guides takes one more; at 10,000 the next is turned down.
  if (guide_count(*(*tab)->document, *owner) >= kMaxGuides) return invalid(kCmd, "too many guides");
  auto& list = guides_mut((*tab)->document.make_mut(), *owner);
  list.push_back(doc::Guide{.vertical = vertical, .offset = clamp_offset(*offset)});
  // The new guide is last, so its index is the new size less one: added to three guides, it gets
  // index 3.
  return Value(Object{{"index", Value(static_cast<std::uint64_t>(list.size() - 1))}});
}

CommandResult guide_move(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "guide.move";
  auto tab = active_tab_mut(engine);
  if (!tab) return std::unexpected(tab.error());
  auto owner = guide_owner_arg(**tab, kCmd, args);
  if (!owner) return std::unexpected(owner.error());
  auto index = arg_count(kCmd, args, "index");
  if (!index) return std::unexpected(index.error());
  auto offset = arg_number_required(kCmd, args, "offset");
  if (!offset) return std::unexpected(offset.error());
  // The bound must be tested before the write below, because operator[] on a vector does not check
  // it.
  if (*index >= guide_count(*(*tab)->document, *owner)) return invalid(kCmd, "no such guide");
  guides_mut((*tab)->document.make_mut(), *owner)[*index].offset = clamp_offset(*offset);
  return ok_result();
}

CommandResult guide_remove(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "guide.remove";
  auto tab = active_tab_mut(engine);
  if (!tab) return std::unexpected(tab.error());
  OpenDoc& t = **tab;
  NodeId owner = 0;
  std::uint64_t index = 0;
  // With an `index` the owner comes from the arguments. Without one, both owner and index come
  // from the selected guide, and any `frame` or `page` passed along is ignored.
  if (arg_value(args, "index")) {
    auto o = guide_owner_arg(t, kCmd, args);
    if (!o) return std::unexpected(o.error());
    auto i = arg_count(kCmd, args, "index");
    if (!i) return std::unexpected(i.error());
    owner = *o;
    index = *i;
  } else {
    auto selected = selected_guide(t);
    if (!selected) return invalid(kCmd, "no guide is selected (pass `index`)");
    owner = selected->first;
    index = selected->second;
  }
  // Serves both branches. A selected guide may point at a list that has since shrunk or an owner
  // that has been deleted, and erasing at such an index would be undefined.
  if (index >= guide_count(*t.document, owner)) return invalid(kCmd, "no such guide");
  auto& list = guides_mut(t.document.make_mut(), owner);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
  // Also applies when the guide was named by `index`: if it happens to be the selected one, the
  // selection must not go on pointing at a guide that was removed.
  if (t.edit.selected_guide && t.edit.selected_guide->first == owner && t.edit.selected_guide->second == index)
    t.edit.selected_guide.reset();
  return ok_result();
}

CommandResult guide_select(Engine& engine, const Value& args) {
  constexpr std::string_view kCmd = "guide.select";
  auto tab = active_tab_mut(engine);
  if (!tab) return std::unexpected(tab.error());
  OpenDoc& t = **tab;
  // No index means select nothing. The result is a null value, while a successful selection
  // returns the owner and index.
  if (!arg_value(args, "index")) {
    t.edit.selected_guide.reset();
    ++t.change_counter;
    return Value();
  }
  auto owner = guide_owner_arg(t, kCmd, args);
  if (!owner) return std::unexpected(owner.error());
  auto index = arg_count(kCmd, args, "index");
  if (!index) return std::unexpected(index.error());
  if (*index >= guide_count(*t.document, *owner)) return invalid(kCmd, "no such guide");
  // Comes after all checks, so a refused call keeps the layer selection. Layers are deselected
  // because this command leaves the guide as the only thing selected.
  set_selection(engine, {});
  t.edit.selected_guide = std::pair{*owner, static_cast<std::uint32_t>(*index)};
  return Value(Object{{"owner", Value(*owner)}, {"index", Value(*index)}});
}

CommandResult guide_clear(Engine& engine, const Value& args) {
  auto tab = active_tab_mut(engine);
  if (!tab) return std::unexpected(tab.error());
  auto owner = guide_owner_arg(**tab, "guide.clear", args);
  if (!owner) return std::unexpected(owner.error());
  // Clearing a list that is already empty succeeds, and still goes through guides_mut, so the
  // owner is recorded as changed.
  guides_mut((*tab)->document.make_mut(), *owner).clear();
  return ok_result();
}

}  // namespace

// The page and guide list, in the order menus and listings show it.
void register_page_commands(CommandRegistry& r) {
  // Commands that write to the document set edits_document. A new handler that calls make_mut
  // should set it too.
  r.add({.id = "page.add",
         .label = "Add page",
         .params_help = "{name?} (a name starting with a hyphen adds a divider)",
         .handler = page_add,
         .edits_document = true});
  // Changes only the tab's state, so edits_document is left out, as it is for page.list and
  // guide.select, whose handlers never call make_mut either.
  r.add({.id = "page.select", .label = "Go to page", .params_help = "{id | index}", .handler = page_select});
  r.add({.id = "page.rename",
         .label = "Rename page",
         .params_help = "{id?, name} (an empty page named with a leading hyphen becomes a divider)",
         .handler = page_rename,
         .edits_document = true});
  r.add({.id = "page.delete",
         .label = "Delete page",
         .params_help = "{id?}",
         .handler = page_delete,
         .edits_document = true});
  r.add({.id = "page.duplicate",
         .label = "Duplicate page",
         .params_help = "{id?}",
         .handler = page_duplicate,
         .edits_document = true});
  r.add({.id = "page.move",
         .label = "Move page",
         .params_help = "{id?, index}",
         .handler = page_move,
         .edits_document = true});
  r.add({.id = "page.setBackground",
         .label = "Page background",
         .params_help = "{id?, color}",
         .handler = page_set_background,
         .edits_document = true});
  r.add({.id = "page.list", .label = "List pages", .params_help = "{}", .handler = page_list});
  r.add({.id = "guide.add",
         .label = "Add guide",
         .params_help = "{vertical (bool), offset, frame? | page?} → {index}",
         .handler = guide_add,
         .edits_document = true});
  r.add({.id = "guide.move",
         .label = "Move guide",
         .params_help = "{index, offset, frame? | page?}",
         .handler = guide_move,
         .edits_document = true});
  r.add({.id = "guide.remove",
         .label = "Remove guide",
         .params_help = "{index?, frame? | page?} (no index: the selected guide)",
         .handler = guide_remove,
         .edits_document = true});
  r.add({.id = "guide.select",
         .label = "Select guide",
         .params_help = "{index?, frame? | page?}  a ruler guide to delete or nudge (deselects layers; no index: none)",
         .handler = guide_select});
  r.add({.id = "guide.clear",
         .label = "Remove all guides",
         .params_help = "{frame? | page?}",
         .handler = guide_clear,
         .edits_document = true});
}

}  // namespace sketvane::engine
