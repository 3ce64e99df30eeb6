#include "launcher/steam/DesktopEntry.h"

#include "libs/text/TextConversion.h"

namespace kv {

bool DesktopExecSafe(std::string_view path) {
    for (unsigned char c : path) {
        if (c == '%' || c < 0x20 || c == 0x7F)
            return false;
    }
    // The lenient decoders drop what is not UTF-8, so only valid text comes back whole.
    return !path.empty() && Utf16ToUtf8(Utf8ToUtf16(path)) == path;
}

std::string QuoteDesktopExecArgument(std::string_view argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$')
            quoted += "\\\\";  // the quoting's backslash, itself escaped in the value
        else if (c == '\\')
            quoted += "\\\\\\";  // an escaped backslash, both escaped in the value
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string DesktopEntryText(std::string_view executablePath) {
    std::string text = "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=Kelvane Launcher\n"
                       "Comment=URL:Kelvane Launcher\n"
                       "NoDisplay=true\n"
                       "Terminal=false\n";
    text += "Exec=" + QuoteDesktopExecArgument(executablePath) + " --configURI %u\n";
    text += std::string("MimeType=") + kLaunchSchemeType + ";" + kLaunchsSchemeType + ";\n";
    return text;
}

}  // namespace kv
