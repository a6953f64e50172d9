#pragma once

// Writing open documents to disk: the bytes of the own document file for a
// tab, the thumbnail stored in it, and the replace-by-rename that every
// command writing a file goes through.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/tree/document.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "geom/bounds.hpp"

namespace sketvane::engine {

// The longer side of a file thumbnail in pixels, and the most that small
// content is enlarged.
inline constexpr double kThumbnailSide = 400;
inline constexpr double kThumbnailMaxScale = 2;

// What the thumbnail of a document shows: the first page's content in
// `region` (page coordinates) at `scale`, `width` × `height` pixels, the
// longer side `side` pixels (or less, for content smaller than half of it).
struct ThumbnailPlan {
  NodeId page = 0;
  geom::Bounds region;
  double scale = 1;
  std::uint64_t width = 1;
  std::uint64_t height = 1;
};

// None for a document without pages or whose first page is empty.
std::optional<ThumbnailPlan> thumbnail_plan(const doc::Document& document, double side = kThumbnailSide);

// The PNG of the file thumbnail, or none when there is nothing to show or it
// cannot be made; a file is then saved without one.
std::optional<std::vector<std::uint8_t>> render_thumbnail(const doc::Document& document,
                                                          double side = kThumbnailSide);

// The own document file of a tab as "file.save" writes it: its document
// with the tab's current page, a thumbnail, its versions and branches.
// Fails with the container's error text. A smaller `thumbnail_side` saves
// the same file with a smaller picture (the fuzz target that saves every
// file it opens renders no more than it must).
[[nodiscard]] std::expected<std::vector<std::uint8_t>, CommandError> save_document_file(
    const OpenDoc& tab, double thumbnail_side = kThumbnailSide);

// Writes the bytes to a new exclusive temporary file beside the path (beside
// the file a symbolic link names, which stays a link) and renames it over it; fails with Failed "{path}: {reason}" (see
// save_error_text). No temporary file is left behind.
// With `written`, it receives what the file is once written.
[[nodiscard]] std::expected<void, CommandError> write_file_atomically(
    std::string_view path, std::span<const std::uint8_t> bytes, std::optional<base::FileStamp>* written = nullptr);

// The text of a failed atomic write of `path` as the user sees it: the file
// they asked for, never the temporary file beside it, and why: "{path}: the
// folder {folder} does not exist" when it is missing, else "{path}: " and
// the system's reason from `atomic_error` ("{some path}: {reason}").
std::string save_error_text(std::string_view path, std::string_view atomic_error);

// The tab that holds the file of the active tab: the main file's tab when
// the active tab shows a branch whose main file is open, else the active
// tab; none without tabs.
std::optional<std::size_t> file_tab_index(const Engine& engine);

// What a save does when the path is the tab's own file and another program
// changed that file since this tab read or wrote it: "file.save" refuses,
// so that one editor does not silently drop what another saved;
// "file.saveAs", where the user named the file, overwrites it.
enum class ChangedOnDisk : std::uint8_t { Refuse, Overwrite };

// Whether writing `path` would replace what another program put in the
// tab's own file since the tab read or wrote it, so that "file.save" would
// refuse: the editor asks before it overwrites, a script's run refuses.
bool changed_on_disk(const OpenDoc& tab, const std::string& path);

// Saves the file of the active tab (`file_tab_index`) to the path: the tab
// and its branch tabs count as saved and the path goes to the front of the
// recent files. {"path", "bytes"}. A refused overwrite fails with Failed
// naming the file and how to go on, and changes nothing.
[[nodiscard]] CommandResult save_to_path(Engine& engine, const std::string& path,
                                         ChangedOnDisk changed = ChangedOnDisk::Refuse);

}  // namespace sketvane::engine
