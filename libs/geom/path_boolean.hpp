#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "geom/bezier_path.hpp"

namespace sketvane::geom {

// Boolean operations on filled paths. Curves are flattened within the
// tolerance and the polygons are combined exactly on a fine integer grid, so
// coincident and touching edges, self-intersections and zero-area parts are
// handled robustly; the result is made of straight lines only. Every subpath
// counts as closed.

enum class BooleanOp : std::uint8_t { Union, Intersect, Difference, Xor };
enum class FillRule : std::uint8_t { NonZero, EvenOdd };

struct BooleanError {
  std::string message;
  friend bool operator==(const BooleanError&, const BooleanError&) = default;
};

// Default flattening tolerance, in path units.
inline constexpr double kBooleanTolerance = 0.05;
// The operation refuses inputs that flatten into more points than this.
inline constexpr std::size_t kBooleanPointBudget = 1'000'000;

// a op b, both read with the fill rule; the result is filled with the
// non-zero rule (its holes run opposite to their outer rings). Errors:
// "path has coordinates that are not finite or too large" (a path fails
// all_finite), "path is too complex for a boolean operation" (over the
// point budget), "boolean operation failed".
[[nodiscard]] std::expected<BezierPath, BooleanError> path_boolean(const BezierPath& a, const BezierPath& b, BooleanOp op,
                                                     FillRule rule = FillRule::NonZero,
                                                     double tolerance = kBooleanTolerance);

// Calls body(i) once for each i below count, in any order and on any
// threads, and returns once every call has returned.
using ForEachIndex = std::function<void(std::size_t count, const std::function<void(std::size_t)>& body)>;

// A path combined with further operands one after another: each step gives
// exactly what path_boolean gives for the path so far and the operand. The
// path so far also stays on the integer grid between steps, so a long chain
// does not flatten its growing result and put it back on the grid at every
// step (when an operand's reach changes the grid's scale, the step starts
// from the path, as path_boolean does).
class BooleanChain {
 public:
  explicit BooleanChain(BezierPath start);
  BooleanChain(BooleanChain&&) noexcept;
  BooleanChain& operator=(BooleanChain&&) noexcept;
  ~BooleanChain();

  // The path so far becomes (path so far) op operand, both read with the
  // rule; the errors are path_boolean's, and leave the path so far as it was.
  std::optional<BooleanError> apply(const BezierPath& operand, BooleanOp op, FillRule rule = FillRule::NonZero,
                                    double tolerance = kBooleanTolerance);
  // The path so far combined with each operand in turn under the one
  // operator: for Union, Difference and Xor in one sweep of all of them
  // rather than one sweep of the growing result per operand. The result
  // covers what the steps' results cover, but its points may differ from
  // theirs by about a grid unit (crossings are put on the grid once, at the
  // scale of the whole run) and its rings come in another order. Intersect
  // and a single operand take the steps of apply, and so does a run over the
  // point budget as a whole. The errors are the steps' (but a run is not
  // refused for a result of a step in between that only the steps would
  // make too large to go on with). After an error the path so far is as
  // before the run, or as before the step that failed. Each operand is
  // first made its own filled region, through `each` when given (the
  // regions do not depend on one another: the result is the same).
  std::optional<BooleanError> apply_run(std::span<const BezierPath> operands, BooleanOp op,
                                        FillRule rule = FillRule::NonZero, double tolerance = kBooleanTolerance,
                                        const ForEachIndex& each = {});
  const BezierPath& path() const { return path_; }
  BezierPath take() && { return std::move(path_); }

 private:
  struct Grid;
  BezierPath path_;
  std::unique_ptr<Grid> grid_;  // the last step's result on the grid
};

// The area that the path covers when filled with the rule (curves flattened
// within the tolerance); the same errors as path_boolean.
[[nodiscard]] std::expected<double, BooleanError> filled_area(const BezierPath& path, FillRule rule = FillRule::NonZero,
                                                double tolerance = kBooleanTolerance);

}  // namespace sketvane::geom
