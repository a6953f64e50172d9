#pragma once

// The prototype records a page keeps: its flows and the device it is shown
// in. Apart from the interactions (prototype.hpp) so that a layer record can
// hold them without every reader of layers compiling the interaction types.

#include <cstdint>
#include <string>

#include "doc/paint/color.hpp"
#include "doc/tree/node_id.hpp"
#include "geom/point.hpp"

namespace sketvane::doc {

// A named starting point of a page's prototype.
struct Flow {
  std::string name;
  // The top-level frame where the flow starts.
  NodeId start = 0;
  std::string description;

  friend bool operator==(const Flow&, const Flow&) = default;
};

enum class DeviceRotation : std::uint8_t { Portrait, Landscape };

// The device a page's prototype is shown in.
struct PrototypeSettings {
  // A device frame by name, "Custom size" or "None".
  std::string device = "None";
  Color background{30.0f / 255.0f, 30.0f / 255.0f, 30.0f / 255.0f, 1.0f};
  DeviceRotation rotation = DeviceRotation::Portrait;
  // One of the device's colours by name.
  std::string color;
  // Width (x) and height (y) of the custom-size screen.
  geom::Point custom_size{1280, 720};
  // Frames resize to the screen.
  bool responsive = false;

  friend bool operator==(const PrototypeSettings&, const PrototypeSettings&) = default;
};

}  // namespace sketvane::doc
