#include "ui/file_actions.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

#include "base/utf8.hpp"
#include "engine/core/undo.hpp"
#include "engine/files/open_file.hpp"
#include "engine/files/save_file.hpp"
#include "ui/command_runner.hpp"
#include "ui/dialog_runner.hpp"
#include "ui/editor_app.hpp"
#include "ui/translate.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

// Open takes json on top of the ten extensions it shares with import; the two lists differ in
// order as well, since here the native format leads. The span getters below point into these
// arrays, which live as long as the program.
const std::array<std::string, 11> kOpen = {"sketvane", "fig", "json", "svg", "png", "jpg",
                                           "jpeg", "webp", "gif", "tif", "tiff"};
const std::array<std::string, 10> kImport = {"svg", "png", "jpg", "jpeg", "webp",
                                             "gif", "tif", "tiff", "sketvane", "fig"};
const std::array<std::string, 7> kPlaceImage = {"png", "jpg", "jpeg", "webp", "gif", "tif", "tiff"};
const std::array<std::string, 1> kSaveAs = {"sketvane"};

// The regular-file test matters because folders usually carry the execute bit too and would pass
// access() alone. stat() follows symbolic links, so a link to a program counts.
bool is_executable_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Paths from the host may hold bytes that are not UTF-8; commands take text.
std::string lossy_text(std::string_view bytes) {
  std::string out;
  // Only a first estimate: one bad byte can grow into the three bytes of U+FFFD.
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    const base::utf8::Decoded d = base::utf8::decode(bytes, pos);
    if (d.valid) {
      out.append(bytes.substr(pos, d.length));
    } else {
      out.append("\xEF\xBF\xBD");
    }
    // A step of at least one byte keeps the loop moving even when the decoder reports a length of
    // 0.
    pos += d.length == 0 ? 1 : d.length;
  }
  return out;
}

// Gives `then` the dialog's path; a cancel does nothing, and a dialog that
// cannot be shown or that failed says so in the notice.
DialogReply on_path(PathChosen then) {
  return [then = std::move(then)](EditorApp& app, DialogAnswer answer) {
    // The answer has two layers: the expected holds an error or a result, and the optional inside
    // it is empty after a cancel. Both must be tested before the path is read.
    if (!answer) {
      app.set_notice(std::string(tr(answer.error())));
      return;
    }
    if (!*answer) return;
    then(app, lossy_text(**answer));
  };
}

// The stand-in's answer, or kNoFileDialog without one.
DialogAnswer answer_at_once(const FileDialogs& dialogs, const DialogRequest& r) {
  // Also the result for a single slot left empty: with only open_file set, a save request fails
  // with this text.
  const DialogAnswer none = std::unexpected(std::string(kNoFileDialog));
  switch (r.kind) {
    case DialogRequest::Kind::OpenFile: return dialogs.open_file ? dialogs.open_file(r.title, r.extensions) : none;
    case DialogRequest::Kind::SaveFile:
      return dialogs.save_file ? dialogs.save_file(r.title, r.suggested_name, r.extensions) : none;
    case DialogRequest::Kind::PickFolder: return dialogs.pick_folder ? dialogs.pick_folder(r.title) : none;
  }
  return none;
}

json::Value path_args(const std::string& path) { return json::Value(json::Object{{"path", json::Value(path)}}); }

// A request of the kind, with the title and extensions given.
DialogRequest request_of(DialogRequest::Kind kind, std::string_view title, std::span<const std::string> extensions) {
  // Title and extensions are copied, so the request does not depend on the caller's views while a
  // dialog stays open.
  DialogRequest r;
  r.kind = kind;
  r.title = std::string(title);
  r.extensions.assign(extensions.begin(), extensions.end());
  return r;
}

// Makes the tab with the id the active one; false when it is gone.
bool switch_to_tab(EditorApp& app, engine::TabId id) {
  // Searched by id because a tab's index can shift while a dialog or question is open.
  for (std::size_t i = 0; i < app.engine.tabs.size(); ++i) {
    if (app.engine.tabs[i].id != id) continue;
    // The active tab needs no command, so this counts as success at once.
    if (i == app.engine.active) return true;
    return run_command(app, "doc.switch", json::Value(json::Object{{"index", json::Value(i)}})).has_value();
  }
  return false;
}

}  // namespace

bool program_on_path(std::string_view program, std::string_view path_value) {
  if (program.empty()) return false;
  // With a slash in the name the PATH value is not looked at.
  if (program.find('/') != std::string_view::npos) return is_executable_file(std::string(program));
  while (true) {
    // For "/nonexistent:/x" the colon is at 12, so the first entry is the 12 characters before it
    // and 13 are removed, leaving "/x". The last entry has no colon, and substr with npos takes
    // all that remains. An empty value therefore still gives one empty entry.
    const std::size_t colon = path_value.find(':');
    std::string_view dir = path_value.substr(0, colon);
    // An empty entry means the working folder.
    std::string candidate = dir.empty() ? std::string(program) : std::string(dir) + "/" + std::string(program);
    if (is_executable_file(candidate)) return true;
    if (colon == std::string_view::npos) return false;
    path_value.remove_prefix(colon + 1);
  }
}

FileDialogs desktop_file_dialogs(std::function<void()> wake, std::string program) {
  FileDialogs out;
  out.runner = std::make_shared<DialogRunner>(std::move(program), std::move(wake));
  return out;
}

std::span<const std::string> open_extensions() { return kOpen; }
std::span<const std::string> import_extensions() { return kImport; }
std::span<const std::string> place_image_extensions() { return kPlaceImage; }
std::span<const std::string> save_as_extensions() { return kSaveAs; }

void ask_dialog(EditorApp& app, DialogRequest request, DialogReply reply) {
  request.title = std::string(tr(request.title));
  const std::uint64_t window = app.current_window.value_or(0);
  if (app.window_system) request.parent_window = app.window_system->native_window(window).value_or(0);
  const FileDialogs& dialogs = app.host.dialogs;
  const bool stand_in = dialogs.open_file || dialogs.save_file || dialogs.pick_folder;
  if (stand_in || !dialogs.runner) {
    reply(app, answer_at_once(dialogs, request));
    return;
  }
  // The runner is shared: the reply may replace the host's dialogs.
  const std::shared_ptr<DialogRunner> runner = dialogs.runner;
  // show() is given the reply by move, so a copy is kept to report the reason when the dialog is
  // refused at once.
  DialogReply kept = reply;
  if (auto shown = runner->show(request, std::move(reply)); !shown) kept(app, std::unexpected(shown.error()));
}

void ask_open_path(EditorApp& app, std::string_view title, std::span<const std::string> extensions, PathChosen then) {
  ask_dialog(app, request_of(DialogRequest::Kind::OpenFile, title, extensions), on_path(std::move(then)));
}

void ask_save_path(EditorApp& app, std::string_view title, std::string_view proposed,
                   std::span<const std::string> extensions, PathChosen then) {
  DialogRequest request = request_of(DialogRequest::Kind::SaveFile, title, extensions);
  request.suggested_name = std::string(proposed);
  ask_dialog(app, std::move(request), on_path(std::move(then)));
}

void ask_folder(EditorApp& app, std::string_view title, PathChosen then) {
  ask_dialog(app, request_of(DialogRequest::Kind::PickFolder, title, {}), on_path(std::move(then)));
}

void open_file(EditorApp& app) {
  ask_open_path(app, "Open", kOpen, [](EditorApp& a, const std::string& path) {
    // Only a successful command leaves the home screen; after a failed open the user stays there.
    if (run_command(a, "file.open", path_args(path))) a.ui.home_forced = false;
  });
}

void import_file(EditorApp& app, bool place_image) {
  // Both variants run the same command; only the title and the extension list differ.
  auto import = [](EditorApp& a, const std::string& path) { (void)run_command(a, "file.import", path_args(path)); };
  if (place_image) {
    ask_open_path(app, "Place image", kPlaceImage, import);
  } else {
    ask_open_path(app, "Import", kImport, import);
  }
}

void save_as(EditorApp& app, std::function<void(EditorApp&)> then) {
  // A saved tab proposes its full path, an unsaved document called Plan gives "Plan.sketvane", and
  // no tab at all gives "Untitled.sketvane".
  const engine::OpenDoc* tab = app.engine.active_tab();
  // The dialog starts at the tab's own file, or at a new one named after
  // the document.
  const std::string proposed =
      tab && tab->path ? *tab->path : (tab ? tab->document->name : std::string("Untitled")) + ".sketvane";
  // The answer may come after the user moved to another tab: it saves the
  // tab the dialog was opened for.
  const std::optional<engine::TabId> tab_id = tab ? std::optional<engine::TabId>(tab->id) : std::nullopt;
  ask_save_path(app, "Save as", proposed, kSaveAs, [tab_id, then = std::move(then)](EditorApp& a, const std::string& path) {
    // When the tab was closed in the meantime nothing is saved and `then` does not run.
    if (tab_id && !switch_to_tab(a, *tab_id)) return;
    const std::optional<json::Value> saved = run_command(a, "file.saveAs", path_args(path));
    if (!saved) return;
    // The path reported by the command wins over the one asked for, so the name and the notice
    // follow the file it says it wrote.
    const json::Value* written = saved->find("path");
    const std::string file = written && written->is_string() ? std::string(written->as_string()) : path;
    follow_file_name(a, file);
    a.set_notice(tr_fill("Saved {name}", {{"name", path_file_name(file)}}));
    if (then) then(a);
  });
}

void follow_file_name(EditorApp& app, std::string_view path) {
  const std::optional<std::size_t> index = engine::file_tab_index(app.engine);
  // Only the active tab is renamed. On a branch tab the file belongs to another tab, so nothing
  // happens.
  if (!index || *index != app.engine.active || *index >= app.engine.tabs.size()) return;
  const std::string stem = engine::file_name_of(path);
  // Equal names end here, which spares the second save; "signin.sketvane" gives the stem "signin".
  if (app.engine.tabs[*index].document->name == stem) return;
  // The file then holds the name its tab shows. Saving is no edit: the
  // name comes with the file, in every state the history keeps, and no
  // undo takes it back. A live session hears of it as of any rename.
  if (engine::tab_is_live(app.engine, app.engine.tabs[*index].id)) {
    if (!run_command(app, "file.rename", json::Value(json::Object{{"name", json::Value(stem)}}))) return;
  } else {
    engine::rename_through_history(app.engine.tabs[*index], stem);
  }
  (void)run_command(app, "file.save", json::Value(json::Object{}));
}

void save_active_file(EditorApp& app, std::function<void(EditorApp&)> then) {
  // For a branch tab this is the tab of its main file, so the path, the disk check and the
  // question below concern that tab rather than the active one.
  const std::optional<std::size_t> index = engine::file_tab_index(app.engine);
  if (index && *index < app.engine.tabs.size() && app.engine.tabs[*index].path) {
    const engine::OpenDoc& tab = app.engine.tabs[*index];
    if (engine::changed_on_disk(tab, *tab.path)) {
      // The continuation moves into the question and runs only if a later answer leads to a save.
      app.changed_file_question = ChangedFileQuestion{tab.id, path_file_name(*tab.path), std::move(then)};
      return;
    }
    if (run_command(app, "file.save", json::Value(json::Object{}))) {
      app.set_notice(std::string(tr("Saved")));
      if (then) then(app);
    }
    // A failed save ends here as well; it does not fall through to the Save as dialog.
    return;
  }
  save_as(app, std::move(then));
}

void answer_changed_file(EditorApp& app, ChangedFileChoice choice) {
  if (!app.changed_file_question) return;
  // Taken out and cleared before anything else runs, so a new question raised by the save or by
  // `then` is not wiped afterwards.
  ChangedFileQuestion question = std::move(*app.changed_file_question);
  app.changed_file_question.reset();
  if (choice == ChangedFileChoice::Cancel || !switch_to_tab(app, question.tab)) return;
  if (choice == ChangedFileChoice::SaveAs) {
    save_as(app, std::move(question.then));
    return;
  }
  // Looked up after the switch, since the file tab depends on which tab is active.
  const std::optional<std::size_t> index = engine::file_tab_index(app.engine);
  if (!index || *index >= app.engine.tabs.size() || !app.engine.tabs[*index].path) return;
  // "file.saveAs" to the tab's own path is the save that overwrites what
  // the other program wrote.
  const std::string path = *app.engine.tabs[*index].path;
  if (!run_command(app, "file.saveAs", path_args(path))) return;
  app.set_notice(std::string(tr("Saved")));
  if (question.then) question.then(app);
}

void set_recents_sort(bool descending, std::uint8_t key, engine::Prefs& prefs) {
  static constexpr std::array<const char*, 3> kKeys = {"name", "created", "modified"};
  // The table's order must match the numbers in recents_sort_key, which reads these names back.
  // The clamp keeps the index inside the three entries.
  prefs.home_sort = kKeys[key > 2 ? 2 : key];
  prefs.home_order = descending ? "desc" : "asc";
}

std::optional<std::uint8_t> recents_sort_key(std::string_view text) {
  if (text == "name") return 0;
  if (text == "created") return 1;
  if (text == "modified") return 2;
  return std::nullopt;
}

std::string path_file_name(std::string_view path) {
  while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
  if (path == "/" || path == "." || path == "..") return {};
  // "/home/ann/designs/" has lost its last slash by now, so the slash found is at 9 and the name
  // is "designs". Without any slash the whole path is the name.
  const std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name == "." || name == "..") return {};
  return lossy_text(name);
}

std::string path_text(std::string_view path) { return lossy_text(path); }

}  // namespace sketvane::ui
