#pragma once
#include "core/Texteditor.h"

class QAction;

// "LMX RADIAL CALIBRATION AND FOCUSING": the steps of the focus tool's
// radial calibration and focusing, as a rich text the user may print or save.
class TAlignHelp : public TRTFfrm
{
    Q_OBJECT
public:
    explicit TAlignHelp(QWidget *parent = nullptr);

    QAction *Close1 = nullptr;
};
