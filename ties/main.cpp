#include "ties/flow.h"

int main() { ties::runTies(); }
