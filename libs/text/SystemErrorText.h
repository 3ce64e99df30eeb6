#pragma once
#include <cstdint>
#include <string>

namespace kv {

// Texts of system error codes for the player's error messages.

// Windows system error or NTSTATUS code c, from our own table of the codes the
// launcher can report (the Linux layer maps causes to these codes). For c up to
// 255 the output becomes "Error (c)", followed by a blank and the text when there
// is one; above 255 the text, if any, is appended (nothing otherwise).
void FormatSystemError(uint32_t code, std::string& out);
// The C runtime's text of error number e (replacing out), or "Error (e)" when
// the C runtime has none.
void FormatErrno(int error, std::string& out);

}  // namespace kv
