#pragma once

namespace sketvane::base {

// Builds one visitor for std::visit out of several lambdas.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace sketvane::base
