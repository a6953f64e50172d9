#pragma once

// The fuzz targets compiled into the replay program, by name.

#include <cstddef>
#include <cstdint>
#include <span>

namespace sketvane::fuzz {

struct ReplayEntry {
  const char* name;
  int (*run)(const std::uint8_t* data, std::size_t size);
};

std::span<const ReplayEntry> replay_entries();

}  // namespace sketvane::fuzz
