// The cell set-up window on a bare rotor set-up in memory, with no machine
// behind it: the per-cell tables follow the rotor's hole count.
#include "acquisition/Flocellsetfrm.h"
#include "core/Prompt.h"
#include "instrument/ADSetting.h"
#include "setup/Celldata.h"
#include "setup/Flowavelength.h"
#include "setup/Rotordata.h"

#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

TEST(CellSetupWindow, ARotorWithMoreThanEightHolesKeepsEveryCellsGains)
{
    TScriptedPromptScope prompt;
    RotorData rotor;
    rotor.SetNumberOfHoles(12);
    for (CellData *cell : rotor.GetCells())
        cell->SetNumberOfChannels(1);
    TheRotorData = &rotor;
    {
        TFloCellSetupFrm window;
        window.show();
        EXPECT_EQ(window.NumberOfCells, 12);
        ASSERT_EQ(window.VoltageText.size(), 12);
        for (int i = 0; i < 11; ++i)
            window.CellDownBtnClick(window.CellDownBtn); // backwards from cell 1: 12, 11, ...
        EXPECT_EQ(window.CellNumTxt->text(), QStringLiteral("2"));
        window.CellDownBtnClick(window.CellDownBtn);
        window.CellDownBtnClick(window.CellDownBtn);
        EXPECT_EQ(window.CurrentCell, 11);
        window.VBar->setValue(3210);
        window.WriteCellGains(11);
        EXPECT_EQ(rotor.GetCell(11)->GetWavelengths()->GetCurrent()->Voltage, 3210);
        window.AllGainsSameBtnClick();
        EXPECT_EQ(rotor.GetCell(8)->GetWavelengths()->GetCurrent()->Voltage, 3210);
    }
    TheRotorData = nullptr;
}

} // namespace
