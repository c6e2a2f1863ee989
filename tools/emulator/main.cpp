// zev-emulator: plays the centrifuge drive and the stepping-motor controller on
// two pseudo-terminals, for trying the program's serial links without an
// instrument. Prints the two slave paths, then reads control lines on stdin.
#include "InstrumentEmulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <cstdio>
#include <unistd.h>

// Options are applied before the terminals are created, and the paths are printed only after the
// starting faults are set, so a program that waits for the paths meets the emulator fully
// configured. Returns 1 when a terminal cannot be opened, otherwise the event loop's exit code.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zev-emulator"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Instrument emulator. Control lines on stdin:\n"
        "  drive fault badsum|short|stray|split|join|silent on|off\n"
        "  stepper fault split|stray|silent|error on|off\n"
        "  drive send <frame body>   (for example: drive send E07, drive send RC)\n"
        "  quit"));
    parser.addHelpOption();
    QCommandLineOption units(QStringLiteral("units"), QStringLiteral("Stepper units on the chain."), QStringLiteral("n"), QStringLiteral("2"));
    QCommandLineOption ramp(QStringLiteral("ramp"), QStringLiteral("Rotor ramp in rpm per second."), QStringLiteral("rpm"), QStringLiteral("20000"));
    QCommandLineOption speed(QStringLiteral("step-speed"), QStringLiteral("Stepper speed in counts per second."), QStringLiteral("counts"), QStringLiteral("50000"));
    QCommandLineOption driveFaults(QStringLiteral("drive-faults"), QStringLiteral("Drive faults to start with, comma-separated."), QStringLiteral("list"));
    QCommandLineOption stepperFaults(QStringLiteral("stepper-faults"), QStringLiteral("Stepper faults to start with, comma-separated."), QStringLiteral("list"));
    parser.addOptions({units, ramp, speed, driveFaults, stepperFaults});
    // Ends the process itself after printing help or on an unknown option.
    parser.process(app);

    // Text that is not a number converts to 0, which the stepper emulator raises to one unit.
    TInstrumentEmulator emulator(parser.value(units).toInt());
    emulator.Drive.RampRpmPerSecond = parser.value(ramp).toDouble();
    // The speed divides the distance in StartMove, so it is kept at 1 or more; zero, negative or
    // unreadable values all become 1.
    emulator.Steppers.CountsPerSecond = qMax(1.0, parser.value(speed).toDouble());
    if (!emulator.Create()) {
        std::fprintf(stderr, "zev-emulator: no pseudo-terminal: %s\n", qPrintable(emulator.ErrorText()));
        return 1;
    }
    // Each name is turned into a normal control line, so "split,join" runs "drive fault split on"
    // and then "drive fault join on". An unknown name is reported and startup goes on.
    for (const QString &f : parser.value(driveFaults).split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!emulator.Control(QStringLiteral("drive fault ") + f + QStringLiteral(" on")))
            std::fprintf(stderr, "zev-emulator: unknown drive fault %s\n", qPrintable(f));
    for (const QString &f : parser.value(stepperFaults).split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!emulator.Control(QStringLiteral("stepper fault ") + f + QStringLiteral(" on")))
            std::fprintf(stderr, "zev-emulator: unknown stepper fault %s\n", qPrintable(f));

    std::printf("drive: %s\nstepper: %s\n", qPrintable(emulator.DrivePty.SlavePath()), qPrintable(emulator.StepperPty.SlavePath()));
    // Stdout is fully buffered when it goes to a pipe, so without the flush a script waiting for
    // the paths would not see them.
    std::fflush(stdout);

    QObject::connect(&emulator.Drive, &TDriveEmulator::FrameReceived, [](const QByteArray &body) {
        std::printf("drive <- %s\n", body.constData());
        std::fflush(stdout);
    });

    // Watching stdin from the event loop lets the timers and terminals keep working between
    // control lines.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QTextStream in(stdin);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        const QString line = in.readLine();
        // A null line means the end of input, which quits just as "quit" does; a blank line is
        // empty but not null, and is ignored below.
        if (line.isNull() || line.trimmed() == QLatin1String("quit")) {
            app.quit();
            return;
        }
        if (!line.trimmed().isEmpty() && !emulator.Control(line))
            std::fprintf(stderr, "zev-emulator: not understood: %s\n", qPrintable(line));
    });
    return app.exec();
}
