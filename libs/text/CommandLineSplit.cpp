/*
 * Builds argument lists either from argv or from one launch string. SplitCommandLine is a
 * three-mode scanner: Word collects unquoted characters, Gap skips blanks, and Quoted collects a
 * run up to the closing quote. wordOpen decides whether characters in Word mode are kept, so those
 * right after a closing quote are dropped.
 */
#include "libs/text/CommandLineSplit.h"

namespace kv {

ArgumentList ArgvToVector(int count, const char* const* arguments) {
    ArgumentList list;
    if (count <= 0 || arguments == nullptr)
        return list;
    list.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        list.emplace_back(arguments[i] != nullptr ? arguments[i] : "");
    return list;
}

ArgumentList SplitCommandLine(const char* line) {
    ArgumentList list{std::string()};
    if (line == nullptr)
        return list;
    enum class Mode { Word, Gap, Quoted };
    size_t i = 0;
    // Only the blank character separates; a tab is part of a word.
    while (line[i] == ' ')
        ++i;
    Mode mode = Mode::Word;
    bool wordOpen = true;  // the first word starts at the first non-blank character
    std::string word;
    std::string run;
    while (line[i] != '\0') {
        const char ch = line[i];
        switch (mode) {
        case Mode::Word:
            if (ch == ' ') {
                if (wordOpen && !word.empty())
                    list.push_back(word);
                word.clear();
                wordOpen = false;
                mode = Mode::Gap;
            } else if (ch == '"') {
                word.clear();  // what stood before the quote is dropped
                wordOpen = false;
                run.clear();
                mode = Mode::Quoted;
            } else if (wordOpen) {
                word += ch;  // after a closing quote, characters are dropped
            }
            ++i;
            break;
        case Mode::Gap:
            if (ch == ' ') {
                ++i;
            } else {
                wordOpen = true;  // read this character again as a word's first
                mode = Mode::Word;
            }
            break;
        case Mode::Quoted:
            if (ch == '"') {
                // An empty pair "" still pushes an empty argument; a "b c"d e gives "", "a", "b
                // c", "e", with d dropped because it is glued to the closing quote.
                list.push_back(run);
                mode = Mode::Word;
            } else {
                run += ch;
            }
            ++i;
            break;
        }
    }
    if (mode == Mode::Word && wordOpen && !word.empty())
        list.push_back(word);
    return list;
}

}  // namespace kv
