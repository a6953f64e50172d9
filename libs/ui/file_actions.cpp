#include "ui/file_actions.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

#include "base/utf8.hpp"
#include "engine/files/open_file.hpp"
#include "engine/files/save_file.hpp"
#include "platform/file_dialogs.hpp"
#include "ui/command_runner.hpp"
#include "ui/editor_app.hpp"
#include "ui/translate.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

const std::array<std::string, 11> kOpen = {"sketvane", "fig", "json", "svg", "png", "jpg",
                                           "jpeg", "webp", "gif", "tif", "tiff"};
const std::array<std::string, 10> kImport = {"svg", "png", "jpg", "jpeg", "webp",
                                             "gif", "tif", "tiff", "sketvane", "fig"};
const std::array<std::string, 7> kPlaceImage = {"png", "jpg", "jpeg", "webp", "gif", "tif", "tiff"};
const std::array<std::string, 1> kSaveAs = {"sketvane"};

bool is_executable_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Paths from the host may hold bytes that are not UTF-8; commands take text.
std::string lossy_text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    const base::utf8::Decoded d = base::utf8::decode(bytes, pos);
    if (d.valid) {
      out.append(bytes.substr(pos, d.length));
    } else {
      out.append("\xEF\xBF\xBD");
    }
    pos += d.length == 0 ? 1 : d.length;
  }
  return out;
}

// The dialog's path, or none after a cancel; a dialog that cannot be shown
// says so in the notice.
std::optional<std::string> chosen_path(EditorApp& app, const DialogAnswer& answer) {
  if (!answer) {
    app.set_notice(std::string(tr(answer.error())));
    return std::nullopt;
  }
  if (!*answer) return std::nullopt;
  return lossy_text(**answer);
}


json::Value path_args(const std::string& path) { return json::Value(json::Object{{"path", json::Value(path)}}); }

}  // namespace

bool program_on_path(std::string_view program, std::string_view path_value) {
  if (program.empty()) return false;
  if (program.find('/') != std::string_view::npos) return is_executable_file(std::string(program));
  while (true) {
    const std::size_t colon = path_value.find(':');
    std::string_view dir = path_value.substr(0, colon);
    // An empty entry means the working folder.
    std::string candidate = dir.empty() ? std::string(program) : std::string(dir) + "/" + std::string(program);
    if (is_executable_file(candidate)) return true;
    if (colon == std::string_view::npos) return false;
    path_value.remove_prefix(colon + 1);
  }
}

FileDialogs desktop_file_dialogs(std::string program) {
  auto available = [program] {
    const char* path = std::getenv("PATH");
    return program_on_path(program, path ? path : "");
  };
  platform::FileDialogs dialogs{.program = program};
  FileDialogs out;
  out.open_file = [available, dialogs](std::string_view title, std::span<const std::string> exts) -> DialogAnswer {
    if (!available()) return std::unexpected(std::string(kNoFileDialog));
    return dialogs.open_file(title, exts);
  };
  out.save_file = [available, dialogs](std::string_view title, std::string_view name,
                                       std::span<const std::string> exts) -> DialogAnswer {
    if (!available()) return std::unexpected(std::string(kNoFileDialog));
    return dialogs.save_file(title, name, exts);
  };
  out.pick_folder = [available, dialogs](std::string_view title) -> DialogAnswer {
    if (!available()) return std::unexpected(std::string(kNoFileDialog));
    return dialogs.pick_folder(title);
  };
  return out;
}

std::span<const std::string> open_extensions() { return kOpen; }
std::span<const std::string> import_extensions() { return kImport; }
std::span<const std::string> place_image_extensions() { return kPlaceImage; }
std::span<const std::string> save_as_extensions() { return kSaveAs; }

std::optional<std::string> ask_open_path(EditorApp& app, std::string_view title,
                                         std::span<const std::string> extensions) {
  if (!app.host.dialogs.open_file) return chosen_path(app, std::unexpected(std::string(kNoFileDialog)));
  return chosen_path(app, app.host.dialogs.open_file(tr(title), extensions));
}

std::optional<std::string> ask_save_path(EditorApp& app, std::string_view title, std::string_view proposed,
                                         std::span<const std::string> extensions) {
  if (!app.host.dialogs.save_file) return chosen_path(app, std::unexpected(std::string(kNoFileDialog)));
  return chosen_path(app, app.host.dialogs.save_file(tr(title), proposed, extensions));
}

std::optional<std::string> ask_folder(EditorApp& app, std::string_view title) {
  if (!app.host.dialogs.pick_folder) return chosen_path(app, std::unexpected(std::string(kNoFileDialog)));
  return chosen_path(app, app.host.dialogs.pick_folder(tr(title)));
}

void open_file(EditorApp& app) {
  auto path = ask_open_path(app, "Open", kOpen);
  if (!path) return;
  if (run_command(app, "file.open", path_args(*path))) app.ui.home_forced = false;
}

void import_file(EditorApp& app, bool place_image) {
  auto path = place_image ? ask_open_path(app, "Place image", kPlaceImage) : ask_open_path(app, "Import", kImport);
  if (!path) return;
  (void)run_command(app, "file.import", path_args(*path));
}

void save_as(EditorApp& app) {
  const engine::OpenDoc* tab = app.engine.active_tab();
  // The dialog starts at the tab's own file, or at a new one named after
  // the document.
  const std::string proposed =
      tab && tab->path ? *tab->path : (tab ? tab->document->name : std::string("Untitled")) + ".sketvane";
  DialogAnswer answer = app.host.dialogs.save_file ? app.host.dialogs.save_file(tr("Save as"), proposed, kSaveAs)
                                                   : DialogAnswer(std::unexpected(std::string(kNoFileDialog)));
  auto path = chosen_path(app, answer);
  if (!path) return;
  const std::optional<json::Value> saved = run_command(app, "file.saveAs", path_args(*path));
  if (!saved) return;
  const json::Value* written = saved->find("path");
  const std::string file = written && written->is_string() ? std::string(written->as_string()) : *path;
  follow_file_name(app, file);
  app.set_notice(tr_fill("Saved {name}", {{"name", path_file_name(file)}}));
}

void follow_file_name(EditorApp& app, std::string_view path) {
  const std::optional<std::size_t> index = engine::file_tab_index(app.engine);
  if (!index || *index != app.engine.active || *index >= app.engine.tabs.size()) return;
  const std::string stem = engine::file_name_of(path);
  if (app.engine.tabs[*index].document->name == stem) return;
  // The file then holds the name its tab shows.
  if (!run_command(app, "file.rename", json::Value(json::Object{{"name", json::Value(stem)}}))) return;
  (void)run_command(app, "file.save", json::Value(json::Object{}));
}

void save_active_file(EditorApp& app) {
  const std::optional<std::size_t> index = engine::file_tab_index(app.engine);
  if (index && *index < app.engine.tabs.size() && app.engine.tabs[*index].path) {
    if (run_command(app, "file.save", json::Value(json::Object{}))) app.set_notice(std::string(tr("Saved")));
    return;
  }
  save_as(app);
}

void set_recents_sort(bool descending, std::uint8_t key, engine::Prefs& prefs) {
  static constexpr std::array<const char*, 3> kKeys = {"name", "created", "modified"};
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
  const std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name == "." || name == "..") return {};
  return lossy_text(name);
}

}  // namespace sketvane::ui
