#include <string_view>

#include "platform/printer.h"
#include "vorlanx/console.h"
#include "vorlanx/mainloop.h"

int main(int argc, char** argv) {
    // -P DEST chooses the printer, as lpr has it.
    if (argc == 3 && std::string_view(argv[1]) == "-P") platform::setPrinterDestination(argv[2]);
    vorlanx::startConsole();
    vorlanx::runCalculator();
}
