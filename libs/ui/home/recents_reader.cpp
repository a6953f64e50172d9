/*
 * Keeps a record for each listed file with its metadata and thumbnail, filled by requests whose
 * answers arrive later. refresh takes in waiting replies, prunes records and asks for metadata,
 * while request_thumbnail asks for pictures. Both use send, which hands the request to the reader
 * thread or answers it in place; either way answer_recents_request does the reading and apply
 * stores the result in a later refresh. The reader loop works only through the two channels and
 * the wake callback, so records and textures need no lock.
 */
#include "ui/home/recents_reader.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>
#include <utility>

#include "base/log.hpp"
#include "base/thread.hpp"

namespace sketvane::ui {

namespace {

// Whole seconds since 1970; none before it.
std::optional<std::uint64_t> unix_seconds(const struct statx_timestamp& t) {
  if (t.tv_sec < 0) return std::nullopt;
  return static_cast<std::uint64_t>(t.tv_sec);
}

RecentFileMeta read_meta(const std::string& path) {
  struct statx st {};
  // Flags of 0 make statx follow links, so a link is judged by its target.
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_TYPE | STATX_MTIME | STATX_BTIME, &st) != 0) return {};
  if ((st.stx_mask & STATX_TYPE) == 0 || !S_ISREG(st.stx_mode)) return {};
  RecentFileMeta meta;
  meta.exists = true;
  // The mask tells which fields were really filled, so a time is taken only when its bit is set.
  if (st.stx_mask & STATX_MTIME) meta.modified = unix_seconds(st.stx_mtime);
  if (st.stx_mask & STATX_BTIME) meta.created = unix_seconds(st.stx_btime);
  return meta;
}

void reader_loop(std::shared_ptr<Channel<RecentsRequest>> requests, std::shared_ptr<Channel<RecentsReply>> replies,
                 std::function<void()> wake) {
  while (std::optional<RecentsRequest> request = requests->receive()) {
    // The reply goes out before the wake, so the frame it brings can find it. A refused send ends
    // the loop.
    if (!replies->send(answer_recents_request(*request))) return;
    if (wake) wake();
  }
}

// Two absent times count as a match, so a file without a modification time isn't asked for again
// and again.
bool stamp_fits(const std::optional<std::uint64_t>& stamp, const RecentFileMeta& meta) { return stamp == meta.modified; }

}  // namespace

RecentsReply answer_recents_request(const RecentsRequest& request) {
  RecentsReply reply;
  reply.path = request.path;
  reply.thumbnail = request.thumbnail;
  if (!request.thumbnail) {
    reply.meta = read_meta(request.path);
    return reply;
  }
  // The time is echoed, not read again, because apply compares it with the request in flight.
  reply.modified = request.modified;
  reply.picture = format::read_thumbnail(request.path, kRecentsThumbnailSide);
  return reply;
}

std::string_view recent_picture_state(const RecentFileInfo& info) {
  // A missing file's card shows the placeholder; nothing is read for it.
  if (info.meta && !info.meta->exists) return "placeholder";
  // An applied thumbnail is tested before the request, so a card keeps its old picture while a
  // newer one loads.
  if (info.thumb) {
    if (info.thumb->texture) return "picture";
    return info.thumb->page_colour ? "page" : "placeholder";
  }
  return info.thumb_request ? "loading" : "none";
}

Rgba color_from_rgba(float r, float g, float b, float a) {
  const auto byte = [](float c) -> std::uint32_t {
    if (!std::isfinite(c)) return 0;
    // Adding 0.5 before floor rounds to nearest: 0.5 gives 127.5 + 0.5, so 128.
    const float v = std::floor(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f);
    return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 255.0f));
  };
  const std::uint32_t alpha = byte(a);
  if (alpha == 0) return rgba(0, 0, 0, 0);
  const auto scale = [alpha](std::uint32_t x) -> std::uint8_t {
    if (alpha == 255) return static_cast<std::uint8_t>(x);
    // Divides by 255 with rounding, using shifts: x 200 at alpha 128 gives t 25728, then (25728 +
    // 100) >> 8 = 100.
    const std::uint32_t t = x * alpha + 128;
    return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
  };
  return rgba(scale(byte(r)), scale(byte(g)), scale(byte(b)), static_cast<std::uint8_t>(alpha));
}

RecentsState::RecentsState(std::function<void()> wake, std::unique_ptr<ThumbnailTextures> textures, bool use_thread)
    : wake_(std::move(wake)), textures_(std::move(textures)), use_thread_(use_thread) {}

RecentsState::~RecentsState() {
  // The reader ends at its next wait; the jthread joins it below.
  if (requests_) requests_->close();
  if (replies_) replies_->close();
  // The join comes after both closes, since the reader may be waiting for a request or about to
  // send a reply.
  if (thread_.joinable()) thread_.join();
  for (auto& [path, info] : files_) drop_texture(info);
}

void RecentsState::start() {
  // Set before the thread is tried, so a failed start isn't repeated every frame.
  started_ = true;
  if (!use_thread_) return;
  auto requests = std::make_shared<Channel<RecentsRequest>>();
  auto replies = std::make_shared<Channel<RecentsReply>>();
  try {
    thread_ = base::start_named_thread(kRecentsThreadName, reader_loop, requests, replies, wake_);
  } catch (const std::system_error& e) {
    base::logger("sketvane_ui::home::recents")
        ->warn("recent files: no reader thread ({}); reading in place", e.what());
    return;
  }
  // Stored only once the thread runs; while requests_ is null, send answers in place.
  requests_ = std::move(requests);
  replies_ = std::move(replies);
}

void RecentsState::send(RecentsRequest request) {
  if (requests_ && requests_->send(request)) return;
  // The reply waits in pending_ for the next refresh, so callers never see a record change during
  // send.
  pending_.push_back(answer_recents_request(request));
}

void RecentsState::drop_texture(RecentFileInfo& info) {
  if (info.thumb && info.thumb->texture && textures_) textures_->destroy(*info.thumb->texture);
  if (info.thumb) info.thumb->texture.reset();
}

void RecentsState::apply(RecentsReply reply, double input_time) {
  const auto it = files_.find(reply.path);
  if (it == files_.end()) return;
  RecentFileInfo& info = it->second;
  if (!reply.thumbnail) {
    info.meta = reply.meta;
    info.meta_in_flight = false;
    return;
  }
  // Only the answer to the request in flight: a reply for an older
  // modification time is stale.
  if (!info.thumb_request || *info.thumb_request != reply.modified) return;
  RecentThumb thumb;
  thumb.stamp = reply.modified;
  const format::FileThumbnail& picture = reply.picture;
  // The size must be exactly four bytes per pixel, 48 for a 4 by 3 image. A picture that fails
  // this gets no texture, but its stamp is still stored, so the same modification time isn't read
  // again.
  if (picture.image && picture.image->width > 0 && picture.image->height > 0 &&
      picture.image->pixels.size() == std::size_t{picture.image->width} * picture.image->height * 4) {
    ColorImage image{picture.image->width, picture.image->height,
                     std::vector<std::uint8_t>(picture.image->pixels.begin(), picture.image->pixels.end())};
    if (textures_) thumb.texture = textures_->create(image);
    thumb.width = image.width;
    thumb.height = image.height;
  }
  if (picture.background) {
    const doc::Color& c = *picture.background;
    thumb.page_colour = color_from_rgba(c.r, c.g, c.b, c.a);
  }
  // Must run before info.thumb is replaced below: only a first thumbnail fades in.
  thumb.fade_start = info.thumb ? -std::numeric_limits<double>::infinity() : input_time;
  // Frees the old texture while its id is still in the record.
  drop_texture(info);
  info.thumb = std::move(thumb);
  info.thumb_request.reset();
}

void RecentsState::refresh(std::uint64_t frame, double input_time, std::span<const std::string> paths) {
  if (!started_) start();
  // A frame without the table before this one starts a new visit.
  if (!drawn_before_ || frame > last_frame_ + 1) {
    // After frame 12, frame 13 continues the visit, but frame 14 exceeds 12 + 1 and clears the
    // marks.
    for (auto& [path, info] : files_) info.seen = false;
  }
  drawn_before_ = true;
  last_frame_ = frame;
  std::vector<RecentsReply> replies = std::move(pending_);
  pending_.clear();
  if (replies_) {
    while (std::optional<RecentsReply> reply = replies_->try_receive()) replies.push_back(std::move(*reply));
  }
  // Replies are applied before the pruning and asking below, so a cleared meta_in_flight already
  // counts in this frame.
  for (RecentsReply& reply : replies) apply(std::move(reply), input_time);
  const auto listed = [&](const std::string& path) { return std::find(paths.begin(), paths.end(), path) != paths.end(); };
  for (auto it = files_.begin(); it != files_.end();) {
    if (listed(it->first)) {
      ++it;
      continue;
    }
    // The record holds the texture's id, so the texture goes before the erase.
    drop_texture(it->second);
    it = files_.erase(it);
  }
  if (selected && !listed(*selected)) selected.reset();
  for (const std::string& path : paths) {
    RecentFileInfo& info = files_[path];
    // If an answer from an earlier visit is still due, seen stays false and the file is asked for
    // in the refresh that applies that answer.
    if (info.seen || info.meta_in_flight) continue;
    info.seen = true;
    info.meta_in_flight = true;
    ++metadata_requests_;
    send({path, false, std::nullopt});
  }
}

void RecentsState::request_thumbnail(const std::string& path, const RecentFileMeta& meta, bool visible) {
  const auto it = files_.find(path);
  if (it == files_.end()) return;
  RecentFileInfo& info = it->second;
  if (info.thumb && stamp_fits(info.thumb->stamp, meta)) return;
  if (!visible || !started_) return;
  if (info.thumb_request && stamp_fits(*info.thumb_request, meta)) return;
  // A newer time replaces the stamp in flight: after asking for 6000 and then 7000, apply drops
  // the 6000 reply.
  info.thumb_request = meta.modified;
  send({path, true, meta.modified});
}

const RecentFileInfo* RecentsState::info(const std::string& path) const {
  const auto it = files_.find(path);
  return it == files_.end() ? nullptr : &it->second;
}

}  // namespace sketvane::ui
