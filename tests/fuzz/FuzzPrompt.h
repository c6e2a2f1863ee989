#pragma once
// A scripted prompt installed for the whole run, so that no input can open a
// window; it records what would have been shown.
#include "core/Prompt.h"

inline TScriptedPrompt &FuzzPrompt()
{
    static TScriptedPrompt prompt;
    static bool installed = (TPrompt::Install(&prompt), true);
    (void)installed;
    return prompt;
}
