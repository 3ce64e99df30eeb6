/*
 * Feeds raw callback records to three receivers through Run(data, size) and checks what each
 * keeps. The overlay watcher stores a flag from the first byte and reports each change to
 * onChange. The auth ticket turns the bytes given to SetTicket into upper-case hex only when the
 * record's result means success. The stats callbacks count statistics as received only on success.
 * A record too short for the field read leaves the state as it was.
 */
#include "launcher/steam/SteamAuthTicket.h"
#include "launcher/steam/SteamOverlayWatcher.h"
#include "launcher/steam/SteamStatsCallbacks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace kv {

namespace {

// A record of a 32-bit or 64-bit lead field followed by a 32-bit result.
std::vector<uint8_t> Record(size_t leadBytes, int32_t result) {
    // The lead bytes are filled with 0xEE so that only the result field can decide the outcome;
    // Record(4, 1) gives eight bytes, four 0xEE then 1 in host byte order.
    std::vector<uint8_t> record(leadBytes + sizeof result, 0xEE);
    std::memcpy(record.data() + leadBytes, &result, sizeof result);
    return record;
}

TEST(SteamCallbacks, OverlayStoresItsFlagAndTellsTheWatcher) {
    SteamOverlayWatcher watcher;
    std::vector<bool> told;
    // Each call to onChange is recorded, so the test can see that the empty record made no call.
    watcher.onChange = [&](bool active) { told.push_back(active); };
    const uint8_t on[] = {1, 0, 0, 0}, off[] = {0};
    watcher.Run(on, sizeof on);
    EXPECT_TRUE(watcher.Active());
    watcher.Run(on, 0);  // an empty record changes nothing
    watcher.Run(off, sizeof off);
    EXPECT_FALSE(watcher.Active());
    // Two calls, one per real change; the empty record added none.
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
}

TEST(SteamCallbacks, TicketBecomesUpperCaseHexOnlyOnSuccess) {
    struct Case {
        std::vector<uint8_t> record;
        SteamAuthTicket::State state;
        const char* text;
    };
    // Result 1 gives Received with the text "00ABFF10", its leading zero kept. Results 2 and 0
    // give Failed and no text. Seven bytes cannot hold a four-byte lead and a four-byte result, so
    // the state stays None.
    const Case cases[] = {
        {Record(4, 1), SteamAuthTicket::State::Received, "00ABFF10"},
        {Record(4, 2), SteamAuthTicket::State::Failed, ""},
        {Record(4, 0), SteamAuthTicket::State::Failed, ""},
        {std::vector<uint8_t>(7, 1), SteamAuthTicket::State::None, ""},  // too short to hold a result
    };
    for (const Case& c : cases) {
        SteamAuthTicket ticket;
        ticket.SetTicket({0x00, 0xAB, 0xFF, 0x10});
        ticket.Run(c.record.data(), c.record.size());
        EXPECT_EQ(ticket.CurrentState(), c.state);
        EXPECT_EQ(ticket.Text(), c.text);
    }
}

TEST(SteamCallbacks, StatisticsCountAsReceivedOnlyOnSuccess) {
    SteamStatsCallbacks stats;
    // Here the lead field is eight bytes. Result 1 is success and 5 is a failure.
    const std::vector<uint8_t> ok = Record(8, 1), failed = Record(8, 5);
    stats.ReceivedCallback().Run(ok.data(), ok.size());
    EXPECT_TRUE(stats.StatsReceived());
    stats.ReceivedCallback().Run(ok.data(), ok.size() - 1);  // too short: ignored
    EXPECT_TRUE(stats.StatsReceived());
    // A later failure clears the flag that the earlier success set.
    stats.ReceivedCallback().Run(failed.data(), failed.size());
    EXPECT_FALSE(stats.StatsReceived());
}

}  // namespace

}  // namespace kv
