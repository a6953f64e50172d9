/*
 * Lists explicit instantiations of GoogleTest's value printers and comparison failure builders in
 * one macro, then expands that list as extern declarations in each file that includes it. A test
 * that needs a listed combination of types refers to a symbol instead of generating the body, and
 * the linker finds that symbol in the file that expands the macro with an empty argument. That
 * file therefore has to be linked into each program whose tests use the header. Types outside the
 * list still work, since the compiler instantiates them in the test file as usual.
 */
#pragma once

// Every test file is compiled with this header included first (see
// sketvane_gtest_instances in cmake/SketvaneModule.cmake). GoogleTest's
// failure messages print values through function templates that are
// instantiated again in every test file comparing an int, a string or an
// optional count; these declarations make the test files call the one copy
// that gtest_instances.cpp compiles for the whole program.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// `X` is expanded once with `extern` here and once without it in
// gtest_instances.cpp, so the two lists cannot drift apart.
#define SKETVANE_GTEST_INSTANCES(X)                                                                          \
  X template std::string testing::PrintToString<bool>(const bool&);                                          \
  X template std::string testing::PrintToString<int>(const int&);                                            \
  X template std::string testing::PrintToString<long>(const long&);                                          \
  X template std::string testing::PrintToString<unsigned char>(const unsigned char&);                        \
  X template std::string testing::PrintToString<unsigned int>(const unsigned int&);                          \
  X template std::string testing::PrintToString<unsigned long>(const unsigned long&);                        \
  X template std::string testing::PrintToString<float>(const float&);                                        \
  X template std::string testing::PrintToString<double>(const double&);                                      \
  X template std::string testing::PrintToString<const char*>(const char* const&);                            \
  X template std::string testing::PrintToString<const void*>(const void* const&);                            \
  X template std::string testing::PrintToString<std::nullptr_t>(const std::nullptr_t&);                      \
  X template std::string testing::PrintToString<std::nullopt_t>(const std::nullopt_t&);                      \
  X template std::string testing::PrintToString<std::string>(const std::string&);                            \
  X template std::string testing::PrintToString<std::string_view>(const std::string_view&);                  \
  X template std::string testing::PrintToString<std::optional<bool>>(const std::optional<bool>&);            \
  X template std::string testing::PrintToString<std::optional<double>>(const std::optional<double>&);        \
  X template std::string testing::PrintToString<std::optional<unsigned long>>(                               \
      const std::optional<unsigned long>&);                                                                  \
  X template std::string testing::PrintToString<std::optional<std::string>>(const std::optional<std::string>&); \
  X template std::string testing::PrintToString<std::array<double, 4>>(const std::array<double, 4>&);        \
  X template std::string testing::PrintToString<std::vector<unsigned char>>(                                 \
      const std::vector<unsigned char>&);                                                                    \
  X template std::string testing::PrintToString<std::vector<unsigned long>>(                                 \
      const std::vector<unsigned long>&);                                                                    \
  X template std::string testing::PrintToString<std::vector<std::string>>(const std::vector<std::string>&);  \
  X template std::string testing::PrintToString<std::vector<std::string_view>>(                              \
      const std::vector<std::string_view>&);                                                                 \
  X template testing::AssertionResult testing::internal::CmpHelperFloatingPointEQ<float>(                    \
      const char*, const char*, float, float);                                                               \
  X template testing::AssertionResult testing::internal::CmpHelperFloatingPointEQ<double>(                   \
      const char*, const char*, double, double);                                                             \
  X template testing::AssertionResult testing::internal::CmpHelperOpFailure<int, int>(                       \
      const char*, const char*, const int&, const int&, const char*);                                        \
  X template testing::AssertionResult testing::internal::CmpHelperOpFailure<double, int>(                    \
      const char*, const char*, const double&, const int&, const char*);                                     \
  X template testing::AssertionResult testing::internal::CmpHelperOpFailure<double, double>(                 \
      const char*, const char*, const double&, const double&, const char*);                                  \
  X template testing::AssertionResult testing::internal::CmpHelperOpFailure<unsigned long, unsigned int>(    \
      const char*, const char*, const unsigned long&, const unsigned int&, const char*);                     \
  X template testing::AssertionResult testing::internal::CmpHelperOpFailure<unsigned long, unsigned long>(   \
      const char*, const char*, const unsigned long&, const unsigned long&, const char*);

// With extern in front, each entry is an instantiation declaration, which promises a definition
// elsewhere. The entries carry their own semicolons, so none follows here. The GoogleTest include
// has to come first, because an instantiation can name a template only after its declaration.
// Types must match what the compiler deduces: EXPECT_LT(3, 2) fails through the <int, int> entry,
// while comparing an unsigned long with 0u needs <unsigned long, unsigned int>, and the reverse
// order would be a different instantiation. A new entry belongs in the macro, so that its
// declaration and its definition appear together.
SKETVANE_GTEST_INSTANCES(extern)
