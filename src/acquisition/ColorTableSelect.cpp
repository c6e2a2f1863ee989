/*
 * Shows the current colour table as a picture stretched over a widget and lets a combo box replace
 * it. A choice loads the table at once, which redraws its preview, and the preview is then handed
 * to the view. There is no undo: closing the dialog leaves the last choice in force.
 */
#include "acquisition/ColorTableSelect.h"

#include "acquisition/Colortable.h"

#include <QComboBox>
#include <QPainter>
#include <QVBoxLayout>

TColorGridView::TColorGridView(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(400, 97);
}

void TColorGridView::SetImage(const QImage &image)
{
    FImage = image;
    update();
}

void TColorGridView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (FImage.isNull())
        painter.fillRect(rect(), Qt::white);
    else
        painter.drawImage(rect(), FImage);
}

TColorTableSelectForm::TColorTableSelectForm(TColorTable *table, QWidget *parent) : QDialog(parent), FTable(table)
{
    setObjectName(QStringLiteral("ColorTableSelectForm"));
    setWindowTitle(QStringLiteral("Color Table Selector"));
    auto *layout = new QVBoxLayout(this);
    Chart1 = new TColorGridView(this);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    layout->addWidget(Chart1, 1);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems(TColorTable::TableNames());
    ComboBox1->setCurrentIndex(0);
    layout->addWidget(ComboBox1);
    // Connected last, because filling the box already changes its index and would otherwise load
    // table 0 over the current one.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
}

void TColorTableSelectForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TColorTableSelectForm::FormShow()
{
    if (FTable)
        Chart1->SetImage(FTable->Preview);
}

void TColorTableSelectForm::ComboBox1Change()
{
    if (FTable) {
        FTable->LoadByIndex(ComboBox1->currentIndex());
        // The view keeps its own QImage, so a new preview appears only once it is set again.
        Chart1->SetImage(FTable->Preview);
    }
}
