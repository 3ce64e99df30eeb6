// Test programs live in folders of their own, away from the transfer program
// that the launcher finds beside itself: theirs is the one of this build.
#include "libs/http/TransferProgram.h"

namespace {

[[maybe_unused]] const bool kTransferProgramChosen = (kv::TransferProgram::Use(KV_BUILD_DIR "/kelvane-transfer"), true);

}  // namespace
