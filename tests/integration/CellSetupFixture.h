#pragma once
// The cell set-up window on the whole-run fixture's machine: started up in
// testing mode with the rotor turning at 3000 rpm, the window made on the
// experiment's objects and shown over run control's dialogs' parent.
#include "MethodRunFixture.h"

#include "acquisition/Flocellsetfrm.h"
#include "instrument/Adboard.h"
#include "support/ErrorLogWatch.h"

#include <QTreeWidget>

class CellSetup : public MethodRun
{
protected:
    void SetUp() override
    {
        MethodRun::SetUp();
        ASSERT_TRUE(StartUp());
        Spin(3000);
    }
    void TearDown() override
    {
        Window.reset();
        Active = nullptr;
        TFloCellSetupFrm::bServiceUnlocked = false;
        MethodRun::TearDown();
    }
    void Spin(int rpm)
    {
        Machine->Actual->SetSpeed(QString::number(rpm));
        Machine->bRotorSpinning = true;
        ProgramSignalSimulator()->Restart(rpm);
    }
    TFloCellSetupFrm &Open()
    {
        Window = std::make_unique<TFloCellSetupFrm>(Parent(), Services->Context.Settings);
        Active = Window.get();
        Window->show();
        return *Window;
    }
    // The tree node of the current cell with that text under channel `letter`
    // ("" for the cell's own node).
    QTreeWidgetItem *Node(const QString &letter, const QString &text = QString())
    {
        QTreeWidgetItem *root = Active->TV->topLevelItem(0);
        if (!root || letter.isEmpty())
            return root;
        for (int i = 0; i < root->childCount(); ++i) {
            QTreeWidgetItem *channel = root->child(i);
            if (channel->text(0) != QStringLiteral("Channel ") + letter)
                continue;
            if (text.isEmpty())
                return channel;
            for (int j = 0; j < channel->childCount(); ++j)
                if (channel->child(j)->text(0) == text)
                    return channel->child(j);
        }
        return nullptr;
    }
    void Choose(QTreeWidgetItem *node) { Active->TV->setCurrentItem(node); }

    std::unique_ptr<TFloCellSetupFrm> Window;
    TFloCellSetupFrm *Active = nullptr; // the window the helpers work on
    QStringList Errors;
    TErrorLogWatch ErrorWatch{Errors};
};
