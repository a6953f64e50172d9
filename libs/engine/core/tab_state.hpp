#pragma once

// The per-feature state of one open tab. Each feature keeps its state in
// one group of `OpenDoc`, so a new feature adds a group, not a run of fields.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/file_stamp.hpp"
#include "engine/core/core_types.hpp"
#include "format/branches.hpp"
#include "format/versions.hpp"

namespace sketvane::collab {
struct KeyedDocument;
}

namespace sketvane::engine {

// The current canvas tool, in the order of its stored names.
enum class Tool : std::uint8_t {
  Move,
  Scale,
  Hand,
  Frame,
  Section,
  Slice,
  Rectangle,
  Line,
  Arrow,
  Ellipse,
  Polygon,
  Star,
  Pen,
  Pencil,
  Text,
  Comment,
  Eyedropper,
  ShapeBuilder,
};
std::string_view tool_name(Tool tool);

// What the canvas shows of a tab: centre, zoom, view size and view options.
struct ViewState {
  double center_x = 0;
  double center_y = 0;
  double zoom = 1;
  double view_width = 1200;
  double view_height = 800;
  // Screen points along the view's bottom edge that the window's floating
  // toolbar covers (0 without a window): fitting a rectangle keeps it
  // above them. Set by the canvas each frame; not part of any file.
  double covered_bottom = 0;
  std::uint8_t pixel_scale = 1;
  bool pixel_grid = true;
  bool layout_grids = true;
  bool comments = true;
  bool multiplayer_cursors = true;
  bool snap_geometry = true;
  bool snap_objects = true;
  bool snap_pixel = true;
  bool rulers = false;
  bool outlines = false;
  bool outlines_selection = false;
  bool outline_hidden = false;
  bool outline_bounds = false;
  bool mask_outlines = false;
  bool pixel_preview = false;
  bool show_slices = false;
  bool frame_outlines = false;
  bool proof_srgb = false;
  bool ui_hidden = false;
};

// The state a branch of the tab's file returns to with an undo or redo
// step: merging a branch makes it merged, and undoing the merge makes it
// active again with the main file as it was.
struct BranchStateStep {
  std::string branch;
  format::BranchState state = format::BranchState::Active;
};

// One undo or redo step: the state to return to.
struct UndoEntry {
  std::string title;
  std::vector<NodeId> selection;
  DocHandle document;
  std::optional<NodeId> page;
  std::optional<BranchStateStep> branch_state;
};

// One direction of a tab's history, oldest step first. A plain vector that
// drops spent steps from its front only once they make up half of it, so
// trimming the oldest step stays cheap without a deque in every command's
// includes.
class UndoList {
 public:
  using value_type = UndoEntry;
  using iterator = std::vector<UndoEntry>::iterator;
  using const_iterator = std::vector<UndoEntry>::const_iterator;
  using const_reverse_iterator = std::vector<UndoEntry>::const_reverse_iterator;

  bool empty() const { return steps_.size() == head_; }
  std::size_t size() const { return steps_.size() - head_; }
  UndoEntry& operator[](std::size_t i) { return steps_[head_ + i]; }
  const UndoEntry& operator[](std::size_t i) const { return steps_[head_ + i]; }
  UndoEntry& front() { return steps_[head_]; }
  const UndoEntry& front() const { return steps_[head_]; }
  UndoEntry& back() { return steps_.back(); }
  const UndoEntry& back() const { return steps_.back(); }
  iterator begin() { return steps_.begin() + static_cast<std::ptrdiff_t>(head_); }
  iterator end() { return steps_.end(); }
  const_iterator begin() const { return steps_.begin() + static_cast<std::ptrdiff_t>(head_); }
  const_iterator end() const { return steps_.end(); }
  const_reverse_iterator rbegin() const { return steps_.rbegin(); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

  void push_back(UndoEntry step) { steps_.push_back(std::move(step)); }
  void pop_back();
  void pop_front();
  void clear();

 private:
  std::vector<UndoEntry> steps_;
  // Steps before this index are spent: emptied, and no longer in the list.
  std::size_t head_ = 0;
};

// The interactive edit in progress on a tab (a drag, a scrubbed field).
struct Gesture {
  std::string title;
  std::vector<NodeId> selection;
  DocHandle document;
};

// ---- versions and branches of the tab's file

// An earlier version shown in a tab, and what to return to.
struct VersionPreview {
  std::string id;
  std::string name;
  std::int64_t time = 0;
  std::vector<NodeId> selection;
  DocHandle document;
  std::optional<NodeId> page;
};

// A saved version of the file and a branch of it, as the document file
// stores them: a tab carries what it read so that saving writes them back.
using FileVersion = format::Version;
using BranchRecord = format::Branch;

// The link of a tab that shows a branch to its main file.
struct BranchLink {
  TabId main_tab = 0;
  std::string branch_id;
};

// The file's version and branch records.
struct TabFileRecords {
  std::vector<FileVersion> versions;
  std::vector<BranchRecord> branches;
  // The branches the file holds that its read could not take in (past the
  // budget of its branches, or damaged): written back unchanged by a save.
  std::vector<format::CarriedBranch> carried_branches;
  std::optional<BranchLink> branch_link;
  // Set when versions or branch records changed since the last save.
  bool file_records_changed = false;
  // The tab's file as this tab last read or wrote it, so that a save can
  // tell when another program changed it since; none for a tab that never
  // read or wrote a file of its own.
  std::optional<base::FileStamp> disk;
  // The tab's document when a version was last saved or restored in it, so
  // that an autosave or checkpoint of the same design is skipped.
  std::optional<DocHandle> last_version_doc;
  // The keyed form of each branch's base, by branch id, valid while the
  // base is the instance it was made from: reviews and merges then compare
  // against it without keying the whole base again.
  struct KeyedBase {
    std::shared_ptr<const doc::Document> base;
    std::shared_ptr<const collab::KeyedDocument> keyed;
  };
  std::map<std::string, KeyedBase, std::less<>> keyed_bases;
};

// What the tab shows in place of its document for a while.
struct TabPreviews {
  std::optional<VersionPreview> version_preview;
  // The document as it was before a text preview began.
  std::optional<DocHandle> text_preview_base;
};

// ---- edit sessions on the canvas

// An input method's composition under way: its text and the caret in it.
struct Preedit {
  std::string text;
  std::uint64_t cursor = 0;
  friend bool operator==(const Preedit&, const Preedit&) = default;
};

// The text-edit session of a tab: the text layer being edited, the caret and
// the other end of the selection (character indices), whether the layer was
// made for this edit, and the composition under way, if any.
struct TextEditSession {
  NodeId node = 0;
  std::uint64_t caret = 0;
  std::uint64_t anchor = 0;
  bool created = false;
  std::optional<Preedit> preedit;
  friend bool operator==(const TextEditSession&, const TextEditSession&) = default;
};

// The tool of a vector edit session, in the order of its stored names:
// "move", "pen", "bend", "paint", "lasso", "cut", "eraser", "width".
enum class VectorTool : std::uint8_t { Move, Pen, Bend, Paint, Lasso, Cut, Eraser, Width };
std::string_view vector_tool_name(VectorTool tool);
// The tool named so, ignoring ASCII letter case.
std::optional<VectorTool> vector_edit_tool_by_name(std::string_view name);

// A tangent handle of a segment: its index and true for `ta` at the
// segment's start vertex `a`, false for `tb` at its end vertex `b`.
using HandleRef = std::pair<std::uint64_t, bool>;

// An edited layer as the session keeps the ones that are not active, and as
// `edited_layers` lists every one: its selected vertices and segments.
struct EditedLayer {
  std::vector<std::uint64_t> vertices = {};
  std::vector<std::uint64_t> segments = {};
  NodeId id = 0;
  friend bool operator==(const EditedLayer&, const EditedLayer&) = default;
};

// Vector edit mode on a tab: the active layer `id` with its full selection,
// and the other edited layers with their remembered points and segments.
// Indices are positions in the layers' networks. The JSON keys under which
// "vector.edit.state" shows a field are given beside it.
struct VectorEditSession {
  // The open end of the path the pen is drawing ("anchor" of the overlay).
  std::optional<std::uint64_t> anchor = {};
  // The tangent the next pen segment leaves `anchor` with, in the layer's
  // own units (the pointer side's `pen_tangent`); cleared with `anchor`.
  std::optional<std::pair<double, double>> pen_handle = {};
  // The selected width point of the stroke's width profile ("widthPoint").
  std::optional<std::uint64_t> width_point = {};
  // The region under the pointer ("regionHover"; the pointer side's
  // `hover_region`).
  std::optional<std::uint64_t> region_hover = {};
  // The selected points (the pointer side's `selected_vertices`).
  std::vector<std::uint64_t> vertices = {};
  // The selected segments.
  std::vector<std::uint64_t> segments = {};
  // The selected tangent handles ("handles").
  std::vector<HandleRef> handles = {};
  // The other edited layers, in the order they were entered ("others").
  std::vector<EditedLayer> others = {};
  // The selected filled regions ("regions").
  std::vector<std::uint64_t> regions = {};
  // The points selected only because a selected region holds them
  // ("regionVertices").
  std::vector<std::uint64_t> region_vertices = {};
  // The active layer ("id").
  NodeId id = 0;
  // The network's content hash when regions were last selected; 0 at first.
  std::uint64_t region_hash = 0;
  VectorTool tool = VectorTool::Move;
  friend bool operator==(const VectorEditSession&, const VectorEditSession&) = default;
};

// A custom rotation origin, valid only for the exact selection it was set for.
// The point (x, y) is in the local coordinates of the first layer of `ids`
// and counts only when `kind` is Custom; `shown` puts the draggable marker
// on the canvas.
enum class RotationOriginKind : std::uint8_t { Centre, Custom };
struct RotationOrigin {
  double x = 0;
  double y = 0;
  std::vector<NodeId> ids;
  RotationOriginKind kind = RotationOriginKind::Centre;
  bool shown = false;
};

// The canvas edit states of a tab; `prune_selection` drops the stale ones.
struct TabEditState {
  std::optional<TextEditSession> text_edit;
  std::optional<VectorEditSession> vector_edit;
  std::optional<RotationOrigin> rotation_origin;
  std::optional<std::pair<NodeId, std::uint32_t>> selected_guide;
  std::optional<NodeId> dev_focus;
};

}  // namespace sketvane::engine
