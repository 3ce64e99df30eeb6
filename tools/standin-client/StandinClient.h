#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "libs/pipes/PipeConnection.h"

namespace kv {

// A stand-in for the game client: it speaks the launcher's pipe protocol in
// client mode and acts out the scenario its parameters name.
//
// Parameters come in pairs, as the launcher passes them: "launcher <hex pid>"
// (required), "scenario <name>", "exitcode <n>", "progress <percent>",
// "version <n>", "header <n>", "record <file>" (the arguments, one per line,
// then every message received), "linger <ms>", "oldframing 1", "pace <ms>"
// (progress in tenths, that long apart), "askquit 1" (asks to quit with 32
// once its window is up, whatever the scenario), "askoptions 1" (asks for the
// options dialog with 27 once its window is up), "connectdelay <ms>" (opens
// the pipes that much later, as a client slow to start would), "connectwhen
// <file>" (opens them once that file exists), "positiononclose 1" (reports its
// window record with 26 when told to close, before it ends), "positionfirst 1"
// (reports it with 26 as soon as its handshake is answered), "moveerror
// <text>" (reports one move error 15 with the text once its window is up),
// "moveopen 1" (once its window is up, begins a batch of moves and announces
// one, whose result never comes).
// Once connected, the record also holds "pid <n>" after the arguments, and
// "exit <n>" when the client ends of its own accord. Told to close in place of the title, the
// client closes at once.
//
// Scenarios: normal (progress, window up, then the exit code; closes on 11),
// early (exit below 25 %), problems (reports a problem), badversion (version 5),
// ignoreclose (never ends on 11), stopkill (answers 11 with 12 and ends after
// linger), restartkill (sends 22 every second until linger passes), sizes
// (never reports its window, so the loading window stays; answers 20 with 21
// and ends when a launcher dialog closes, 31), moves (moves its folders on 14 and reports 16-19),
// malformed (empty, short and unknown frames), quit (asks to quit with 32),
// crash (aborts), confirm (opens the confirm-quit period with 4 once its
// window is up; "confirmfor <ms>" closes it with 5 that much later; closes
// on 11), position (reports its window record with 26: "position <x>,<y>"),
// options (asks for the options with 27), links (asks for the terms and the
// privacy links with 29 and 30), movefiles (moves files of its own in its
// cache folder's "moves" folder and reports them with 16-19: one move
// succeeds, "movefail <n>" (default 1) fail because their target exists,
// "moveskip <n>" (default 0) are reported as refused without being tried;
// "endfirst 1" sends 19 before the results), moveflood (a batch of
// "floodcount <n>" (default 2000) moves whose paths are "pathbytes <n>"
// (default 3000) bytes long, each announced, reported failed and followed by
// a move error 15, then 19). position, options, links, movefiles and
// moveflood end alone afterwards, like normal, unless "wait 1"; with
// "endwhen <file>" a waiting client ends once that file exists.
class StandinClient : public PipeConnection {
public:
    StandinClient(const std::vector<std::string>& arguments);
    ~StandinClient() override;

    int Run();

protected:
    void OnConnected() override {}
    void OnDisconnected() override;
    void OnMessage(ByteBuffer& buffer) override;

private:
    struct Received {
        uint16_t id = 0;
        std::vector<uint8_t> body;
    };

    static std::string NameFromArguments(const std::vector<std::string>& arguments);
    std::string Parameter(const std::string& key, const std::string& fallback = "") const;
    long long Number(const std::string& key, long long fallback) const;

    void RecordLine(const std::string& line);
    bool Send(uint16_t id, const std::vector<uint8_t>& body = {});
    void SendHandshake();
    void SendProgress(float percent);
    // Waits for a message with the id for at most limitMs; true when it came.
    bool WaitFor(uint16_t id, int limitMs, Received* found = nullptr);
    // The same for the first of several ids.
    bool WaitForAny(std::initializer_list<uint16_t> ids, int limitMs, Received* found = nullptr);
    int Act();
    // Handles messages until the scenario says the client ends; the exit code.
    int Serve();
    int OnCloseRequest();
    void MoveFolders(const Received& message);
    void SendFolderSizes();
    void SendMalformed();
    void SendPosition();
    void SendMoveBatch();
    void SendMoveFlood();
    void SendMoveError(const std::string& text);
    // Begins a batch and announces one move, which it never reports.
    void SendOpenMoveBatch();
    // Waits until the "connectwhen" file exists, when one is named.
    void WaitForConnectFile() const;
    // "endwhen": the file exists.
    bool EndFileExists() const;
    void SendMoveQueued(const std::string& source, const std::string& target);
    void SendMoveResult(int error, const std::string& source, const std::string& target);

    std::vector<std::string> arguments;
    std::map<std::string, std::string> parameters;
    std::string scenario;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Received> inbox;
    std::vector<std::string> recorded;  // the record file's lines
    bool disconnected = false;
    bool connected = false;  // both pipes were open
    std::string cacheFolder, userFolder;
};

}  // namespace kv
