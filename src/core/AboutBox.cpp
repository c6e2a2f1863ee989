/*
 * Shows the program's name, version and related texts in a modal box with an OK button. The
 * constructor creates the labels and lays them out, and ShowVersionInfo fills them and hides the
 * support lines and web address that have no text. Execute is the usual way in: it builds the box,
 * fills it and runs it through the prompt. Each show event fills the labels again and centres the
 * box on the primary screen.
 */
#include "core/AboutBox.h"

#include "core/Prompt.h"
#include "core/Resources.h"
#include "core/VerInfo.h"
#include "core/WindowFit.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent)
{
    // Must come before the icon below is loaded, since that picture is read from the program's
    // resources.
    InitProgramResources();
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("RUV Operating system"));
    TWindowFit::FitTitle(this);
    setModal(true);

    auto label = [this](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    ProgramIcon = label("ProgramIcon");
    ProgramIcon->setPixmap(QPixmap(QStringLiteral(":/AboutPicture")));
    ProductName = label("ProductName");
    // The label's own font is copied and only its weight changed, so family and size stay as they
    // were.
    QFont bold = ProductName->font();
    bold.setBold(true);
    ProductName->setFont(bold);
    Version = label("Version");
    Copyright = label("Copyright");
    Comments = label("Comments");
    Comments->setWordWrap(true);
    CompanyName = label("CompanyName");
    InternalName = label("InternalName");
    SupportedBy = label("SupportedBy");
    SupportedBy->setText(QStringLiteral("Development supported by:"));
    for (int i = 0; i < 6; ++i) {
        SupportLines[i] = label("SupportLine");
        // Replaces the common name given by the helper, so that the lines are called SupportLine1
        // to SupportLine6.
        SupportLines[i]->setObjectName(QStringLiteral("SupportLine%1").arg(i + 1));
    }
    WebAddress = label("WebAddress");
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);

    auto *panel = new QGridLayout;
    panel->addWidget(ProgramIcon, 0, 0, 4, 1, Qt::AlignTop);
    panel->addWidget(ProductName, 0, 1);
    panel->addWidget(Version, 1, 1);
    panel->addWidget(Copyright, 2, 1);
    panel->addWidget(Comments, 3, 1);
    panel->addWidget(CompanyName, 4, 1);
    panel->addWidget(InternalName, 5, 1);
    auto *support = new QVBoxLayout;
    support->addWidget(SupportedBy);
    for (QLabel *line : SupportLines)
        support->addWidget(line);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(panel);
    layout->addLayout(support);
    layout->addWidget(WebAddress);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);

    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutBox::ShowVersionInfo()
{
    const VerInfo info;
    ProductName->setText(info.GetProductName());
    Version->setText(QStringLiteral("Version ") + info.GetFileVersionText());
    Copyright->setText(info.GetLegalCopyright());
    Comments->setText(info.GetComments());
    CompanyName->setText(info.GetCompanyName());
    InternalName->setText(info.GetInternalName());
    // The support panel and the web address stand only with something in them.
    bool supported = false;
    // The test is on the text and not on isVisible, which is false for every child as long as the
    // box itself is not shown.
    for (QLabel *line : SupportLines) {
        line->setVisible(!line->text().isEmpty());
        supported = supported || !line->text().isEmpty();
    }
    SupportedBy->setVisible(supported);
    WebAddress->setVisible(!WebAddress->text().isEmpty());
}

void TAboutBox::showEvent(QShowEvent *event)
{
    ShowVersionInfo();
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        // Centres on the area left free by task bars. With a free area of 1920 by 1040 at the
        // origin and a frame of 400 by 300, the top left corner comes to 760, 370.
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    QDialog::showEvent(event);
}

// The box lives on the stack, so it is gone when the prompt returns. The labels are filled before
// the prompt receives it and once more when it is shown.
void TAboutBox::Execute(QWidget *parent)
{
    TAboutBox box(parent);
    box.ShowVersionInfo();
    TPrompt::Current().Exec(&box);
}
