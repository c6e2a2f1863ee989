#pragma once
#include "core/DefEditor.h"

// The raw editor of the function definitions.
class TFuncDefForm : public TDefEditor
{
    Q_OBJECT
public:
    explicit TFuncDefForm(QWidget *owner = nullptr);
};
