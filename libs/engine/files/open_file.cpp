#include "engine/files/open_file.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "base/atomic_file.hpp"
#include "base/bounded_read.hpp"
#include "base/json/parts.hpp"
#include "base/json/reader.hpp"
#include "base/utf8.hpp"
#include "doc/tree/tree.hpp"
#include "engine/components/instance_edit_rules.hpp"
#include "engine/components/instance_sync.hpp"
#include "engine/styles/resolution.hpp"
#include "engine/support/command_helpers.hpp"
#include "format/archive.hpp"
#include "format/container.hpp"
#include "format/fig/fig_import.hpp"
#include "format/image_store.hpp"
#include "format/rest/rest_import.hpp"
#include "svg/import/svg_import.hpp"

namespace sketvane::engine {

namespace {

namespace fs = std::filesystem;
using json::Value;

// A file beside the opened one: read only when the name is a regular file
// itself (never through a link, whatever it points to) of at most `limit`
// bytes. The checks are made on the opened file, so the name cannot be
// swapped for a link between the check and the read.
std::optional<std::vector<std::uint8_t>> read_beside_file(const fs::path& path, std::uint64_t limit) {
  auto bytes = base::read_bounded_file(path, {.limit = limit, .no_follow = true});
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The last component of the path, trailing separators ignored; empty for
// none ("/", "..", ".").
std::string_view file_name_part(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name == "." || name == ".." || name == "/") return {};
  return name;
}

// (stem, extension) of a file name: the extension follows the last dot that
// is not the first character.
std::pair<std::string_view, std::optional<std::string_view>> split_name(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {name, std::nullopt};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

bool is_variables_json(const Value& v) {
  if (!v.is_object()) return false;
  if (const Value* meta = v.find("meta"); meta && meta->is_object()) {
    if (const Value* c = meta->find("variableCollections"); c && c->is_object()) return true;
  }
  const Value* top = v.find("variableCollections");
  return top && top->is_object();
}

std::optional<Value> parse_json(std::span<const std::uint8_t> bytes) {
  auto v = json::parse(as_text(bytes));
  if (!v) return std::nullopt;
  return std::move(*v);
}

constexpr std::array<std::string_view, 8> kImageExtensions{"png", "jpg", "jpeg", "gif", "bmp", "tif", "tiff", "webp"};

CommandError file_error(const format::FileError& e) { return CommandError::failed(e.text()); }

}  // namespace

FileLimit file_limit_for(std::string_view path) {
  const std::string ext = lowercase_extension(path);
  if (ext == "svg") return {kSvgFileLimit, "an SVG file"};
  if (std::find(kImageExtensions.begin(), kImageExtensions.end(), ext) != kImageExtensions.end())
    return {format::kImageLimit, "an image"};
  if (ext == "fig") return {kFigFileLimit, "a .fig file"};
  // Named as JSON, it is JSON text whatever its first bytes: refused past
  // that text's limit before anything is read.
  if (ext == "json") return {format::kDocumentLimit, "JSON document text"};
  return {kDocumentFileLimit, "a document file", format::kDocumentLimit};
}

namespace {

// Whether the first bytes look like JSON text: white space, then "{" or "[".
bool starts_like_json(const base::BoundedFile& file) {
  std::array<std::uint8_t, 256> head{};
  const std::size_t n = file.read_at(0, head).value_or(0);
  for (std::size_t i = 0; i < n; ++i) {
    const char c = static_cast<char>(head[i]);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    return c == '{' || c == '[';
  }
  return false;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, CommandError> read_file_bytes(std::string_view path, const FileLimit& limit,
                                                                       std::optional<base::FileStamp>* stamp) {
  auto file = base::BoundedFile::open(std::string(path), {.limit = limit.bytes, .what = limit.what});
  if (!file) return std::unexpected(CommandError::failed(std::move(file.error().text)));
  // Checked on the opened file, before any of it is read.
  if (limit.json_bytes && file->size() > *limit.json_bytes && starts_like_json(*file))
    return std::unexpected(CommandError::failed(fmt::format("{}: larger than {}, the most JSON document text may have",
                                                            path, base::byte_limit_text(*limit.json_bytes))));
  auto bytes = file->read_all();
  if (!bytes) return std::unexpected(CommandError::failed(std::move(bytes.error().text)));
  if (stamp) *stamp = base::stamp_of_descriptor(file->descriptor(), std::span<const std::uint8_t>(*bytes));
  return std::move(*bytes);
}

std::string file_name_of(std::string_view path) {
  const std::string_view name = file_name_part(path);
  if (name.empty() || !base::utf8::is_valid(name)) return "Untitled";
  return std::string(split_name(name).first);
}

std::string lowercase_extension(std::string_view path) {
  // Only the extension's own bytes count: a name that is not UTF-8 before
  // its last dot (as file systems allow) still says what the file is.
  const auto ext = split_name(file_name_part(path)).second;
  if (!ext || !base::utf8::is_valid(*ext)) return {};
  std::string out(*ext);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return out;
}

std::expected<std::optional<Value>, CommandError> read_variables_arg(std::string_view command, const Value& args) {
  const Value* v = args.is_object() ? args.find("variables") : nullptr;
  if (!v || v->is_null()) return std::optional<Value>();
  Value value;
  if (v->is_object()) {
    value = *v;
  } else if (v->is_string()) {
    const std::string_view text = v->as_string();
    std::string owned;
    if (text.empty() || text.front() != '{') {
      auto bytes = read_file_bytes(text, kVariablesFileLimit);
      if (!bytes) return std::unexpected(std::move(bytes.error()));
      owned.assign(as_text(*bytes));
    } else {
      owned.assign(text);
    }
    auto parsed = json::parse(owned);
    if (!parsed)
      return std::unexpected(
          CommandError::invalid_params_with(command, fmt::format("variables: {}", parsed.error().to_string())));
    value = std::move(*parsed);
  } else {
    return std::unexpected(
        CommandError::invalid_params(command, "variables: the local variables JSON (an object, JSON text or a path)"));
  }
  if (!is_variables_json(value))
    return std::unexpected(CommandError::invalid_params(
        command, "variables: expected the local variables JSON (`meta.variableCollections` and `meta.variables`)"));
  return std::optional<Value>(std::move(value));
}

std::optional<Value> default_variables_file(std::string_view path) {
  if (lowercase_extension(path) != "json") return std::nullopt;
  const fs::path file(path);
  const fs::path folder = file.parent_path();
  const std::array<std::string, 2> names{fmt::format("{}.variables.json", file_name_of(path)), "variables.json"};
  for (const std::string& name : names) {
    const fs::path candidate = folder / name;
    if (candidate.lexically_normal() == file.lexically_normal()) continue;
    auto bytes = read_beside_file(candidate, kBesideFileLimit);
    if (!bytes) continue;
    auto value = parse_json(*bytes);
    if (value && is_variables_json(*value)) return value;
  }
  return std::nullopt;
}

bool is_fig_archive(std::span<const std::uint8_t> bytes) { return format::is_fig_data(bytes); }

bool is_fig_archive_without_canvas(std::span<const std::uint8_t> bytes, std::string_view path) {
  if (!as_text(bytes).starts_with("PK")) return false;
  auto archive = format::ArchiveReader::open(bytes);
  if (!archive || archive->contains("document.json")) return false;
  if (lowercase_extension(path) == "fig") return true;
  const std::vector<std::string>& names = archive->entry_names();
  return std::any_of(names.begin(), names.end(),
                     [](const std::string& name) { return base::utf8::to_lower(name) == "canvas.fig"; });
}

bool may_be_rest_file_json(std::span<const std::uint8_t> bytes) {
  std::string_view text = as_text(bytes);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
    text.remove_prefix(1);
  if (!text.starts_with('{')) return false;
  // The root's members are stepped over: a large document text is then
  // never parsed whole here.
  json::ObjectCursor members(text, 0);
  std::string_view key;
  std::string_view from_value;
  bool document = false;
  bool nodes = false;
  bool pages = false;
  while (!document && members.next(key, from_value)) {
    document = key == "document";
    nodes = nodes || key == "nodes";
    pages = pages || key == "pages";
    if (!document && !members.skip_value()) return true;  // a root the cursor cannot step through
  }
  if (!members.ok()) return true;
  return document || (nodes && !pages);
}

bool is_rest_file_json(std::span<const std::uint8_t> bytes) {
  if (!may_be_rest_file_json(bytes)) return false;
  auto value = parse_json(bytes);
  return value && value->is_object() && value->find("document") != nullptr;
}

std::expected<doc::Document, CommandError> document_from_image(std::vector<std::uint8_t> bytes,
                                                               std::string_view name) {
  doc::Document d{std::string(name)};
  auto added = format::add_image(d, std::move(bytes));
  if (!added) return std::unexpected(file_error(added.error()));
  auto id = d.new_node_id();
  if (!id) return std::unexpected(doc::command_error_from(id.error()));
  doc::Node rect = doc::Node::make(*id, doc::NodeKind::of_type(doc::NodeType::Rectangle), name, added->width,
                                   added->height);
  rect.fills = {doc::Paint{doc::ImagePaint{.image = added->hash}}};
  if (d.pages.empty()) return std::unexpected(CommandError::failed("the new document has no page"));
  auto inserted = doc::insert_node(d, std::move(rect), d.pages.front());
  if (!inserted) return std::unexpected(doc::command_error_from(inserted.error()));
  return d;
}

std::optional<std::string> images_dir_beside(std::string_view path) {
  if (file_name_part(path).empty()) return std::nullopt;
  return (fs::path(std::string(path)).parent_path() / "images").string();
}

std::optional<std::string> images_folder_to_read(std::string_view path) {
  // The own file keeps its images inside itself: a folder beside it is
  // someone else's.
  if (lowercase_extension(path) == "sketvane") return std::nullopt;
  auto folder = images_dir_beside(path);
  std::error_code ec;
  if (!folder || !fs::is_directory(*folder, ec)) return std::nullopt;
  return folder;
}

format::ImageLookup image_lookup_in(std::optional<std::string> folder) {
  // No lookup at all, rather than one that finds nothing: document text on
  // its own then opens without images and without a warning for each.
  if (!folder) return {};
  return [folder = std::move(*folder)](std::string_view key) { return find_import_image(folder, key); };
}

std::expected<LoadedFile, CommandError> load_any_file(std::span<const std::uint8_t> bytes, std::string_view path,
                                                      const std::optional<Value>& variables,
                                                      const format::ImageLookup& images) {
  const std::string ext = lowercase_extension(path);
  const std::string name = file_name_of(path);
  if (ext == "svg") {
    doc::Document d{name};
    if (d.pages.empty()) return std::unexpected(CommandError::failed("the new document has no page"));
    auto imported = svg::import_svg(d, bytes, d.pages.front(), 0, 0, name);
    if (!imported) return std::unexpected(CommandError::failed("SVG import failed: " + imported.error()));
    return LoadedFile{.document = std::move(d), .warnings = std::move(imported->warnings)};
  }
  if (std::find(kImageExtensions.begin(), kImageExtensions.end(), ext) != kImageExtensions.end()) {
    auto d = document_from_image(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), name);
    if (!d) return std::unexpected(std::move(d.error()));
    return LoadedFile{.document = std::move(*d)};
  }
  if (is_fig_archive(bytes) || is_fig_archive_without_canvas(bytes, path)) {
    auto fig = format::import_fig(bytes, name);
    if (!fig) return std::unexpected(file_error(fig.error()));
    LoadedFile out{.document = std::move(fig->document), .warnings = std::move(fig->warnings), .imported = true};
    finish_imported_document(out.document);
    return out;
  }
  if (may_be_rest_file_json(bytes)) {
    format::RestImageSource source{.image_bytes = images};
    if (auto rest = format::import_rest_file(bytes, variables ? &*variables : nullptr, source)) {
      if (!*rest) return std::unexpected(file_error(rest->error()));
      LoadedFile out{.document = std::move((*rest)->document), .warnings = std::move((*rest)->warnings), .imported = true};
      finish_imported_document(out.document, true);
      return out;
    }
  }

  auto opened = format::read_document_file(bytes, images);
  if (!opened) return std::unexpected(file_error(opened.error()));
  LoadedFile out{.document = std::move(opened->document),
                 .warnings = std::move(opened->warnings),
                 .versions = std::move(opened->versions),
                 .branches = std::move(opened->branches),
                 .carried_branches = std::move(opened->carried_branches)};
  if (out.document.name.empty()) out.document.name = name;
  prepare_document_after_read(out.document);
  prepare_branches_after_read(out.branches);
  return out;
}

void prepare_branches_after_read(std::vector<format::Branch>& branches) {
  for (format::Branch& branch : branches) {
    for (std::shared_ptr<const doc::Document>* design : {&branch.base, &branch.head}) {
      if (!*design) continue;
      auto copy = std::make_shared<doc::Document>(**design);
      prepare_document_after_read(*copy);
      *design = std::move(copy);
    }
  }
}

namespace {

// A file marks a layer of an instance as having a size or place of its own
// wherever they differ from what it copies, where the editor leaves out
// what layout gives (a hugging instance's size, a filling layer's, the
// layers of a resized instance). The marks kept the sizes through the
// refresh; those that layout gives go now, so that the opened document
// holds what the editor would.
void forget_geometry_marks_layout_gives(doc::Document& document) {
  std::vector<doc::NodeId> marked;
  for (const auto& [id, ref] : document.nodes()) {
    const OverrideSet& overrides = ref->rare().overrides;
    if (overrides.contains("size") || overrides.contains("position")) marked.push_back(id);
  }
  for (doc::NodeId id : marked) {
    std::vector<std::string_view> gone;
    for (OverrideGroup group : {OverrideGroup::Size, OverrideGroup::Position})
      if (has_group(document.node(id)->rare().overrides, group) && layout_gives_geometry(document, id, group))
        gone.push_back(override_group_name(group));
    if (gone.empty()) continue;
    auto& overrides = document.get_node_mut(id)->rare_mut().overrides;
    for (std::string_view name : gone) overrides.erase(std::string(name));
  }
}

}  // namespace

void finish_imported_document(doc::Document& document, bool relink_instances) {
  resolve_style_variables(document);
  // A file may link a text to a text style its characters don't match: the
  // editor keeps no such link, and a document handed on (saved, exported)
  // must not either, or a reader that takes the style's values would put
  // them on the text. Texts that match take the style's id first, so that
  // the style's resolved values below reach them.
  document.normalize_texts();
  apply_node_styles(document, nullptr, std::nullopt);
  // What a REST file's instance shows of its own is in its layers, listed
  // as overrides or not; recorded first, the rebuild below keeps it, as
  // the own file's open keeps what a stored instance changes.
  if (relink_instances) relink_all_instances(document);
  document.changed.clear();
  refresh_all_instances(document);
  forget_geometry_marks_layout_gives(document);
  // A rebuilt layer takes the values of the layer it copies, which the
  // file gave for the modes that layer sees. Where the copy sees other
  // modes (an instance in a frame that picks its own), its bound values and
  // linked styles are resolved in its modes, as the commit does after its
  // instance step; the rest keep the file's values.
  std::vector<doc::NodeId> other_modes;
  for (doc::NodeId id : document.take_changed_sorted()) {
    const doc::Node* n = document.node(id);
    const std::optional<doc::NodeId> source = n ? n->cold().source : std::nullopt;
    if (source && document.node(*source) &&
        doc::effective_modes(document, id) != doc::effective_modes(document, *source))
      other_modes.push_back(id);
  }
  if (!other_modes.empty()) {
    const pathops::ResolveScope scope(std::in_place, std::move(other_modes));
    resolve_variables(document, scope);
    apply_node_styles(document, nullptr, scope);
  }
  document.changed.clear();
}

void prepare_document_after_read(doc::Document& document) {
  prepare_styles_after_read(document);
  relink_all_instances(document);
  document.changed.clear();
}

std::expected<LoadedFile, CommandError> open_document_file(std::string_view path, std::optional<Value> variables) {
  std::optional<base::FileStamp> disk;
  auto bytes = read_file_bytes(path, file_limit_for(path), &disk);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  // A save killed before its rename left its temporary file beside this one.
  base::remove_stale_temporary_files(std::filesystem::path(std::string(path)));
  if (!variables) variables = default_variables_file(path);
  auto loaded = load_any_file(*bytes, path, variables, image_lookup_in(images_folder_to_read(path)));
  if (loaded) loaded->disk = std::move(disk);
  return loaded;
}

}  // namespace sketvane::engine
