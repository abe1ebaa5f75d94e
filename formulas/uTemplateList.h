#pragma once
// Named visibility templates kept in the settings file: the list frame that adds, deletes and applies
// them ("Шаблоны видимости:"), and the question for a new template's name ("Новый шаблон").

#include <QDialog>
#include <QStringList>
#include <QWidget>

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class TfrmTemplateList;

enum TTemplateChanels { tcAnalog, tcDigital };
// Apply a list of names (the owner shows exactly the channels they name).
using TTemplateApplyEvent = std::function<void(TfrmTemplateList* Sender, const QStringList& StrAr)>;
// Fill VisibleList with the template names of the channels visible now.
using TTemplateNewEvent = std::function<void(TfrmTemplateList* Sender, QStringList& VisibleList)>;

// "Новый шаблон": the name of a template to add; an empty name keeps the dialog open.
class TfrmTemplateNew : public QDialog {
    Q_OBJECT

public:
    explicit TfrmTemplateNew(QWidget* AOwner = nullptr);

    QLabel* lblEdt;
    QLineEdit* edt;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    void btnOkClick();
};

class TfrmTemplateList : public QWidget {
    Q_OBJECT

public:
    explicit TfrmTemplateList(QWidget* AOwner = nullptr);

    QGroupBox* grp;
    QToolButton* btnAdd;
    QToolButton* btnDel;
    QToolButton* btnApply;
    // The template names, in the section's order.
    QListWidget* lst;
    // The section's "name=value" lines, in the order of lst.
    QStringList TemplateList;
    // The settings section; set by the owner.
    QString SectionName;
    TTemplateChanels Chanels = tcAnalog;
    TTemplateApplyEvent fOnApply;
    TTemplateNewEvent fOnNew;

    // Fills the list from the settings section; nothing without the settings or a section name.
    void LoadList();
    // Applies the selected template, if any.
    void Apply();
    void btnAddClick();
    void btnDelClick();
    void btnApplyClick() { Apply(); }
    void lstDblClick() { Apply(); }

private:
    void FillList();
};
