// New files, opening by path and from the recent list, duplicating,
// reverting and renaming.

#include <sys/stat.h>

#include <fmt/format.h>

#include "base/file_stamp.hpp"
#include "base/quote_input.hpp"
#include "engine/cmd/file_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/files/open_file.hpp"
#include "engine/files/recent_files.hpp"

namespace sketvane::engine::file_cmd {

namespace {

using base::json::Array;
using base::json::Object;

constexpr std::string_view kOpen = "file.open";

const doc::Color kDarkCanvas{30.0f / 255.0f, 30.0f / 255.0f, 30.0f / 255.0f, 1.0f};
const doc::Color kLightCanvas{245.0f / 255.0f, 245.0f / 255.0f, 245.0f / 255.0f, 1.0f};

Value index_result(std::size_t index) { return Value(Object{{"index", static_cast<std::uint64_t>(index)}}); }

// The tab made from a loaded file, with the file's versions and branches.
OpenDoc tab_from(LoadedFile loaded, std::optional<std::string> path) {
  OpenDoc tab = open_document(std::move(loaded.document), std::move(path));
  tab.file.versions = std::move(loaded.versions);
  tab.file.branches = std::move(loaded.branches);
  if (tab.path) tab.file.disk = std::move(loaded.disk);
  tab.file.carried_branches = std::move(loaded.carried_branches);
  return tab;
}

// The notice of an own file that needed repairs, or of an imported file
// with what was left out.
std::string repairs_notice(std::string_view path, const std::vector<std::string>& warnings) {
  const std::string name = file_name_of(path);
  if (warnings.size() == 1) return fmt::format("{}: {}", name, warnings.front());
  return fmt::format("{}: {} problems were repaired or left out while opening it, e.g. {}", name, warnings.size(),
                     warnings.front());
}

}  // namespace

CommandResult file_new(Engine& engine, const Value& args) {
  doc::Document d(arg_str(args, "name").value_or("Untitled"));
  const doc::Color background = engine.dark_appearance == Appearance::Dark ? kDarkCanvas : kLightCanvas;
  for (NodeId id : std::vector<NodeId>(d.pages)) {
    doc::Node* n = d.get_node_mut(id);
    if (auto* page = n ? n->as<doc::NodeKind::Page>() : nullptr) page->background = background;
  }
  return index_result(add_tab(engine, open_document(std::move(d))));
}

CommandResult file_open(Engine& engine, const Value& args) {
  auto path = arg_str_required(kOpen, args, "path");
  if (!path) return std::unexpected(std::move(path.error()));
  auto variables = read_variables_arg(kOpen, args);
  if (!variables) return std::unexpected(std::move(variables.error()));

  // A file is found by what it is, not by how the path spells it: opened
  // again as "./doc.sketvane", through ".." or a link, it is the same file,
  // and a second tab of it would overwrite the first one's edits on save.
  for (std::size_t i = 0; i < engine.tabs.size(); ++i) {
    const std::optional<std::string>& held = engine.tabs[i].path;
    if (!held || !base::same_file(*held, *path)) continue;
    engine.active = i;
    // The recent list keeps one entry per file, as the tab spells it.
    add_recent_file(engine, *held);
    return index_result(i);
  }

  auto loaded = open_document_file(*path, std::move(*variables));
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  add_recent_file(engine, *path);

  const std::string ext = lowercase_extension(*path);
  const std::string_view key = loaded->imported || ext == "svg" ? "warnings" : "repairs";
  const bool keeps_path = !loaded->imported && (ext == "json" || ext == "sketvane");
  // An imported file says what it lost too, though it keeps no path.
  if ((keeps_path || loaded->imported) && !loaded->warnings.empty())
    engine.notice = repairs_notice(*path, loaded->warnings);

  Array warnings;
  for (const std::string& w : loaded->warnings) warnings.push_back(Value(w));
  const std::size_t index =
      add_tab(engine, tab_from(std::move(*loaded), keeps_path ? std::optional<std::string>(*path) : std::nullopt));
  return Value(Object{{"index", static_cast<std::uint64_t>(index)}, {key, Value(std::move(warnings))}});
}

CommandResult file_open_recent(Engine& engine, const Value& args) {
  constexpr std::string_view kId = "file.openRecent";
  if (const Value* clear = arg_value(args, "clear"); clear && clear->is_bool() && clear->as_bool())
    engine.prefs.recent_files.clear();
  if (auto remove = arg_str(args, "remove")) remove_recent_file(engine, *remove);

  std::optional<std::string> file = arg_str(args, "path");
  if (!file) {
    if (const Value* index = arg_value(args, "index")) {
      if (auto n = value_as_number(*index)) {
        const std::size_t i = tab_index_from(*n);
        if (i >= engine.prefs.recent_files.size())
          return std::unexpected(CommandError::invalid_params(kId, "no such recent file"));
        file = engine.prefs.recent_files[i];
      }
    }
  }
  if (!file) return Value(Object{{"files", recent_files_json(engine.prefs.recent_files)}});

  struct stat st{};
  if (::stat(file->c_str(), &st) != 0) {
    remove_recent_file(engine, *file);
    return std::unexpected(
        CommandError::invalid_params_with(kId, fmt::format("{} no longer exists", base::quote_input(*file))));
  }
  return file_open(engine, Value(Object{{"path", *file}}));
}

CommandResult file_duplicate(Engine& engine, const Value&) {
  const OpenDoc* source = engine.active_tab();
  if (!source) return std::unexpected(CommandError::no_open_document());
  doc::Document copy = *source->document;
  copy.name = fmt::format("{} (Copy)", source->document->name);
  return index_result(add_tab(engine, open_document(std::move(copy))));
}

CommandResult file_revert(Engine& engine, const Value&) {
  constexpr std::string_view kId = "file.revert";
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  if (!tab->path) return std::unexpected(CommandError::not_available(std::string(kId), "the file was never saved"));
  // A branch tab's work lives in this tab's branch records, which the revert
  // replaces with the file's: unsaved branch work would go without a word.
  for (const OpenDoc& t : engine.tabs) {
    if (t.file.branch_link && t.file.branch_link->main_tab == tab->id && t.unsaved())
      return std::unexpected(CommandError::not_available(
          std::string(kId), fmt::format("the branch tab “{}” has unsaved changes: close it first to discard them",
                                        t.document->name)));
  }

  auto loaded = open_document_file(*tab->path);
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  const TabId replaced = tab->id;
  OpenDoc fresh = tab_from(std::move(*loaded), tab->path);
  const TabId reverted = fresh.id;
  *tab = std::move(fresh);
  close_branch_tabs(engine, replaced);
  for (std::size_t i = 0; i < engine.tabs.size(); ++i)
    if (engine.tabs[i].id == reverted) engine.active = i;
  if (engine.active >= engine.tabs.size()) engine.active = engine.tabs.empty() ? 0 : engine.tabs.size() - 1;
  return ok_result();
}

CommandResult file_rename(Engine& engine, const Value& args) {
  auto name = arg_str_required("file.rename", args, "name");
  if (!name) return std::unexpected(std::move(name.error()));
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(std::move(d.error()));
  (*d)->name = std::move(*name);
  return ok_result();
}

}  // namespace sketvane::engine::file_cmd
