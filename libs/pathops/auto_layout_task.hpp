#pragma once

// The machinery that lets the auto-layout pass nest as deep as the layer
// tree does without growing the call stack. A nested layout is a coroutine
// whose frame lives on the heap; awaiting one hands it to the driver, which
// resumes whatever sits on top of its own stack until the outermost layout
// is done. Private to the layout sources.

#include <coroutine>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "doc/tree/change_set.hpp"
#include "doc/tree/document.hpp"
#include "pathops/resize.hpp"
#include "pathops/text_measure.hpp"

namespace sketvane::pathops::detail {

struct LayoutRun;

class LayoutTask {
 public:
  struct promise_type {
    LayoutRun* run = nullptr;
    std::exception_ptr exception;

    template <class... Args>
    explicit promise_type(LayoutRun& r, Args&&...) : run(&r) {}

    LayoutTask get_return_object() { return LayoutTask{Handle::from_promise(*this)}; }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { exception = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  LayoutTask(LayoutTask&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  LayoutTask& operator=(LayoutTask&&) = delete;
  ~LayoutTask() {
    if (h_) h_.destroy();
  }

  // Gives the frame to the driver, which destroys it once it is done.
  Handle release() { return std::exchange(h_, {}); }

  struct Awaiter;
  Awaiter operator co_await() &&;

 private:
  explicit LayoutTask(Handle h) : h_(h) {}
  Handle h_;
};

// Awaiting a nested task suspends the caller and puts the nested frame on
// the driver's stack, to be resumed next.
struct LayoutTask::Awaiter {
  LayoutTask task;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<promise_type> parent);
  void await_resume() const noexcept {}
};

inline LayoutTask::Awaiter LayoutTask::operator co_await() && { return Awaiter{std::move(*this)}; }

// One call of the pass: the document, the measurer, the driver's stack of
// coroutine frames (it owns them) and the frames being laid out right now,
// by which a child list that leads back into itself is caught.
struct LayoutRun {
  doc::Document& doc;
  const TextMeasure& measure;
  std::vector<LayoutTask::Handle> stack;
  doc::ChangeSet in_progress;
  std::optional<LayoutError> error;

  LayoutRun(doc::Document& d, const TextMeasure& m) : doc(d), measure(m) {}
  LayoutRun(const LayoutRun&) = delete;
  LayoutRun& operator=(const LayoutRun&) = delete;
  ~LayoutRun() {
    while (!stack.empty()) {
      stack.back().destroy();
      stack.pop_back();
    }
  }

  void fail(LayoutError e) {
    if (!error) error = std::move(e);
  }

  // Resumes the top frame until the outermost one is done. An exception
  // thrown inside (out of memory, a measurer that throws) unwinds every
  // frame and comes out here.
  void drive(LayoutTask root) {
    stack.push_back(root.release());
    while (!stack.empty()) {
      LayoutTask::Handle h = stack.back();
      if (h.done()) {
        std::exception_ptr ex = std::exchange(h.promise().exception, nullptr);
        h.destroy();
        stack.pop_back();
        if (ex) std::rethrow_exception(ex);
        continue;
      }
      h.resume();
    }
  }
};

inline void LayoutTask::Awaiter::await_suspend(std::coroutine_handle<promise_type> parent) {
  parent.promise().run->stack.push_back(task.release());
}

// The nested operations of the pass, as coroutines.
LayoutTask layout_frame(LayoutRun& run, doc::NodeId frame);
LayoutTask layout_child(LayoutRun& run, doc::NodeId node, double width, double height);
// The grid steps of the pass for a frame whose size before the call was
// (width0, height0).
LayoutTask layout_grid(LayoutRun& run, doc::NodeId frame, double width0, double height0);

}  // namespace sketvane::pathops::detail
