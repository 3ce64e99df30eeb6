#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <wx/colour.h>
#include <wx/xml/xml.h>

#include "launcher/ui/SkinButton.h"
#include "launcher/ui/SkinFont.h"
#include "launcher/ui/SkinImage.h"
#include "launcher/ui/SkinTextBox.h"

namespace kv {

// The look of the loading window, read from the skin document "LauncherConfig.xml".
// Positions are relative to the top-left corner of the background once its shadow
// margins are cut away. Copies share their bitmaps (the UI library counts references).
class SkinLayout {
public:
    SkinLayout() = default;

    // Reads a parsed skin document; true when all of it was accepted. On false the
    // layout keeps whatever was read before the failure.
    bool Read(const wxXmlDocument& document);

    // The strips of shadow cut from the margins (left, top, right, bottom) of a
    // background image of the given whole size, each shown in the overlay; one per
    // margin that is not 0, in the order left, top, right, bottom.
    static std::vector<SkinImage> ShadowStrips(const wxString& name, int32_t left, int32_t top, int32_t right,
                                               int32_t bottom, const wxSize& whole);
    // A decimal 32-bit number: optional leading white space and sign, digits, nothing after.
    static bool ParseNumber(const wxString& text, int32_t& value);

    SkinImage background;
    SkinButton closeButton{0};
    SkinButton settingsButton{1};
    SkinTextBox message;
    SkinTextBox terms;
    wxColour linkColour;  // colour of the links in the terms text
    SkinTextBox version;
    SkinImage progressBack;
    SkinImage progressBar;
    std::vector<SkinImage> overlayImages;
    std::vector<SkinImage> contentImages;
    SkinFont font;

private:
    bool ReadBackground(const wxXmlNode* child);
    bool ReadBackgroundImage(const wxXmlNode& element);
    bool ReadElements(const wxXmlNode* child);
    bool ReadButton(const wxXmlNode& element);
    bool ReadProgress(const wxXmlNode* child);
    bool ReadProgressImage(const wxXmlNode& element);
};

// The skin document's bytes from the program's resources; nothing when it is missing.
std::optional<std::string_view> LoadSkinDocument();
// Parses skin document bytes as UTF-8 into document; false when they are not
// XML or nest elements deeper than kMaxSkinDepth (a skin has a handful of levels).
bool ParseSkinDocument(std::string_view bytes, wxXmlDocument& document);
constexpr int kMaxSkinDepth = 32;
// Reads the program's own skin document into layout; false when it is missing,
// malformed or refused.
bool ReadBuiltinSkin(SkinLayout& layout);

}  // namespace kv
