/*
 * Tests the text forms of a captured call stack: the header and closing lines, one line per frame,
 * shortened symbol names and source paths, the source prefix of error messages, and cutting the
 * stack at the program's entry function. Frame builds frames by hand so each field of a line can
 * be set on its own. Formatted and Shortened wrap the in-place functions so they return strings to
 * compare.
 */
#include "libs/errors/CallstackText.h"
#include "libs/errors/SourcePath.h"
#include "libs/errors/SymbolName.h"
#include "libs/errors/SymbolResolution.h"
#include "libs/threads/ThreadRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace kv {

namespace {

// snprintf with "%s" copies into the fixed arrays, cutting the text to their size and always
// adding a terminator.
CallstackFrame Frame(uint64_t address, const char* file, uint32_t line, const char* name, uint64_t start) {
    CallstackFrame frame;
    frame.address = address;
    std::snprintf(frame.file, sizeof frame.file, "%s", file);
    frame.line = line;
    std::snprintf(frame.name, sizeof frame.name, "%s", name);
    frame.symbolStart = start;
    return frame;
}

std::string Formatted(const CallstackFrame& frame) {
    std::string out;
    frame.Format(out);
    return out;
}

// Copied into a 1024-byte buffer because ShortenSourcePath changes the text in place.
std::string Shortened(const std::string& path) {
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, "%s", path.c_str());
    ShortenSourcePath(buffer, sizeof buffer);
    return buffer;
}

// The folder that ShortenSourcePath removes; cases join it to relative paths, so they hold
// wherever the sources are.
std::string Root() {
    return BuildSourceRoot();
}

}  // namespace

TEST(CallstackTextTest, HeaderAndClosingLineAre79Characters) {
    std::string header;
    // A thread of its own, so naming it leaves the test thread's name as it was.
    std::thread([&] {
        SetCurrentThreadName("Download");
        AppendCallstackHeader(header);
    }).join();
    ASSERT_EQ(header.back(), '\n');
    // 80 characters: 79 of text plus the line feed, reached by padding with '-'.
    EXPECT_EQ(header.size(), 80u) << header;
    EXPECT_EQ(header.rfind(",-- callstack (Thread: ", 0), 0u) << header;
    EXPECT_NE(header.find(" Download) (Main function: 0) --"), std::string::npos) << header;
    EXPECT_EQ(header.substr(header.size() - 2), "-\n");

    std::string footer;
    AppendCallstackFooter(footer);
    // The closing line is a backquote and 78 dashes, 79 characters, with no line feed.
    EXPECT_EQ(footer, "`" + std::string(78, '-'));
}

TEST(CallstackTextTest, ALongThreadNameGetsNoPadding) {
    std::string header;
    const std::string name(90, 'n');
    std::thread([&] {
        SetCurrentThreadName(name.c_str());
        AppendCallstackHeader(header);
    }).join();
    // A 90-character name alone is wider than the line, so no dashes follow the closing " --".
    EXPECT_GT(header.size(), 80u);
    EXPECT_EQ(header.substr(header.size() - 4), " --\n");
}

TEST(CallstackTextTest, FrameLines) {
    struct Case {
        CallstackFrame frame;
        std::string line;
    };
    // Addresses print as 12 upper-case hex digits with leading zeros. The offset is the address
    // minus the symbol start, in decimal: 0x1234 - 0x1200 = 0x34 = 52. A zero line drops the
    // parentheses, an empty file drops ", file", and an empty name drops ": name".
    const Case cases[] = {
        {Frame(0x1234, "", 0, "", 0), "000000001234"},
        {Frame(0xABCDEF012345, "", 0, "", 0), "ABCDEF012345"},
        {Frame(0x1234, "libs/a.cpp", 12, "kv::Run", 0x1200), "000000001234, libs/a.cpp(12): kv::Run + 52"},
        {Frame(0x1234, "libc.so.6", 0, "", 0), "000000001234, libc.so.6"},
        {Frame(0x1234, "libs/a.cpp", 0, "kv::Run", 0), "000000001234, libs/a.cpp: kv::Run"},
        // A start at or above the address gives no offset.
        {Frame(0x1234, "?", 0, "kv::Run", 0x1234), "000000001234, ?: kv::Run"},
        {Frame(0x1234, "", 0, "kv::Run", 0x2000), "000000001234: kv::Run"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Formatted(c.frame), c.line);
}

TEST(CallstackTextTest, WholeTextFramesEachOnALine) {
    std::string text;
    // The second frame has no file or name, so its line is the address alone.
    AppendCallstack(text, {Frame(1, "a.cpp", 3, "f", 0), Frame(2, "", 0, "", 0)});
    const size_t firstLineEnd = text.find('\n');
    // The header is skipped by starting after the first line feed; each frame line starts with "|
    // " and ends with a line feed.
    EXPECT_EQ(text.substr(firstLineEnd + 1), "| 000000000001, a.cpp(3): f\n| 000000000002\n`" + std::string(78, '-'));
}

TEST(CallstackTextTest, SimplifySymbolName) {
    struct Case {
        const char* name;
        const char* simplified;
    };
    // As these cases show, the leading namespace part of a name is removed where it recurs inside
    // the name's template arguments, at any depth; a different prefix such as "ba::" is kept.
    const Case cases[] = {
        {"ns::Foo::Bar<ns::Baz>", "ns::Foo::Bar<Baz>"},
        {"ns::Foo::Transform", "ns::Foo::Transform"},  // "ns" inside a word stays
        // A blank between template arguments ends no return type.
        {"ns::Foo::Bar<ns::Baz, ns::Qux>", "ns::Foo::Bar<Baz, Qux>"},
        {"WinMain", "WinMain"},
        {"x", "x"},
        {"::Foo", "::Foo"},
        {"kv::detail::Foo<kv::detail::Bar>", "kv::detail::Foo<Bar>"},
        {"void ns::Foo::Bar<ns::Baz>", "void ns::Foo::Bar<Baz>"},
        {"kv::run::go", "kv::run::go"},  // no upper case: the last "::" ends the qualifier
        {"a::B<a::C<a::D>>", "a::B<C<D>>"},
        {"a::B<ba::C>", "a::B<ba::C>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SimplifySymbolName(c.name), c.simplified) << c.name;
}

// Names as the resolution makes them: demangled, then shortened. Only the
// top level of a name counts: its template arguments, parameter lists,
// lambdas and "(anonymous namespace)" keep their blanks and "::" to themselves,
// and an operator's "<", ">" or "()" open nothing.
TEST(CallstackTextTest, SimplifySymbolNameReadsBracketsAndOperators) {
    struct Case {
        const char* symbol;
        const char* shown;
    };
    const Case cases[] = {
        {"_ZNSt6vectorISt5dequeIN2kv12TaskFunctionESaIS2_EESaIS4_EE17_M_default_appendEm",
         "std::vector<std::deque<kv::TaskFunction, std::allocator<kv::TaskFunction> >, "
         "std::allocator<std::deque<kv::TaskFunction, std::allocator<kv::TaskFunction> > > >::_M_default_append"},
        {"_ZNSt15_Deque_iteratorIN2kv12TaskFunctionERS1_PS1_EdeEv",
         "std::_Deque_iterator<kv::TaskFunction, kv::TaskFunction&, kv::TaskFunction*>::operator*"},
        {"_ZN20wxEventFunctorMethodI14wxEventTypeTagI10wxKeyEventEN2kv14LauncherWindowES1_S4_"
         "EclEP12wxEvtHandlerR7wxEvent",
         "wxEventFunctorMethod<wxEventTypeTag<wxKeyEvent>, kv::LauncherWindow, wxKeyEvent, "
         "kv::LauncherWindow>::operator()"},
        // Anonymous namespaces.
        {"_ZNSt12_Vector_baseIN2kv12_GLOBAL__N_14LineESaIS2_EED2Ev",
         "std::_Vector_base<kv::(anonymous namespace)::Line, std::allocator<kv::(anonymous namespace)::Line> "
         ">::~_Vector_base"},
        {"_ZN2kv12_GLOBAL__N_16Hidden3RunEv", "kv::(anonymous namespace)::Hidden::Run"},
        // Nested templates and function pointers: the leading "kv" goes where it recurs.
        {"_ZN2kv4PairISt6vectorIiSaIiEENS0_IicEEE4SwapEv",
         "kv::Pair<std::vector<int, std::allocator<int> >, Pair<int, char> >::Swap"},
        {"_ZN2kv4PairIPFviEMNS_12TaskFunctionEFivEE4SwapEv", "kv::Pair<void (*)(int), int (TaskFunction::*)()>::Swap"},
        // Operators.
        {"_ZNK2kv12TaskFunctionltERKS0_", "kv::TaskFunction::operator<"},
        {"_ZN2kvltIiEEbRKNS_3BoxIT_EES5_", "bool kv::operator< <int>"},
        {"_ZN2kv6LoggerlsIiEERS0_RKT_", "kv::Logger& kv::Logger::operator<< <int>"},
        {"_ZN2kvlsERSoRKNS_12TaskFunctionE", "kv::operator<<"},
        {"_ZN2kv12TaskFunctionclEv", "kv::TaskFunction::operator()"},
        {"_ZN2kv3PtrINS_3FooEEptEv", "kv::Ptr<Foo>::operator->"},
        {"_ZN2kv3PtrINS_3FooEErsEi", "kv::Ptr<Foo>::operator>>"},
        {"_ZNK2kv6LoggercvbEv", "kv::Logger::operator bool"},
        // Lambdas.
        {"_ZN2kv4CallIZNS_8TaskPool6RunAllEvEUlvE_EEvT_", "void kv::Call<TaskPool::RunAll()::{lambda()#1}>"},
        {"_ZZN2kv8TaskPool6RunAllEvENKUlvE_clEv", "kv::TaskPool::RunAll()::{lambda()#1}::operator()"},
        // Return types, with blanks of their own.
        {"_ZN2kv4MakeIPKcEET_v", "char const* kv::Make<char const*>"},
        {"_ZN2kv4MakeINS_12TaskFunctionEEET_v", "kv::TaskFunction kv::Make<TaskFunction>"},
        {"_ZN9__gnu_cxxmiIPN2kv12TaskFunctionESt6vectorIS2_SaIS2_EEEENS_17__normal_iteratorIT_T0_E15difference_"
         "typeERKSA_"
         "SD_",
         "__gnu_cxx::__normal_iterator<kv::TaskFunction*, std::vector<kv::TaskFunction, "
         "std::allocator<kv::TaskFunction> > "
         ">::difference_type __gnu_cxx::operator-<kv::TaskFunction*, std::vector<kv::TaskFunction, "
         "std::allocator<kv::TaskFunction> > >"},
    };
    // Demangling runs first, so each case checks both steps together, in that order.
    for (const Case& c : cases)
        EXPECT_EQ(SimplifySymbolName(ReadableSymbolName(c.symbol)), c.shown) << c.symbol;
}

TEST(CallstackTextTest, SimplifySymbolNameLeavesNamesItCannotParse) {
    struct Case {
        std::string name;
        std::string simplified;
    };
    // 5 + 300 + 5 + 300 + 3 = 613 characters, longer than the 511 that are kept.
    const std::string deep = "kv::A" + std::string(300, '<') + "kv::B" + std::string(300, '>') + "::c";
    // The first case does parse: the two-word return type is kept and the template argument is
    // shortened.
    const Case cases[] = {
        {"unsigned long kv::Make<kv::Foo>", "unsigned long kv::Make<Foo>"},
        // Cut at the capacity inside its brackets: where the name ends is unknown.
        {"std::_Rb_tree<std::pair<kv::A, std::vector<kv::B", "std::_Rb_tree<std::pair<kv::A, std::vector<kv::B"},
        {"a::B>::c<a::D>", "a::B>::c<a::D>"},
        {"a::B<a::C)>", "a::B<a::C)>"},
        // Deeper than the capacity once cut: brackets left open.
        {deep, deep.substr(0, 511)},
        {"kv::Foo::operator", "kv::Foo::operator"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SimplifySymbolName(c.name), c.simplified) << c.name;
}

TEST(CallstackTextTest, ReadableSymbolNames) {
    struct Case {
        const char* symbol;
        const char* name;
    };
    // Demangled names lose their parameter lists and const, and a ".cold" suffix is dropped; a
    // plain name, or one that cannot be demangled, comes back unchanged.
    const Case cases[] = {
        {"_ZN2kv3RunEv", "kv::Run"},
        {"_ZN2kv6Logger8InstanceEv", "kv::Logger::Instance"},
        {"_ZNK2kv3Foo3BarEi", "kv::Foo::Bar"},
        {"_ZN2kv3FooIFviEEEvT_", "void kv::Foo<void (int)>"},
        {"main", "main"},
        {"_ZN2kv3RunEv.cold", "kv::Run"},
        {"not_a_(name", "not_a_(name"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadableSymbolName(c.symbol), c.name) << c.symbol;
}

TEST(CallstackTextTest, ShortenSourcePath) {
    struct Case {
        std::string path;
        std::string shortened;
    };
    // A path under the root loses the root and its separator, and backslashes become '/'. Library
    // paths are cut to a tail in angle brackets, starting at the segment each case shows. Other
    // absolute paths and the empty path stay as they are.
    const Case cases[] = {
        {Root() + "/libs/errors/ErrorReport.cpp", "libs/errors/ErrorReport.cpp"},
        {Root() + "\\libs\\errors\\ErrorReport.cpp", "libs/errors/ErrorReport.cpp"},
        {"/usr/include/c++/12/bits/std_function.h", "/usr/include/c++/12/bits/std_function.h"},
        {"C:\\Program Files\\VC\\Tools\\MSVC\\include\\vector", "<VC/Tools/MSVC/include/vector>"},
        {"c:/x/vc/include/xmemory", "<vc/include/xmemory>"},
        {"d:/work/devplatform/3rdpartylibs/cpp/eastl/include/eastl/vector.h", "<eastl/vector.h>"},
        {"d:/work/devplatform/3rdpartylibs/cpp/zlib/inflate.c", "<devplatform/3rdpartylibs/cpp/zlib/inflate.c>"},
        {"d:/a/vctools/crt/vcstartup/src/exe_common.inl", "<vctools/crt/vcstartup/src/exe_common.inl>"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Shortened(c.path), c.shortened) << c.path;
}

TEST(CallstackTextTest, ShortenSourcePathIgnoresTheRootsCase) {
    // std::toupper takes values as unsigned char, hence the casts.
    std::string upper = Root();
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(Shortened(upper + "/libs/a.cpp"), "libs/a.cpp");
}

TEST(CallstackTextTest, FormatSourcePrefix) {
    char out[64];
    // A null file writes an empty prefix and returns 0.
    EXPECT_EQ(FormatSourcePrefix(out, sizeof out, nullptr, 3), 0u);
    EXPECT_STREQ(out, "");
    FormatSourcePrefix(out, sizeof out, "libs\\heap\\NewCustom", 105);
    EXPECT_STREQ(out, "libs/heap/NewCustom(105) ");
    FormatSourcePrefix(out, sizeof out, (Root() + "/libs/a.cpp").c_str(), 7);
    EXPECT_STREQ(out, "libs/a.cpp(7) ");
    char small[8];
    // With 8 bytes the prefix is cut to 7 characters plus a terminator, and 7 is returned.
    EXPECT_EQ(FormatSourcePrefix(small, sizeof small, "libs/a.cpp", 7), 7u);
    EXPECT_STREQ(small, "libs/a.");
}

TEST(CallstackTextTest, TrimCallstackAtMain) {
    struct Case {
        std::vector<const char*> names;
        size_t kept;
    };
    // The first frame named exactly "main", "WinMain", "_main" or "DllMain", and every frame after
    // it, is removed. Names are matched whole and by case, so "Main", "mainly" and "main_" are
    // kept.
    const Case cases[] = {
        {{"a", "b", "main", "__libc_start_main"}, 2},
        {{"a", "Main", "c"}, 3},
        {{"WinMain", "x"}, 0},
        {{"a", "_main"}, 1},
        {{"a", "DllMain", "main"}, 1},
        {{"mainly", "main_"}, 2},
        {{}, 0},
    };
    for (const Case& c : cases) {
        std::vector<CallstackFrame> frames;
        for (const char* name : c.names)
            frames.push_back(Frame(1, "", 0, name, 0));
        TrimCallstackAtMain(frames);
        EXPECT_EQ(frames.size(), c.kept);
    }
}

TEST(CallstackTextTest, ListenersGetTheTrimmedFrames) {
    size_t seen = 99;
    // The listener gets the frames after trimming: of f and main only f is left, so seen goes from
    // 99 to 1.
    CallstackListeners().push_back([&](const std::vector<CallstackFrame>& frames) { seen = frames.size(); });
    std::vector<CallstackFrame> frames{Frame(1, "", 0, "f", 0), Frame(2, "", 0, "main", 0)};
    TrimCallstackAtMain(frames);
    // Cleared before the checks, because the listener holds seen by reference and must not run
    // after this test returns.
    CallstackListeners().clear();
    EXPECT_EQ(seen, 1u);
}

}  // namespace kv
