/*
 * Path handling on text alone, with "/" as the one separator; nothing here reads the file system.
 */
#include "libs/files/Path.h"

#include "libs/platform/LinkFreeEntry.h"

namespace kv {

std::string JoinPath(std::string_view left, std::string_view right) {
    std::string joined(left);
    return AppendPath(joined, right);
}

std::string& AppendPath(std::string& path, std::string_view part) {
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += part;
    return path;
}

std::string ParentPath(std::string_view path) {
    // Paths of fewer than two characters, such as "/" or "a", have no parent.
    if (path.size() < 2)
        return {};
    size_t separator = path.find_last_of('/');
    if (separator == std::string_view::npos)
        return {};
    // A separator at index 0 makes the parent the root itself.
    if (separator == 0)
        return "/";
    return std::string(path.substr(0, separator));
}

bool WithinPathLimit(std::string_view path) {
    return path.size() < kSystemPathLimit && path.find('\0') == std::string_view::npos;
}

bool IsPlainAbsolutePath(std::string_view path) {
    if (path.empty() || path.front() != '/')
        return false;
    size_t start = 1;
    // With start <= size, a trailing "/" gives one empty last name, which is accepted: "/a/"
    // checks "a" and then "".
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view name = path.substr(start, end - start);
        if (name == "." || name == "..")
            return false;
        start = end + 1;
    }
    return true;
}

bool IsPathInside(std::string_view path, std::string_view folder) {
    // Trailing slashes are dropped, but "/" keeps its own, so "/a/" and "/a" compare alike.
    while (folder.size() > 1 && folder.back() == '/')
        folder.remove_suffix(1);
    if (folder.empty() || path.substr(0, folder.size()) != folder)
        return false;
    // For path "/a/b/c" and folder "/a/b", byte 4 is "/", so the path is inside.
    return path.size() == folder.size() || folder == "/" || path[folder.size()] == '/';
}

}  // namespace kv
