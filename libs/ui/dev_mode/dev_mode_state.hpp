#pragma once

// What the Inspect tab keeps between frames outside the toolkit's memory:
// per window the canvas's annotation filter and the ready-for-dev list with
// the key it was built for; per application the one cached code text. None
// of it is saved.

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <string>
#include <variant>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/node_id.hpp"
#include "engine/core/core_types.hpp"
#include "engine/devmode/dev_status.hpp"
#include "engine/json/layer_changes.hpp"

namespace sketvane::ui {
class ThumbnailTextures;
}

namespace sketvane::ui::dev_mode {

class ComparePictureWorker;

// A picture uploaded for the dev mode's views, released with its last
// holder through the textures that made it.
struct DevTexture {
  std::shared_ptr<ThumbnailTextures> owner;
  std::uint64_t id = 0;
  std::uint32_t width = 0, height = 0;
  DevTexture() = default;
  DevTexture(const DevTexture&) = delete;
  DevTexture& operator=(const DevTexture&) = delete;
  ~DevTexture();
};
using DevTexturePtr = std::shared_ptr<const DevTexture>;

// The component playground's last computation: the instance tried with the
// values, its property answer and its code, for the key it was made at.
struct PlaygroundEntry {
  DevTexturePtr preview;
  std::vector<base::json::Value> properties;
  std::string code;
};
struct PlaygroundCache {
  std::string values_text;
  std::uint64_t tab_id = 0;
  std::uint64_t change_counter = 0;
  doc::NodeId layer = 0;
  std::uint8_t language = 0;
  std::optional<PlaygroundEntry> entry;
  // How often a preview was made; for tests.
  std::uint64_t builds = 0;
};
// The values tried for one component, by property name in byte order.
struct PlaygroundState {
  std::optional<doc::NodeId> layer;
  std::map<std::string, base::json::Value, std::less<>> values;
  PlaygroundCache cache;
};

// Which annotations the canvas shows: every one, those without a category,
// or those of one category by its id. One value per window: the categories
// editor, the control request "annotationFilter", "ui.inspect" and the
// canvas cards all read and write this one.
struct ShowAllAnnotations {
  friend bool operator==(const ShowAllAnnotations&, const ShowAllAnnotations&) = default;
};
struct ShowUncategorised {
  friend bool operator==(const ShowUncategorised&, const ShowUncategorised&) = default;
};
struct ShowCategory {
  std::string id;
  friend bool operator==(const ShowCategory&, const ShowCategory&) = default;
};
using CanvasAnnotationFilter = std::variant<ShowAllAnnotations, ShowUncategorised, ShowCategory>;

// The ready-for-dev list as last built, and what it was built for.
struct ReadyForDevCache {
  bool valid = false;
  std::uint64_t tab_id = 0;
  std::uint64_t change_counter = 0;
  std::uint8_t filter = 0;
  std::vector<engine::DevStatusItem> entries;
  // How often the list was walked for; for tests.
  std::uint64_t builds = 0;
};

// One picture of the compare window: the layer rendered in one version,
// its render bounds there, and the changed layers outlined over it.
struct CompareMarker {
  doc::NodeId id = 0;
  engine::ChangeKind kind = engine::ChangeKind::Changed;
  double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
};
struct CompareImage {
  DevTexturePtr texture;
  double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  std::vector<CompareMarker> markers;
};
// What the compare window shows for one version of the document: the
// document it was built from (its identity is the key), the comparison and
// the two pictures.
struct CompareCache {
  engine::DocHandle document;
  engine::LayerChangeList compare;
  std::optional<CompareImage> before, now;
};
// The open compare window: the compared layer, side by side (0) or
// overlaid (1), the overlay's divider, the change list's hovered layer.
struct CompareState {
  doc::NodeId layer = 0;
  std::uint8_t mode = 0;
  float split = 0.5f;
  std::optional<doc::NodeId> hovered;
  std::shared_ptr<const CompareCache> cache;
  // The pictures' request still on its way (its generation), 0 for none;
  // the cache shows the previous version's pictures meanwhile.
  std::uint64_t waiting = 0;
  // How often the cache was built; for tests.
  std::uint64_t builds = 0;
};

// The ready-for-dev layers the focus bar steps through, in the engine's
// order, and the tab and change counter they were listed at.
struct ReadyListCache {
  bool valid = false;
  std::uint64_t tab_id = 0;
  std::uint64_t change_counter = 0;
  std::vector<doc::NodeId> ids;
  // How often the list was walked for; for tests.
  std::uint64_t builds = 0;
};

struct DevModeWindowState {
  CanvasAnnotationFilter canvas_annotation_filter;
  // Index into the status filters: 0 ready for dev, 1 completed, 2 any.
  std::uint8_t ready_for_dev_filter = 0;
  ReadyForDevCache ready_for_dev;
  ReadyListCache focus_ready;
  PlaygroundState playground;
  // What makes the window's dev mode textures; the window's OpenGL one
  // when none was installed.
  std::shared_ptr<ThumbnailTextures> textures;
  // Renders the compare window's pictures; started when first needed.
  std::shared_ptr<ComparePictureWorker> compare_worker;
  // How long a rebuild of the compare window waits for its pictures before
  // showing the previous ones.
  std::chrono::milliseconds compare_frame_budget{12};
};

// The code of one layer in one language, for the tab and change counter it
// was made at: the code section generates again only when one of them
// changes. Code that takes longer than a frame's budget is finished on a
// thread of its own while the previous text stays on screen.
struct CodeTextCache {
  struct Key {
    std::uint64_t tab_id = 0;
    std::uint64_t change_counter = 0;
    doc::NodeId node = 0;
    std::uint8_t language = 0;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct Entry {
    Key key;
    std::string text;
  };
  struct Job {
    Key key;
    std::future<std::string> text;
    std::thread thread;
  };
  std::optional<Entry> entry;
  std::optional<Job> pending;
  // Jobs whose key went stale before they finished; joined once done.
  std::vector<Job> retired;
  // How long a frame waits for the generators before handing them to a
  // thread.
  std::chrono::milliseconds frame_budget{12};
  // How often the generators ran for the cache; for tests.
  std::uint64_t generations = 0;

  CodeTextCache() = default;
  CodeTextCache(const CodeTextCache&) = delete;
  CodeTextCache& operator=(const CodeTextCache&) = delete;
  // Waits for the jobs still running: they hold only a document snapshot.
  ~CodeTextCache();
};

}  // namespace sketvane::ui::dev_mode
