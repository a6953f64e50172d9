#pragma once

// Named threads: the name shows in debuggers, `top -H` and crash reports.

#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>

namespace sketvane::base {

// Names the calling thread. The system keeps at most 15 bytes; a longer
// name is cut there, never inside a UTF-8 character.
void set_current_thread_name(std::string_view name);

// The calling thread's name as the system holds it.
std::string current_thread_name();

// Starts a std::jthread that names itself before running f(args...). As
// with std::jthread, f receives the thread's std::stop_token first when it
// takes one.
template <class F, class... Args>
std::jthread start_named_thread(std::string name, F&& f, Args&&... args) {
  return std::jthread(
      [name = std::move(name)](std::stop_token st, std::decay_t<F> fn, std::decay_t<Args>... a) {
        set_current_thread_name(name);
        if constexpr (std::is_invocable_v<std::decay_t<F>, std::stop_token, std::decay_t<Args>...>) {
          std::invoke(std::move(fn), std::move(st), std::move(a)...);
        } else {
          std::invoke(std::move(fn), std::move(a)...);
        }
      },
      std::forward<F>(f), std::forward<Args>(args)...);
}

}  // namespace sketvane::base
