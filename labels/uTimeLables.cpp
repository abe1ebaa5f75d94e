/*
 * Keeps one time label list per record document and connects it to the main window. The list hangs
 * on a holder object parented to the document: lookups scan the document's children, and the list
 * is deleted with the document. The list is created when the document reports Loaded. Its
 * connections then copy the record's cursor and zoom changes to every label.
 */
#include "uTimeLables.h"

#include "UComTrade.h"
#include "uMain.h"
#include "uTimeLable.h"
#include "uTimeLine.h"
#include "ufrmOscil.h"

#include <QAction>
#include <QBoxLayout>
#include <QPointer>

namespace {

// The document's hold on its label list: a child of the document, so the list goes when the document
// goes, before the channel charts that carry the labels' lines.
class TTimeLablesHolder : public QObject {
public:
    explicit TTimeLablesHolder(TComTrade* ComTrade) : QObject(ComTrade) {
        setObjectName(QStringLiteral("fTimeLables"));
    }
    // The list is parented to the panel. If the panel went first, the QPointer is null and this
    // delete does nothing.
    ~TTimeLablesHolder() override { delete fTimeLables.data(); }

    QPointer<TTimeLableList> fTimeLables;
};

TTimeLablesHolder* Holder(const TComTrade* ComTrade) {
    if (!ComTrade) return nullptr;
    for (QObject* child : ComTrade->children())
        if (auto* holder = dynamic_cast<TTimeLablesHolder*>(child)) return holder;
    return nullptr;
}

void Place(QWidget* View, QWidget* Parent) {
    auto* layout = qobject_cast<QBoxLayout*>(Parent->layout());
    if (!layout) {
        layout = new QVBoxLayout(Parent);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    // Above the panel's handle, taking all the room the panel has.
    layout->insertWidget(0, View, 1);
}

} // namespace

TTimeLableList* CreateTimeLables(TComTrade& ComTrade, QWidget* TimeLabelParent) {
    if (TTimeLableList* list = TimeLables(&ComTrade)) return list;
    TTimeLine* timeLine = ComTrade.TimeLine();
    if (!timeLine || !TimeLabelParent) return nullptr;
    TTimeLablesHolder* holder = Holder(&ComTrade);
    // A holder that remains after its list was deleted is reused rather than duplicated.
    if (!holder) holder = new TTimeLablesHolder(&ComTrade);
    auto* list = new TTimeLableList(TimeLabelParent);
    list->Init(timeLine->cht->BottomAxis(), ComTrade.AFrameList(), ComTrade.DFrameList(), timeLine);
    Place(list, TimeLabelParent);
    holder->fTimeLables = list;

    QPointer<TTimeLine> line(timeLine);
    // The list is the context, so the connection ends with it; the QPointer guards against the
    // time line going first.
    QObject::connect(&ComTrade, &TComTrade::CursorChanged, list, [list, line](int) {
        if (!line) return;
        const double time = line->Cursor->Value();
        for (TTimeLable* label : list->List) label->Cursor->SetValue(time);
    });
    QObject::connect(&ComTrade, &TComTrade::XZoomChanged, list, [list] {
        for (TTimeLable* label : list->List) label->OnZoom();
    });
    return list;
}

void AddTimeLable(TComTrade& ComTrade) {
    if (TTimeLableList* list = TimeLables(&ComTrade)) list->AddNewTimeLable();
}

void AddTimeLabel(TfrmOscil& Oscil) {
    TTimeLableList* list = TimeLables(Oscil.ComTrade);
    if (!list) return; // the record is still being read
    if (Oscil.pnlTimeLabel->isHidden()) Oscil.pnlTimeLabel->show();
    AddTimeLable(*Oscil.ComTrade);
    Oscil.pnlTimeLabel->setFixedHeight(list->TotalH() + TTimeLableList::PanelExtra);
}

TTimeLableList* TimeLables(const TComTrade* ComTrade) {
    const TTimeLablesHolder* holder = Holder(ComTrade);
    return holder ? holder->fTimeLables.data() : nullptr;
}

void InstallTimeLables(TfrmMain& Main) {
    Main.InstallCommand(Main.actAddTimeLabel, [](TfrmOscil* Oscil) { AddTimeLabel(*Oscil); });
    QObject::connect(&Main, &TfrmMain::OscilCreated, &Main, [](TfrmOscil* Oscil) {
        TComTrade* doc = Oscil->ComTrade;
        QPointer<TfrmOscil> window(Oscil);
        QObject::connect(doc, &TComTrade::Loaded, doc, [doc, window] {
            // The window may close before its document finishes loading; then no list is made.
            if (window) CreateTimeLables(*doc, window->pnlTimeLabel);
        });
        Oscil->TimeLabelTotalH = [window] {
            const TTimeLableList* list = window ? TimeLables(window->ComTrade) : nullptr;
            return list ? list->TotalH() : 0;
        };
    });
}
