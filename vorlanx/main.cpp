#include "vorlanx/console.h"
#include "vorlanx/mainloop.h"

int main() {
    console::startConsole();
    runCalculator();
}
