#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv {

// One launcher version of the change history: its row label, its date and its
// changes joined with line feeds.
struct ChangeLogRow {
    std::string version;
    std::string date;
    std::string changes;
};

// The change history as the update dialog's grid shows it: one row per element
// of the document's array, the rows of the elements that describe a version
// first, in order; the rest stay empty.
struct ChangeLog {
    size_t rowCount = 0;
    std::vector<ChangeLogRow> rows;
};

// The most bytes of change history read; the transfer stops there too.
constexpr size_t kMaxChangeLogBytes = 1024 * 1024;
// The deepest nesting of arrays and objects read. The document is flat (an
// array of objects with an array of texts), so a deeper one is no change
// history: refused whole, and nothing that shows it ever goes deeper.
constexpr int kMaxChangeLogDepth = 16;

// Reads the change-history document (UTF-8 JSON, comments allowed): none when
// it is too large, nested too deep, not JSON or not an array. Elements that are
// not objects, and objects whose "changes" is not an array, are passed over; a
// value that is not a string shows as its JSON text ("null" for a missing one).
std::optional<ChangeLog> ReadChangeLog(const uint8_t* bytes, size_t size);

// What one cell of the grid shows of a text from the network, so that laying
// the dialog out costs time in proportion to its text: at most maxChars
// characters in all and maxLineChars in one line, each cut marked with "…";
// and a line feed after every kLongestUnbrokenRun characters without a blank
// or line feed, where a word too long for any column may break. UTF-8.
std::string CellText(const std::string& text, size_t maxChars, size_t maxLineChars);
constexpr size_t kMaxLabelChars = 40;  // a version or a date
constexpr size_t kMaxChangesChars = 16000;
constexpr size_t kMaxChangeLineChars = 4000;
constexpr size_t kLongestUnbrokenRun = 64;

// The width of the comments column, so that the row labels and both columns
// take the dialog's 531 pixels; never narrower than kMinCommentsWidth, however
// wide a date from the network makes the first column.
int CommentsColumnWidth(int dateColumnWidth, int rowLabelWidth);
constexpr int kMinCommentsWidth = 150;

}  // namespace kv
