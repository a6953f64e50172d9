#pragma once

#include <cstdint>

namespace sketvane::engine {

// Why a layer is a handover asset, and so how it is handed over: by its own
// export settings, as a small vector icon (SVG), or as an image fill (PNG).
enum class AssetKind : std::uint8_t { Export, Icon, Image };

}  // namespace sketvane::engine
