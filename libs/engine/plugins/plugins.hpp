#pragma once

// What a plugin or a plugin file hands over, read, checked and normalised
// before the system keeps, runs, installs or publishes it: manifests with
// their permissions and typed commands, parameter and control values,
// panels, widget drawings with their state, and one-file plugin bundles
// with their version and asset-name rules.
//
// Every check is a pure function: it keeps nothing between calls, refuses
// with one plain English message meant for the user (or for the plugin, as
// the reply of a host call), and on success returns the normalised record
// that every later step uses in place of what it was given. Sizes are
// checked on the raw bytes before anything is parsed.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "engine/json/plugin_manifest.hpp"

namespace sketvane::engine {

// ---- shared field checks -------------------------------------------------

// A value as messages show it: its first 40 characters, then "…" when it
// has more.
std::string shorten_for_message(std::string_view text);

// Trimmed of Unicode white space at both ends, then at most `max`
// characters and no control character; returns the trimmed text.
[[nodiscard]] std::expected<std::string, std::string> check_text_field(std::string_view label, std::string_view text,
                                                                       std::size_t max);

// 1 to `max` bytes of ASCII letters, digits, ".", "-" and "_"; not trimmed.
[[nodiscard]] std::expected<void, std::string> check_identifier(std::string_view label, std::string_view text,
                                                                std::size_t max);

// ---- manifest ------------------------------------------------------------

// The largest manifest text read, in bytes.
inline constexpr std::size_t kManifestMaxBytes = 256 * 1024;
// The plugin API versions this build runs: 1 to this one.
inline constexpr std::uint32_t kPluginApiSupported = 3;

// A relative path to a .wasm file that cannot leave the plugin's folder.
[[nodiscard]] std::expected<void, std::string> check_main_path(std::string_view main);

// Checks one command parameter or panel control and normalises it in place:
// label and options trimmed, a default brought into its type's form or
// dropped when it does not fit.
[[nodiscard]] std::expected<void, std::string> check_param(Param& param);

// Reads the manifest's JSON text and checks it; the result is the
// normalised manifest.
[[nodiscard]] std::expected<Manifest, std::string> check_manifest(std::string_view bytes);
// The same for a manifest given as a JSON value: its compact text is what
// is checked, so the size limit counts that text.
[[nodiscard]] std::expected<Manifest, std::string> check_manifest_value(const base::json::Value& value);

// ---- parameter values ----------------------------------------------------

// The value brought into the form the parameter's type promises.
[[nodiscard]] std::expected<base::json::Value, std::string> normalize_param_value(const Param& param,
                                                                                  const base::json::Value& value);
// The value a parameter takes when none is given.
base::json::Value param_default_value(const Param& param);
// The arguments object of one command run: `given` (an object, or null for
// none) with every declared parameter normalised or defaulted; keys that
// name no parameter are kept.
[[nodiscard]] std::expected<base::json::Value, std::string> command_param_values(const PluginCommand& command,
                                                                                 const base::json::Value& given);
// The values of a panel's controls after a run showed it: a declared value
// wins, else the previous value when it still fits, else the default.
// Buttons and notes get no entry.
base::json::Value panel_control_values(std::span<const Param> controls, const base::json::Value& previous);

// ---- panels --------------------------------------------------------------

inline constexpr std::size_t kPanelMaxBytes = 64 * 1024;

struct Panel {
  std::string title;
  std::vector<Param> controls;
  friend bool operator==(const Panel&, const Panel&) = default;
};

// Reads and checks a panel text as a plugin handed it over.
[[nodiscard]] std::expected<Panel, std::string> check_panel(std::string_view text);

// ---- widget drawings -----------------------------------------------------

inline constexpr std::size_t kWidgetMaxBytes = 4 * 1024 * 1024;
inline constexpr std::size_t kWidgetStateMaxBytes = 16 * 1024;

enum class WidgetNodeType : std::uint8_t { Frame, Text, Rectangle, Ellipse, Image };
enum class WidgetLayout : std::uint8_t { Horizontal, Vertical };
enum class WidgetAlign : std::uint8_t { Min, Center, Max };

// One layer of a drawing; the JSON keys are the field names, with
// "strokeWeight" for stroke_weight.
struct WidgetNode {
  WidgetNodeType type = WidgetNodeType::Frame;
  std::string name;
  std::string target;
  std::optional<double> x;
  std::optional<double> y;
  std::optional<double> width;
  std::optional<double> height;
  std::optional<std::string> fill;
  std::optional<std::string> stroke;
  std::optional<double> stroke_weight;
  std::optional<double> radius;
  std::optional<double> opacity;
  std::optional<WidgetLayout> layout;
  std::optional<double> gap;
  std::optional<double> padding;
  std::optional<WidgetAlign> align;
  std::optional<WidgetAlign> justify;
  std::string text;
  std::optional<double> size;
  std::optional<std::string> color;
  bool bold = false;
  std::string data;
  std::vector<WidgetNode> children;
  friend bool operator==(const WidgetNode&, const WidgetNode&) = default;
};

struct WidgetRender {
  // A JSON object the plugin gets back on its next run; none for null.
  std::optional<base::json::Value> state;
  WidgetNode root;
  friend bool operator==(const WidgetRender&, const WidgetRender&) = default;
};

// Shared by every layer of one drawing.
struct WidgetTotals {
  std::uint64_t layers = 0;
  std::uint64_t image_bytes = 0;
};

// Reads and checks a drawing text as a plugin handed it over; names come
// back trimmed and colours as "#RRGGBB" or "#RRGGBBAA".
[[nodiscard]] std::expected<WidgetRender, std::string> check_widget(std::string_view text);
// The state's keys and compact size; `state` is an object.
[[nodiscard]] std::expected<void, std::string> check_widget_state(const base::json::Value& state);
// One layer and, depth first, its children; rewrites names and colours.
[[nodiscard]] std::expected<void, std::string> check_widget_layer(WidgetNode& node, unsigned depth,
                                                                  WidgetTotals& totals);

// ---- bundles -------------------------------------------------------------

// The largest bundle a directory sends or takes.
inline constexpr std::size_t kBundleMaxBytes = 32 * 1024 * 1024;
inline constexpr std::size_t kBundleMaxAssets = 32;

struct BundleAsset {
  std::string name;
  std::vector<std::uint8_t> data;
  friend bool operator==(const BundleAsset&, const BundleAsset&) = default;
};

struct PluginBundle {
  std::string manifest;  // the manifest's JSON text
  std::vector<std::uint8_t> module;
  std::vector<BundleAsset> assets;
  friend bool operator==(const PluginBundle&, const PluginBundle&) = default;
};

// Reads the one-file form; checks its layout and lengths only (the manifest
// and asset names must be UTF-8).
[[nodiscard]] std::expected<PluginBundle, std::string> read_bundle(std::span<const std::uint8_t> bytes,
                                                                   std::size_t max_bytes);
// The exact inverse of read_bundle. Every part's length must fit 32 bits.
std::vector<std::uint8_t> write_bundle(const PluginBundle& bundle);

// A plain file name that names no device and cannot leave its folder.
[[nodiscard]] std::expected<void, std::string> check_asset_name(std::string_view name);

struct PluginSandbox;

// What a directory takes or hands out beyond a good manifest: a version of
// 1 to 4 numbers, a module the sandbox accepts under the standard limits,
// at most 32 assets with plain names, no two of them equal ignoring ASCII
// case. Returns the bundle's checked manifest.
[[nodiscard]] std::expected<Manifest, std::string> check_directory_bundle(const PluginBundle& bundle,
                                                                          const PluginSandbox& sandbox);


}  // namespace sketvane::engine
