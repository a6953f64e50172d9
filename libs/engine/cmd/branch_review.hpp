#pragma once

// A branch's review for the editor's review window, which follows one
// branch of one main tab across tab switches and asks again only when one
// of the three compared designs was replaced.

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine {

// The designs a branch is compared in, shared and not copied: the base it
// was made from (or last updated from main), the design of the tab that
// has it open (its stored head when none does) and the main file's; an
// open tab gives the design without a preview in progress.
struct BranchReviewDocuments {
  std::shared_ptr<const doc::Document> base;
  std::shared_ptr<const doc::Document> branch;
  std::shared_ptr<const doc::Document> main;
};

// None when `tab` names no open tab or `branch` none of its branches.
std::optional<BranchReviewDocuments> branch_review_documents(const Engine& engine, std::size_t tab,
                                                             std::size_t branch);

// The answer "branch.review" gives for that branch: {id, name, state,
// branch, main, conflicts}; "no open document" when the indexes name
// nothing, and the comparison's own failure otherwise.
[[nodiscard]] std::expected<base::json::Value, doc::CommandError> review_branch(Engine& engine,
                                                                                std::size_t tab,
                                                                                std::size_t branch);

}  // namespace sketvane::engine
