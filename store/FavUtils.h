// Unit FavUtils: the favorites collection, its record helpers, its component stream, its
// registry stream and the folder test. Each lives in a header of its own; this one gathers
// them for the units that use the store as a whole.
#pragma once

#include "ComponentStream.h"
#include "FavoriteItems.h"
#include "RecordView.h"
#include "RegistryStream.h"
