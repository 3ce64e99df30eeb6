#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "launcher/clientfiles/ClientFileSave.h"

namespace kv {

class TempFile;

// Writes a client file piece by piece into a temporary file in its folder and
// renames it into place only on Commit, so no half-written file ever stands
// under the real name. Each step gives a ClientFileSaveResult; a writer not
// committed removes its temporary file when it goes. The temporary file is
// held locked from its creation until it is renamed or removed, so the
// leftover cleaning of another launcher on the same folder leaves it alone.
class ClientFileWriter {
public:
    ClientFileWriter();
    ~ClientFileWriter();
    ClientFileWriter(const ClientFileWriter&) = delete;
    ClientFileWriter& operator=(const ClientFileWriter&) = delete;

    // Creates the temporary file next to path, 0755 when executable, else 0644.
    ClientFileSaveResult Open(const std::string& path, bool executable);
    ClientFileSaveResult Write(const uint8_t* data, size_t size);
    // On disk first, then under the real name (replacing what is there).
    ClientFileSaveResult Commit();
    // Removes the temporary file now.
    void Discard();

private:
    void ReleaseLock();

    std::unique_ptr<TempFile> file;
    int lockHold = -1;  // keeps the temporary file's lock until the rename
};

}  // namespace kv
