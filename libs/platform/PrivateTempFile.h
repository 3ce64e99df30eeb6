#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Files for this user alone that live as long as the process needs them (a font
// handed to the GUI library by path, ...).

// The folder for them: $XDG_RUNTIME_DIR (the user's own), else $TMPDIR, else
// /tmp; a variable counts only when it is set and not empty.
std::string PrivateTempFolder();

// Creates a new file "<folder>/<stem>XXXXXX<extension>" (the X's made unique),
// mode 0600 and close-on-exec, and writes the bytes into it. Its path, or empty
// when it could not be made or written in full (nothing is left behind then).
std::string WritePrivateTempFile(const std::string& folder, std::string_view stem, std::string_view extension,
                                 const void* data, size_t size);

// Removes such a file; false with errno set when it cannot.
bool RemovePrivateTempFile(const std::string& path);
