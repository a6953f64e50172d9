#include "base/thread.hpp"

#include <pthread.h>

#include "base/utf8.hpp"

namespace sketvane::base {

namespace {
constexpr std::size_t kMaxNameBytes = 15;  // the kernel's limit less the terminator
}

void set_current_thread_name(std::string_view name) {
  std::string cut(name.substr(0, utf8::floor_char_boundary(name, kMaxNameBytes)));
  // An embedded NUL would end the name early anyway; cut there explicitly.
  if (auto nul = cut.find('\0'); nul != std::string::npos) cut.resize(nul);
  pthread_setname_np(pthread_self(), cut.c_str());
}

std::string current_thread_name() {
  char buf[kMaxNameBytes + 1] = {};
  if (pthread_getname_np(pthread_self(), buf, sizeof buf) != 0) return {};
  return buf;
}

}  // namespace sketvane::base
