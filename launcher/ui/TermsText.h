#pragma once
#include <vector>

#include <wx/gdicmn.h>
#include <wx/string.h>

#include "launcher/ui/SkinTextBox.h"
#include "launcher/ui/TextItem.h"

namespace kv {

// Measures text in the skin font (a device context in the window; a table in tests).
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual wxSize Measure(const wxString& text) const = 0;
    virtual int Ascent() const = 0;
    virtual int Height() const = 0;
};

// The terms text under the progress bar: its small markup (a backslash ends a line,
// ["target"text] is a link), its layout in the skin's box, and hit tests of its links.
class TermsText {
public:
    // Appends the runs of markup to items: plain runs in textColour, links in linkColour.
    static void ParseTermsMarkup(std::vector<TextItem>& items, const wxString& markup, const wxColour& textColour,
                                 const wxColour& linkColour);
    // Places every run in the box: line ends, wrapping between runs, alignment.
    static void LayoutTerms(std::vector<TextItem>& items, const SkinTextBox& box, const TextMeasurer& measurer);
    // Moves the runs first..last (one line) right by the leftover width for centre or
    // right alignment.
    static void AlignTermsLine(std::vector<TextItem>& items, int first, int last, const SkinTextBox& box);
    // The first run with a link whose rectangle holds p; nullptr when there is none.
    static const TextItem* LinkAt(const std::vector<TextItem>& items, const wxPoint& p);
    // Whether the link may be handed to the browser: http and https only.
    static bool IsWebLink(const wxString& link);
};

}  // namespace kv
