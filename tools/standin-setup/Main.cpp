// The stand-in for the launcher's setup program. It records how it was started
// in the file that KV_STANDIN_SETUP_RECORD names, one line each:
//   arg=TEXT          every argument after the program's own name, in order
//   cwd=PATH          its working folder
//   digest=HEX        the Whirlpool digest of its own executable file
//   pid=N
//   parent_peak_kib=N the peak resident memory of the program that started it
//                     (the launcher, which has downloaded it by then)
// then sleeps KV_STANDIN_SETUP_SLEEP_MS milliseconds (0 unless set) and exits
// with KV_STANDIN_SETUP_EXIT (0 unless set).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "libs/files/TempFile.h"
#include "libs/hash/Whirlpool.h"
#include "libs/text/HexText.h"

namespace {

long NumberFrom(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::strtol(value, nullptr, 10) : 0;
}

// Read piece by piece: a setup program may be hundreds of MiB.
std::string OwnDigest() {
    std::ifstream self("/proc/self/exe", std::ios::binary);
    kv::WhirlpoolState state;
    kv::WhirlpoolInit(&state);
    std::vector<char> piece(1 << 20);
    while (self.read(piece.data(), static_cast<std::streamsize>(piece.size())) || self.gcount() > 0)
        kv::WhirlpoolAddBytes(piece.data(), static_cast<size_t>(self.gcount()), &state);
    uint8_t digest[64];
    kv::WhirlpoolFinalize(&state, digest);
    return kv::HexText(digest, sizeof digest);
}

// "VmHWM" of /proc/PID/status, in KiB; empty when it cannot be read.
std::string PeakResidentKib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::to_string(std::strtol(line.c_str() + 6, nullptr, 10));
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    std::string record;
    for (int i = 1; i < argc; ++i)
        record += std::string("arg=") + argv[i] + "\n";
    char folder[4096] = {};
    if (getcwd(folder, sizeof folder) == nullptr)
        folder[0] = '\0';
    record += std::string("cwd=") + folder + "\n";
    record += "digest=" + OwnDigest() + "\n";
    record += "pid=" + std::to_string(getpid()) + "\n";
    record += "parent_peak_kib=" + PeakResidentKib(getppid()) + "\n";
    if (const char* path = std::getenv("KV_STANDIN_SETUP_RECORD"))
        kv::WriteFileReplacing(path, record);  // whole or not at all, for the reader
    std::this_thread::sleep_for(std::chrono::milliseconds(NumberFrom("KV_STANDIN_SETUP_SLEEP_MS")));
    return static_cast<int>(NumberFrom("KV_STANDIN_SETUP_EXIT"));
}
