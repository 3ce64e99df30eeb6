/*
 * Checks how errno values become an ErrorPair. SystemFromErrno either moves an errno into the
 * systemError half, which then has a real text, or leaves it in the code half when there is no
 * mapping. FromErrno keeps the errno in code.
 */
#include "libs/files/ErrorPair.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "libs/text/SystemErrorText.h"

namespace kv {

namespace {

TEST(ErrorPairTest, SystemFailuresCarryAWindowsCodeWithATextOrKeepTheirErrno) {
    for (int error : {ENOENT, ENOTDIR, EACCES, EPERM, EISDIR, EMFILE, ENOMEM, EXDEV, EROFS, ETXTBSY, EINVAL, ENOSPC,
                      ENOTEMPTY, EEXIST, ENAMETOOLONG, ELOOP, EDQUOT, EIO, EBUSY}) {
        ErrorPair pair = ErrorPair::SystemFromErrno(error);
        EXPECT_TRUE(pair.IsError()) << strerror(error);
        // No mapping for this errno: the value stays in the code half unchanged.
        if (pair.systemError == 0) {
            EXPECT_EQ(pair.code, error);
            continue;
        }
        EXPECT_EQ(pair.code, 0);
        std::string text;
        FormatSystemError(static_cast<uint32_t>(pair.systemError), text);
        std::string bare = "Error (" + std::to_string(pair.systemError) + ")";
        // FormatSystemError must give more than the bare "Error (n)" form, so every mapped value
        // has its own text.
        EXPECT_GT(text.size(), bare.size()) << strerror(error) << " gives " << pair.systemError;
    }
    // The file-system tests expect this same value whenever a target already exists.
    EXPECT_EQ(ErrorPair::SystemFromErrno(EEXIST).systemError, 183);
    EXPECT_EQ(ErrorPair::FromErrno(EEXIST).code, EEXIST);
}

}  // namespace

}  // namespace kv
