#pragma once
#include "core/DefEditor.h"

// The raw editor of the input range definitions.
class TRangeDefFrm : public TDefEditor
{
    Q_OBJECT
public:
    explicit TRangeDefFrm(QWidget *owner = nullptr);
};
