/*
 * Makes a self-signed key and certificate by running the openssl command line tool as a child
 * process with its standard streams sent to /dev/null, and waits for it to finish. Success means
 * the child started and exited with status zero.
 */
#include "tools/standin-server/SelfSignedCertificate.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <vector>

extern char** environ;

namespace kv {

bool MakeSelfSignedCertificate(const std::string& folder, std::string& error) {
    std::string keyFile = folder + "/key.pem";
    std::string certFile = folder + "/cert.pem";
    std::vector<std::string> args = {
        "openssl",
        "req",
        "-x509",
        "-newkey",
        "ec",
        "-pkeyopt",
        "ec_paramgen_curve:prime256v1",
        "-nodes",
        "-keyout",
        keyFile,
        "-out",
        certFile,
        "-days",
        "2",
        "-subj",
        "/CN=localhost",
        "-addext",
        "subjectAltName=IP:127.0.0.1,DNS:localhost",
    };
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    // openssl's chatter goes to /dev/null so the port line stays the only output.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child;
    // posix_spawnp looks openssl up on PATH and reports failure as a returned error number, not
    // through errno.
    int spawned = posix_spawnp(&child, "openssl", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        error = std::string("cannot run openssl: ") + std::strerror(spawned);
        return false;
    }
    int status = 0;
    // A child killed by a signal or exiting with a nonzero status counts as failure.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = "openssl could not make a certificate in " + folder;
        return false;
    }
    return true;
}

}  // namespace kv
