/*
 * Emits the 64-bit instantiation that the header's extern template leaves to linking.
 */
#include "base/persistent_vector.hpp"

namespace sketvane::base {

template class PersistentVector<std::uint64_t>;

}  // namespace sketvane::base
