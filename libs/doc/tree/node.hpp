#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/json/value.hpp"
#include "base/persistent_vector.hpp"
#include "base/prefetch.hpp"
#include "base/shared_count.hpp"
#include "doc/paint/blend.hpp"
#include "doc/paint/color.hpp"
#include "doc/values/component_records.hpp"
#include "doc/paint/effect.hpp"
#include "doc/layout/layout.hpp"
#include "doc/tree/node_id.hpp"
#include "doc/tree/shared_field.hpp"
#include "doc/paint/paint.hpp"
#include "doc/prototype/prototype_settings.hpp"
#include "doc/paint/stroke.hpp"
#include "doc/text/text.hpp"
#include "doc/vector/vector_network.hpp"
#include "geom/transform.hpp"

namespace sketvane::doc {

// A layer's interactions are read through prototype.hpp; a layer record only
// holds them.
struct Interaction;

// How an operand of a boolean group combines with the operands below it.
enum class BoolOp : std::uint8_t { Union, Subtract, Intersect, Exclude };
enum class MaskType : std::uint8_t { Alpha, Vector, Luminance };
// In which directions a layer scrolls in a prototype.
enum class Overflow : std::uint8_t { None, Horizontal, Vertical, Both };
// How a layer behaves when its scrolling parent scrolls.
enum class ScrollPosition : std::uint8_t { Scrolls, Fixed, Sticky };
// Hand-off status of a frame or section.
enum class DevStatus : std::uint8_t { None, ReadyForDev, Completed };

// The sixteen layer kinds, in their stored order; the index of a kind in
// `NodeKind::value` equals its tag.
enum class NodeType : std::uint8_t {
  Page,
  Frame,
  Group,
  Section,
  Rectangle,
  Ellipse,
  Polygon,
  Star,
  Line,
  Vector,
  Text,
  BooleanOp,
  Component,
  ComponentSet,
  Instance,
  Slice,
};

inline constexpr int kNodeTypeCount = 16;

// The stored name of a kind: "page", "frame", ..., "booleanOp", "componentSet".
std::string_view node_type_name(NodeType type);
// The kind of a stored name; none for any other text.
std::optional<NodeType> node_type_from_name(std::string_view name);

// Kinds that may hold children.
bool is_container(NodeType type);
// Kinds that clip content: frame, component, componentSet, instance.
bool is_frame_like(NodeType type);
// Group and boolean group: transparent for positions.
bool is_group_like(NodeType type);
// Kinds whose painting follows their box exactly.
bool is_box_exact(NodeType type);
// The kinds whose corners can be rounded: frame, section, rectangle,
// polygon, star, vector, component, component set and instance.
bool has_corner_radius(NodeType type);

// The data that each layer kind carries.
namespace kinds {

struct Page {
  Color background{245.0f / 255.0f, 245.0f / 255.0f, 245.0f / 255.0f, 1.0f};
  std::vector<Flow> flows;
  PrototypeSettings prototype;
  std::vector<Guide> guides;
  friend bool operator==(const Page&, const Page&) = default;
};
struct Frame {
  friend bool operator==(const Frame&, const Frame&) = default;
};
struct Group {
  friend bool operator==(const Group&, const Group&) = default;
};
struct Section {
  // A hidden section shows only its name and outline; its layers are
  // neither drawn nor hit.
  bool contents_hidden = false;
  friend bool operator==(const Section&, const Section&) = default;
};
struct Rectangle {
  friend bool operator==(const Rectangle&, const Rectangle&) = default;
};
struct Ellipse {
  // Radians.
  double start = 0;
  // Radians; a full turn is the whole ellipse.
  double sweep = 6.283185307179586;
  // The hole's radius as a fraction of the outer radius.
  double inner = 0;
  friend bool operator==(const Ellipse&, const Ellipse&) = default;
};
struct Polygon {
  std::uint32_t count = 0;
  friend bool operator==(const Polygon&, const Polygon&) = default;
};
struct Star {
  std::uint32_t count = 0;
  // Inner radius as a fraction of the outer radius.
  double inner_ratio = 0;
  friend bool operator==(const Star&, const Star&) = default;
};
struct Line {
  friend bool operator==(const Line&, const Line&) = default;
};
struct Vector {
  VectorNetwork network;
  friend bool operator==(const Vector&, const Vector&) = default;
};
struct Text : TextData {
  friend bool operator==(const Text&, const Text&) = default;
};
struct BooleanOp {
  BoolOp op = BoolOp::Union;
  friend bool operator==(const BooleanOp&, const BooleanOp&) = default;
};
struct Component {
  std::string description;
  // Property definitions by property name.
  std::map<std::string, PropDef, std::less<>> props;
  friend bool operator==(const Component&, const Component&) = default;
};
struct ComponentSet {
  std::string description;
  friend bool operator==(const ComponentSet&, const ComponentSet&) = default;
};
struct Instance {
  // The main component that the instance copies.
  NodeId component = 0;
  // Property values by property name.
  std::map<std::string, base::json::Value, std::less<>> props;
  friend bool operator==(const Instance&, const Instance&) = default;
};
struct Slice {
  friend bool operator==(const Slice&, const Slice&) = default;
};

}  // namespace kinds

// What a layer is, with the data of its kind.
struct NodeKind {
  using Page = kinds::Page;
  using Frame = kinds::Frame;
  using Group = kinds::Group;
  using Section = kinds::Section;
  using Rectangle = kinds::Rectangle;
  using Ellipse = kinds::Ellipse;
  using Polygon = kinds::Polygon;
  using Star = kinds::Star;
  using Line = kinds::Line;
  using Vector = kinds::Vector;
  using Text = kinds::Text;
  using BooleanOp = kinds::BooleanOp;
  using Component = kinds::Component;
  using ComponentSet = kinds::ComponentSet;
  using Instance = kinds::Instance;
  using Slice = kinds::Slice;

  using Value = std::variant<Page, Frame, Group, Section, Rectangle, Ellipse, Polygon, Star, Line, Vector, Text,
                             BooleanOp, Component, ComponentSet, Instance, Slice>;
  Value value;

  // A page with its default data.
  NodeKind();
  // The kind of the data given: `NodeKind{NodeKind::Frame{}}`.
  template <class K>
    requires std::is_constructible_v<Value, K&&>
  NodeKind(K&& kind) : value(std::forward<K>(kind)) {}
  // Out of line: copying, comparing or destroying the kind data visits all
  // sixteen kinds, which is costly to compile into each file that reads a
  // layer.
  NodeKind(const NodeKind&);
  NodeKind(NodeKind&&) noexcept;
  NodeKind& operator=(const NodeKind&);
  NodeKind& operator=(NodeKind&&) noexcept;
  ~NodeKind();

  NodeType type() const { return static_cast<NodeType>(value.index()); }
  // The kind with its default data (a polygon or star with count 0).
  static NodeKind of_type(NodeType type);

  friend bool operator==(const NodeKind&, const NodeKind&);
};

// A layer's children in paint order. Copying a list shares it, and
// inserting or erasing one child costs about the same at ten children as at
// a hundred thousand; it reads like a vector (iteration, size, index) and
// `index_of` finds a child without reading the whole list when the ids
// mostly rise with position.
using ChildList = base::PersistentVector<NodeId>;

// The fields of a layer that most layers never set: prototyping, hand-off,
// instance bookkeeping, variables, plugin data, grids and guides. Kept in one
// shared record out of line; see `Node::rare()`.
struct NodeRare {
  std::vector<LayoutGrid> grids;
  std::vector<Guide> guides;
  std::vector<ExportSetting> exports;
  std::vector<Interaction> interactions;
  Overflow overflow = Overflow::None;
  ScrollPosition scroll_position = ScrollPosition::Scrolls;
  StyleRefs styles;
  // Variable bindings: field path -> variable id.
  std::map<std::string, std::string, std::less<>> bound;
  // Explicit variable mode per collection: collection id -> mode id.
  std::map<std::string, std::string, std::less<>> var_modes;
  DevStatus dev_status = DevStatus::None;
  bool dev_changed = false;
  std::string dev_note;
  // Property groups overridden inside an instance.
  std::set<std::string, std::less<>> overrides;
  // Fields bound to component property names.
  std::map<std::string, std::string, std::less<>> prop_refs;
  std::map<std::string, std::string, std::less<>> plugin_data;
  std::vector<Annotation> annotations;
  std::vector<CodeLink> code_links;
  std::vector<DevResource> dev_resources;

  // Out of line: copying, comparing or destroying the record walks every
  // prototype, hand-off and variable type it holds, which is costly to
  // compile into each file that reads a layer.
  NodeRare();
  NodeRare(const NodeRare&);
  NodeRare(NodeRare&&) noexcept;
  NodeRare& operator=(const NodeRare&);
  NodeRare& operator=(NodeRare&&) noexcept;
  ~NodeRare();
  friend bool operator==(const NodeRare&, const NodeRare&);
};

// The fields of a layer that neither auto layout nor the commit read, and
// that are large: its effects, its corner radii and, inside an instance, the
// layer it copies. Kept in one shared record out of line (see `Node::cold()`),
// so that the many copies of layer records that a pass makes are smaller and
// take one reference for them, and destroying one drops one.
struct NodeCold {
  std::vector<Effect> effects;
  Corners corners;
  // For a layer inside an instance: the main component's layer it copies.
  std::optional<NodeId> source;
  friend bool operator==(const NodeCold&, const NodeCold&) = default;
};

namespace detail {
template <class K, class... Ts>
consteval NodeType type_of_kind(const std::variant<Ts...>*) {
  constexpr bool same[] = {std::is_same_v<K, Ts>...};
  std::size_t i = 0;
  // Past the end, and so no constant, for a type that is not a kind's data.
  while (!same[i]) ++i;
  return static_cast<NodeType>(i);
}
}  // namespace detail

// The type of the layers whose kind data is `K`: NodeType::Text for
// NodeKind::Text.
template <class K>
inline constexpr NodeType kind_type_v = detail::type_of_kind<K>(static_cast<const NodeKind::Value*>(nullptr));

// A layer's kind: its type, held in the layer record itself, and the data of
// the kind, shared out of line as a SharedField's value is (the default data
// of each kind is one record for every layer of that kind). Most walks over
// a frame's children only ask what a layer is, and with the type at hand
// they never read the data: in a document larger than the caches that is a
// miss for each layer whose data is its own (an instance, a vector, a star).
// The type follows the data: the data is written whole, by assignment, or
// through `mut_as`, which keeps the kind. The handle is a SharedField's one
// pointer, and the type takes the eight bytes beside it.
//
// The data's blocks come from a pool of their own (KindBlocks) rather than
// from the general allocator: a block holds the largest kind's data (a
// text's, near 600 bytes), and one made for each star, polygon, vector or
// instance just after its record would lie between that record and the
// next, so that a pass over a row of stars read its records spread over
// three times the pages and lines that those of a row of rectangles take.
class NodeKindField {
 public:
  // Where the data's blocks come from and go back to.
  struct KindBlocks {
    static void* take(std::size_t bytes);
    static void give(void* block, std::size_t bytes) noexcept;
    // The blocks held by some field; for the tests of what holds them.
    static std::size_t held();
  };

 private:
  using Data = SharedField<NodeKind, KindBlocks>;

 public:
  // A page with its default data, which no block holds.
  NodeKindField() = default;
  NodeKindField(const NodeKind& v) : data_(v), type_(v.type()) {}
  NodeKindField(NodeKind&& v) : type_(v.type()) { data_ = Data(std::move(v)); }
  NodeKindField(const NodeKindField& o) noexcept = default;
  NodeKindField(NodeKindField&& o) noexcept
      : data_(std::move(o.data_)), type_(std::exchange(o.type_, NodeType::Page)) {}
  NodeKindField& operator=(const NodeKindField& o) noexcept = default;
  NodeKindField& operator=(NodeKindField&& o) noexcept {
    NodeKindField(std::move(o)).swap(*this);
    return *this;
  }
  NodeKindField& operator=(const NodeKind& v) {
    const NodeType t = v.type();
    data_ = v;
    type_ = t;
    return *this;
  }
  NodeKindField& operator=(NodeKind&& v) {
    const NodeType t = v.type();
    data_ = std::move(v);
    type_ = t;
    return *this;
  }

  NodeType type() const { return type_; }
  const NodeKind& get() const { return data_.get(); }
  const NodeKind& operator*() const { return get(); }
  const NodeKind* operator->() const { return &get(); }
  operator const NodeKind&() const { return get(); }

  // The data of kind `K` for writing, which only this handle then holds
  // (valid until the handle is copied, assigned or destroyed); none for
  // another kind.
  template <class K>
  K* mut_as() {
    if (type_ != kind_type_v<K>) return nullptr;
    return std::get_if<K>(&data_.mut().value);
  }

  // True when both handles hold the very same data (or both none).
  bool same_record(const NodeKindField& o) const { return data_.same_record(o.data_); }

  // Asks for the count of the data, which copying or dropping the field
  // writes; nothing is read.
  void prefetch_count() const { data_.prefetch_count(); }

  static const NodeKind& default_value() { return Data::default_value(); }

  friend bool operator==(const NodeKindField& a, const NodeKindField& b) {
    return a.type_ == b.type_ && a.data_ == b.data_;
  }

 private:
  void swap(NodeKindField& o) noexcept {
    std::swap(data_, o.data_);
    std::swap(type_, o.type_);
  }

  Data data_;
  NodeType type_ = NodeType::Page;
};

// What the walks over a frame's flow children read of a layer's place in
// its parent's auto layout: whether it is absolute, its sizing on each axis
// and whether any limit is set. Kept in the layer record beside the handle
// of its ChildLayout, so that a walk over layers without limits reads their
// records and not the shared ChildLayout as well.
struct SizingSummary {
  bool absolute = false;
  Sizing sizing_h = Sizing::Fixed;
  Sizing sizing_v = Sizing::Fixed;
  // Any of min_w, max_w, min_h, max_h set.
  bool limited = false;

  static SizingSummary of(const ChildLayout& cl) {
    return {cl.absolute, cl.sizing_h, cl.sizing_v,
            cl.min_w.has_value() || cl.max_w.has_value() || cl.min_h.has_value() || cl.max_h.has_value()};
  }
  friend bool operator==(const SizingSummary&, const SizingSummary&) = default;
};

namespace detail {
// A SizingSummary in one byte: bit 0 absolute, bits 1-2 and 3-4 the
// sizings, bit 5 limited; bit 7 marks none known.
inline constexpr std::uint8_t kSummaryUnknown = 0x80;
constexpr std::uint8_t pack_summary(const SizingSummary& s) {
  return static_cast<std::uint8_t>((s.absolute ? 1u : 0u) | (static_cast<unsigned>(s.sizing_h) << 1) |
                                   (static_cast<unsigned>(s.sizing_v) << 3) | (s.limited ? 0x20u : 0u));
}
constexpr SizingSummary unpack_summary(std::uint8_t b) {
  return {(b & 1u) != 0, static_cast<Sizing>((b >> 1) & 3u), static_cast<Sizing>((b >> 3) & 3u), (b & 0x20u) != 0};
}
}  // namespace detail

// A layer's ChildLayout, shared out of line as a SharedField's value is,
// with its SizingSummary in the record. The summary is known whenever the
// value is written whole (by assignment, or as a copy of another handle);
// a write through `mut()`, which the handle cannot follow, leaves it
// unknown until then, and `summary()` reads the value instead. The handle
// is a SharedField's one pointer and the summary's byte: the seven bytes
// after it are free for the record's own small fields (see Node).
class ChildLayoutField {
 public:
  ChildLayoutField() = default;
  ChildLayoutField(const ChildLayout& v) : data_(held(v)), summary_(detail::pack_summary(SizingSummary::of(v))) {}
  // Copying a handle shares its value, which no handle then writes in
  // place: the summary worked out from it stays true for the copy.
  ChildLayoutField(const ChildLayoutField& o) noexcept : data_(o.data_), summary_(o.known_summary()) {}
  ChildLayoutField(ChildLayoutField&& o) noexcept
      : data_(std::move(o.data_)), summary_(std::exchange(o.summary_, kDefaultSummary)) {}
  ChildLayoutField& operator=(const ChildLayoutField& o) noexcept {
    summary_ = o.known_summary();
    data_ = o.data_;
    return *this;
  }
  ChildLayoutField& operator=(ChildLayoutField&& o) noexcept {
    data_ = std::move(o.data_);
    summary_ = std::exchange(o.summary_, kDefaultSummary);
    return *this;
  }
  ChildLayoutField& operator=(const ChildLayout& v) {
    const std::uint8_t s = detail::pack_summary(SizingSummary::of(v));
    data_ = held(v);
    summary_ = s;
    return *this;
  }

  const ChildLayout& get() const { return data_.get(); }
  const ChildLayout& operator*() const { return get(); }
  const ChildLayout* operator->() const { return &get(); }
  operator const ChildLayout&() const { return get(); }

  // A writable value that only this handle holds; valid until the handle is
  // copied, assigned or destroyed. The summary is unknown from here on.
  ChildLayout& mut() {
    summary_ = kUnknown;
    return data_.mut();
  }

  // Writes the value through `write(ChildLayout&)`, in place when only this
  // handle holds it, and keeps the summary known: the way for an edit of a
  // few fields.
  template <class F>
  void update(F&& write) {
    ChildLayout& v = data_.mut();
    std::forward<F>(write)(v);
    summary_ = detail::pack_summary(SizingSummary::of(v));
    share_if_plain();
  }

  // The summary of the value: from the record when known, else read from
  // the value. Inlined wherever it is asked, whatever the inliner's budget
  // for the unit has left: a walk over a frame's children asks it of each,
  // and a call costs more than the answer.
  [[gnu::always_inline]] SizingSummary summary() const {
    return summary_ == kUnknown ? summary_of_value() : detail::unpack_summary(summary_);
  }
  // Whether summary() answers without reading the value.
  bool summary_known() const { return summary_ != kUnknown; }

  // True when both handles hold the very same record (or both none).
  bool same_record(const ChildLayoutField& o) const { return data_.same_record(o.data_); }
  // Asks for the count of the shared value, which copying or dropping the
  // field writes; nothing is read.
  void prefetch_count() const { data_.prefetch_count(); }

  static const ChildLayout& default_value() { return SharedField<ChildLayout>::default_value(); }

  friend bool operator==(const ChildLayoutField& a, const ChildLayoutField& b) { return a.data_ == b.data_; }

 private:
  static constexpr std::uint8_t kUnknown = detail::kSummaryUnknown;
  static constexpr std::uint8_t kDefaultSummary = detail::pack_summary(SizingSummary{});
  [[gnu::noinline]] SizingSummary summary_of_value() const { return SizingSummary::of(get()); }
  // A handle to `v`. A value that sets nothing but the two sizings, as most
  // layers' do, is one record shared by every handle that holds it (none
  // for the default), as reading a file shares equal values: a frame's copy
  // and its drop then write a count that stays in the caches rather than
  // one of the frame's own, and every layer that fills or hugs holds no
  // record of its own. Any other value gets a record of its own.
  static SharedField<ChildLayout> held(const ChildLayout& v);
  // The same after a write in place, when the value written is such a one.
  void share_if_plain();
  std::uint8_t known_summary() const {
    return summary_ == kUnknown ? detail::pack_summary(SizingSummary::of(get())) : summary_;
  }

  SharedField<ChildLayout> data_;
  std::uint8_t summary_ = kDefaultSummary;
};

// One layer, pages included. Other layers are named only by id.
//
// The fields that a plain layer leaves at their defaults and that are large
// (kind data, paints, stroke settings, auto layout, child layout, the cold and
// the rare fields) are shared handles: copying a record shares them, and a write
// through `mut()` / `cold_mut()` / `rare_mut()` copies only the field (or
// record of fields) written.
struct Node {
  // The fields come in the order of who touches them, so that each pass
  // takes few cache lines of a record: in a document larger than the caches
  // every line touched is a miss. First every field that owns memory
  // (strings, shared handles), so that destroying a record touches those
  // lines and no other; they end with the three that a walk over a frame's
  // flow children reads, and the walk reads from the kind's type to the
  // size, 96 bytes: two lines of a record in three cases of four, where a
  // copy takes four or five. The small fields fill the bytes that the
  // kind's and the sizing's handles leave free after their type and summary
  // (no unique address lets them), visible first, beside the type. What
  // only drawing and the panels read comes first; the constraints, which
  // only a resize outside auto layout reads, last.
  SharedField<NodeRare> rare_fields;
  std::string name;
  SharedList<Paint> fills;
  SharedField<NodeCold> cold_fields;
  SharedList<Paint> strokes;
  SharedField<StrokeProps> stroke;
  // Paint order: the first child is painted first, lowest.
  ChildList children;
  [[no_unique_address]] NodeKindField kind;
  bool visible = true;
  bool locked = false;
  BlendMode blend = BlendMode::PassThrough;
  bool clip = false;
  // Masks the siblings painted after it.
  bool is_mask = false;
  MaskType mask_type = MaskType::Alpha;
  bool constrain_proportions = false;
  [[no_unique_address]] ChildLayoutField child_layout;
  bool exposed = false;
  std::optional<BoolOp> bool_op;
  float opacity = 1;
  SharedOptional<AutoLayout> layout;
  // Maps the local box (0, 0, width, height) into the parent's space.
  geom::Transform transform;
  double width = 0;
  double height = 0;
  std::optional<NodeId> parent;
  NodeId id = 0;
  Constraints constraints;

  Node() = default;
  // Out of line: copying, moving or destroying a record walks its effects,
  // constraints and every shared field, which is costly to compile into
  // each file that holds or copies a layer.
  Node(const Node&);
  Node(Node&&) noexcept;
  Node& operator=(const Node&);
  Node& operator=(Node&&) noexcept;
  ~Node();

  // The effects, corners and source for reading: a shared default record
  // when none is set.
  const NodeCold& cold() const { return cold_fields.get(); }
  // The same for writing, made or unshared first; the other fields stay
  // shared.
  NodeCold& cold_mut() { return cold_fields.mut(); }
  // Asks for what dropping the record writes beyond its own lines: the
  // counts of its shared fields. A hint for loops that drop many records a
  // few ahead (see base::Cow::prefetch_parts); nothing is read but the
  // record.
  void prefetch_parts() const {
    rare_fields.prefetch_count();
    fills.prefetch_count();
    cold_fields.prefetch_count();
    strokes.prefetch_count();
    stroke.prefetch_count();
    children.prefetch_count();
    layout.prefetch_count();
    kind.prefetch_count();
    child_layout.prefetch_count();
  }
  // The rare fields for reading: a shared empty record when none is set.
  const NodeRare& rare() const { return rare_fields.get(); }
  // The rare fields for writing, made or unshared first. Out of line, as
  // copying the record is.
  NodeRare& rare_mut();

  // A new layer with the values every new layer of its kind gets. Width and
  // height below 0, or NaN, become 0.
  static Node make(NodeId id, NodeKind kind, std::string_view name, double width, double height);

  NodeType type() const { return kind.type(); }
  bool is(NodeType t) const { return kind.type() == t; }
  // The kind data; none for another kind, known without reading the data.
  template <class K>
  const K* as() const {
    if (kind.type() != kind_type_v<K>) return nullptr;
    return std::get_if<K>(&kind->value);
  }
  // The kind data for writing (unshared first); none for another kind.
  template <class K>
  K* as() {
    return kind.mut_as<K>();
  }

  // Adds the keys of every image that the layer paints with, hidden paints
  // included: fills, strokes, then for text the base style's and each run's
  // fills.
  void image_refs(std::set<std::string, std::less<>>& out) const;

  // Every field equal, kind data included; floats as numbers (a NaN is never
  // equal, 0 equals -0).
  friend bool operator==(const Node&, const Node&) = default;
};

static_assert(sizeof(ChildLayoutField) == 2 * sizeof(void*), "a pointer and the summary's byte");

// Solid paint of a colour with opacity 1, visible, blend normal.
Paint solid_paint(Color color);

}  // namespace sketvane::doc
