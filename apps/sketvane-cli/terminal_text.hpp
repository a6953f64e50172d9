#pragma once

// Text from design files on its way to a terminal. A layer or page name may
// hold any character, escape sequences included, and a terminal acts on
// those: it can retitle the window, move the cursor, rewrite what the user
// already sees or, in some terminals, answer with input of its own. Output
// to a terminal therefore never carries a file's control characters; output
// to a pipe or file stays exact, so tools get the names as they are.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace sketvane::cli {

// Whether the stream is a terminal.
bool is_terminal(std::FILE* stream);

// Plain text: every C0 control character (line breaks and tabs included),
// DEL, every C1 control character and every byte that does not begin
// well-formed UTF-8 becomes U+FFFD.
std::string terminal_text(std::string_view text);

// A JSON text from our writer, which already escapes C0 characters inside
// strings: DEL and C1 characters (found only inside strings) become \u
// escapes, so the value read back is unchanged; a byte that does not begin
// well-formed UTF-8 becomes U+FFFD. The writer's own line breaks stay.
std::string terminal_json(std::string_view text);

// "note: {note}" on its own line for each note of an opened file (what it
// repaired or left out), with terminal_text when the stream is a terminal.
void write_notes(std::FILE* stream, const std::vector<std::string>& notes);

}  // namespace sketvane::cli
