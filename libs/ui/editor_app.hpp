#pragma once

// The editor application: the engine with its documents, the state of the
// window being drawn, and the per-frame loop. It lives in the UI thread's
// application slot; the window shell's hooks borrow it from there, one
// borrower at a time.

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <map>
#include <set>
#include <source_location>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "doc/paint/color.hpp"
#include "doc/values/component_records.hpp"
#include "engine/core/engine.hpp"
#include "ui/a11y/focus_regions.hpp"
#include "ui/canvas/canvas_a11y.hpp"
#include "ui/canvas/canvas_picture.hpp"
#include "ui/canvas/canvas_state.hpp"
#include "ui/colorpicker/color_target.hpp"
#include "ui/command_runner.hpp"
#include "ui/branch_ui/branch_review_state.hpp"
#include "ui/comments/comments_state.hpp"
#include "ui/present/present_state.hpp"
#include "ui/control/control_methods.hpp"
#include "ui/dev_mode/dev_mode_state.hpp"
#include "ui/dialogs/dialog_state.hpp"
#include "ui/file_actions.hpp"
#include "ui/font_discovery.hpp"
#include "ui/layers/layers_state.hpp"
#include "ui/live/live_overlay_state.hpp"
#include "ui/live/share_state.hpp"
#include "ui/menus/clipboard.hpp"
#include "ui/menus/menu_bar.hpp"
#include "ui/menus/menu_host.hpp"
#include "ui/notices.hpp"
#include "ui/online/publish_state.hpp"
#include "ui/overlays/annotation_cards.hpp"
#include "ui/overlays/canvas_painter.hpp"
#include "ui/overlays/layer_outlines.hpp"
#include "ui/plugins_ui/plugin_form_state.hpp"
#include "ui/render_worker.hpp"
#include "ui/shortcuts/handle_shortcuts.hpp"
#include "ui/shortcuts/shortcuts_window.hpp"
#include "ui/style_picker/style_picker_state.hpp"
#include "ui/ui_inspect.hpp"
#include "ui/ui_requests.hpp"
#include "ui/variables_panel/variables_window_state.hpp"
#include "ui/versions/version_panel_state.hpp"
#include "ui/widgets/layer_rows.hpp"
#include "ui/window_model.hpp"
#include "ui/windows/window_system.hpp"

namespace sketvane::ui {

class PresentPictures;
class RecentsState;

// What the application shell above gives the editor.
struct HostHooks {
  std::function<void(const engine::Prefs&)> save_prefs;
  // Brings the recovery copies of changed tabs up to date at once.
  std::function<void(engine::Engine&)> write_recovery;
  std::function<bool()> system_reduce_motion;
  // The system's preferred interface languages joined by ",", as read at
  // start; none when the system names none.
  std::function<std::optional<std::string>()> system_languages;
  // The desktop's file dialogs; left empty, the editor uses the dialog
  // program on PATH, which fails with a clear text when it is missing.
  FileDialogs dialogs = {};
  // Opens a web address in the browser; failures are the host's.
  std::function<void(std::string_view url)> open_url = {};
  // The game-controller buttons held now, one bit each (A = bit 0 … Home =
  // bit 16); 0 without controllers.
  std::function<std::uint32_t()> gamepad_buttons = {};
  // Asks the window for a frame soon; safe from any thread (the render
  // worker calls it when a picture is ready).
  std::function<void()> wake = {};
  // Shows a file in the desktop's file manager; failures are the host's.
  std::function<void(std::string_view path)> show_in_folder = {};
};

// Asks the window for another frame after a delay in seconds, and notes
// where it was asked from, so that control clients can see what keeps an
// idle editor drawing.
class RepaintRequest {
 public:
  RepaintRequest() = default;
  template <class F>
    requires(std::is_invocable_v<F&, double> && !std::is_same_v<std::remove_cvref_t<F>, RepaintRequest>)
  RepaintRequest(F f) : fn_(std::move(f)) {}
  explicit operator bool() const { return static_cast<bool>(fn_); }
  void operator()(double seconds, std::source_location at = std::source_location::current()) const;

 private:
  std::function<void(double)> fn_;
};

// The causes noted on this thread since they were last taken, in order.
std::vector<RepaintCause> take_repaint_causes();

// What the window shell does for the frame being drawn.
struct FrameContext {
  double time = 0.0;  // the input clock, seconds
  bool system_dark = false;
  bool alt_held = false;
  bool maximized = false;
  bool close_requested = false;  // the system asked to close the window
  Rect window_rect;              // screen points
  RepaintRequest request_repaint;
  std::function<void()> close_window;
  std::function<void()> minimize;
  std::function<void()> toggle_maximize;
  std::function<void(std::string_view title)> set_title;
};

// The presentation options: scale 0 fit, 1 fitWidth, 2 fill, 3 actual.
struct PresentOptions {
  bool device_frame = true;
  bool comments = false;
  bool hotspot_hints = true;
  bool inspect = false;
  std::uint8_t scale = 0;
  friend bool operator==(const PresentOptions&, const PresentOptions&) = default;
};

// The prototype preview pane: its player, the first selected layer and its
// ancestors up to the page when it opened, and the tab whose document it
// follows.
struct PreviewPane {
  PresentState player = present_new(0);
  std::optional<std::vector<doc::NodeId>> selection_path;
  std::uint64_t tab = 0;
  // The stage as the last frame drew it, where the player takes the keys.
  std::optional<Rect> stage;
};

// A pending keyboard-focus request: a move by `count` regions, or a jump to
// region `region` (0 toolbar, 1 layers, 2 canvas, 3 properties).
struct PendingFocus {
  enum class Kind : std::uint8_t { Move, Jump };
  Kind kind = Kind::Move;
  std::int32_t count = 0;
  std::uint8_t region = 0;
};

// A box on the page: minimum and maximum corners.
struct PageBox {
  double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
};


// The online file whose removal awaits its confirmation.
struct OnlineRemoveConfirm {
  std::string server, file, name;
};
// The online file being renamed and the name typed so far.
struct OnlineRename {
  std::string server, file, text;
  bool focus_pending = false;
};

struct UiState {
  // 0 the system's title bar, 1 the window draws its own buttons and
  // resize edges, 2 the system's buttons over the bar's left end.
  int title_bar_mode = 0;
  // The left panel's view: 0 pages and layers, 1 assets (`left_shows_assets`).
  int left_tab = 0;
  int right_tab = 0;
  bool left_collapsed = false;  // `left_panel_collapsed`
  bool dark = false;
  bool icon_gallery_open = false;
  bool main_menu_open = false;
  bool preferences_open = false;
  bool home_forced = false;
  std::uint8_t home_section = 0;  // 0 recents, 1 online, 2 templates
  // The live session a join from the home screen waits for.
  std::optional<std::uint64_t> pending_join;
  // The Templates page's search and kind filter (a template kind by number).
  std::string template_query;
  std::optional<std::uint8_t> template_kind_filter;
  std::optional<OnlineRemoveConfirm> online_remove_confirm;
  std::optional<OnlineRename> online_rename;
  // The frame in which the Online page was last drawn.
  std::optional<std::uint64_t> online_files_refreshed_frame;
  bool assets_libraries_open = false;
  // Set by "panel.libraries" {"publish": true}: the Libraries view's next
  // frame starts at its publish form, whatever it was scrolled to.
  bool assets_publish_form_first = false;
  // The dialog host's dialogs (see dialogs/dialog_host.hpp): each is open
  // while its field says so; a new window starts with all of them closed.
  bool about_open = false;
  AboutTab about_tab = AboutTab::About;
  std::optional<FindReplaceState> find_replace;
  std::optional<RenameLayersState> rename_layers;
  bool export_open = false;
  // The Export dialog's PDF print options, kept from one opening to the next.
  doc::PrintSettings export_print;
  // The profile chosen in the colour profile dialog; none while it is closed.
  std::optional<doc::ColorProfile> colour_profile_choice;
  bool plugins_open = false;
  // The plugins window's view: "Browse" (a team server's directory) when
  // true, the installed plugins otherwise; kept while the window is closed.
  bool plugins_browse_tab = false;
  // The directory address as last committed in its field, and the search.
  std::optional<std::string> directory_server_draft;
  std::string directory_query;
  // The directory plugin whose install confirmation is open.
  std::optional<std::string> pending_install_id;
  // The open parameters form of a plugin command; none while it is closed.
  std::optional<PluginFormState> plugin_form;
  bool shortcuts_open = false;
  // The "Local variables" window; absent while it is closed.
  std::optional<VariablesWindowState> variables_window;
  // What the colour picker edits; none while it is closed. The canvas shows
  // the handles of a gradient or cropped image it names.
  std::optional<ColorTarget> color_target;
  // The actions palette's query text; none while it is closed.
  std::optional<std::string> palette;
  bool context_menu_key_request = false;
  bool text_preview_requested = false;
  PresentOptions present_options;
  std::optional<PresentState> presenting;
  std::optional<PreviewPane> preview;
  // The compare changes window; none while it is closed.
  std::optional<dev_mode::CompareState> dev_compare;
  // The open style picker; at most one per window.
  std::optional<StylePickerState> style_picker;
  bool style_picker_grid = false;
  // The folder keys of the style picker's collapsed folders.
  std::set<std::string, std::less<>> collapsed_style_folders;
  // The Export section shows its preview images; the same for every
  // selection, false when the window starts.
  bool export_preview = false;
  // The Inspect tab's annotation filter and ready-for-dev list.
  dev_mode::DevModeWindowState dev_mode;
  CommentsPanel comments;
  std::optional<PendingFocus> focus_request;
  ExpandedLayers expanded_layers;
  // The layers panel and the pages list of the left panel.
  bool layer_search_open = false;
  std::string layer_search;
  // The active document's selection as the layers panel last saw it.
  std::vector<doc::NodeId> selection_seen;
  // The anchor of range selection with Shift, by pointer or keyboard.
  std::optional<doc::NodeId> layer_anchor;
  LayerRename renaming_layer;
  // A layer row was clicked: arrow keys go to the layer list.
  bool layers_have_focus = false;
  std::optional<PageRename> renaming_page;
  bool pages_expanded = true;
  // The layer the canvas draws as hovered; the layers list writes it.
  std::optional<doc::NodeId> hovered_layer;
  std::optional<PageBox> select_box;
  // The tool group whose flyout is open.
  std::optional<std::string> open_flyout;
  ShortcutState shortcuts;
  ShortcutsWindowState shortcuts_window;
  std::optional<ContextMenuAt> context_menu;
  FocusNavState focus;
  VersionHistoryPanel version_history;
  AnnotationCardsState annotation_cards;

  UiState() = default;
  // Out of line: copying, moving or destroying the window's interface state
  // walks every dialog, picker and panel record it holds, which is costly
  // to compile into each file that holds an application.
  UiState(const UiState&);
  UiState(UiState&&) noexcept;
  UiState& operator=(const UiState&);
  UiState& operator=(UiState&&) noexcept;
  ~UiState();
};

inline constexpr Rect kEmptyRect{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};

// Everything one window keeps for itself. The window being drawn has its
// state in the application's fields of the same names; the others keep
// theirs in their records (`swap_window_state`).
class EditorApp;

// A save that waits for the user: another program changed the file.
struct ChangedFileQuestion {
  engine::TabId tab{};
  // The file's name as the question shows it.
  std::string name;
  // What the save was to do once done (close a window, say).
  std::function<void(EditorApp&)> then;
};

struct WindowState {
  UiState ui;
  // The notice at the bottom of the window, the last failed command's
  // text, and the text previews.
  std::optional<Notice> notice;
  std::optional<std::string> last_error;
  std::optional<AppliedPreview> last_preview;
  std::optional<TextEditView> text_edit_view;
  // The canvas rectangle of the last frame; empty until it is laid out.
  Rect canvas_rect = kEmptyRect;
  // What the canvas reports of its last picture and cursor.
  std::optional<double> render_ms;
  base::json::Value render_work;
  std::optional<std::string> canvas_cursor;
  // The distances from a ruler guide dragged with Alt held to the edges
  // beside it, on the page; replaced on every frame of the drag.
  std::vector<engine::MeasureLine> guide_distances;
  // The window's canvas, its picture's thread and texture (of this
  // window's graphics context), and where the last frame drew frame names.
  CanvasState canvas;
  CanvasA11yRecord canvas_a11y;
  std::optional<RenderWorkerHandle> render_worker;
  std::unique_ptr<CanvasTextures> canvas_textures;
  // The layer outlines the canvas traced in its last two frames.
  OutlineCache outline_cache;
  // The player's pictures and their worker, made when a player first shows.
  std::shared_ptr<PresentPictures> present_pictures;
  std::vector<FrameTitleHit> frame_titles;
  // The side-panel widths as this window draws them.
  std::array<float, 2> panel_widths{240.0f, 240.0f};
  // The window shows the "Unsaved changes" dialog.
  bool unsaved_dialog_open = false;
  // The question a save asks when another program changed the tab's file
  // since the tab read or wrote it; none while no such save waits.
  std::optional<ChangedFileQuestion> changed_file_question;

  WindowState() = default;
  // Out of line, as the interface state's are.
  WindowState(WindowState&&) noexcept;
  WindowState& operator=(WindowState&&) noexcept;
  ~WindowState();
};

// What other parts of the window report for control clients; a source left
// empty leaves its key out of the UI state.
struct InspectSources {
  // {"region": name, "keyboard": flag} of the keyboard controller.
  std::function<base::json::Value(const EditorApp&)> focus;
  std::function<base::json::Value(const EditorApp&)> tool;
  std::function<base::json::Value(const EditorApp&)> home_recents;
  std::function<base::json::Value(const EditorApp&)> online;
  std::function<base::json::Value(const EditorApp&)> live;
  std::function<base::json::Value(const PresentState&)> player;
};

inline constexpr double kAutosaveSeconds = 1800.0;

// The state of the window being drawn is the application's own base: its
// members are the application's fields of the same names.
class EditorApp : public WindowState {
 public:
  EditorApp(engine::Engine engine, HostHooks host);
  // Out of line: destroying the application walks the engine, every window
  // and service it holds.
  ~EditorApp();

  // One frame of the main window, inside the shell's panic guard. Draws
  // with the toolkit's current context.
  void update(FrameContext& frame);
  // The notice at the bottom of the window; a new one replaces the old.
  void set_notice(std::string text);
  // The same for a borrowed text.
  void set_toast(std::string_view text) { set_notice(std::string(text)); }
  // Puts the text on the system clipboard and shows `copied` (translated);
  // when there is no clipboard or it did not take the text, shows so
  // instead and keeps it as the last failure, as a failed command's text
  // is. True when the text was copied.
  bool copy_text(std::string_view text, std::string_view copied);
  // Runs a command for the interface (see `ui::run_command`): the result, or
  // none when it failed and the failure became the notice.
  std::optional<base::json::Value> run_command(std::string_view id, const base::json::Value& args);
  // The title of the main window for the tab it shows.
  std::string main_window_title() const;
  // The names of the unsaved documents of the main window, in tab order.
  std::vector<std::string> unsaved_names() const;
  // Finished background commands, in order: the engine's pending notice,
  // then for each its UI requests and the continuation waiting for its id,
  // or its error.
  void apply_background_results(FrameContext& frame);
  // The system asked to close the main window.
  void on_window_close_request(FrameContext& frame);
  // Acts on the windows whose closing was decided.
  void process_window_closes(FrameContext& frame);
  // The editor frame of the window being drawn (its state swapped in).
  void window_frame(FrameContext& frame) {
    prepare_window_frame(true);
    editor_frame(frame);
  }
  // Before each window's frame: the interface language from the
  // preference, and the fonts it and the texts in use need (none of the
  // fallbacks before the first frame was drawn).
  void prepare_window_frame(bool window_was_ready);
  // Chooses the interface language from the language preference and the
  // system's languages when the preference differs from the one last
  // applied. The start-up calls it before it words its notices.
  void apply_language_pref();
  // Writes the preferences when they differ from those last written (a
  // dragged panel edge's widths once the drag has ended).
  void save_changed_prefs();

  engine::Engine engine;
  // Asks the window being drawn for a frame after a delay in seconds; set
  // at the start of each editor frame, for panels that catch up later.
  RepaintRequest frame_repaint;
  HostHooks host;
  std::vector<PendingContinuation> continuations;
  // Requests for the window shell ("window.new", "window.focus",
  // "window.fullscreen"), in the order queued.
  std::vector<engine::UiRequest> window_requests;
  UiRequestHooks request_hooks;
  // What other parts report for "ui.inspect", and what the control methods
  // use of the rest of the editor: installed by the program at start-up.
  InspectSources inspect_sources;
  control::ControlServices control_services;
  // The control requests held until the window they name draws a frame,
  // with the synthetic input and pictures under way, for every window.
  control::ControlState control_state;
  // The system clipboard and what the last copy put on it.
  std::unique_ptr<SystemClipboard> clipboard;
  std::optional<std::string> copied_text;
  // The Inspect tab's code of the last layer and language it showed.
  dev_mode::CodeTextCache code_text_cache;
  std::vector<ExtraWindow> extra_windows;
  std::vector<std::optional<std::uint64_t>> close_queue;
  std::optional<std::uint64_t> current_window;
  std::optional<std::uint64_t> focused_window;
  std::uint64_t next_window_id = 0;
  // The tab the main window shows when it is drawn next, kept while an
  // extra window is drawn.
  std::optional<std::uint64_t> main_active_tab;
  // The operating-system windows; none: every file opens as a tab of the
  // one window.
  std::shared_ptr<WindowSystem> window_system;
  // States of closed windows, released with their windows.
  std::vector<RetiredWindowState> retired_windows;
  bool quit_confirmed = false;
  bool window_ready = false;
  // The language preference the interface language was last chosen from.
  std::optional<std::string> applied_language;
  // The "Review and merge" window, one for every window; absent while it
  // is closed.
  std::optional<BranchReviewState> branch_review;
  // The solid colours the colour picker applied last, most recent first.
  std::vector<doc::Color> recent_colors;
  // The fallback fonts installed for the windows' shared font atlas.
  WindowFonts fonts;
  // The document snapshot the fonts were last told about, and how many
  // snapshots that makes: a new selection is no new text, so it does not
  // send the fonts through every layer's name and characters again.
  std::optional<engine::DocHandle> fonts_document;
  std::uint64_t fonts_documents_seen = 0;
  // The side panels' widths changed by a drag; saved once it ends.
  bool panel_widths_dirty = false;
  // The preferences as the program read or last wrote them.
  engine::Prefs written_prefs;
  double next_autosave = 0.0;
  double frame_ms = 0.0;
  std::uint64_t frames_drawn = 0;
  // What the home screen knows of the recent files, and their reader.
  std::unique_ptr<RecentsState> recents;
  // The "Join live session" dialog, and the text of the inline join-code
  // rows (one text for every row).
  JoinDialogState join_dialog;
  std::string join_field;
  // The share popover's choices and forms, kept while the popup is closed.
  SharePopover share_popover;
  // The "Publish to server" dialog, and the request to focus its address
  // field on the first frame it draws.
  std::optional<PublishDialog> publish_dialog;
  bool publish_focus = false;
  // The trimmed address of the last successful publish, where the next
  // dialog starts; not saved.
  std::string last_publish_server;
  // The latest server-information answer, whoever asked for it.
  std::optional<ServerInfoAnswer> server_info_cache;
  // The session whose "File published" window shows.
  std::optional<std::uint64_t> owner_dialog;
  // The start-sharing section's Port field: empty or a port number in
  // plain decimal.
  std::string port_text;
  // The other people's pointers and chats as the canvas last drew them,
  // and the user's own cursor chat box.
  LiveOverlayState live_overlay;
  // How often each place in the code asked for a repaint, counted at the
  // start of the main window's frames since the statistics were reset.
  std::map<RepaintCause, std::uint64_t> repaint_causes;

 private:
  void editor_frame(FrameContext& frame);
  void repaint_main_window(FrameContext& frame);
  // The central area: picture, overlays, handles and pointer input.
  void canvas_area(FrameContext& frame, const Rect& rect, const UiTokens& tokens);
};

// ---- the UI thread's application slot

// Places the application in the slot, dropping any previous one.
void install_app(std::unique_ptr<EditorApp> app);
// Empties the slot (at the end of the UI thread).
void uninstall_app();

// An exclusive borrow of the slot; none when it is empty or borrowed.
class AppBorrow {
 public:
  static std::optional<AppBorrow> take();
  AppBorrow(AppBorrow&& o) noexcept : app_(o.app_) { o.app_ = nullptr; }
  AppBorrow& operator=(AppBorrow&&) = delete;
  ~AppBorrow();
  EditorApp& app() const { return *app_; }

 private:
  explicit AppBorrow(EditorApp* app) : app_(app) {}
  EditorApp* app_;
};

// The text of a caught panic: the exception's text, else "panic".
std::string panic_message(std::exception_ptr panic);

// Runs `body`; a panic is logged ("UI panic: " and its text, target
// sketvane_ui::windows), becomes the notice "Internal error (please
// report): " and its text, asks for a repaint and writes the recovery
// copies at once. The frame then ends normally. True when nothing panicked.
bool run_guarded(EditorApp& app, FrameContext& frame, const std::function<void()>& body);

}  // namespace sketvane::ui
