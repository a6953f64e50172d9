#pragma once

// What reading a document file gives back.

#include <vector>

#include "doc/tree/document.hpp"
#include "format/branches.hpp"
#include "format/file_error.hpp"
#include "format/versions.hpp"

namespace sketvane::format {

struct OpenedFile {
  // The document with its image store and published library filled in.
  doc::Document document;
  // Texts for the user: tree findings, image warnings, then those of the
  // published library, the version history and the branches.
  Warnings warnings;
  // The version history, empty when the file has none.
  std::vector<Version> versions;
  // The branches, empty when the file has none.
  std::vector<Branch> branches;
  // The branches the read could not take in, kept as the file holds them so
  // that saving writes them back (a warning names each).
  std::vector<CarriedBranch> carried_branches;
};

}  // namespace sketvane::format
