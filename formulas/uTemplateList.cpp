/*
 * Builds the visibility-template list frame and the dialog that asks for a new template's name.
 * The list mirrors one section of the settings file. LoadList re-reads the section into
 * TemplateList as name=value lines, and FillList shows the names. Adding writes the owner's
 * visible names under the name from the dialog and reloads the list. Deleting removes the key and
 * the line, and applying passes the stored names to the owner through fOnApply. The owner sets
 * SectionName, fOnNew and fOnApply.
 */
#include "uTemplateList.h"

#include "uDialogSeams.h"
#include "uDm.h"
#include "uGlobal.h"
#include "uMessages.h"
#include "uTemplateNames.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// Kept at file scope because Q_INIT_RESOURCE cannot be used inside a namespace. Every list
// constructor calls it before loading the button icons.
static void InitFormulaIcons() {
    Q_INIT_RESOURCE(formulas_icons);
}

namespace {

// The icon comes from the formulas resource prefix: "tpl_add" gives ":/formulas/tpl_add.svg". The
// hint serves as both the tooltip and the status tip.
QToolButton* FlatButton(const QString& Name, const QString& Icon, const QString& Hint, QWidget* Parent) {
    auto* b = new QToolButton(Parent);
    b->setObjectName(Name);
    b->setAutoRaise(true);
    b->setIcon(QIcon(QStringLiteral(":/formulas/%1.svg").arg(Icon)));
    b->setIconSize(QSize(16, 16));
    b->setToolTip(Hint);
    b->setStatusTip(Hint);
    return b;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
TfrmTemplateNew::TfrmTemplateNew(QWidget* AOwner) : QDialog(AOwner) {
    setObjectName(QStringLiteral("frmTemplateNew"));
    setWindowTitle(QStringLiteral("Новый шаблон"));
    lblEdt = new QLabel(QStringLiteral("Имя шаблона:"), this);
    edt = new QLineEdit(this);
    edt->setObjectName(QStringLiteral("edt"));
    edt->setMinimumWidth(200);
    lblEdt->setBuddy(edt);
    btnOk = new QPushButton(QStringLiteral("Добавить"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Only Add reacts to Enter, because Cancel is not auto-default.
    btnCancel->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addWidget(lblEdt);
    row->addWidget(edt, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    // The dialog keeps the size its layout needs and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Add goes through btnOkClick rather than accept, so an empty name keeps the dialog open.
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmTemplateNew::btnOkClick() {
    // Only a truly empty name is refused. A name of spaces passes.
    if (edt->text().isEmpty()) {
        ShowWarning(this, QStringLiteral("Введите имя шаблона"));
        return;
    }
    accept();
}

// ---------------------------------------------------------------------------------------------------------
TfrmTemplateList::TfrmTemplateList(QWidget* AOwner) : QWidget(AOwner) {
    InitFormulaIcons();
    grp = new QGroupBox(QStringLiteral("Шаблоны видимости:"), this);
    grp->setObjectName(QStringLiteral("grp"));
    btnAdd = FlatButton(QStringLiteral("btnAdd"), QStringLiteral("tpl_add"),
                        QStringLiteral("Добавить шаблон"), grp);
    btnDel = FlatButton(QStringLiteral("btnDel"), QStringLiteral("tpl_delete"),
                        QStringLiteral("Удалить шаблон"), grp);
    btnApply = FlatButton(QStringLiteral("btnApply"), QStringLiteral("tpl_apply"),
                          QStringLiteral("Применить шаблон"), grp);
    lst = new QListWidget(grp);
    lst->setObjectName(QStringLiteral("lst"));
    lst->setMinimumWidth(90);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(1);
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnDel);
    buttons->addWidget(btnApply);
    buttons->addStretch(1);
    auto* inner = new QVBoxLayout(grp);
    inner->setContentsMargins(4, 4, 4, 4);
    inner->addLayout(buttons);
    inner->addWidget(lst, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grp);

    connect(btnAdd, &QToolButton::clicked, this, [this] { btnAddClick(); });
    connect(btnDel, &QToolButton::clicked, this, [this] { btnDelClick(); });
    connect(btnApply, &QToolButton::clicked, this, [this] { btnApplyClick(); });
    connect(lst, &QListWidget::itemDoubleClicked, this, [this] { lstDblClick(); });
}

void TfrmTemplateList::FillList() {
    lst->clear();
    // Each line shows only its name, the text before '='.
    for (const QString& line : TemplateList) lst->addItem(TextBefore(line, QLatin1Char('=')));
}

void TfrmTemplateList::LoadList() {
    // Without settings or a section name, the list is left as it was.
    if (!dm() || SectionName.isEmpty()) return;
    TIniFile& ini = dm()->IniFile;
    // Templates another instance of the program saved meanwhile show too.
    ini.Refresh();
    TemplateList.clear();
    if (ini.SectionExists(SectionName))
        for (const QString& key : ini.ReadSection(SectionName))
            TemplateList.append(key + QLatin1Char('=') + ini.ReadString(SectionName, key, QString()));
    FillList();
}

void TfrmTemplateList::Apply() {
    const int row = lst->currentRow();
    // The current row can outlive its selection, so the item must still be selected for the
    // template to apply.
    if (row < 0 || row >= TemplateList.size() || !lst->currentItem()->isSelected()) return;
    const QStringList names = TemplateValueNames(TextAfter(TemplateList[row], QLatin1Char('=')));
    if (fOnApply) fOnApply(this, names);
}

void TfrmTemplateList::btnAddClick() {
    QStringList visible;
    // Without fOnNew the list stays empty and the information box is shown.
    if (fOnNew) fOnNew(this, visible);
    if (visible.isEmpty()) {
        MessageBoxSeam()(this, QMessageBox::Information, QStringLiteral("Внимание"),
                         QStringLiteral("Невозможно создать шаблон, поскольку нет видимых каналов."));
        return;
    }
    // This is checked only after the visible channels, so the box shows even when no section is
    // set.
    if (!dm() || SectionName.isEmpty()) return;
    TfrmTemplateNew question(this);
    if (ExecDialog(question) != QDialog::Accepted) return;
    TIniFile& ini = dm()->IniFile;
    // The key is written and then the file is flushed, and either failure shows the file's last
    // error. The list is reloaded either way.
    if (!ini.WriteString(SectionName, question.edt->text(), TemplateValue(visible)) || !ini.UpdateFile())
        ShowError(this, ini.LastError());
    LoadList();
}

void TfrmTemplateList::btnDelClick() {
    const int row = lst->currentRow();
    // Uses the same selection rule as Apply, and also needs the settings.
    if (row < 0 || row >= TemplateList.size() || !lst->currentItem()->isSelected() || !dm()) return;
    if (QuestionSeam()(this, QMessageBox::Warning, QStringLiteral("Внимание"),
                       QStringLiteral("Вы уверены что хотите удалить шаблон видимости?"),
                       QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    TIniFile& ini = dm()->IniFile;
    // The key is the name part of the line.
    ini.DeleteKey(SectionName, TextBefore(TemplateList[row], QLatin1Char('=')));
    if (!ini.UpdateFile()) ShowError(this, ini.LastError());
    // The line is removed from the list without re-reading the file, even when writing the file
    // failed.
    TemplateList.removeAt(row);
    FillList();
}
