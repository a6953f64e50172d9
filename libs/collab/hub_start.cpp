/*
 * Draws two 64-bit keys from std::random_device on a thread's first call; later calls only hash
 * the next counter value, so they need no lock and no further draws.
 */
#include "collab/hub_start.hpp"

#include <random>
#include <string_view>

#include "base/hash.hpp"

namespace sketvane::collab {

std::uint64_t random_session_number() {
  struct Keys {
    std::uint64_t k0 = 0;
    std::uint64_t k1 = 0;
    std::uint64_t counter = 0;
  };
  thread_local Keys keys = [] {
    std::random_device device;
    const auto draw = [&] { return (std::uint64_t{device()} << 32) | device(); };
    return Keys{draw(), draw(), 0};
  }();
  const std::uint64_t counter = keys.counter++;
  const std::string_view bytes(reinterpret_cast<const char*>(&counter), sizeof counter);
  return base::siphash13(bytes, keys.k0, keys.k1);
}

}  // namespace sketvane::collab
