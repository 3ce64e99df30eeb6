/*
 * Plays a client for the launcher over a pipe connection, scripted by word pairs on its command
 * line: after argv[0], each odd word is a key and the next word is its value, and "scenario"
 * chooses the main course. Run writes an optional record file and calls Act. Act connects, sends
 * the handshake, reads the reply's two folder texts, reports progress, and sends the frames that
 * its scenario and flags ask for, then either exits or enters Serve. The OnMessage and
 * OnDisconnected callbacks feed an inbox and a disconnected flag under one mutex and condition
 * variable, which WaitForAny and Serve consume. A frame carries a big-endian 16-bit id and a
 * second 16-bit field set to 1, or only a one-byte id when oldframing is 1.
 */
#include "tools/standin-client/StandinClient.h"

#include "libs/text/HexText.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <sys/resource.h>
#include <unistd.h>

namespace kv {

namespace {

using Bytes = std::vector<uint8_t>;

// Big-endian: 0x0102 becomes 01 02, and any bits above 16 are lost.
void PutU16(Bytes& b, unsigned value) {
    b.push_back(static_cast<uint8_t>(value >> 8));
    b.push_back(static_cast<uint8_t>(value));
}

void PutU64(Bytes& b, uint64_t value) {
    for (int shift = 56; shift >= 0; shift -= 8)
        b.push_back(static_cast<uint8_t>(value >> shift));
}

void PutText(Bytes& b, const std::string& text) {
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
}

// The NUL-terminated text at offset, moving offset past it.
std::string TextAt(const Bytes& body, size_t& offset) {
    std::string text;
    while (offset < body.size() && body[offset] != 0)
        text += static_cast<char>(body[offset++]);
    // Steps over the NUL when one was found; without one, offset stays at the end and later calls
    // return empty text.
    if (offset < body.size())
        ++offset;
    return text;
}

uint64_t FolderBytes(const std::string& folder) {
    std::error_code error;
    uint64_t total = 0;
    // Stops quietly at the first error, so a missing or unreadable folder counts as 0 bytes.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file(error))
            total += it->file_size(error);
    return total;
}

void SleepMs(long long ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

StandinClient::StandinClient(const std::vector<std::string>& arguments)
    : PipeConnection(NameFromArguments(arguments), false), arguments(arguments) {
    // Pairs start at index 1; a last word without a value is ignored, and a repeated key keeps its
    // last value.
    for (size_t i = 1; i + 1 < arguments.size(); i += 2)
        parameters[arguments[i]] = arguments[i + 1];
    scenario = Parameter("scenario", "normal");
}

StandinClient::~StandinClient() {
    Shutdown();
}

// Looks only at key positions, so in "note launcher launcher 77" the first "launcher" is a value
// and the name ends in 77.
std::string StandinClient::NameFromArguments(const std::vector<std::string>& arguments) {
    for (size_t i = 1; i + 1 < arguments.size(); i += 2)
        if (arguments[i] == "launcher")
            return "KV2LauncherConnection_" + arguments[i + 1];
    return {};
}

std::string StandinClient::Parameter(const std::string& key, const std::string& fallback) const {
    const auto found = parameters.find(key);
    // A key given with an empty value returns the empty text, not the fallback.
    return found == parameters.end() ? fallback : found->second;
}

long long StandinClient::Number(const std::string& key, long long fallback) const {
    const std::string value = Parameter(key);
    // Empty or missing gives the fallback; any other text goes through strtoll, so "linger 0"
    // gives 0 and a non-number also gives 0.
    return value.empty() ? fallback : std::strtoll(value.c_str(), nullptr, 10);
}

void StandinClient::RecordLine(const std::string& line) {
    const std::string file = Parameter("record");
    if (file.empty())
        return;
    // Locked because OnMessage records too; each call writes every line so far into a temporary
    // file and renames it over the record, so a reader finds either the previous list or the new
    // one whole.
    std::lock_guard lock(mutex);
    recorded.push_back(line);
    const std::string temporary = file + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        for (const std::string& l : recorded)
            out << l << '\n';
    }
    std::rename(temporary.c_str(), file.c_str());
}

void StandinClient::OnDisconnected() {
    {
        std::lock_guard lock(mutex);
        // Waiters check this flag, so a lost launcher ends WaitForAny and Serve instead of leaving
        // them to run out their limits.
        disconnected = true;
    }
    changed.notify_all();
}

void StandinClient::OnMessage(ByteBuffer& buffer) {
    const std::span<const uint8_t> message(buffer.Data(), buffer.Size());
    Received received;
    const bool old = Parameter("oldframing") == "1";
    const size_t header = old ? 1 : 4;
    // Frames shorter than the header are dropped without being recorded.
    if (message.size() < header)
        return;
    // With the 4-byte header, the second 16-bit field is skipped and not kept.
    received.id = old ? message[0] : static_cast<uint16_t>(message[0] << 8 | message[1]);
    received.body.assign(message.begin() + static_cast<ptrdiff_t>(header), message.end());
    RecordLine("recv " + std::to_string(received.id) + " " + HexText(message.data(), message.size()));
    {
        std::lock_guard lock(mutex);
        inbox.push_back(received);
    }
    // Notified after the lock is released.
    changed.notify_all();
}

bool StandinClient::Send(uint16_t id, const Bytes& body) {
    Bytes message;
    if (Parameter("oldframing") == "1")
        message.push_back(static_cast<uint8_t>(id));
    else {
        PutU16(message, id);
        PutU16(message, 1);
    }
    message.insert(message.end(), body.begin(), body.end());
    // Returns what Write returns; no caller here uses it.
    return WritingChannel().Write(message);
}

void StandinClient::SendHandshake() {
    if (Parameter("oldframing") == "1") {
        WritingChannel().Write(Bytes{0});
        return;
    }
    Bytes message;
    PutU16(message, 0);
    // Defaults give 00 00 00 04 00 04, "header 3 version 2" gives 00 00 00 03 00 02, and
    // badversion makes the default version 5.
    PutU16(message, static_cast<unsigned>(Number("header", 4)));
    if (Parameter("noversion") != "1")
        PutU16(message, static_cast<unsigned>(Number("version", scenario == "badversion" ? 5 : 4)));
    WritingChannel().Write(message);
}

void StandinClient::SendProgress(float percent) {
    uint32_t bits;
    // The float's bits are copied into an integer and sent big-endian: 100.0f is 0x42C80000, sent
    // as 42 C8 00 00.
    std::memcpy(&bits, &percent, 4);
    Send(13, {static_cast<uint8_t>(bits >> 24), static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 8),
              static_cast<uint8_t>(bits)});
}

bool StandinClient::WaitFor(uint16_t id, int limitMs, Received* found) {
    return WaitForAny({id}, limitMs, found);
}

bool StandinClient::WaitForAny(std::initializer_list<uint16_t> ids, int limitMs, Received* found) {
    std::unique_lock lock(mutex);
    // One deadline covers the whole wait, so wakeups for other ids do not lengthen it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        // Takes the oldest queued frame with a wanted id and removes only that frame; the others
        // stay for later waits or for Serve.
        for (auto it = inbox.begin(); it != inbox.end(); ++it) {
            if (std::find(ids.begin(), ids.end(), it->id) == ids.end())
                continue;
            if (found)
                *found = *it;
            inbox.erase(it);
            return true;
        }
        // Checked after the scan, so a matching frame that arrived before the disconnect is still
        // returned.
        if (disconnected)
            return false;
        if (changed.wait_until(lock, end) == std::cv_status::timeout)
            return false;
    }
}

int StandinClient::Run() {
    if (NameFromArguments(arguments).empty())
        return 2;
    std::string line = "args";
    for (size_t i = 1; i < arguments.size(); ++i)
        line += " [" + arguments[i] + "]";
    // Recorded before connecting, so a run that then fails with 3 still leaves its arguments in
    // the record.
    RecordLine(line);
    const int exitCode = Act();
    // Only runs that got both channels record their exit code.
    if (connected)
        RecordLine("exit " + std::to_string(exitCode));
    return exitCode;
}

int StandinClient::Act() {
    SleepMs(Number("connectdelay", 0));
    // Sleeps for connectdelay milliseconds first, then waits for the connectwhen file if one is
    // named.
    WaitForConnectFile();
    ReadingChannel().Start();
    WritingChannel().Start();
    // Gives 3 when either channel holds no handle, as happens when no launcher side is open.
    if (!WritingChannel().HoldsHandle() || !ReadingChannel().HoldsHandle())
        return 3;
    connected = true;
    RecordLine("pid " + std::to_string(getpid()));
    // The crash scenario aborts right after connecting, before any handshake.
    if (scenario == "crash") {
        const rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);  // a crash on purpose leaves no core file
        std::abort();
    }

    const int exitCode = static_cast<int>(Number("exitcode", 0));
    SendHandshake();
    if (scenario == "badversion") {
        // Waits up to linger (default 2000 ms) for a reply and ignores what comes, then exits with
        // exitcode.
        WaitFor(1, static_cast<int>(Number("linger", 2000)));
        return exitCode;
    }
    Received reply;
    // Gives 4 if no frame with id 1 arrives within five seconds, or if the launcher disconnects
    // first.
    if (!WaitFor(1, 5000, &reply))
        return 4;
    // The folder texts start at body offset 8, and the bytes before them are not read; both texts
    // end in NUL, with the cache folder first.
    size_t offset = 8;
    cacheFolder = TextAt(reply.body, offset);
    userFolder = TextAt(reply.body, offset);
    Received title;
    // Either id ends this wait of up to 2 s; an 11 goes straight to close handling, while a 28 or
    // a timeout carries on.
    if (WaitForAny({28, 11}, 2000, &title) && title.id == 11)
        return OnCloseRequest();
    if (Parameter("positionfirst") == "1")
        SendPosition();

    const float progress = static_cast<float>(Number("progress", scenario == "early" ? 10 : 100));
    // Malformed frames go out ahead of the progress reports.
    if (scenario == "malformed")
        SendMalformed();
    if (scenario == "problems")
        Send(24, {0});
    // "pace <ms>" reports in tenths with that pause between them, for people
    // watching (the demo); without it the two reports go out at once.
    const long long pace = Number("pace", 0);
    if (pace > 0) {
        for (int tenth = 1; tenth <= 10; ++tenth) {
            SendProgress(progress * static_cast<float>(tenth) / 10);
            SleepMs(pace);
        }
    } else {
        // With progress 100 this sends 50 and then 100; with a pace, it sends 10, 20 and so on up
        // to 100.
        SendProgress(progress / 2);
        SendProgress(progress);
    }
    // early leaves after its progress reports without sending 3.
    if (scenario == "early")
        return exitCode;
    if (scenario == "sizes")
        return Serve();  // no window of its own: the loading window and its Settings button stay
    Send(3);
    // Waits up to 2 s for 31 without checking the result, so the scenario goes on either way.
    WaitFor(31, 2000);
    if (scenario == "confirm")
        Send(4);
    if (scenario == "position")
        SendPosition();
    if (scenario == "options")
        Send(27);
    if (scenario == "links") {
        Send(29);
        Send(30);
    }
    if (scenario == "movefiles")
        SendMoveBatch();
    if (scenario == "moveflood")
        SendMoveFlood();
    if (Parameter("askoptions") == "1")
        Send(27);
    if (!Parameter("moveerror").empty())
        SendMoveError(Parameter("moveerror"));
    if (Parameter("moveopen") == "1")
        SendOpenMoveBatch();
    if (scenario == "quit" || Parameter("askquit") == "1")
        Send(32);
    // confirmfor sends 5 after sleeping that many milliseconds.
    if (scenario == "confirm" && Number("confirmfor", 0) > 0) {
        SleepMs(Number("confirmfor", 0));
        Send(5);
    }
    // These scenarios end after their sends unless wait is 1; every other scenario name goes on to
    // Serve.
    const bool endsAlone = scenario == "normal" || scenario == "problems" || scenario == "malformed" ||
                           scenario == "position" || scenario == "options" || scenario == "links" ||
                           scenario == "movefiles" || scenario == "moveflood";
    if (endsAlone && Parameter("wait") != "1")
        return exitCode;
    return Serve();
}

int StandinClient::Serve() {
    const int exitCode = static_cast<int>(Number("exitcode", 0));
    std::unique_lock lock(mutex);
    for (;;) {
        // Wakes at least every 100 ms to check the endwhen file, even when no frames come.
        if (!changed.wait_for(lock, std::chrono::milliseconds(100), [&] { return !inbox.empty() || disconnected; })) {
            if (EndFileExists())
                return exitCode;
            continue;
        }
        // Being woken with nothing queued means the launcher disconnected.
        if (inbox.empty()) {
            if (scenario != "ignoreclose")
                return exitCode;
            // Unlocked so the callbacks can still take the mutex while this thread sleeps for
            // good.
            lock.unlock();
            for (;;)
                pause();  // a hung client: only the launcher's kill ends it
        }
        const Received message = inbox.front();
        inbox.pop_front();
        // Handlers run unlocked, since RecordLine and the callbacks take this same mutex.
        lock.unlock();
        if (message.id == 11 && scenario != "ignoreclose")
            return OnCloseRequest();
        if (message.id == 31 && scenario == "sizes")
            return exitCode;  // the launcher's dialog has closed
        if (message.id == 20)
            SendFolderSizes();
        // Ids other than 11, 31, 20 and 14 are dropped.
        if (message.id == 14)
            MoveFolders(message);
        lock.lock();
    }
}

int StandinClient::OnCloseRequest() {
    const int exitCode = static_cast<int>(Number("exitcode", 0));
    // The default here is 4000 ms, unlike the 2000 ms badversion waits.
    const long long linger = Number("linger", 4000);
    if (Parameter("positiononclose") == "1")
        SendPosition();
    if (scenario == "stopkill") {
        Send(12);
        SleepMs(linger);
    } else if (scenario == "restartkill") {
        // Sends one 22 frame per started second of linger: 4000 sends four, and 2500 sends three.
        for (long long waited = 0; waited < linger; waited += 1000) {
            Send(22, {0});
            SleepMs(1000);
        }
    }
    return exitCode;
}

void StandinClient::SendFolderSizes() {
    Bytes body;
    // Two big-endian 64-bit sizes, for the cache folder and then the user folder.
    PutU64(body, FolderBytes(cacheFolder));
    PutU64(body, FolderBytes(userFolder));
    Send(21, body);
}

void StandinClient::MoveFolders(const Received& message) {
    size_t offset = 0;
    const std::string newCache = TextAt(message.body, offset);
    const std::string newUser = TextAt(message.body, offset);
    // 16 opens the report, each folder that exists and changes gets a 17 and an 18, and 19 closes
    // it.
    Send(16);
    const std::pair<std::string, std::string> moves[] = {{cacheFolder, newCache}, {userFolder, newUser}};
    for (const auto& [source, target] : moves) {
        // An unchanged or absent folder is skipped without any frame.
        if (source == target || access(source.c_str(), F_OK) != 0)
            continue;
        SendMoveQueued(source, target);
        // errno is read right after rename fails, before any other call can change it.
        SendMoveResult(std::rename(source.c_str(), target.c_str()) == 0 ? 0 : errno, source, target);
    }
    Send(19);
    // The new paths are kept even when a move failed, so later size reports use them.
    cacheFolder = newCache;
    userFolder = newUser;
}

void StandinClient::SendPosition() {
    // "x,y" of the window's centre; the record is a text the next handshake returns.
    const std::string at = Parameter("position", "640,480");
    const size_t comma = at.find(',');
    const long x = std::strtol(at.c_str(), nullptr, 10);
    // Without a comma, y is 0; "640,480" sends x 0x0280 and y 0x01E0.
    const long y = comma == std::string::npos ? 0 : std::strtol(at.c_str() + comma + 1, nullptr, 10);
    const std::string record = "standin-window " + at;
    Bytes body;
    // Only the low 16 bits go out, so -1 is sent as FF FF.
    PutU16(body, static_cast<unsigned>(x) & 0xFFFF);
    PutU16(body, static_cast<unsigned>(y) & 0xFFFF);
    // The record text follows its 16-bit length with no NUL: 22 bytes for the default
    // "standin-window 640,480".
    PutU16(body, static_cast<unsigned>(record.size()));
    body.insert(body.end(), record.begin(), record.end());
    Send(26, body);
}

void StandinClient::SendMoveQueued(const std::string& source, const std::string& target) {
    Bytes queued;
    PutText(queued, source);
    PutText(queued, target);
    Send(17, queued);
}

void StandinClient::SendMoveResult(int error, const std::string& source, const std::string& target) {
    Bytes result;
    // The error number fills the first field; in the whole frame, its low byte is byte 5.
    PutU16(result, static_cast<unsigned>(error));
    PutU16(result, 0);
    PutText(result, source);
    PutText(result, target);
    Send(18, result);
}

void StandinClient::SendMoveBatch() {
    // moves/a.dat goes to moved/a.dat; each failing move finds its target there
    // already, holding newer data, and is refused as a real client would; each
    // skipped move is reported as refused access without being tried.
    const std::string from = cacheFolder + "/moves";
    const std::string to = from + "/moved";
    std::filesystem::create_directories(to);
    struct Move {
        std::string source, target;
        bool skipped;
    };
    std::vector<Move> moves;
    // Each count is held to the range 0 to 12, so file names run from a.dat to at most y.dat.
    const long long failing = std::clamp(Number("movefail", 1), 0LL, 12LL);
    const long long skipping = std::clamp(Number("moveskip", 0), 0LL, 12LL);
    // For example, movefail 2 and moveskip 1: a.dat is moved, b.dat and c.dat find their targets,
    // and d.dat is reported as EACCES without being tried.
    for (long long i = 0; i <= failing + skipping; ++i) {
        const std::string name = std::string(1, static_cast<char>('a' + i)) + ".dat";
        // Each run rewrites the sources with "old " followed by the name.
        std::ofstream(from + "/" + name) << "old " << name;
        if (i > 0 && i <= failing)
            std::ofstream(to + "/" + name) << "newer " << name;
        moves.push_back({from + "/" + name, to + "/" + name, i > failing});
    }
    const bool endFirst = Parameter("endfirst") == "1";
    Send(16);
    for (const Move& move : moves)
        SendMoveQueued(move.source, move.target);
    // With endfirst, the end frame goes out before the results.
    if (endFirst)
        Send(19);
    for (const Move& move : moves) {
        int error = 0;
        // Skipped moves are checked first, then existing targets, so failing moves never reach
        // rename and their targets keep the newer data.
        if (move.skipped)
            error = EACCES;
        else if (std::filesystem::exists(move.target))
            error = EEXIST;
        else if (std::rename(move.source.c_str(), move.target.c_str()) != 0)
            error = errno;
        SendMoveResult(error, move.source, move.target);
    }
    if (!endFirst)
        Send(19);
}

void StandinClient::WaitForConnectFile() const {
    // Polls every 20 ms until the file exists, for at most 300000 ms of sleeps (five minutes);
    // without connectwhen it returns at once.
    const std::string file = Parameter("connectwhen");
    // A cap, so a test that never makes the file does not leave a client behind.
    for (int waited = 0; !file.empty() && access(file.c_str(), F_OK) != 0 && waited < 300000; waited += 20)
        SleepMs(20);
}

bool StandinClient::EndFileExists() const {
    const std::string file = Parameter("endwhen");
    // Serve polls this between its waits.
    return !file.empty() && access(file.c_str(), F_OK) == 0;
}

void StandinClient::SendMoveFlood() {
    // The default is 2000 moves, and the most is a million.
    const long long count = std::clamp(Number("floodcount", 2000), 0LL, 1000000LL);
    // The floor of 8 keeps bytes above the longest name, "/999999" at 7 characters, so the
    // subtraction below cannot wrap.
    const size_t bytes = static_cast<size_t>(std::clamp(Number("pathbytes", 3000), 8LL, 30000LL));
    Send(16);
    for (long long i = 0; i < count; ++i) {
        std::string name = "/";  // appended: GCC 12 at -O3 warns falsely on "/" + a temporary
        name += std::to_string(i);
        // Each path is the cache folder, a slash, and exactly bytes more characters; with the
        // default 3000 and i 5, that is 2998 "s" characters followed by "/5".
        const std::string source = cacheFolder + "/" + std::string(bytes - name.size(), 's') + name;
        const std::string target = cacheFolder + "/" + std::string(bytes - name.size(), 't') + name;
        SendMoveQueued(source, target);
        // Nothing is moved: each item is reported as refused and followed by an error text.
        SendMoveResult(EACCES, source, target);
        SendMoveError("flood " + std::to_string(i));
    }
    Send(19);
}

void StandinClient::SendMoveError(const std::string& text) {
    Bytes error{0};
    // A zero byte, then the NUL-ended text.
    PutText(error, text);
    Send(15, error);
}

void StandinClient::SendOpenMoveBatch() {
    // Opens a batch and queues one move, but sends no result and no end frame, so the batch stays
    // open.
    Send(16);
    SendMoveQueued(cacheFolder + "/moves/held.dat", cacheFolder + "/moves/moved/held.dat");
}

// Writes straight to the channel, since Send would add a well-formed header.
void StandinClient::SendMalformed() {
    WritingChannel().Write(Bytes{});                      // an empty frame
    WritingChannel().Write(Bytes{0x01});                  // shorter than a header
    WritingChannel().Write(Bytes{0, 13, 0, 1, 0x41});     // a float cut short
    WritingChannel().Write(Bytes{0, 17, 0, 1, 'a'});      // a text without its end
    WritingChannel().Write(Bytes{0, 26, 0, 1, 0, 1});     // a position cut short
    WritingChannel().Write(Bytes{0, 99, 0, 1, 1, 2, 3});  // an id nobody knows
}

}  // namespace kv
