#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <wx/config.h>

#include "UiConfigFile.h"
#include "launcher/client/ClientMessages.h"
#include "launcher/client/ClientPositionSettings.h"
#include "support/TempDir.h"
#include "support/CaseName.h"

namespace kv {

namespace {

using Bytes = std::vector<uint8_t>;

const char* const kLegacyNames[] = {"flags", "max_x", "max_y", "normal_l", "normal_t", "normal_r", "normal_b"};
const long kLegacyValues[] = {0x1234, -1, 2, 10, 20, 30, 40};

// The UI library's configuration in a file of a temporary folder.
class ClientPositionSettingsTest : public ::testing::Test {
protected:
    // The first count of the older launcher's frame values.
    static void WriteLegacyValues(int count) {
        for (int i = 0; i < count; ++i)
            wxConfigBase::Get()->Write(wxString("/Persistent_Options/Launcher/frame/") + kLegacyNames[i],
                                       kLegacyValues[i]);
    }

    TempDir dir;
    UiConfigFile uiConfig{dir / "config.ini"};
    ClientPositionSettings settings;
};

TEST_F(ClientPositionSettingsTest, StoredRecordIsBase64AndOutlivesTheConfiguration) {
    settings.Store({1, 2, 3, 0xFF});
    uiConfig.Reopen();  // the record now comes from the file
    wxString text;
    ASSERT_TRUE(wxConfigBase::Get()->Read("client_position", &text));
    EXPECT_EQ(text, "AQID/w==");
    EXPECT_EQ(settings.Load(), (Bytes{1, 2, 3, 0xFF}));
}

// The older launcher's group exists without its "Launcher" part: the probe for
// the frame values must leave the configuration where it was, so the record
// lands at the top of the file and the next start reads it back.
TEST_F(ClientPositionSettingsTest, RecordStoredAfterAProbeOfAHalfPresentFrameIsReadBack) {
    wxConfigBase::Get()->Write("/Persistent_Options/sound", 1L);
    uiConfig.Reopen();
    EXPECT_TRUE(settings.Load().empty());
    settings.Store({7, 8, 9});
    uiConfig.Reopen();
    EXPECT_FALSE(wxConfigBase::Get()->HasEntry("/Persistent_Options/client_position"));
    EXPECT_TRUE(wxConfigBase::Get()->HasEntry("/client_position"));
    EXPECT_EQ(settings.Load(), (Bytes{7, 8, 9}));
    EXPECT_EQ(settings.Load(), (Bytes{7, 8, 9}));
}

struct LoadCase {
    const char* name;
    std::optional<const char*> stored;  // the "client_position" text, if any
    int legacyValues;                   // how many of the frame values exist
    bool legacyRecord;                  // the record is the one of the frame values (else `record`)
    Bytes record;
};

class ClientPositionLoadTest : public ClientPositionSettingsTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(ClientPositionLoadTest, Loads) {
    const LoadCase& c = GetParam();
    if (c.stored)
        wxConfigBase::Get()->Write("client_position", *c.stored);
    WriteLegacyValues(c.legacyValues);
    const Bytes legacy = ClientMessages::LegacyPositionRecord(0x1234, -1, 2, 10, 20, 30, 40);
    ASSERT_EQ(legacy.size(), 34u);
    EXPECT_EQ(settings.Load(), c.legacyRecord ? legacy : c.record);
}

INSTANTIATE_TEST_SUITE_P(Records, ClientPositionLoadTest,
                         ::testing::Values(LoadCase{"Nothing", std::nullopt, 0, false, {}},
                                           LoadCase{
                                               "StoredWinsOverTheFrameValues", "AQID/w==", 7, false, {1, 2, 3, 0xFF}},
                                           LoadCase{"FrameValues", std::nullopt, 7, true, {}},
                                           LoadCase{"EmptyStoredFallsBackToTheFrameValues", "", 7, true, {}},
                                           LoadCase{"UndecodableFallsBackToTheFrameValues", "Q===", 7, true, {}},
                                           LoadCase{"FrameValuesIncomplete", std::nullopt, 6, false, {}}),
                         CaseName());

}  // namespace

}  // namespace kv
