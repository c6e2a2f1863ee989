#pragma once
#include "core/Texteditor.h"

// The instrument's stored calibration and hardware parameters as a dated
// report in the rich-text editor: light sources, stepping-motor axes, vacuum
// gauge, detector offsets and COM ports, each section with a line telling
// where to change it. Made once, at construction; edits are the user's own.
class TCalParmFrm : public TRTFfrm
{
    Q_OBJECT
public:
    explicit TCalParmFrm(QWidget *parent = nullptr);

    void BuildReport();
    void AddLightSources();
    void AddSteppers();
    void AddVacuumGauge();
    void AddDetectorOffsets();
    void AddCOMPorts();

private:
    // A plain or bold line, left-aligned.
    void Line(const QString &text, bool bold = false);
    // The system's name ("" with an error-log entry when it has none).
    static QString SystemName(int system);
};
