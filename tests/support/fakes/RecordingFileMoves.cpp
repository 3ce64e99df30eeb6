/*
 * Turns each file-move report into one log entry; the folders given go only to foldersGiven.
 */
#include "support/fakes/RecordingFileMoves.h"

namespace kv {

void RecordingFileMoves::Begin() {
    log.Record("Moves.Begin");
}

void RecordingFileMoves::Queued(const std::string& source, const std::string& target) {
    log.Record("Moves.Queued " + source + " -> " + target);
}

void RecordingFileMoves::Result(int runtimeError, int windowsError, const std::string& source,
                                const std::string& target) {
    // Both error numbers come first, then the pair, so a clean result reads as "Moves.Result 0 0 a
    // -> b".
    log.Record("Moves.Result " + std::to_string(runtimeError) + " " + std::to_string(windowsError) + " " + source +
               " -> " + target);
}

void RecordingFileMoves::End() {
    log.Record("Moves.End");
}

void RecordingFileMoves::FoldersGiven(const std::string& cacheFolder, const std::string& userFolder) {
    // No lock is taken: foldersGiven is written and read on the UI thread, and the log is not
    // touched.
    foldersGiven.push_back(cacheFolder + " " + userFolder);
}

}  // namespace kv
