// Refused: the capture layer and the WOD layer are siblings; the export
// writer beneath both is theirs to use.
#include "export/export_writer.h"
#include "wod/wod_csv.h"
