#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

// "RUV Operating system": the program's version information.
class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);

    QLabel *ProgramIcon;
    QLabel *ProductName;
    QLabel *Version;
    QLabel *Copyright;
    QLabel *Comments;
    QLabel *CompanyName;
    QLabel *InternalName;
    QLabel *SupportedBy;     // "Development supported by:"
    QLabel *SupportLines[6]; // installation content; empty here
    QLabel *WebAddress;      // installation content; empty here
    QPushButton *OKButton;

    // Fills the labels from the program's version information.
    void ShowVersionInfo();

    // Creates the box, shows it modally through the prompt and deletes it.
    static void Execute(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
};

// Set while the box is showing.
