#pragma once

// What the recent files table knows of each listed file, and the thread
// that learns it. File dates, existence and thumbnails can be slow to read
// (network drives, large archives), so a thread named "sketvane-recents"
// answers requests one at a time; the UI thread sends on an unbounded
// channel and takes replies without waiting. When the thread cannot start,
// requests are answered on the calling thread and their replies applied in
// the next frame, so the table fills either way.
//
// The thread ends when the state goes (its request channel closes) and is
// joined then, so quitting never leaves it behind.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "format/thumbnail.hpp"
#include "ui/assets_panel/asset_thumbnails.hpp"
#include "ui/home/recents_rows.hpp"
#include "ui/render_worker.hpp"
#include "ui/theme.hpp"

namespace sketvane::ui {

inline constexpr const char* kRecentsThreadName = "sketvane-recents";
// The side thumbnails are read at.
inline constexpr std::uint32_t kRecentsThumbnailSide = 720;

struct RecentsRequest {
  std::string path;
  bool thumbnail = false;
  // The modification time the thumbnail is asked for.
  std::optional<std::uint64_t> modified;
};

struct RecentsReply {
  std::string path;
  bool thumbnail = false;
  std::optional<std::uint64_t> modified;  // echoed from a thumbnail request
  RecentFileMeta meta;
  format::FileThumbnail picture;
};

// The work of the reader: the metadata (links followed; a directory or an
// unreadable path does not exist; times before 1970 are none; the creation
// time only where the file system keeps one) or the thumbnail.
RecentsReply answer_recents_request(const RecentsRequest& request);

// A thumbnail applied to a record.
struct RecentThumb {
  std::optional<std::uint64_t> stamp;  // the modified time it was asked for
  std::optional<std::uint64_t> texture;
  std::uint32_t width = 0, height = 0;
  std::optional<Rgba> page_colour;  // premultiplied
  // Input-clock seconds; minus infinity shows it at full strength at once.
  double fade_start = 0;
};

struct RecentFileInfo {
  std::optional<RecentFileMeta> meta;
  std::optional<RecentThumb> thumb;
  // The stamp of the thumbnail request in flight.
  std::optional<std::optional<std::uint64_t>> thumb_request;
  bool seen = false;  // metadata asked for during this visit
  bool meta_in_flight = false;
};

// "none", "loading", "picture", "page" or "placeholder" (also for a file
// known to be missing).
std::string_view recent_picture_state(const RecentFileInfo& info);

class RecentsState {
 public:
  // `wake` asks the window for a frame (from the reader thread); with
  // `use_thread` false the reader never starts and every request is read in
  // place, as after a failed start.
  RecentsState(std::function<void()> wake, std::unique_ptr<ThumbnailTextures> textures, bool use_thread = true);
  ~RecentsState();
  RecentsState(const RecentsState&) = delete;
  RecentsState& operator=(const RecentsState&) = delete;

  // Once per frame before the rows are built: starts the reader on first
  // use, applies the replies that came, drops records and a selection no
  // longer listed, and asks for the metadata of every listed file not yet
  // asked during this visit (a visit starts after a frame without a call).
  void refresh(std::uint64_t frame, double input_time, std::span<const std::string> paths);

  // A card in the grid of an existing file with known metadata: asks for
  // its picture when it is visible and none fits its modification time.
  void request_thumbnail(const std::string& path, const RecentFileMeta& meta, bool visible);

  const RecentFileInfo* info(const std::string& path) const;
  bool reading_in_place() const { return started_ && !requests_; }
  // Metadata requests sent since the state was made (one per file a visit).
  std::uint64_t metadata_requests() const { return metadata_requests_; }

  std::optional<std::string> selected;
  // A widget to give the keyboard to in the next frame (a moved selection).
  std::optional<std::string> focus_next;

 private:
  void start();
  void send(RecentsRequest request);
  void apply(RecentsReply reply, double input_time);
  void drop_texture(RecentFileInfo& info);

  std::function<void()> wake_;
  std::unique_ptr<ThumbnailTextures> textures_;
  bool use_thread_ = true;
  bool started_ = false;
  std::shared_ptr<Channel<RecentsRequest>> requests_;
  std::shared_ptr<Channel<RecentsReply>> replies_;
  std::vector<RecentsReply> pending_;
  std::unordered_map<std::string, RecentFileInfo> files_;
  std::uint64_t last_frame_ = 0;
  bool drawn_before_ = false;
  std::uint64_t metadata_requests_ = 0;
  std::jthread thread_;
};

// The premultiplied colour of a page colour on a 0-255 scale (see
// `color_from_rgba`).
Rgba color_from_rgba(float r, float g, float b, float a);

}  // namespace sketvane::ui
