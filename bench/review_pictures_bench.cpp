// The review window's picture rebuild: a 1440 × 900 frame of 1,000 layers
// changed on a branch (ten layers renamed), both sides rendered at the
// window's picture size with the outlines of the changed layers, as the
// picture thread does whenever the shown frame or the review changes. The
// counter "markers" says how many outlines the two pictures carry.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
#include "ui/branch_ui/review_pictures.hpp"

namespace {

using namespace sketvane;
using doc::NodeId;

constexpr int kLayers = 1'000;
constexpr int kChanged = 10;

struct Sides {
  std::shared_ptr<const doc::Document> main, branch;
  NodeId frame = 0;
  std::vector<NodeId> changed;
};

const Sides& sides() {
  static const Sides s = [] {
    doc::Document d("Review");
    Sides out;
    out.frame =
        *doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Frame), "Screen", 0, 0, 1440, 900);
    std::vector<NodeId> layers;
    for (int i = 0; i < kLayers; ++i)
      layers.push_back(*doc::insert_new_node(d, out.frame, doc::NodeKind::of_type(doc::NodeType::Rectangle),
                                             "Cell", (i % 40) * 36.0, (i / 40) * 36.0, 30, 30));
    d.take_changed();
    doc::Document branch = d;
    for (int i = 0; i < kChanged; ++i) {
      const NodeId id = layers[static_cast<std::size_t>(i * (kLayers / kChanged))];
      branch.get_node_mut(id)->name = "Edited";
      out.changed.push_back(id);
    }
    out.main = std::make_shared<const doc::Document>(std::move(d));
    out.branch = std::make_shared<const doc::Document>(std::move(branch));
    return out;
  }();
  return s;
}

void BM_ReviewPicturesOfAChangedFrame(benchmark::State& state) {
  const Sides& s = sides();
  ui::ReviewPicturesJob job{.frame = s.frame, .main = s.main, .branch = s.branch};
  for (const NodeId id : s.changed) job.branch_changes.push_back({id, ui::ChangeKind::Changed});
  std::size_t markers = 0;
  for (auto _ : state) {
    ui::ReviewPicturesDone done = ui::review_frame_pictures(job);
    if (!done.main || !done.branch) {
      state.SkipWithError("a side was not rendered");
      return;
    }
    markers = done.main->markers.size() + done.branch->markers.size();
    benchmark::DoNotOptimize(done.branch->image.rgba.data());
  }
  state.counters["markers"] = static_cast<double>(markers);
}
BENCHMARK(BM_ReviewPicturesOfAChangedFrame)->Unit(benchmark::kMillisecond);

}  // namespace
