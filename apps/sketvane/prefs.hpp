#pragma once

// The preferences file "state.json": the JSON form of `Prefs` with its
// installed plugins, plugin settings and online files, read field by field
// and written compactly with keys in byte order; and finding, loading and
// saving the file itself, with the files of the installed plugins' entries
// beside it.

#include <expected>
#include <functional>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "engine/core/prefs_defaults.hpp"
#include "platform/folders.hpp"
#include "sketvane/online_files.hpp"
#include "sketvane/record_reader.hpp"

namespace sketvane::app {

// The application data folder's name, and the preferences file in it.
inline constexpr std::string_view kAppFolderName = "tallowbay UI";
inline constexpr std::string_view kPrefsFileName = "state.json";
// Recent files kept when loading.
inline constexpr std::size_t kRecentFilesKept = 20;
// A preferences file larger than this is not read, and none is written.
inline constexpr std::uintmax_t kMaxPrefsFileSize = engine::kMaxPrefsFileBytes;

// One installed plugin by its JSON form; the manifest is checked and kept
// in its written form.
[[nodiscard]] std::expected<engine::InstalledPlugin, std::string> installed_plugin_from_value(
    const base::json::Value& v);
// The JSON form of one installed plugin: its manifest, and its path and
// source when set.
base::json::Value installed_plugin_to_value(const engine::InstalledPlugin& plugin);

// The folder beside "state.json" that keeps each installed plugin's entry
// (manifest, path and source: the large part of the preferences) in a file
// of its own, named by the digest of its text ("3f0c…e1.json", 32
// hexadecimal digits), owner-only. The saved "state.json" lists each
// plugin by a reference {"file": name, "id": plugin id}, so a change of a
// setting writes only "state.json", and an import one plugin file more. A
// list of whole entries, as older versions wrote it, reads as well; the
// next save moves them out.
inline constexpr std::string_view kPluginFilesFolderName = "state.plugins";

// A plugin whose file did not read: the reference "state.json" holds, which
// every save keeps until a plugin of the same id is installed, and why.
struct UnreadPluginFile {
  std::string file;
  std::string id;
  std::string error;
  friend bool operator==(const UnreadPluginFile&, const UnreadPluginFile&) = default;
};

// What one run knows of the plugin files, from the load to every save: the
// entry of each plugin that this run read from its file or wrote there, and
// the references whose file did not read. A save writes only the entries it
// does not find here, and removes only the files that this run read or
// wrote and no longer lists.
struct PluginFiles {
  struct Known {
    engine::InstalledPlugin entry;
    std::string file;
  };
  // By plugin id.
  std::map<std::string, Known> known;
  std::vector<UnreadPluginFile> unread;
  // Every file this run read or wrote whole.
  std::set<std::string> own;
};

// Reads an element of "plugins" that refers to a plugin file: the plugin;
// none when its file did not read; an error for a reference that is not one.
using PluginReferenceReader =
    std::function<std::expected<std::optional<engine::InstalledPlugin>, std::string>(const base::json::Value&)>;

// Reads `Prefs` from the value of the envelope's "prefs": an object by its
// keys, an array by position. Without `skipped` the first error fails the
// whole record; with it, each field that does not read keeps its default and
// is added there, and only a value that is neither an object nor an array
// fails. With `references`, an element of "plugins" that names a plugin
// file is read through it; without, every entry must be whole.
[[nodiscard]] std::expected<engine::Prefs, std::string> prefs_from_value(
    const base::json::Value& v, const SecretCodec& codec, std::vector<SkippedField>* skipped = nullptr,
    const PluginReferenceReader* references = nullptr);

// The JSON object of the preferences. Fails only when a secret cannot be
// protected; nothing is then written. With `plugins`, that value is written
// as "plugins" (the references to plugin files), else every entry whole.
[[nodiscard]] std::expected<base::json::Value, std::string> prefs_to_value(const engine::Prefs& prefs,
                                                                           const SecretCodec& codec,
                                                                           base::json::Value* plugins = nullptr);

// The preferences held by the text of a "state.json", field by field: a
// field that does not read keeps its default and the others count. None
// for text that is not one JSON value, a top level without "prefs", or a
// "prefs" that is neither an object nor an array. Applies the older
// "recents" list and keeps the first 20 recent files. What did not read
// goes into `unread` when given: each field that kept its default, or one
// entry with an empty key saying why the text as a whole did not.
std::optional<engine::Prefs> prefs_from_file_text(std::string_view text, const SecretCodec& codec,
                                                  std::vector<SkippedField>* unread = nullptr,
                                                  const PluginReferenceReader* references = nullptr);

// The compact text of the file: {"prefs":...}.
[[nodiscard]] std::expected<std::string, std::string> prefs_file_text(const engine::Prefs& prefs,
                                                                      const SecretCodec& codec);

// The application data folder: "tallowbay UI" under $APPDATA when set, else
// under ${XDG_CONFIG_HOME:-~/.config}; none without any of them.
std::optional<std::filesystem::path> app_data_dir(const platform::Environment& env = platform::Environment::system());

// The codec of the user's data protection (its key file under the local
// data folder); without that folder it protects nothing and opens nothing.
SecretCodec user_secret_codec(const platform::Environment& env = platform::Environment::system());

// Reads "state.json" in the folder as `prefs_from_file_text` does, and the
// plugins it lists by reference from their files; none for a missing file
// too. A file that is there but can't be read (too large, not a file, a
// system error) adds its reason to `unread`. A plugin whose own file does
// not read is left out and goes into `files`' unread list; the other
// plugins and every setting count. Never logs.
std::optional<engine::Prefs> load_prefs_from(const std::filesystem::path& folder, const SecretCodec& codec,
                                             std::vector<SkippedField>* unread = nullptr,
                                             PluginFiles* files = nullptr);

// Where a "state.json" that was not read whole is kept before anything is
// written over it.
inline constexpr std::string_view kUnreadPrefsFileName = "state.json.bad";

// Copies the folder's "state.json" to "state.json.bad" (owner-only, through a
// temporary file), replacing an older one; the error when it could not.
[[nodiscard]] std::expected<void, std::string> keep_unread_prefs_file(const std::filesystem::path& folder);

// The notice that says the settings were not all read and where the old file
// is kept, in the interface language; `unread` as `load_prefs_from` gave
// it, not empty.
std::string unread_prefs_notice(const std::vector<SkippedField>& unread, const std::filesystem::path& kept);

// Writes "state.json" in the folder (created 0700 when missing) through an
// atomic replace, owner-only (0600), first writing the plugin entries that
// `files` does not hold already into their own files (every one without
// `files`); `files` then holds what was written. A text larger than
// kMaxPrefsFileSize, of "state.json" or of a plugin's file, which would not
// read back, is not written. A failure is logged as a warning under
// "sketvane::services" and "state.json" stays as it was; the text is also
// returned.
[[nodiscard]] std::expected<void, std::string> save_prefs(const std::filesystem::path& folder,
                                                          const engine::Prefs& prefs, const SecretCodec& codec,
                                                          PluginFiles* files = nullptr);

}  // namespace sketvane::app
