#pragma once
#include <QDialog>
#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
class TNumberEdit;
struct TRunState;

// "Machine operating logicals": the run-state flags of the drive, the
// magnet-angle engine, the experiment and the sequencer as a check list,
// refreshed by a timer whose interval the user sets (10 to 10000 ms).
class TViewOpLogicalsFrm : public QDialog
{
    Q_OBJECT
public:
    // state: the run state the sequencer keeps (nullptr: its rows stay unchecked).
    explicit TViewOpLogicalsFrm(const TRunState *state, QWidget *parent = nullptr);
    ~TViewOpLogicalsFrm() override;

    void RefreshFlags();
    // The texts of the 41 rows and which of them are headers.
    static QStringList RowTexts();
    static bool IsHeaderRow(int row);

    QLabel *StaticText1 = nullptr;
    QListWidget *CLB = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLabel *StaticText2 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QTimer *Timer1 = nullptr;

public Q_SLOTS:
    void Timer1Timer();
    void Edit1Enter();
    void Edit1Exit();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const TRunState *FState;
    TNumberEdit *FNumberEdit = nullptr;
    bool FSetting = true;
    std::vector<std::function<bool()>> FFlags;
};
