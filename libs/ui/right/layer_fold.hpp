#pragma once

// A fact of the selection that is made layer by layer, in selection order:
// the answer for some layers is the answer for fewer of them and the ones
// after. A selection that only gains layers at its end (a Shift-click, a
// layer added to a selection of thousands) is then answered from the kept
// state and the added layers, without walking the others again.

#include <algorithm>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "ui/right/selected_layers.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {

// Whether a layer's raw value (a position before rounding, a transform's
// turn, a shared record) differs from the one of the layer before it: a
// fact worked out from the raw value (a rounding, an angle) need not be
// worked out and taken again for the same raw value, as taking the same
// value twice changes no agreement. A NaN never equals the one before.
template <class Raw>
class ChangedRaw {
 public:
  bool changed(const Raw& raw) {
    if (seen_ && raw == last_) return false;
    last_ = raw;
    seen_ = true;
    return true;
  }

 private:
  bool seen_ = false;
  Raw last_{};
};

template <class Facts>
class LayerFold {
 public:
  virtual ~LayerFold() = default;
  // Takes in the layers that follow those already taken.
  virtual void add(std::span<const SelectedLayer> layers) = 0;
  // The facts of every layer taken so far: `ids` are their ids, in order.
  virtual Facts result(const doc::Document& document, std::span<const doc::NodeId> ids) const = 0;
  virtual std::unique_ptr<LayerFold> copy() const = 0;
};

// A fold from a value type with `add(const SelectedLayer&)` and
// `result(document, ids)` (or `result()` when the facts need neither).
template <class Facts, class Step>
class FoldOf final : public LayerFold<Facts> {
 public:
  explicit FoldOf(Step step = {}) : step_(std::move(step)) {}
  void add(std::span<const SelectedLayer> layers) override {
    for (const SelectedLayer& layer : layers) step_.add(layer);
  }
  Facts result(const doc::Document& document, std::span<const doc::NodeId> ids) const override {
    if constexpr (requires { step_.result(document, ids); }) {
      return step_.result(document, ids);
    } else {
      return step_.result();
    }
  }
  std::unique_ptr<LayerFold<Facts>> copy() const override { return std::make_unique<FoldOf>(*this); }

 private:
  Step step_;
};

// The facts of layers from a value type as above, all taken at once; a
// step that can tell that no later layer changes its answer (`mixed()`)
// stops there.
template <class Step>
Step& take_layers(std::span<const SelectedLayer> layers, Step& step) {
  for (const SelectedLayer& layer : layers) {
    step.add(layer);
    if constexpr (requires { step.mixed(); }) {
      if (step.mixed()) break;
    }
  }
  return step;
}
template <class Step>
auto fold_layers(std::span<const SelectedLayer> layers, Step step = {}) {
  return take_layers(layers, step).result();
}
template <class Step>
auto fold_layers(const doc::Document& document, std::span<const doc::NodeId> ids,
                 std::span<const SelectedLayer> layers, Step step = {}) {
  return take_layers(layers, step).result(document, ids);
}

// Facts of a snapshot's ids kept in the memory with the fold that made them.
// A fold may point into the snapshot's records (the first layer's list, to
// compare the later ones with), so it is kept with the snapshot's handle
// and only grown over that same snapshot.
// The ids are shared by the facts kept for one selection, so that a
// selection of a hundred thousand layers is not copied for each of them.
template <class Facts>
struct KeptFold {
  engine::DocHandle document;
  std::shared_ptr<const std::vector<doc::NodeId>> ids;
  std::shared_ptr<const LayerFold<Facts>> fold;
  std::shared_ptr<const Facts> facts;
};

// Keeps the facts of the snapshot's `ids` that `fold` made under `key`, for
// `kept_fold_facts` to find.
template <class Facts>
std::shared_ptr<const Facts> keep_fold_facts(WidgetMemory& memory, WidgetId key, const engine::DocHandle& document,
                                             std::shared_ptr<const std::vector<doc::NodeId>> ids,
                                             std::shared_ptr<const LayerFold<Facts>> fold) {
  auto facts = std::make_shared<const Facts>(fold->result(*document, *ids));
  memory.store<std::shared_ptr<const KeptFold<Facts>>>(
      key, std::make_shared<const KeptFold<Facts>>(KeptFold<Facts>{document, std::move(ids), std::move(fold), facts}));
  return facts;
}
template <class Facts>
std::shared_ptr<const Facts> keep_fold_facts(WidgetMemory& memory, WidgetId key, const engine::DocHandle& document,
                                             std::span<const doc::NodeId> ids,
                                             std::shared_ptr<const LayerFold<Facts>> fold) {
  return keep_fold_facts<Facts>(memory, key, document,
                                std::make_shared<const std::vector<doc::NodeId>>(ids.begin(), ids.end()),
                                std::move(fold));
}

// The facts of the snapshot's `ids` kept in the memory under `key` with the
// fold that made them: the kept facts when the snapshot and ids are the
// same, the kept fold taking in the added layers when the ids only gained
// some at their end, else a new fold (`make()`) over all of them.
// `layers_from(n)` gives the layers of the ids from the n-th on; it is only
// called when something is to be worked out.
template <class Facts, class LayersFrom, class Make>
std::shared_ptr<const Facts> kept_fold_facts(WidgetMemory& memory, WidgetId key, const engine::DocHandle& document,
                                             std::span<const doc::NodeId> ids, LayersFrom layers_from,
                                             Make make) {
  using KeptPtr = std::shared_ptr<const KeptFold<Facts>>;
  std::unique_ptr<LayerFold<Facts>> fold;
  std::size_t taken = 0;
  if (const std::optional<KeptPtr> kept = memory.get<KeptPtr>(key); kept && *kept && (*kept)->fold && (*kept)->ids) {
    const KeptFold<Facts>& k = **kept;
    const std::vector<doc::NodeId>& kept_ids = *k.ids;
    if (k.document.same_record(document)) {
      if (std::ranges::equal(kept_ids, ids)) return k.facts;
      if (kept_ids.size() < ids.size() && std::equal(kept_ids.begin(), kept_ids.end(), ids.begin())) {
        fold = k.fold->copy();
        taken = kept_ids.size();
      }
    }
  }
  if (!fold) fold = make();
  fold->add(layers_from(taken));
  return keep_fold_facts<Facts>(memory, key, document, ids, std::move(fold));
}

// The same for facts that read the layers' own records alone: the
// selection's layers when they are kept for the snapshot and ids
// (`kept_selected_layers`), else the records of the ids not yet taken.
template <class Facts, class Make>
std::shared_ptr<const Facts> kept_record_fold_facts(WidgetMemory& memory, WidgetId key,
                                                    const engine::DocHandle& document,
                                                    std::span<const doc::NodeId> ids, Make make) {
  std::shared_ptr<const std::vector<SelectedLayer>> kept;
  std::vector<SelectedLayer> looked_up;
  const auto layers_from = [&](std::size_t taken) -> std::span<const SelectedLayer> {
    kept = kept_selected_layers(memory, document, ids);
    if (kept) return std::span<const SelectedLayer>(*kept).subspan(taken);
    looked_up = selected_records(*document, ids.subspan(taken));
    return looked_up;
  };
  return kept_fold_facts<Facts>(memory, key, document, ids, layers_from, make);
}

}  // namespace sketvane::ui
