// One text layer of 10^5 against 10^6 characters (a paragraph repeated, 16
// pixels, wrapped at 800), each step in a fresh child process: laid out and
// drawn as the canvas shows its top (a 1200 × 800 view at zoom 1), and drawn
// whole as an export does (the page fitted into 16384 pixels, nothing
// approximated). Beside each side's wall time and peak resident set above
// its input, the same per character: a text's drawing should cost what is
// drawn, and laying it out a small constant per character. A third pair
// makes the text as a new layer is made, sized by its own width (one long
// line), then draws it inside a 100 × 100 frame: measuring and drawing
// should share one layout.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "doc/tree/document.hpp"
#include "doc/tree/node.hpp"
#include "doc/tree/tree.hpp"
#include "render/page_render.hpp"
#include "render/text_layout_adapter.hpp"
#include "step_in_child.hpp"
#include "text/layout_generation.hpp"
#include "text/layout_text.hpp"

namespace {

using namespace sketvane;

constexpr std::size_t kSmall = 100'000;
constexpr std::size_t kLarge = 1'000'000;

struct LongText {
  doc::Document doc{"Bench"};
  doc::NodeId page = 0;
  doc::NodeId text = 0;
};

// The text's height is its own (auto-resize height), measured here; the
// layout cache is emptied after, so the layout is part of what the steps
// measure.
std::shared_ptr<LongText> long_text(std::size_t chars) {
  setenv("SKETVANE_NO_SYSTEM_FONTS", "1", 1);
  auto f = std::make_shared<LongText>();
  f->page = f->doc.pages.front();
  const doc::NodeId id = f->text =
      insert_new_node(f->doc, f->page, doc::NodeKind::of_type(doc::NodeType::Text), "Long", 0, 0, 800, 20).value();
  doc::Node& node = **f->doc.node_mut(id);
  auto* t = node.as<doc::NodeKind::Text>();
  const std::string words =
      "The quick brown fox jumps over the lazy dog, and the designer lays out one more paragraph of text. ";
  t->characters.reserve(chars);
  while (t->characters.size() < chars) t->characters += words;
  t->characters.resize(chars);
  t->style.font_size = 16;
  t->auto_resize = doc::TextAutoResize::Height;
  node.height = text::text_auto_size(node)->height;
  // Measuring left the layout of the text's width in the cache, which its
  // box would find: let it go, so that laying out is part of each step.
  text::clear_layout_cache();
  return f;
}

bench::StepMaker view_step(std::size_t chars) {
  return [chars]() -> bench::Step {
    auto f = long_text(chars);
    return [f] {
      static const render::TextServices services = render::text_layout_services();
      const render::CanvasViewport view{.x = 0, .y = 0, .zoom = 1, .width = 1200, .height = 800};
      const render::PixelBuffer picture = render::render_parallel(f->doc, f->page, view, {}, &services);
      return picture.width == 1200;
    };
  };
}

bench::StepMaker whole_step(std::size_t chars) {
  return [chars]() -> bench::Step {
    auto f = long_text(chars);
    return [f] {
      static const render::TextServices services = render::text_layout_services();
      const doc::Node& node = *f->doc.node(f->text);
      const double zoom = std::min(1.0, 16384 / std::max(node.width, node.height));
      const render::CanvasViewport view{.x = 0,
                                        .y = 0,
                                        .zoom = zoom,
                                        .width = static_cast<std::uint32_t>(std::ceil(node.width * zoom)),
                                        .height = static_cast<std::uint32_t>(std::ceil(node.height * zoom))};
      render::RenderOptions options;
      options.allow_approximate = false;
      const render::PixelBuffer picture = render::render_parallel(f->doc, f->page, view, options, &services);
      return picture.width == view.width;
    };
  };
}

// Made as a new text layer is: its width and height its own, measured, then
// drawn clipped to the top left 100 × 100 of the view.
bench::StepMaker made_step(std::size_t chars) {
  return [chars]() -> bench::Step {
    auto f = long_text(chars);
    text::clear_layout_cache();
    return [f] {
      static const render::TextServices services = render::text_layout_services();
      doc::Node& node = **f->doc.node_mut(f->text);
      node.as<doc::NodeKind::Text>()->auto_resize = doc::TextAutoResize::WidthAndHeight;
      const auto size = text::text_auto_size(node);
      node.width = size->width;
      node.height = size->height;
      const render::CanvasViewport view{.x = 0, .y = 0, .zoom = 1, .width = 100, .height = 100};
      const render::PixelBuffer picture = render::render_parallel(f->doc, f->page, view, {}, &services);
      return picture.width == 100;
    };
  };
}

const std::map<std::string, bench::StepMaker> kSteps = {
    {"view_100k", view_step(kSmall)},
    {"view_1m", view_step(kLarge)},
    {"whole_100k", whole_step(kSmall)},
    {"whole_1m", whole_step(kLarge)},
    {"made_100k", made_step(kSmall)},
    {"made_1m", made_step(kLarge)},
};

void per_character(benchmark::State& state, const std::string& small, const std::string& large) {
  for (const auto& [name, chars] : {std::pair{small, kSmall}, std::pair{large, kLarge}}) {
    const double n = static_cast<double>(chars);
    state.counters[name + "_bytes_per_char"] = state.counters[name + "_peak_above_MiB"] * 1024.0 * 1024.0 / n;
    state.counters[name + "_us_per_char"] = state.counters[name + "_wall_ms"] * 1e3 / n;
  }
}

void BM_LongTextView(benchmark::State& state) {
  bench::compare_steps(state, "view_100k", "view_1m", 3);
  per_character(state, "view_100k", "view_1m");
}
BENCHMARK(BM_LongTextView)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LongTextWhole(benchmark::State& state) {
  bench::compare_steps(state, "whole_100k", "whole_1m", 3);
  per_character(state, "whole_100k", "whole_1m");
}
BENCHMARK(BM_LongTextWhole)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LongTextMade(benchmark::State& state) {
  bench::compare_steps(state, "made_100k", "made_1m", 3);
  per_character(state, "made_100k", "made_1m");
}
BENCHMARK(BM_LongTextMade)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::main_with_steps(argc, argv, kSteps); }
