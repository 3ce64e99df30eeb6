#pragma once
#include <string_view>

namespace kv {

// True when no element of the XML text is nested deeper than maxDepth (the
// root is at depth 1). Read by a parser that keeps its nesting on the heap and
// stops at the first element too deep, so a tree builder whose handling of a
// tree recurses per level can be spared such a document. Text that is not
// well-formed XML is judged only by what was read before its first fault.
bool XmlNestingWithin(std::string_view text, int maxDepth);

}  // namespace kv
