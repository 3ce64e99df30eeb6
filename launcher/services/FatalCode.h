#pragma once
#include <cstdint>

namespace kv {

// The fatal errors of the launcher. The value is the process exit code the
// launcher ends with once the error has been shown.
enum class FatalCode : uint32_t {
    LauncherFolder = 1,          // the "launcher" folder cannot be created
    MissingConfigUri = 2,        // the configuration URI is empty
    InvalidConfigUri = 3,        // sub-code: ConfigUriProblem
    InvalidConfigDocument = 4,   // sub-code: ConfigDocumentProblem
    UnreadableClientFile = 5,    // a client file on disk cannot be read for its check
    ConfigContentType = 6,       // the last attempt answered with another content type
    ConfigFetch = 7,             // the last attempt to fetch the configuration failed
    Expansion = 8,               // a client file cannot be expanded (sub-code: the decoder's result)
    CreateFile = 9,              // a verified client file cannot be created
    OpenFile = 10,               // a verified client file cannot be opened
    CloseFile = 11,              // closing a written client file failed
    ClientFileContentType = 12,  // a client file answered with another content type
    ClientFileDownload = 13,     // a transfer failed, the codebase is refused, or no install folder
    Digest = 14,                 // a client file's signed digest is unusable or differs
    NoGraphicsAdapter = 15,      // no usable graphics adapter
    ShortWrite = 16,             // fewer bytes written than the client file holds
    Preferences = 18,            // "preferences.cfg" exists but cannot be opened
    FolderNotWritable = 19,      // the cache or user folder (or its product folder) is not writable
    NoLauncherWindow = 20,       // the loading window cannot be made (the skin is missing or broken)
    ClientVersion = 21,          // the client speaks a newer protocol than the launcher
};

// Sub-code of a failed transfer (of the configuration or of a client file)
// whose body passed its size limit: above every HTTP status (100-599) and
// every libcurl result (below 100).
enum class TransferProblem : int32_t {
    BodyTooLarge = 1000,
};

// Sub-codes of FatalCode::InvalidConfigDocument.
enum class ConfigDocumentProblem : int32_t {
    MissingBinaryName = 1,
    BadBinaryCount = 2,
    BadBinaryName = 3,
};

// The configuration message keys fatal errors are shown with (a missing
// message shows its key).
inline constexpr const char* kSaveFileMessage = "err_save_file";
inline constexpr const char* kDownloadingMessage = "err_downloading";
inline constexpr const char* kBadVersionMessage = "zel_bad_version";

// Exit codes are kept as int inside; a fatal error ends with its code.
inline constexpr int32_t ToExitCode(FatalCode code) {
    return static_cast<int32_t>(code);
}

}  // namespace kv
