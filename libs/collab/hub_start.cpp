#include "collab/hub_start.hpp"

#include <algorithm>
#include <random>
#include <string_view>

#include "base/hash.hpp"
#include "collab/hub_checks.hpp"

namespace sketvane::collab {

std::uint32_t highest_client_number(const doc::Document& document) {
  std::uint32_t highest = 0;
  document.nodes().for_each([&](const doc::NodeId& id, const auto&) {
    highest = std::max(highest, static_cast<std::uint32_t>(id >> 32));
  });
  for (const DocField list : {DocField::Styles, DocField::Comments, DocField::Collections, DocField::Variables}) {
    for (const EntryKey& key : entry_keys(document, list)) highest = std::max(highest, entry_owner(key));
  }
  return highest;
}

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
