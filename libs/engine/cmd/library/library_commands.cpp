/*
 * Binds each team-library command id to a label, an argument help text, a handler and flags, and
 * hands the finished list to the command registry. The handlers are declared in
 * library_commands_p.hpp and defined in the other library sources, so this code holds only the
 * wiring and no library logic. Nothing is kept between calls: the table is built anew whenever it
 * is asked for, and registration asks for it once per call. The handler receives the raw JSON
 * arguments and reads its keys itself, which makes the help text a description that has to be kept
 * in step by hand.
 */
#include "engine/cmd/library/library_commands.hpp"

#include "engine/cmd/library/library_commands_p.hpp"
#include "engine/cmd/library/library_refs.hpp"

namespace sketvane::engine {

// Designated initializers must follow the member order of CommandEntry: id, label, params_help,
// handler, edits_document, then reaches_outside, which keeps its default where it is left out.
// Changing an argument means changing both the help and the handler: library_add asks for "path"
// by that literal key, whatever the text here says. Adjacent string pieces are joined without a
// separator, so a piece that ends between two words needs its own trailing space. Note the two
// close ids: "libraries.publish" opens the form and edits nothing, while "library.publish" is
// marked as editing the document.
std::vector<CommandEntry> library_command_table() {
  // Listings show the commands in this order. An entry whose handler is not
  // built yet keeps its place with a null handler and is not registered.
  return {
      {.id = "libraries.publish",
       .label = "Publish library…",
       .params_help = "{}  (opens the publish form in the Assets panel)",
       .handler = open_publish_form,
       .edits_document = false},
      {.id = "library.publish",
       .label = "Publish library",
       .params_help = "{description?, include? [component/set ids, style ids, variable collection ids or "
                      "names: exactly these], exclude? [same]}  publishes this file's components, component "
                      "sets, styles and variable collections (by default all but names starting with . or "
                      "_, or what the last publish offered; variables hidden from publishing stay out "
                      "unless something published uses them) as a new library version; save the file so "
                      "other files see it",
       .handler = publish_library,
       .edits_document = true},
      {.id = "library.list",
       .label = "List libraries",
       .params_help = "{assets? (also list each library's components, styles, variable collections and "
                      "variables, and what this file can publish)}  → enabled libraries (version, updates, "
                      "errors) and this file's published library",
       .handler = library_list,
       .edits_document = false,
       .reaches_outside = true},
      {.id = "library.publishToServer",
       .label = "Publish library to server",
       .params_help = "{server? (an edit link of this file on a sketvane-server; omit while this file is in "
                      "a live session on a server, or give the server's address with its key to keep the "
                      "file there first), key?, description?, include?, exclude? (as library.publish)}  "
                      "publishes the library as the next version of the one kept on the server under this "
                      "file (per-asset versions as library.publish); files that enabled it with a link of "
                      "the file see the update → {id, version, components, styles, collections, variables, "
                      "file?, edit?, view? (links when the file was kept there now)}",
       .handler = publish_library_to_server,
       .edits_document = false,
       .reaches_outside = true},
      {.id = "library.add",
       .label = "Add library",
       .params_help = "{path (.sketvane file published as a library, or a share link of a file on a server: "
                      "a view link is enough)}",
       .handler = library_add,
       .edits_document = true},
      {.id = "library.usage",
       .label = "Library usage",
       .params_help = "{library? (an enabled team library: id, name or link; omit for this file's library "
                      "on its server)}  → what files report: {id, name, instances, files: [{name, updated, "
                      "instances}], components: [{id, name, instances, files}]}",
       .handler = library_usage,
       .edits_document = false,
       .reaches_outside = true},
      {.id = "library.swap",
       .label = "Swap library",
       .params_help = "{from (an enabled library: id, name or path), to (another enabled library)}  "
                      "re-points every component instance, style and variable copied from `from` to the "
                      "published one of the same name in `to` (instances keep their overrides) → "
                      "{components, styles, variables, unmatched: [names still from `from`], removed "
                      "(nothing of `from` is used any more: it was removed)}",
       .handler = library_swap,
       .edits_document = true},
      {.id = "library.remove",
       .label = "Remove library",
       .params_help = "{id (library id, name or path)}  (copies still in use stay; unused ones are dropped)",
       .handler = library_remove,
       .edits_document = true},
      {.id = "library.updates",
       .label = "Library updates",
       .params_help = "{}  → the components, styles, variable collections and variables with a newer "
                      "published version, and variables new to a library collection this file extends "
                      "(listed without an `id`: no copy yet)",
       .handler = library_updates,
       .edits_document = false,
       .reaches_outside = true},
      {.id = "library.acceptUpdates",
       .label = "Accept library updates",
       .params_help = "{ids? [library ids; all when omitted]}  pulls updated components, styles, variable "
                      "collections and variables in (instances keep their overrides; bound layers follow)",
       .handler = accept_library_updates,
       .edits_document = true},
      {.id = "library.place",
       .label = "Place library component",
       .params_help = "{library (id, name or path), component (id or name of a published component, set or "
                      "variant), x?, y? (page point; default the view's centre)}",
       .handler = place_library_component,
       .edits_document = true},
      {.id = "library.swapAt",
       .label = "Swap instance to library component",
       .params_help = "{library, component (id or name of a published component, set or variant), x, y "
                      "(page point)}  copies the component in and swaps the instance there to it (as "
                      "instance.swapAt)",
       .handler = swap_instance_to_library_component,
       .edits_document = true},
      {.id = "library.import",
       .label = "Import library component",
       .params_help = "{library, component}  → {component (local, read-only main to instantiate with "
                      "instance.create)}",
       .handler = import_library_component,
       .edits_document = true},
      {.id = "library.applyStyle",
       .label = "Apply library style",
       .params_help = "{library, style (id or name of a published style), ids?, target? (fill|stroke)}  "
                      "copies the style in (linked, read-only) and applies it",
       .handler = apply_library_style,
       .edits_document = true},
      {.id = "library.importVariable",
       .label = "Import library variable",
       .params_help = "{library, variable (id or name of a published variable)}  → {variable (local, "
                      "read-only linked copy to use with variable.bind, or as an alias in variable.set)}",
       .handler = import_library_variable,
       .edits_document = true},
      {.id = "library.bindVariable",
       .label = "Bind library variable",
       .params_help = "{library, variable (id or name of a published variable), field (as variable.bind), "
                      "ids?}  copies the variable in (linked, read-only) and binds it",
       .handler = bind_library_variable,
       .edits_document = true},
      {.id = "library.aliasVariable",
       .label = "Alias library variable",
       .params_help = "{library, alias (id or name of a published variable of the same type), variable (a "
                      "local variable), mode? (default first)}  copies the library variable in (linked, "
                      "read-only) and makes the local variable's value an alias of it",
       .handler = alias_library_variable,
       .edits_document = true},
      {.id = "library.setVariableMode",
       .label = "Set library variable mode",
       .params_help = "{library, collection (id or name of a published collection), mode (id or name), ids? "
                      "(frames; the page when omitted)}  copies the collection in (linked, read-only) and "
                      "sets its mode on the frames",
       .handler = set_library_variable_mode,
       .edits_document = true},
      {.id = "library.extendCollection",
       .label = "Extend library collection",
       .params_help = "{library, collection (id or name of a published collection), name? (default \"<name> "
                      "(extended)\")}  → {id}: a collection of this file with the library collection's "
                      "modes and variables (they follow its updates); override their values per mode with "
                      "variable.set (variable.resetOverride goes back to the inherited value) and add "
                      "variables of its own",
       .handler = extend_library_collection,
       .edits_document = true},
  };
}

// Registration takes the same table that listings use, so an id, its flags and its handler are
// written down in one place. To add a command, declare its handler in library_commands_p.hpp and
// put an entry at the wanted position in the table; this function needs no change. Every entry
// names a handler at present, so none is held back.
void register_library_commands(CommandRegistry& r) { r.add_built(library_command_table()); }

}  // namespace sketvane::engine
