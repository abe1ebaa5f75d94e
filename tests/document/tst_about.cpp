// "О программе" in the main window's last menu: the version and the licences, every text inside the box.

#include "uAbout.h"
#include "uMessages.h"
#include "uProgramTest.h"
#include "uTestRegistry.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>

class TestAbout : public TProgramTest {
    Q_OBJECT

    bool MessageShown() const override { return false; }

private Q_SLOTS:
    void init() { fDir = std::make_unique<QTemporaryDir>(); }
    void cleanup() {
        Stop();
        fDir.reset();
    }

    void aboutBox() {
        Start();
        const QList<QAction*> menus = fMain->menuBar()->actions();
        QVERIFY(!menus.isEmpty());
        QCOMPARE(menus.last()->text(), QStringLiteral("Справка"));
        auto* about = fMain->findChild<QAction*>(QStringLiteral("actAbout"));
        QVERIFY(about);
        QCOMPARE(about->text(), QStringLiteral("О программе"));
        QVERIFY(menus.last()->menu()->actions().contains(about));

        // It informs and blocks nothing: the action returns, and a second one raises the same box.
        about->trigger();
        about->trigger();
        const QList<TfrmAbout*> boxes = fMain->findChildren<TfrmAbout*>();
        QCOMPARE(boxes.size(), 1);
        TfrmAbout* box = boxes.first();
        QVERIFY(QTest::qWaitForWindowExposed(box));
        QCOMPARE(box->windowTitle(), QStringLiteral("О программе"));
        QCOMPARE(box->findChild<QLabel*>(QStringLiteral("lblVersion"))->text(),
                 QStringLiteral("Версия " WAVELOOK_VERSION));
        const QString licences = box->findChild<QLabel*>(QStringLiteral("lblLicences"))->text();
        QVERIFY(licences.contains(QStringLiteral("LGPL")));
        QVERIFY(licences.contains(QString::fromLatin1(qVersion())));
        // As large as its contents ask, every control inside: no text cut off.
        QVERIFY(box->width() >= box->sizeHint().width() && box->height() >= box->sizeHint().height());
        for (QWidget* w : box->findChildren<QWidget*>())
            if (w->isVisible()) QVERIFY2(box->rect().contains(w->geometry()), qPrintable(w->objectName()));
        QPointer<TfrmAbout> guard(box);
        box->close();
        QTRY_VERIFY(!guard);
    }
};

WAVELOOK_REGISTER_TEST(TestAbout)
#include "tst_about.moc"
