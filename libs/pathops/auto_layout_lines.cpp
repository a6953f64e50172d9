// A flow frame's lines: wrapping, sharing each line's free space, the frame's size and where lines go.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "pathops/auto_layout_p.hpp"
#include "pathops/auto_layout_task.hpp"
#include "pathops/resize.hpp"

namespace sketvane::pathops::detail {

using doc::Sizing;

std::optional<double> distribute_fill(std::span<LayoutItem> items, std::span<const ItemExtra> extras,
                                      const LayoutLine& line, const FillCount& count, double available_main,
                                      double gap, doc::MainAlign align) {
  const std::size_t fills = count.fills;
  if (fills == 0) return std::nullopt;
  const bool packed =
      align == doc::MainAlign::Min || align == doc::MainAlign::Center || align == doc::MainAlign::Max;
  const double gaps = packed ? static_cast<double>(line.count - 1) * gap : 0;
  double free = std::max(available_main - count.fixed - gaps, 0.0);
  // Without limits every filling item takes the same share (the rounds
  // below would end after the first), and nothing needs to be allocated.
  if (!count.limited) return clamp_within(free / static_cast<double>(fills), std::nullopt, std::nullopt);
  std::vector<std::size_t> open;
  open.reserve(fills);
  for (std::size_t i : line.items()) {
    if (items[i].fill_main) open.push_back(i);
  }
  // target[k] belongs to open[k].
  std::vector<double> target(open.size(), 0);
  std::vector<std::size_t> still_open;
  while (!open.empty()) {
    const double share = free / static_cast<double>(open.size());
    double violation = 0;
    for (std::size_t k = 0; k < open.size(); ++k) {
      const ItemLimits& lim = limits_of(extras, items[open[k]]);
      target[k] = clamp_within(share, lim.min_main, lim.max_main);
      violation += target[k] - share;
    }
    still_open.clear();
    bool closed_any = false;
    if (std::abs(violation) >= kSameEpsilon) {
      for (std::size_t k = 0; k < open.size(); ++k) {
        const bool closes = violation > 0 ? target[k] > share + kSameEpsilon : target[k] < share - kSameEpsilon;
        if (!closes) {
          still_open.push_back(open[k]);
          continue;
        }
        items[open[k]].main = target[k];
        free = std::max(free - target[k], 0.0);
        closed_any = true;
      }
    }
    // Ends when the targets fit, and also when a round would close nothing:
    // every target then lies within the tolerance of the share, and another
    // round would repeat this one for ever.
    if (!closed_any) {
      for (std::size_t k = 0; k < open.size(); ++k) items[open[k]].main = target[k];
      return std::nullopt;
    }
    std::swap(open, still_open);
    target.resize(open.size());
  }
  return std::nullopt;
}

void break_lines(std::span<const LayoutItem> items, std::span<const ItemExtra> extras, double avail_main,
                 double gap, LineList& lines) {
  const double test_gap = std::max(gap, 0.0);
  double length = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const double len = items[i].fill_main ? limits_of(extras, items[i]).min_main.value_or(0) : items[i].main;
    if (!lines.empty() && lines.back().count != 0 && length + test_gap + len > avail_main + kTextEpsilon) {
      lines.push_back(LayoutLine{.first = i});
      length = 0;
    }
    if (lines.empty()) lines.push_back(LayoutLine{.first = i});
    length = lines.back().count == 0 ? len : length + test_gap + len;
    ++lines.back().count;
  }
}

std::size_t line_end(std::span<const LayoutItem> items, std::span<const ItemExtra> extras, std::size_t first,
                     double avail_main, double gap) {
  const double test_gap = std::max(gap, 0.0);
  auto length_of = [&](const LayoutItem& it) {
    return it.fill_main ? limits_of(extras, it).min_main.value_or(0) : it.main;
  };
  double length = length_of(items[first]);
  std::size_t i = first + 1;
  for (; i < items.size(); ++i) {
    const double len = length_of(items[i]);
    if (length + test_gap + len > avail_main + kTextEpsilon) break;
    length = length + test_gap + len;
  }
  return i;
}

std::pair<double, double> content_frame_size(const FrameFacts& ff, double content_main, double content_cross) {
  const Insets& ins = ff.ins;
  const Axes ax = ff.ax;
  const double main_insets = ax.horizontal ? ins.horizontal() : ins.vertical();
  const double cross_insets = ax.horizontal ? ins.vertical() : ins.horizontal();
  double width = ff.w, height = ff.h;
  if (ff.hug_main) {
    const double main = main_insets + content_main;
    if (ax.horizontal) {
      width = main;
      height = ff.sizing_v == Sizing::Hug ? ins.vertical() + content_cross : ff.h;
    } else {
      height = main;
      width = ff.sizing_h == Sizing::Hug ? ins.horizontal() + content_cross : ff.w;
    }
  } else if (ff.hug_cross) {
    const double cross = cross_insets + content_cross;
    (ax.horizontal ? height : width) = cross;
  }
  width = std::max(ff.clamp_width(width), ins.horizontal());
  height = std::max(ff.clamp_height(height), ins.vertical());
  return {width, height};
}

LinePlan size_frame(detail::LayoutRun& run, const FrameFacts& ff, std::span<LayoutItem> items,
                    std::span<const FlowChild> kids, LineList& lines, const LineFold* folded, bool lines_folded,
                    bool any_absolute, detail::KnownRecords& known, std::vector<double>& shifts) {
  doc::Document& d = run.doc;
  const doc::AutoLayout& L = ff.layout();
  const Insets& ins = ff.ins;
  const Axes ax = ff.ax;
  const double gap = finite_or_zero(L.gap);
  const double cross_gap = finite_or_zero(L.cross_gap);

  // Baselines.
  const bool baselines = ax.horizontal && L.cross_align == doc::CrossAlign::Baseline;
  // Few frames align to baselines: not pooled.
  std::vector<std::optional<double>> baseline;
  if (baselines) {
    baseline.resize(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (!items[i].fill_cross) baseline[i] = baseline_of(d, kids[i].id, run.measure, 0);
    }
    shifts.assign(items.size(), 0.0);
  }

  // Line metrics and the frame's size. Without baselines one walk over a
  // line's items finds its main length and both of the cross sizes it may
  // take (that of every item, for a line whose items all fill the cross
  // axis, else that of those that do not), each folded in the same order.
  // A single line's fold may come made already by the walk that sized its
  // items (`folded`), or each line may have taken its metrics from that
  // walk's fold (`lines_folded`), and the items are not walked again here.
  const bool use_fold = folded && !baselines && lines.size() == 1;
  const bool use_lines = lines_folded && !baselines;
  bool all_fill_cross = true;
  double content_main = 0;
  double content_cross = 0;
  for (LayoutLine& line : lines) {
    double base = 0;
    if (use_fold) {
      line.take_fold(*folded, gap);
    } else if (!use_lines) {
      LineFold fold;
      for (std::size_t i : line.items()) {
        const LayoutItem& it = items[i];
        if (baselines && baseline[i]) base = std::max(base, *baseline[i]);
        fold.add(it);
      }
      line.take_fold(fold, gap);
    }
    const bool every_fills = line.every_fills;
    all_fill_cross = all_fill_cross && every_fills;
    if (baselines) {
      double cross = 0;
      for (std::size_t i : line.items()) {
        const LayoutItem& it = items[i];
        const double shift = baseline[i] ? base - *baseline[i] : 0;
        shifts[i] = shift;
        if (every_fills || !it.fill_cross) cross = std::max(cross, it.cross + shift);
      }
      line.cross = cross;
    }
    content_main = std::max(content_main, line.main_length);
    content_cross += line.cross;
  }
  if (lines.size() > 1) content_cross += cross_gap * static_cast<double>(lines.size() - 1);

  const auto [width, height] = content_frame_size(ff, content_main, content_cross);
  const std::uint64_t before = d.record_writes();
  // The record read at the start, while nothing was written since, tells
  // whether the frame keeps its size without the lookup that taking it for
  // writing makes: most frames laid out again keep theirs.
  const doc::Node* current = run.keeps_records && before == ff.record_at ? ff.record : nullptr;
  const doc::Node* written = nullptr;
  if (ff.given_waits) {
    written = detail::set_size_after_given(d, ff.id, {ff.width0, ff.height0}, width, height, current);
  } else if (!current || size_change(*current, width, height).writes) {
    written = set_node_size(d, ff.id, width, height);
  }
  known.frame_wrote(d, before);
  if (any_absolute) {
    if (auto r = resize_node_tree(d, ff.id, ff.width0, ff.height0); !r) run.fail(std::move(r.error()));
  }

  // Lines across the frame.
  LinePlan plan;
  {
    // The record just written, or the one read at the start while nothing
    // was written since, stands in for a lookup.
    const doc::Node* sized = any_absolute ? d.node(ff.id)
                             : written    ? written
                             : before == ff.record_at ? ff.record
                                                      : d.node(ff.id);
    const double fw = sized ? sized->width : width, fh = sized ? sized->height : height;
    plan.avail_main = ax.horizontal ? fw - ins.horizontal() : fh - ins.vertical();
    plan.avail_cross = ax.horizontal ? fh - ins.vertical() : fw - ins.horizontal();
  }
  plan.cross_start = ax.horizontal ? ins.top : ins.left;
  plan.main_start = ax.horizontal ? ins.left : ins.top;
  plan.line_gap = cross_gap;
  if (lines.size() >= 2) {
    const double count = static_cast<double>(lines.size());
    double sum_cross = 0;
    for (const LayoutLine& line : lines) sum_cross += line.cross;
    const double rest = plan.avail_cross - sum_cross;
    const double between = rest / (count - 1);
    if (L.content_align == doc::ContentAlign::SpaceBetween && between > 0) {
      plan.line_gap = between;
    } else {
      plan.line_gap = L.content_align == doc::ContentAlign::SpaceBetween ? 0 : cross_gap;
      const double left = rest - (count - 1) * plan.line_gap;
      if (left > 0 && all_fill_cross) {
        for (LayoutLine& line : lines) line.cross += left / count;
      } else if (L.cross_align == doc::CrossAlign::Center) {
        plan.cross_start += left / 2;
      } else if (L.cross_align == doc::CrossAlign::Max) {
        plan.cross_start += left;
      }
    }
  }
  return plan;
}

}  // namespace sketvane::pathops::detail
