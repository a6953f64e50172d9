#pragma once

// Where a test program finds the test data of the source tree and the built
// programs it runs. The paths are written into one small file generated per
// build tree and linked into each test program, so the test sources do not
// depend on where the tree is checked out: a compiler cache shared between
// checkouts serves their objects to every one of them.

namespace sketvane::test_paths {

// The tests/data folder of the source tree.
const char* data_dir();
// The console program and the editor of this build tree.
const char* cli_program();
const char* editor_program();
// The folder holding the MCP client library the MCP window tests drive.
const char* mcp_client_dir();
// The folder holding the tree-sitter grammars that read generated code.
const char* codegen_parsers_dir();

}  // namespace sketvane::test_paths

#define SKETVANE_TEST_DATA_DIR (::sketvane::test_paths::data_dir())
#define SKETVANE_CLI_PATH (::sketvane::test_paths::cli_program())
#define SKETVANE_EDITOR_PATH (::sketvane::test_paths::editor_program())
#define SKETVANE_MCP_CLIENT_DIR (::sketvane::test_paths::mcp_client_dir())
