/*
 * Turns the library named in a command's arguments into its enabled entry plus its published
 * contents, beside small helpers for messages, forwarded arguments and the publish form.
 * resolve_library goes from the cheapest check to the dearest: the argument, the open document,
 * the enabled list, then the fetch, and last the id of what came back. Each failure returns at
 * once, so the fetch runs only for a library the document has enabled.
 */
#include "engine/cmd/library/library_refs.hpp"

#include <utility>

#include "base/quote_input.hpp"
#include "engine/cmd/library/library_commands_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/library_fetch.hpp"

namespace sketvane::engine {

std::expected<ResolvedLibrary, CommandError> resolve_library(Engine& engine, std::string_view command,
                                                             const json::Value& args) {
  auto name = arg_str_required(command, args, "library");
  if (!name) return std::unexpected(std::move(name.error()));
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::LibraryLink* found = find_enabled_library(tab->document->libraries->enabled, *name);
  if (!found)
    return std::unexpected(CommandError::invalid_params_with(
        command, "no enabled library `" + base::quote_input(*name) +
                     "` (library.list shows them; library.add enables one)"));
  // A copy, because `found` points into the document's own list, while the result must stand
  // without it.
  doc::LibraryLink link = *found;

  auto library = fetch_team_library(engine, link.path, false);
  if (!library) return std::unexpected(std::move(library.error()));
  // Ids decide, not names: a library renamed at the same path still resolves.
  if ((*library)->manifest.id != link.id)
    return std::unexpected(
        CommandError::failed(base::quote_input(link_token(link.path)) + " now holds another library (" +
                             quoted_library_name((*library)->manifest.name) + "): remove " +
                             quoted_library_name(link.name) + " and add the file again"));
  return ResolvedLibrary{.link = std::move(link), .library = std::move(*library)};
}

json::Object copy_args(const json::Value& source, std::span<const std::string_view> keys, json::Object target) {
  for (std::string_view key : keys) {
    const json::Value* value = source.find(key);
    if (!value || value->is_null()) continue;
    target.insert(json::Key(key), *value);
  }
  return target;
}

std::string link_token(std::string_view text) { return hide_link_token(text); }

std::string quoted_library_name(std::string_view name) { return "\"" + base::quote_input(name) + "\""; }

// Queues a request for the UI and needs no open document; ok means only that the request was made.
CommandResult open_publish_form(Engine& engine, const json::Value&) {
  request_ui(engine, "panel.libraries", json::Value(json::Object{{"publish", true}}));
  return ok_result();
}

}  // namespace sketvane::engine
