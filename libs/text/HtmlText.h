#pragma once
#include <string>

namespace kv {

// Text with &, <, > and " written as entities, for HTML text and attributes.
std::string EscapeHtml(const std::string& text);

}  // namespace kv
