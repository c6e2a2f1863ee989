// The chart editor applies what was typed to the chart's title and axes: a
// range with its ends crossed the right way round, one of a single value not.
#include "core/ChartEditor.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QtCharts/QChart>
#include <QtCharts/QValueAxis>
#include <gtest/gtest.h>

TEST(ChartEditor, AppliesTitlesAndTypedRanges)
{
    QChart chart;
    auto *x = new QValueAxis;
    auto *y = new QValueAxis;
    x->setRange(0, 10);
    y->setRange(-1, 1);
    chart.addAxis(x, Qt::AlignBottom);
    chart.addAxis(y, Qt::AlignLeft);
    TChartEditor editor(&chart);
    ASSERT_EQ(editor.Bottom.Axis, x);
    ASSERT_EQ(editor.Left.Axis, y);
    editor.TitleEd->setText(QStringLiteral("Signal"));
    editor.Bottom.Title->setText(QStringLiteral("Time"));
    editor.Bottom.Min->setValue(20);
    editor.Bottom.Max->setValue(5);
    editor.Left.Min->setValue(3);
    editor.Left.Max->setValue(3);
    editor.Apply();
    EXPECT_EQ(chart.title(), "Signal");
    EXPECT_EQ(x->titleText(), "Time");
    EXPECT_EQ(x->min(), 5);
    EXPECT_EQ(x->max(), 20);
    EXPECT_EQ(y->min(), -1);
    EXPECT_EQ(y->max(), 1);
}
