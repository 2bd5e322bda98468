// Placeholder until the real printer port lands.
#include "platform/printer.h"
