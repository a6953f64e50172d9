#pragma once

// Image placement's readers of outside bytes, with the size cap passed in so
// that tests can show the cap without half a gigabyte of input.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/errors.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::engine {

// The handler of "image.place" and "file.placeImage". Answers {"id",
// "image", "width", "height", "imageProfile"}; errors name "image.place".
[[nodiscard]] CommandResult place_image(Engine& engine, const base::json::Value& args);

}  // namespace sketvane::engine

namespace sketvane::engine::image_place_detail {

// The bytes of `data`: the text after its first comma (a data-URL header
// falls away), trimmed, decoded as canonical base64. Refused before decoding
// when it would give more than `limit` bytes.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, doc::CommandError> data_bytes(std::string_view data,
                                                                                     std::uint64_t limit);

// The whole content of a regular file at `path`, opened without following a
// link and refused when larger than `limit` bytes, before anything is read.
// Errors are Failed "{path}: {reason}".
[[nodiscard]] std::expected<std::vector<std::uint8_t>, doc::CommandError> file_bytes(const std::string& path,
                                                                                     std::uint64_t limit);

}  // namespace sketvane::engine::image_place_detail
