/*
 * Holds a fixed map from number to text, filled once in the constructor. Text looks a number up
 * and gives empty text for any number outside 0 to 13.
 */
#include "launcher/steam/RichPresenceTable.h"

namespace kv {

RichPresenceTable::RichPresenceTable()
    : entries{{0, "status"},
              {1, "steam_display"},
              {2, "#StatusWithID"},
              {3, "#StatusWithoutID"},
              {4, "#StatusCustom"},
              {5, "gamestatus"},
              {6, "id"},
              {7, "World"},
              {8, "Lobby"},
              {9, "TitleScreen"},
              {10, "Questing"},
              {11, "Bossing"},
              {12, "Skilling"},
              {13, "POH"}} {}

// Uses find because operator[] would insert, and it is not available on a const map.
std::string RichPresenceTable::Text(int32_t number) const {
    const auto found = entries.find(number);
    return found == entries.end() ? std::string() : found->second;
}

}  // namespace kv
