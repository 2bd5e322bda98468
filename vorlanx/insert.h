// The ammo box insert: the six load details asked on a fresh screen and the load card sent to the printer.
#pragma once

namespace vorlanx {

// Asks the load details, waits for the printer to be readied and prints the card.
void printAmmoBoxInsert();

} // namespace vorlanx
