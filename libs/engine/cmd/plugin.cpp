// The plugin commands: importing, listing, running and removing plugins,
// their panels, and the two that report or open the plugins window. None is
// an edit for the dispatcher: the runs make their own undo steps.

#include "engine/cmd/modules.hpp"
#include "engine/core/registry.hpp"
#include "engine/plugins/plugin_host.hpp"

namespace sketvane::engine {

// Each entry ties a command id to its handler, a label and a help text that gives the parameters
// and, after the arrow, the shape of the result. The help is a plain string that nothing here
// derives from the handler, so a new parameter or result key has to be written into it by hand.
void register_plugin_commands(CommandRegistry& r) {
  r.add({.id = "plugin.list",
         .label = "List plugins",
         .params_help = "{} → {plugins: [{id, name, version, main, permissions, commands, path, loaded}], last}",
         .handler = plugin_list});
  // The bar in the help separates two ways in: a path, or a manifest passed along with its module
  // as base64 text.
  r.add({.id = "plugin.import",
         .label = "Import plugin from manifest…",
         .params_help = "{path (sketvane-plugin.json or its folder) | manifest (object or JSON text), wasm (base64)} "
                        "replaces a plugin with the same id",
         .handler = plugin_import});
  r.add({.id = "plugin.remove", .label = "Remove plugin", .params_help = "{id}", .handler = plugin_remove});
  r.add({.id = "plugin.run",
         .label = "Run plugin",
         .params_help = "{id, command? (default: the first), params? (the command's parameters), fuel? (lower "
                        "instruction budget)} one undo step → {output, logs, calls, fuel, panel}",
         .handler = plugin_run});
  r.add({.id = "plugin.ui",
         .label = "Plugin panel",
         .params_help = "{id?} → plugin id's open panel (without id: the one opened last) {plugin, command, title, "
                        "controls, values}, or null",
         .handler = plugin_ui});
  // The result is described by reference to plugin.run, so a change to that help text changes what
  // this one says too.
  r.add({.id = "plugin.event",
         .label = "Use plugin panel control",
         .params_help = "{id, control, value? (a field's new value)} presses a button or sets a field in the plugin's "
                        "open panel; the plugin is called back as one undo step → like plugin.run",
         .handler = plugin_event});
  r.add({.id = "plugin.close", .label = "Close plugin panel", .params_help = "{id} → {closed}", .handler = plugin_close});
  // This id and the next begin with "plugins.", so a search for the prefix "plugin." misses both.
  r.add({.id = "plugins.runLast", .label = "Run last plugin", .params_help = "{}", .handler = plugins_run_last});
  r.add({.id = "plugins.manage",
         .label = "Manage plugins…",
         .params_help = "{}  opens the plugins window; returns the list like `plugin.list`",
         .handler = plugins_manage});
}

}  // namespace sketvane::engine
