/*
 * Counts one batch of the client's file moves and keeps those without a success, within a budget
 * of moves and path bytes, so they can be tried again at exit. Queue takes budget for each kept
 * move, and a successful Result gives it back and erases the move. A failed Result only marks the
 * move, so a failed move keeps its budget until Begin or TakePending hands the moves out and
 * clears the budget.
 */
#include "launcher/client/FileMoveBatch.h"

#include <algorithm>

#include "launcher/client/ClientMessages.h"
#include "launcher/config/ConfigView.h"
#include "libs/files/Path.h"
#include "libs/text/ConfigTextFormat.h"
#include "libs/text/SystemErrorText.h"

namespace kv {

namespace {

constexpr size_t kMaxErrorText = 1023;

}  // namespace

bool MoveBudget::Take(std::string_view source, std::string_view target) {
    const size_t size = source.size() + target.size();
    // Subtracting from the limit instead of adding to bytes cannot overflow, since bytes never
    // passes kMaxPathBytes; with 8 MiB as the limit and 8 MiB minus 10 taken, a move of 11 path
    // bytes is refused.
    if (moves >= kMaxMoves || size > kMaxPathBytes - bytes)
        return false;
    ++moves;
    bytes += size;
    return true;
}

void MoveBudget::Give(const FileMove& move) {
    const size_t size = move.source.size() + move.target.size();
    // Both counts stop at 0 instead of wrapping below it.
    moves -= moves > 0 ? 1 : 0;
    bytes -= size <= bytes ? size : bytes;
}

FileMoveList FileMoveBatch::Begin() {
    FileMoveList failedBefore;
    // Moves that never got a result are dropped here; only the failed ones are handed back.
    for (FileMove& move : pending)
        if (move.failed)
            failedBefore.push_back(std::move(move));
    pending.clear();
    budget.Clear();
    started = true;
    ended = false;
    finished = false;
    done = failed = total = 0;
    return failedBefore;
}

MoveKept FileMoveBatch::Queue(const std::string& source, const std::string& target) {
    ++total;
    if (!WithinPathLimit(source) || !WithinPathLimit(target))
        return MoveKept::PathTooLong;
    if (!budget.Take(source, target))
        return MoveKept::ListFull;
    pending.push_back(FileMove{PoolString(source), PoolString(target), false});
    return MoveKept::Kept;
}

void FileMoveBatch::Result(bool moveFailed, const std::string& source, const std::string& target) {
    if (moveFailed) {
        ++failed;
        // Marks the first matching move not yet marked, so a move announced twice and failing
        // twice marks both copies.
        const auto move = std::find_if(pending.begin(), pending.end(),
                                       [&](const FileMove& m) { return !m.failed && m.SameMove(source, target); });
        if (move != pending.end())
            move->failed = true;
        return;
    }
    ++done;
    const auto move = std::find_if(pending.begin(), pending.end(),
                                   [&](const FileMove& m) { return m.SameMove(source, target); });
    if (move != pending.end()) {
        budget.Give(*move);
        pending.erase(move);
    }
}

bool FileMoveBatch::Finish() {
    // Once set, finished stays set until the next Begin.
    if (ended && done + failed == total)
        finished = true;
    return finished;
}

FileMoveList FileMoveBatch::TakePending() {
    FileMoveList taken;
    taken.swap(pending);
    budget.Clear();
    return taken;
}

std::string_view FileMoveBatch::FileName(std::string_view path) {
    const size_t separator = path.find_last_of("/\\:");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

std::string FileMoveBatch::ErrorText(const ConfigView& config, int runtimeError, int windowsError,
                                     const std::string& source) {
    std::string systemText;
    if (windowsError != 0)
        FormatSystemError(static_cast<uint32_t>(windowsError), systemText);
    else
        FormatErrno(runtimeError, systemText);
    const std::string text = FormatConfigText(config.Message("zel_cannot_move_file"), {std::string(FileName(source))}) +
                             "\n\n" + systemText + "\n\n" + config.Message("zel_retry_move_at_exit");
    return ClientMessages::CutUtf8(text, kMaxErrorText);
}

}  // namespace kv
