#pragma once

namespace sketvane::engine {

class CommandRegistry;

// One entry point per command module, called by the registry in its fixed
// order. Each runs once per process, when the first command looks up the
// registry: marked cold, they are laid out together in the program instead
// of each paging in a part of its module's code.
[[gnu::cold]] void register_edit_commands(CommandRegistry& r);
[[gnu::cold]] void register_arrange_commands(CommandRegistry& r);
[[gnu::cold]] void register_structure_commands(CommandRegistry& r);
// Section contents, resolving ready-for-dev changes and the focus view.
[[gnu::cold]] void register_section_commands(CommandRegistry& r);
// The registry's own entry "layout.setTrack", whose handler lives with the
// structure commands.
[[gnu::cold]] void register_layout_track_command(CommandRegistry& r);
[[gnu::cold]] void register_page_commands(CommandRegistry& r);
// The view commands: zoom and view flags, tools, panels and windows,
// preferences and the theme.
[[gnu::cold]] void register_view_commands(CommandRegistry& r);
// The file, version and tab commands.
[[gnu::cold]] void register_file_commands(CommandRegistry& r);
// The branch commands: create, open, list, review, update, merge, archive.
[[gnu::cold]] void register_branch_commands(CommandRegistry& r);
// The text commands whose handlers exist.
[[gnu::cold]] void register_text_commands(CommandRegistry& r);
// The shared-style and variable commands whose handlers exist.
[[gnu::cold]] void register_style_commands(CommandRegistry& r);
// The settings of single variables, their copies and overrides, and the
// renaming, moving and removing of modes and collections.
[[gnu::cold]] void register_variable_commands(CommandRegistry& r);
// "variable.export" and "variable.import": the local variables JSON and CSS
// custom properties.
[[gnu::cold]] void register_variable_exchange_commands(CommandRegistry& r);
// The registry's own entries "image.adjust", "image.savePreset",
// "image.deletePreset" and "image.presets", whose handlers live with the
// styles: they follow the style module's list.
[[gnu::cold]] void register_image_adjust_commands(CommandRegistry& r);
// Layer creation: node.create, its shortcuts and the frame and image
// commands built on it.
[[gnu::cold]] void register_node_create_commands(CommandRegistry& r);
// The component commands whose handlers exist: making components, sets and
// variants, and defining and binding component properties.
[[gnu::cold]] void register_component_commands(CommandRegistry& r);
// The prototype interaction commands: adding, editing, removing and
// clearing a layer's interactions.
[[gnu::cold]] void register_proto_commands(CommandRegistry& r);
// The prototype action commands: single actions and conditional blocks
// anywhere in an interaction's action tree, and expression evaluation.
[[gnu::cold]] void register_proto_action_commands(CommandRegistry& r);
// The comment commands: adding, answering, editing, reacting to, resolving,
// moving, deleting and reading threads, and listing, opening and stepping
// through them.
[[gnu::cold]] void register_comment_commands(CommandRegistry& r);
// Dev mode's inspection: "inspect.code", "inspect.readyForDev",
// "inspect.assets", "inspect.properties" and "inspect.componentCode".
[[gnu::cold]] void register_inspect_commands(CommandRegistry& r);
// The two code answers of the inspection group, each at its place in it
// (inspect_code.cpp).
[[gnu::cold]] void register_inspect_code_command(CommandRegistry& r);
[[gnu::cold]] void register_component_code_command(CommandRegistry& r);
// After the inspection group's code answers: the component playground
// (playground.cpp) and the code connect commands (code_connect.cpp).
[[gnu::cold]] void register_playground_command(CommandRegistry& r);
[[gnu::cold]] void register_code_connect_commands(CommandRegistry& r);
// The annotation commands: adding, editing, removing and listing a layer's
// annotations, and the document's annotation categories.
[[gnu::cold]] void register_annotation_commands(CommandRegistry& r);
// The dev resource commands: a layer's links for developers.
[[gnu::cold]] void register_dev_resource_commands(CommandRegistry& r);
// "measure.distances" and "measure.padding", after the dev resources.
[[gnu::cold]] void register_measure_commands(CommandRegistry& r);
// The live-collaboration commands whose handlers exist.
[[gnu::cold]] void register_collab_commands(CommandRegistry& r);
// The presence commands (follow, pointer, cursor chat, spotlight), which
// close the collaboration list.
[[gnu::cold]] void register_collab_presence_commands(CommandRegistry& r);
// "collab.diff", an entry of the registry's own that follows the
// annotation list.
[[gnu::cold]] void register_collab_diff_command(CommandRegistry& r);
// The files this computer keeps on team servers: listing, opening again,
// forgetting and recovering them.
[[gnu::cold]] void register_online_file_commands(CommandRegistry& r);
// "collab.registerLinks": this program as the opener of invite links.
[[gnu::cold]] void register_invite_link_command(CommandRegistry& r);
// The plugin commands: import, list, run, panels, remove.
[[gnu::cold]] void register_plugin_commands(CommandRegistry& r);
// Browsing, installing from, publishing to and withdrawing from a team
// server's plugin directory.
[[gnu::cold]] void register_plugin_directory_commands(CommandRegistry& r);
// The canvas widget commands: insert, click, list.
[[gnu::cold]] void register_widget_commands(CommandRegistry& r);

}  // namespace sketvane::engine
