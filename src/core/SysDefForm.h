#pragma once
#include "core/DefEditor.h"

// The raw editor of the system definitions.
class TSysDefForm : public TDefEditor
{
    Q_OBJECT
public:
    explicit TSysDefForm(QWidget *owner = nullptr);
};
