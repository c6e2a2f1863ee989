#pragma once
// The scripted prompt that also really shows what the program shows, so that
// a shown window's own show, timers and window-manager handling run; modal
// windows are still answered in code.
#include "core/Prompt.h"

#include <QWidget>

class TShowingPrompt : public TScriptedPrompt
{
public:
    void Show(QWidget *window) override
    {
        TScriptedPrompt::Show(window);
        window->show();
    }
};
