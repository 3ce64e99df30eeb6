/*
 * Turns terms markup into runs of text. LayoutTerms then gives each run a rectangle inside the
 * box, wrapping at run boundaries and aligning each line. LinkAt finds the link under a point
 * among the laid-out runs.
 */
#include "launcher/ui/TermsText.h"

#include "libs/text/UrlSplit.h"

namespace kv {

namespace {

TextItem& AddRun(std::vector<TextItem>& items, const wxString& text, const wxColour& colour) {
    TextItem& item = items.emplace_back();
    item.text = text;
    item.colour = colour;
    return item;
}

}  // namespace

void TermsText::ParseTermsMarkup(std::vector<TextItem>& items, const wxString& markup, const wxColour& textColour,
                                 const wxColour& linkColour) {
    enum class Reading { Plain, AfterBracket, InTarget, InLinkText };
    Reading state = Reading::Plain;
    wxString text;
    wxString target;
    for (const wxUniChar c : markup) {
        if (c == '\\') {
            AddRun(items, text, textColour).lineBreak = true;
            text.clear();
        } else if (c == '[' && state == Reading::Plain) {
            AddRun(items, text, textColour);
            text.clear();
            state = Reading::AfterBracket;
        } else if (c == '"' && state == Reading::AfterBracket) {
            state = Reading::InTarget;
        } else if (c == '"' && state == Reading::InTarget) {
            target = text;
            text.clear();
            state = Reading::InLinkText;
        } else if (c == ']' && state == Reading::InLinkText) {
            AddRun(items, text, linkColour).link = target;
            target.clear();
            text.clear();
            state = Reading::Plain;
        } else {
            text += c;
        }
    }
    // Text left at the end, including that of an unclosed link, becomes a plain run.
    if (!text.empty())
        AddRun(items, text, textColour);
}

void TermsText::LayoutTerms(std::vector<TextItem>& items, const SkinTextBox& box, const TextMeasurer& measurer) {
    const int ascent = measurer.Ascent();
    int penX = box.x;
    int penY = box.y;
    int lastEnd = -1;
    const int count = static_cast<int>(items.size());
    for (int i = 0; i < count; ++i) {
        const wxSize size = measurer.Measure(items[i].text);
        const int64_t right = static_cast<int64_t>(penX) + size.GetWidth();
        // A run that would pass the right edge starts the next line, unless it is the first run or
        // the previous run already ended a line. A run wider than the box therefore stays on its
        // line.
        if (right > static_cast<int64_t>(box.x) + box.width && i > 0 && !items[i - 1].EndsLine()) {
            items[i - 1].wrapped = true;
            AlignTermsLine(items, lastEnd + 1, i - 1, box);
            lastEnd = i - 1;
            penX = box.x;
            penY += ascent;
        }
        items[i].rect = wxRect(penX, penY, size.GetWidth(), size.GetHeight());
        penX += size.GetWidth();
        if (items[i].EndsLine()) {
            penY += ascent;
            AlignTermsLine(items, lastEnd + 1, i, box);
            lastEnd = i;
            penX = box.x;
        }
    }
    AlignTermsLine(items, lastEnd + 1, count - 1, box);
    // Example: with ascent 12 and one line ended, penY - box.y is 12, so lines is 1.
    const int lines = ascent > 0 ? (penY - box.y) / ascent : 0;
    // Vertical placement: lines advance by the ascent; bottom alignment puts the last
    // line's baseline on the box's last pixel row, otherwise the first line starts one
    // ascent below the top.
    int line = 0;
    for (TextItem& item : items) {
        item.rect.height = measurer.Height();
        if (box.alignment & SkinTextBox::kBottom)
            item.rect.y = box.y + box.height - 1 - (lines + 1 - line) * ascent;
        else
            item.rect.y = box.y + (line + 1) * ascent;
        if (item.EndsLine())
            ++line;
    }
}

// Example: width 200 and runs totalling 150 shift the line by 25 when centred and by 50 when
// right-aligned; centre wins when both flags are set. Left alignment, an invalid range or runs
// that fill the box leave the line unchanged.
void TermsText::AlignTermsLine(std::vector<TextItem>& items, int first, int last, const SkinTextBox& box) {
    const bool centre = (box.alignment & SkinTextBox::kCentreHorizontal) != 0;
    const bool right = (box.alignment & SkinTextBox::kRight) != 0;
    if (!centre && !right)
        return;
    if (first > last || first < 0 || last >= static_cast<int>(items.size()))
        return;
    int64_t total = 0;
    for (int i = first; i <= last; ++i)
        total += items[i].rect.width;
    if (total >= box.width)
        return;
    int64_t space = box.width - total;
    if (centre)
        space /= 2;
    if (space == 0)
        return;
    for (int i = first; i <= last; ++i)
        items[i].rect.x += static_cast<int>(space);
}

const TextItem* TermsText::LinkAt(const std::vector<TextItem>& items, const wxPoint& p) {
    for (const TextItem& item : items) {
        if (!item.link.empty() && item.rect.Contains(p))
            return &item;
    }
    return nullptr;
}

bool TermsText::IsWebLink(const wxString& link) {
    // The one URL rule of the launcher: a scheme in capitals is no scheme.
    return !LacksHttpScheme(link.utf8_string());
}

}  // namespace kv
