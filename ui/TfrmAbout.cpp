#include "ui/TfrmAbout.h"

#include "util/Cp1251.h"
#include "util/TVersionInfo.h"
#include "util/VersionValues.h"

#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QPalette>
#include <QPushButton>
#include <QShowEvent>

#include <algorithm>

TfrmAbout* frmAbout = nullptr;

namespace {

// The size is in pixels, not points, so the text keeps in step with the pixel coordinates of the
// layout.
QFont FontOfHeight(const QFont& base, int pixels, bool bold) {
    QFont font = base;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// A label that sizes itself to its text (at the window's first show), as
// the window's labels do unless they wrap inside a fixed box.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int left, int top) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->move(left, top);
    return label;
}

// For text that may run over one line: the box stays as given and the text wraps inside it from
// the top, where a label would otherwise centre it vertically.
QLabel* MakeBoxLabel(QWidget* parent, const char* name, const QString& text, QRect box) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(box);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// Through the palette rather than a style sheet, which would have the
// window polished, and its fonts loaded, when it is made.
void SetTextColour(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

void SetText(QLabel* label, const std::string& cp1251) {
    label->setText(QString::fromStdString(Cp1251ToUtf8(cp1251)));
}

} // namespace

TfrmAbout::TfrmAbout(QWidget* parent, const QString& executablePath) : QDialog(parent) {
    // The one English window, whatever locale the program's others take.
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About"));
    QFont windowFont(QStringLiteral("MS Sans Serif"));
    windowFont.setPixelSize(11);
    setFont(windowFont);
    setFixedSize(429, 269);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(12, 8, 406, 213);
    // A lowered outer and a raised inner bevel: an etched frame.
    Panel1->setFrameStyle(QFrame::Box | QFrame::Sunken);

    ProductName = MakeLabel(Panel1, "ProductName", QStringLiteral("Product Name:"), 44, 20);
    Version = MakeLabel(Panel1, "Version", QStringLiteral("Version:"), 44, 48);
    Copyright = MakeLabel(Panel1, "Copyright", QStringLiteral("Copyright:"), 44, 76);
    Comments = MakeLabel(Panel1, "Comments", QStringLiteral("Comments:"), 44, 104);
    DLLInfo = MakeLabel(Panel1, "DLLInfo", QStringLiteral("DLL Info:"), 44, 132);

    const QFont valueFont = FontOfHeight(windowFont, 12, true);
    lblProductName = MakeBoxLabel(Panel1, "lblProductName", QStringLiteral("lblProductName"),
                                  QRect(156, 20, 229, 33));
    lblProductName->setFont(valueFont);
    SetTextColour(lblProductName, QColor(0, 0, 128)); // navy
    lblFileVersion = new QLabel(Panel1);
    lblFileVersion->setFont(valueFont);
    SetTextColour(lblFileVersion, QColor(0, 128, 0)); // green
    lblFileVersion->setObjectName(QStringLiteral("lblFileVersion"));
    lblFileVersion->move(156, 48);
    SetText(lblFileVersion, "lblFileVersion");
    lblCopyRight = new QLabel(Panel1);
    lblCopyRight->setFont(valueFont);
    lblCopyRight->setObjectName(QStringLiteral("lblCopyRight"));
    lblCopyRight->move(156, 76);
    SetText(lblCopyRight, "lblCopyRight");
    lblComments = MakeLabel(Panel1, "lblComments", QStringLiteral("lblComments"), 156, 100);
    lblDLLInfo =
        MakeBoxLabel(Panel1, "lblDLLInfo", QStringLiteral("lblDLLInfo"), QRect(156, 132, 225, 25));

    Label1 =
        new QLabel(QString::fromUtf8(KorvelVersion::SupportEmail.data(),
                                     static_cast<qsizetype>(KorvelVersion::SupportEmail.size())),
                   Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(valueFont);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->move(156, 179);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(343, 232, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    FormCreate(executablePath.isEmpty() ? QCoreApplication::applicationFilePath() : executablePath);
}

void TfrmAbout::FormCreate(const QString& executablePath) {
    // The reader is freed on every way out, an error's included.
    const TVersionInfo info(QFile::encodeName(executablePath).toStdString());
    // Without version information the labels keep the placeholder texts from the constructor.
    if (!info.Loaded())
        return;
    SetText(lblProductName, info.GetProductName());
    SetText(lblFileVersion, info.GetFileVersion());
    SetText(lblCopyRight, info.GetLegalCopyright());
    SetText(lblComments, info.GetComments());
    // A fixed text, not read from the executable.
    lblDLLInfo->setText(QStringLiteral("Not DLL used..."));
}

void TfrmAbout::showEvent(QShowEvent* event) {
    if (!FLabelsFitted) {
        FLabelsFitted = true;
        FitLabels();
    }
    QDialog::showEvent(event);
}

void TfrmAbout::FitLabels() {
    for (QLabel* label : Panel1->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (label != Label1 && !label->wordWrap())
            label->adjustSize();
    // Grows from its designed 108 x 13 box when the address needs more room.
    const QSize hint = Label1->sizeHint();
    Label1->resize(std::max(108, hint.width()), std::max(13, hint.height()));
}
