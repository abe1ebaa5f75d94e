/*
 * Builds the about box: the application icon, an enlarged bold title, a selectable version line,
 * rich text about the format and licences, and a button row. "О Qt" opens Qt's own about box and
 * Close rejects the dialog. ShowAbout puts the box over Parent without blocking it, and reuses a
 * box that is already a direct child of Parent.
 */
#include "uAbout.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

TfrmAbout::TfrmAbout(QWidget* Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("О программе"));

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("lblIcon"));
    const QIcon appIcon = QApplication::windowIcon();
    // Without an application icon the label stays empty but still holds its grid cell.
    if (!appIcon.isNull()) icon->setPixmap(appIcon.pixmap(64, 64));
    icon->setAlignment(Qt::AlignTop);

    auto* title = new QLabel(QStringLiteral("Wavelook"), this);
    QFont big = title->font();
    // The font is scaled from the inherited size, for example a 9 pt font becomes 14.4 pt.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    title->setFont(big);

    // The version text comes from the WAVELOOK_VERSION build macro.
    auto* version = new QLabel(QStringLiteral("Версия %1").arg(QStringLiteral(WAVELOOK_VERSION)), this);
    version->setObjectName(QStringLiteral("lblVersion"));
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* text = new QLabel(this);
    text->setObjectName(QStringLiteral("lblLicences"));
    text->setWordWrap(true);
    text->setTextFormat(Qt::RichText);
    text->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // Links open in the system browser, not inside the label.
    text->setOpenExternalLinks(true);
    // Qt's version as it runs and as it was built with: they differ after a system update.
    text->setText(
        QStringLiteral(
            "<p>Просмотр и анализ осциллограмм аварийных событий в формате COMTRADE (IEEE C37.111).</p>"
            "<p>© Разработчики Wavelook. Программа, её значок и пример записи распространяются на "
            "условиях, согласованных с разработчиками.</p>"
            "<p>Использует библиотеки Qt %1 (собрана с Qt %2) на условиях GNU LGPL версии 3 "
            "(<a href=\"https://www.gnu.org/licenses/lgpl-3.0.html\">текст лицензии</a>).</p>"
            "<p>Полные тексты лицензий: /usr/share/doc/wavelook/copyright.</p>")
            .arg(QString::fromLatin1(qVersion()), QStringLiteral(QT_VERSION_STR)));
    text->setMinimumWidth(420);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* aboutQt = buttons->addButton(QStringLiteral("О Qt"), QDialogButtonBox::ActionRole);
    aboutQt->setObjectName(QStringLiteral("btnAboutQt"));
    connect(aboutQt, &QPushButton::clicked, this,
            [this] { QMessageBox::aboutQt(this, QStringLiteral("О Qt")); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(16);
    // The icon spans the three text rows, and the buttons span both columns below them.
    grid->addWidget(icon, 0, 0, 3, 1);
    grid->addWidget(title, 0, 1);
    grid->addWidget(version, 1, 1);
    grid->addWidget(text, 2, 1);
    grid->addWidget(buttons, 3, 0, 1, 2);
    // The dialog takes the layout's size hint and cannot be resized. The 420-pixel minimum width
    // decides where the text wraps, and so how tall the box is.
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

void ShowAbout(QWidget* Parent) {
    // Parent must not be null. Only direct children are searched, so a box owned by another window
    // is not reused.
    auto* box = Parent->findChild<TfrmAbout*>(QString(), Qt::FindDirectChildrenOnly);
    if (!box) {
        box = new TfrmAbout(Parent);
        box->setAttribute(Qt::WA_DeleteOnClose);
    }
    box->show();
    box->raise();
    box->activateWindow();
}
