#pragma once

#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/cow.hpp"
#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/errors.hpp"
#include "doc/tree/node_id.hpp"
#include "engine/prefs_defaults.hpp"

namespace sketvane::engine {

using doc::CommandError;
using doc::NodeId;
namespace json = base::json;

// A shared document: copies share it, and writing through `make_mut` copies
// it first when anyone else still holds it. Whether a command changed a
// document is told by the identity of its handle (`same_record`).
using DocHandle = base::Cow<doc::Document>;

using TabId = std::uint64_t;
using SessionId = std::uint64_t;

class CommandRegistry;
class Engine;

// The current canvas tool, in the order of its stored names.
enum class Tool : std::uint8_t {
  Move,
  Scale,
  Hand,
  Frame,
  Section,
  Slice,
  Rectangle,
  Line,
  Arrow,
  Ellipse,
  Polygon,
  Star,
  Pen,
  Pencil,
  Text,
  Comment,
  Eyedropper,
  ShapeBuilder,
};
std::string_view tool_name(Tool tool);

// What the canvas shows of a tab: centre, zoom, view size and view options.
struct ViewState {
  double center_x = 0;
  double center_y = 0;
  double zoom = 1;
  double view_width = 1200;
  double view_height = 800;
  double pixel_scale = 1;
  bool pixel_grid = true;
  bool layout_grids = true;
  bool comments = true;
  bool multiplayer_cursors = true;
  bool snap_geometry = true;
  bool snap_objects = true;
  bool snap_pixel = true;
  bool rulers = false;
  bool outlines = false;
  bool outlines_selection = false;
  bool outline_hidden = false;
  bool outline_bounds = false;
  bool mask_outlines = false;
  bool pixel_preview = false;
  bool show_slices = false;
  bool frame_outlines = false;
  bool proof_srgb = false;
  bool ui_hidden = false;
};

// One undo or redo step: the state to return to.
struct UndoEntry {
  std::string title;
  std::vector<NodeId> selection;
  DocHandle document;
  std::optional<NodeId> page;
};

// The interactive edit in progress on a tab (a drag, a scrubbed field).
struct Gesture {
  std::string title;
  std::vector<NodeId> selection;
  DocHandle document;
};

// An earlier version shown in a tab, and what to return to.
struct VersionPreview {
  std::string id;
  std::string name;
  std::int64_t time = 0;
  std::vector<NodeId> selection;
  DocHandle document;
  std::optional<NodeId> page;
};

// A saved version of the file. The file commands own its meaning; the engine
// only counts and carries them.
struct FileVersion {
  std::string id;
  std::string name;
  std::int64_t time = 0;
  std::optional<DocHandle> document;
};

// A branch record of the file, carried for the file commands.
struct BranchRecord {
  std::string id;
  std::string name;
};

// The link of a tab that shows a branch to its main file.
struct BranchLink {
  TabId main_tab = 0;
  std::string branch_id;
};

// The text-edit session of a tab: the text layer being edited.
struct TextEditSession {
  NodeId node = 0;
};

// One selected vector part: a vertex or a segment of a vector layer.
struct VectorPart {
  NodeId layer = 0;
  bool segment = false;
  std::uint32_t index = 0;
};

// Vector edit of one vector layer and its selected parts.
struct VectorEditState {
  NodeId node = 0;
  std::vector<VectorPart> selection;
};

// A custom rotation origin, valid only for the exact selection it was set for.
struct RotationOrigin {
  double x = 0;
  double y = 0;
  std::vector<NodeId> ids;
};

// One open document.
struct OpenDoc {
  std::optional<NodeId> dev_focus;
  std::optional<std::pair<NodeId, std::uint32_t>> selected_guide;
  std::optional<VectorEditState> vector_edit;
  std::optional<RotationOrigin> rotation_origin;
  std::vector<NodeId> selection;
  // Newest last; a deque so that trimming the oldest step is cheap.
  std::deque<UndoEntry> undo;
  std::deque<UndoEntry> redo;
  std::size_t undo_limit = 1000;
  std::vector<FileVersion> versions;
  std::vector<BranchRecord> branches;
  std::optional<std::string> path;
  std::optional<Gesture> gesture;
  std::optional<VersionPreview> version_preview;
  std::optional<BranchLink> branch_link;
  std::optional<TextEditSession> text_edit;
  ViewState view;
  DocHandle document;
  DocHandle saved;
  std::optional<NodeId> page;
  std::uint64_t change_counter = 1;
  TabId id = 0;
  std::optional<DocHandle> text_preview_base;
  bool file_records_changed = false;

  // The document to return to: the previewed version's origin, else the
  // text-preview base, else the current document.
  const DocHandle& effective_document() const;
  // Unsaved: the effective document is not the saved handle, or the file's
  // version or branch records changed since the last save.
  bool unsaved() const;
};

// A request that a command leaves for the user interface.
struct UiRequest {
  std::string name;
  json::Value arguments;
};

// A live session as far as the engine core reads it; the session layer owns
// the rest of its life.
enum class LiveKind : std::uint8_t { Hosting, Guest };
struct LiveSession {
  SessionId id = 0;
  LiveKind kind = LiveKind::Hosting;
  // The tab the session belongs to, and the tab it edits once attached.
  std::optional<TabId> home_tab;
  std::optional<TabId> edit_tab;
  // Joined through a view-only link; a hosted file being published.
  bool view_only = false;
  bool publishing = false;
  // The user's own history in the session.
  std::vector<std::string> undo_titles;
  std::size_t redo_count = 0;
  std::uint32_t batch_depth = 0;
};

struct LiveState {
  // Stands for "no live session": hosting, bound to no tab.
  LiveSession local;
  std::map<SessionId, LiveSession> sessions;
};

// Why edits of a session's document are refused, if they are.
std::optional<std::string_view> live_edit_block_reason(const LiveSession& session);

// Operations of the live-session layer that the core calls. Left empty, a
// change is dropped and an undo takes no step.
struct LiveHooks {
  std::function<void(Engine&, TabId, std::optional<std::string> title)> sync_edit;
  std::function<std::expected<bool, CommandError>(Engine&, bool undo)> undo;
};

enum class Appearance : std::uint8_t { Unknown, Light, Dark };

class Engine {
 public:
  Engine();
  // An engine with the document as its only, active tab.
  static Engine from_document(doc::Document document);

  Engine(Engine&&) = default;
  Engine& operator=(Engine&&) = default;

  std::vector<OpenDoc> tabs;
  std::size_t active = 0;
  Prefs prefs = Prefs::defaults();
  LiveState live;
  LiveHooks live_hooks;
  std::vector<UiRequest> ui_requests;
  std::vector<std::pair<std::string, json::Value>> command_log;
  std::optional<std::pair<std::string, json::Value>> last_command;
  Appearance dark_appearance = Appearance::Unknown;
  Tool tool = Tool::Move;
  // The table commands are looked up in; null means the process-wide one.
  const CommandRegistry* commands = nullptr;

  OpenDoc* active_tab() { return active < tabs.size() ? &tabs[active] : nullptr; }
  const OpenDoc* active_tab() const { return active < tabs.size() ? &tabs[active] : nullptr; }
  OpenDoc* tab_by_id(TabId id);
  const OpenDoc* tab_by_id(TabId id) const;
};

// Builds a tab for the document; the caller appends it and makes it active.
OpenDoc open_document(doc::Document document, std::optional<std::string> path = std::nullopt);
// Appends the tab and makes it active; returns its index.
std::size_t add_tab(Engine& engine, OpenDoc tab);

std::expected<OpenDoc*, CommandError> active_tab_mut(Engine& engine);
std::expected<doc::Document*, CommandError> active_doc_mut(Engine& engine);
std::vector<NodeId> current_selection(const Engine& engine);
void set_selection(Engine& engine, std::vector<NodeId> ids);
void prune_selection(OpenDoc& tab);
void request_ui(Engine& engine, std::string_view name, json::Value arguments);

void enter_version_preview(OpenDoc& tab, std::string id, std::string name, std::int64_t time, DocHandle version);
bool exit_version_preview(OpenDoc& tab);
void fit_page_in_view(OpenDoc& tab);
std::optional<std::pair<NodeId, std::uint32_t>> selected_guide(const OpenDoc& tab);
bool focus_on_current_page(const OpenDoc& tab);

// The session of a tab (or of no tab): attached sessions first, then the
// greatest id.
std::optional<SessionId> live_session_of(const LiveState& live, std::optional<TabId> tab);
// The session to use for a tab: the one found, else the local record.
const LiveSession& live_session_or_local(const LiveState& live, std::optional<TabId> tab);
// The first session, by id, whose edit tab is the tab.
const LiveSession* first_editing_session(const LiveState& live, TabId tab);
LiveSession* first_editing_session(LiveState& live, TabId tab);
// The tab's history belongs to a live session not hosted here.
bool tab_is_live(const Engine& engine, TabId tab);

OpenDoc with_versions(OpenDoc tab, std::vector<FileVersion> versions);
OpenDoc with_blank_saved_document(OpenDoc tab);
Appearance set_dark_appearance(Engine& engine, bool dark);

// The reason shown while an earlier version is on screen.
inline constexpr std::string_view kVersionPreviewReason =
    "you're viewing an earlier version: restore it or go back to the current version to edit";

}  // namespace sketvane::engine
