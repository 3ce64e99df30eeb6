/*
 * Picks the shortest non-zero limit among the stall, total and low-speed times. The low-speed time
 * counts only when there is no total time-out; for example, stall 0, total 0 and low speed 60 give
 * 60.
 */
#include "libs/http/TransferSettings.h"

namespace kv {

uint32_t TransferSettings::QuietLimitSeconds() const {
    uint32_t limit = 0;
    const uint32_t lowSpeed = totalTimeout == 0 ? lowSpeedTime : 0;  // see CurlTransfer
    for (const uint32_t seconds : {stallTimeout, totalTimeout, lowSpeed}) {
        if (seconds != 0 && (limit == 0 || seconds < limit))
            limit = seconds;
    }
    return limit;
}

}  // namespace kv
