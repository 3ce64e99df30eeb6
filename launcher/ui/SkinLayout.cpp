/*
 * Builds a SkinLayout from the program's embedded skin document. LoadSkinDocument hands out the
 * resource's bytes, ParseSkinDocument refuses deep nesting and builds the XML tree, and Read walks
 * that tree section by section. Each reader writes straight into the layout and returns false at
 * the first element it does not accept, which ends the whole read without undoing earlier writes.
 * Comments are skipped at every level, while an element with an unknown name is refused.
 */
#include "launcher/ui/SkinLayout.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include <wx/log.h>
#include <wx/mstream.h>

#include "libs/text/XmlNesting.h"
#include "resources/EmbeddedResources.h"

namespace kv {

namespace {

// Document numbers are any 32-bit values; sums of them are formed wide and clamped.
int32_t Clamp32(int64_t value) {
    // Example: a margin of INT32_MIN negated is 2147483648, which becomes INT32_MAX instead of
    // wrapping back to a negative.
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Any other node type, such as text, fails whatever its name; names match with letter case.
bool IsElement(const wxXmlNode& node, const char* name) {
    return node.GetType() == wxXML_ELEMENT_NODE && node.GetName() == name;
}

bool IsComment(const wxXmlNode& node) {
    return node.GetType() == wxXML_COMMENT_NODE;
}

// False both for an absent attribute and for text that is no number; value is written only on
// success.
bool ReadNumberAttribute(const wxXmlNode& element, const char* name, int32_t& value) {
    wxString text;
    return element.GetAttribute(name, &text) && SkinLayout::ParseNumber(text, value);
}

// "x" and "y"; both must be numbers, and only then are both written.
bool ReadPosition(const wxXmlNode& element, int32_t& x, int32_t& y) {
    // Locals, so a bad "y" leaves the caller's x as it was; ReadSize keeps the same rule.
    int32_t newX = 0;
    int32_t newY = 0;
    if (!ReadNumberAttribute(element, "x", newX) || !ReadNumberAttribute(element, "y", newY))
        return false;
    x = newX;
    y = newY;
    return true;
}

bool ReadSize(const wxXmlNode& element, int32_t& width, int32_t& height) {
    int32_t newWidth = 0;
    int32_t newHeight = 0;
    if (!ReadNumberAttribute(element, "width", newWidth) || !ReadNumberAttribute(element, "height", newHeight))
        return false;
    width = newWidth;
    height = newHeight;
    return true;
}

// An absent attribute keeps the colour; one that does not parse unsets it.
void ReadColour(const wxXmlNode& element, const char* name, wxColour& colour) {
    wxString text;
    if (!element.GetAttribute(name, &text))
        return;
    wxColour parsed;
    if (!parsed.Set(text))
        parsed = wxColour();
    colour = parsed;
}

// Without valign the text is centred vertically; "bottom" chooses the bottom and any other word,
// such as "top", gives 0, the top. halign adds centre or right and leaves left otherwise, so
// valign="bottom" halign="right" gives 0x400 | 0x200 = 0x600. Unknown words never refuse the box.
void ReadAlignment(const wxXmlNode& element, int32_t& alignment) {
    wxString valign;
    int32_t flags = SkinTextBox::kCentreVertical;
    if (element.GetAttribute("valign", &valign)) {
        if (valign == "centre")
            flags = SkinTextBox::kCentreVertical;
        else if (valign == "bottom")
            flags = SkinTextBox::kBottom;
        else
            flags = 0;
    }
    wxString halign;
    if (element.GetAttribute("halign", &halign)) {
        if (halign == "centre")
            flags |= SkinTextBox::kCentreHorizontal;
        else if (halign == "right")
            flags |= SkinTextBox::kRight;
    }
    alignment = flags;
}

// The attributes every image shares: "name" (required), the sub-rectangle (all four
// numbers or none counts) and "alpha".
bool ReadSkinImageAttributes(const wxXmlNode& element, SkinImage& image) {
    wxString name;
    if (!element.GetAttribute("name", &name))
        return false;
    image.name = name;
    int32_t sub[4] = {};
    const char* keys[4] = {"subImageX", "subImageY", "subImageWidth", "subImageHeight"};
    bool all = true;
    for (int i = 0; i < 4 && all; ++i)
        all = ReadNumberAttribute(element, keys[i], sub[i]);
    if (all) {
        image.subImageX = sub[0];
        image.subImageY = sub[1];
        image.subImageWidth = sub[2];
        image.subImageHeight = sub[3];
    }
    wxString alpha;
    // Only "off" turns alpha off; any other value turns it on again, and an absent attribute keeps
    // the earlier setting.
    if (element.GetAttribute("alpha", &alpha))
        image.alphaOff = alpha == "off";
    return true;
}

bool ReadTextBox(const wxXmlNode& element, SkinTextBox& box) {
    // Position and size are required; alignment and colour never refuse the box.
    if (!ReadPosition(element, box.x, box.y) || !ReadSize(element, box.width, box.height))
        return false;
    ReadAlignment(element, box.alignment);
    ReadColour(element, "colour", box.colour);
    return true;
}

// On the first element that is not a valid Image the list is refused, but images already appended
// stay in it.
bool ReadImageList(const wxXmlNode* child, std::vector<SkinImage>& list) {
    for (; child; child = child->GetNext()) {
        if (IsComment(*child))
            continue;
        if (!IsElement(*child, "Image"))
            return false;
        SkinImage image;
        if (!ReadPosition(*child, image.x, image.y) || !ReadSkinImageAttributes(*child, image))
            return false;
        list.push_back(image);
    }
    return true;
}

bool ReadFont(const wxXmlNode& element, SkinFont& font) {
    wxString text;
    if (!element.GetAttribute("name", &text))
        return false;
    font.name = text;
    if (!element.GetAttribute("face", &text))
        return false;
    font.face = text;
    return ReadNumberAttribute(element, "size", font.size);
}

}  // namespace

// strtoll would read blank text or a lone sign as 0 without error, so a digit must follow the
// white space and optional sign. Example: " -12" gives -12, while "12px" and "12 " fail the end
// check and "2147483648" fails the range check.
bool SkinLayout::ParseNumber(const wxString& text, int32_t& value) {
    const std::string bytes = text.utf8_string();
    const char* start = bytes.c_str();
    const char* p = start;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    if (*p == '+' || *p == '-')
        ++p;
    if (*p < '0' || *p > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(start, &end, 10);
    if (errno == ERANGE || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    value = static_cast<int32_t>(parsed);
    return true;
}

// Sections may repeat: a second Font overwrites the first, a second Overlay appends to the list.
// An unknown section name leaves accepted false and ends the read.
bool SkinLayout::Read(const wxXmlDocument& document) {
    const wxXmlNode* root = document.GetRoot();
    if (!root)
        return false;
    const wxXmlNode* holder = root;
    if (root->GetName() == "note") {
        // A "note" root holds its sections one level further down; without a child
        // there is nothing to read, which counts as a broken document.
        holder = root->GetChildren();
        if (!holder)
            return false;
    }
    for (const wxXmlNode* section = holder->GetChildren(); section; section = section->GetNext()) {
        bool accepted = false;
        if (IsComment(*section))
            accepted = true;
        else if (IsElement(*section, "Background"))
            accepted = ReadBackground(section->GetChildren());
        else if (IsElement(*section, "Font"))
            accepted = ReadFont(*section, font);
        else if (IsElement(*section, "Elements"))
            accepted = ReadElements(section->GetChildren());
        else if (IsElement(*section, "Overlay"))
            accepted = ReadImageList(section->GetChildren(), overlayImages);
        if (!accepted)
            return false;
    }
    return true;
}

bool SkinLayout::ReadBackground(const wxXmlNode* child) {
    for (; child; child = child->GetNext()) {
        bool accepted = false;
        if (IsComment(*child))
            accepted = true;
        else if (IsElement(*child, "Image"))
            accepted = ReadBackgroundImage(*child);
        else if (IsElement(*child, "Content"))
            accepted = ReadImageList(child->GetChildren(), contentImages);
        if (!accepted)
            return false;
    }
    return true;
}

std::vector<SkinImage> SkinLayout::ShadowStrips(const wxString& name, int32_t left, int32_t top, int32_t right,
                                                int32_t bottom, const wxSize& whole) {
    const int64_t w = whole.GetWidth();
    const int64_t h = whole.GetHeight();
    const int64_t l = left;
    const int64_t t = top;
    const int64_t r = right;
    const int64_t b = bottom;
    struct Strip {
        int64_t margin, x, y, subX, subY, subWidth, subHeight;
    };
    // Each row: margin, window position, sub-rectangle. Positions are relative to the inner area,
    // so left and top strips sit at negative coordinates. Example: whole 100 x 80, margins 10, 5,
    // 10, 15 gives left at (-10, -5) from (0, 0, 10, 80), top at (0, -5) from (10, 0, 80, 5),
    // right at (80, -5) from (90, 0, 10, 80), bottom at (0, 60) from (10, 65, 80, 15); the corners
    // come with the full-height side strips.
    const Strip strips[4] = {
        {l, -l, -t, 0, 0, l, h},
        {t, 0, -t, l, 0, w - r - l, t},
        {r, w - r - l, -t, w - r, 0, r, h},
        {b, 0, h - b - t, l, h - b, w - r - l, b},
    };
    std::vector<SkinImage> result;
    for (const Strip& strip : strips) {
        // A zero margin gives no strip, since its sub-size of 0 would select the whole image.
        if (strip.margin == 0)
            continue;
        SkinImage image;
        image.name = name;
        image.x = Clamp32(strip.x);
        image.y = Clamp32(strip.y);
        image.subImageX = Clamp32(strip.subX);
        image.subImageY = Clamp32(strip.subY);
        image.subImageWidth = Clamp32(strip.subWidth);
        image.subImageHeight = Clamp32(strip.subHeight);
        result.push_back(image);
    }
    return result;
}

// Only the name is required. Shadow needs all four margins readable and one not 0; otherwise the
// background stays whole, no strip is added, and the element is still accepted.
bool SkinLayout::ReadBackgroundImage(const wxXmlNode& element) {
    wxString name;
    if (!element.GetAttribute("name", &name))
        return false;
    background.name = name;
    int32_t margins[4] = {};
    const char* keys[4] = {"shadowLeft", "shadowTop", "shadowRight", "shadowBottom"};
    bool all = true;
    for (int i = 0; i < 4 && all; ++i)
        all = ReadNumberAttribute(element, keys[i], margins[i]);
    const bool anyShadow = margins[0] != 0 || margins[1] != 0 || margins[2] != 0 || margins[3] != 0;
    if (all && anyShadow) {
        const wxSize size = PngResourceSize(name);
        // Negative sizes count from the far edge; they are kept when the PNG header gives no size
        // or no inner area is left.
        background.subImageX = margins[0];
        background.subImageY = margins[1];
        background.subImageWidth = Clamp32(-int64_t{margins[2]});
        background.subImageHeight = Clamp32(-int64_t{margins[3]});
        // A right or bottom margin of 0 would read as "the whole image" and leave the
        // other margins on the window as well as in the overlay: give the inner size.
        const int64_t innerWidth = int64_t{size.GetWidth()} - margins[0] - margins[2];
        const int64_t innerHeight = int64_t{size.GetHeight()} - margins[1] - margins[3];
        // Example: 100 x 80 with margins 10, 5, 0, 15 would give width 0 above; here it becomes 90
        // and the height 60.
        if (size.GetWidth() > 0 && innerWidth > 0 && innerHeight > 0) {
            background.subImageWidth = Clamp32(innerWidth);
            background.subImageHeight = Clamp32(innerHeight);
        }
        for (const SkinImage& strip : ShadowStrips(name, margins[0], margins[1], margins[2], margins[3], size))
            overlayImages.push_back(strip);
    }
    wxString alpha;
    if (element.GetAttribute("alpha", &alpha))
        background.alphaOff = alpha == "off";
    return true;
}

bool SkinLayout::ReadElements(const wxXmlNode* child) {
    for (; child; child = child->GetNext()) {
        bool accepted = false;
        if (IsComment(*child)) {
            accepted = true;
        } else if (IsElement(*child, "Button")) {
            accepted = ReadButton(*child);
        } else if (IsElement(*child, "Progress")) {
            accepted = ReadProgress(child->GetChildren());
        } else if (IsElement(*child, "Copyright")) {
            accepted = ReadTextBox(*child, terms);
            if (accepted)
                ReadColour(*child, "linkColour", linkColour);
        } else if (IsElement(*child, "Version")) {
            accepted = ReadTextBox(*child, version);
        }
        if (!accepted)
            return false;
    }
    return true;
}

bool SkinLayout::ReadButton(const wxXmlNode& element) {
    wxString name;
    wxString xText;
    wxString yText;
    if (!element.GetAttribute("name", &name) || !element.GetAttribute("x", &xText) ||
        !element.GetAttribute("y", &yText))
        return false;
    SkinButton* button = nullptr;
    if (name == "Close")
        button = &closeButton;
    else if (name == "Settings")
        button = &settingsButton;
    else
        return false;
    int32_t x = 0;
    int32_t y = 0;
    // When x or y is no number, the button keeps its position and images, and its child elements
    // are not read.
    if (!ParseNumber(xText, x) || !ParseNumber(yText, y))
        return true;  // accepted, nothing applied
    button->x = x;
    button->y = y;
    // Children without a type attribute are skipped; a type other than up, focus or down refuses
    // the button. A repeated type overwrites the earlier image.
    for (const wxXmlNode* child = element.GetChildren(); child; child = child->GetNext()) {
        wxString type;
        if (!child->GetAttribute("type", &type))
            continue;
        SkinImage* image = nullptr;
        if (type == "up")
            image = &button->up;
        else if (type == "focus")
            image = &button->focus;
        else if (type == "down")
            image = &button->down;
        if (!image || !ReadSkinImageAttributes(*child, *image))
            return false;
    }
    return true;
}

bool SkinLayout::ReadProgress(const wxXmlNode* child) {
    for (; child; child = child->GetNext()) {
        bool accepted = false;
        if (IsComment(*child))
            accepted = true;
        else if (IsElement(*child, "Message"))
            accepted = ReadTextBox(*child, message);
        else if (IsElement(*child, "Image"))
            accepted = ReadProgressImage(*child);
        if (!accepted)
            return false;
    }
    return true;
}

// Attributes come before the position, so a missing x or y refuses the image after its name and
// sub-rectangle were already written.
bool SkinLayout::ReadProgressImage(const wxXmlNode& element) {
    wxString type;
    if (!element.GetAttribute("type", &type))
        return false;
    SkinImage* image = nullptr;
    if (type == "back")
        image = &progressBack;
    else if (type == "bar")
        image = &progressBar;
    else
        return false;
    return ReadSkinImageAttributes(element, *image) && ReadPosition(element, image->x, image->y);
}

// The view points at the resource's own bytes, with their size, so no terminating zero is needed.
std::optional<std::string_view> LoadSkinDocument() {
    const EmbeddedResource* resource = FindEmbeddedResource("LauncherConfig.xml");
    if (!resource)
        return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(resource->data), resource->size);
}

bool ParseSkinDocument(std::string_view bytes, wxXmlDocument& document) {
    // The UI library frees its tree one call per level: a document nested
    // deeper than any skin is refused before it becomes one.
    if (!XmlNestingWithin(bytes, kMaxSkinDepth))
        return false;
    wxLogNull quiet;  // a broken document is no news to the player
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    return document.Load(stream, "UTF-8");
}

bool ReadBuiltinSkin(SkinLayout& layout) {
    const std::optional<std::string_view> bytes = LoadSkinDocument();
    wxXmlDocument document;
    return bytes && ParseSkinDocument(*bytes, document) && layout.Read(document);
}

}  // namespace kv
