#pragma once
#include "core/DefEditor.h"

// The raw editor of where each system's digital lines are.
class TDIOFunctionForm : public TDefEditor
{
    Q_OBJECT
public:
    explicit TDIOFunctionForm(QWidget *owner = nullptr);
};
