#pragma once

// The state every mapper of one .fig import shares: the indexes built from
// the decoded message, the tables filled for the top of the REST-form tree,
// the layer counter and the loss warnings. It borrows node changes, texts
// and blob bytes from the decoded message, which outlives it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/tree_arena.hpp"
#include "base/json/value.hpp"
#include "doc/paint/paint.hpp"
#include "geom/transform.hpp"
#include "format/fig/fig_value.hpp"

namespace sketvane::format {

// A component property definition: its REST name ("Label#12:0") and its
// .fig type name.
struct FigComponentProperty {
  std::string rest_name;
  std::string type;
};

// (position text, child guid text), sorted by position and then guid.
using FigChildList = std::vector<std::pair<std::string_view, std::string>>;

// Bytes of text, geometry and lists that the layers inside instances may copy
// from their main components in one import; an instance met once it is
// spent shows no layers. Ordinary files stay far below it; it stops a small
// file whose instances re-copy one large component over and over.
inline constexpr std::uint64_t kFigInstanceCopyBudget = std::uint64_t{256} << 20;

// How the mapped tree gives a "fillGeometry" or "strokeGeometry" path: as
// SVG path text, the REST form, or as the index of its commands blob
// ("commandsBlob"), which the importer reads as geometry itself
// (path_geometry_from_commands_blob) rather than through text.
enum class FigPathForm { Text, BlobIndex };

// How the mapped tree gives a layer's solid and gradient fills and strokes
// without variable bindings, and its transform: as REST objects, or as the
// value itself, the one the REST reader reads from that object, kept in the
// context's list and named by its place there ("paintIndex",
// "transformIndex"): the paints were two fifths of a large file's mapped
// tree and the transforms an eighth. The REST reader takes such an entry
// from the list (RestPaintSource, RestTransformSource).
enum class FigValueForm { Json, Given };

class FigBlobFeed;

// What index_fig_message finds in the message, read and not changed by the
// mapping, so that the parts of one mapping run side by side can share it.
struct FigIndexTables {
  std::vector<std::span<const std::uint8_t>> blobs;
  // Where the blobs come from instead, while the message is still being
  // decoded; none when they are all in `blobs`.
  std::shared_ptr<FigBlobFeed> blob_feed;
  // Keys compare byte by byte, so 1:10 comes before 1:2.
  std::map<std::string, const FigValue*, std::less<>> nodes;
  std::map<std::string, FigChildList, std::less<>> children;
  std::map<std::string, FigComponentProperty, std::less<>> component_properties;
  // Whether a guid is listed by more than one node change: then a layer may
  // sit under two parents.
  bool repeated_guids = false;
};

// Paints and transforms kept by a part of the mapping run beside others
// are named by the part's number in the bits from here up, and by their
// place in its list below them.
inline constexpr unsigned kFigGivenPartShift = 40;

// A run of the children of a layer outside instances that a part of the
// mapping maps on its own: the part's number and how many children it
// takes from the first.
struct FigDelegatedRun {
  std::uint64_t part = 0;
  std::size_t length = 0;
};

// Where a walk met such a run: the part, the lengths of the lists that the
// walk adds to in order at that point, and the ids of the layers from the
// walk's own top-level one down to the run's parent. Its children list
// holds the part's number in the run's place.
struct FigHole {
  std::uint64_t part = 0;
  std::size_t warnings = 0;
  std::size_t styles = 0;
  std::size_t components = 0;
  std::size_t component_sets = 0;
  std::size_t path_requests = 0;
  std::vector<std::string_view> path;
};

struct FigContext {
  FigContext() : tables(std::make_shared<FigIndexTables>()) {}
  // A context for a part of the mapping that reads the indexes of another.
  explicit FigContext(std::shared_ptr<FigIndexTables> shared) : tables(std::move(shared)) {}

  std::shared_ptr<FigIndexTables> tables;
  std::vector<std::span<const std::uint8_t>>& blobs = tables->blobs;
  std::map<std::string, const FigValue*, std::less<>>& nodes = tables->nodes;
  std::map<std::string, FigChildList, std::less<>>& children = tables->children;
  std::map<std::string, FigComponentProperty, std::less<>>& component_properties =
      tables->component_properties;

  // Where each mapped layer is kept once made, and the whole tree at the
  // end: the tree of a large file is millions of small arrays, objects and
  // texts, read once by the build and freed at once with it.
  base::json::TreeArena tree;
  FigPathForm path_form = FigPathForm::Text;
  FigValueForm value_form = FigValueForm::Json;
  std::vector<doc::Paint> paints;
  std::vector<geom::Transform> transforms;
  // What the place of a paint or transform in its list is added to where
  // the tree names it: a part's number shifted by kFigGivenPartShift.
  std::uint64_t given_base = 0;
  // Each text once, in the order of its first addition, and for each
  // whether add_named_warning added it.
  std::vector<std::string> warnings;
  std::vector<bool> named_warning_flags;
  // The top-level styles table as members in the order the styles were
  // first linked, made into an object once at the end, and the ids it
  // holds: a file may link a hundred thousand styles, and an object kept
  // sorted member by member moved most of them at every link.
  std::vector<base::json::Member> styles;
  std::set<std::string, std::less<>> style_ids;
  // The top-level components and component sets tables as members in the
  // order they were met, made into objects once at the end (a later
  // member of one id wins) rather than kept sorted member by member.
  std::vector<base::json::Member> components;
  std::vector<base::json::Member> component_sets;
  std::uint64_t layer_count = 0;
  // The layers the walk has mapped outside any instance (keys of `nodes`):
  // a layer is mapped once, however many parents list it or however its
  // parent links loop. Each instance keeps its own (FigInstanceScope).
  std::set<std::string_view> mapped_outside_instances;
  // The layers outside instances that the walk is inside of, outermost
  // first: an instance of one of them is not expanded, for that would put
  // a component inside itself.
  std::vector<std::string_view> open_outside_instances;
  // What the layers inside instances copied so far, and the limit.
  std::uint64_t instance_copy_bytes = 0;
  std::uint64_t instance_copy_budget = kFigInstanceCopyBudget;
  // A grid's track list put in order once, however many frames copy it
  // and children sit in it: the number of tracks and each track id's first
  // place in the order, by the list.
  struct TrackOrder {
    std::size_t count = 0;
    std::map<std::string, std::size_t, std::less<>> first_index;
  };
  std::map<const FigValue*, TrackOrder> grid_tracks;
  // The warnings add_named_warning has added.
  std::size_t named_warnings = 0;
  // The path commands read from blobs so far, up to kFigPathCommandBudget.
  std::uint64_t path_commands = 0;
  // Which paths fit in that budget is decided in the walk's order, path by
  // path. A part of the mapping run beside others lists the command count
  // of each path it asks to fit, and is run again, where the parts before
  // it leave less room than it found, with what the walk in turn decided
  // for each: then the counts it asks for must be the ones listed.
  bool lists_path_requests = false;
  std::vector<std::uint64_t> path_requests;
  const std::vector<std::uint64_t>* planned_requests = nullptr;
  const std::vector<bool>* planned_fits = nullptr;
  // The paths asked for against the plan, and whether one was not the one
  // planned (then the part does not stand for the walk in turn).
  std::size_t planned_next = 0;
  bool left_plan = false;
  // What a blob that layers name holds, found by reading it once: many
  // layers may name one blob, and a blob of millions of commands read again
  // for each of them would hold the import for hours. The command count of
  // a path blob (none: damaged), and the network blobs found damaged.
  std::map<std::uint64_t, std::optional<std::uint64_t>> path_blob_commands;
  std::set<std::uint64_t> damaged_network_blobs;
  // The points, segments, regions, loops and loop entries of the vector
  // networks read so far, up to kFigNetworkBudget.
  std::uint64_t network_elements = 0;
  // The runs of children that other parts map, by the key of each run's
  // first child, and the holes this walk left for them. The first
  // `given_open` layers of open_outside_instances were given at the start:
  // those around a part that maps a run of children.
  const std::map<std::string_view, FigDelegatedRun, std::less<>>* delegated = nullptr;
  std::vector<FigHole> holes;
  std::size_t given_open = 0;
};

// Where a walk outside instances meets the first child of a run that
// another part maps: leaves the part's number in `children` in the run's
// place, notes the hole and returns the run's length; 0 for any other child.
std::size_t leave_delegated_run(FigContext& context, std::string_view child, base::json::Array& children);

// Whether the text is listed.
bool has_warning(const FigContext& context, std::string_view text);
// Takes a listed text out of the list.
void remove_warning(FigContext& context, std::string_view text);

// The bytes of blob `index` of the message, waited for while the message
// is still being decoded; none past its blobs.
std::optional<std::span<const std::uint8_t>> fig_blob(const FigContext& context, std::uint64_t index);

// Whether a path of that many commands fits in what is left of the path
// budget, which it then takes from.
bool fit_path_commands(FigContext& context, std::uint64_t commands);

// Adds a loss warning unless an equal text (same bytes) is listed.
void add_warning(FigContext& context, std::string_view text);
// The same for a text the caller has just built.
void add_warning(FigContext& context, std::string&& text);

// Loss warnings that name a text of the file (an action kind, a property
// type, a bound property) are one sentence for each name, and a file may
// give a million names: past this many, further names are not told. The
// sentences of fixed text are never held back by it.
inline constexpr std::size_t kFigNamedWarningLimit = 200;
// Adds the warning `name` followed by `ending`, the name cut to 200
// characters and its control characters escaped, as errors quote input.
void add_named_warning(FigContext& context, std::string_view name, std::string_view ending);

}  // namespace sketvane::format
