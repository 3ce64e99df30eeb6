#pragma once

namespace kv {

// The signals that end a desktop session or a terminal's run: SIGTERM (a
// logout), SIGHUP (the terminal went) and SIGINT (Ctrl+C). They are caught so
// the program can end in good order; the handler only writes the signal's
// number to a pipe of its own (the self-pipe), which a thread of the program
// reads. Handlers do not survive exec, so started programs get the defaults.
class SessionSignals {
public:
    // Catches the three signals, once per process. One that was ignored when
    // the process started (under nohup, or a shell's background job) stays
    // ignored: whoever started us asked for that. False when the pipe cannot
    // be made; the signals then keep their default action.
    static bool Install();

    // Waits for the next caught signal until wakeFd becomes readable or
    // timeoutMs passes (-1: no limit). The signal's number; 0 when the time
    // passed; -1 when woken or the signals were never installed.
    static int Wait(int wakeFd, int timeoutMs);

    // Ends the process at once as signal would by default (its status shows
    // the signal). No destructor or exit handler runs.
    [[noreturn]] static void EndProcess(int signal);
};

}  // namespace kv
