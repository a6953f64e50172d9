/*
 * Writes a plugin's directory entry as JSON, either from the engine's own record or from the one a
 * team server sends. Wire entries first go through plugin_entry_from_wire, which turns the access
 * text into the enum. When that gives none, the wire writers fall back to a short object instead
 * of reporting an error. The list form is the plain listing with "installed" and "update" added.
 */
#include "engine/json/plugin_dir_json.hpp"

#include "base/json/typed.hpp"
#include "base/version.hpp"
#include "engine/json/manifest_json.hpp"
#include "engine/json/shown_p.hpp"

namespace sketvane::engine {

namespace j = base::json;

constexpr auto json_describe(j::Tag<PluginEntry>) {
  using P = PluginEntry;
  return j::record<P>(
      "PluginEntry", j::field("id", &P::id), j::field("name", &P::name), j::field("version", &P::version),
      j::field("description", &P::description), j::field("author", &P::author), j::field("api", &P::api),
      j::field("access", &P::access), j::field("commands", &P::commands), j::field("widget", &P::widget),
      j::field("bytes", &P::bytes), j::field("sha256", &P::sha256), j::field("published", &P::published),
      j::field("versions", &P::versions));
}

j::Value plugin_listing_to_value(const PluginEntry& entry) { return shown_record(j::to_value(entry)); }

j::Value plugin_directory_list_entry_to_value(const PluginEntry& entry,
                                              std::optional<std::string_view> installed) {
  j::Value out = plugin_listing_to_value(entry);
  // Keys can only be added to an object; anything else is handed back unchanged.
  if (!out.is_object()) return out;
  // The && keeps an empty `installed` from being dereferenced. Only strictly newer counts: "1.10"
  // over "1.2" is an update, "1.10" over "1.10.0" is not.
  const bool update = installed && base::compare_versions(entry.version, *installed) == std::strong_ordering::greater;
  j::Object& obj = out.mut_object();
  obj.insert("installed", installed ? j::Value(*installed) : j::Value(nullptr));
  obj.insert("update", j::Value(update));
  return out;
}

std::optional<PluginEntry> plugin_entry_from_wire(const collab::PluginEntry& entry) {
  PluginAccess access = PluginAccess::Read;
  // Compared exactly, so "Write" or an empty text gives none. "read" needs no assignment because
  // `access` starts as Read.
  if (entry.access == "write")
    access = PluginAccess::Write;
  else if (entry.access != "read")
    return std::nullopt;
  return PluginEntry{.id = entry.id,
                     .name = entry.name,
                     .version = entry.version,
                     .description = entry.description,
                     .author = entry.author,
                     .api = entry.api,
                     .access = access,
                     .commands = entry.commands,
                     .widget = entry.widget,
                     .bytes = entry.bytes,
                     .sha256 = entry.sha256,
                     .published = entry.published,
                     .versions = entry.versions};
}

j::Value wire_plugin_listing_to_value(const collab::PluginEntry& entry) {
  if (const std::optional<PluginEntry> e = plugin_entry_from_wire(entry)) return plugin_listing_to_value(*e);
  return j::Value(j::Object{{"id", j::Value(entry.id)}});
}

j::Value wire_plugin_directory_list_entry_to_value(const collab::PluginEntry& entry,
                                                   std::optional<std::string_view> installed) {
  if (const std::optional<PluginEntry> e = plugin_entry_from_wire(entry))
    return plugin_directory_list_entry_to_value(*e, installed);
  // An entry the engine cannot show whole still tells whether it is here.
  PluginEntry bare{.id = entry.id, .version = entry.version};
  // Only the id and version are filled, which is all the update test needs. The other keys hold
  // defaults, so just "update" is taken from this result.
  j::Value out = plugin_directory_list_entry_to_value(bare, installed);
  const j::Value* update = out.find("update");
  // "update" falls back to false if the lookup found nothing.
  return j::Value(j::Object{{"id", j::Value(entry.id)},
                            {"installed", installed ? j::Value(*installed) : j::Value(nullptr)},
                            {"update", update ? *update : j::Value(false)}});
}

}  // namespace sketvane::engine
