// Refused: the core stands on nothing above it.
#include "wod/wod_reader.h"
