// Keeping the favorites safe: the three-way merge of two writers' changes, the repair of a
// damaged stored value, and the backups kept before a stored value is replaced; each in a
// header of its own, gathered here.
#pragma once

#include "FavBackup.h"
#include "FavMerge.h"
#include "FavRepair.h"
