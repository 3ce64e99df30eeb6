#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "launcher/clientfiles/ClientFileSave.h"

namespace kv {

class FileMapping;
class TempFile;

// Writes a client file piece by piece into a temporary file in its folder and
// renames it into place only on Commit, so no half-written file ever stands
// under the real name. Each step gives a ClientFileSaveResult; a writer not
// committed removes its temporary file when it goes. The temporary file is
// held locked from its creation until it is renamed or removed, so the
// leftover cleaning of another launcher on the same folder leaves it alone
// (on a folder without locks, it is left alone while this launcher runs).
//
// Or in place: the file of a known largest size mapped whole, so its bytes are
// written straight into the file's pages. Disk space is reserved ahead of the
// writing (Reserve), so a full disk fails a call as a write would, never a
// touch of the mapping.
class ClientFileWriter {
public:
    ClientFileWriter();
    ~ClientFileWriter();
    ClientFileWriter(const ClientFileWriter&) = delete;
    ClientFileWriter& operator=(const ClientFileWriter&) = delete;

    // Creates the temporary file next to path, 0755 when executable, else 0644
    // where the file system lets the mode change; the client program
    // (executable) fails with CreateFile when it cannot be run as it is.
    ClientFileSaveResult Open(const std::string& path, bool executable);
    ClientFileSaveResult Write(const uint8_t* data, size_t size);

    // Maps the open file for size bytes written in place; null when the file
    // system cannot map files (Write is then the way).
    uint8_t* Map(uint64_t size);
    // Gives the mapped bytes before end their disk space; writing in place may
    // go up to end once this succeeds.
    ClientFileSaveResult Reserve(uint64_t end);
    // The mapped pages before end are written for good: they leave this
    // process (they stay in the file).
    void Release(uint64_t end);
    // What a fault on touching the mapping at offset means: the file cut
    // underneath (it now ends before offset) is a save error (CreateFile,
    // EIO); else the file system had no room for the page after all
    // (copy-on-write and network file systems), a full disk (ShortWrite,
    // ENOSPC).
    ClientFileSaveResult MappingFault(uint64_t offset) const;
    // Ends the writing in place with length bytes written: the mapping goes
    // and the file is cut to that length.
    ClientFileSaveResult EndInPlace(uint64_t length);
    // On disk first, then under the real name (replacing what is there).
    ClientFileSaveResult Commit();
    // Removes the temporary file now.
    void Discard();

private:
    ClientFileSaveResult GiveMode(bool executable);
    void ReleaseLock();

    std::unique_ptr<TempFile> file;
    int lockHold = -1;  // keeps the temporary file's lock until the rename
    std::unique_ptr<FileMapping> mapping;
    uint64_t reserved = 0;  // in place: bytes with their disk space
    uint64_t released = 0;  // in place: bytes whose pages have left the process
};

}  // namespace kv
