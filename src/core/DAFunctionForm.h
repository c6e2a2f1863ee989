#pragma once
#include "core/DefEditor.h"

// The raw editor of where each system's analog outputs are.
class TDAFunctionForm : public TDefEditor
{
    Q_OBJECT
public:
    explicit TDAFunctionForm(QWidget *owner = nullptr);
};
