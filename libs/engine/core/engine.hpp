#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/value.hpp"
#include "engine/core/clipboard.hpp"
#include "engine/core/core_types.hpp"
#include "engine/core/library_cache.hpp"
#include "engine/core/live_state.hpp"
#include "engine/core/overlay_json.hpp"
#include "engine/core/prefs_defaults.hpp"
#include "engine/core/server_request.hpp"
#include "engine/core/services.hpp"
#include "engine/core/tab_state.hpp"
#include "engine/core/tool_settings.hpp"

namespace sketvane::platform {
class UrlProtocolRegistrar;
}

namespace sketvane::engine {

class CommandRegistry;
struct PointerState;
struct ShapeBuilderState;

// One open document.
// A long selection as the last pruning left it, with the snapshot and page
// it was checked against: a selection that begins with it on the same
// snapshot and page needs only the ids after it checked, so that the
// command that adds a layer to a selection of everything, and the
// dispatcher's pruning after a command that set the selection, do not look
// up every selected layer again.
struct PrunedSelection {
  DocHandle document;
  std::optional<NodeId> page;
  std::vector<NodeId> ids;
};

struct OpenDoc {
  TabId id = 0;
  DocHandle document;
  DocHandle saved;
  std::optional<std::string> path;
  std::vector<NodeId> selection;
  std::optional<NodeId> page;
  std::uint64_t change_counter = 1;
  // Newest last.
  UndoList undo;
  UndoList redo;
  std::size_t undo_limit = 1000;
  std::optional<Gesture> gesture;
  TabFileRecords file;
  TabPreviews preview;
  TabEditState edit;
  ViewState view;
  // Kept only for a selection long enough that looking it up costs more
  // than comparing it (see prune_selection); empty otherwise.
  std::optional<PrunedSelection> pruned;

  OpenDoc() = default;
  // Out of line: copying, moving or destroying a tab walks its documents,
  // history, file records and edit state, which is costly to compile into
  // every file that holds one.
  OpenDoc(const OpenDoc&);
  OpenDoc(OpenDoc&&) noexcept;
  OpenDoc& operator=(const OpenDoc&);
  OpenDoc& operator=(OpenDoc&&) noexcept;
  ~OpenDoc();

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

enum class Appearance : std::uint8_t { Unknown, Light, Dark };

// The plugin command that "plugins.runLast" repeats: the command that ran
// and the params it was given once checked.
struct PluginLastRun {
  std::string plugin;
  std::string command;
  json::Value params;
};

// An open plugin panel (engine/plugins/plugin_host.hpp).
struct PluginPanel;

// The last plugin directory listed: its address without the query, and its
// entries in the server's order.
struct DirectoryListing {
  std::string server;
  std::vector<collab::PluginEntry> entries;
};

// What the last refresh of the online files found wrong with a server:
// it could not be reached or answered unexpectedly (with why), or it is
// older than the refresh request.
struct ServerProblem {
  enum class Kind : std::uint8_t { Offline, Unsupported };
  Kind kind = Kind::Offline;
  std::string reason;
  friend bool operator==(const ServerProblem&, const ServerProblem&) = default;
};

// A recovery copy of an online file, held until the session that joins the
// file again has its copy from the server (or has ended): the tab read from
// the copy, that session, and where the copy stood in the server's session.
struct PendingRecovery {
  OpenDoc tab;
  SessionId live = 0;
  std::uint64_t session = 0;
  std::uint64_t seq = 0;
  std::uint32_t client = 0;
};

class Engine {
 public:
  // An engine without tabs. Its services are fixed for its whole life.
  explicit Engine(EngineServices services = {});
  // An engine with the document as its only, active tab.
  static Engine from_document(doc::Document document, EngineServices services = {});

  // Out of line, as the tab's are: moving or destroying an engine walks
  // every member, tabs, live state and library cache included.
  Engine(Engine&&) noexcept;
  Engine& operator=(Engine&&) noexcept;
  ~Engine();

  std::vector<OpenDoc> tabs;
  std::size_t active = 0;
  Prefs prefs = Prefs::defaults();
  LiveState live;
  std::vector<UiRequest> ui_requests;
  // The message the editor shows the user; a new one replaces the old.
  std::optional<std::string> notice;
  std::vector<std::pair<std::string, json::Value>> command_log;
  std::optional<std::pair<std::string, json::Value>> last_command;
  // How many command batches are running, one inside the other. Steps
  // that rewrite history or close tabs are refused while it is not 0, since
  // a batch rolls back to the state it noted when it began.
  std::uint32_t batch_depth = 0;
  Appearance dark_appearance = Appearance::Unknown;
  Tool tool = Tool::Move;
  ToolSettings tool_settings;
  // What the canvas draws for the current tool and its cursor; emptied
  // whenever the tool changes.
  ToolOverlay overlay;
  // The pointer drag in progress and the last pointer move, kept by the
  // canvas tools (`pointer_state`); none until the pointer is first used.
  std::shared_ptr<PointerState> pointer;
  Clipboard clipboard;
  // The shape builder's last computed regions, reused while the tab, its
  // document value and the requested ids stay the same; none at start.
  std::shared_ptr<const ShapeBuilderState> shape_builder_cache;
  // What a shape builder click does: true removes regions, false merges them.
  bool shape_builder_mode = false;
  // The table commands are looked up in; null means the process-wide one.
  const CommandRegistry* commands = nullptr;
  // Commands whose team-server request is in flight, in the order queued.
  std::vector<WaitingCommand> waiting_commands;
  // The last job id given out; the first is 1.
  std::uint64_t job_counter = 0;
  // Present only while a waiting command runs.
  std::optional<RequestContext> request_context;
  LibraryCache library_cache;
  // Where plugins installed from a team server's directory are kept: the
  // editor's "Plugins" folder beside its preferences; none in programs
  // that keep no such folder. A path in the file system's own encoding.
  std::optional<std::string> plugins_folder;
  // The modules of plugins installed without files on disk, by plugin id;
  // memory only, so such a plugin needs importing again after a restart.
  std::map<std::string, std::shared_ptr<const std::vector<std::uint8_t>>> plugin_modules;
  std::optional<PluginLastRun> last_plugin_run;
  // Open plugin panels in opening order, at most one per plugin; each keeps
  // the plugin instance that showed it.
  std::vector<std::shared_ptr<PluginPanel>> plugin_panels;
  // The plugin directory listed last; none until a listing succeeds.
  std::optional<DirectoryListing> directory_listing;
  // Registers the invite-link scheme with the desktop; none until the
  // application shell hands one over.
  std::shared_ptr<platform::UrlProtocolRegistrar> url_protocol;
  // The problems the last refresh of the online files found, by the server
  // as its first online file spells it; memory only.
  std::map<std::string, ServerProblem> online_problems;
  std::vector<PendingRecovery> pending_recoveries;
  // Set when the preferences changed in a way that must be saved; the
  // editor saves them in its next frame and clears it.
  bool prefs_changed = false;

  const EngineServices& services() const { return services_; }

  OpenDoc* active_tab() { return active < tabs.size() ? &tabs[active] : nullptr; }
  const OpenDoc* active_tab() const { return active < tabs.size() ? &tabs[active] : nullptr; }
  OpenDoc* tab_by_id(TabId id);
  const OpenDoc* tab_by_id(TabId id) const;

 private:
  EngineServices services_;
};

// Builds a tab for the document; the caller appends it and makes it active.
OpenDoc open_document(doc::Document document, std::optional<std::string> path = std::nullopt);
// Whether a tab appended to the list becomes the active one.
enum class TabFocus { Activate, Behind };
// Appends the tab, active unless asked to stay behind; returns its index.
std::size_t add_tab(Engine& engine, OpenDoc tab, TabFocus focus = TabFocus::Activate);

[[nodiscard]] std::expected<OpenDoc*, CommandError> active_tab_mut(Engine& engine);
[[nodiscard]] std::expected<doc::Document*, CommandError> active_doc_mut(Engine& engine);
std::vector<NodeId> current_selection(const Engine& engine);
void set_selection(Engine& engine, std::vector<NodeId> ids);
void prune_selection(OpenDoc& tab);
void request_ui(Engine& engine, std::string_view name, json::Value arguments);

void enter_version_preview(OpenDoc& tab, std::string id, std::string name, std::int64_t time, DocHandle version);
bool exit_version_preview(OpenDoc& tab);
void fit_page_in_view(OpenDoc& tab);
std::optional<std::pair<NodeId, std::uint32_t>> selected_guide(const OpenDoc& tab);
bool focus_on_current_page(const OpenDoc& tab);

// The tab's history belongs to a live session not hosted here.
bool tab_is_live(const Engine& engine, TabId tab);

OpenDoc with_versions(OpenDoc tab, std::vector<FileVersion> versions);
// The tab with a fresh empty document of the same name as its saved one, so
// that it counts as unsaved until it is saved (a recovered copy).
OpenDoc with_blank_saved_document(OpenDoc tab);
Appearance set_dark_appearance(Engine& engine, bool dark);

// The reason shown while an earlier version is on screen.
inline constexpr std::string_view kVersionPreviewReason =
    "you're viewing an earlier version: restore it or go back to the current version to edit";

}  // namespace sketvane::engine
