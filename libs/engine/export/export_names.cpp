/*
 * Plans the relative file names of an export and finds the layers worth handing over as assets.
 * plan_export_files gathers the settings stored on the layers and passes them to
 * export_layers_files, which joins the cleaned layer name, the setting's suffix and the extension,
 * then numbers the names already taken. collect_export_assets walks the tree and picks layers by
 * their settings, by is_vector_icon or by an image fill; its result can go to export_layers_files
 * too. The document is only read, and results follow the order of the input.
 */
#include "engine/export/export_names.hpp"

#include <algorithm>
#include <map>
#include <set>

#include <fmt/format.h>

#include "base/utf8.hpp"
#include "doc/values/value_text.hpp"
#include "doc/paint/paint.hpp"
#include "engine/support/support.hpp"

namespace sketvane::engine {

std::string_view export_extension(doc::ExportFormat format) {
  switch (format) {
    case doc::ExportFormat::Png: return "png";
    case doc::ExportFormat::Jpg: return "jpg";
    case doc::ExportFormat::Svg: return "svg";
    case doc::ExportFormat::Pdf: return "pdf";
    case doc::ExportFormat::Webp: return "webp";
  }
  // Reached only by a value outside the enumeration. The switch has no default, so a compiler can
  // warn when a new format is not handled.
  return "png";
}

std::string export_base_name(std::string_view layer_name) {
  std::string out;
  std::size_t pieces = 0;
  std::size_t pos = 0;
  // The comparison admits pos equal to the size, so an empty name or a trailing slash gives one
  // last empty piece. After the last piece pos is size + 1, which ends the loop.
  while (pieces < kExportNamePieces && pos <= layer_name.size()) {
    std::size_t slash = layer_name.find('/', pos);
    if (slash == std::string_view::npos) slash = layer_name.size();
    // Slashes are cut out before the piece is cleaned, so folder levels come only from the slashes
    // put back below. The view in the next step points into this string, which must stay alive
    // until the piece is appended.
    std::string safe = sanitize_file_name(layer_name.substr(pos, slash - pos), kFileNameLimit);
    std::string_view piece = base::utf8::trim_white_space(safe);
    while (!piece.empty() && piece.back() == '.') piece.remove_suffix(1);
    // A piece such as " .. " is trimmed, loses its dots and ends up empty, so it never becomes a
    // step to the parent folder. Dropped pieces do not count towards the limit. " /a./ .. /b "
    // leaves "a" and "b", hence "a/b".
    if (!piece.empty()) {
      if (!out.empty()) out.push_back('/');
      out.append(piece);
      ++pieces;
    }
    pos = slash + 1;
  }
  if (out.empty()) return "Untitled";
  return out;
}

std::vector<PlannedExportFile> export_layers_files(const std::vector<ExportAsset>& assets,
                                                   const doc::Document& document) {
  std::vector<PlannedExportFile> files;
  // Lower-cased names with their extension, so "Home.png" and "home.PNG" would clash while
  // "Home.png" and "Home.svg" do not.
  std::set<std::string, std::less<>> used;
  // Where the search for a free number resumes for each lower-cased name:
  // names are only ever added, so every number below it is still taken.
  std::map<std::string, std::uint64_t, std::less<>> next_number;
  for (const ExportAsset& asset : assets) {
    const doc::Node* node = document.node(asset.node);
    if (node == nullptr) continue;
    const std::string base = export_base_name(node->name);
    for (const doc::ExportSetting& setting : asset.settings) {
      if (files.size() >= kExportFileLimit) return files;
      // The suffix is cleaned apart from the name, so a slash in it cannot open a folder: "/big"
      // on "Name" gives "Name_big".
      const std::string stem = base + sanitize_file_name(doc::export_suffix(setting), kFileNameLimit);
      const std::string_view ext = export_extension(setting.format);
      std::string candidate = fmt::format("{}.{}", stem, ext);
      std::string key = base::utf8::to_lower(candidate);
      if (used.contains(key)) {
        // The counter belongs to the name first wanted and starts at 2, as the first holder has no
        // number. The reference stays bound to that entry while key changes in the loop. Layers "A
        // 2", "A", "A" give "A 2.png" and "A.png"; the third tries 2, finds it taken and becomes
        // "A 3.png", leaving the counter at 4.
        std::uint64_t& n = next_number.try_emplace(key, 2).first->second;
        do {
          candidate = fmt::format("{} {}.{}", stem, n++, ext);
          key = base::utf8::to_lower(candidate);
        } while (used.contains(key));
      }
      used.insert(std::move(key));
      files.push_back({asset.node, setting, std::move(candidate)});
    }
  }
  return files;
}

// Missing layers and layers without settings add nothing. An id given twice is planned twice, with
// numbered names the second time.
std::vector<PlannedExportFile> plan_export_files(const doc::Document& document, std::span<const NodeId> ids) {
  std::vector<ExportAsset> assets;
  for (NodeId id : ids) {
    const doc::Node* node = document.node(id);
    if (node && !node->rare().exports.empty()) assets.push_back({id, node->rare().exports});
  }
  return export_layers_files(assets, document);
}

namespace {

std::string_view format_display_name(doc::ExportFormat format) {
  switch (format) {
    case doc::ExportFormat::Png: return "PNG";
    case doc::ExportFormat::Jpg: return "JPG";
    case doc::ExportFormat::Svg: return "SVG";
    case doc::ExportFormat::Pdf: return "PDF";
    case doc::ExportFormat::Webp: return "WebP";
  }
  return "PNG";
}

// The containers an icon may be built of, and how deep they may nest.
constexpr std::size_t kIconNesting = 16;
constexpr double kIconSide = 128;

// Hidden paints count here too, unlike in has_visible_image_fill: a switched-off image fill still
// rules an icon out. A layer without paints passes.
bool plain_paints(const doc::Node& node) {
  const auto plain = [](const doc::Paint& p) {
    return std::holds_alternative<doc::SolidPaint>(p.kind) || std::holds_alternative<doc::Gradient>(p.kind);
  };
  return std::ranges::all_of(node.fills, plain) && std::ranges::all_of(node.strokes, plain);
}

bool has_visible_image_fill(const doc::Node& node) {
  return std::ranges::any_of(
      node.fills, [](const doc::Paint& p) { return p.visible && std::holds_alternative<doc::ImagePaint>(p.kind); });
}

// The setting every icon or image asset is exported with.
doc::ExportSetting asset_setting(doc::ExportFormat format) {
  doc::ExportSetting s;
  s.size = doc::ExportByScale{1};
  s.format = format;
  return s;
}

}  // namespace

std::string export_label(const doc::ExportSetting& setting) {
  return fmt::format("{} {}", format_display_name(setting.format), doc::format_export_size(setting.size));
}

bool is_vector_icon(const doc::Document& document, NodeId id) {
  using doc::NodeType;
  bool found_shape = false;
  // (layer, containers above it inside the icon)
  std::vector<std::pair<NodeId, std::size_t>> stack{{id, 0}};
  while (!stack.empty()) {
    const auto [at, nesting] = stack.back();
    stack.pop_back();
    const doc::Node* n = document.node(at);
    if (!n) return false;
    // Only layers inside are skipped when hidden; the layer asked about is judged even if hidden.
    // The test comes before the paint check, so a hidden image inside does not matter.
    if (at != id && !n->visible) continue;
    if (!plain_paints(*n)) return false;
    switch (n->type()) {
      case NodeType::Polygon:
      case NodeType::Star:
      case NodeType::Line:
      case NodeType::Vector:
      case NodeType::BooleanOp: found_shape = true; break;
      case NodeType::Rectangle:
      case NodeType::Ellipse: break;
      case NodeType::Frame:
      case NodeType::Group:
      case NodeType::Component:
      case NodeType::Instance:
        // The icon itself is at nesting 0, so containers at 0 to 15 pass and one at 16 fails,
        // while a plain shape at 16 is still accepted.
        if (n->children.empty() || nesting >= kIconNesting) return false;
        break;
      default: return false;
    }
    for (NodeId child : n->children) stack.emplace_back(child, nesting + 1);
  }
  return found_shape;
}

std::vector<ExportAsset> collect_export_assets(const doc::Document& document, std::span<const NodeId> roots) {
  std::vector<ExportAsset> assets;
  std::set<NodeId> taken;
  // The stack is filled in reverse, here and in push_children, so that layers are popped in
  // document order.
  std::vector<NodeId> stack(roots.rbegin(), roots.rend());
  std::size_t examined = 0;
  const auto push_children = [&](const doc::Node& n) {
    for (auto it = n.children.rbegin(); it != n.children.rend(); ++it) stack.push_back(*it);
  };
  const auto add = [&](const doc::Node& n, AssetKind kind, std::vector<doc::ExportSetting> settings) {
    // Roots may overlap, so a layer can be reached twice; only its first visit makes an asset.
    if (!taken.insert(n.id).second) return;
    ExportAsset asset{.node = n.id, .settings = std::move(settings), .name = n.name, .kind = kind};
    for (const auto& s : asset.settings) asset.exports.push_back(export_label(s));
    assets.push_back(std::move(asset));
  };
  while (!stack.empty() && assets.size() < kAssetLimit && examined < kAssetLayerLimit) {
    const NodeId id = stack.back();
    stack.pop_back();
    // Missing and hidden layers count as examined too, which bounds the walk whatever the tree
    // holds.
    ++examined;
    const doc::Node* n = document.node(id);
    if (!n) continue;
    if (n->is(doc::NodeType::Page)) {
      push_children(*n);
      continue;
    }
    if (!n->visible) continue;
    if (!n->rare().exports.empty()) {
      add(*n, AssetKind::Export, n->rare().exports);
      // The children are still visited, so an exported frame and an exported layer inside it both
      // become assets.
      push_children(*n);
    } else if (n->width <= kIconSide && n->height <= kIconSide && is_vector_icon(document, id)) {
      // Size is compared before is_vector_icon because that walks the whole subtree. The children
      // are not pushed, so the shapes of an icon do not turn up as assets of their own.
      add(*n, AssetKind::Icon, {asset_setting(doc::ExportFormat::Svg)});
    } else if (has_visible_image_fill(*n)) {
      add(*n, AssetKind::Image, {asset_setting(doc::ExportFormat::Png)});
      push_children(*n);
    } else {
      push_children(*n);
    }
  }
  return assets;
}

}  // namespace sketvane::engine
