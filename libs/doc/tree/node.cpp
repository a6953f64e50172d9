/*
 * Gives layer nodes their type names, type tests, starting look and shared storage. Node::make
 * builds a node from records made once, and share_made_defaults and share_if_plain move an
 * existing node back onto such records when its values equal them. Kind data is stored in blocks
 * of a program-wide pool, taken through the current thread's batch while a RecordBatchScope is
 * open. The name table, the default kinds and the variant of kinds are all indexed by the number
 * of a NodeType, so their orders must agree.
 */
#include "doc/tree/node.hpp"
#include "base/block_pool.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/record_pool_p.hpp"
#include "doc/prototype/prototype.hpp"
#include "doc/tree/node_defaults_p.hpp"

#include <array>
#include <cmath>
#include <optional>

namespace sketvane::doc {

namespace {

// Entry i is the name of the type with number i, and both lookups below depend on that. A new type
// needs its name at the same position; a list that is one too short still compiles and leaves an
// empty name at the end.
constexpr std::array<std::string_view, kNodeTypeCount> kTypeNames = {
    "page", "frame", "group", "section", "rectangle", "ellipse", "polygon", "star",
    "line", "vector", "text", "booleanOp", "component", "componentSet", "instance", "slice",
};

// Turns a runtime index into a variant alternative by trying I = 0, 1, 2 and so on until one
// matches. The alternative is default-constructed. An index past the last alternative gives a
// default NodeKind.
template <std::size_t I = 0>
NodeKind kind_at(std::size_t index) {
  using Variant = decltype(NodeKind::value);
  if constexpr (I < std::variant_size_v<Variant>) {
    if (index == I) return NodeKind{Variant(std::in_place_index<I>)};
    return kind_at<I + 1>(index);
  } else {
    return NodeKind{};
  }
}

const Color kWhite{1, 1, 1, 1};
const Color kGrey{217.0f / 255.0f, 217.0f / 255.0f, 217.0f / 255.0f, 1};
const Color kBlack{0, 0, 0, 1};
const Color kPurple{151.0f / 255.0f, 71.0f / 255.0f, 1, 1};

// NaN needs its own test, because std::max(NaN, 0.0) compares false and returns the NaN. Infinity
// is not changed.
double non_negative(double v) { return std::isnan(v) ? 0.0 : std::max(v, 0.0); }

// Adds to the set without clearing it. Visibility and opacity are not looked at, so the image of a
// hidden paint is listed too.
void add_image_keys(const std::vector<Paint>& paints, std::set<std::string, std::less<>>& out) {
  for (const Paint& p : paints) {
    if (const auto* image = std::get_if<ImagePaint>(&p.kind)) out.insert(image->image);
  }
}

}  // namespace

std::string_view node_type_name(NodeType type) { return kTypeNames[static_cast<std::size_t>(type)]; }

// The match is exact, so "frame" is found and "Frame" gives nullopt.
std::optional<NodeType> node_type_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kTypeNames.size(); ++i) {
    if (kTypeNames[i] == name) return static_cast<NodeType>(i);
  }
  return std::nullopt;
}

// A type added later falls under the default and counts as unable to hold children until it is
// listed here.
bool is_container(NodeType t) {
  switch (t) {
    case NodeType::Page:
    case NodeType::Frame:
    case NodeType::Group:
    case NodeType::Section:
    case NodeType::BooleanOp:
    case NodeType::Component:
    case NodeType::ComponentSet:
    case NodeType::Instance:
      return true;
    default:
      return false;
  }
}

bool is_frame_like(NodeType t) {
  return t == NodeType::Frame || t == NodeType::Component || t == NodeType::ComponentSet ||
         t == NodeType::Instance;
}

bool is_group_like(NodeType t) { return t == NodeType::Group || t == NodeType::BooleanOp; }

bool is_box_exact(NodeType t) {
  return is_frame_like(t) || t == NodeType::Section || t == NodeType::Rectangle || t == NodeType::Ellipse;
}

bool has_corner_radius(NodeType t) {
  switch (t) {
    case NodeType::Frame:
    case NodeType::Section:
    case NodeType::Rectangle:
    case NodeType::Polygon:
    case NodeType::Star:
    case NodeType::Vector:
    case NodeType::Component:
    case NodeType::ComponentSet:
    case NodeType::Instance: return true;
    default: return false;
  }
}

NodeKind NodeKind::of_type(NodeType type) { return kind_at(static_cast<std::size_t>(type)); }

Paint solid_paint(Color color) {
  Paint p{SolidPaint{color}};
  p.opacity = 1;
  p.visible = true;
  p.blend = BlendMode::Normal;
  return p;
}

namespace {

// The records that most new layers start with, made once and shared by every
// layer that has not changed them.
struct MadeDefaults {
  // Indexed by type number, one default kind per type, so Node::make can compare a given kind with
  // the default of its own type.
  std::array<NodeKindField, kNodeTypeCount> kinds;
  SharedList<Paint> white{solid_paint(kWhite)};
  SharedList<Paint> grey{solid_paint(kGrey)};
  SharedList<Paint> black{solid_paint(kBlack)};
  SharedField<StrokeProps> centered{StrokeProps{.align = StrokeAlign::Center}};

  MadeDefaults() {
    for (std::size_t i = 0; i < kinds.size(); ++i) kinds[i] = NodeKindField(kind_at(i));
  }
};

const MadeDefaults& made_defaults() {
  static const MadeDefaults d;
  return d;
}

}  // namespace

// Compares by value and swaps only the record behind a field. Fills are tried against white, grey
// and black in turn, strokes only against black. Empty lists are left alone.
void share_made_defaults(Node& n) {
  const MadeDefaults& shared = made_defaults();
  // The record is taken only where the values are already the same, so
  // nothing a reader sees changes.
  auto share = [](auto& field, const auto& made) {
    if (!field.same_record(made) && !field->empty() && field == made) field = made;
  };
  for (const SharedList<Paint>* made : {&shared.white, &shared.grey, &shared.black}) share(n.fills, *made);
  share(n.strokes, shared.black);
  if (!n.stroke.same_record(shared.centered) && n.stroke == shared.centered) n.stroke = shared.centered;
}

NodeKind::NodeKind() = default;
NodeKind::NodeKind(const NodeKind&) = default;
NodeKind::NodeKind(NodeKind&&) noexcept = default;
NodeKind& NodeKind::operator=(const NodeKind&) = default;
NodeKind& NodeKind::operator=(NodeKind&&) noexcept = default;
NodeKind::~NodeKind() = default;
bool operator==(const NodeKind&, const NodeKind&) = default;

namespace {

// Every block of kind data is one size, that of a count and the largest
// kind's data (SharedField's block); a larger one, which no field asks for,
// would come from the general allocator. The pool lives as long as the
// program, so that a field dropped by a destructor of another static still
// gives its block back.
constexpr std::size_t kKindBlockBytes = sizeof(std::atomic<std::size_t>) + sizeof(NodeKind);

base::BlockPool& kind_pool() {
  static base::BlockPool* const pool = new base::BlockPool(kKindBlockBytes);
  return *pool;
}


// Null while no RecordBatchScope is open on this thread; blocks are then taken straight from the
// pool.
thread_local base::BlockBatch* t_kind_batch = nullptr;

}  // namespace

// Remembers the batches that were current, so scopes can nest. They must end in reverse order on
// the thread that opened them, since the pointers are per thread.
RecordBatchScope::RecordBatchScope()
    : records_(std::make_unique<base::BlockBatch>(detail::record_pool())),
      kinds_(std::make_unique<base::BlockBatch>(kind_pool())),
      outer_records_(detail::t_record_batch),
      outer_kinds_(t_kind_batch) {
  detail::t_record_batch = records_.get();
  t_kind_batch = kinds_.get();
}

// This body runs before the members are destroyed, so the thread no longer points at the two
// batches when they go away.
RecordBatchScope::~RecordBatchScope() {
  detail::t_record_batch = outer_records_;
  t_kind_batch = outer_kinds_;
}

void* NodeKindField::KindBlocks::take(std::size_t bytes) {
  if (bytes > kKindBlockBytes) return ::operator new(bytes);
  return t_kind_batch ? t_kind_batch->take() : kind_pool().take();
}

// The size must be the one passed to take, as it alone decides between the general allocator and
// the pool. A block taken through a batch goes back to the pool itself, so it may outlive the
// scope.
void NodeKindField::KindBlocks::give(void* block, std::size_t bytes) noexcept {
  if (bytes > kKindBlockBytes) return ::operator delete(block);
  kind_pool().give(block);
}

std::size_t NodeKindField::KindBlocks::held() { return kind_pool().live(); }

NodeRare::NodeRare() = default;
NodeRare::NodeRare(const NodeRare&) = default;
NodeRare::NodeRare(NodeRare&&) noexcept = default;
NodeRare& NodeRare::operator=(const NodeRare&) = default;
NodeRare& NodeRare::operator=(NodeRare&&) noexcept = default;
NodeRare::~NodeRare() = default;
bool operator==(const NodeRare&, const NodeRare&) = default;

Node::Node(const Node&) = default;
Node::Node(Node&&) noexcept = default;
Node& Node::operator=(const Node&) = default;
Node& Node::operator=(Node&&) noexcept = default;
Node::~Node() = default;

NodeRare& Node::rare_mut() { return rare_fields.mut(); }

namespace {

// Whether a sizing sets nothing but its two sizings, and where its shared
// record is among the nine (the first, the default, stays none).
std::optional<std::size_t> plain_sizing(const ChildLayout& v) {
  constexpr auto kSizings = 3u;
  const auto h = static_cast<unsigned>(v.sizing_h);
  const auto w = static_cast<unsigned>(v.sizing_v);
  if (h >= kSizings || w >= kSizings) return std::nullopt;
  ChildLayout plain;
  plain.sizing_h = v.sizing_h;
  plain.sizing_v = v.sizing_v;
  // Comparing with a record that has only the two sizings set catches a difference in any other
  // field, which then rules out sharing.
  if (!(v == plain)) return std::nullopt;
  // Sizings 1 and 2 give 1 * 3 + 2 = 5, and plain_record fills entry 5 with 5 / 3 = 1 and 5 % 3 =
  // 2. The two formulas must change together.
  return std::size_t{h * kSizings + w};
}

const SharedField<ChildLayout>& plain_record(std::size_t at) {
  // Made once and kept for the program's life, so that a record dropped by
  // a destructor of another static still finds its count.
  static const SharedField<ChildLayout>* const records = [] {
    auto* made = new SharedField<ChildLayout>[9];
    for (std::size_t i = 1; i < 9; ++i) {
      ChildLayout v;
      v.sizing_h = static_cast<Sizing>(i / 3);
      v.sizing_v = static_cast<Sizing>(i % 3);
      made[i] = v;
    }
    return made;
  }();
  return records[at];
}

}  // namespace

// Plain values share one of the nine records; anything else gets a record of its own.
SharedField<ChildLayout> ChildLayoutField::held(const ChildLayout& v) {
  if (const auto at = plain_sizing(v)) return plain_record(*at);
  return SharedField<ChildLayout>(v);
}

void ChildLayoutField::share_if_plain() {
  if (const auto at = plain_sizing(data_.get())) data_ = plain_record(*at);
}

// Sizes are clamped to zero or more, and the starting paints, stroke, clip and blend then follow
// from the type. Page, group and boolean operation keep what a default Node has.
Node Node::make(NodeId id, NodeKind kind, std::string_view name, double width, double height) {
  const MadeDefaults& shared = made_defaults();
  Node n;
  n.id = id;
  n.name = std::string(name);
  const NodeKindField& plain = shared.kinds[static_cast<std::size_t>(kind.type())];
  // A kind equal to its type's default takes the shared record, so many untouched nodes need no
  // kind block of their own.
  if (kind == *plain) {
    n.kind = plain;
  } else {
    n.kind = std::move(kind);
  }
  n.width = non_negative(width);
  n.height = non_negative(height);

  const NodeType t = n.type();
  switch (t) {
    case NodeType::Frame:
    case NodeType::Component:
      n.fills = shared.white;
      n.clip = true;
      break;
    case NodeType::Section:
      n.fills = shared.white;
      break;
    case NodeType::Rectangle:
    case NodeType::Ellipse:
    case NodeType::Polygon:
    case NodeType::Star:
      n.fills = shared.grey;
      n.blend = BlendMode::Normal;
      break;
    case NodeType::Line:
      n.strokes = shared.black;
      n.stroke = shared.centered;
      n.blend = BlendMode::Normal;
      break;
    case NodeType::Vector:
      n.fills = shared.grey;
      n.stroke = shared.centered;
      n.blend = BlendMode::Normal;
      break;
    case NodeType::Text:
      n.fills = shared.black;
      n.blend = BlendMode::Normal;
      break;
    case NodeType::ComponentSet:
      n.strokes = SharedList<Paint>{solid_paint(kPurple)};
      // Going through mut() gives this node its own stroke to edit, where a line or vector takes
      // the shared centred one.
      n.stroke.mut().dashes = {10, 5};
      n.clip = true;
      n.cold_mut().corners.radii = {5, 5, 5, 5};
      break;
    case NodeType::Instance:
      n.clip = true;
      break;
    case NodeType::Slice:
      n.blend = BlendMode::Normal;
      break;
    case NodeType::Page:
    case NodeType::Group:
    case NodeType::BooleanOp:
      break;
  }
  return n;
}

void Node::image_refs(std::set<std::string, std::less<>>& out) const {
  add_image_keys(fills, out);
  add_image_keys(strokes, out);
  if (const auto* text = as<NodeKind::Text>()) {
    // A text style or a run may have no fills of its own, so each is tested before it is read.
    // Runs matter because an image may be used only in part of the text.
    if (text->style.fills) add_image_keys(*text->style.fills, out);
    for (const StyleRun& run : text->runs) {
      if (run.style.fills) add_image_keys(*run.style.fills, out);
    }
  }
}

}  // namespace sketvane::doc
