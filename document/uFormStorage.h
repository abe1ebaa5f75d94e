#pragma once
// TFormStorage: keeps a form's settings in one section of an INI store — the window placement, named
// properties of its components and named values.
//
// Section: AppStoragePath with "%FORM_NAME%" replaced by the owner's objectName when the owner is a
// widget (a non-visual owner keeps the text as written) and trailing "\" removed; so the default path
// "%FORM_NAME%\" of a form named "frmMain" keeps its settings in [frmMain].
//
// Keys of the section:
//   Placement.State   "Normal" or "Maximized" (a minimized window is kept as normal)       (fpState)
//   Placement.Width, Placement.Height    size of the window in its normal state           (fpSize)
//   Placement.Left, Placement.Top        position of the window's frame in its normal state (fpLocation)
//   <component>.<property>   a stored property, e.g. "cbbCharPage.ItemIndex"
//   <name>                   a stored value, e.g. "AFrameGeight"
// An oscillogram window lives in a QMdiSubWindow; its placement is that sub-window's.
//
// Stored properties name a component (the owner itself or a descendant, by objectName) and a property.
// These names are understood for the usual widgets: ItemIndex (QComboBox, QListWidget, QTabWidget,
// QStackedWidget, QButtonGroup: the checked button's id), Checked (QAbstractButton, checkable QGroupBox,
// QAction), Value (QSpinBox, QDoubleSpinBox, QAbstractSlider), Width and Height (QWidget; inside a
// QSplitter the splitter's size of that widget), ActivePage (QTabWidget, QStackedWidget: the objectName
// of the current page), Font (QFontDialog's current font, else the widget's font). Any other name is
// the Qt property of that name (so a widget can declare Q_PROPERTY(int ItemIndex ...)), or one added with
// its own getter and setter. Values are kept by type: integers, reals, Booleans, fonts, texts.

#include <QFlags>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>

class TIniFile;
class QWidget;

class TFormStorage : public QObject {
    Q_OBJECT

public:
    enum TPlacementOption { fpState = 0x1, fpSize = 0x2, fpLocation = 0x4 };
    Q_DECLARE_FLAGS(TPlacementOptions, TPlacementOption)
    static constexpr TPlacementOptions fpNone{};
    static constexpr TPlacementOptions fpAll = TPlacementOptions(fpState) | fpSize | fpLocation;

    using TPropGetter = std::function<QVariant()>;
    using TPropSetter = std::function<void(const QVariant&)>;

    // AOwner is the form (or a non-visual module); the storage is its child.
    TFormStorage(TIniFile* IniFile, QObject* AOwner,
                 const QString& AppStoragePath = QStringLiteral("%FORM_NAME%\\"),
                 TPlacementOptions Options = fpAll);

    TIniFile* IniFile() const { return fIniFile; }
    void SetIniFile(TIniFile* Value) { fIniFile = Value; }
    const QString& AppStoragePath() const { return fAppStoragePath; }
    void SetAppStoragePath(const QString& Value) { fAppStoragePath = Value; }
    TPlacementOptions Options() const { return fOptions; }
    void SetOptions(TPlacementOptions Value) { fOptions = Value; }
    QString Section() const;

    // "component.Property", found when restoring or saving.
    void AddStoredProp(const QString& Name);
    // A property with its own access; the getter's value type decides how it is kept.
    void AddStoredProp(const QString& Name, TPropGetter Getter, TPropSetter Setter);
    const QStringList& StoredProps() const { return fStoredProps; }

    // Placement (by Options), then every stored property whose key exists; then AfterRestorePlacement.
    void RestoreFormPlacement();
    // The section holds a placement to restore (any of the keys that Options keep).
    bool PlacementStored() const;
    // BeforeSavePlacement, then placement and every stored property into the store (the file gets them
    // when the store writes it). False only when an auto-flushing store failed to write; see its LastError.
    bool SaveFormPlacement();

    // Stored values of the section.
    bool ValueExists(const QString& Name) const;
    int ReadInteger(const QString& Name, int Default) const;
    double ReadFloat(const QString& Name, double Default) const;
    QString ReadString(const QString& Name, const QString& Default) const;
    bool ReadBool(const QString& Name, bool Default) const;
    bool WriteInteger(const QString& Name, int Value);
    bool WriteFloat(const QString& Name, double Value);
    bool WriteString(const QString& Name, const QString& Value);
    bool WriteBool(const QString& Name, bool Value);

Q_SIGNALS:
    void AfterRestorePlacement();
    void BeforeSavePlacement();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    struct TPropAccess {
        TPropGetter Get;
        TPropSetter Set;
    };

    TIniFile* fIniFile;
    QString fAppStoragePath;
    TPlacementOptions fOptions;
    QStringList fStoredProps;
    std::map<QString, TPropAccess> fCustomProps;
    QPointer<QWidget> fWatched; // the window whose normal geometry is tracked
    QRect fNormalRect;          // frame position and client size while neither maximized nor minimized

    QWidget* PlacementWidget() const;
    void Watch();
    bool FindAccess(const QString& Name, TPropAccess& Access) const;
    void RestorePlacement();
    bool SavePlacement();
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TFormStorage::TPlacementOptions)
