#include "libs/pipes/PipeConnection.h"

namespace kv {

PipeConnection::PipeConnection(const std::string& name, bool server)
    : reading(*this, name, server, false), writing(*this, name, server, true) {}

PipeConnection::~PipeConnection() {
    Shutdown();
}

void PipeConnection::OnOpenFailed() {
    suppress = true;
}

void PipeConnection::Close() {
    reading.Stop(true);
    writing.Stop(true);
    suppress = false;
    if (!closing)
        OnDisconnected();
}

void PipeConnection::Shutdown() {
    closing = true;
    reading.Stop(true);
    writing.Stop(true);
    suppress = false;
    reading.Join();
    writing.Join();
}

}  // namespace kv
