#include "launcher/client/ClientPositionSettings.h"

#include <optional>
#include <string>

#include <wx/config.h>

#include "launcher/client/ClientMessages.h"
#include "libs/text/Base64Codec.h"
#include "libs/text/ByteBuffer.h"

namespace kv {

namespace {

const char* const kRecordKey = "client_position";
const std::string kLegacyFrame = "/Persistent_Options/Launcher/frame";

// wxFileConfig's look-ups of an absolute path may leave the current group
// elsewhere (HasEntry does when a middle group is missing); the record is
// read and written relative to the current group, so it is put back.
class ConfigPathGuard {
public:
    ConfigPathGuard() : path(wxConfigBase::Get()->GetPath()) {}
    ~ConfigPathGuard() { wxConfigBase::Get()->SetPath(path); }
    ConfigPathGuard(const ConfigPathGuard&) = delete;
    ConfigPathGuard& operator=(const ConfigPathGuard&) = delete;

private:
    wxString path;
};

// True when the absolute path exists as a group or an entry.
bool SettingExists(const std::string& path) {
    wxConfigBase* config = wxConfigBase::Get();
    return config->HasGroup(wxString::FromUTF8(path)) || config->HasEntry(wxString::FromUTF8(path));
}

// An integer entry under an absolute path.
std::optional<long long> ReadSettingInt(const std::string& path) {
    long value = 0;
    if (!wxConfigBase::Get()->Read(wxString::FromUTF8(path), &value))
        return std::nullopt;
    return value;
}

}  // namespace

std::vector<uint8_t> ClientPositionSettings::Load() {
    std::vector<uint8_t> record = StoredRecord();
    if (!record.empty())
        return record;
    return LegacyRecord();
}

void ClientPositionSettings::Store(const std::vector<uint8_t>& record) {
    std::string base64;
    Base64Encode(base64, record.data(), record.size());
    wxConfigBase::Get()->Write(kRecordKey, wxString::FromUTF8(base64));
}

std::vector<uint8_t> ClientPositionSettings::StoredRecord() {
    wxString text;
    if (!wxConfigBase::Get()->Read(kRecordKey, &text))
        return {};
    ByteBuffer decoded;
    if (!Base64Codec::Instance().DecodeToBuffer(decoded, text.utf8_string()))
        return {};
    return std::vector<uint8_t>(decoded.Data(), decoded.Data() + decoded.Position());
}

std::vector<uint8_t> ClientPositionSettings::LegacyRecord() {
    const ConfigPathGuard keepPath;
    if (!SettingExists(kLegacyFrame + "/flags"))
        return {};
    long long values[7];
    const char* names[7] = {"flags", "max_x", "max_y", "normal_l", "normal_t", "normal_r", "normal_b"};
    for (int i = 0; i < 7; ++i) {
        const auto value = ReadSettingInt(kLegacyFrame + "/" + names[i]);
        if (!value)
            return {};
        values[i] = *value;
    }
    return ClientMessages::LegacyPositionRecord(values[0], values[1], values[2], values[3], values[4], values[5],
                                                values[6]);
}

}  // namespace kv
