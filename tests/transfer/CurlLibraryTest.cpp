// libcurl is no part of the program's start: it is loaded by the first use.
#include <string>

#include <gtest/gtest.h>

#include "transfer/CurlLibrary.h"
#include "support/ProcessMaps.h"

namespace kv {

namespace {

bool LibcurlMapped() {
    return MappedIntoThisProcess("libcurl");
}

TEST(CurlLibrary, LoadedByTheFirstUseOnly) {
    EXPECT_FALSE(LibcurlMapped()) << "linked into the program, so loaded before main";
    const CurlLibrary* curl = CurlLibrary::Get();
    ASSERT_NE(curl, nullptr);
    EXPECT_TRUE(LibcurlMapped());
    EXPECT_EQ(CurlLibrary::Get(), curl) << "once per process";
    CURL* easy = curl->easy_init();
    ASSERT_NE(easy, nullptr);
    EXPECT_EQ(curl->easy_setopt(easy, CURLOPT_URL, "http://127.0.0.1:1/"), CURLE_OK);
    curl->easy_cleanup(easy);
}

}  // namespace

}  // namespace kv
