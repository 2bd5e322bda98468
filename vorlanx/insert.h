// The ammo box insert: the six load details asked on a fresh screen and the load card sent to the printer.
// "Insert" here is always this printed card; the line editor's Insert key (insert mode) is another thing.
#pragma once

namespace vorlanx {

// Asks the load details, waits for the printer to be readied and prints the card.
void printAmmoBoxInsert();

} // namespace vorlanx
