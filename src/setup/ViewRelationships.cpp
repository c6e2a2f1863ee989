/*
 * Builds a fixed dialog in its constructor: five titled boxes of labels with four arrows between
 * them, and an OK button that closes it. Two local tables drive the layout, one row per box and
 * one per arrow, each naming its own grid cell. Boxes and arrows share one grid, so moving a box
 * means moving the arrows beside it too.
 */
#include "setup/ViewRelationships.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

TViewRelationships::TViewRelationships(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ViewRelationships"));
    setWindowTitle(QStringLiteral("RUV variable relationships"));
    // The experiment in the middle: its method (with the steps below it) to
    // the left, its set-up to the right, its logs below.
    const struct {
        const char *Group;
        QStringList Entries;
        int Row, Column;
    } groups[] = {
        {"Experiment", {"User identification", "Date", "Experiment name", "Output file location"}, 0, 2},
        {"Method", {"Method name", "Creation date", "Machine start/stop options", "Optical systems to use"}, 0, 0},
        {"Setup", {"Rotor type", "Cell types", "Centerpiece types", "Setup name", "Creation date"}, 0, 4},
        {"Method steps", {"Rotor speed", "Temperature", "Delay before starting step", "Interval between repetitions", "Number of repetitions"}, 2, 0},
        {"Logging", {"Error log", "User notes", "Detailed run log"}, 2, 2},
    };
    auto *grid = new QGridLayout;
    for (const auto &g : groups) {
        auto *box = new QGroupBox(QString::fromLatin1(g.Group), this);
        // The title without its spaces is the object name, so "Method steps" gives Methodsteps;
        // retitling a box changes its object name as well.
        box->setObjectName(QString::fromLatin1(g.Group).remove(QLatin1Char(' ')));
        auto *entries = new QVBoxLayout(box);
        for (const QString &e : g.Entries)
            entries->addWidget(new QLabel(e, box));
        // Takes up the spare height below the last label, so a short list stays at the top when
        // its neighbour in the grid row is taller.
        entries->addStretch();
        grid->addWidget(box, g.Row, g.Column);
    }
    // Flat picture buttons that only show how the groups hang together.
    const struct {
        QStyle::StandardPixmap Picture;
        int Row, Column;
    } links[] = {
        {QStyle::SP_ArrowLeft, 0, 1},
        {QStyle::SP_ArrowRight, 0, 3},
        {QStyle::SP_ArrowDown, 1, 0},
        {QStyle::SP_ArrowDown, 1, 2},
    };
    int n = 0;
    for (const auto &l : links) {
        auto *link = new QToolButton(this);
        // Counted up before use, so the names run from SpeedButton1 to SpeedButton4 in table
        // order; a row inserted higher up renumbers those after it.
        link->setObjectName(QStringLiteral("SpeedButton") + QString::number(++n));
        link->setAutoRaise(true);
        link->setFocusPolicy(Qt::NoFocus);
        link->setIcon(style()->standardIcon(l.Picture));
        link->setIconSize(QSize(24, 24));
        grid->addWidget(link, l.Row, l.Column, Qt::AlignCenter);
    }
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
