/*
 * Measures element nesting with expat's streaming callbacks, raising the depth on each start tag
 * and lowering it on each end tag, and stops parsing at the first start tag that passes the limit.
 */
#include "libs/text/XmlNesting.h"

#include <expat.h>

#include <climits>
#include <memory>

namespace kv {

namespace {

struct Nesting {
    XML_Parser parser;
    int depth = 0;
    int maxDepth = 0;
    bool tooDeep = false;
};

void XMLCALL OnStart(void* data, const XML_Char*, const XML_Char**) {
    auto* nesting = static_cast<Nesting*>(data);
    if (++nesting->depth > nesting->maxDepth) {
        nesting->tooDeep = true;
        XML_StopParser(nesting->parser, XML_FALSE);
    }
}

void XMLCALL OnEnd(void* data, const XML_Char*) {
    --static_cast<Nesting*>(data)->depth;
}

}  // namespace

bool XmlNestingWithin(std::string_view text, int maxDepth) {
    // XML_Parse takes the length as an int.
    if (text.size() > static_cast<size_t>(INT_MAX))
        return false;
    const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr),
                                                                               &XML_ParserFree);
    if (!parser)
        return false;
    Nesting nesting{parser.get(), 0, maxDepth};
    XML_SetUserData(parser.get(), &nesting);
    XML_SetElementHandler(parser.get(), OnStart, OnEnd);
    // The parse result is ignored and only the flag set by OnStart decides: with maxDepth 2,
    // "<a><b><c/>" fails at c.
    XML_Parse(parser.get(), text.data(), static_cast<int>(text.size()), XML_TRUE);
    return !nesting.tooDeep;
}

}  // namespace kv
