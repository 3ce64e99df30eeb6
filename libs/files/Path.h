#pragma once
#include <string>
#include <string_view>

namespace kv {

// Paths are UTF-8 text handed to the system as they are. "/" is the only
// separator: "\" and ":" are ordinary characters of a name.

// left + "/" + right; no "/" is added when left already ends with one; an
// empty left gives right alone; an empty right still gets the "/".
std::string JoinPath(std::string_view left, std::string_view right);
// The same rule, changing path in place.
std::string& AppendPath(std::string& path, std::string_view part);
// The text before the last "/": "/a/b" gives "/a", "/a/b/" gives "/a/b",
// "a/b" gives "a". A "/" at the very start is the root:
// "/abc" gives "/", while "/" itself, the empty path and a path without a "/"
// ("abc") give the empty path, which ends every walk up a path.
std::string ParentPath(std::string_view path);
// Shorter than the system's path limit and free of NUL: a path the system
// can be handed at all.
bool WithinPathLimit(std::string_view path);
// Absolute, and without a "." or ".." name that could lead it elsewhere.
bool IsPlainAbsolutePath(std::string_view path);
// The path is the folder or lies below it, name by name ("/a/bc" is not
// inside "/a/b"); texts are compared byte by byte, as the system does.
bool IsPathInside(std::string_view path, std::string_view folder);

}  // namespace kv
