#include "ui/TDetailsPanel.h"

#include "ui/WindowTexts.h"

#include <QAccessible>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TDetailsPanel::TDetailsPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnlDetails"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    lblDetails = new QLabel(WindowText(MainTexts::Details), this);
    lblDetails->setObjectName(QStringLiteral("lblDetails"));
    memDetails = new QPlainTextEdit(this);
    memDetails->setObjectName(QStringLiteral("memDetails"));
    memDetails->setAccessibleName(WindowText(MainTexts::Details));
    // Read, selected and copied, never edited; Tab reaches it, and from it
    // the arrow keys scroll what does not fit.
    memDetails->setReadOnly(true);
    memDetails->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    memDetails->setTabChangesFocus(true);
    memDetails->setMinimumHeight(40);
    lblDetails->setBuddy(memDetails);
    layout->addWidget(lblDetails);
    layout->addWidget(memDetails, 1);
}

void TDetailsPanel::Show(const QString& text) {
    if (text == memDetails->toPlainText())
        return;
    memDetails->setPlainText(text);
    // Read out as the description too, for a reader that does not follow
    // the text itself.
    memDetails->setAccessibleDescription(text);
    QAccessibleEvent changed(memDetails, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}
