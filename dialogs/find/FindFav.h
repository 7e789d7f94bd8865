// Unit FindFav: the Find Favorite picker, which finds a favorite by a few of its letters.
#pragma once

#include <optional>

class TFavoriteFinder;

// The picker's topic in the add-in's help file.
inline constexpr int FindFavHelpContext = 150;

// Shows the picker modally over the favorites of `finder`; returns the id of the favorite the
// user chose (Enter / Open / double click), or nothing when cancelled.
std::optional<int> FindFavorite(const TFavoriteFinder& finder);
