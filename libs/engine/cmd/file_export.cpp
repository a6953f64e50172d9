// Exporting layers, whole pages of frames and whole files: the bytes come
// from export_nodes, and either go back as Base64 or are written under a
// path by replace-by-rename. None of these commands changes the document.

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "base/base64.hpp"
#include "base/log.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/file_export_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/engine.hpp"
#include "engine/export/export_args.hpp"
#include "engine/export/export_names.hpp"
#include "engine/export/export_nodes.hpp"
#include "engine/files/open_file.hpp"
#include "engine/files/save_file.hpp"
#include "engine/support/command_helpers.hpp"
#include "svg/export/svg_export.hpp"

namespace sketvane::engine::file_cmd {

namespace {

using base::json::Array;
using base::json::Object;
using base::json::Value;

// The command names that argument and availability errors are reported under.
constexpr std::string_view kExportLayers = "file.exportLayers";
constexpr std::string_view kFramesPdf = "file.exportFramesPdf";
// Giving any one of these to `file.exportLayers` replaces the print settings of every planned
// file.
constexpr std::string_view kPrintKeys[] = {"bleed", "cropMarks", "bleedMarks", "cmyk"};

// These bounds hold for a `scale` argument only; a scale worked out from a requested size does not
// pass through them here.
constexpr double kMinScale = 0.01;
constexpr double kMaxScale = 64;

// Changes only A to Z, whatever the locale, and leaves other bytes as they are.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Accepts any mix of case, such as "FIG". The length is tested first, so the three index reads
// stay in range.
bool is_fig_word(std::string_view text) {
  return text.size() == 3 && ascii_lower(text[0]) == 'f' && ascii_lower(text[1]) == 'i' &&
         ascii_lower(text[2]) == 'g';
}

// The export format a path's extension names, read like a `format` argument.
std::optional<doc::ExportFormat> format_of_path(std::string_view path) {
  // Goes through the same parser as the argument, so "plan.svg" means just what `format` "svg"
  // does. An unknown extension gives nothing instead of an error, and the caller keeps its
  // default.
  const std::string ext = lowercase_extension(path);
  if (ext.empty()) return std::nullopt;
  // The blank setting is only there to be parsed into; just its format is used.
  auto read = parse_export_setting("file.export", doc::ExportSetting{}, Value(Object{{"format", ext}}));
  if (!read) return std::nullopt;
  return read->format;
}

// The bytes back to the caller: written under `path`, or Base64 without one.
CommandResult deliver(std::span<const std::uint8_t> bytes, const std::optional<std::string>& path,
                      Object extra) {
  // With no path the answer carries `data`; with one it carries `path` and `bytes` instead.
  // `extra` holds the fields the caller wants in either case.
  if (!path) {
    extra.insert("data", Value(base::base64_encode(bytes)));
    return Value(std::move(extra));
  }
  // The path and size are added only once the write has succeeded, so an answer naming a file
  // means the file was written.
  if (auto wrote = write_file_atomically(*path, bytes); !wrote)
    return std::unexpected(std::move(wrote.error()));
  extra.insert("path", Value(*path));
  extra.insert("bytes", Value(static_cast<std::uint64_t>(bytes.size())));
  return Value(std::move(extra));
}

CommandResult export_whole_file(Engine& engine, const Value& args) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // A document that cannot be drawn goes without a thumbnail.
  auto fig = export_fig_file(*tab->document, render_thumbnail(*tab->document));
  if (!fig) return std::unexpected(std::move(fig.error()));
  // The list is part of the answer even when it is empty, unlike the SVG warnings of
  // `file_export`.
  Array warnings;
  for (const std::string& w : fig->warnings) warnings.push_back(Value(w));
  return deliver(fig->bytes, arg_str(args, "path"),
                 Object{{"format", "fig"}, {"warnings", Value(std::move(warnings))}});
}

// The page the tab shows comes first, then the one recorded in the document, then the first page.
// The id is not checked against the document here, so callers that need the node must look it up.
std::optional<NodeId> current_page(const OpenDoc& tab) {
  if (tab.page) return tab.page;
  if (tab.document->current_page) return tab.document->current_page;
  if (!tab.document->pages.empty()) return tab.document->pages.front();
  return std::nullopt;
}

// Asks whether a key was given, not what it says, so switching an option off also counts.
bool any_print_key(const Value& args) {
  return std::ranges::any_of(kPrintKeys,
                             [&](std::string_view key) { return arg_value(args, key) != nullptr; });
}

// The scale of one planned file: 1 for a vector file too deep to draw (its
// export fails anyway), else what its size asks for on the layer.
double planned_scale(const doc::Document& document, const PlannedExportFile& file) {
  const bool vector =
      file.setting.format == doc::ExportFormat::Svg || file.setting.format == doc::ExportFormat::Pdf;
  if (vector && too_deep_layer(document, file.node)) return 1;
  // The measuring function takes a list of layers, so the single layer goes in as a list of one.
  const NodeId ids[] = {file.node};
  return scale_for_size(document, ids, file.setting);
}

}  // namespace

CommandResult file_export(Engine& engine, const Value& args) {
  const Value* format_arg = arg_value(args, "format");
  const std::optional<std::string> path = arg_str(args, "path");
  // An explicit `format` outranks the extension: `format` "svg" with the path "a.fig" is not a
  // whole-file export. The extension counts only when no format was given.
  const bool fig = format_arg ? format_arg->is_string() && is_fig_word(format_arg->as_string())
                              : path && lowercase_extension(*path) == "fig";
  // Decided before any layer is looked up, because a whole-file export takes no notice of ids,
  // size or scale.
  if (fig) return export_whole_file(engine, args);

  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& document = *tab->document;
  // An empty list means that no layers were asked for, which is different from ids that match
  // nothing; the two part ways below.
  std::vector<NodeId> ids = arg_ids(engine, args);
  // Ids that name no layer add nothing; when none names one the agent
  // learns which it asked for.
  if (!ids.empty() && std::ranges::none_of(ids, [&](NodeId id) { return document.node(id) != nullptr; }))
    return std::unexpected(no_layer_to_export(ids));
  // Without ids the export covers the direct children of the current page, not the page node
  // itself.
  if (ids.empty()) {
    const auto page_id = current_page(*tab);
    const doc::Node* page = page_id ? document.node(*page_id) : nullptr;
    // With no page at all, the error reports id 0.
    if (!page) return std::unexpected(CommandError::no_such_node(page_id.value_or(0)));
    ids = page->children;
  }

  auto setting = parse_export_setting(kExportCommand, default_export_setting(), args);
  if (!setting) return std::unexpected(std::move(setting.error()));
  // Runs after the arguments are parsed, so the path only replaces the default format and never
  // one the caller gave.
  if (!format_arg && path) {
    if (auto from_path = format_of_path(*path)) setting->format = *from_path;
  }

  double scale = 1;
  auto size = parse_export_size(kExportCommand, args);
  if (!size) return std::unexpected(std::move(size.error()));
  // A requested size takes precedence: `scale` is read only when there is none.
  if (*size) {
    // A vector export of a layer too deep fails in export_nodes; its area
    // is not worth measuring first.
    const bool vector =
        setting->format == doc::ExportFormat::Svg || setting->format == doc::ExportFormat::Pdf;
    // One layer that is too deep is enough to skip measuring, as they are all exported together.
    const bool too_deep = vector && std::ranges::any_of(ids, [&](NodeId id) {
                            return too_deep_layer(document, id).has_value();
                          });
    if (!too_deep) scale = scale_for_size(document, ids, *setting);
  } else if (const Value* given = arg_value(args, "scale")) {
    // A value that is not a number counts as 1. Others are brought into range: 100 becomes 64 and
    // 0 becomes 0.01.
    scale = std::clamp(value_as_number(*given).value_or(1), kMinScale, kMaxScale);
  }

  auto bytes = export_nodes(document, ids, *setting, scale);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  Object answer{{"format", Value(export_extension(setting->format))}};
  // The SVG is for other programs too, so it is written; the user learns
  // when this program's import would refuse or cut it.
  std::vector<std::string> warnings;
  if (setting->format == doc::ExportFormat::Svg) {
    // The view reads the exported bytes in place, so `bytes` has to stay alive and unchanged
    // during the check.
    warnings = svg::svg_import_limit_warnings(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    Array said;
    for (const std::string& w : warnings) said.push_back(Value(w));
    if (!warnings.empty()) answer.insert("warnings", Value(std::move(said)));
  }
  auto delivered = deliver(*bytes, path, std::move(answer));
  // Only a delivered export is logged and announced; when the write fails, the caller gets just
  // that error.
  if (delivered && !warnings.empty()) {
    auto log = base::logger("sketvane_engine::export");
    for (const std::string& w : warnings) log->warn("{}", w);
    // The notice has room for one message, so the user sees the first warning, while the log and
    // the answer have them all.
    engine.notice = warnings.front();
  }
  return delivered;
}

CommandResult file_export_svg(Engine& engine, const Value& args) {
  // Arguments that are not an object cannot take a `format` key, so they go on unchanged and
  // `file_export` deals with them.
  if (!args.is_object()) return file_export(engine, args);
  Object with_format(args.as_object());
  // With a format present, `file_export` no longer looks at the path's extension to choose one.
  with_format.insert("format", Value("svg"));
  return file_export(engine, Value(std::move(with_format)));
}

CommandResult file_export_frames_pdf(Engine& engine, const Value& args) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& document = *tab->document;
  std::optional<NodeId> page;
  // A `page` of another type, or one that does not read as an id, falls back to the current page.
  // An id that reads well but names a layer or nothing is an error.
  if (const Value* given = arg_value(args, "page"); given && (given->is_number() || given->is_string())) {
    page = value_as_node_id(*given);
    if (page) {
      const doc::Node* n = document.node(*page);
      if (!n || !n->is(doc::NodeType::Page))
        return std::unexpected(CommandError::invalid_params(kFramesPdf, "`page` is not a page"));
    }
  }
  if (!page) page = current_page(*tab);
  if (!page) return std::unexpected(CommandError::no_open_document());

  // Starts from default print settings, so options that are not given do not come from the
  // document.
  auto print = parse_print_options(kFramesPdf, args, doc::PrintSettings{});
  if (!print) return std::unexpected(std::move(print.error()));
  auto pdf = export_frames_pdf(document, *page, *print);
  if (!pdf) return std::unexpected(std::move(pdf.error()));
  // Written to a path, the answer is the file, its size and its page count.
  const std::optional<std::string> path = arg_str(args, "path");
  Object answer{{"pages", Value(static_cast<std::uint64_t>(pdf->pages))}};
  // Inline data has no file name to tell its type, so the answer names the format.
  if (!path) answer.insert("format", Value("pdf"));
  return deliver(pdf->bytes, path, std::move(answer));
}

CommandResult file_export_layers(Engine& engine, const Value& args) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& document = *tab->document;
  const Value* assets_arg = arg_value(args, "assets");
  // Anything that does not read as a boolean counts as false.
  const bool assets = assets_arg && value_as_bool(*assets_arg).value_or(false);

  std::vector<NodeId> ids = arg_ids(engine, args);
  if (ids.empty()) {
    const auto page_id = current_page(*tab);
    const doc::Node* page = page_id ? document.node(*page_id) : nullptr;
    // For assets the page's own id is enough, as collecting them starts from the ids it is given.
    if (assets && page_id) {
      ids = {*page_id};
    } else if (page) {
      // Walks the whole page at any depth and picks the layers with export settings of their own.
      // The page itself is left out even if it has some.
      for (NodeId id : doc::subtree_ids(document, *page_id))
        if (const doc::Node* n = document.node(id); n && id != *page_id && !n->rare().exports.empty())
          ids.push_back(id);
    }
  }

  // Both ways give the same kind of plan, one entry for each file to write, so the rest of the
  // function need not know which was used.
  std::vector<PlannedExportFile> plan =
      assets ? export_layers_files(collect_export_assets(document, ids), document)
             : plan_export_files(document, ids);
  if (plan.empty())
    return std::unexpected(CommandError::not_available(std::string(kExportLayers),
                                                       "no export settings (add one with export.add)"));

  const std::optional<std::string> dir = arg_str(args, "dir");
  // The options are parsed once, from defaults, and put on every file. Giving only `bleed`
  // therefore also replaces a layer's stored crop marks setting.
  if (any_print_key(args)) {
    auto print = parse_print_options(kExportLayers, args, doc::PrintSettings{});
    if (!print) return std::unexpected(std::move(print.error()));
    for (PlannedExportFile& file : plan) file.setting.print = *print;
  }

  Array files;
  std::set<NodeId> exported;
  // Files are exported and written one at a time, so an error ends the command with the earlier
  // files already in the folder.
  for (const PlannedExportFile& file : plan) {
    const NodeId one[] = {file.node};
    auto bytes = export_nodes(document, one, file.setting, planned_scale(document, file));
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    Object entry{{"name", Value(file.file_name)},
                 {"id", Value(file.node)},
                 {"bytes", Value(static_cast<std::uint64_t>(bytes->size()))}};
    if (!dir) {
      entry.insert("data", Value(base::base64_encode(*bytes)));
    } else {
      // A planned name may have a folder part: "icons/star.svg" goes into `icons` below `dir`,
      // which is why the target's parent is created and not just `dir`.
      const std::filesystem::path target = std::filesystem::path(*dir) / file.file_name;
      std::error_code ignored;  // a folder that cannot be made shows in the write that follows
      std::filesystem::create_directories(target.parent_path(), ignored);
      if (auto wrote = write_file_atomically(target.string(), *bytes); !wrote)
        return std::unexpected(std::move(wrote.error()));
      entry.insert("path", Value(target.string()));
    }
    // A set, because a layer with several export settings comes up once for each of its files but
    // counts as one layer.
    exported.insert(file.node);
    files.push_back(Value(std::move(entry)));
  }
  // With 5 ids of which 2 gave 3 files, 3 were skipped. Assets can turn one page id into many
  // layers, and the comparison then gives 0 where the unsigned subtraction would wrap round.
  const std::uint64_t skipped = ids.size() > exported.size() ? ids.size() - exported.size() : 0;
  return Value(Object{{"files", Value(std::move(files))}, {"skipped", Value(skipped)}});
}

}  // namespace sketvane::engine::file_cmd
