#pragma once

// What the engine needs of the comment pins: every commit ends by fitting
// pinned threads to the edited layer tree. Declared here so that the engine
// can install the step without naming the comments folder; it is defined
// with the pins (comments/comments.cpp).

namespace sketvane::pathops {
struct CommitSteps;
}  // namespace sketvane::pathops

namespace sketvane::engine {

// Puts `reanchor_comments` into the commit unless the owner brought its own.
void install_comment_steps(pathops::CommitSteps& steps);

}  // namespace sketvane::engine
