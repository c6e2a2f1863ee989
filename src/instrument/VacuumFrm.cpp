/*
 * Shows a gauge's four conversion parameters in an editable one-row grid next to the voltage and
 * pressure read from it. A private copy of the four numbers links the parts: it is filled from the
 * table, changed by each valid cell entry, copied to the gauge and written to the table by OK.
 * Execute runs the whole cycle and ends with Closing, which makes the gauge load its stored row
 * again.
 */
#include "instrument/VacuumFrm.h"

#include "core/Datamod.h"
#include "core/Prompt.h"
#include "core/WindowFit.h"
#include "core/XLTable.h"
#include "instrument/VacuumSystem.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>

namespace {
const char *const Params[4] = {"VacParam1", "VacParam2", "VacParam3", "VacParam4"};

// The user's number format without group separators, as an entry is read back.
QLocale Numbers()
{
    // With separators rejected, "1,000" in an English locale is refused rather than read as a
    // thousand.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

// "##0.###": up to three decimals, no trailing zeros.
QString VoltText(double v)
{
    const QLocale locale = Numbers();
    const QChar point = locale.decimalPoint().at(0);
    // 1.6 is first "1.600" and ends as "1.6"; 2.0 ends as "2". The loop stops once the decimal
    // point is gone, so the zero of "10" survives.
    QString t = locale.toString(v, 'f', 3);
    while (t.contains(point) && (t.endsWith(QLatin1Char('0')) || t.endsWith(point)))
        t.chop(1);
    return t;
}
}

TVacuumFrm::TVacuumFrm(TVacuumGauge &gauge, QWidget *parent) : QDialog(parent), FGauge(gauge)
{
    setObjectName(QStringLiteral("VacuumFrm"));
    setWindowTitle(QStringLiteral("Vacuum gauge parameters"));
    auto *grid = new QGridLayout(this);
    Grid = new QTableWidget(1, 4, this);
    Grid->setObjectName(QStringLiteral("DBGrid1"));
    QStringList headers;
    for (const char *p : Params)
        headers << QLatin1String(p);
    Grid->setHorizontalHeaderLabels(headers);
    Grid->verticalHeader()->hide();
    TWindowFit::FitColumns(Grid);
    grid->addWidget(Grid, 0, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Function  is: Pressure = Parm1*(V-Parm2)^Parm3 - Parm4"), this), 1, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Voltage: "), this), 2, 0);
    VoltTxt = new QLabel(this);
    VoltTxt->setObjectName(QStringLiteral("VoltTxt"));
    grid->addWidget(VoltTxt, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Vacuum: "), this), 2, 2);
    VacTxt = new QLabel(this);
    VacTxt->setObjectName(QStringLiteral("VacTxt"));
    grid->addWidget(VacTxt, 2, 3);
    OKbtn = new QPushButton(QStringLiteral("OK"), this);
    OKbtn->setObjectName(QStringLiteral("OKbtn"));
    grid->addWidget(OKbtn, 3, 3);
    connect(OKbtn, &QPushButton::clicked, this, &TVacuumFrm::OKbtnClick);
    connect(Grid, &QTableWidget::cellChanged, this, &TVacuumFrm::CellChanged);

    // The grid shows the stored row.
    FLoading = true;
    // Setting an item fires cellChanged, which FLoading keeps from being taken for an entry by the
    // user. Without a readable row the four values start at zero.
    TXLTable *table = XLMTables ? XLMTables->VacuumGauge : nullptr;
    const bool have = table && table->Open() && (table->First(), !table->IsEmpty());
    for (int i = 0; i < 4; ++i) {
        FShown[i] = have ? table->FieldByName(QLatin1String(Params[i])).AsFloat() : 0.0;
        Grid->setItem(0, i, new QTableWidgetItem(Numbers().toString(FShown[i], 'g', 15)));
    }
    FLoading = false;
    ShowReading();
}

int TVacuumFrm::Execute(TVacuumGauge &gauge, QWidget *parent)
{
    auto *window = new TVacuumFrm(gauge, parent);
    const int result = TPrompt::Current().Exec(window);
    // Runs after OK and Cancel alike, and before the delete because it is a method of the window.
    // It drops parameters that were tried in the grid but not stored.
    window->Closing();
    delete window;
    return result;
}

void TVacuumFrm::ShowReading()
{
    // Called for its effect on Volts, which both labels then show. The pressure is converted again
    // so that the label has a number for that same voltage.
    const int vacuum = FGauge.ReadVacuum();
    Q_UNUSED(vacuum);
    VacTxt->setText(QString::number(FGauge.ConvertToPressure(FGauge.Volts)));
    VoltTxt->setText(VoltText(FGauge.Volts));
}

void TVacuumFrm::CellChanged(int row, int column)
{
    if (FLoading || row != 0 || column < 0 || column > 3)
        return;
    QTableWidgetItem *item = Grid->item(row, column);
    bool ok = false;
    const double value = item ? Numbers().toDouble(item->text().trimmed(), &ok) : 0.0;
    if (!ok) {
        // Refused: the cell gets its previous value back.
        FLoading = true;
        // Putting the old text back fires cellChanged again; FLoading stops that second call.
        if (item)
            item->setText(Numbers().toString(FShown[column], 'g', 15));
        FLoading = false;
        TPrompt::Error(QStringLiteral("'%1' is not a valid floating point value").arg(item ? item->text() : QString()),
                       windowTitle());
        return;
    }
    FShown[column] = value;
    ShowReading();
    FGauge.VacParam1 = FShown[0];
    FGauge.VacParam2 = FShown[1];
    FGauge.VacParam3 = FShown[2];
    FGauge.VacParam4 = FShown[3];
}

void TVacuumFrm::OKbtnClick()
{
    TXLTable *table = XLMTables ? XLMTables->VacuumGauge : nullptr;
    if (table && table->Open()) {
        // The table holds one set of parameters: an existing first row is edited, and a row is
        // appended only when there is none.
        table->First();
        const bool ok = table->IsEmpty() ? table->Append() : table->Edit();
        if (ok) {
            for (int i = 0; i < 4; ++i)
                table->FieldByName(QLatin1String(Params[i])).SetAsFloat(FShown[i]);
            // A refused post is cancelled and the window stays open with the entries still in the
            // grid, so OK can be tried again.
            if (!table->Post()) {
                table->Cancel();
                TPrompt::Error(table->LastError(), windowTitle());
                return;
            }
        }
    }
    accept();
}

void TVacuumFrm::Closing()
{
    if (XLMTables && XLMTables->VacuumGauge)
        XLMTables->VacuumGauge->Close();
    FGauge.ReadDB();
}
