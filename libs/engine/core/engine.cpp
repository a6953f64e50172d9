#include "engine/core/engine.hpp"
#include "engine/core/tool_kinds.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <unordered_set>

#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "engine/core/branch_sync.hpp"
#include "engine/core/comment_install.hpp"
#include "engine/core/instance_install.hpp"
#include "engine/core/library_install.hpp"
#include "engine/core/resolution_install.hpp"
#include "engine/core/sibling_selection.hpp"
#include "engine/core/text_measurer.hpp"
#include "engine/core/vector_session.hpp"
#include "engine/core/view_math.hpp"

namespace sketvane::engine {

namespace {

std::atomic<TabId> next_tab_id{1};

bool is_page_of(const doc::Document& d, NodeId id) {
  return std::find(d.pages.begin(), d.pages.end(), id) != d.pages.end();
}

bool lies_on_page(const doc::Document& d, NodeId id, std::optional<NodeId> page) {
  if (!page) return false;
  const doc::Node* n = d.node(id);
  if (!n || n->is(doc::NodeType::Page)) return false;
  return doc::page_of(d, id) == page;
}

// Drops the repeats of an id, keeping its first place. A short list is
// searched; a long one marks its ids in a bitmap over their range when
// that range is not much wider than the list (layers made one after
// another have ids close together), else in a hash set.
void keep_first_of_each(std::vector<NodeId>& ids) {
  constexpr std::size_t kSearched = 32;
  auto out = ids.begin();
  auto keep_if = [&](auto&& first) {
    for (const NodeId id : ids)
      if (first(id)) *out++ = id;
    ids.erase(out, ids.end());
  };
  if (ids.size() <= kSearched) {
    keep_if([&](NodeId id) { return std::find(ids.begin(), out, id) == out; });
    return;
  }
  const auto [low, high] = std::minmax_element(ids.begin(), ids.end());
  const NodeId base = *low, span = *high - *low;
  // At most 8 bytes of bits per listed id, and 8 KiB whatever the list.
  if (span / 64 <= ids.size() + 1024) {
    std::vector<bool> seen(static_cast<std::size_t>(span) + 1);
    keep_if([&](NodeId id) {
      const auto at = static_cast<std::size_t>(id - base);
      if (seen[at]) return false;
      seen[at] = true;
      return true;
    });
    return;
  }
  std::unordered_set<NodeId> seen;
  seen.reserve(ids.size());
  keep_if([&](NodeId id) { return seen.insert(id).second; });
}

}  // namespace

bool is_placing_tool(Tool tool) {
  const auto i = static_cast<std::size_t>(tool);
  return i >= static_cast<std::size_t>(Tool::Frame) && i <= static_cast<std::size_t>(Tool::Star);
}

std::string_view tool_name(Tool tool) {
  static constexpr std::array<std::string_view, 18> names{
      "move", "scale", "hand",  "frame", "section", "slice",  "rectangle", "line",       "arrow",
      "ellipse", "polygon", "star", "pen", "pencil", "text", "comment",   "eyedropper", "shapeBuilder"};
  return names[static_cast<std::size_t>(tool)];
}

OpenDoc::OpenDoc(const OpenDoc&) = default;
OpenDoc::OpenDoc(OpenDoc&&) noexcept = default;
OpenDoc& OpenDoc::operator=(const OpenDoc&) = default;
OpenDoc& OpenDoc::operator=(OpenDoc&&) noexcept = default;
OpenDoc::~OpenDoc() = default;

const DocHandle& OpenDoc::effective_document() const {
  if (preview.version_preview) return preview.version_preview->document;
  if (preview.text_preview_base) return *preview.text_preview_base;
  return document;
}

bool OpenDoc::unsaved() const {
  return !effective_document().same_record(saved) || file.file_records_changed;
}

std::optional<std::string_view> live_edit_block_reason(const LiveSession& session) {
  if (session.view_only) return "View only: the link you joined with lets you see this file, not change it";
  if (session.history) return std::nullopt;
  if (session.kind == LiveKind::Hosting && session.publishing)
    return "The file is being published: you can edit it again once it is on the server";
  return std::nullopt;
}

Engine::Engine(EngineServices services) : services_(std::move(services)) {
  // Texts are measured with real text layout unless the owner brought a
  // measurer of its own (tests pin sizes with stand-ins).
  auto& m = services_.commit.measure;
  if (!m.height_for_width && !m.auto_size && !m.first_baseline) m = text_measurer();
  // Every commit brings layers in line with their variables and styles.
  install_resolution_steps(services_.commit);
  // Each engine's commits keep what they found of large stacks for the next.
  if (!services_.commit.layout_memos) services_.commit.layout_memos = pathops::make_layout_memos();
  // Branch tabs write their work back before every command unless the
  // owner brought a step of its own.
  if (!services_.dispatch.sync_branch_heads) services_.dispatch.sync_branch_heads = sync_branch_tabs;
  // Instances follow their main components after every edit, and edits
  // that would break an instance are refused, unless the owner brought
  // steps of its own.
  install_instance_steps(services_);
  // Edits of a team library's copies are refused unless the owner brought
  // a rule of its own.
  install_library_rule(services_);
  // Pinned threads follow their layers: the commit's last step.
  install_comment_steps(services_.commit);
  if (!services_.unix_now_ms) services_.unix_now_ms = system_unix_now_ms;
}

std::uint64_t system_unix_now_ms() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

std::uint64_t unix_millis(const EngineServices& services) {
  return services.unix_now_ms ? services.unix_now_ms() : system_unix_now_ms();
}

std::uint64_t unix_seconds(const EngineServices& services) { return unix_millis(services) / 1000; }

Engine::Engine(Engine&&) noexcept = default;
Engine& Engine::operator=(Engine&&) noexcept = default;
Engine::~Engine() = default;

Engine Engine::from_document(doc::Document document, EngineServices services) {
  Engine e(std::move(services));
  add_tab(e, open_document(std::move(document)));
  return e;
}

OpenDoc* Engine::tab_by_id(TabId id) {
  for (auto& t : tabs)
    if (t.id == id) return &t;
  return nullptr;
}

const OpenDoc* Engine::tab_by_id(TabId id) const {
  for (const auto& t : tabs)
    if (t.id == id) return &t;
  return nullptr;
}

OpenDoc open_document(doc::Document document, std::optional<std::string> path) {
  if (document.pages.empty()) document.normalize();
  document.normalize_texts();
  OpenDoc tab;
  if (document.current_page && is_page_of(document, *document.current_page)) {
    tab.page = document.current_page;
  } else if (!document.pages.empty()) {
    tab.page = document.pages.front();
  }
  tab.document = DocHandle(std::move(document));
  tab.saved = tab.document;
  tab.id = next_tab_id.fetch_add(1, std::memory_order_relaxed);
  tab.path = std::move(path);
  fit_page_in_view(tab);
  return tab;
}

std::size_t add_tab(Engine& engine, OpenDoc tab, TabFocus focus) {
  engine.tabs.push_back(std::move(tab));
  const std::size_t index = engine.tabs.size() - 1;
  if (focus == TabFocus::Activate || engine.tabs.size() == 1) engine.active = index;
  return index;
}

std::expected<OpenDoc*, CommandError> active_tab_mut(Engine& engine) {
  OpenDoc* t = engine.active_tab();
  if (!t) return std::unexpected(CommandError::no_open_document());
  return t;
}

std::expected<doc::Document*, CommandError> active_doc_mut(Engine& engine) {
  OpenDoc* t = engine.active_tab();
  if (!t) return std::unexpected(CommandError::no_open_document());
  return &t->document.make_mut();
}

std::vector<NodeId> current_selection(const Engine& engine) {
  const OpenDoc* t = engine.active_tab();
  return t ? t->selection : std::vector<NodeId>{};
}

namespace {

// Drops the edit states that no longer fit the tab's snapshot and
// selection.
void drop_stale_edit_states(OpenDoc& tab) {
  const doc::Document& d = *tab.document;
  if (tab.edit.text_edit && !d.node(tab.edit.text_edit->node)) tab.edit.text_edit.reset();

  if (tab.edit.vector_edit && !prune_vector_session(*tab.edit.vector_edit, d, tab.page)) tab.edit.vector_edit.reset();

  if (tab.edit.rotation_origin && tab.edit.rotation_origin->ids != tab.selection)
    tab.edit.rotation_origin.reset();
}

// The selection that pruning kept, with what pruning remembers of it and
// the edit states that no longer fit it dropped.
void keep_pruned_selection(OpenDoc& tab, std::vector<NodeId> kept) {
  tab.selection = std::move(kept);
  // Comparing a selection is cheaper than looking up its layers only once
  // it is long; a short one is pruned afresh and keeps no snapshot alive.
  constexpr std::size_t kRememberedFrom = 1024;
  if (tab.selection.size() >= kRememberedFrom) {
    tab.pruned = PrunedSelection{tab.document, tab.page, tab.selection};
  } else {
    tab.pruned.reset();
  }
  drop_stale_edit_states(tab);
}

}  // namespace

void set_selection(Engine& engine, std::vector<NodeId> ids) {
  OpenDoc* t = engine.active_tab();
  if (!t) return;
  t->selection = std::move(ids);
  prune_selection(*t);
  ++t->change_counter;
}

void prune_selection(OpenDoc& tab) {
  const doc::Document& d = *tab.document;
  // The ids of the last pruning of this snapshot and page lie on the page,
  // each once: of a selection that begins with them, only those after them
  // are looked up, and an id among them that is already kept goes.
  std::size_t known = 0;
  if (const std::optional<PrunedSelection>& p = tab.pruned;
      p && p->document.same_record(tab.document) && p->page == tab.page && p->ids.size() <= tab.selection.size() &&
      std::equal(p->ids.begin(), p->ids.end(), tab.selection.begin())) {
    known = p->ids.size();
  }
  // The selection is the one last pruned, as the commands that do not
  // change it find it: it and what is remembered of it stay.
  if (known > 0 && known == tab.selection.size()) {
    drop_stale_edit_states(tab);
    return;
  }
  const std::span<const NodeId> unknown = std::span<const NodeId>(tab.selection).subspan(known);
  std::vector<NodeId> kept;
  kept.reserve(tab.selection.size());
  kept.assign(tab.selection.begin(), tab.selection.begin() + static_cast<std::ptrdiff_t>(known));
  // Siblings lie on the same page: the walk up to it is made once per
  // parent while the selection goes through one parent's children.
  std::optional<NodeId> walked_parent;
  bool parent_on_page = false;
  d.find_nodes(unknown, [&](std::size_t i, const doc::Node* n) {
    const NodeId id = unknown[i];
    if (!tab.page || !n || n->is(doc::NodeType::Page)) return;
    if (!n->parent || n->parent != walked_parent) {
      parent_on_page = lies_on_page(d, id, tab.page);
      walked_parent = n->parent;
    }
    if (parent_on_page) kept.push_back(id);
  });
  if (kept.size() > known) keep_first_of_each(kept);
  keep_pruned_selection(tab, std::move(kept));
}

void set_sibling_selection(Engine& engine, std::vector<NodeId> ids) {
  OpenDoc* t = engine.active_tab();
  if (!t) return;
  OpenDoc& tab = *t;
  const doc::Document& d = *tab.document;
  // The pruning of these ids asks once whether their parent lies on the
  // page (they share it) and keeps them all when it does, or none.
  if (!ids.empty() && lies_on_page(d, ids.front(), tab.page)) {
    keep_first_of_each(ids);
  } else {
    ids.clear();
  }
  keep_pruned_selection(tab, std::move(ids));
  ++tab.change_counter;
}

void request_ui(Engine& engine, std::string_view name, json::Value arguments) {
  engine.ui_requests.push_back(UiRequest{std::string(name), std::move(arguments)});
}

void enter_version_preview(OpenDoc& tab, std::string id, std::string name, std::int64_t time, DocHandle version) {
  exit_version_preview(tab);
  VersionPreview p{std::move(id), std::move(name), time, std::move(tab.selection), tab.document, tab.page};
  tab.preview.version_preview = std::move(p);
  tab.selection.clear();
  tab.document = std::move(version);
  const doc::Document& d = *tab.document;
  if (!(tab.page && is_page_of(d, *tab.page))) {
    if (d.current_page && is_page_of(d, *d.current_page)) {
      tab.page = d.current_page;
    } else {
      tab.page = d.pages.empty() ? std::nullopt : std::optional<NodeId>(d.pages.front());
    }
  }
  tab.edit.text_edit.reset();
  tab.edit.vector_edit.reset();
  tab.gesture.reset();
  ++tab.change_counter;
}

bool exit_version_preview(OpenDoc& tab) {
  if (!tab.preview.version_preview) return false;
  VersionPreview p = std::move(*tab.preview.version_preview);
  tab.preview.version_preview.reset();
  tab.document = std::move(p.document);
  tab.selection = std::move(p.selection);
  tab.page = p.page;
  tab.edit.text_edit.reset();
  tab.edit.vector_edit.reset();
  tab.gesture.reset();
  prune_selection(tab);
  ++tab.change_counter;
  return true;
}

void fit_page_in_view(OpenDoc& tab) {
  ViewState& v = tab.view;
  std::optional<geom::Bounds> bounds;
  if (tab.page) {
    if (const doc::Node* page = tab.document->node(*tab.page); page && !page->children.empty())
      bounds = doc::children_bounds(*tab.document, *tab.page);
  }
  if (!bounds) {
    v.zoom = 1;
    v.center_x = v.view_width * 0.5 - 100;
    v.center_y = v.view_height * 0.5 - 100;
    return;
  }
  // The same fit as zoom to fit, at most 1:1: a file just opened or a page
  // just chosen keeps its content clear of what covers the view's bottom.
  const auto [x0, y0, x1, y1] = *bounds;
  v.center_x = NAN;
  v.center_y = NAN;
  view_fit(v, x0, y0, x1, y1, 1.0);
  // A layer without finite geometry must not leave the view at a centre no
  // pan or zoom can come back from; such an axis shows the page origin.
  if (!std::isfinite(v.center_x)) v.center_x = v.view_width * 0.5 - 100;
  if (!std::isfinite(v.center_y)) v.center_y = v.view_height * 0.5 - 100;
}

std::optional<std::pair<NodeId, std::uint32_t>> selected_guide(const OpenDoc& tab) {
  if (!tab.edit.selected_guide || !tab.selection.empty() || !tab.page) return std::nullopt;
  const auto [owner_id, index] = *tab.edit.selected_guide;
  const doc::Document& d = *tab.document;
  const doc::Node* owner = d.node(owner_id);
  if (!owner) return std::nullopt;
  std::size_t count = 0;
  if (owner_id == *tab.page) {
    const auto* page = owner->as<doc::NodeKind::Page>();
    if (!page) return std::nullopt;
    count = page->guides.size();
  } else {
    using T = doc::NodeType;
    T t = owner->type();
    if (t != T::Frame && t != T::Component && t != T::ComponentSet && t != T::Instance) return std::nullopt;
    if (doc::page_of(d, owner_id) != tab.page) return std::nullopt;
    if (doc::top_level_frame(d, owner_id) != owner_id) return std::nullopt;
    count = owner->rare().guides.size();
  }
  if (index >= count) return std::nullopt;
  return tab.edit.selected_guide;
}

bool focus_on_current_page(const OpenDoc& tab) {
  if (!tab.edit.dev_focus) return false;
  auto p = doc::page_of(*tab.document, *tab.edit.dev_focus);
  return p && p == tab.page;
}

std::optional<SessionId> live_session_of(const LiveState& live, std::optional<TabId> tab) {
  std::optional<std::pair<bool, SessionId>> best;
  for (const auto& [id, s] : live.sessions) {
    if (s.home_tab != tab) continue;
    std::pair<bool, SessionId> key{s.edit_tab.has_value(), id};
    if (!best || key > *best) best = key;
  }
  if (!best) return std::nullopt;
  return best->second;
}

const LiveSession& live_session_or_local(const LiveState& live, std::optional<TabId> tab) {
  if (auto id = live_session_of(live, tab)) {
    auto it = live.sessions.find(*id);
    if (it != live.sessions.end()) return it->second;
  }
  return live.local;
}

const LiveSession* first_editing_session(const LiveState& live, TabId tab) {
  for (const auto& [id, s] : live.sessions)
    if (s.edit_tab == tab) return &s;
  return nullptr;
}

LiveSession* first_editing_session(LiveState& live, TabId tab) {
  for (auto& [id, s] : live.sessions)
    if (s.edit_tab == tab) return &s;
  return nullptr;
}

bool tab_is_live(const Engine& engine, TabId tab) {
  const LiveSession* s = first_editing_session(engine.live, tab);
  return s && session_syncs(*s);
}

OpenDoc with_versions(OpenDoc tab, std::vector<FileVersion> versions) {
  tab.file.versions = std::move(versions);
  return tab;
}

OpenDoc with_blank_saved_document(OpenDoc tab) {
  tab.saved = DocHandle(doc::Document(tab.document->name));
  return tab;
}

Appearance set_dark_appearance(Engine& engine, bool dark) {
  Appearance old = engine.dark_appearance;
  engine.dark_appearance = dark ? Appearance::Dark : Appearance::Light;
  if (!(dark && old == Appearance::Unknown)) return old;
  const doc::Color light{245.0f / 255.0f, 245.0f / 255.0f, 245.0f / 255.0f, 1.0f};
  for (OpenDoc& tab : engine.tabs) {
    if (tab.path || !tab.undo.empty() || !tab.redo.empty() || tab.unsaved() || !tab.file.versions.empty())
      continue;
    const doc::Document& d = *tab.document;
    bool untouched = std::all_of(d.pages.begin(), d.pages.end(), [&](NodeId id) {
      const doc::Node* n = d.node(id);
      const auto* page = n ? n->as<doc::NodeKind::Page>() : nullptr;
      return page && n->children.empty() && page->background == light;
    });
    if (!untouched) continue;
    doc::Document copy = d;
    for (NodeId id : copy.pages) {
      doc::Node* n = copy.get_node_mut(id);
      if (auto* page = n ? n->as<doc::NodeKind::Page>() : nullptr)
        page->background = doc::Color{30.0f / 255.0f, 30.0f / 255.0f, 30.0f / 255.0f, 1.0f};
    }
    tab.document = DocHandle(std::move(copy));
    tab.saved = tab.document;
    ++tab.change_counter;
  }
  return old;
}

}  // namespace sketvane::engine
