#pragma once
#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

namespace kv {

// One laid-out run of the terms text: plain text or a link, with where it is drawn.
struct TextItem {
    wxString text;
    wxString link;           // empty for plain text
    wxRect rect;             // window coordinates
    bool lineBreak = false;  // the markup ended the line after this run
    bool wrapped = false;    // the next run did not fit on the line
    wxColour colour{255, 255, 255, 255};

    bool EndsLine() const { return lineBreak || wrapped; }
};

}  // namespace kv
