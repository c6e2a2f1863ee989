#include "setup/ViewRelationships.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TViewRelationships::TViewRelationships(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ViewRelationships"));
    setWindowTitle(QStringLiteral("RUV variable relationships"));
    const struct {
        const char *Group;
        QStringList Entries;
    } groups[] = {
        {"Experiment", {"User identification", "Date", "Experiment name", "Output file location"}},
        {"Method", {"Method name", "Creation date", "Machine start/stop options", "Optical systems to use"}},
        {"Setup", {"Rotor type", "Cell types", "Centerpiece types", "Setup name", "Creation date"}},
        {"Method steps", {"Rotor speed", "Temperature", "Delay before starting step", "Interval between repetitions", "Number of repetitions"}},
        {"Logging", {"Error log", "User notes", "Detailed run log"}},
    };
    auto *grid = new QGridLayout;
    int i = 0;
    for (const auto &g : groups) {
        auto *box = new QGroupBox(QString::fromLatin1(g.Group), this);
        box->setObjectName(QString::fromLatin1(g.Group).remove(QLatin1Char(' ')));
        auto *entries = new QVBoxLayout(box);
        for (const QString &e : g.Entries)
            entries->addWidget(new QLabel(e, box));
        entries->addStretch();
        grid->addWidget(box, i / 3, i % 3);
        ++i;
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
