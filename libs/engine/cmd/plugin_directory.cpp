// The plugin directory commands: browsing a team server's directory,
// installing or updating a plugin from it after an explicit confirmation,
// publishing a plugin folder or an installed plugin, and withdrawing
// versions. None edits a document. Each makes at most one request; run in
// the background it ends with WaitingForServer and runs again with the same
// arguments once the answer is in, so every step before the request runs on
// both runs and every effect after it once.
//
// A server address may carry the server's key as "?key=…": it is sent as
// given, and cut off (`server_without_query`) before anything is stored,
// listed, returned or quoted.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "base/json/writer.hpp"
#include "base/quote_input.hpp"
#include "base/utf8.hpp"
#include "base/version.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/core/args.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/server_requests.hpp"
#include "engine/core/services.hpp"
#include "engine/json/manifest_json.hpp"
#include "engine/json/plugin_dir_json.hpp"
#include "engine/plugins/plugin_directory.hpp"
#include "engine/plugins/plugin_host.hpp"
#include "engine/plugins/sandbox.hpp"
#include "engine/support/command_helpers.hpp"

namespace sketvane::engine {

namespace fs = std::filesystem;

namespace {

namespace json = base::json;
using json::Value;
using collab::PluginAnswer;
using collab::PluginRequest;

// The handlers put these ids into their error texts. The registration at the end spells the ids
// out again, so a renamed command has to change in both places.
constexpr std::string_view kList = "plugin.directory.list";
constexpr std::string_view kInstall = "plugin.directory.install";
constexpr std::string_view kUnpublish = "plugin.directory.unpublish";

constexpr std::string_view kServerRequired = "`server` required: the server's address, like ws://host:47900/";
constexpr std::string_view kConfirm =
    "installing a plugin runs its code on this machine: check the permissions it asks for (plugin.directory.list) "
    "and pass `confirm: true`";
// Used in two forms: something_else puts the command's id in front, while directory_request, which
// isn't told the command, returns it alone.
constexpr std::string_view kSomethingElse = "the server answered something else";

CommandError invalid(std::string_view command, std::string detail) {
  return CommandError::invalid_params_with(command, std::move(detail));
}
CommandError something_else(std::string_view command) {
  return CommandError::failed(fmt::format("{}: {}", command, kSomethingElse));
}

// The given `server` unless it is only white space, else the one browsed
// last.
std::expected<std::string, CommandError> directory_server(const Engine& engine, std::string_view command,
                                                          const Value& args) {
  // An address of spaces alone counts as not given. Any other is returned exactly as passed, with
  // its query, because the request may need the key in it.
  if (std::optional<std::string> given = arg_str(args, "server"); given && !base::utf8::trim_white_space(*given).empty())
    return std::move(*given);
  // directory_list stores this address with its query cut off, so falling back to it sends no key
  // even if the earlier browse was given one.
  if (engine.prefs.plugin_directory && !engine.prefs.plugin_directory->empty()) return *engine.prefs.plugin_directory;
  return std::unexpected(invalid(command, std::string(kServerRequired)));
}

// The server's answer to one request; a failed exchange or the server's
// own refusal is Failed with its text alone.
std::expected<PluginAnswer, CommandError> directory_request(Engine& engine, const std::string& server,
                                                            PluginRequest request) {
  // The commands here change no engine state of their own before this call and return its error at
  // once, which is what allows a command to be run again from the start with the same arguments.
  auto answer = start_server_request(
      engine, ServerRequest{ServerRequest::PluginDirectory{.server = server, .request = std::move(request)}});
  if (!answer) return std::unexpected(std::move(answer.error()));
  // The answer is a variant shared with other kinds of server request, so an answer of another
  // kind is refused before its contents are read.
  auto* plugins = std::get_if<ServerAnswer::Plugins>(&answer->value);
  if (!plugins) return std::unexpected(CommandError::failed(std::string(kSomethingElse)));
  // Refusals are taken out here, so a caller only has to test for the one alternative it expects
  // and can treat the rest as a wrong answer.
  if (auto* failed = std::get_if<PluginAnswer::Failed>(&plugins->answer.value))
    return std::unexpected(CommandError::failed(std::move(failed->reason)));
  return std::move(plugins->answer);
}

// The sandbox that checks every module taken from or sent to a directory;
// without one nothing is, since nothing could be checked.
std::expected<std::shared_ptr<const PluginSandbox>, CommandError> module_checker(const Engine& engine,
                                                                                  std::string_view command) {
  const auto& sandbox = engine.services().plugins;
  // A sandbox that has no validate_module function is treated like no sandbox at all. The caller
  // gets its own shared pointer, which keeps the sandbox alive while the command uses it.
  if (!sandbox || !sandbox->validate_module)
    return std::unexpected(CommandError::not_available(std::string(command), std::string(kNoPluginSandbox)));
  return sandbox;
}

// There are three outcomes: nothing when the id isn't installed, an empty string when it is
// installed but its manifest has no text version, and otherwise the version. Callers must
// therefore test for a value and not for an empty string.
std::optional<std::string> installed_plugin_version(const Engine& engine, std::string_view id) {
  for (const InstalledPlugin& p : engine.prefs.plugins) {
    if (installed_plugin_id(p) != id) continue;
    const Value* version = p.manifest.find("version");
    return version && version->is_string() ? std::string(version->as_string()) : std::string();
  }
  return std::nullopt;
}

// The remembered server and listing change only once a proper list has arrived, so a failed browse
// leaves the previous ones in place.
CommandResult directory_list(Engine& engine, const Value& args) {
  auto server = directory_server(engine, kList, args);
  if (!server) return std::unexpected(std::move(server.error()));
  // A missing query is sent as an empty string.
  PluginRequest request{PluginRequest::List{.query = arg_str(args, "query").value_or(std::string())}};
  auto answer = directory_request(engine, *server, std::move(request));
  if (!answer) return std::unexpected(std::move(answer.error()));
  auto* listing = std::get_if<PluginAnswer::List>(&answer->value);
  if (!listing) return std::unexpected(something_else(kList));

  // From here on only this shortened address is used, for the preference, the kept listing and the
  // answer, so a key in the given address ends up in none of them.
  const std::string plain = server_without_query(*server);
  json::Array plugins;
  for (const collab::PluginEntry& entry : listing->entries) {
    const std::optional<std::string> installed = installed_plugin_version(engine, entry.id);
    // The view points into the local version string, so it is valid only within this pass of the
    // loop.
    plugins.push_back(wire_plugin_directory_list_entry_to_value(
        entry, installed ? std::optional<std::string_view>(*installed) : std::nullopt));
  }
  engine.prefs.plugin_directory = plain;
  // The entries are moved out of the answer here, so the loop that turns them into JSON has to
  // come first.
  engine.directory_listing = DirectoryListing{.server = plain, .entries = std::move(listing->entries)};
  return Value(json::Object{{"server", Value(plain)}, {"plugins", Value(std::move(plugins))}});
}

// ---- install ------------------------------------------------------------

struct Download {
  // Comes from check_directory_bundle; directory_install replaces its main before the manifest is
  // stored.
  Manifest manifest;
  // directory_install moves the module out of this in its last step, so the bundle isn't whole
  // after that.
  PluginBundle bundle;
  // Computed from the received bytes, not copied from the directory's entry.
  std::string sha256;
};

// The download's checks, in order; the first refusal is the reason.
std::expected<Download, std::string> check_download(PluginAnswer::Bundle& download, std::string_view id,
                                                    const std::optional<std::string>& version,
                                                    const std::optional<std::string>& shown,
                                                    const PluginSandbox& sandbox) {
  // The order matters: the entry is compared with the request first, the size is limited before
  // the bytes are hashed, and the digest has to match before the bundle is unpacked, so bytes with
  // the wrong digest never reach read_bundle.
  constexpr std::string_view kAnother = "the server sent another plugin than the one asked for";
  const collab::PluginEntry& entry = download.entry;
  if (entry.id != id) return std::unexpected(std::string(kAnother));
  // Without a requested version, whichever one the server sent goes on to the later checks. A
  // requested one is compared through compare_versions and not as plain text.
  if (version && base::compare_versions(entry.version, *version) != std::strong_ordering::equal)
    return std::unexpected(std::string(kAnother));
  if (download.bundle.size() > kBundleMaxBytes) return std::unexpected(std::string("the download is too large"));
  auto digest = sha256_hex(download.bundle);
  if (!digest) return std::unexpected(std::move(digest.error()));
  // The digest and the entry come in the same answer, so this shows that the two belong together,
  // not that they are what the user saw earlier.
  if (*digest != entry.sha256)
    return std::unexpected(std::string("the download doesn't match the SHA-256 the directory lists"));
  // Covers a directory that changed after it was listed. If the list showed digest A and the
  // server now sends a bundle and an entry that both say B, the check above passes and this one
  // refuses.
  if (shown && digest_differs(*digest, *shown))
    return std::unexpected(std::string("the download isn't the version that was shown (its SHA-256 differs)"));
  auto bundle = read_bundle(download.bundle, kBundleMaxBytes);
  if (!bundle) return std::unexpected(std::move(bundle.error()));
  // directory_publish runs the same function before uploading, so a stricter rule there applies to
  // both directions.
  auto manifest = check_directory_bundle(*bundle, sandbox);
  if (!manifest) return std::unexpected(std::move(manifest.error()));
  // The manifest is what gets installed, so its id has to be the requested one, or another plugin
  // could be replaced. Both fields must be exactly equal here, unlike the version comparison
  // above.
  if (manifest->id != entry.id || manifest->version != entry.version)
    return std::unexpected(std::string("its manifest doesn't match the directory's entry"));
  return Download{.manifest = std::move(*manifest), .bundle = std::move(*bundle), .sha256 = std::move(*digest)};
}

// The steps run from cheap to lasting: arguments, sandbox, request, checks on the download, room
// for the record, files on disk, and last the installed plugin. A failed step returns at once, so
// install_plugin is reached only after the files have been dealt with.
CommandResult directory_install(Engine& engine, const Value& args) {
  const std::optional<std::string> id = arg_str(args, "id");
  if (!id) return std::unexpected(invalid(kInstall, "`id` required (see plugin.directory.list)"));
  // Only the JSON value true: installing runs a stranger's code here.
  const Value* confirm = arg_value(args, "confirm");
  // The text "true" and the number 1 are both refused, as is a missing value; only a JSON boolean
  // can confirm.
  if (!confirm || !confirm->is_bool() || !confirm->as_bool())
    return std::unexpected(invalid(kInstall, std::string(kConfirm)));
  // Asked before the request, so nothing is downloaded that couldn't be checked afterwards.
  auto sandbox = module_checker(engine, kInstall);
  if (!sandbox) return std::unexpected(std::move(sandbox.error()));
  auto server = directory_server(engine, kInstall, args);
  if (!server) return std::unexpected(std::move(server.error()));
  const std::optional<std::string> version = arg_str(args, "version");
  auto answer = directory_request(engine, *server, PluginRequest{PluginRequest::Install{.id = *id, .version = version}});
  if (!answer) return std::unexpected(std::move(answer.error()));
  auto* bundle = std::get_if<PluginAnswer::Bundle>(&answer->value);
  if (!bundle) return std::unexpected(something_else(kInstall));

  // Puts the id in front of each reason, for example "clock wasn't installed: the download is too
  // large" for the id clock.
  const auto refused = [&](std::string_view reason) {
    return std::unexpected(CommandError::failed(fmt::format("{} wasn't installed: {}", *id, reason)));
  };
  auto download = check_download(*bundle, *id, version, arg_str(args, "sha256"), **sandbox);
  if (!download) return refused(download.error());
  // The source is stored with the plugin and returned to the caller, so the query has to be cut
  // off first.
  const std::string source = server_without_query(*server);
  // The publisher's module name gives way to the fixed one. This has to happen before the manifest
  // is turned into JSON or written, or the record would name a different file.
  download->manifest.main = std::string(kDirectoryModuleFile);
  // Checked before anything is written, with the path the files will get.
  std::optional<std::string> future_path;
  // The path stays empty when no plugins folder is set or the id gives no folder name; the room
  // check then sees a record without a path.
  if (engine.plugins_folder) {
    if (auto name = directory_folder_name(download->manifest.id))
      future_path = (fs::path(*engine.plugins_folder) / *name / std::string(kPluginManifestFile)).string();
  }
  // The trial record has the manifest and source the final one will have, plus the expected path,
  // so its size stands for what will really be stored.
  if (auto room = check_plugins_room(engine, InstalledPlugin{.manifest = plugin_manifest_to_value(download->manifest),
                                                             .path = std::move(future_path),
                                                             .source = source});
      !room)
    return refused(room.error());
  auto path = write_downloaded_plugin(engine, download->manifest, download->bundle);
  // The result wraps an optional path: an error means the write failed, while an empty path is a
  // success that is reported as null and stored as no path.
  if (!path) return refused(path.error());

  Value manifest = plugin_manifest_to_value(download->manifest);
  // This points into manifest, so the permissions have to be copied into the answer before
  // manifest is moved into the plugin record below.
  const Value* permissions = manifest.find("permissions");
  json::Object out{{"installed", Value(download->manifest.id)},
                   {"name", Value(download->manifest.name)},
                   {"version", Value(download->manifest.version)},
                   {"permissions", permissions ? *permissions : Value(json::Object{})},
                   {"sha256", Value(download->sha256)},
                   {"path", *path ? Value(**path) : Value(nullptr)},
                   {"source", Value(source)}};
  InstalledPlugin plugin{.manifest = std::move(manifest), .path = *path, .source = source};
  // The module bytes are moved, not copied, into the shared pointer, so download->bundle.module
  // must not be read after this call.
  const bool replaced = install_plugin(
      engine, std::move(plugin), std::make_shared<const std::vector<std::uint8_t>>(std::move(download->bundle.module)));
  // Added last because only install_plugin can tell whether a plugin was replaced.
  out.insert("replaced", replaced);
  return Value(std::move(out));
}

// ---- publish and unpublish ------------------------------------------------

// The bundle of an installed plugin: re-read from its files when it has
// them, else its manifest record with the module in memory.
std::expected<PluginBundle, CommandError> installed_bundle(const Engine& engine, std::string_view id) {
  auto found = find_plugin(engine, kDirectoryPublish, id);
  if (!found) return std::unexpected(std::move(found.error()));
  const InstalledPlugin& plugin = **found;
  // Files win over the record, so edits made in the folder since the plugin was installed are part
  // of what gets published.
  if (plugin.path) return pack_plugin_folder(*plugin.path);
  // Reached only for a plugin without a path. Its stored manifest is checked again because
  // plugin_module needs the parsed form.
  auto manifest = check_manifest_value(plugin.manifest);
  if (!manifest) return std::unexpected(invalid(kDirectoryPublish, std::move(manifest.error())));
  auto module = plugin_module(engine, plugin, *manifest);
  if (!module) return std::unexpected(std::move(module.error()));
  // The module is copied, so the engine's own bytes stay as they are. Such a bundle carries no
  // assets.
  return PluginBundle{.manifest = json::to_string(plugin.manifest), .module = **module, .assets = {}};
}

// The server must be given each time: unlike listing and installing, publishing doesn't fall back
// to the address browsed last, which is stored without a key.
CommandResult directory_publish(Engine& engine, const Value& args) {
  const std::optional<std::string> server = arg_str(args, "server");
  if (!server)
    return std::unexpected(
        invalid(kDirectoryPublish, "`server` required: ws://host:port/?key=… (`sketvane-server key` prints it)"));
  auto sandbox = module_checker(engine, kDirectoryPublish);
  if (!sandbox) return std::unexpected(std::move(sandbox.error()));
  // Starts out holding an empty bundle, so each branch below has to assign it or return. When both
  // arguments are given, path wins and plugin is ignored.
  std::expected<PluginBundle, CommandError> bundle;
  if (const std::optional<std::string> path = arg_str(args, "path"))
    bundle = pack_plugin_folder(*path);
  else if (const std::optional<std::string> plugin = arg_str(args, "plugin"))
    bundle = installed_bundle(engine, *plugin);
  else
    return std::unexpected(invalid(kDirectoryPublish,
                                   "pass `path` (a plugin folder or its sketvane-plugin.json) or `plugin` (an "
                                   "installed plugin's id)"));
  if (!bundle) return std::unexpected(std::move(bundle.error()));
  // A faulty plugin is refused here, before any request, and as invalid parameters because the
  // input came from the caller.
  auto checked = check_directory_bundle(*bundle, **sandbox);
  if (!checked) return std::unexpected(invalid(kDirectoryPublish, std::move(checked.error())));
  // The directory gets the checked manifest in its declared order, whatever
  // order and spacing the plugin's file (or the installed record) had.
  std::string manifest;
  // Only sets aside capacity; a longer manifest still fits, as the string grows.
  manifest.reserve(kManifestBufferStart);
  plugin_manifest_to_compact_json(*checked, manifest);
  bundle->manifest = std::move(manifest);
  // Packed after the manifest was swapped, so the size check below measures exactly the bytes that
  // are sent.
  std::vector<std::uint8_t> bytes = write_bundle(*bundle);
  // A bundle of exactly the limit passes. The shift by 20 turns bytes into MiB for the message, as
  // 8388608 >> 20 is 8.
  if (bytes.size() > kBundleMaxBytes)
    return std::unexpected(
        invalid(kDirectoryPublish, fmt::format("the plugin is larger than {} MiB", kBundleMaxBytes >> 20)));
  auto answer = directory_request(engine, *server, PluginRequest{PluginRequest::Publish{.bundle = std::move(bytes)}});
  if (!answer) return std::unexpected(std::move(answer.error()));
  auto* published = std::get_if<PluginAnswer::Published>(&answer->value);
  if (!published) return std::unexpected(something_else(kDirectoryPublish));
  // The entry comes from the server's answer, and the address loses its query although the request
  // used it in full.
  return Value(json::Object{{"published", wire_plugin_listing_to_value(published->entry)},
                            {"server", Value(server_without_query(*server))}});
}

// Works on the directory alone: a copy installed on this machine isn't looked up or removed. As
// with publishing, the server has to be named.
CommandResult directory_unpublish(Engine& engine, const Value& args) {
  const std::optional<std::string> id = arg_str(args, "id");
  if (!id) return std::unexpected(invalid(kUnpublish, "`id` required"));
  const std::optional<std::string> server = arg_str(args, "server");
  if (!server) return std::unexpected(invalid(kUnpublish, "`server` required: ws://host:port/?key=…"));
  PluginRequest request{PluginRequest::Unpublish{.id = *id, .version = arg_str(args, "version")}};
  auto answer = directory_request(engine, *server, std::move(request));
  if (!answer) return std::unexpected(std::move(answer.error()));
  auto* removed = std::get_if<PluginAnswer::Removed>(&answer->value);
  if (!removed) return std::unexpected(something_else(kUnpublish));
  // The list is what the server says it removed, not the version that was asked for, so the caller
  // sees the actual effect.
  json::Array versions;
  for (std::string& v : removed->versions) versions.push_back(Value(std::move(v)));
  return Value(json::Object{{"id", Value(*id)}, {"removed", Value(std::move(versions))}});
}

}  // namespace

// The ids here must stay equal to the constants used in the handlers, including kDirectoryPublish
// for publishing, or error texts would name a command that isn't registered.
void register_plugin_directory_commands(CommandRegistry& r) {
  r.add({.id = "plugin.directory.list",
         .label = "Browse plugin directory",
         .params_help = "{server? (ws://host:port/; default: the one browsed last), query?} → {server, plugins: [{id, "
                        "name, version, description, author, api, access, commands, widget, bytes, sha256, "
                        "published, versions, installed, update}]}",
         .handler = directory_list});
  r.add({.id = "plugin.directory.install",
         .label = "Install plugin from directory",
         .params_help = "{id, version? (default: the latest), confirm: true (required: installing runs the plugin's "
                        "code), server?, sha256? (the one shown)} downloads, checks the SHA-256 and installs or "
                        "updates it → {installed, name, version, permissions, sha256, path, source, replaced}",
         .handler = directory_install});
  r.add({.id = "plugin.directory.publish",
         .label = "Publish plugin to directory",
         .params_help = "{path (a plugin folder or its sketvane-plugin.json) | plugin (an installed plugin's id), "
                        "server (ws://host:port/?key=…)} → {published: entry, server}",
         .handler = directory_publish});
  r.add({.id = "plugin.directory.unpublish",
         .label = "Unpublish plugin from directory",
         .params_help = "{id, version? (default: every version), server (ws://host:port/?key=…)} → {id, removed: "
                        "[versions]}",
         .handler = directory_unpublish});
}

}  // namespace sketvane::engine
