// The installed plugins: importing from a manifest file, its folder or a
// manifest with its module handed over, listing, removing, and finding the
// module bytes a run needs.

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "base/base64.hpp"
#include "base/bounded_read.hpp"
#include "base/log.hpp"
#include "base/quote_input.hpp"
#include "base/utf8.hpp"
#include "engine/core/args.hpp"
#include "engine/json/manifest_json.hpp"
#include "engine/plugins/manifest_file_p.hpp"
#include "engine/plugins/plugin_host.hpp"
#include "engine/plugins/plugin_host_p.hpp"

namespace sketvane::engine {

namespace fs = std::filesystem;
namespace json = base::json;
using json::Value;
using plugin_host_detail::invalid;

namespace {

constexpr std::string_view kImport = "plugin.import";
constexpr std::string_view kRemove = "plugin.remove";

std::string path_text(const fs::path& p) {
  // Any part that is not UTF-8 shows as U+FFFD.
  std::string scratch;
  return std::string(base::utf8::lossy(p.string(), scratch));
}

}  // namespace

std::string installed_plugin_id(const InstalledPlugin& plugin) {
  // The id is looked up in the stored manifest JSON each time. A manifest without a string `id`
  // gives an empty string, not a failure.
  const Value* id = plugin.manifest.find("id");
  return id && id->is_string() ? std::string(id->as_string()) : std::string();
}

std::expected<const InstalledPlugin*, CommandError> find_plugin(const Engine& engine, std::string_view command,
                                                               std::string_view id) {
  // The pointer handed back points into `engine.prefs.plugins`, so it is good only until that list
  // is changed.
  for (const InstalledPlugin& p : engine.prefs.plugins)
    if (installed_plugin_id(p) == id) return &p;
  return std::unexpected(invalid(command, fmt::format("no plugin `{}` is installed", base::quote_input(id))));
}

std::expected<std::vector<std::uint8_t>, CommandError> read_text_file(std::string_view given, std::size_t limit) {
  auto bytes = base::read_bounded_file(fs::path{std::string(given)}, {.limit = limit});
  if (bytes) return std::move(*bytes);
  base::BoundedReadError& e = bytes.error();
  // A folder, a pipe or a device, or more than the bound: one refusal that
  // says what is taken.
  if (e.kind != base::BoundedReadError::Kind::System || e.system == EISDIR)
    return std::unexpected(CommandError::failed(
        fmt::format("{}: not a file of at most {} KB", base::quote_input(given), limit / 1024)));
  return std::unexpected(CommandError::failed(std::move(e.text)));
}

std::expected<std::vector<std::uint8_t>, CommandError> read_plugin_file(std::string_view manifest_path,
                                                                       const Manifest& manifest) {
  fs::path folder = fs::path(std::string(manifest_path)).parent_path();
  // A bare file name has no parent path. With `main` "a.wasm" the module is then looked for as
  // "./a.wasm", beside the manifest.
  if (folder.empty()) folder = ".";
  return read_text_file((folder / manifest.main).string(), kModuleMaxBytes);
}

std::expected<std::shared_ptr<const std::vector<std::uint8_t>>, CommandError> plugin_module(
    const Engine& engine, const InstalledPlugin& plugin, const Manifest& manifest) {
  // Bytes held in memory come first. A plugin with a path normally has none there, because
  // `install_plugin` erases them, so its module is read from disk on each call and not kept here.
  if (auto it = engine.plugin_modules.find(manifest.id); it != engine.plugin_modules.end()) return it->second;
  if (!plugin.path)
    return std::unexpected(
        CommandError::failed(fmt::format("{} was imported without a manifest file: import it again", manifest.name)));
  auto bytes = read_plugin_file(*plugin.path, manifest);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
}

void close_plugin_panels(Engine& engine, std::string_view plugin_id) {
  // This drops the engine's reference only; a panel that someone else still holds through its
  // `shared_ptr` lives until that holder lets go.
  std::erase_if(engine.plugin_panels, [&](const std::shared_ptr<PluginPanel>& p) { return p->manifest.id == plugin_id; });
}

std::uint64_t plugin_prefs_bytes(const InstalledPlugin& plugin) {
  // Its reference in the list (the entry itself has a file of its own), and
  // its settings with their id and braces.
  const std::string id = installed_plugin_id(plugin);
  // Settings are counted at their full allowance, not their present size, so the sum doesn't
  // depend on what is stored now. For the id `abc` the quoted text is 5 bytes and the rest 2 * 3 +
  // 16 = 22, so 27 bytes come on top of the two constants.
  return kPluginReferenceBytes + json::to_string(Value(id)).size() + kPluginSettingsMaxBytes + 2 * id.size() + 16;
}

std::expected<void, std::string> check_plugins_room(const Engine& engine, const InstalledPlugin& plugin) {
  const std::string id = installed_plugin_id(plugin);
  // The candidate is counted once, and an installed entry with the same id is left out because
  // `install_plugin` would overwrite it. Importing a plugin again therefore doesn't charge for it
  // twice. A total equal to the budget still fits.
  std::uint64_t total = plugin_prefs_bytes(plugin);
  for (const InstalledPlugin& p : engine.prefs.plugins)
    if (installed_plugin_id(p) != id) total += plugin_prefs_bytes(p);
  if (total <= kPluginsPrefsBudget) return {};
  return std::unexpected(fmt::format(
      "the installed plugins would take {} bytes of the preferences file, more than the {} it keeps for them; "
      "remove a plugin first",
      total, kPluginsPrefsBudget));
}

// Puts the plugin into the list and returns true when it took the place of one with the same id.
// It checks neither the module nor the room, so `plugin_import` does both before calling it.
bool install_plugin(Engine& engine, InstalledPlugin plugin, std::shared_ptr<const std::vector<std::uint8_t>> bytes) {
  // Copied out before `plugin` is moved into the list, since the lookup below still needs it.
  const std::string id = installed_plugin_id(plugin);
  // With a path the file on disk is the source of the module: `bytes` goes unused, and bytes left
  // by an earlier import without a path are erased, or `plugin_module` would keep returning them.
  if (plugin.path)
    engine.plugin_modules.erase(id);
  else
    engine.plugin_modules[id] = std::move(bytes);
  // Open panels carry the manifest they were opened with, so they are closed rather than left
  // running against the replaced one.
  close_plugin_panels(engine, id);
  auto& list = engine.prefs.plugins;
  auto same = std::find_if(list.begin(), list.end(), [&](const InstalledPlugin& p) { return installed_plugin_id(p) == id; });
  if (same != list.end()) {
    *same = std::move(plugin);
    // Overwritten in place, so the plugin keeps its position in the list.
    return true;
  }
  list.push_back(std::move(plugin));
  return false;
}

// The manifest's own members with `path`, `source` and `loaded` added beside them. A stored
// manifest that isn't an object still gives an entry, with just its id in place of the members.
Value plugin_list_entry(const Engine& engine, const InstalledPlugin& plugin) {
  json::Object out;
  if (plugin.manifest.is_object())
    out = json::Object(plugin.manifest.as_object());
  else
    out.insert("id", Value(installed_plugin_id(plugin)));
  out.insert("path", plugin.path ? Value(*plugin.path) : Value());
  out.insert("source", plugin.source ? Value(*plugin.source) : Value());
  // A plugin with a path counts as loaded without a look at the disk, so its module can still fail
  // to read later. Without a path, the bytes have to be in memory.
  out.insert("loaded", plugin.path ? true : engine.plugin_modules.contains(installed_plugin_id(plugin)));
  return Value(std::move(out));
}

namespace {

// What both ways of importing produce, so that `plugin_import` can treat them alike from there on.
// `path` is empty when the manifest was handed over as a value.
struct Imported {
  Manifest manifest;
  std::optional<std::string> path;
  std::vector<std::uint8_t> module;
};

std::expected<Imported, CommandError> import_from_path(std::string_view given) {
  auto file = plugin_host_detail::read_manifest_file(given, kImport);
  if (!file) return std::unexpected(std::move(file.error()));
  // The path kept is that of the manifest file, even if its folder was given, because
  // `read_plugin_file` takes the parent of it to find the module.
  return Imported{std::move(file->manifest), path_text(file->path), std::move(file->module)};
}

std::expected<Imported, CommandError> import_from_value(const Value& given, const Value& args) {
  // A string is taken as the manifest's JSON text; any other value is written out as JSON and then
  // goes through the same checks.
  auto manifest = given.is_string() ? check_manifest(given.as_string()) : check_manifest_value(given);
  if (!manifest) return std::unexpected(invalid(kImport, std::move(manifest.error())));
  const std::optional<std::string> wasm = arg_str(args, "wasm");
  if (!wasm) return std::unexpected(invalid(kImport, "pass the module as `wasm` (base64) with `manifest`"));
  // Measured on the base64 text, before trimming and decoding, so an oversized argument is refused
  // without allocating its decoded form. A text of exactly the limit is refused too.
  if (wasm->size() >= kWasmTextMaxChars) return std::unexpected(invalid(kImport, "the module is too large"));
  auto module = base::base64_decode(base::utf8::trim_white_space(*wasm));
  if (!module) return std::unexpected(invalid(kImport, fmt::format("`wasm`: {}", module.error())));
  return Imported{std::move(*manifest), std::nullopt, std::move(*module)};
}

}  // namespace

CommandResult plugin_import(Engine& engine, const Value& args) {
  std::expected<Imported, CommandError> imported;
  const Value* manifest = arg_value(args, "manifest");
  // `path` wins when both are given, and a null `manifest` counts as absent.
  if (auto path = arg_str(args, "path"))
    imported = import_from_path(*path);
  else if (manifest && !manifest->is_null())
    imported = import_from_value(*manifest, args);
  else
    return std::unexpected(
        invalid(kImport, "pass `path` (a sketvane-plugin.json or its folder), or `manifest` and `wasm`"));
  if (!imported) return std::unexpected(std::move(imported.error()));

  // Everything that can refuse the import, the sandbox check and the room check included, comes
  // before `install_plugin`. A refused import thus leaves the list, the modules and the open
  // panels as they were.
  const auto& sandbox = engine.services().plugins;
  if (!sandbox || !sandbox->validate_module)
    return std::unexpected(CommandError::not_available(std::string(kImport), std::string(kNoPluginSandbox)));
  if (auto checked = sandbox->validate_module(imported->module, Limits{}); !checked)
    return std::unexpected(CommandError::failed(fmt::format("{}: {}", imported->manifest.name, checked.error().text())));

  InstalledPlugin plugin{
      .manifest = plugin_manifest_to_value(imported->manifest), .path = imported->path, .source = std::nullopt};
  if (auto room = check_plugins_room(engine, plugin); !room)
    return std::unexpected(CommandError::failed(fmt::format("{}: {}", imported->manifest.name, room.error())));
  // Built now because `plugin` is moved away by the next statement.
  Value entry = plugin_list_entry(engine, plugin);
  const bool replaced = install_plugin(
      engine, std::move(plugin), std::make_shared<const std::vector<std::uint8_t>>(std::move(imported->module)));
  json::Object& out = entry.mut_object();
  out.insert("replaced", replaced);
  // The entry was made before the module was stored, so for a first import without a path it said
  // false until here.
  out.insert("loaded", true);
  return entry;
}

namespace {

// The folder of a directory install, deleted only when it lies directly in
// the plugins folder: both paths are compared after lexical normalising, a
// path with ".." is never deleted, and a link there is removed as a link.
void delete_directory_install(const Engine& engine, const InstalledPlugin& plugin) {
  // `plugin_import` leaves `source` empty, so a folder the user imported from is not deleted by
  // this function.
  if (!plugin.source || !plugin.path || !engine.plugins_folder) return;
  const fs::path folder = fs::path(*plugin.path).parent_path().lexically_normal();
  const fs::path root = fs::path(*engine.plugins_folder).lexically_normal();
  for (const fs::path& p : {folder, root})
    for (const auto& part : p)
      if (part == "..") return;
  // Normalising keeps a trailing slash, which would spoil the comparison, so it is dropped. With
  // root "/p/plugins/", the folder "/p/plugins/ab" has the parent "/p/plugins" and matches;
  // "/p/plugins/ab/cd" and the root itself don't, and are left alone.
  const auto strip = [](fs::path p) { return p.has_filename() ? p : p.parent_path(); };
  if (folder.empty() || strip(folder).parent_path() != strip(root) || strip(folder) == strip(root)) return;
  std::error_code ec;
  const fs::file_status link = fs::symlink_status(folder, ec);
  if (ec) return;
  if (fs::is_symlink(link))
    fs::remove(folder, ec);
  else
    fs::remove_all(folder, ec);
  // A failed deletion is only logged, and `plugin_remove` goes on to forget the plugin.
  if (ec) {
    auto log = base::logger("sketvane_engine::plugin_directory");
    if (log->should_log(spdlog::level::warn))
      log->warn("plugins: couldn't delete {}: {}", path_text(folder), ec.message());
  }
}

}  // namespace

CommandResult plugin_remove(Engine& engine, const Value& args) {
  const std::optional<std::string> id = arg_str(args, "id");
  if (!id) return std::unexpected(invalid(kRemove, "`id` required"));
  auto found = find_plugin(engine, kRemove, *id);
  if (!found) return std::unexpected(std::move(found.error()));
  // Has to run before the list is changed: `*found` points into it and would dangle after the
  // erase.
  delete_directory_install(engine, **found);
  std::erase_if(engine.prefs.plugins, [&](const InstalledPlugin& p) { return installed_plugin_id(p) == *id; });
  // Settings, module bytes, panels and the last run are all kept by id, so they go as well;
  // otherwise a plugin installed later under this id would pick them up.
  engine.prefs.plugin_settings.erase(*id);
  engine.plugin_modules.erase(*id);
  close_plugin_panels(engine, *id);
  if (engine.last_plugin_run && engine.last_plugin_run->plugin == *id) engine.last_plugin_run.reset();
  return Value(json::Object{{"removed", Value(*id)}});
}

CommandResult plugin_list(Engine& engine, const Value&) {
  json::Array plugins;
  for (const InstalledPlugin& p : engine.prefs.plugins) plugins.push_back(plugin_list_entry(engine, p));
  Value last;
  if (engine.last_plugin_run)
    last = Value(json::Object{{"id", Value(engine.last_plugin_run->plugin)},
                              {"command", Value(engine.last_plugin_run->command)}});
  return Value(json::Object{{"plugins", Value(std::move(plugins))}, {"last", std::move(last)}});
}

CommandResult plugins_manage(Engine& engine, const Value& args) {
  // Asks for the plugins dialog, then answers with the same list as `plugin_list`.
  request_ui(engine, "dialog.plugins", Value(json::Object{}));
  return plugin_list(engine, args);
}

}  // namespace sketvane::engine
