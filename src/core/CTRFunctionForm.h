#pragma once
#include "core/DefEditor.h"

// The raw editor of where each system's counters are.
class TCTRFunctionForm : public TDefEditor
{
    Q_OBJECT
public:
    explicit TCTRFunctionForm(QWidget *owner = nullptr);
};
