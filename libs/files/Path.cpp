#include "libs/files/Path.h"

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
    if (path.size() < 2)
        return {};
    size_t separator = path.find_last_of('/');
    if (separator == std::string_view::npos)
        return {};
    if (separator == 0)
        return "/";
    return std::string(path.substr(0, separator));
}

}  // namespace kv
