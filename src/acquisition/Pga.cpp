/*
 * Turns a gain code into the amplifier's two select bits and writes them to the board.
 */
#include "acquisition/Pga.h"

#include "core/Options.h"
#include "instrument/ADSetting.h"
#include "instrument/Adboard.h"

TPGA::TPGA(QObject *owner, int board, int port, int lowBit, int highBit)
    : QObject(owner), FBoard(board), FPort(port), FLowBit(lowBit), FHighBit(highBit)
{
}

void TPGA::SetBitValues(int low, int high)
{
    FLowValue = low ? 1 : 0;
    FHighValue = high ? 1 : 0;
}

void TPGA::SetGain(int code)
{
    // Codes 0 and 1 give low 0, high 0; 2 and 3 give 1, 0; 4 gives 0, 1; from 5 on both are 1.
    if (code < 5) {
        FLowValue = (code >> 1) & 1;
        FHighValue = (code >> 2) & 1;
    } else {
        FLowValue = 1;
        FHighValue = 1;
    }
    const bool testing = TestingMode();
    // The values above are kept even when nothing is written.
    if (testing || FBoard < 0 || !ADBoard)
        return;
    ADBoard->SetBit(FBoard, FPort, FLowBit, static_cast<uint16_t>(FLowValue));
    ADBoard->SetBit(FBoard, FPort, FHighBit, static_cast<uint16_t>(FHighValue));
}

void TPGA::ApplySetting(const ADSetting &item)
{
    SetGain(item.Gain);
}
