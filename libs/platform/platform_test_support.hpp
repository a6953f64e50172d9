#pragma once

// Helpers for tests of the platform layer and of the programs above it: an
// environment made of given variables only, and a scratch folder.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/folders.hpp"

namespace sketvane::platform::testing {

// Only these variables are set; there is no account home folder.
inline Environment env_of(std::map<std::string, std::string> vars) {
  return Environment{[vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
                       auto it = vars.find(std::string(name));
                       if (it == vars.end()) return std::nullopt;
                       return it->second;
                     },
                     [] { return std::optional<std::string>(); }};
}

// A folder of its own under /tmp, removed with everything in it.
struct ScratchDir {
  std::filesystem::path path;
  ScratchDir() {
    char templ[] = "/tmp/sketvane-test-XXXXXX";
    EXPECT_NE(::mkdtemp(templ), nullptr);
    path = templ;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
};

}  // namespace sketvane::platform::testing
