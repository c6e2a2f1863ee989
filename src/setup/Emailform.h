#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;
class TRTFfrm;

// "Send e-mail": one recipient, a subject, a list of attachments and a
// rich-text body, handed to the user's mail program (TMailer), whose own
// composer opens so the user reviews and sends the message.
//
// Other windows use it this way: construct it, SetSubject, AddBodyLine,
// AddAttachment, run it modally, delete it.
class TEmailFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TEmailFrm(QWidget *parent = nullptr);

    void SetSubject(const QString &subject);
    void AddBodyLine(const QString &line);
    void AddAttachment(const QString &fileName);
    QStringList Attachments() const;
    // The body editor's lines, one after the other.
    QString Body() const;

    // The files chosen in the attachment dialog (several, each existing),
    // starting in the folder given. A test may replace it.
    static std::function<QStringList(QWidget *parent, const QString &folder)> ChooseFiles;

    QLineEdit *ToEd = nullptr;
    QLineEdit *SubjEd = nullptr;
    QListWidget *AttachmentList = nullptr;
    QPushButton *AttBtn = nullptr;
    QPushButton *SendBtn = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QWidget *Panel1 = nullptr;
    TRTFfrm *BodyEditor = nullptr;

public Q_SLOTS:
    void AttBtnClick();
    // Hands the message over; the window stays open. A refused address or a
    // mail program that cannot be reached is shown; attachments that are gone
    // are left out and logged.
    void SendBtnClick();
};
