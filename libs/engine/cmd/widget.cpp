// The canvas widget commands: inserting a widget plugin's widget, clicking
// one of its targets and listing the widgets of the document. None is an
// edit for the dispatcher: an insertion or click makes its own undo step.

#include "engine/cmd/modules.hpp"
#include "engine/core/registry.hpp"
#include "engine/plugins/plugin_host.hpp"

namespace sketvane::engine {

void register_widget_commands(CommandRegistry& r) {
  r.add({.id = "widget.insert",
         .label = "Insert widget",
         .params_help = "{plugin (a widget plugin's id), x?, y? (top-left; default: centred in the view), fuel?} the "
                        "plugin draws it; one undo step → {id, plugin, state, targets, output, logs, calls, fuel}",
         .handler = widget_insert});
  r.add({.id = "widget.click",
         .label = "Click widget",
         .params_help = "{id (a widget or a layer in one), target (see widget.list), fuel?} calls the widget's plugin "
                        "back, which redraws it; one undo step → like widget.insert",
         .handler = widget_click});
  r.add({.id = "widget.list",
         .label = "List widgets",
         .params_help = "{} → {widgets: [{id, plugin, name, page, state, targets}]}",
         .handler = widget_list});
}

}  // namespace sketvane::engine
