/*
 * Persists a form's window placement and a list of named component properties in one section of a
 * TIniFile, and reads them back. Section() builds the section name from the storage path and the
 * owner's objectName. FindAccess turns each stored name into a getter/setter pair: a custom pair
 * first, then the built-in table in BuiltinAccess, then a Qt property of that name.
 * RestoreFormPlacement applies the placement, then each stored property whose key exists, reading
 * it by the type its getter currently returns; SaveFormPlacement writes the same keys. An event
 * filter on the placement widget keeps fNormalRect current, so a maximized or minimized window
 * still saves its normal geometry.
 */
#include "uFormStorage.h"

#include "uIniFile.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFontDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWidget>

namespace {

// The placement keys share the section with stored properties and plain values, so a property or
// value with one of these names reads and writes the same key.
const QString KeyState = QStringLiteral("Placement.State");
const QString KeyLeft = QStringLiteral("Placement.Left");
const QString KeyTop = QStringLiteral("Placement.Top");
const QString KeyWidth = QStringLiteral("Placement.Width");
const QString KeyHeight = QStringLiteral("Placement.Height");

using TGetter = TFormStorage::TPropGetter;
using TSetter = TFormStorage::TPropSetter;

// The size of a widget along one direction; inside a splitter the splitter decides it.
void SetExtent(QWidget* w, int Value, bool Horizontal) {
    // Only a parent splitter whose orientation matches the requested direction decides the size.
    // For example, Width inside a vertical splitter falls through to a plain resize.
    if (auto* s = qobject_cast<QSplitter*>(w->parentWidget())) {
        const int i = s->indexOf(w);
        if (s->orientation() == (Horizontal ? Qt::Horizontal : Qt::Vertical) && i >= 0) {
            QList<int> sizes = s->sizes();
            // The neighbour after it (or before the last one) gives or takes the difference.
            const int other = i + 1 < sizes.size() ? i + 1 : i - 1;
            // The neighbour absorbs the change so the splitter's total stays the same unless
            // clamped. For sizes [100, 200, 300], i = 1 and Value 250, other = 2 becomes
            // 300+200-250 = 250, giving [100, 250, 250]. For the last widget (i = 2, Value 100),
            // other = 1 grows to 200+300-100 = 400.
            if (other >= 0) sizes[other] = std::max(0, sizes[other] + sizes[i] - Value);
            sizes[i] = Value;
            s->setSizes(sizes);
            return;
        }
    }
    // Without a matching splitter the widget is resized directly, and its size in the other
    // direction is kept.
    if (Horizontal)
        w->resize(Value, w->height());
    else
        w->resize(w->width(), Value);
}

// Pages of a tab or stacked widget, by objectName.
QVariant PageName(QWidget* Page) {
    // An empty container has no current page and yields an empty string.
    return Page ? Page->objectName() : QString();
}

// Fills Get and Set and returns true only when the property name and the component's type are both
// recognised. On false, FindAccess falls back to a Qt property of the same name. The lambdas hold
// raw pointers, so they are only valid while the component lives; FindAccess builds them anew for
// each restore and save.
bool BuiltinAccess(QObject* c, const QString& Prop, TGetter& Get, TSetter& Set) {
    if (Prop == QLatin1String("ItemIndex")) {
        if (auto* w = qobject_cast<QComboBox*>(c)) {
            Get = [w] { return QVariant(w->currentIndex()); };
            Set = [w](const QVariant& v) { w->setCurrentIndex(v.toInt()); };
        } else if (auto* w = qobject_cast<QListWidget*>(c)) {
            Get = [w] { return QVariant(w->currentRow()); };
            Set = [w](const QVariant& v) { w->setCurrentRow(v.toInt()); };
        } else if (auto* w = qobject_cast<QTabWidget*>(c)) {
            Get = [w] { return QVariant(w->currentIndex()); };
            Set = [w](const QVariant& v) { w->setCurrentIndex(v.toInt()); };
        } else if (auto* w = qobject_cast<QStackedWidget*>(c)) {
            Get = [w] { return QVariant(w->currentIndex()); };
            Set = [w](const QVariant& v) { w->setCurrentIndex(v.toInt()); };
        } else if (auto* g = qobject_cast<QButtonGroup*>(c)) {
            // With no button checked the saved id is -1. The setter acts only when g->button finds
            // a button for the stored id.
            Get = [g] { return QVariant(g->checkedId()); };
            Set = [g](const QVariant& v) {
                if (QAbstractButton* b = g->button(v.toInt())) b->setChecked(true);
            };
        } else {
            return false;
        }
        return true;
    }
    if (Prop == QLatin1String("Checked")) {
        if (auto* w = qobject_cast<QAbstractButton*>(c)) {
            Get = [w] { return QVariant(w->isChecked()); };
            Set = [w](const QVariant& v) { w->setChecked(v.toBool()); };
        } else if (auto* w = qobject_cast<QGroupBox*>(c)) {
            Get = [w] { return QVariant(w->isChecked()); };
            Set = [w](const QVariant& v) { w->setChecked(v.toBool()); };
        } else if (auto* a = qobject_cast<QAction*>(c)) {
            Get = [a] { return QVariant(a->isChecked()); };
            Set = [a](const QVariant& v) { a->setChecked(v.toBool()); };
        } else {
            return false;
        }
        return true;
    }
    // QDoubleSpinBox yields a double, so restore reads it with ReadFloat. The integer spin box and
    // sliders yield int and go through ReadInteger.
    if (Prop == QLatin1String("Value")) {
        if (auto* w = qobject_cast<QDoubleSpinBox*>(c)) {
            Get = [w] { return QVariant(w->value()); };
            Set = [w](const QVariant& v) { w->setValue(v.toDouble()); };
        } else if (auto* w = qobject_cast<QSpinBox*>(c)) {
            Get = [w] { return QVariant(w->value()); };
            Set = [w](const QVariant& v) { w->setValue(v.toInt()); };
        } else if (auto* w = qobject_cast<QAbstractSlider*>(c)) {
            Get = [w] { return QVariant(w->value()); };
            Set = [w](const QVariant& v) { w->setValue(v.toInt()); };
        } else {
            return false;
        }
        return true;
    }
    if (Prop == QLatin1String("Width") || Prop == QLatin1String("Height")) {
        auto* w = qobject_cast<QWidget*>(c);
        if (w == nullptr) return false;
        const bool horizontal = Prop == QLatin1String("Width");
        Get = [w, horizontal] { return QVariant(horizontal ? w->width() : w->height()); };
        // Setting goes through SetExtent, so a widget inside a matching splitter is resized
        // through the splitter's sizes.
        Set = [w, horizontal](const QVariant& v) { SetExtent(w, v.toInt(), horizontal); };
        return true;
    }
    if (Prop == QLatin1String("ActivePage")) {
        if (auto* w = qobject_cast<QTabWidget*>(c)) {
            Get = [w] { return PageName(w->currentWidget()); };
            Set = [w](const QVariant& v) {
                // The loop does not stop at the first match: when several pages share the stored
                // objectName, the last of them becomes current.
                for (int i = 0; i < w->count(); ++i)
                    if (w->widget(i)->objectName() == v.toString()) w->setCurrentIndex(i);
            };
        } else if (auto* w = qobject_cast<QStackedWidget*>(c)) {
            Get = [w] { return PageName(w->currentWidget()); };
            Set = [w](const QVariant& v) {
                for (int i = 0; i < w->count(); ++i)
                    if (w->widget(i)->objectName() == v.toString()) w->setCurrentIndex(i);
            };
        } else {
            return false;
        }
        return true;
    }
    if (Prop == QLatin1String("Font")) {
        // QFontDialog is tested first because it is also a QWidget, and the QWidget branch would
        // store the dialog's own font instead of its selected font.
        if (auto* d = qobject_cast<QFontDialog*>(c)) {
            Get = [d] { return QVariant(d->currentFont()); };
            Set = [d](const QVariant& v) { d->setCurrentFont(v.value<QFont>()); };
        } else if (auto* w = qobject_cast<QWidget*>(c)) {
            Get = [w] { return QVariant(w->font()); };
            Set = [w](const QVariant& v) { w->setFont(v.value<QFont>()); };
        } else {
            return false;
        }
        return true;
    }
    // An unknown property name leaves Get and Set untouched.
    return false;
}

} // namespace

// The QObject parent is the owner. parent() is what Section, FindAccess and PlacementWidget later
// treat as the form.
TFormStorage::TFormStorage(TIniFile* IniFile, QObject* AOwner, const QString& AppStoragePath,
                           TPlacementOptions Options)
    : QObject(AOwner), fIniFile(IniFile), fAppStoragePath(AppStoragePath), fOptions(Options) {
}

// The placeholder is replaced case-insensitively, and only trailing backslashes are dropped. For
// example, "Cfg\%form_name%\\" with an owner named "frmOscil" gives "Cfg\frmOscil".
QString TFormStorage::Section() const {
    QString s = fAppStoragePath;
    const QObject* owner = parent();
    if (owner != nullptr && owner->isWidgetType())
        s.replace(QLatin1String("%FORM_NAME%"), owner->objectName(), Qt::CaseInsensitive);
    while (s.endsWith(QLatin1Char('\\'))) s.chop(1);
    return s;
}

// Duplicates are ignored and first-insertion order is kept. That order is the order in which
// RestoreFormPlacement applies the values.
void TFormStorage::AddStoredProp(const QString& Name) {
    if (!fStoredProps.contains(Name)) fStoredProps.append(Name);
}

// A second call with the same name replaces the earlier getter and setter while the name stays
// listed once.
void TFormStorage::AddStoredProp(const QString& Name, TPropGetter Getter, TPropSetter Setter) {
    AddStoredProp(Name);
    fCustomProps[Name] = TPropAccess{std::move(Getter), std::move(Setter)};
}

// Custom accessors are checked first, so they shadow a component path of the same name. Otherwise
// the name is split at its first dot: "cbbCharPage.ItemIndex" gives component "cbbCharPage" and
// property "ItemIndex". A name without a dot or starting with one is not found.
bool TFormStorage::FindAccess(const QString& Name, TPropAccess& Access) const {
    if (const auto it = fCustomProps.find(Name); it != fCustomProps.end()) {
        Access = it->second;
        return true;
    }
    const qsizetype dot = Name.indexOf(QLatin1Char('.'));
    QObject* owner = parent();
    if (dot <= 0 || owner == nullptr) return false;
    const QString component = Name.left(dot);
    const QString prop = Name.mid(dot + 1);
    // The owner matches by its own name first; otherwise findChild searches all descendants
    // recursively and takes the first object with that name.
    QObject* c = owner->objectName() == component ? owner : owner->findChild<QObject*>(component);
    if (c == nullptr) return false;
    if (BuiltinAccess(c, prop, Access.Get, Access.Set)) return true;
    const QByteArray qtName = prop.toLatin1();
    if (c->metaObject()->indexOfProperty(qtName.constData()) < 0) return false;
    // The QPointer lets these closures outlive the component. After deletion the getter returns an
    // invalid QVariant and the setter does nothing.
    QPointer<QObject> guarded(c);
    Access.Get = [guarded, qtName] { return guarded ? guarded->property(qtName.constData()) : QVariant(); };
    Access.Set = [guarded, qtName](const QVariant& v) {
        if (guarded) guarded->setProperty(qtName.constData(), v);
    };
    return true;
}

// When the form is the content of a QMdiSubWindow, the sub-window is the widget that is moved,
// resized and maximized, so its geometry is the one kept.
QWidget* TFormStorage::PlacementWidget() const {
    auto* w = qobject_cast<QWidget*>(parent());
    if (w == nullptr) return nullptr;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) return sub;
    return w;
}

// Re-targets the event filter when the placement widget has changed, for example after the form
// was put into a sub-window. The normal rectangle is seeded only while the window is in its normal
// state.
void TFormStorage::Watch() {
    QWidget* w = PlacementWidget();
    if (w == fWatched) return;
    if (fWatched) fWatched->removeEventFilter(this);
    fWatched = w;
    if (w == nullptr) return;
    w->installEventFilter(this);
    if (!(w->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
        fNormalRect = QRect(w->pos(), w->size());
}

bool TFormStorage::eventFilter(QObject* Watched, QEvent* Event) {
    // Only moves and resizes in the normal state update fNormalRect. A maximize therefore leaves
    // the last normal geometry in place for SavePlacement.
    if (Watched == fWatched && (Event->type() == QEvent::Move || Event->type() == QEvent::Resize) &&
        !(fWatched->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
        fNormalRect = QRect(fWatched->pos(), fWatched->size());
    // The event is never consumed; the base filter decides as usual.
    return QObject::eventFilter(Watched, Event);
}

void TFormStorage::RestorePlacement() {
    QWidget* w = PlacementWidget();
    if (w == nullptr || fIniFile == nullptr) return;
    // Watch runs first so that later moves and resizes of this widget are tracked.
    Watch();
    const QString s = Section();
    // Size is applied only when both keys exist and both are positive, so a half-written or zeroed
    // entry keeps the current size.
    if (fOptions & fpSize && fIniFile->ValueExists(s, KeyWidth) && fIniFile->ValueExists(s, KeyHeight)) {
        const int width = fIniFile->ReadInteger(s, KeyWidth, w->width());
        const int height = fIniFile->ReadInteger(s, KeyHeight, w->height());
        if (width > 0 && height > 0) w->resize(width, height);
    }
    if (fOptions & fpLocation && fIniFile->ValueExists(s, KeyLeft) && fIniFile->ValueExists(s, KeyTop)) {
        const QPoint pos(fIniFile->ReadInteger(s, KeyLeft, w->x()), fIniFile->ReadInteger(s, KeyTop, w->y()));
        // A window kept on a screen that is gone stays where the window system puts it.
        bool onScreen = !w->isWindow();
        for (const QScreen* screen : QGuiApplication::screens())
            onScreen = onScreen || screen->availableGeometry().intersects(QRect(pos, w->size()));
        if (onScreen) w->move(pos);
    }
    // Taken after size and location but before any maximize, so the geometry just restored becomes
    // the normal one.
    fNormalRect = QRect(w->pos(), w->size());
    if (fOptions & fpState && fIniFile->ValueExists(s, KeyState)) {
        const bool maximized = fIniFile->ReadString(s, KeyState, QString())
                                   .compare(QLatin1String("Maximized"), Qt::CaseInsensitive) == 0;
        // Minimized and maximized flags are cleared and other flags kept, so a stored "Normal"
        // un-maximizes and any other text also counts as normal.
        Qt::WindowStates state = w->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized);
        if (maximized) state |= Qt::WindowMaximized;
        w->setWindowState(state);
    }
}

// Any single stored key counts, unlike RestorePlacement, which needs both keys of a pair. Callers
// use this to decide whether first-run placement is needed.
bool TFormStorage::PlacementStored() const {
    if (fIniFile == nullptr) return false;
    const QString s = Section();
    return (fOptions & fpState && fIniFile->ValueExists(s, KeyState)) ||
           (fOptions & fpSize &&
            (fIniFile->ValueExists(s, KeyWidth) || fIniFile->ValueExists(s, KeyHeight))) ||
           (fOptions & fpLocation && (fIniFile->ValueExists(s, KeyLeft) || fIniFile->ValueExists(s, KeyTop)));
}

bool TFormStorage::SavePlacement() {
    QWidget* w = PlacementWidget();
    // Nothing to save counts as success.
    if (w == nullptr || fIniFile == nullptr || !fOptions) return true;
    Watch();
    const Qt::WindowStates state = w->windowState();
    // While maximized, minimized or full screen, the live geometry is not the normal one, so the
    // tracked fNormalRect is written instead.
    const QRect normal = state & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)
                             ? fNormalRect
                             : QRect(w->pos(), w->size());
    const QString s = Section();
    bool ok = true;
    if (fOptions & fpState)
        ok = fIniFile->WriteString(s, KeyState,
                                   state & Qt::WindowMaximized ? QStringLiteral("Maximized")
                                                               : QStringLiteral("Normal")) &&
             ok;
    if (fOptions & fpSize) {
        ok = fIniFile->WriteInteger(s, KeyWidth, normal.width()) && ok;
        ok = fIniFile->WriteInteger(s, KeyHeight, normal.height()) && ok;
    }
    if (fOptions & fpLocation) {
        ok = fIniFile->WriteInteger(s, KeyLeft, normal.x()) && ok;
        ok = fIniFile->WriteInteger(s, KeyTop, normal.y()) && ok;
    }
    return ok;
}

// AfterRestorePlacement is emitted even without a store, so listeners always get it once per call.
void TFormStorage::RestoreFormPlacement() {
    if (fIniFile != nullptr) {
        RestorePlacement();
        const QString s = Section();
        for (const QString& name : fStoredProps) {
            // Keys absent from the section are skipped, which leaves the control at its current
            // value on first run.
            if (!fIniFile->ValueExists(s, name)) continue;
            TPropAccess access;
            if (!FindAccess(name, access)) {
                qWarning("TFormStorage: no property \"%s\" in \"%s\"", qPrintable(name), qPrintable(s));
                continue;
            }
            // The getter's current value chooses the reader and serves as its default. A
            // QSpinBox's int goes through ReadInteger, and an unparsable entry falls back to the
            // current value.
            const QVariant current = access.Get();
            QVariant value;
            switch (current.typeId()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::Short:
                value = fIniFile->ReadInteger(s, name, current.toInt());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                value = fIniFile->ReadFloat(s, name, current.toDouble());
                break;
            case QMetaType::Bool:
                value = fIniFile->ReadBool(s, name, current.toBool());
                break;
            case QMetaType::QFont: {
                QFont font = current.value<QFont>();
                // A font string that does not parse skips this property entirely: continue applies
                // to the for loop, and Set is not called.
                if (!font.fromString(fIniFile->ReadString(s, name, QString()))) continue;
                value = font;
                break;
            }
            // Invalid values (a vanished Qt-property target) and all other types are read back as
            // text.
            default:
                value = fIniFile->ReadString(s, name, current.toString());
                break;
            }
            access.Set(value);
        }
    }
    Q_EMIT AfterRestorePlacement();
}

bool TFormStorage::SaveFormPlacement() {
    // Emitted before anything is read, even without a store, so handlers can bring values up to
    // date first.
    Q_EMIT BeforeSavePlacement();
    if (fIniFile == nullptr) return true;
    bool ok = SavePlacement();
    const QString s = Section();
    // Unlike restore, every stored property is written whether or not its key exists yet.
    // Properties that cannot be found are reported and skipped without affecting the result.
    for (const QString& name : fStoredProps) {
        TPropAccess access;
        if (!FindAccess(name, access)) {
            qWarning("TFormStorage: no property \"%s\" in \"%s\"", qPrintable(name), qPrintable(s));
            continue;
        }
        const QVariant v = access.Get();
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
            ok = fIniFile->WriteInteger(s, name, v.toInt()) && ok;
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            ok = fIniFile->WriteFloat(s, name, v.toDouble()) && ok;
            break;
        case QMetaType::Bool:
            ok = fIniFile->WriteBool(s, name, v.toBool()) && ok;
            break;
        case QMetaType::QFont:
            ok = fIniFile->WriteString(s, name, v.value<QFont>().toString()) && ok;
            break;
        default:
            ok = fIniFile->WriteString(s, name, v.toString()) && ok;
            break;
        }
    }
    return ok;
}

// These wrappers recompute Section on each call, so a changed path or owner name takes effect at
// once.
bool TFormStorage::ValueExists(const QString& Name) const {
    return fIniFile != nullptr && fIniFile->ValueExists(Section(), Name);
}

int TFormStorage::ReadInteger(const QString& Name, int Default) const {
    // Without a store each reader returns its Default.
    return fIniFile ? fIniFile->ReadInteger(Section(), Name, Default) : Default;
}

double TFormStorage::ReadFloat(const QString& Name, double Default) const {
    return fIniFile ? fIniFile->ReadFloat(Section(), Name, Default) : Default;
}

QString TFormStorage::ReadString(const QString& Name, const QString& Default) const {
    return fIniFile ? fIniFile->ReadString(Section(), Name, Default) : Default;
}

bool TFormStorage::ReadBool(const QString& Name, bool Default) const {
    return fIniFile ? fIniFile->ReadBool(Section(), Name, Default) : Default;
}

bool TFormStorage::WriteInteger(const QString& Name, int Value) {
    // Without a store each writer reports success.
    return fIniFile == nullptr || fIniFile->WriteInteger(Section(), Name, Value);
}

bool TFormStorage::WriteFloat(const QString& Name, double Value) {
    return fIniFile == nullptr || fIniFile->WriteFloat(Section(), Name, Value);
}

bool TFormStorage::WriteString(const QString& Name, const QString& Value) {
    return fIniFile == nullptr || fIniFile->WriteString(Section(), Name, Value);
}

bool TFormStorage::WriteBool(const QString& Name, bool Value) {
    return fIniFile == nullptr || fIniFile->WriteBool(Section(), Name, Value);
}
