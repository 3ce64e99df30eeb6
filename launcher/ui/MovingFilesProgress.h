#pragma once
#include "launcher/services/FileMoveProgress.h"
#include "launcher/ui/MovingFilesDialog.h"

namespace kv {

// The progress of the client's file moves in the moving-files dialog: opened
// at the first move, closed (deferred, as windows are) once the moves are
// complete. UI thread.
class MovingFilesProgress : public FileMoveProgress {
public:
    explicit MovingFilesProgress(const MovingFilesDialog::Services& services) : services(services) {}

    void Show(uint32_t finished, uint32_t total) override;
    void Close() override;

private:
    const MovingFilesDialog::Services services;
};

}  // namespace kv
