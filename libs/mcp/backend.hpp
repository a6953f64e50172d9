#pragma once

// The backend that answers every tool call, resource read and picture of
// the MCP server: an engine in this process (headless.hpp) or a running
// editor reached over its control protocol (attached.hpp). Both take the
// control protocol's method names and parameter objects.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/node_id.hpp"

namespace sketvane::mcp {

namespace json = base::json;

using Bytes = std::vector<std::uint8_t>;
using CallResult = std::expected<json::Value, std::string>;
using PictureResult = std::expected<Bytes, std::string>;

// A folder that only this user can enter, made on first use for the
// pictures that an app writes for the server and removed with everything in
// it when its owner goes. A predictable name in the shared temporary folder
// would let another local user plant a link there that the app then writes
// through.
class PictureFolder {
 public:
  PictureFolder() = default;
  PictureFolder(const PictureFolder&) = delete;
  PictureFolder& operator=(const PictureFolder&) = delete;
  ~PictureFolder();

  // The folder, made 0700 under $XDG_RUNTIME_DIR when that is an absolute
  // path, else under the system's temporary folder.
  [[nodiscard]] std::expected<std::filesystem::path, std::string> path();

 private:
  std::optional<std::filesystem::path> path_;
};

class McpBackend {
 public:
  McpBackend() = default;
  McpBackend(const McpBackend&) = delete;
  McpBackend& operator=(const McpBackend&) = delete;
  virtual ~McpBackend() = default;

  // Runs one control-protocol method; the answer, or a plain failure text.
  [[nodiscard]] virtual CallResult call(std::string_view method, json::Value params) = 0;
  // What the editor's frame does before it draws, run before every tool
  // call and resource read, reads included: an engine in this process
  // takes in what its network work brought (a live session's changes from
  // the others among them), so that a read shows them without a command
  // run first. A running editor does this in its own frames.
  virtual void step() {}
  virtual bool has_window() const = 0;
  // One line that says what the backend is.
  virtual std::string describe() const = 0;

  // PNG pictures. The shared forms go through `call` ("ui.render",
  // "ui.screenshot") and a file in the picture folder.
  [[nodiscard]] virtual PictureResult render_layers(std::span<const doc::NodeId> ids, double scale);
  // The scale `render_layers` draws at when asked for `scale`: lower where
  // the backend bounds its pictures (a page picture of the in-process
  // engine is at most kMaxPagePictureSide pixels on its longer side).
  virtual double render_scale_used(std::span<const doc::NodeId> ids, double scale) {
    (void)ids;
    return scale;
  }
  [[nodiscard]] virtual PictureResult capture_window();
  [[nodiscard]] virtual PictureResult capture_window_by_id(std::uint64_t window);

  PictureFolder& pictures() { return pictures_; }

 private:
  PictureFolder pictures_;
};

// The longer side, in pixels, of a page picture that the in-process
// engine renders when no layers are named.
inline constexpr double kMaxPagePictureSide = 4096;

// The path text of a new picture file: "sketvane-mcp-" + stem + "-" +
// process id + "-" + nanoseconds since 1970 + ".png" in the backend's
// picture folder.
[[nodiscard]] std::expected<std::string, std::string> temp_picture_path(McpBackend& backend, std::string_view stem);

// The most bytes a picture file may have: a PNG of the largest picture the
// editor renders (16384 pixels a side, 1 GiB of pixels) stays below it even
// when nothing in it compresses.
inline constexpr std::uint64_t kPictureFileLimit = 2'147'483'648;

// The file's bytes (a link is not followed; only a regular file of at most
// kPictureFileLimit bytes is read), then the file is removed. The failure
// is path + ": " + the system's text, "{path} is not a file" or the limit.
[[nodiscard]] PictureResult read_picture_file(const std::string& path);

// "ui.screenshot" with `params` and a fresh "path", then the file.
[[nodiscard]] PictureResult capture_through_call(McpBackend& backend, json::Object params);

// "ui.render" with the ids (the current page's top-level layers when none
// are given), the scale (null when not finite) and a fresh "path", then the
// file.
[[nodiscard]] PictureResult render_through_call(McpBackend& backend, std::span<const doc::NodeId> ids, double scale);

// The ids of the current page's top-level layers, read through
// "document.inspect" at depth 1; layers whose id is not a non-negative
// integer are skipped.
[[nodiscard]] std::expected<std::vector<doc::NodeId>, std::string> top_level_ids_of_current_page(
    McpBackend& backend);

// The bytes of an export answer's "data" text (the part after the first
// comma of a data URL), standard Base64.
[[nodiscard]] PictureResult decode_export_data(const json::Value& answer);

// The width and height in a PNG's header; 0 and 0 for anything else.
std::pair<std::uint32_t, std::uint32_t> png_size(std::span<const std::uint8_t> bytes);

}  // namespace sketvane::mcp
