// "О программе" in the main window's last menu: the version and the licences, every text inside the box.

#include "uAbout.h"
#include "uMessages.h"
#include "uProgramTest.h"
#include "uTestRegistry.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QTimer>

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

        QString version, licences;
        bool inside = false, shown = false;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<TfrmAbout*>(QApplication::activeModalWidget());
            if (!box) return;
            shown = true;
            QCOMPARE(box->windowTitle(), QStringLiteral("О программе"));
            version = box->findChild<QLabel*>(QStringLiteral("lblVersion"))->text();
            licences = box->findChild<QLabel*>(QStringLiteral("lblLicences"))->text();
            inside = true;
            for (QWidget* w : box->findChildren<QWidget*>())
                if (w->isVisible() && !box->rect().contains(w->geometry())) inside = false;
            // The box is as large as its contents ask: no text cut off.
            inside = inside && box->width() >= box->sizeHint().width() &&
                     box->height() >= box->sizeHint().height();
            box->reject();
        });
        about->trigger();
        QVERIFY(shown);
        QCOMPARE(version, QStringLiteral("Версия " WAVELOOK_VERSION));
        QVERIFY(licences.contains(QStringLiteral("LGPL")));
        QVERIFY(licences.contains(QString::fromLatin1(qVersion())));
        QVERIFY(inside);
    }
};

WAVELOOK_REGISTER_TEST(TestAbout)
#include "tst_about.moc"
