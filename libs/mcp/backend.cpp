#include "mcp/backend.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "base/base64.hpp"
#include "base/bounded_read.hpp"
#include "base/utf8.hpp"

namespace sketvane::mcp {

namespace fs = std::filesystem;

namespace {

std::string system_text(int err) { return std::strerror(err); }

// The base folder for the private picture folder: $XDG_RUNTIME_DIR (this
// user's own, 0700 by the system's rules) when it is an absolute path, else
// the system's temporary folder.
fs::path picture_base() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') return runtime;
  std::error_code ec;
  fs::path tmp = fs::temp_directory_path(ec);
  return ec ? fs::path("/tmp") : tmp;
}

}  // namespace

PictureFolder::~PictureFolder() {
  if (!path_) return;
  std::error_code ec;
  fs::remove_all(*path_, ec);
}

std::expected<fs::path, std::string> PictureFolder::path() {
  if (path_) return *path_;
  std::string pattern = (picture_base() / "sketvane-mcp-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    return std::unexpected("can't make a private folder for pictures in " + picture_base().string() + ": " +
                           system_text(errno));
  }
  path_ = fs::path(pattern);
  return *path_;
}

PictureResult McpBackend::render_layers(std::span<const doc::NodeId> ids, double scale) {
  return render_through_call(*this, ids, scale);
}

PictureResult McpBackend::capture_window() { return capture_through_call(*this, json::Object{}); }

PictureResult McpBackend::capture_window_by_id(std::uint64_t window) {
  return capture_through_call(*this, json::Object{{"window", json::Value(window)}});
}

std::expected<std::string, std::string> temp_picture_path(McpBackend& backend, std::string_view stem) {
  auto folder = backend.pictures().path();
  if (!folder) return std::unexpected(folder.error());
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  const std::string name = "sketvane-mcp-" + std::string(stem) + "-" + std::to_string(::getpid()) + "-" +
                           std::to_string(nanos < 0 ? 0 : nanos) + ".png";
  return (*folder / name).string();
}

PictureResult read_picture_file(const std::string& path) {
  auto bytes = base::read_bounded_file(path, {.limit = kPictureFileLimit, .what = "a picture", .no_follow = true});
  if (!bytes) return std::unexpected(std::move(bytes.error().text));
  (void)::unlink(path.c_str());
  return std::move(*bytes);
}

PictureResult capture_through_call(McpBackend& backend, json::Object params) {
  auto path = temp_picture_path(backend, "screenshot");
  if (!path) return std::unexpected(path.error());
  params.insert("path", json::Value(*path));
  auto answer = backend.call("ui.screenshot", json::Value(std::move(params)));
  if (!answer) return std::unexpected(answer.error());
  return read_picture_file(*path);
}

PictureResult render_through_call(McpBackend& backend, std::span<const doc::NodeId> ids, double scale) {
  auto path = temp_picture_path(backend, "render");
  if (!path) return std::unexpected(path.error());
  json::Object params{{"path", json::Value(*path)}, {"scale", json::Value::f64_or_null(scale)}};
  std::vector<doc::NodeId> chosen(ids.begin(), ids.end());
  if (chosen.empty()) {
    auto top = top_level_ids_of_current_page(backend);
    if (!top) return std::unexpected(top.error());
    if (top->empty()) return std::unexpected(std::string("the current page is empty: nothing to render"));
    chosen = std::move(*top);
  }
  json::Array list;
  list.reserve(chosen.size());
  for (doc::NodeId id : chosen) list.emplace_back(id);
  params.insert("ids", json::Value(std::move(list)));
  auto answer = backend.call("ui.render", json::Value(std::move(params)));
  if (!answer) return std::unexpected(answer.error());
  return read_picture_file(*path);
}

std::expected<std::vector<doc::NodeId>, std::string> top_level_ids_of_current_page(McpBackend& backend) {
  auto answer = backend.call("document.inspect", json::Value(json::Object{{"depth", json::Value(1)}}));
  if (!answer) return std::unexpected(answer.error());
  json::Value current;
  if (const json::Value* c = answer->is_object() ? answer->find("currentPage") : nullptr) current = *c;
  json::ArrayView pages;
  if (const json::Value* p = answer->is_object() ? answer->find("pages") : nullptr; p && p->is_array()) {
    pages = p->as_array();
  }
  std::vector<doc::NodeId> ids;
  if (pages.empty()) return ids;
  const json::Value* page = &pages.front();
  for (const json::Value& candidate : pages) {
    const json::Value* id = candidate.is_object() ? candidate.find("id") : nullptr;
    if (id && *id == current) {
      page = &candidate;
      break;
    }
  }
  const json::Value* children = page->is_object() ? page->find("children") : nullptr;
  if (!children || !children->is_array()) return ids;
  for (const json::Value& child : children->as_array()) {
    const json::Value* id = child.is_object() ? child.find("id") : nullptr;
    if (id && id->kind() == json::Kind::U64) ids.push_back(id->as_u64());
  }
  return ids;
}

PictureResult decode_export_data(const json::Value& answer) {
  const json::Value* data = answer.is_object() ? answer.find("data") : nullptr;
  if (!data || !data->is_string()) return std::unexpected(std::string("the export returned no data"));
  std::string_view text = data->as_string();
  if (const auto comma = text.find(','); comma != std::string_view::npos) text.remove_prefix(comma + 1);
  text = base::utf8::trim_white_space(text);
  auto bytes = base::base64_decode(text);
  if (!bytes) return std::unexpected("bad base64 from the app: " + bytes.error());
  return std::move(*bytes);
}

std::pair<std::uint32_t, std::uint32_t> png_size(std::span<const std::uint8_t> bytes) {
  static constexpr std::uint8_t kSignature[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  if (bytes.size() < 24 || std::memcmp(bytes.data(), kSignature, 8) != 0 ||
      std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) {
    return {0, 0};
  }
  const auto be32 = [&](std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
  };
  return {be32(16), be32(20)};
}

}  // namespace sketvane::mcp
