#include "render/parallel_rows_p.hpp"

#include <tbb/task_group.h>

#include <exception>

namespace sketvane::render {

void run_side_by_side(const std::function<void()>& first, const std::function<void()>& second) {
  std::exception_ptr error;
  if (in_fused_piece) {
    try {
      first();
    } catch (...) {
      error = std::current_exception();
    }
    try {
      second();
    } catch (...) {
      if (!error) error = std::current_exception();
    }
    if (error) std::rethrow_exception(error);
    return;
  }
  tbb::this_task_arena::isolate([&] {
    tbb::task_group group;
    group.run(second);
    try {
      first();
    } catch (...) {
      error = std::current_exception();
    }
    try {
      group.wait();
    } catch (...) {
      if (!error) error = std::current_exception();
    }
  });
  if (error) std::rethrow_exception(error);
}

}  // namespace sketvane::render
