/*
 * Builds the mail window and turns what its widgets hold into a TMailMessage for TMailer. The
 * widgets are the only store: the setters write into them, and Attachments and Body read them back
 * at the moment of sending, so whatever the user changed in between is what goes out. Nothing is
 * checked on the way in; the outcome of the send comes back as a result, an error text and a list
 * of left-out files.
 */
#include "setup/Emailform.h"

#include "core/ErrorLog.h"
#include "core/Prompt.h"
#include "core/Texteditor.h"
#include "platform/Mailer.h"
#include "setup/Experiment.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QVBoxLayout>

// Cancelling gives an empty list, so the caller can loop over the result without a separate case.
// The dialog runs through TPrompt instead of QFileDialog's static helper, as the other modal
// windows of the setup code do.
std::function<QStringList(QWidget *, const QString &)> TEmailFrm::ChooseFiles = [](QWidget *parent,
                                                                                   const QString &folder) {
    QFileDialog dialog(parent, QStringLiteral("Add attachments"), folder);
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (TPrompt::Current().Exec(&dialog) != QDialog::Accepted)
        return QStringList();
    return dialog.selectedFiles();
};

TEmailFrm::TEmailFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EmailFrm"));
    setWindowTitle(QStringLiteral("Send e-mail"));

    ToEd = new QLineEdit(this);
    ToEd->setObjectName(QStringLiteral("ToEd"));
    ToEd->setPlaceholderText(QStringLiteral("name@example.org"));
    SubjEd = new QLineEdit(QStringLiteral("ZEV report"), this);
    SubjEd->setObjectName(QStringLiteral("SubjEd"));
    AttachmentList = new QListWidget(this);
    AttachmentList->setObjectName(QStringLiteral("AttachmentList"));
    AttachmentList->setMaximumHeight(AttachmentList->fontMetrics().height() * 6);
    AttBtn = new QPushButton(QStringLiteral("Add attachment:s"), this);
    AttBtn->setObjectName(QStringLiteral("AttBtn"));
    SendBtn = new QPushButton(QStringLiteral("Send..."), this);
    SendBtn->setObjectName(QStringLiteral("SendBtn"));
    BitBtn1 = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));

    // The editor is made a child of this window and then embedded in Panel1; the layout below
    // therefore takes Panel1 and not the editor.
    BodyEditor = new TRTFfrm(this);
    BodyEditor->EmbedIn(Panel1);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("To:"), ToEd);
    fields->addRow(QStringLiteral("Subject:"), SubjEd);
    auto *attachmentButtons = new QVBoxLayout;
    attachmentButtons->addWidget(AttBtn);
    attachmentButtons->addStretch();
    auto *attachments = new QHBoxLayout;
    attachments->addWidget(AttachmentList, 1);
    attachments->addLayout(attachmentButtons);
    fields->addRow(QStringLiteral("Attachments"), attachments);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SendBtn);
    buttons->addWidget(BitBtn1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(Panel1, 1);
    layout->addLayout(buttons);
    resize(680, 560);

    connect(AttBtn, &QPushButton::clicked, this, &TEmailFrm::AttBtnClick);
    connect(SendBtn, &QPushButton::clicked, this, &TEmailFrm::SendBtnClick);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
}

void TEmailFrm::SetSubject(const QString &subject)
{
    SubjEd->setText(subject);
}

void TEmailFrm::AddBodyLine(const QString &line)
{
    BodyEditor->AddLine(line, 10, false, false, false, false);
}

void TEmailFrm::AddAttachment(const QString &fileName)
{
    // The item's text is the path itself, and Attachments reads it back from there, so a shortened
    // display name would break the send. A file added twice is listed twice.
    AttachmentList->addItem(fileName);
}

QStringList TEmailFrm::Attachments() const
{
    QStringList files;
    for (int i = 0; i < AttachmentList->count(); ++i)
        files << AttachmentList->item(i)->text();
    return files;
}

QString TEmailFrm::Body() const
{
    QStringList lines;
    const QTextDocument *doc = BodyEditor->RichEdit1->document();
    // One text block gives one line, without its formatting: three blocks holding a, nothing and b
    // give a, a blank line and b. An empty document still has one block, so the result is then an
    // empty string.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        lines << b.text();
    return lines.join(QLatin1Char('\n'));
}

void TEmailFrm::AttBtnClick()
{
    const QStringList files = ChooseFiles(this, Experiment ? Experiment->GetDataPath() : QString());
    for (const QString &file : files)
        AddAttachment(file);
}

void TEmailFrm::SendBtnClick()
{
    TMailMessage message;
    message.Recipient = ToEd->text();
    message.Attachments = Attachments();
    message.Body = Body();
    message.Subject = SubjEd->text();
    QString error;
    QStringList skipped;
    const bool sent = TMailer::Current().Send(message, &error, &skipped);
    // Left-out files are logged whether or not the send succeeded, so this comes before the check
    // of the result.
    for (const QString &file : skipped)
        AddError(QStringLiteral("EmailFrm- attachment not found, left out: ") + file);
    if (!sent)
        TPrompt::Error(error, QStringLiteral("Send e-mail"));
}
