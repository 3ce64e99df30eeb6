/*
 * Runs modal boxes one at a time: Show runs a box directly when none is open or waiting, else
 * appends it, and each later box starts from a posted call, never from inside the open box's loop.
 * Boxes refused or dropped are logged through LogSummary.
 */
#include "launcher/ui/MessageBoxQueue.h"

#include <utility>

namespace kv {

namespace {

constexpr size_t kSummaryBytes = 120;

// The summary's first line, short enough for a log line.
std::string LogSummary(const std::string& summary) {
    // With "Disk full\nDetails" the line is "Disk full"; with no newline find gives npos and
    // substr keeps the whole string.
    std::string line = summary.substr(0, summary.find('\n'));
    if (line.size() > kSummaryBytes)
        line.resize(kSummaryBytes);
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    return line;
}

}  // namespace

MessageBoxQueue::MessageBoxQueue(UiThread& ui, std::function<bool()> ending) : calls(ui), ending(std::move(ending)) {}

void MessageBoxQueue::Show(const std::string& summary, Box box) {
    if (ending()) {
        Drop(summary, "the launcher is ending");
        return;
    }
    // Queueing whenever boxes wait, even with none open, keeps them in the order asked.
    if (open || !waiting.empty()) {
        if (waiting.size() >= kMaxWaiting) {
            Drop(summary, "too many boxes wait");
            return;
        }
        waiting.push_back({summary, std::move(box)});
        PostNext();
        return;
    }
    Run(box);
}

void MessageBoxQueue::Run(const Box& box) {
    open = true;
    box();
    open = false;
    PostNext();
}

void MessageBoxQueue::PostNext() {
    // nextPosted keeps at most one posted call pending.
    if (open || nextPosted || waiting.empty())
        return;
    nextPosted = true;
    calls.Post([this] {
        nextPosted = false;
        ShowNext();
    });
}

void MessageBoxQueue::ShowNext() {
    if (open)
        return;  // the open box posts the next one when it closes
    if (ending()) {
        DropWaiting("the launcher is ending");
        return;
    }
    if (waiting.empty())
        return;
    const Box box = std::move(waiting.front().box);
    waiting.pop_front();
    Run(box);
}

void MessageBoxQueue::DropWaiting(const char* why) {
    while (!waiting.empty()) {
        Drop(waiting.front().summary, why);
        waiting.pop_front();
    }
}

void MessageBoxQueue::Drop(const std::string& summary, const char* why) {
    droppedLog.Write(std::string("message box not shown (") + why + "): " + LogSummary(summary));
}

}  // namespace kv
