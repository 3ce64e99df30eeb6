#pragma once
#include <cstdint>
#include <string>

#include "libs/files/ErrorPair.h"

class ConfigStore;

// What the client-file downloads need of the launch they belong to. The launch
// task implements it: the jobs run on threads of their own and reach the rest of
// the launcher only through these calls.
class ClientFileHost {
public:
    virtual ~ClientFileHost() = default;

    // The configuration document (read only while the jobs run).
    virtual const ConfigStore& Config() const = 0;
    // A fatal error, from any thread: the launch task's requested state becomes
    // 17, then LauncherApp::SetFatalError records the error with these values.
    virtual void RaiseFatalError(const std::string& messageKey, uint32_t code, int32_t subCode,
                                 const ErrorPair& pair, const std::string& detailPath) = 0;
    // The launch's own stop flag (set when the launcher ends); the jobs end on it
    // without errors.
    virtual bool StopRequested() const { return false; }
    // Every client file is in place and verified: the launch moves to state 9.
    // Called once, from the thread that made the last file ready.
    virtual void OnClientFilesReady() = 0;
};
