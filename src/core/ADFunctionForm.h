#pragma once
#include "core/DefEditor.h"

// The raw editor of where each system's analog inputs are.
class TADFunctionForm : public TDefEditor
{
    Q_OBJECT
public:
    explicit TADFunctionForm(QWidget *owner = nullptr);
};
