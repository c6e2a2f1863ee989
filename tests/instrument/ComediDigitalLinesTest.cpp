// The 8255 lines of the boards as their drivers lay them out: a mode write
// of an 8255 clears the output latches of all its ports.
#include "ComediLayerFixture.h"

// The auxiliary lines and the laser's lines on port C stay as the program set
// them when the ports are set up again (the board stopped and started) or a
// port of the same 8255 changes its direction.
TEST_F(ComediBoardLibrary, OutputsStayAsTheyWereAcrossAReconfiguration)
{
    OpenInstrument();
    auto board = MakeBoard();
    ASSERT_TRUE(board->StartADBoard());
    TFakeDevice &counter = *Comedi.Device("/dev/comedi1"), &digital = *Comedi.Device("/dev/comedi2");
    board->SetBit(1, TBoardLibrary::AuxPort, 3, 1);
    board->SetBit(1, TBoardLibrary::FirstPortA, 17, 1);
    ASSERT_EQ(digital.Lines[3], 1u);
    ASSERT_EQ(counter.Lines[17], 1u);

    // The same directions again: no mode write reaches an 8255.
    Comedi.Calls.clear();
    for (const auto &[port, direction] :
         {std::pair{TBoardLibrary::AuxPort, TBoardLibrary::DigitalOut}, {TBoardLibrary::FirstPortA, TBoardLibrary::DigitalIn},
          {TBoardLibrary::FirstPortCL, TBoardLibrary::DigitalOut}, {TBoardLibrary::FirstPortCH, TBoardLibrary::DigitalOut}})
        EXPECT_EQ(Layer.ConfigurePort(1, port, direction), 0);
    EXPECT_TRUE(Comedi.CallsOf("comedi_dio_config").isEmpty());
    EXPECT_EQ(digital.Lines[3], 1u);
    EXPECT_EQ(counter.Lines[17], 1u);

    // Port B turned to outputs: its mode write cleared port C, whose line is set again.
    Comedi.Calls.clear();
    EXPECT_EQ(Layer.ConfigurePort(1, TBoardLibrary::FirstPortB, TBoardLibrary::DigitalOut), 0);
    EXPECT_EQ(Comedi.Calls, QStringList({"comedi_dio_config /dev/comedi1 2 8 1", "comedi_dio_write /dev/comedi1 2 17 1"}));
    EXPECT_EQ(counter.Lines[17], 1u);
    EXPECT_TRUE(Env.Errors.isEmpty()) << Env.Errors.join(" | ").toStdString();
}
