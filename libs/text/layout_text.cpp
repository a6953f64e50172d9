#include "text/layout_text.hpp"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "text/layout_cache.hpp"
#include "text/shape_paragraphs.hpp"

namespace sketvane::text {

namespace {

// Texts of at least this many bytes are shaped by one thread at a time for
// one key: the bands of a picture all ask for a long text at once, and each
// shaping its own copy would multiply its cost by the number of threads.
// Shorter texts cost less to shape twice than to wait for.
constexpr std::size_t kShapedOnceBytes = 1 << 15;

// A long text being shaped: its key, and its layout once it is done (none
// when the shaping thread gave up, in which case a waiter shapes it itself).
struct Shaping {
  std::uint64_t digest = 0;
  const doc::TextData* text = nullptr;  // the shaping caller's, alive until done
  std::optional<double> wrap_width;
  std::optional<double> box_height;
  bool done = false;
  TextLayoutPtr layout;
};

struct ShapingNow {
  std::mutex mutex;
  std::condition_variable finished;
  std::vector<std::shared_ptr<Shaping>> list;
};

ShapingNow& shaping_now() {
  static ShapingNow now;
  return now;
}

bool same_option(const std::optional<double>& a, const std::optional<double>& b) {
  return a.has_value() == b.has_value() && (!a || *a == *b);
}

TextLayoutPtr shape_and_store(const TextLayoutKey& key, std::uint64_t digest) {
  auto layout = std::make_shared<const TextLayout>(shape_paragraphs(key.text, key.wrap_width, key.box_height));
  return store_layout(key, digest, std::move(layout));
}

TextLayoutPtr layout_long_text(const TextLayoutKey& key, std::uint64_t digest) {
  ShapingNow& now = shaping_now();
  std::shared_ptr<Shaping> mine;
  {
    std::unique_lock lock(now.mutex);
    for (const auto& other : now.list) {
      if (other->digest != digest || !same_option(other->wrap_width, key.wrap_width) ||
          !same_option(other->box_height, key.box_height) || !(*other->text == key.text))
        continue;
      const std::shared_ptr<Shaping> awaited = other;
      now.finished.wait(lock, [&] { return awaited->done; });
      if (awaited->layout) return awaited->layout;
      break;
    }
    // Another thread may have stored it between the first look and here.
    if (auto hit = cached_layout(key, digest)) return *hit;
    mine = std::make_shared<Shaping>(Shaping{digest, &key.text, key.wrap_width, key.box_height, false, nullptr});
    now.list.push_back(mine);
  }
  // Whatever happens to the shaping, the waiters are let go.
  struct Finish {
    ShapingNow& now;
    const std::shared_ptr<Shaping>& mine;
    ~Finish() {
      {
        std::lock_guard lock(now.mutex);
        mine->done = true;
        std::erase(now.list, mine);
      }
      now.finished.notify_all();
    }
  } finish{now, mine};
  TextLayoutPtr layout = shape_and_store(key, digest);
  std::lock_guard lock(now.mutex);
  mine->layout = layout;
  return layout;
}

}  // namespace

TextLayoutPtr layout_text(const doc::TextData& text, std::optional<double> wrap_width,
                          std::optional<double> box_height) {
  TextLayoutKey key{text, wrap_width, box_height};
  const std::uint64_t digest = layout_key_digest(key);
  if (auto hit = cached_layout(key, digest)) return *hit;
  if (text.characters.size() < kShapedOnceBytes) return shape_and_store(key, digest);
  // A long text's layout is its largest part: it is shaped once for what
  // shaping reads, measured and drawn alike, and that one layout is stored
  // under each key it is asked for. A box height only ever truncates, and a
  // text that sizes its own width is neither wrapped nor aligned in a box.
  const bool own_width = text.auto_resize == doc::TextAutoResize::WidthAndHeight;
  if (own_width && wrap_width) return store_layout(key, digest, layout_text(text, std::nullopt, box_height));
  if (box_height && text.auto_resize != doc::TextAutoResize::Truncate)
    return store_layout(key, digest, layout_text(text, wrap_width, std::nullopt));
  return layout_long_text(key, digest);
}

std::optional<std::pair<TextLayoutPtr, double>> layout_text_node(const doc::Node& node) {
  const auto* text = node.as<doc::NodeKind::Text>();
  if (!text) return std::nullopt;
  if (text->path) return std::pair{layout_text(*text, std::nullopt, std::nullopt), 0.0};
  auto layout = layout_text(*text, node.width, node.height);
  double offset = 0;
  if (text->auto_resize == doc::TextAutoResize::None || text->auto_resize == doc::TextAutoResize::Truncate) {
    if (text->align_v == doc::TextAlignV::Middle) offset = (node.height - layout->height) * 0.5;
    if (text->align_v == doc::TextAlignV::Bottom) offset = node.height - layout->height;
  }
  return std::pair{std::move(layout), offset};
}

namespace {
// A maximum with 1 that also turns NaN into 1.
double at_least_one(double v) { return std::isnan(v) ? 1.0 : std::max(v, 1.0); }
}  // namespace

std::optional<AutoSize> text_auto_size(const doc::Node& node) {
  const auto* text = node.as<doc::NodeKind::Text>();
  if (!text || text->path) return std::nullopt;
  if (text->auto_resize == doc::TextAutoResize::WidthAndHeight) {
    auto layout = layout_text(*text, std::nullopt, std::nullopt);
    return AutoSize{at_least_one(std::ceil(layout->width)), at_least_one(layout->height)};
  }
  if (text->auto_resize == doc::TextAutoResize::Height) {
    auto layout = layout_text(*text, node.width, std::nullopt);
    return AutoSize{node.width, at_least_one(layout->height)};
  }
  return std::nullopt;
}

}  // namespace sketvane::text
