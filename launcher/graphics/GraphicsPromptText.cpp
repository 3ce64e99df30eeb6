/*
 * Builds the graphics prompt's HTML and the loading window's driver-age warning from a message
 * lookup and the machine's details. DriverAgeDays, compared with the two thresholds, decides
 * whether the driver paragraph and the warning appear. Driver fields and the drivers address are
 * HTML-escaped; message texts and the colour are inserted as they are.
 */
#include "launcher/graphics/GraphicsPromptText.h"

#include "launcher/graphics/GraphicsDecision.h"
#include "launcher/config/ConfigView.h"
#include "libs/text/ConfigTextFormat.h"

namespace kv {

namespace {

std::string Bold(const std::string& html) {
    return "<b>" + html + "</b>";
}

// The paragraph that names an old driver, with the link to the vendor's drivers.
std::string DriverParagraph(const GraphicsPromptContent& content, int64_t days, const MessageLookup& message) {
    // Without a driver description, the escaped graphics card text is used in plain type.
    std::string adapter = content.driverDescription.empty()
                              ? EscapeHtml(content.graphicsCardText)
                              : Bold("<i>" + EscapeHtml(content.driverDescription) + "</i>");
    std::string version = Bold("<i>" + EscapeHtml(content.driverVersion) + "</i>");
    std::string age = Bold(std::to_string(days));
    // The message's three placeholders take, in order, the adapter, the version and the bold day
    // count.
    return "<p>" + FormatConfigText(message("zel_graphics_prompt3"), {adapter, version, age}) + " <a href=\"" +
           EscapeHtml(content.driversUrl) + "\">" + message("zel_driver_update") + "</a>";
}

std::string ModeParagraph(const GraphicsPromptContent& content, const MessageLookup& message) {
    std::string normal = message("zel_dialog_graphics_normal");
    std::string compat = message("zel_dialog_graphics_compat");
    std::string current = CurrentModeIsNormal(content.compatibility, content.recommendedMode) ? normal : compat;
    // The other mode is whichever of the two texts is not the current one.
    std::string other = current == normal ? compat : normal;
    return "<p>" + FormatConfigText(message("zel_graphics_prompt4"), {Bold(current), Bold(other)});
}

}  // namespace

std::string BuildGraphicsPromptHtml(const GraphicsPromptContent& content, const MessageLookup& message) {
    std::string html = "<html><body BGCOLOR=" + content.buttonFaceColour + " LINK=BLUE>";
    html += "<table border=0 cellpadding=0 cellspacing=5><tr><td><img src=\"memory:error.ico\"/></td>";
    // A client that stopped between 3 and 6 percent gets the "still loading" title.
    std::string title = message(UsesInitPromptText(content.loadingPercent) ? "zel_graphics_prompt1_init"
                                                                           : "zel_graphics_prompt1");
    html += "<td valign=\"top\"><font size=\"4\" color=#003399>" + title + "</font></td>";
    html += "</tr></table>";
    html += "<p>" + message("zel_graphics_prompt2");
    int64_t days = DriverAgeDays(content.now, content.driverDate);
    // A missing date gives -1 and so no paragraph; exactly 30 days already shows it.
    if (days >= kDriverParagraphDays)
        html += DriverParagraph(content, days, message);
    html += ModeParagraph(content, message);
    html += "</body></html>";
    return html;
}

std::string FormatGpuDriversUrl(const std::optional<std::string>& format, GpuVendor vendor) {
    if (!format)
        return {};
    // The vendor's number fills the format's placeholder; without a format the address is empty.
    return FormatConfigText(*format, {std::to_string(ToNumber(vendor))});
}

std::string GpuDriversUrl(const ConfigView& config, GpuVendor vendor) {
    return FormatGpuDriversUrl(config.GpuDriversUrlFormat(), vendor);
}

std::vector<DriverWarningRun> DriverAgeWarningRuns(int64_t now, int64_t driverDate, const MessageLookup& message,
                                                   const std::string& driversUrl) {
    int64_t days = DriverAgeDays(now, driverDate);
    // For example, at 400 days the first run is the formatted warning naming 400 plus a space,
    // with no address. The second run is the update text carrying driversUrl.
    if (days < kDriverWarningDays)
        return {};
    return {
        {FormatConfigText(message("zel_driver_warning_small"), {std::to_string(days)}) + " ", "", true},
        {message("zel_driver_update"), driversUrl, false},
    };
}

}  // namespace kv
