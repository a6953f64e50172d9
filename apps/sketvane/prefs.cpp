/*
 * Turns the preferences into JSON and back, and keeps them on disk as "state.json" plus one file
 * per installed plugin. Loading reads fields one by one over the defaults, while a callback
 * follows each plugin reference to its file and records the outcome in PluginFiles. Saving writes
 * plugin files first, then replaces "state.json", then removes files it no longer lists. The same
 * PluginFiles should go from the load to the later saves: it tells a save which files to reuse,
 * which it may delete and which unread ones to keep listing.
 */
#include "sketvane/prefs.hpp"

#include <fmt/core.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>

#include "base/atomic_file.hpp"
#include "base/bounded_read.hpp"
#include "base/hash.hpp"
#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "base/log.hpp"
#include "base/quote_input.hpp"
#include "platform/protect.hpp"
#include "engine/plugins/plugin_host.hpp"
#include "sketvane/manifest_json.hpp"
#include "sketvane/record_reader.hpp"
#include "ui/translate.hpp"

namespace sketvane::app {

namespace fs = std::filesystem;
using base::json::Array;
using base::json::Object;
using base::json::Value;
using engine::InstalledPlugin;
using engine::Prefs;

namespace {

std::string wrong(const Value& v, std::string_view expected) {
  return "invalid type: " + std::string(json_kind_name(v)) + ", expected " + std::string(expected);
}

// A plugin without a folder holds its module in memory only: it lasts for
// the run, and a save leaves it out.
bool is_kept_plugin(const InstalledPlugin& plugin) { return plugin.path.has_value(); }

// An element of "plugins" that names a file instead of holding the entry.
bool is_plugin_reference(const Value& item) { return item.is_object() && item.find("file") && !item.find("manifest"); }

// Reads the list in order. One malformed element fails the whole list, but a reference for which
// the callback returns an empty optional is just left out: of three references whose second file
// can't be read, two plugins come back. Without `references`, an object holding "file" is read as
// a full entry like the others.
std::expected<std::vector<InstalledPlugin>, std::string> read_plugins(const Value& v,
                                                                      const PluginReferenceReader* references) {
  auto items = v.if_array();
  if (!items) return std::unexpected(wrong(v, "an array"));
  std::vector<InstalledPlugin> out;
  out.reserve(items->size());
  for (const auto& item : *items) {
    if (references && is_plugin_reference(item)) {
      auto p = (*references)(item);
      if (!p) return std::unexpected(p.error());
      if (*p) out.push_back(std::move(**p));
      continue;
    }
    auto p = installed_plugin_from_value(item);
    if (!p) return std::unexpected(p.error());
    out.push_back(std::move(*p));
  }
  return out;
}

using PluginSettings = std::map<std::string, std::map<std::string, Value>>;

// One plugin whose settings are not an object fails the whole map, and the message then starts
// with its key, as in "plugin_settings.grid: ". Should an id or a key come twice, the entries
// merge and the later value wins.
std::expected<PluginSettings, std::string> read_plugin_settings(const Value& v) {
  auto members = v.if_object();
  if (!members) return std::unexpected(wrong(v, "an object"));
  PluginSettings out;
  for (const auto& m : *members) {
    auto inner = m.value.if_object();
    if (!inner) return std::unexpected("plugin_settings." + m.key.str() + ": " + wrong(m.value, "an object"));
    auto& settings = out[m.key.str()];
    for (const auto& s : *inner) settings[s.key.str()] = s.value;
  }
  return out;
}

// Gives both widths or none: an array of three fails on its length, and a bad second number fails
// the pair.
std::expected<std::array<float, 2>, std::string> read_panel_widths(const Value& v) {
  auto items = v.if_array();
  if (!items) return std::unexpected(wrong(v, "an array of two numbers"));
  if (items->size() != 2) return std::unexpected("invalid length " + std::to_string(items->size()) + ", expected 2");
  std::array<float, 2> out{};
  for (std::size_t i = 0; i < 2; ++i) {
    auto d = read_f64((*items)[i]);
    if (!d) return std::unexpected(d.error());
    // Past the float range the width is infinite (converting would be
    // undefined); the writer then stores null.
    constexpr double kMax = std::numeric_limits<float>::max();
    // 1e39 is above the float maximum of about 3.4e38 and becomes infinity, while 240.5 is in
    // range and is cast. Both tests have to come before the cast.
    out[i] = *d > kMax    ? std::numeric_limits<float>::infinity()
             : *d < -kMax ? -std::numeric_limits<float>::infinity()
                          : static_cast<float>(*d);
  }
  return out;
}

Value texts_value(const std::vector<std::string>& texts) {
  Array a;
  a.reserve(texts.size());
  for (const auto& t : texts) a.emplace_back(t);
  return Value(std::move(a));
}

}  // namespace

std::expected<InstalledPlugin, std::string> installed_plugin_from_value(const Value& v) {
  InstalledPlugin p;
  const FieldReader fields[] = {
      {"manifest",
       [&](const Value& x) -> ReadResult {
         // The manifest is parsed and then turned back into a Value, so an entry that was read has
         // the form manifest_to_value gives, whatever the layout of the input. write_plugin_files
         // relies on comparing entries to find the unchanged ones.
         auto m = manifest_from_value(x);
         if (!m) return std::unexpected(m.error());
         p.manifest = manifest_to_value(*m);
         return {};
       },
       true},
      {"path", [&](const Value& x) { return read_optional(x, p.path, read_text); }},
      {"source", [&](const Value& x) { return read_optional(x, p.source, read_text); }},
  };
  if (auto r = read_record(v, "InstalledPlugin", fields); !r) return std::unexpected(r.error());
  return p;
}

// The order of the members is fixed and an absent optional adds no key. write_plugin_files hashes
// the text of this value to name a file, so a change of order or keys here gives each plugin a new
// file name when it is next written.
Value installed_plugin_to_value(const InstalledPlugin& plugin) {
  Object e;
  e.insert("manifest", plugin.manifest);
  if (plugin.path) e.insert("path", *plugin.path);
  if (plugin.source) e.insert("source", *plugin.source);
  return Value(std::move(e));
}

// The readers fill a copy of the defaults, so a key that is absent leaves its field at the
// default. `skipped` collects the fields that did not read, by key; `references` matters to the
// plugin list alone.
std::expected<Prefs, std::string> prefs_from_value(const Value& v, const SecretCodec& codec,
                                                   std::vector<SkippedField>* skipped,
                                                   const PluginReferenceReader* references) {
  Prefs p = Prefs::defaults();
  const FieldReader fields[] = {
      {"nudge_small", [&](const Value& x) { return store(read_f64(x), p.nudge_small); }},
      {"nudge_big", [&](const Value& x) { return store(read_f64(x), p.nudge_big); }},
      {"keep_tool", [&](const Value& x) { return store(read_bool(x), p.keep_tool); }},
      {"rename_duplicates", [&](const Value& x) { return store(read_bool(x), p.rename_duplicates); }},
      {"highlight_on_hover", [&](const Value& x) { return store(read_bool(x), p.highlight_on_hover); }},
      {"number_keys_opacity", [&](const Value& x) { return store(read_bool(x), p.number_keys_opacity); }},
      {"show_dimensions", [&](const Value& x) { return store(read_bool(x), p.show_dimensions); }},
      {"theme", [&](const Value& x) { return store(read_text(x), p.theme); }},
      {"panel_widths", [&](const Value& x) { return store(read_panel_widths(x), p.panel_widths); }},
      {"language", [&](const Value& x) { return store(read_text(x), p.language); }},
      {"user_name", [&](const Value& x) { return store(read_text(x), p.user_name); }},
      {"reduce_motion", [&](const Value& x) { return store(read_bool(x), p.reduce_motion); }},
      {"invite_links", [&](const Value& x) { return read_optional(x, p.invite_links, read_bool); }},
      {"plugins", [&](const Value& x) { return store(read_plugins(x, references), p.plugins); }},
      {"plugin_settings", [&](const Value& x) { return store(read_plugin_settings(x), p.plugin_settings); }},
      {"plugin_directory", [&](const Value& x) { return read_optional(x, p.plugin_directory, read_text); }},
      {"publish_server", [&](const Value& x) { return store(read_text(x), p.publish_server); }},
      {"recent_files", [&](const Value& x) { return store(read_texts(x), p.recent_files); }},
      {"online_files",
       [&](const Value& x) -> ReadResult {
         // This field reports success whatever read_online_files finds, unlike the writer, where
         // one failing entry stops the save.
         p.online_files = read_online_files(x, codec);
         return {};
       }},
      {"getting_started_dismissed", [&](const Value& x) { return store(read_bool(x), p.getting_started_dismissed); }},
      {"home_views", [&](const Value& x) { return store(read_text_map(x), p.home_views); }},
      {"home_sort", [&](const Value& x) { return store(read_text(x), p.home_sort); }},
      {"home_order", [&](const Value& x) { return store(read_text(x), p.home_order); }},
  };
  if (auto r = read_record(v, "Prefs", fields, skipped); !r) return std::unexpected(r.error());
  return p;
}

// With `plugins` null the full entries are embedded. Otherwise that Value is moved from and takes
// their place, so the caller must not use it again. The one way to fail is an online file that
// can't be turned into a value.
std::expected<Value, std::string> prefs_to_value(const Prefs& p, const SecretCodec& codec, Value* plugins) {
  Object o;
  o.insert("nudge_small", Value::f64_or_null(p.nudge_small));
  o.insert("nudge_big", Value::f64_or_null(p.nudge_big));
  o.insert("keep_tool", p.keep_tool);
  o.insert("rename_duplicates", p.rename_duplicates);
  o.insert("highlight_on_hover", p.highlight_on_hover);
  o.insert("number_keys_opacity", p.number_keys_opacity);
  o.insert("show_dimensions", p.show_dimensions);
  o.insert("theme", p.theme);
  o.insert("panel_widths", Value(Array{Value::f64_or_null(static_cast<double>(p.panel_widths[0])),
                                       Value::f64_or_null(static_cast<double>(p.panel_widths[1]))}));
  o.insert("language", p.language);
  o.insert("user_name", p.user_name);
  o.insert("reduce_motion", p.reduce_motion);
  // An unset choice still gets its key, with an empty Value, while an unset plugin_directory
  // leaves its key out.
  o.insert("invite_links", p.invite_links ? Value(*p.invite_links) : Value());
  if (plugins) {
    o.insert("plugins", std::move(*plugins));
  } else {
    Array entries;
    entries.reserve(p.plugins.size());
    for (const auto& plugin : p.plugins)
      if (is_kept_plugin(plugin)) entries.push_back(installed_plugin_to_value(plugin));
    o.insert("plugins", Value(std::move(entries)));
  }
  if (!p.plugin_settings.empty()) {
    Object settings;
    for (const auto& [id, values] : p.plugin_settings) {
      Object inner;
      for (const auto& [k, val] : values) inner.insert(k, val);
      settings.insert(id, Value(std::move(inner)));
    }
    o.insert("plugin_settings", Value(std::move(settings)));
  }
  if (p.plugin_directory) o.insert("plugin_directory", *p.plugin_directory);
  o.insert("publish_server", p.publish_server);
  o.insert("recent_files", texts_value(p.recent_files));
  if (!p.online_files.empty()) {
    Array files;
    for (const auto& f : p.online_files) {
      // One entry that can't be converted gives up the whole value, so a save stops before it
      // replaces "state.json" with a text lacking that entry.
      auto v = online_file_to_value(f, codec);
      if (!v) return std::unexpected(v.error());
      files.push_back(std::move(*v));
    }
    o.insert("online_files", Value(std::move(files)));
  }
  o.insert("getting_started_dismissed", p.getting_started_dismissed);
  if (!p.home_views.empty()) {
    Object views;
    for (const auto& [k, val] : p.home_views) views.insert(k, val);
    o.insert("home_views", Value(std::move(views)));
  }
  o.insert("home_sort", p.home_sort);
  o.insert("home_order", p.home_order);
  return Value(std::move(o));
}

// Reads an outer object whose "prefs" member holds the preferences. The key of an entry in
// `unread` tells two failures apart: an empty key comes with nullopt and means that nothing was
// usable, while a named key is a single field that was skipped in a result that is still returned.
std::optional<Prefs> prefs_from_file_text(std::string_view text, const SecretCodec& codec,
                                          std::vector<SkippedField>* unread,
                                          const PluginReferenceReader* references) {
  std::vector<SkippedField> skipped;
  auto whole = [&](std::string error) -> std::optional<Prefs> {
    if (unread) unread->push_back({"", std::move(error)});
    return std::nullopt;
  };
  auto parsed = base::json::parse(text);
  if (!parsed) return whole("not JSON: " + parsed.error().to_string());
  if (!parsed->is_object()) return whole("not a JSON object");
  const Value* inner = parsed->find("prefs");
  if (!inner) return whole("no \"prefs\"");
  auto prefs = prefs_from_value(*inner, codec, &skipped, references);
  if (!prefs) return whole(prefs.error());
  // Reached just when there is a result, so a text that fails as a whole reports one entry with
  // the empty key and not the fields skipped before it.
  if (unread) unread->insert(unread->end(), skipped.begin(), skipped.end());
  // An outer "recents" array is the fallback when the preferences hold no recent files. Elements
  // that are not strings are passed over, so ["a", 3, "b"] gives "a" and "b".
  if (prefs->recent_files.empty()) {
    if (const Value* recents = parsed->find("recents"); recents && recents->is_array()) {
      for (const auto& r : recents->as_array()) {
        if (r.is_string()) prefs->recent_files.emplace_back(r.as_string());
      }
    }
  }
  // Comes after the fallback so that both sources obey the limit. The entries at the front are the
  // ones that stay.
  if (prefs->recent_files.size() > kRecentFilesKept) prefs->recent_files.resize(kRecentFilesKept);
  return std::move(*prefs);
}

// Gives one self-contained text with the plugin entries embedded, where save_prefs writes
// references. prefs_from_file_text can therefore read it without a reference callback.
std::expected<std::string, std::string> prefs_file_text(const Prefs& prefs, const SecretCodec& codec) {
  auto v = prefs_to_value(prefs, codec);
  if (!v) return std::unexpected(v.error());
  return base::json::to_string(Value(Object{{"prefs", std::move(*v)}}));
}

std::optional<fs::path> app_data_dir(const platform::Environment& env) {
  auto base = platform::app_data_folder(env);
  if (!base) return std::nullopt;
  return *base / kAppFolderName;
}

// Without a protector the result is an empty codec and not an error, so the caller has to reckon
// with a codec that holds nothing.
SecretCodec user_secret_codec(const platform::Environment& env) {
  auto protector = platform::DataProtector::for_user(env);
  if (!protector) return {};
  return secret_codec_of(std::move(*protector));
}

namespace {

// Hexadecimal digits of a plugin file's name, before ".json".
constexpr std::size_t kPluginFileDigits = 32;
constexpr std::string_view kPluginFileSuffix = ".json";

// The most bytes of a reference besides its id's JSON text, with its comma
// in the list; the engine counts that much for each plugin.
constexpr std::size_t kPluginReferenceTextBytes =
    std::string_view(R"({"file":"","id":})").size() + kPluginFileDigits + kPluginFileSuffix.size() + 1;
// The sum is 17 bytes of fixed text, 32 digits, 5 for the suffix and 1 for the comma, 55 in all.
// The build stops if the engine's allowance falls below that.
static_assert(kPluginReferenceTextBytes <= engine::kPluginReferenceBytes);

// Accepts exactly 37 characters: 32 lower-case hexadecimal digits and ".json". A slash, a dot or
// an upper-case letter among the digits is refused. The size test comes first because stepping 32
// characters from the start needs that many to be there.
bool is_plugin_file_name(std::string_view name) {
  if (name.size() != kPluginFileDigits + kPluginFileSuffix.size() || !name.ends_with(kPluginFileSuffix)) return false;
  return std::all_of(name.begin(), name.begin() + kPluginFileDigits,
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

struct PluginReference {
  std::string file;
  // Matters when the file itself does not read: a save then uses it to tell whether the same
  // plugin has been installed again.
  std::string id;
};

// The name is checked before load_prefs_from joins it to the plugin folder. An error from here
// fails the whole plugin list, unlike a well-formed reference whose file can't be read, which is
// recorded and passed over.
std::expected<PluginReference, std::string> read_plugin_reference(const Value& v) {
  PluginReference r;
  const FieldReader fields[] = {
      {"file", [&](const Value& x) { return store(read_text(x), r.file); }, true},
      {"id", [&](const Value& x) { return store(read_text(x), r.id); }},
  };
  if (auto read = read_record(v, "PluginReference", fields); !read) return std::unexpected(read.error());
  // Only a name the writer gives: never a path out of the folder.
  if (!is_plugin_file_name(r.file))
    return std::unexpected("`" + base::quote_input(r.file) + "` is not the name of a plugin file");
  return r;
}

Value plugin_reference_value(std::string_view file, std::string_view id) {
  return Value(Object{{"file", Value(file)}, {"id", Value(id)}});
}

// The entry a plugin file holds, or why it does not read.
std::expected<InstalledPlugin, std::string> read_plugin_entry_file(const fs::path& path) {
  // The limit is the one write_plugin_files checks before it writes, so the entries it stores are
  // within it.
  auto text = base::read_bounded_text_file(path, {.limit = kMaxPrefsFileSize, .what = "a plugin's file"});
  if (!text) return std::unexpected(text.error().text);
  auto parsed = base::json::parse(*text);
  if (!parsed) return std::unexpected(path.string() + ": not JSON: " + parsed.error().to_string());
  auto plugin = installed_plugin_from_value(*parsed);
  if (!plugin) return std::unexpected(path.string() + ": " + plugin.error());
  return plugin;
}

// stat follows symbolic links, so a link to a regular file counts. A missing file or a failing
// call gives false, and write_plugin_files then writes the plugin's file again.
bool is_plain_file(const fs::path& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The references of the plugin list that a save writes, with what `files`
// will know once "state.json" lists them.
struct PluginList {
  Array references;
  // Keyed by plugin id; save_prefs puts it in the place of the old map once the files are written.
  std::map<std::string, PluginFiles::Known> known;
  std::vector<UnreadPluginFile> unread;
  // The file names in `references`, by which save_prefs decides which of its own files may go.
  std::set<std::string> listed;
};

// Writes the entries of the plugins that `files` does not hold in a file
// already, once each of them is known to fit; each file written is added to
// `files.own`.
std::expected<PluginList, std::string> write_plugin_files(const fs::path& folder,
                                                          const std::vector<InstalledPlugin>& plugins,
                                                          PluginFiles& files) {
  // Works in two passes: the first builds each text and checks its size, the second writes. A
  // plugin that is too large therefore stops the save before a file is touched.
  PluginList out;
  out.references.reserve(plugins.size() + files.unread.size());
  std::vector<std::pair<std::string, std::string>> to_write;  // name, text
  for (const InstalledPlugin& plugin : plugins) {
    if (!is_kept_plugin(plugin)) continue;
    const std::string id = engine::installed_plugin_id(plugin);
    const auto was = files.known.find(id);
    // A file is reused if its id is known, the whole entry is equal and the file is still on disk.
    // If someone deleted it, the last test fails and the entry is written again under the name its
    // text gives.
    if (was != files.known.end() && was->second.entry == plugin && is_plain_file(folder / was->second.file)) {
      // Taken over as it is: copying every entry would cost a walk of every
      // manifest at each save.
      out.references.push_back(plugin_reference_value(was->second.file, id));
      out.listed.insert(was->second.file);
      // Has to come last, since extract takes the node out of `files.known` and `was` can't be
      // used there afterwards. Moving the node also spares a copy of the manifest.
      out.known.insert(files.known.extract(was));
      continue;
    }
    std::string text = base::json::to_string(installed_plugin_to_value(plugin));
    if (text.size() > kMaxPrefsFileSize) {
      return std::unexpected(fmt::format("the plugin `{}` would take {} bytes, more than the {} a preferences file may have",
                                         base::quote_input(id), text.size(), kMaxPrefsFileSize));
    }
    auto digest = base::sha256(text);
    if (!digest) {
      return std::unexpected("can't name the file of the plugin `" + base::quote_input(id) + "`: " +
                             digest.error().message);
    }
    // The name follows from the content: the first 32 of the 64 hexadecimal digits of the SHA-256,
    // then the suffix. A changed entry gets a new file, and the old one stays as it was for the
    // "state.json" still on disk. Equal texts share one name.
    std::string name = base::to_hex(*digest).substr(0, kPluginFileDigits) + std::string(kPluginFileSuffix);
    to_write.emplace_back(name, std::move(text));
    out.references.push_back(plugin_reference_value(name, id));
    out.listed.insert(name);
    // `name` is moved from here, so its other uses have to stay above.
    out.known.insert_or_assign(id, PluginFiles::Known{plugin, std::move(name)});
  }
  if (!to_write.empty()) {
    if (auto made = platform::create_owner_only_folders(folder); !made) return std::unexpected(made.error());
  }
  for (const auto& [name, text] : to_write) {
    if (auto w = base::write_owner_only_file_atomic(folder / name, text); !w) return std::unexpected(w.error());
    // Recorded after each write and not at the end: if a later write fails, the finished files
    // still count as this run's, and a later save can remove those it does not list.
    files.own.insert(name);
  }
  // A plugin whose file did not read stays listed until one of its id is
  // installed in its place.
  for (const UnreadPluginFile& u : files.unread) {
    // `out.known` has to be complete by now. If the file of "grid" did not read and "grid" has
    // been installed again, the old reference is dropped; otherwise it is carried over, so that a
    // save does not lose the plugin from the list.
    if (out.known.contains(u.id)) continue;
    out.references.push_back(plugin_reference_value(u.file, u.id));
    out.listed.insert(u.file);
    out.unread.push_back(u);
  }
  return out;
}

}  // namespace

std::optional<Prefs> load_prefs_from(const fs::path& folder, const SecretCodec& codec,
                                     std::vector<SkippedField>* unread, PluginFiles* files) {
  PluginFiles scratch;
  PluginFiles& known = files ? *files : scratch;
  // Cleared before the first step that can fail, so a caller's object does not carry over the
  // files of an earlier load.
  known = {};
  const fs::path file = folder / kPrefsFileName;
  auto text = base::read_bounded_text_file(file, {.limit = kMaxPrefsFileSize, .what = "a settings file"});
  if (!text) {
    // A missing file gives nullopt and leaves `unread` as it was, while a file that is there but
    // can't be read adds an entry with the empty key. Callers can tell a first start from a
    // failure by this.
    const bool missing = text.error().kind == base::BoundedReadError::Kind::System && text.error().system == ENOENT;
    if (unread && !missing) unread->push_back({"", text.error().text});
    return std::nullopt;
  }
  const fs::path plugin_folder = folder / kPluginFilesFolderName;
  const PluginReferenceReader references =
      [&](const Value& v) -> std::expected<std::optional<InstalledPlugin>, std::string> {
    auto ref = read_plugin_reference(v);
    if (!ref) return std::unexpected(ref.error());
    auto plugin = read_plugin_entry_file(plugin_folder / ref->file);
    if (!plugin) {
      // The empty optional lets the rest of the list load. The record in `known.unread` makes
      // later saves go on listing the file, and since its name is not added to `own` here, they
      // have no reason to delete it.
      known.unread.push_back({ref->file, ref->id, plugin.error()});
      return std::nullopt;
    }
    known.own.insert(ref->file);
    // The entry is copied here before it is moved into the result, because later saves compare the
    // plugin with this copy.
    known.known.insert_or_assign(engine::installed_plugin_id(*plugin), PluginFiles::Known{*plugin, ref->file});
    return std::move(*plugin);
  };
  std::vector<SkippedField> skipped;
  auto prefs = prefs_from_file_text(*text, codec, &skipped, &references);
  // A list that did not read is not the one saves start from: its files
  // stay for the copy kept of "state.json", and none counts as this run's.
  const bool list_read = prefs && std::none_of(skipped.begin(), skipped.end(),
                                               [](const SkippedField& f) { return f.key.empty() || f.key == "plugins"; });
  // Suppose two references read and the third is malformed: the list fails and the plugins fall
  // back to the defaults, yet `own` already names two files. Without this reset the next save
  // would find them unlisted and delete them, though the kept copy of "state.json" still refers to
  // them.
  if (!list_read) known = {};
  if (unread) unread->insert(unread->end(), skipped.begin(), skipped.end());
  return prefs;
}

// Has to run before the next save, which replaces "state.json" and with it the text that did not
// read.
std::expected<void, std::string> keep_unread_prefs_file(const fs::path& folder) {
  const fs::path file = folder / kPrefsFileName;
  const fs::path kept = folder / kUnreadPrefsFileName;
  // A second name for the same file costs nothing whatever its size, and
  // every save replaces "state.json" by a rename, which leaves this one
  // holding the old text. Made beside and renamed over an older one.
  const fs::path link = folder / (std::string(kUnreadPrefsFileName) + ".tmp");
  std::error_code ec;
  // ::link fails when the new name exists, so a leftover from an interrupted run has to go first.
  fs::remove(link, ec);
  if (::link(file.c_str(), link.c_str()) == 0) {
    fs::rename(link, kept, ec);
    if (!ec) return {};
    fs::remove(link, ec);
  }
  // A file system without links: a copy, read whatever its size, since it
  // is the user's only copy of what did not read.
  std::string bytes;
  {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::unexpected(file.string() + ": " + std::strerror(errno));
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Tells a read error from the end of the file, so a copy that was cut short is not stored as
    // if it were whole.
    if (in.bad()) return std::unexpected(file.string() + ": can't be read");
  }
  return base::write_owner_only_file_atomic(kept, bytes);
}

// Joins the keys in order, so skipped "theme" and "plugins" give "theme, plugins". Entries with an
// empty key stand for the whole file and are passed over; when no named field is left, the message
// says that all settings are back to their defaults.
std::string unread_prefs_notice(const std::vector<SkippedField>& unread, const fs::path& kept) {
  std::string fields;
  for (const auto& u : unread) {
    if (u.key.empty()) continue;
    if (!fields.empty()) fields += ", ";
    fields += u.key;
  }
  if (fields.empty()) {
    return ui::tr_fill("Your settings could not be read and are back to their defaults; the old file is kept as {file}",
                       {{"file", kept.string()}});
  }
  return ui::tr_fill(
      "Some settings could not be read and are back to their defaults ({fields}); the old file is kept as {file}",
      {{"fields", fields}, {"file", kept.string()}});
}

// The order of steps keeps "state.json" and the plugin files in agreement. If a save stops before
// "state.json" is replaced, the old one still finds its files; if it stops after, the new one
// does, and at worst some unlisted files remain. With `files` null nothing is known beforehand, so
// each kept plugin is written again and no older file is removed.
std::expected<void, std::string> save_prefs(const fs::path& folder, const Prefs& prefs, const SecretCodec& codec,
                                            PluginFiles* files) {
  auto fail = [&](const std::string& error) -> std::expected<void, std::string> {
    base::logger("sketvane::services")->warn("preferences: couldn't save them in {}: {}", folder.string(), error);
    return std::unexpected(error);
  };
  if (auto made = platform::create_owner_only_folders(folder); !made) return fail(made.error());
  PluginFiles scratch;
  PluginFiles& known = files ? *files : scratch;
  const fs::path plugin_folder = folder / kPluginFilesFolderName;
  // The plugins' files are in place before "state.json" names them.
  auto list = write_plugin_files(plugin_folder, prefs.plugins, known);
  if (!list) return fail(list.error());
  // Each of these files holds its entry now, whatever becomes of the save.
  known.known = std::move(list->known);
  Value references(std::move(list->references));
  auto value = prefs_to_value(prefs, codec, &references);
  if (!value) return fail(value.error());
  const std::string text = base::json::to_string(Value(Object{{"prefs", std::move(*value)}}));
  // Checked before the write, so the old file stays in place and no text is stored that
  // load_prefs_from would refuse for its size.
  if (text.size() > kMaxPrefsFileSize) {
    return fail(fmt::format("they would take {} bytes, more than the {} a preferences file may have", text.size(),
                            kMaxPrefsFileSize));
  }
  if (auto w = base::write_owner_only_file_atomic(folder / kPrefsFileName, text); !w) return fail(w.error());
  // What "state.json" no longer lists and this run read or wrote whole goes;
  // a file that did not read is never removed.
  for (const std::string& name : known.own) {
    if (list->listed.contains(name)) continue;
    std::error_code ec;
    fs::remove(plugin_folder / name, ec);
  }
  // Done after the loop, which walks the same set. From here on `own` names just files that the
  // new "state.json" lists.
  std::erase_if(known.own, [&](const std::string& name) { return !list->listed.contains(name); });
  // Taken over once the save has succeeded; after an earlier failure the previous list stays and
  // the next save tries those files again.
  known.unread = std::move(list->unread);
  return {};
}

}  // namespace sketvane::app
