#pragma once
#include "core/DefEditor.h"

// The raw editor of the port definitions.
class TPortDefsForm : public TDefEditor
{
    Q_OBJECT
public:
    explicit TPortDefsForm(QWidget *owner = nullptr);
};
