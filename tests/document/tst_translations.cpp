// Qt's own texts in the standard dialogs read Russian once the program is set up.

#include "uMain.h"
#include "uTestRegistry.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <QtTest>

class TestTranslations : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each translator is found by its object name "QtRussian" among the application object's
    // children, then removed and deleted. A later test in the same executable then starts without
    // Russian Qt texts, even when this test fails half-way.
    void cleanup() {
        // The other tests of this executable see Qt's texts as they were.
        if (auto* t = qApp->findChild<QTranslator*>(QStringLiteral("QtRussian"))) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }

    void standardDialogsSpeakRussian() {
        const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        // Without the Russian .qm file in Qt's translations folder there is nothing to check, so
        // the test is skipped rather than failed.
        if (!QFileInfo::exists(folder + QStringLiteral("/qtbase_ru.qm")))
            QSKIP("Qt's Russian translation is not installed (Debian package qt6-translations-l10n)");
        InitApplication();
        InitApplication(); // a second set-up installs nothing twice
        QCOMPARE(qApp->findChildren<QTranslator*>(QStringLiteral("QtRussian")).size(), 1);

        QMessageBox box(QMessageBox::Question, QStringLiteral("Внимание"), QStringLiteral("?"),
                        QMessageBox::Yes | QMessageBox::No);
        // Button texts may carry '&' mnemonic markers, so these are stripped before the texts are
        // compared.
        QCOMPARE(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Да"));
        QCOMPARE(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Нет"));

        QDialogButtonBox buttons(QDialogButtonBox::Open | QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Open)->text().remove(QLatin1Char('&')),
                 QStringLiteral("Открыть"));
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')),
                 QStringLiteral("Отмена"));

        // Qt's own file dialog, as on desktops without a native one.
        QFileDialog files(nullptr, QStringLiteral("Открыть осцилограмму"), QDir::tempPath());
        files.setOption(QFileDialog::DontUseNativeDialog);
        // The label texts of the non-native dialog are gathered. None may still read the English
        // "Look in", and one must read either Russian wording, since translations differ in this
        // label. On failure, all the labels are printed joined by '|'.
        QStringList texts;
        for (const QLabel* l : files.findChildren<QLabel*>()) texts.append(l->text());
        QVERIFY2(!texts.filter(QStringLiteral("Look in")).size(), qPrintable(texts.join(QLatin1Char('|'))));
        QVERIFY2(texts.filter(QStringLiteral("Перейти к")).size() ||
                     texts.filter(QStringLiteral("Папка")).size(),
                 qPrintable(texts.join(QLatin1Char('|'))));

        QColorDialog colors;
        colors.setOption(QColorDialog::DontUseNativeDialog);
        QStringList colorTexts;
        // The non-native colour dialog must no longer show its English "Basic colors" label.
        for (const QLabel* l : colors.findChildren<QLabel*>()) colorTexts.append(l->text());
        QVERIFY2(colorTexts.filter(QStringLiteral("Basic colors")).isEmpty(),
                 qPrintable(colorTexts.join(QLatin1Char('|'))));
    }
};

WAVELOOK_REGISTER_TEST(TestTranslations)
#include "tst_translations.moc"
