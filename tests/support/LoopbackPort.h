#pragma once

namespace kv {

// A loopback TCP port that nothing listens on: one the system gave out a
// moment ago and that is free again, so a connection to it is refused. 0 when
// none could be had.
int ClosedLoopbackPort();

}  // namespace kv
