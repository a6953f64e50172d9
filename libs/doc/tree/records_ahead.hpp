#pragma once

// Bringing the layer records' memory in ahead of a large build.

#include <cstddef>

#include "base/block_pool.hpp"

namespace sketvane::doc {

// While it lives, a thread of its own brings in the pages of the record
// pool's slabs that `records` more layer records need, a little ahead of
// the build that makes them (base::BlockPool::PagesAhead): a reader that
// knows about how many layers it will make saves its own thread the
// system's zeroing of those pages. What it brought in for records not made
// goes back when it ends.
class RecordsAhead {
 public:
  explicit RecordsAhead(std::size_t records);

 private:
  base::BlockPool::PagesAhead ahead_;
};

}  // namespace sketvane::doc
