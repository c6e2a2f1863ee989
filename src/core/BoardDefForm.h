#pragma once
#include "core/DefEditor.h"

// The raw editor of the interface boards.
class TBoardDefForm : public TDefEditor
{
    Q_OBJECT
public:
    explicit TBoardDefForm(QWidget *owner = nullptr);
};
