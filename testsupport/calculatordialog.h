// Test support: the calculator's road through its questions on a real terminal, as its user takes it.
//
// Header only: it works a real-terminal harness, which only the real-terminal tests link. The steps are
// templates over the session, so that both the pty harness (testsupport/pty_session.h) and a
// multiplexer's pane serve: a session offers waitForText(text), send(bytes) and screenText(). Each step
// waits for the text it answers, so a slow machine only makes it slower; a missing text fails the test
// with the screen as it stood. Call the steps inside ASSERT_NO_FATAL_FAILURE.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

namespace testsupport::calculatordialog {

// The calculator's own texts the steps wait for, trailing blanks included.
inline constexpr std::string_view instructionsQuestion = "Do you need instructions (Y/N) ? ";
inline constexpr std::string_view cartridgePrompt = "CARTRIDGE  ";
inline constexpr std::string_view typeMenuLastChoice = "8) Other    #";
inline constexpr std::string_view coefficientPrompt = "PLEASE FURNISH >";
inline constexpr std::string_view insertQuestion = "Ammo Box Data Insert (Y/N) ? ";
inline constexpr std::string_view primerPrompt = "Primer type or number";
inline constexpr std::string_view printerPrompt = "TURN ON PRINTER";
inline constexpr std::string_view anotherBulletQuestion = "Another bullet  ? ";

// The worked example's seven entries in the order the screen asks them: cartridge, bullet weight,
// diameter, muzzle velocity, sight height, zero range and target range.
inline constexpr std::string_view workedEntries[] = {"30-06", "150", ".308", "2900", "1.5", "200", "300"};
inline constexpr std::size_t entryCount = std::size(workedEntries);

// The worked example's entries from the one at `from` on, each with its Enter, as one typist's burst;
// the target range may be another.
inline std::string typedEntries(std::size_t from = 0, std::string_view targetRange = workedEntries[entryCount - 1]) {
    std::string keys;
    for (std::size_t at = from; at < entryCount; ++at) {
        keys += at + 1 == entryCount ? targetRange : workedEntries[at];
        keys += '\r';
    }
    return keys;
}

// Seven Enters: every entry blank, which the checks refuse, so the pass goes to "Another bullet".
inline std::string blankEntries() { return std::string(entryCount, '\r'); }

// The insert's six load details, each with its Enter.
inline constexpr std::string_view typedLoadDetails = "No. 210\rFederal\rH335\r26.7\rFMJ\rSierra\r";

// From the title screen as it comes up: no instructions, to the data-entry screen's first prompt.
template <typename Session> void skipInstructions(Session& term) {
    ASSERT_TRUE(term.waitForText(instructionsQuestion)) << term.screenText();
    term.send("N\r");
    ASSERT_TRUE(term.waitForText(cartridgePrompt)) << term.screenText();
}

// At the data-entry screen: the worked example's entries from `from` on, to the type menu of its
// 150 grains .308 inch bullet.
template <typename Session>
void enterWorkedExample(Session& term, std::size_t from = 0, std::string_view targetRange = workedEntries[entryCount - 1]) {
    term.send(typedEntries(from, targetRange));
    ASSERT_TRUE(term.waitForText(typeMenuLastChoice)) << term.screenText();
}

// At the type menu: "Other", whose coefficient is not in the catalogue, and .4 typed for it; it ends
// at the chart's insert question.
template <typename Session> void furnishCoefficient(Session& term) {
    term.send("8\r");
    ASSERT_TRUE(term.waitForText(coefficientPrompt)) << term.screenText();
    term.send(".4\r");
    ASSERT_TRUE(term.waitForText(insertQuestion)) << term.screenText();
}

// At the data-entry screen: the whole worked example, to its chart and the insert question.
template <typename Session>
void workedExampleToChart(Session& term, std::string_view targetRange = workedEntries[entryCount - 1]) {
    ASSERT_NO_FATAL_FAILURE(enterWorkedExample(term, 0, targetRange));
    ASSERT_NO_FATAL_FAILURE(furnishCoefficient(term));
}

// At the data-entry screen: seven blank entries, to the "Another bullet" question.
template <typename Session> void enterBlanks(Session& term) {
    term.send(blankEntries());
    ASSERT_TRUE(term.waitForText(anotherBulletQuestion)) << term.screenText();
}

// At the insert question: Y and the six load details, to the printer's key.
template <typename Session> void enterLoadDetails(Session& term) {
    term.send("Y\r");
    ASSERT_TRUE(term.waitForText(primerPrompt)) << term.screenText();
    term.send(typedLoadDetails);
    ASSERT_TRUE(term.waitForText(printerPrompt)) << term.screenText();
}

// Waits for "Another bullet" and answers it: "Y" for another pass, anything else ends the program.
template <typename Session> void answerAnotherBullet(Session& term, std::string_view answer) {
    ASSERT_TRUE(term.waitForText(anotherBulletQuestion)) << term.screenText();
    term.send(std::string(answer) + "\r");
}

} // namespace testsupport::calculatordialog
