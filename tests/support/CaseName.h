#pragma once
#include <cctype>
#include <string>

#include <gtest/gtest.h>

namespace kv {

// Names a case of a parameterized test after the `name` member of its
// parameter, in the style of the test names ("four byte pair" becomes
// "FourBytePair"), so result lines say which case ran instead of printing the
// parameter's bytes. Give it as INSTANTIATE_TEST_SUITE_P's fourth argument.
struct CaseName {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        std::string name;
        bool wordStart = true;
        for (const char ch : std::string(info.param.name)) {
            const auto byte = static_cast<unsigned char>(ch);
            if (ch == '\'')
                continue;  // "child's" stays one word
            if (!std::isalnum(byte)) {
                wordStart = true;
                continue;
            }
            name += wordStart ? static_cast<char>(std::toupper(byte)) : ch;
            wordStart = false;
        }
        return name;
    }
};

}  // namespace kv
