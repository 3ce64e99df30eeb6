// The transfer program: runs one HTTP or HTTPS transfer for the launcher,
// which started it, over the channel on its standard input and output.
#include "transfer/TransferHost.h"

int main() {
    return kv::TransferHost().Serve();
}
