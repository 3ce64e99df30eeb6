/*
 * Pins down how ConfigStore reads a key=value document. Lines starting msg= become messages, lines
 * starting param= become parameter pairs, and any other line becomes a plain value split at its
 * first equals sign. The tests cover comments, blanks, duplicates, line ends, integer reading,
 * window titles, language lists, text conversion, and whether a concurrent reader only ever sees
 * one whole parsed document.
 */
#include "launcher/config/ConfigStore.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <thread>

namespace kv {

namespace {

// A store with body parsed into it.
struct Doc : ConfigStore {
    // Test helper that parses its body in the constructor, so each test can build a filled store
    // in one expression.
    explicit Doc(const std::string& body) { Parse(body); }
};

// With nothing parsed, GetInt returns its default, GetString returns an empty string, and Message
// echoes the key it was given.
TEST(ConfigStore, EmptyStoreGivesDefaultsAndKeys) {
    ConfigStore store;
    EXPECT_EQ(store.GetInt("binary_count", 7), 7);
    EXPECT_EQ(store.GetString("binary_name"), "");
    EXPECT_EQ(store.Message("err_save_file"), "err_save_file");
    EXPECT_TRUE(store.Params().empty());
}

TEST(ConfigStore, SortsLinesIntoMessagesParamsAndValues) {
    // =5 is stored under the empty key, and k=a=b splits only at its first equals sign. msg= and
    // param= remainders split the same way, so a=b=c gives param a the value b=c. An escaped \n in
    // a message becomes a real newline.
    const Doc store("msg=greeting=Hello\\nWorld\nparam=a=b=c\nx=1\n=5\nk=a=b\n");
    EXPECT_EQ(store.Message("greeting"), "Hello\nWorld");
    const ConfigStore::Pairs params{{"a", "b=c"}};
    EXPECT_EQ(store.Params(), params);
    EXPECT_EQ(store.GetString("x"), "1");
    EXPECT_EQ(store.GetString(""), "5");
    EXPECT_EQ(store.GetString("k"), "a=b");
}

TEST(ConfigStore, CommentsAndLinesThatFitNoRuleStoreNothing) {
    // A msg= or param= line with no second equals sign is dropped rather than stored as a plain
    // value named msg or param. Only a leading # or // comments a line out, so /x=2 is stored.
    const Doc store("#x=1\n//x=1\n\nmsg=\nmsg=abc\nparam=abc\nparam=\nnoequals\n/x=2\n");
    EXPECT_FALSE(store.GetString("x") != "");
    std::string value;
    EXPECT_FALSE(store.FindValue("msg", value));
    EXPECT_FALSE(store.FindValue("param", value));
    EXPECT_FALSE(store.FindMessage("abc", value));
    EXPECT_TRUE(store.Params().empty());
    EXPECT_EQ(store.GetString("/x"), "2");
}

TEST(ConfigStore, OnlyTheVeryFirstCharactersMakeAComment) {
    const Doc store(" #x=1\n\t//y=2\n");
    EXPECT_EQ(store.GetString(" #x"), "1");
    EXPECT_EQ(store.GetString("\t//y"), "2");
}

TEST(ConfigStore, BlanksBelongToKeysAndValues) {
    // Nothing is trimmed: the spaces around each equals sign stay part of the key and the value.
    const Doc store("a = b \nparam= k = v \n");
    EXPECT_EQ(store.GetString("a "), " b ");
    const ConfigStore::Pairs params{{" k ", " v "}};
    EXPECT_EQ(store.Params(), params);
}

TEST(ConfigStore, LaterDuplicatesReplaceEarlierValues) {
    // A repeated key takes the last line's value, while params with different keys accumulate;
    // here p ends as 3 and q stays 2.
    const Doc store("a=1\nmsg=m=one\nparam=p=1\nparam=q=2\na=2\nmsg=m=two\nparam=p=3\n");
    EXPECT_EQ(store.GetString("a"), "2");
    EXPECT_EQ(store.Message("m"), "two");
    const ConfigStore::Pairs params{{"p", "3"}, {"q", "2"}};
    EXPECT_EQ(store.Params(), params);
}

TEST(ConfigStore, LineEndsOfEveryKindReadAlike) {
    // CRLF, LF and a lone CR each end a line. The empty lines that mixed endings produce store
    // nothing, and a last line without an ending is still read.
    const char* bodies[] = {
        "a=1\r\nmsg=b=2\r\nparam=c=3\r\nd=4",
        "a=1\nmsg=b=2\nparam=c=3\nd=4\n",
        "a=1\rmsg=b=2\rparam=c=3\rd=4",
        "a=1\n\r\n\rmsg=b=2\r\r\nparam=c=3\n\nd=4\r\n",
    };
    for (const char* body : bodies) {
        const Doc store(body);
        EXPECT_EQ(store.GetString("a"), "1") << body;
        EXPECT_EQ(store.Message("b"), "2") << body;
        EXPECT_EQ(store.Params(), (ConfigStore::Pairs{{"c", "3"}})) << body;
        EXPECT_EQ(store.GetString("d"), "4") << body;
    }
}

// A second Parse starts over: keys from the earlier body are gone, and a message that is missing
// falls back to its own key.
TEST(ConfigStore, ParseReplacesTheWholeDocument) {
    ConfigStore store;
    store.Parse("a=1\nmsg=m=x\nparam=p=1\n");
    store.Parse("b=2\n");
    EXPECT_EQ(store.GetString("a"), "");
    EXPECT_EQ(store.Message("m"), "m");
    EXPECT_TRUE(store.Params().empty());
    EXPECT_EQ(store.GetString("b"), "2");
}

// Leading whitespace and one sign are accepted, and reading stops at the first non-digit, so 0x10
// reads 0 and 1e3 reads 1. Values beyond the int32 range clamp to INT32_MAX or INT32_MIN.
TEST(ConfigStore, GetIntReadsAsAtolAndClampsOverflow) {
    const std::pair<const char*, int32_t> cases[] = {
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"  \t-42", -42},
        {"+7", 7},
        {"- 3", 0},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"99999999999999999999999", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-99999999999999999999", INT32_MIN},
        {"0x10", 0},
        {"1e3", 1},
    };
    for (const auto& [text, expected] : cases) {
        const Doc store(std::string("n=") + text + "\n");
        EXPECT_EQ(store.GetInt("n", 55), expected) << text;
    }
    // The default 55 is returned only when the key is absent; an empty or non-numeric value reads
    // as 0 instead.
    EXPECT_EQ(Doc("").GetInt("n", 55), 55);
}

TEST(ConfigStore, WindowTitleAddsEveryTagThatIsSet) {
    // Each tag is appended only when its key is set, in the order zel_branch, server_branch,
    // stream.
    EXPECT_EQ(Doc("title=Client\nzel_branch=feat/x\nstream=main\n").WindowTitle(), "Client [ZEL: feat/x] [P4: main]");
    EXPECT_EQ(Doc("title=C\nzel_branch=z\nserver_branch=s\nstream=p\n").WindowTitle(),
              "C [ZEL: z] [Server: s] [P4: p]");
    // Without a title, the result begins with the space that precedes the first tag.
    EXPECT_EQ(Doc("server_branch=s\n").WindowTitle(), " [Server: s]");
    // The title is copied as text, so format sequences in it are not expanded.
    EXPECT_EQ(Doc("title=%s%n\n").WindowTitle(), "%s%n");
}

TEST(ConfigStore, LanguageNamesStopAtTheFirstGap) {
    wxArrayString names;
    // lang0 and lang1 are collected, but lang3 is never reached because lang2 is missing. Without
    // lang0, nothing is collected and the call returns false.
    EXPECT_TRUE(Doc("msg=lang0=English\nmsg=lang1=Deutsch\nmsg=lang3=Polski\n").LanguageNames(names));
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1], wxString("Deutsch"));

    wxArrayString none;
    EXPECT_FALSE(Doc("msg=lang1=Deutsch\n").LanguageNames(none));
    EXPECT_TRUE(none.empty());
}

TEST(ConfigStore, MessageStringsAreUtf16OfTheUtf8Text) {
    // Even a message whose only byte is not valid UTF-8 comes back as a single UTF-16 character.
    const Doc store("msg=e=\x80\n");
    wxString text;
    ASSERT_TRUE(store.FindMessage("e", text));
    EXPECT_EQ(text, wxString(wxUniChar(0x20AC)));
    wxString untouched("keep");
    // A failed lookup leaves the output argument as it was, and MessageString falls back to the
    // key.
    EXPECT_FALSE(store.FindMessage("missing", untouched));
    EXPECT_EQ(untouched, wxString("keep"));
    EXPECT_EQ(store.MessageString("missing"), wxString("missing"));
}

TEST(ConfigStore, ReadsARealWindows1252Document) {
    std::string body;
    ASSERT_TRUE(ReadWholeFile(KV_TEST_DATA_DIR "/launcher/config-cp1252.txt", body));
    const Doc store(body);
    // The expectations are written as UTF-8 bytes, so the file's single-byte text must come out
    // converted.
    EXPECT_EQ(store.Message("greeting"), "Caf\xC3\xA9 \xE2\x82\xAC 5 \xE2\x84\xA2\nNeu");
    EXPECT_EQ(store.Params(), (ConfigStore::Pairs{{"realm", "\xC3\x89t\xC3\xA9"}}));
    EXPECT_EQ(store.GetString("binary_name"), "client.exe");
    EXPECT_EQ(store.GetInt("binary_count", 0), 3);
    wxArrayString names;
    EXPECT_TRUE(store.LanguageNames(names));
    EXPECT_EQ(names[1], wxString::FromUTF8("Fran\xC3\xA7"
                                           "ais"));
}

// The reader must only ever count zero params or three. A count of one or two would mean it saw a
// document part-way through being replaced.
TEST(ConfigStore, ReadersSeeAWholeDocumentWhileItIsReplaced) {
    ConfigStore store;
    std::atomic<bool> done{false};
    std::atomic<int> halfFilled{0};
    std::thread reader([&] {
        while (!done) {
            const size_t count = store.Params().size();
            if (count != 0 && count != 3)
                ++halfFilled;
        }
    });
    // Odd iterations load the three params, and even ones load a body with none, so 2000 parses
    // give the race many chances.
    for (int i = 0; i < 2000; ++i)
        store.Parse(i % 2 ? "param=a=1\nparam=b=2\nparam=c=3\n" : "x=1\n");
    done = true;
    reader.join();
    EXPECT_EQ(halfFilled.load(), 0);
}

}  // namespace

}  // namespace kv
