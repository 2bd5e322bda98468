// Placeholder until the real terminal backend lands.
#include "platform/terminal.h"
