#include "vorlanx/insert.h"

#include <cmath>
#include <iterator>
#include <string>
#include <string_view>

#include "vorlanx/colours.h"
#include "vorlanx/console.h"
#include "vorlanx/printerchannel.h"
#include "vorlanx/shotrecord.h"

namespace vorlanx {

namespace {

struct TextDetail {
    std::string_view prompt;
    std::string ShotRecord::*field; // nullptr for the one number, the powder weight
};

// Asked in this order on rows 5 to 10; each reply is typed from column 53.
constexpr TextDetail loadDetails[] = {
    {"Primer type or number (ie. No. 210)     >  ", &ShotRecord::primerType},
    {"Primer Manufacturer   (ie. Federal)     >  ", &ShotRecord::primerMaker},
    {"Powder type or number (ie. H335)        >  ", &ShotRecord::powderType},
    {"Powder weight in grains (ie. 26.7)      >  ", nullptr},
    {"Bullet configuration  (ie. FMJ)         >  ", &ShotRecord::bulletConfig},
    {"Bullet Manufacturer   (ie. Sierra)      >  ", &ShotRecord::bulletMaker},
};

// Each detail's text of the last card, for Up at the next: none of them is checked, so every
// text taken is kept.
std::string keptDetails[std::size(loadDetails)];

void askLoadDetails() {
    for (std::size_t at = 0; at < std::size(loadDetails); ++at) {
        const TextDetail& detail = loadDetails[at];
        moveCursor(5 + static_cast<int>(at), 10);
        if (detail.field)
            shot.*detail.field = enterText(detail.prompt, Prompt::plain, &keptDetails[at]);
        else
            shot.powderWeight = enterNumber(detail.prompt, Prompt::plain, &keptDetails[at]);
    }
}

void print(std::string_view text) { printText(Channel::printer, text); }
void printEnd(std::string_view text) { printLine(Channel::printer, text); }
void printValue(float value) { printNumber(Channel::printer, value, false); }

// The rule is a full printer line, so the channel ends it by itself and the rule's own line end
// leaves an empty line under it.
void printRule() { printEnd(charRun(printerWidth, 95)); }

void printCard() {
    printRule();
    printEnd("");
    print("                    CARTRIDGE ");
    printEnd(shot.cartridge);
    printEnd("");
    print("LOAD =");
    printValue(shot.powderWeight);
    print(" grains of ");
    printEnd(shot.powderType);
    print("BULLET =");
    printValue(shot.bulletWeight);
    print("grain ");
    print(shot.bulletConfig);
    print(" by ");
    printEnd(shot.bulletMaker);
    print("PRIMER = ");
    print(shot.primerType);
    print(" by ");
    printEnd(shot.primerMaker);
    print("MUZZLE VELOCITY = ");
    printValue(shot.muzzleVelocity);
    printEnd("feet / second");
    print("TERMINAL VELOCITY = ");
    printMasked(Channel::printer, "####", shot.velocityAtTarget, false);
    printEnd(" feet / second");
    printEnd("");
    printEnd("Notes:");
    print("    With ZERO at");
    printValue(shot.zeroRange);
    print("yards expect a ");
    printMasked(Channel::printer, "###.#", std::fabs(shot.targetOffset), false);
    print(" inch ");
    print(shot.offsetWord);
    print(" at");
    printValue(shot.targetRange);
    printEnd("yards.");
    for (int line = 0; line < 6; ++line) printEnd("");
    printRule();
}

} // namespace

void printAmmoBoxInsert() {
    clearScreen();
    askLoadDetails();
    moveCursor(15, 5);
    setColours(red, white);
    printLine(Channel::screen, "     TURN ON PRINTER -- Press any key when ready to print Insert");
    setColours(normalText);
    waitForKey();
    printCard();
    // One card is one job, sent now rather than when the program ends; a printer that fails offers
    // to print it again or keep it in a file.
    deliverCard("vorlanx load card: " + shot.cartridge);
}

} // namespace vorlanx
