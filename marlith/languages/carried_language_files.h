#pragma once
// The language files and flags the configurator carries inside itself, so a
// lone copy of the program fills an empty LANGUAGE folder with exactly what
// an installation puts into share/marlith/LANGUAGE.
#include <vector>

#include "marlith/workspace/startup.h"

namespace marlith {

// Every carried file, by file name (UTF-8), in name order.
std::vector<Language_Seed_File> Carried_Language_Files();

}  // namespace marlith
