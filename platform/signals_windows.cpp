// The Windows console's control events: the break key, and the end of the program when its window
// closes. Windows runs the handler on a thread of its own and ends the process when it returns (a
// closed window waits about 5 seconds for it), so the whole end is done before it returns.
#include <windows.h>

#include "platform/exitstatus.h"
#include "platform/terminal_windows.h"

namespace {

using namespace platform::realconsole;

// What each control event does: the break key typed, or the end with the status a Unix run gives
// for the same loss (the terminal gone: SIGHUP's).
struct ControlRule {
    DWORD event;
    bool isBreak;
    int status;
};
constexpr ControlRule controlRules[] = {
    // Typed Ctrl+C reaches the program as a key (the console's processed input is off); these two
    // come from GenerateConsoleCtrlEvent or the Break key, and are the PC's break key just the same.
    {CTRL_C_EVENT, true, platform::exitInterrupted},
    {CTRL_BREAK_EVENT, true, platform::exitInterrupted},
    {CTRL_CLOSE_EVENT, false, platform::exitHangup},
    {CTRL_LOGOFF_EVENT, false, platform::exitHangup},
    {CTRL_SHUTDOWN_EVENT, false, platform::exitHangup},
};

BOOL WINAPI onControlEvent(DWORD event) {
    for (const ControlRule& rule : controlRules) {
        if (rule.event != event) continue;
        if (!rule.isBreak) endFromOtherThread(rule.status);
        typeBreakKey();
        return TRUE;
    }
    return FALSE;
}

} // namespace

namespace platform::realconsole {

void installControlHandler() { ::SetConsoleCtrlHandler(onControlEvent, TRUE); }

} // namespace platform::realconsole
