#include "ui/TfrmBatchProgress.h"

#include "device/scan/DeviceEntry.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Why `label`, as laid out now, would not show its text whole, or an empty
// string: cut at the window's edge, too narrow for a word, or too low for
// the lines its width wraps the text into.
QString WhyCut(const QWidget& window, const QLabel& label) {
    const QRect inWindow(label.mapTo(&window, QPoint(0, 0)), label.size());
    if (!window.rect().contains(inWindow))
        return QStringLiteral("outside the window");
    const int width = label.contentsRect().width();
    const QFontMetrics metrics(label.font());
    if (!label.wordWrap())
        return metrics.horizontalAdvance(label.text()) <= width ? QString()
                                                                : QStringLiteral("too narrow");
    for (const QString& word : label.text().split(QRegularExpression(QStringLiteral("\\s+"))))
        if (metrics.horizontalAdvance(word) > width)
            return QStringLiteral("too narrow for \"%1\"").arg(word);
    if (label.height() < label.heightForWidth(label.width()))
        return QStringLiteral("%1 px high, its lines need %2")
            .arg(label.height())
            .arg(label.heightForWidth(label.width()));
    return {};
}

} // namespace

class TfrmBatchProgressSizeTest : public QObject {
    Q_OBJECT

private slots:
    // The window made as small as the user can make it, while a device is
    // under way and after a cancel: every text it shows is whole.  The
    // cancel's notice comes in a window that is already up, at whatever size
    // it then had.
    void everyTextIsWholeAtTheLeastSize_data() {
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<bool>("shrunkFirst");
        QTest::newRow("under way") << false << true;
        QTest::newRow("cancelled, then shrunk") << true << false;
        QTest::newRow("shrunk, then cancelled") << true << true;
    }
    void everyTextIsWholeAtTheLeastSize() {
        QFETCH(bool, cancelled);
        QFETCH(bool, shrunkFirst);
        TfrmBatchProgress window;
        window.Start(7);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        DeviceEntry device;
        device.Description = "Korvel K-Port USB";
        device.SerialText = "KV-0012-3456";
        window.DeviceStarting(2, 7, device);

        // Once the window has laid out what it shows now, as by the time a
        // user drags its corner.
        auto shrink = [&window] {
            QCoreApplication::processEvents();
            window.resize(1, 1);
            QCoreApplication::processEvents();
        };
        if (shrunkFirst)
            shrink();
        if (cancelled)
            QTest::mouseClick(window.btnCancel, Qt::LeftButton);
        QCoreApplication::processEvents();
        if (!shrunkFirst)
            shrink();
        // What the window's layout holds it to, not a size picked here.
        QCOMPARE(window.size(), window.minimumSize());

        QCOMPARE(window.lblStopping->isVisible(), cancelled);
        for (const QLabel* label : window.findChildren<QLabel*>()) {
            if (!label->isVisible())
                continue;
            const QString why = WhyCut(window, *label);
            QVERIFY2(why.isEmpty(),
                     qPrintable(QStringLiteral("\"%1\": %2").arg(label->text(), why)));
        }
        window.Finish();
    }
};

QTEST_MAIN(TfrmBatchProgressSizeTest)
#include "TfrmBatchProgressSizeTest.moc"
