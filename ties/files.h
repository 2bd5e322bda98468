// The tool's files, as the rest of the tool sees them: their names (listnames.h), the reader
// (listreader.h) and the writer (listwriter.h).
#pragma once
#include "ties/listnames.h"
#include "ties/listreader.h"
#include "ties/listwriter.h"
