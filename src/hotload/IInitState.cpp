/*
 * Turns a state number into its enumerator's spelling through one switch.
 */
#include "hotload/IInitState.h"

const char* EM_GameStateName(EM_GameState state) {
    switch (state) {
        case EM_GameState::emState_Logo: return "emState_Logo";
        case EM_GameState::emState_CheckVer: return "emState_CheckVer";
        case EM_GameState::emState_Demo: return "emState_Demo";
        case EM_GameState::emState_Login: return "emState_Login";
        case EM_GameState::emState_Game: return "emState_Game";
        case EM_GameState::emState_End: return "emState_End";
    }
    // Reached only by a value that is none of the enumerators, such as a cast 7.
    return "emState_End";
}
