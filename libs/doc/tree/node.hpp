#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json/value.hpp"
#include "doc/paint/blend.hpp"
#include "doc/paint/color.hpp"
#include "doc/values/component_records.hpp"
#include "doc/paint/effect.hpp"
#include "doc/layout/layout.hpp"
#include "doc/tree/node_id.hpp"
#include "doc/paint/paint.hpp"
#include "doc/prototype/prototype.hpp"
#include "doc/paint/stroke.hpp"
#include "doc/text/text.hpp"
#include "doc/vector/vector_network.hpp"
#include "geom/transform.hpp"

namespace sketvane::doc {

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

  std::variant<Page, Frame, Group, Section, Rectangle, Ellipse, Polygon, Star, Line, Vector, Text, BooleanOp,
               Component, ComponentSet, Instance, Slice>
      value;

  NodeType type() const { return static_cast<NodeType>(value.index()); }
  // The kind with its default data (a polygon or star with count 0).
  static NodeKind of_type(NodeType type);

  friend bool operator==(const NodeKind&, const NodeKind&) = default;
};

// One layer, pages included. Other layers are named only by id.
struct Node {
  NodeId id = 0;
  std::string name;
  NodeKind kind;
  std::optional<NodeId> parent;
  // Paint order: the first child is painted first, lowest.
  std::vector<NodeId> children;
  bool visible = true;
  bool locked = false;
  float opacity = 1;
  BlendMode blend = BlendMode::PassThrough;
  // Maps the local box (0, 0, width, height) into the parent's space.
  geom::Transform transform;
  double width = 0;
  double height = 0;
  std::vector<Paint> fills;
  std::vector<Paint> strokes;
  StrokeProps stroke;
  std::vector<Effect> effects;
  Corners corners;
  Constraints constraints;
  std::optional<AutoLayout> layout;
  ChildLayout child_layout;
  bool clip = false;
  // Masks the siblings painted after it.
  bool is_mask = false;
  MaskType mask_type = MaskType::Alpha;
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
  std::optional<BoolOp> bool_op;
  bool constrain_proportions = false;
  // For a layer inside an instance: the main component's layer it copies.
  std::optional<NodeId> source;
  bool exposed = false;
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

  // A new layer with the values every new layer of its kind gets. Width and
  // height below 0, or NaN, become 0.
  static Node make(NodeId id, NodeKind kind, std::string_view name, double width, double height);

  NodeType type() const { return kind.type(); }
  bool is(NodeType t) const { return kind.type() == t; }
  template <class K>
  const K* as() const {
    return std::get_if<K>(&kind.value);
  }
  template <class K>
  K* as() {
    return std::get_if<K>(&kind.value);
  }

  // Adds the keys of every image that the layer paints with, hidden paints
  // included: fills, strokes, then for text the base style's and each run's
  // fills.
  void image_refs(std::set<std::string, std::less<>>& out) const;

  // Every field equal, kind data included; floats as numbers (a NaN is never
  // equal, 0 equals -0).
  friend bool operator==(const Node&, const Node&) = default;
};

// Solid paint of a colour with opacity 1, visible, blend normal.
Paint solid_paint(Color color);

}  // namespace sketvane::doc
