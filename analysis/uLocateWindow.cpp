/*
 * Estimates the distance to a fault on the chosen bay from the phasors at the record's cursor.
 * CursorChangePos reads the bay through TBayReader at the cursor and at a pre-fault sample, finds
 * the fault type from the two, takes the loop the user chose or the one the type gives, and from
 * its values gets the loop impedance and the distances by the reactance and Takagi methods. The
 * pre-fault sample is either picked by hand with the cursor or found automatically and cached per
 * bay setup in fAutoPre. Whatever stops a result is gathered into lblNote.
 */
#include "uLocateWindow.h"

#include "UComTrade.h"
#include "uLoops.h"
#include "uRecordAnalysis.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmLocate::TfrmLocate(TRecordAnalysis& Analysis, QWidget* Owner)
    : TAnalysisWindow(Analysis, Owner, QStringLiteral("frmLocate"), QStringLiteral("Место повреждения")) {
    cbbLoop = new QComboBox(this);
    cbbLoop->setObjectName(QStringLiteral("cbbLoop"));
    // Data -1 means the loop follows the fault type; other items carry the loop's index.
    cbbLoop->addItem(QStringLiteral("по виду повреждения"), -1);
    for (int l = 0; l < LoopCount; ++l) cbbLoop->addItem(LoopName(static_cast<TLoop>(l)), l);
    rbPreAuto = new QRadioButton(QStringLiteral("за период до первого пуска"), this);
    rbPreAuto->setObjectName(QStringLiteral("rbPreAuto"));
    rbPreCursor = new QRadioButton(QStringLiteral("выбранный отсчёт"), this);
    rbPreCursor->setObjectName(QStringLiteral("rbPreCursor"));
    rbPreAuto->setChecked(true);
    btnPreCursor = new QPushButton(QStringLiteral("Взять курсор"), this);
    btnPreCursor->setObjectName(QStringLiteral("btnPreCursor"));
    btnPreCursor->setToolTip(QStringLiteral("Сделать отсчёт под курсором доаварийным"));
    lblPre = new QLabel(this);
    lblPre->setObjectName(QStringLiteral("lblPre"));
    lblType = new QLabel(this);
    lblType->setObjectName(QStringLiteral("lblType"));
    lblZ = new QLabel(this);
    lblZ->setObjectName(QStringLiteral("lblZ"));
    lblNote = new QLabel(this);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setWordWrap(true);
    lblNote->setStyleSheet(QStringLiteral("color: #a04000"));
    lblTime = new QLabel(this);
    tblResult = new QTableWidget(2, 2, this);
    tblResult->setObjectName(QStringLiteral("tblResult"));
    tblResult->setVerticalHeaderLabels({QStringLiteral("Реактивный метод"), QStringLiteral("Метод Такаги")});
    tblResult->setHorizontalHeaderLabels({QStringLiteral("Расстояние, км"), QStringLiteral("% длины линии")});
    tblResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblResult->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    tblResult->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tblResult->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The cells exist from the start, so CursorChangePos can set their text without creating them.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            tblResult->setItem(r, c, item);
        }
    tblResult->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    tblResult->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Присоединение:"), this), 0, 0);
    grid->addWidget(MakeBayBox(), 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Петля:"), this), 1, 0);
    grid->addWidget(cbbLoop, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Доаварийный режим:"), this), 2, 0);
    grid->addWidget(rbPreAuto, 2, 1, 1, 2);
    grid->addWidget(rbPreCursor, 3, 1);
    grid->addWidget(btnPreCursor, 3, 2);
    grid->addWidget(lblPre, 4, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblTime);
    bottom->addStretch();
    bottom->addWidget(MakeCopyButton());
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(lblType);
    layout->addWidget(lblZ);
    layout->addWidget(tblResult);
    layout->addWidget(lblNote);
    layout->addStretch();
    layout->addLayout(bottom);
    // Height 0 lets the layout's minimum set the height.
    resize(460, 0);

    connect(cbbLoop, &QComboBox::currentIndexChanged, this, [this] { CursorChangePos(); });
    connect(rbPreCursor, &QRadioButton::toggled, this, [this] { CursorChangePos(); });
    connect(btnPreCursor, &QPushButton::clicked, this, &TfrmLocate::btnPreCursorClick);
    CursorChangePos();
}

void TfrmLocate::btnPreCursorClick() {
    // The button is enabled only while there is a cursor, so a sample is stored.
    fUserPre = Cursor();
    rbPreCursor->setChecked(true);
    // Called directly because checking an already checked button emits no toggled signal.
    CursorChangePos();
}

std::optional<std::size_t> TfrmLocate::PreFault() const {
    // A hand-picked sample is used even when it was taken on another bay.
    if (rbPreCursor->isChecked()) return fUserPre;
    const TBay* bay = CurrentBay();
    if (!bay) return std::nullopt;
    // The bay as it reads its channels now: an edited bay is looked at anew.
    QString key = bay->Name;
    // Key example: name, then each channel index and the side joined by "|"; a change to any of
    // them gives a new key and a new search.
    for (int c : bay->Chanel) key += QLatin1Char('|') + QString::number(c);
    key += QLatin1Char('|') + QString::number(static_cast<int>(bay->Side));
    auto found = fAutoPre.find(key);
    if (found == fAutoPre.end()) {
        const TBayReader reader(Document().CfgFile(), Document().Store(), *bay, bay->Side);
        // A failed search is cached as nothing too, so it is not repeated for the same setup.
        found = fAutoPre.emplace(key, PreFaultSample(reader)).first;
    }
    return found->second;
}

void TfrmLocate::CursorChangePos() {
    ShowTime();
    const QLocale l;
    const std::optional<std::size_t> pre = PreFault();
    lblPre->setText(
        pre ? QStringLiteral("T = %1 мс").arg(l.toString(Document().Store().Time[*pre] / 1000.0, 'f', 3))
            : QStringLiteral("не найден"));
    btnPreCursor->setEnabled(Cursor().has_value());
    // Every result is reset to "-" first, so each early return below leaves no values from the
    // previous cursor.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) tblResult->item(r, c)->setText(QStringLiteral("-"));
    lblType->setText(QStringLiteral("Вид повреждения: -"));
    lblZ->setText(QStringLiteral("Z петли: -"));
    const TBay* bay = CurrentBay();
    const std::optional<std::size_t> p = Cursor();
    QStringList notes;
    if (!bay) {
        lblNote->setText(QStringLiteral("В записи нет присоединений: задайте их в окне \"Присоединения\"."));
        return;
    }
    if (!bay->HasLine()) notes << QStringLiteral("Задайте длину и Z1 линии в окне \"Присоединения\".");
    if (!p) {
        lblNote->setText(notes.join(QLatin1Char(' ')));
        return;
    }
    const TBayReader reader(Document().CfgFile(), Document().Store(), *bay, bay->Side);
    const TBayPhasors at = reader.At(*p);
    const std::optional<TBayPhasors> before = pre ? std::optional(reader.At(*pre)) : std::nullopt;
    // The fault type needs the pre-fault phasors; without them the type stays unknown.
    const std::optional<TFaultType> type = before ? FaultTypeAt(at, *before) : std::nullopt;
    lblType->setText(QStringLiteral("Вид повреждения: ") +
                     (type && !type->Name().isEmpty() ? type->Name() : QStringLiteral("не определён")));
    std::optional<TLoop> loop;
    // A loop chosen by hand overrides the one from the fault type.
    if (cbbLoop->currentData().toInt() >= 0)
        loop = static_cast<TLoop>(cbbLoop->currentData().toInt());
    else if (type)
        loop = type->Loop();
    if (!loop) {
        notes << QStringLiteral("Выберите петлю: вид повреждения не определён.");
        lblNote->setText(notes.join(QLatin1Char(' ')));
        return;
    }
    QStringList missing;
    for (int s : LoopSlots(*bay, *loop))
        if (!bay->Has(s)) missing << BaySlotName(s);
    // Missing channels are only reported; LoopValues still decides whether values can be formed.
    if (!missing.isEmpty())
        notes
            << QStringLiteral("Для петли %1 не заданы каналы: %2.").arg(LoopName(*loop), missing.join(", "));
    // k0 is the one set by hand, or derived from Z1 and Z0 when none is.
    const TPhasor k0 = K0Of(bay->Line);
    const std::optional<TLoopValues> values = LoopValues(at, *loop, k0);
    const std::optional<TPhasor> z = values ? LoopImpedance(*values) : std::nullopt;
    if (z)
        lblZ->setText(QStringLiteral("Z петли %1 = %2 %3 j%4 Ом")
                          .arg(LoopName(*loop), l.toString(z->real(), 'f', 3),
                               z->imag() < 0 ? QStringLiteral("−") : QStringLiteral("+"),
                               l.toString(std::fabs(z->imag()), 'f', 3)));
    else
        lblZ->setText(QStringLiteral("Z петли %1: -").arg(LoopName(*loop)));
    if (bay->HasLine() && values) {
        // M is a fraction of the line: M = 0.42 on a 30 km line shows 12,60 km and 42,0 %.
        auto show = [&](int Row, std::optional<double> M) {
            if (!M) return;
            tblResult->item(Row, 0)->setText(l.toString(*M * bay->Line.Length, 'f', 2));
            tblResult->item(Row, 1)->setText(l.toString(100 * *M, 'f', 1));
        };
        if (z) show(0, ReactanceDistance(*z, *bay->Line.Z1));
        // Takagi compares the fault loop with the same loop before the fault, so it needs a
        // pre-fault sample.
        const std::optional<TLoopValues> old = before ? LoopValues(*before, *loop, k0) : std::nullopt;
        if (old)
            show(1, TakagiDistance(*values, *old, *bay->Line.Z1));
        else
            notes << QStringLiteral("Для метода Такаги нужен доаварийный отсчёт.");
    }
    lblNote->setText(notes.join(QLatin1Char(' ')));
}

QString TfrmLocate::TableText() const {
    // The copy holds the labels' texts as shown, then the 2×2 table with its headers.
    QString text = QStringLiteral("Присоединение\t%1\n%2\n%3\n%4\n")
                       .arg(cbbBay->currentText(), lblTime->text(), lblType->text(), lblZ->text());
    text += QStringLiteral("\t%1\t%2\n")
                .arg(tblResult->horizontalHeaderItem(0)->text(), tblResult->horizontalHeaderItem(1)->text());
    for (int r = 0; r < 2; ++r)
        text += QStringLiteral("%1\t%2\t%3\n")
                    .arg(tblResult->verticalHeaderItem(r)->text(), tblResult->item(r, 0)->text(),
                         tblResult->item(r, 1)->text());
    return text;
}
