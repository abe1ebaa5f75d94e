/*
 * Adds the symmetrical components of a chosen bay to a phasor diagram as extra legend rows. A
 * shared TSequenceState holds a reader for the bay and caches both quantities' components for the
 * last cursor sample. The six row callbacks built by SequenceSources therefore read the record
 * once per cursor position. InstallSequenceRows puts a check box and a bay combo into the
 * diagram's options and rebuilds the rows when either changes or when the analysis's bays change.
 */
#include "uSequenceRows.h"

#include "UComTrade.h"
#include "uAChart.h"
#include "uPhasors.h"
#include "uRecordAnalysis.h"
#include "uRoundOscil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLayout>
#include <QPointer>

#include <array>
#include <memory>

namespace {

// The chosen bay's components at the cursor, read once for all six rows of a cursor position.
struct TSequenceState {
    // Guarded pointer: once the document is gone, At takes the cursor as -1 and yields no
    // components.
    QPointer<TComTrade> Doc;
    std::unique_ptr<TBayReader> Reader;
    // The values are shown in the unit of the bay's first phase channel of each quantity (kV beside kV
    // channels), so "Масштаб по типу" puts them on the channels' scale.
    std::array<double, 2> Scale{1.0, 1.0};
    std::array<QString, 2> Units;
    // Read and Sample mark the cache: it holds only while Read is set and the cursor still equals
    // Sample.
    bool Read = false;
    int Sample = -1;
    std::array<std::optional<TSequence>, 2> Seq;

    // Scale and units come from the first slot the bay has among each quantity's three. For
    // example, the voltages take theirs from slot 1 when slot 0 is missing; with none they stay 1
    // and empty. Clearing Read makes the next At read the new bay.
    void SetBay(const TBay& Bay) {
        const TCfgFile& cfg = Doc->CfgFile();
        Reader = std::make_unique<TBayReader>(cfg, Doc->Store(), Bay, Bay.Side);
        for (int q = 0; q < 2; ++q) {
            Scale[q] = 1.0;
            Units[q].clear();
            for (int s = q * 3; s < q * 3 + 3; ++s)
                if (Bay.Has(s)) {
                    const TAnalog& channel = cfg.AnalogChenel[static_cast<std::size_t>(Bay.Chanel[s])];
                    Scale[q] = UnitOf(channel.uu).Scale;
                    Units[q] = UnitsOf(channel);
                    break;
                }
        }
        Read = false;
    }
    // Quantity 0: voltages, 1: currents.
    const std::optional<TSequence>& At(int Quantity) {
        const int cursor = Doc ? Doc->CursorIndex() : -1;
        if (!Read || cursor != Sample) {
            Read = true;
            Sample = cursor;
            Seq = {};
            // A negative cursor, a cursor past the reader's rows or a missing reader gives no
            // components for either quantity.
            if (Reader && cursor >= 0 && static_cast<std::size_t>(cursor) < Reader->Rows()) {
                const TBayPhasors at = Reader->At(static_cast<std::size_t>(cursor));
                Seq = {Symmetrical(at, bsUa), Symmetrical(at, bsIa)};
            }
        }
        return Seq[static_cast<std::size_t>(Quantity)];
    }
};

std::vector<TPhasorSource> SequenceSources(const std::shared_ptr<TSequenceState>& State) {
    static const char* const Names[2][3] = {{"U1", "U2", "U0"}, {"I1", "I2", "I0"}};
    static const QColor Colors[2][3] = {{QColor(0, 0, 170), QColor(170, 0, 170), QColor(0, 130, 130)},
                                        {QColor(80, 110, 255), QColor(230, 90, 230), QColor(0, 190, 190)}};
    std::vector<TPhasorSource> sources;
    for (int q = 0; q < 2; ++q)
        for (int k = 0; k < 3; ++k)
            sources.push_back(
                {QLatin1String(Names[q][k]), State->Units[q], Colors[q][k], [State, q, k]() -> TPhasorSample {
                     const std::optional<TSequence>& s = State->At(q);
                     if (!s) return {};
                     const TPhasor values[3] = {s->X1, s->X2, s->X0};
                     // Dividing by the unit's scale puts the magnitude in the bay channels' own
                     // unit, as the state's Scale comment describes.
                     const TPhasor x = values[k] / State->Scale[static_cast<std::size_t>(q)];
                     // No instantaneous value: a component is no recorded sample.
                     return {std::nullopt, std::abs(x), PhasorAngle(x)};
                 }});
    return sources;
}

} // namespace

// The closures capture the widgets and the analysis by pointer and the state by shared pointer.
// Each connection has the diagram or the combo as context, so it ends with that object.
void InstallSequenceRows(TfrmRoundOscil& Diagram, TRecordAnalysis& Analysis) {
    auto* check = new QCheckBox(QStringLiteral("Симметричные составляющие"), Diagram.pnlOptions);
    check->setObjectName(QStringLiteral("chkSequence"));
    check->setToolTip(QStringLiteral("U1, U2, U0, I1, I2, I0 присоединения в точке курсора"));
    auto* bays = new QComboBox(Diagram.pnlOptions);
    bays->setObjectName(QStringLiteral("cbbSequenceBay"));
    bays->setToolTip(QStringLiteral("Присоединение"));
    bays->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    bays->setMinimumContentsLength(8);
    Diagram.pnlOptions->layout()->addWidget(check);
    Diagram.pnlOptions->layout()->addWidget(bays);

    auto state = std::make_shared<TSequenceState>();
    state->Doc = &Analysis.Document();
    TfrmRoundOscil* diagram = &Diagram;
    TRecordAnalysis* analysis = &Analysis;
    auto apply = [=] {
        const int i = bays->currentIndex();
        // Rows show only when the box is ticked and the combo index names an existing bay.
        // Otherwise the reader is dropped and the diagram's extra rows are cleared.
        const bool on = check->isChecked() && i >= 0 && static_cast<std::size_t>(i) < analysis->Bays().size();
        if (on) {
            state->SetBay(analysis->Bays()[static_cast<std::size_t>(i)]);
            diagram->SetExtraRows(SequenceSources(state));
        } else {
            state->Reader.reset();
            diagram->SetExtraRows({});
        }
    };
    // Refills the combo with its signals blocked, so no apply runs halfway. It keeps the chosen
    // name if it still exists, else selects the first bay. With no bays both controls are
    // disabled.
    auto fill = [=] {
        const QString current = bays->currentText();
        const QSignalBlocker block(bays);
        bays->clear();
        for (const TBay& bay : analysis->Bays()) bays->addItem(bay.Name);
        bays->setCurrentIndex(std::max(0, bays->findText(current)));
        check->setEnabled(bays->count() > 0);
        bays->setEnabled(bays->count() > 0);
    };
    fill();
    QObject::connect(check, &QCheckBox::toggled, diagram, apply);
    // A different bay matters only while ticked; when the box is unticked, the next toggle applies
    // the current choice.
    QObject::connect(bays, &QComboBox::currentIndexChanged, diagram, [=] {
        if (check->isChecked()) apply();
    });
    // After the bays change, the combo is refilled and, while ticked, the rows are rebuilt for the
    // bay now selected.
    QObject::connect(&Analysis, &TRecordAnalysis::BaysChanged, bays, [=] {
        fill();
        if (check->isChecked()) apply();
    });
}
