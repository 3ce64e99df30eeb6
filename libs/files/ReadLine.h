#pragma once
#include <string>

namespace kv {

// Reads the next line of an open file into line, without its line end (CR,
// LF or CR LF, also when the CR and the LF fall into different reads), and
// leaves the file's position just after the line end. A line is read whole,
// however long. Returns false at the end of the file and on a read error;
// an empty line returns true.
bool ReadLine(int descriptor, std::string& line);

}  // namespace kv
