// Taking a team library in, looking at the libraries a file uses, letting
// one go again, and asking a team server which files use a library.

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "base/quote_input.hpp"
#include "base/utf8.hpp"
#include "engine/cmd/library/library_commands_p.hpp"
#include "engine/cmd/library/library_refs.hpp"
#include "engine/core/args.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/library_fetch.hpp"
#include "engine/library/library_copies.hpp"
#include "engine/library/library_listings.hpp"

namespace sketvane::engine {

namespace {

using json::Array;
using json::Object;
using json::Value;

// These ids name the command in argument errors, so they must match the ids in
// library_command_table. "library.list" needs none, as it raises no argument error.
constexpr std::string_view kAdd = "library.add";
constexpr std::string_view kRemove = "library.remove";
constexpr std::string_view kUsage = "library.usage";

// A server link as given, trimmed; a path made absolute against the
// current folder, so that the file is found again from anywhere.
std::string library_link(std::string_view argument) {
  // Trimming comes first, so that blanks around a pasted argument neither hide a server link nor
  // become part of a file name.
  const std::string_view trimmed = base::utf8::trim_white_space(argument);
  // Server links leave here unchanged: the path handling below would take one for a relative path
  // and put the current folder in front of it.
  if (is_server_link(trimmed)) return std::string(trimmed);
  std::error_code ec;
  // The error_code overload reports failure without throwing that error, and the trimmed text is
  // then used as it stands. The file need not exist for this step. In the folder /home/work,
  // "libs/ui.sketvane" becomes "/home/work/libs/ui.sketvane".
  const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(trimmed), ec);
  if (ec || absolute.empty()) return std::string(trimmed);
  std::string scratch;
  // The text is copied into a string of its own before scratch, which the conversion may use, goes
  // out of scope.
  return std::string(base::utf8::lossy(absolute.native(), scratch));
}

// Adds the manifest's identity to a contents listing taken by value, so a caller can pass a
// temporary without a copy. "path" is the link that gets stored, which for a file is the absolute
// path and not what the user typed.
Object with_identity(Object assets, const doc::PublishedLibrary& library, std::string_view link) {
  assets.insert("id", library.manifest.id);
  assets.insert("name", library.manifest.name);
  assets.insert("version", library.manifest.version);
  assets.insert("path", Value(link));
  return assets;
}

// Manifest lists can hold entries that are not published, so their size is not the number to show.
// Flags of true, false, true count as 2. The cast turns the signed result of count_if into the
// unsigned type used for JSON counts.
template <class Entries>
std::uint64_t published_count(const Entries& entries) {
  return static_cast<std::uint64_t>(std::count_if(entries.begin(), entries.end(), [](const auto& e) { return e.published; }));
}

// One enabled library as "library.list" shows it: fetched afresh, with
// "error" in place of what could not be read.
Object listed_library(Engine& engine, const doc::LibraryLink& link, bool assets) {
  // These fields come from the link stored in the document, so a library that cannot be reached is
  // still listed. "seenVersion" is the version on that link; "version", added further down, is the
  // one the fetch found.
  Object out{{"id", link.id},
             {"name", link.name},
             {"path", link.path},
             {"server", is_server_link(link.path)},
             {"seenVersion", link.version}};
  // The last argument is true here, while library_add and library_usage pass false.
  auto fetched = fetch_team_library(engine, link.path, true);
  if (!fetched) {
    // A failed fetch ends only this entry. The function returns an object and not a command error,
    // so the other libraries are still listed.
    out.insert("error", fetched.error().to_string());
    return out;
  }
  const doc::PublishedLibrary& library = **fetched;
  // A path can come to hold a different library after it was enabled. The ids are compared before
  // anything else is taken from the fetched manifest, since its version and updates would say
  // nothing about the library that was linked.
  if (library.manifest.id != link.id) {
    out.insert("error",
               "the file now holds another library (" + quoted_library_name(library.manifest.name) + ")");
    return out;
  }
  out.insert("version", library.manifest.version);
  out.insert("description", library.manifest.description);
  const OpenDoc* tab = engine.active_tab();
  // Updates are counted against the document of the tab active after the fetch; with no active tab
  // the count is 0.
  const std::size_t updates = tab ? pending_library_updates(*tab->document, library).size() : 0;
  out.insert("updates", static_cast<std::uint64_t>(updates));
  if (assets) {
    // The contents are merged into the entry itself, whereas published_summary nests them under
    // "assets". The temporary object lives until the loop ends, so its keys and values can be
    // moved out.
    for (json::Member& m : library_contents_json(library)) out.insert(std::move(m.key), std::move(m.value));
  }
  return out;
}

Value published_summary(const doc::Document& document, bool assets) {
  // A file that has never been published gives a JSON null, which library_list passes on under
  // "published".
  if (!document.published_library) return Value();
  const doc::PublishedLibrary& library = *document.published_library;
  const doc::LibraryManifest& m = library.manifest;
  Object out{{"id", m.id},
             {"name", m.name},
             {"version", m.version},
             {"description", m.description},
             {"time", m.time},
             {"components", published_count(m.components)},
             {"styles", published_count(m.styles)},
             {"collections", published_count(m.collections)},
             {"variables", published_count(m.variables)}};
  if (assets) out.insert("assets", library_contents_json(library));
  return out;
}

Object publishable(const doc::Document& document) {
  // Describes what the document could publish as it is now, as opposed to published_summary, which
  // reports the last published version. The candidates are everything on offer, and the selection
  // is the default choice among them; the previous publication passed in is null for a file that
  // has none. The choices become sets before each listing receives them next to its candidates.
  const PublishCandidates contents = library_contents(document);
  const PublishSelection chosen = default_publish_selection(document, document.published_library.get());
  const std::set<NodeId> components(chosen.components.begin(), chosen.components.end());
  const TextSet styles(chosen.styles.begin(), chosen.styles.end());
  const TextSet collections(chosen.collections.begin(), chosen.collections.end());
  return Object{{"components", component_listing(document, components, contents.components)},
                {"styles", style_listing(document, styles, contents.styles)},
                {"collections", collection_listing(document, collections, contents.collections)}};
}

// The usage report of the library under the link, with the names the
// manifest gives its components.
Value usage_result(const doc::LibraryManifest& manifest, const collab::LibraryAnswer::Usage& usage) {
  // Totals for one component over all reporting files: how many instances there are, and how many
  // files listed it.
  struct Component {
    std::uint64_t instances = 0;
    std::uint64_t files = 0;
  };
  std::map<std::uint64_t, Component> components;
  Array files;
  // Each file adds one row and also feeds the component totals. If file A reports 3 of component 7
  // and 1 of component 9, and file B reports 2 of component 7, the rows say 4 and 2, component 7
  // ends at 5 instances in 2 files, and component 9 at 1 in 1.
  for (const collab::FileUsage& f : usage.files) {
    std::uint64_t instances = 0;
    std::set<std::uint64_t> listed;
    for (const auto& [key, count] : f.usage.components) {
      instances += count;
      components[key].instances += count;
      // A component is counted once per file even if the report names it twice, while its
      // instances are added each time.
      if (listed.insert(key).second) ++components[key].files;
    }
    files.emplace_back(Object{{"name", f.usage.file}, {"updated", f.updated}, {"instances", instances}});
  }
  // The map cannot be ordered by count, so its pairs are copied out. They arrive by ascending id
  // and the stable sort keeps that order among equal counts, which makes the result repeatable.
  std::vector<std::pair<std::uint64_t, Component>> order(components.begin(), components.end());
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.second.instances > b.second.instances; });
  Array rows;
  std::uint64_t total = 0;
  for (const auto& [key, c] : order) {
    // Files may still report a component that the manifest does not list. Its row is kept with a
    // null name, so the total still covers every reported instance.
    const auto entry = std::find_if(manifest.components.begin(), manifest.components.end(),
                                     [&](const doc::LibraryAsset& a) { return a.id == key; });
    Value name = entry == manifest.components.end() ? Value() : Value(entry->name);
    rows.emplace_back(Object{{"id", key}, {"name", std::move(name)}, {"instances", c.instances}, {"files", c.files}});
    total += c.instances;
  }
  return Object{{"id", manifest.id},
                {"name", manifest.name},
                {"instances", total},
                {"files", std::move(files)},
                {"components", std::move(rows)}};
}

}  // namespace

CommandResult library_add(Engine& engine, const Value& args) {
  auto argument = arg_str_required(kAdd, args, "path");
  if (!argument) return std::unexpected(std::move(argument.error()));
  const std::string link = library_link(*argument);
  // Fetching comes before any change, so a link that cannot be read leaves the document as it was.
  // The reference below points into the fetched result, which therefore has to live until the
  // answer is built.
  auto fetched = fetch_team_library(engine, link, false);
  if (!fetched) return std::unexpected(std::move(fetched.error()));
  const doc::PublishedLibrary& library = **fetched;

  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& document = *tab->document;
  // A file cannot enable itself. The manifest id is compared and not the path, so this also holds
  // when the file is given through another link.
  if (document.published_library && document.published_library->manifest.id == library.manifest.id)
    return std::unexpected(CommandError::not_available(
        std::string(kAdd), "this file is the library " + quoted_library_name(library.manifest.name)));

  const auto& enabled = document.libraries->enabled;
  // The search goes by library id, so adding a library again under another path finds its existing
  // entry and makes no second one. If path and name also match, neither branch runs and the
  // document is not touched.
  const auto same = std::find_if(enabled.begin(), enabled.end(),
                                 [&](const doc::LibraryLink& l) { return l.id == library.manifest.id; });
  if (same == enabled.end()) {
    tab->document.make_mut().libraries.make_mut().enabled.push_back({.id = library.manifest.id,
                                                                      .name = library.manifest.name,
                                                                      .path = link,
                                                                      .version = library.manifest.version});
  } else if (same->path != link || same->name != library.manifest.name) {
    // The same library from another place, or renamed since: one entry
    // per library, keeping the version its copies were taken at.
    const std::size_t index = static_cast<std::size_t>(same - enabled.begin());
    // The entry is looked up again by index, because make_mut may hand out a different document
    // and the iterator belongs to the list read before. The version is left alone: an entry at
    // version 3 whose library is now at 5 stays at 3, so the gap is not hidden.
    doc::LibraryLink& entry = tab->document.make_mut().libraries.make_mut().enabled[index];
    entry.path = link;
    entry.name = library.manifest.name;
  }
  return Value(with_identity(library_contents_json(library), library, link));
}

CommandResult library_list(Engine& engine, const Value& args) {
  const Value* assets_arg = arg_value(args, "assets");
  // A missing "assets", or a value that cannot be read as a boolean, means the short listing.
  const bool assets = assets_arg && value_as_bool(*assets_arg).value_or(false);
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // The list as it is now: read once, whatever the fetches do.
  const DocHandle document = tab->document;
  Array libraries;
  // The links are references into the handle held above, which keeps them valid while each library
  // is fetched in turn.
  for (const doc::LibraryLink& link : document->libraries->enabled)
    libraries.emplace_back(listed_library(engine, link, assets));
  Object out{{"libraries", std::move(libraries)}, {"published", published_summary(*document, assets)}};
  if (assets) out.insert("publishable", publishable(*document));
  return Value(std::move(out));
}

CommandResult library_remove(Engine& engine, const Value& args) {
  auto argument = arg_str_required(kRemove, args, "id");
  if (!argument) return std::unexpected(std::move(argument.error()));
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // The result points into the document's own list, so it can only be used until that list is
  // changed.
  const doc::LibraryLink* found = find_enabled_library(tab->document->libraries->enabled, *argument);
  if (!found)
    return std::unexpected(CommandError::invalid_params_with(
        kRemove, "no enabled library `" + base::quote_input(*argument) + "`"));
  // The id is copied because the erase below destroys the entry it belongs to, and it is needed
  // afterwards to find the copies and to build the answer.
  const std::string id = found->id;
  doc::Document& document = tab->document.make_mut();
  std::erase_if(document.libraries.make_mut().enabled, [&](const doc::LibraryLink& l) { return l.id == id; });
  auto dropped = drop_unused_library_copies(document, id);
  if (!dropped) return std::unexpected(std::move(dropped.error()));
  // The answer carries the library id even when the caller named the library by something else.
  return Value(Object{{"removed", id}});
}

CommandResult library_usage(Engine& engine, const Value& args) {
  std::string link;
  // With "library" given, the link comes from the enabled list; without it, from the place on a
  // server where the active file is kept. Both ways end in one server link for the calls below.
  if (const std::optional<std::string> named = arg_str(args, "library")) {
    const OpenDoc* tab = engine.active_tab();
    if (!tab) return std::unexpected(CommandError::no_open_document());
    const doc::LibraryLink* found = find_enabled_library(tab->document->libraries->enabled, *named);
    if (!found)
      return std::unexpected(CommandError::invalid_params_with(
          kUsage, "no enabled library `" + base::quote_input(*named) + "`"));
    // Libraries enabled from a file path are refused before anything is fetched, as there is no
    // server to ask about them.
    if (!is_server_link(found->path))
      return std::unexpected(CommandError::invalid_params_with(
          kUsage, quoted_library_name(found->name) +
                      " is a library file, not a team library: only a server knows which files use it"));
    link = found->path;
  } else {
    std::optional<std::string> online = online_file_of_active(engine);
    if (!online)
      return std::unexpected(
          CommandError::invalid_params(kUsage, "name an enabled team library, or open this file from its server"));
    link = std::move(*online);
  }

  // Two requests are needed: the usage report identifies components by number only, and the
  // manifest fetched here supplies their names and the library's own.
  auto fetched = fetch_team_library(engine, link, false);
  if (!fetched) return std::unexpected(std::move(fetched.error()));
  auto answer = library_server_call(engine, link, LibraryUsage{});
  if (!answer) return std::unexpected(std::move(answer.error()));
  // The answer can hold other kinds of value, so anything but a usage report is turned into an
  // error and not read as an empty one.
  const auto* usage = std::get_if<collab::LibraryAnswer::Usage>(&answer->value);
  if (!usage) return std::unexpected(CommandError::failed(unexpected_answer_message(*answer)));
  return usage_result((*fetched)->manifest, *usage);
}

}  // namespace sketvane::engine
