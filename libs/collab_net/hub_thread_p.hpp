#pragma once

// A named thread with a stack of a chosen size (the hub starts one or two
// per connection, so each gets 2 MiB rather than the process default), that
// tells why it could not start instead of throwing.

#include <pthread.h>

#include <cstddef>
#include <cstring>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "base/thread.hpp"

namespace sketvane::collab_net::hub_detail {

inline constexpr std::size_t kThreadStackBytes = 2u << 20;

class HubThread {
 public:
  HubThread() = default;
  HubThread(HubThread&& o) noexcept : id_(o.id_), started_(std::exchange(o.started_, false)) {}
  HubThread& operator=(HubThread&& o) noexcept {
    join();
    id_ = o.id_;
    started_ = std::exchange(o.started_, false);
    return *this;
  }
  ~HubThread() { join(); }

  [[nodiscard]] static std::expected<HubThread, std::string> start(std::string name, std::move_only_function<void()> body) {
    auto work = std::make_unique<Work>(Work{std::move(name), std::move(body)});
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kThreadStackBytes);
    HubThread thread;
    const int error = pthread_create(&thread.id_, &attr, &HubThread::run, work.get());
    pthread_attr_destroy(&attr);
    if (error != 0) return std::unexpected(std::string(std::strerror(error)));
    work.release();
    thread.started_ = true;
    return thread;
  }

  bool joinable() const { return started_; }
  void join() {
    if (started_) pthread_join(id_, nullptr);
    started_ = false;
  }
  // Lets the thread end on its own.
  void detach() {
    if (started_) pthread_detach(id_);
    started_ = false;
  }

 private:
  struct Work {
    std::string name;
    std::move_only_function<void()> body;
  };
  static void* run(void* raw) {
    std::unique_ptr<Work> work(static_cast<Work*>(raw));
    base::set_current_thread_name(work->name);
    work->body();
    return nullptr;
  }

  pthread_t id_{};
  bool started_ = false;
};

}  // namespace sketvane::collab_net::hub_detail
