#pragma once

// The developer links a layer shows: its own, and for an instance those of
// its main component and of that component's set; and the rules a link and
// its name follow wherever one enters a document or leaves it for a browser.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "doc/tree/document.hpp"
#include "engine/json/result_json.hpp"

namespace sketvane::engine {

inline constexpr std::size_t kDevResourceMaxLinkBytes = 2048;
inline constexpr std::size_t kDevResourceMaxNameChars = 200;
inline constexpr std::size_t kDevResourcesPerLayer = 32;

// The layer's own links first (each with its index), then for an instance
// the main component's and its set's (each with the layer it comes from).
// A layer inside an instance lists only its own links, each coming from the
// main-component layer it was made from. Empty for a missing layer.
std::vector<DevResourceEntry> dev_resources_of(const doc::Document& document, NodeId id);

// The link to keep (trimmed, letter case as given): an http or https link
// of at most 2,048 bytes with no white space or control character and a
// site after the scheme; else the reason it is refused.
[[nodiscard]] std::expected<std::string, std::string> check_link(std::string_view text);
// The link without its scheme, a leading "www." and one trailing "/", cut
// to 200 characters.
std::string default_link_name(std::string_view link);

}  // namespace sketvane::engine
