#include "engine/cmd/modules.hpp"

#include "engine/cmd/library/library_commands.hpp"
#include "engine/cmd/list_items_p.hpp"
#include "engine/core/registry.hpp"
#include "engine/shapebuilder/shape_builder.hpp"
#include "engine/templates/catalogue.hpp"
#include "engine/vectoredit/commands.hpp"

namespace sketvane::engine {

namespace {

// The registry's own entries whose handlers live in the command modules;
// each group stands at its fixed place between the modules' lists.
[[gnu::cold]] void add_list_moves(CommandRegistry& r) {
  r.add({.id = "fill.move",
         .label = "Move fill",
         .params_help = "{ids?, from, to} (indices in the fill list, bottom first)",
         .handler = fill_move,
         .edits_document = true});
  r.add({.id = "stroke.move",
         .label = "Move stroke",
         .params_help = "{ids?, from, to} (indices in the stroke list, bottom first)",
         .handler = stroke_move,
         .edits_document = true});
  r.add({.id = "effect.move",
         .label = "Move effect",
         .params_help = "{ids?, from, to} (indices in the effect list, bottom first)",
         .handler = effect_move,
         .edits_document = true});
  r.add({.id = "grid.move",
         .label = "Move layout grid",
         .params_help = "{ids?, from, to} (indices in the layout grid list, bottom first)",
         .handler = grid_move,
         .edits_document = true});
}

// The starter templates, the last of the registry's own entries.
[[gnu::cold]] void add_templates(CommandRegistry& r) {
  r.add({.id = "template.list",
         .label = "List templates",
         .params_help = "{}  the starter templates: [{id, name, description, kind (app|website|kit|media), size}]",
         .handler = template_list});
  r.add({.id = "file.newFromTemplate",
         .label = "New from template",
         .params_help = "{template (an id from `template.list`), name? (the document's name; default the "
                        "template's)}  opens a new, unsaved document built from the template → {index, template}; "
                        "without `template`, returns {templates} (and the app shows them to pick from)",
         .handler = new_from_template});
}

}  // namespace

// Cold with the modules' entry points (see modules.hpp).
[[gnu::cold]] CommandRegistry build_command_registry() {
  CommandRegistry r;
  // The one ordered list of command modules; listings show this order.
  // Modules are added here as their handlers land, each in its place.
  register_node_create_commands(r);
  register_edit_commands(r);
  add_list_moves(r);
  register_arrange_commands(r);
  register_structure_commands(r);
  register_section_commands(r);
  register_layout_track_command(r);
  register_file_commands(r);
  register_page_commands(r);
  register_view_commands(r);
  register_text_commands(r);
  register_style_commands(r);
  register_image_adjust_commands(r);
  register_variable_commands(r);
  register_variable_exchange_commands(r);
  register_component_commands(r);
  register_library_commands(r);
  register_proto_commands(r);
  register_proto_action_commands(r);
  register_comment_commands(r);
  register_vector_edit_commands(r);
  register_shape_builder_commands(r);
  register_inspect_commands(r);
  register_annotation_commands(r);
  register_dev_resource_commands(r);
  register_measure_commands(r);
  register_collab_diff_command(r);
  register_branch_commands(r);
  register_plugin_commands(r);
  register_plugin_directory_commands(r);
  register_widget_commands(r);
  register_collab_commands(r);
  register_online_file_commands(r);
  register_invite_link_command(r);
  add_templates(r);
  return r;
}

}  // namespace sketvane::engine
