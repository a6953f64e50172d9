// The file, version and tab commands: one table in listing order. Rows whose
// handler is not in this build yet stay in the table, unregistered, so the
// listing grows in place as they land.

#include <array>

#include "engine/cmd/file_export_p.hpp"
#include "engine/cmd/file_p.hpp"
#include "engine/cmd/file_versions_p.hpp"
#include "engine/cmd/image_place_p.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::engine {

namespace file_cmd {

namespace {

// Ids, labels, parameter help and flags exactly as listings show them.
constexpr std::array<CommandEntry, 32> kTable{{
    {.id = "file.new", .label = "New design file", .params_help = "{name?}", .handler = file_new},
    {.id = "file.open",
     .label = "Open",
     .params_help = "{path, variables? (REST: the local variables JSON as an object, JSON text or a path; default "
                    "`<name>.variables.json` or `variables.json` next to the file)} (.sketvane, .json: tallowbay UI "
                    "or REST API file JSON, .fig (best effort), .svg, .png, .jpg …); REST and .fig imports return "
                    "`warnings`",
     .handler = file_open},
    {.id = "file.openRecent",
     .label = "Open recent",
     .params_help = "{path? | index? (into the list), clear? (forget them all), remove? (a path: forget that one)}  "
                    "opens a recent file; a file that no longer exists is dropped from the list. Returns the list, "
                    "newest first: {files: [{path, name, exists}]} (opening returns what `file.open` does)",
     .handler = file_open_recent},
    {.id = "file.save",
     .label = "Save",
     .params_help = "{path?} (programmatic saves need a path the first time; refused when another program changed "
                    "the tab's file since it was opened or saved here)",
     .handler = file_save,
     .leaves_version_preview = true,
     .writes_files = true},
    {.id = "file.saveAs",
     .label = "Save as",
     .params_help = "{path}  (writes the file even when another program changed it)",
     .handler = file_save_as,
     .leaves_version_preview = true,
     .writes_files = true},
    {.id = "file.export",
     .label = "Export",
     .params_help = R"({ids? (default selection, else the page), format? (png|jpg|svg|pdf|webp, or fig: the whole file as .fig, experimental, with `warnings` for what was left out; other apps may not open every file), scale? (default 1) | size? (2x|512w|512h or {by: scale|width|height, value}: a scale, or a width or height in pixels), path? (else returns base64 `data`), bleed? (PDF: points, or with a unit: "3mm", "0.125in", "9pt"), cropMarks?, bleedMarks?, cmyk? (PDF print options)})",
     .handler = file_export,
     .file_write_args = {"path"}},
    {.id = "file.exportLayers",
     .label = "Export layers",
     .params_help = R"({ids? (default the selection, else every layer on the page with export settings), assets? (true: the Inspect tab's assets in and under them instead: layers with export settings, icons as SVG, images as PNG), dir? (folder to write into; else each file comes back as base64 `data`), bleed? (PDF: points, or with a unit: "3mm", "0.125in", "9pt"), cropMarks?, bleedMarks?, cmyk? (PDF print options): for every PDF instead of each setting's own}  every layer once per export setting, named `<layer><suffix>.<format>` ("@2x" when a scaled export has no suffix; repeats get " 2"; slashes in a layer name make folders). Returns {files: [{name, id, bytes, path | data}], skipped (layers without settings)})",
     .handler = file_export_layers,
     .file_write_args = {"dir"}},
    {.id = "file.exportSvg",
     .label = "Export selection as SVG",
     .params_help = "{ids?, path?}",
     .handler = file_export_svg,
     .file_write_args = {"path"}},
    {.id = "file.exportFramesPdf",
     .label = "Export frames to PDF",
     .params_help = R"({path?, page? (page id, default the current page), bleed? (PDF: points, or with a unit: "3mm", "0.125in", "9pt"), cropMarks?, bleedMarks?, cmyk? (PDF print options)}  every top-level frame in reading order, one PDF page each; returns base64 `data` without a path)",
     .handler = file_export_frames_pdf,
     .file_write_args = {"path"}},
    {.id = "file.import",
     .label = "Import",
     .params_help = "{path | data (base64) + name, x?, y?, center? (SVG: centre it on x, y), variables? (REST: the "
                    "local variables JSON as an object, JSON text or a path)}  SVG becomes an editable frame (shapes, "
                    "text, gradients, masks, effects; with `warnings` for what it left out), images become image "
                    "layers, .sketvane, REST API file JSON and .fig pages are appended with their variables and flows "
                    "(REST and .fig: with `warnings`)",
     .handler = file_import,
     .edits_document = true},
    {.id = "file.placeImage",
     .label = "Place image",
     .params_help = "{path | data, x?, y?}",
     .handler = place_image,
     .edits_document = true},
    {.id = "file.close",
     .label = "Close tab",
     .params_help = "{index?, force? (discard unsaved changes)}",
     .handler = file_close,
     .leaves_version_preview = true},
    {.id = "file.recover",
     .label = "Recover file",
     .params_help = "{path}  open a recovery copy (written while the app runs, read back after a crash) as a "
                    "document with unsaved changes and no path: saving asks where → {index}",
     .handler = file_recover},
    {.id = "file.rename", .label = "Rename file", .params_help = "{name}", .handler = file_rename, .edits_document = true},
    {.id = "file.colorProfile",
     .label = "Color profile",
     .params_help = "{profile?: srgb|displayP3, convert? (default true: convert colour values so colours keep their "
                    "appearance; false: keep the values and reinterpret them)}  without `profile`, returns the "
                    "current one (and the app opens the dialog). Returns {profile, changed}",
     .handler = file_color_profile,
     .edits_document = true},
    {.id = "file.duplicate",
     .label = "Duplicate file",
     .params_help = "{}",
     .handler = file_duplicate,
     .leaves_version_preview = true},
    {.id = "file.revert",
     .label = "Revert to saved",
     .params_help = "{}  leave the live session first, if any",
     .handler = file_revert,
     .leaves_version_preview = true,
     .refused_while_live = "leave the live session before reverting to the saved file"},
    {.id = "file.saveVersion",
     .label = "Save to version history",
     .params_help = "{name?, description?}  snapshot the document into the file's version history (on a branch tab: "
                    "the branch's own history; kept when the file is saved); returns the version",
     .handler = file_save_version,
     .leaves_version_preview = true},
    {.id = "file.versionHistory",
     .label = "Show version history",
     .params_help = "{}  opens the panel; returns the versions like `version.list`",
     .handler = file_version_history},
    {.id = "version.list",
     .label = "List versions",
     .params_help = "{}  the version history, oldest first: [{id, index, name, description, time (Unix seconds), "
                    "auto?, previewing?}]",
     .handler = version_list},
    {.id = "version.restore",
     .label = "Restore version",
     .params_help = "{id | index}  replace the design with the version (one undo step; the file name and the "
                    "comments stay; the design as it was is kept in the history first, unless a version of it was "
                    "just saved or restored)",
     .handler = version_restore,
     .edits_document = true,
     .leaves_version_preview = true},
    {.id = "version.rename",
     .label = "Rename version",
     .params_help = "{id | index, name, description?}  a titled autosave becomes a named version",
     .handler = version_rename},
    {.id = "version.delete", .label = "Delete version", .params_help = "{id | index}", .handler = version_delete},
    {.id = "version.preview",
     .label = "View version",
     .params_help = "{id | index}  show the version on the canvas in place of the document (read-only; "
                    "`version.restore` keeps it, `version.exitPreview` goes back)",
     .handler = version_preview,
     .switches_version_preview = true},
    {.id = "version.autosave",
     .label = "Autosave version",
     .params_help = "{}  save an automatic checkpoint when the document has unsaved changes since the last version "
                    "(the app does this every 30 minutes); keeps the newest 20 autosaves → {saved, version?}",
     .handler = version_autosave},
    {.id = "version.exitPreview",
     .label = "Back to current version",
     .params_help = "{}  end a version preview",
     .handler = version_exit_preview},
    {.id = "version.duplicate",
     .label = "Duplicate version",
     .params_help = "{id | index}  open the version as a new document; returns its tab `index`",
     .handler = version_duplicate},
    {.id = "doc.switch", .label = "Switch document", .params_help = "{index}", .handler = doc_switch},
    {.id = "doc.nextTab", .label = "Next tab", .params_help = "{}", .handler = doc_next_tab},
    {.id = "doc.previousTab", .label = "Previous tab", .params_help = "{}", .handler = doc_previous_tab},
    {.id = "doc.list", .label = "List documents", .params_help = "{}", .handler = doc_list},
    {.id = "doc.home", .label = "Home", .params_help = "{}", .handler = doc_home},
}};

}  // namespace

// Gives code outside this file a read-only view of the table, which is otherwise local to it. The
// span stays valid for the whole run because `kTable` has static storage, and it keeps the row
// order that listings depend on. The array size is fixed at 32: one row too many fails to compile,
// but one too few compiles and leaves a blank entry with an empty id at the end, so change the
// number along with the rows.
std::span<const CommandEntry> file_command_table() { return kTable; }

}  // namespace file_cmd

// Hands the whole table to the registry in one call, so a new command needs only a row and no line
// here. What a row leaves out takes the default of CommandEntry, so flags must be set by hand:
// `file.save` and `file.saveAs` set `writes_files`, while the export rows name in
// `file_write_args` the argument, `path` or `dir`, that makes them write to disk. A row may need
// several flags at once, as `version.restore` does: it edits the document and also leaves a
// version preview.
void register_file_commands(CommandRegistry& r) { r.add_built(file_cmd::file_command_table()); }

}  // namespace sketvane::engine
