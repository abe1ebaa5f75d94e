/*
 * Builds and runs the export dialog for one loaded COMTRADE record. The dialog offers checkable
 * channels, a time span, the output format with its options, and a target file. On Export it turns
 * the widgets into a TExportSource and TExportOptions, checks them, and asks once before replacing
 * existing files. It then runs ExportRecord on a QThread while a timer reads an atomic row
 * counter. The worker leaves its result, abort flag or error message in members that Finished
 * reads on the GUI thread after the thread ends. Replaceable seams stand in for the modal exec and
 * the file picker.
 */
#include "uExportDialog.h"

#include "UComTrade.h"
#include "uAFrameList.h"
#include "uChartCopy.h"
#include "uDFrameList.h"
#include "uDm.h"
#include "uFormStorage.h"
#include "uFormat.h"
#include "uMain.h"
#include "uMessages.h"
#include "uTLableEdit.h"
#include "uTimeLable.h"
#include "uTimeLables.h"
#include "ufrmOscil.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// What an entry of the channel list stands for.
enum TEntryKind { ekAnalog = 1, ekDigital = 2 };
// Item roles: KindRole holds a TEntryKind and is absent on header rows, which is how the code
// tells channels from headers; IndexRole holds the channel's index in its frame list's ChtList;
// VisibleRole says whether its chart was visible when the list was filled.
constexpr int KindRole = Qt::UserRole;
constexpr int IndexRole = Qt::UserRole + 1;
constexpr int VisibleRole = Qt::UserRole + 2;

QString Ms(double Value) {
    return FloatToStr(Value, QLocale());
}

QIcon ColorIcon(const QColor& Color) {
    QPixmap pixmap(12, 12);
    pixmap.fill(Color);
    return QIcon(pixmap);
}

} // namespace

// A static function returned by reference, so the way the dialog is shown can be replaced; by
// default it runs exec modally.
std::function<int(TfrmExport& Dialog)>& ExportExecSeam() {
    static std::function<int(TfrmExport&)> seam = [](TfrmExport& Dialog) { return Dialog.exec(); };
    return seam;
}

std::function<QString(QWidget*, const QString&, const QString&)>& ExportFileSeam() {
    static std::function<QString(QWidget*, const QString&, const QString&)> seam =
        [](QWidget* Parent, const QString& Suggested, const QString& Filter) {
            // The dialog asks before replacing, for every file of the export at once.
            return QFileDialog::getSaveFileName(Parent, QStringLiteral("Экспорт"), Suggested, Filter, nullptr,
                                                QFileDialog::DontConfirmOverwrite);
        };
    return seam;
}

TfrmExport::TfrmExport(QWidget* AOwner, TComTrade* ComTrade, TEncoding Encoding)
    : QDialog(AOwner), fComTrade(ComTrade), fTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("frmExport"));
    setWindowTitle(QStringLiteral("Экспорт"));

    auto* grpChannels = new QGroupBox(QStringLiteral("Каналы"), this);
    lstChannels = new QListWidget(grpChannels);
    lstChannels->setObjectName(QStringLiteral("lstChannels"));
    lstChannels->setMinimumWidth(260);
    btnVisible = new QPushButton(QStringLiteral("Видимые"), grpChannels);
    btnAll = new QPushButton(QStringLiteral("Все"), grpChannels);
    btnNone = new QPushButton(QStringLiteral("Ни одного"), grpChannels);
    auto* channelButtons = new QHBoxLayout;
    for (QPushButton* b : {btnVisible, btnAll, btnNone}) channelButtons->addWidget(b);
    auto* channelsLayout = new QVBoxLayout(grpChannels);
    channelsLayout->addWidget(lstChannels);
    channelsLayout->addLayout(channelButtons);

    auto* grpSpan = new QGroupBox(QStringLiteral("Интервал"), this);
    rbRecord = new QRadioButton(QStringLiteral("Вся запись"), grpSpan);
    rbWindow = new QRadioButton(QStringLiteral("Видимое окно"), grpSpan);
    rbLabel = new QRadioButton(QStringLiteral("Между линиями метки:"), grpSpan);
    cbbLabels = new QComboBox(grpSpan);
    cbbLabels->setObjectName(QStringLiteral("cbbLabels"));
    auto* spanLayout = new QVBoxLayout(grpSpan);
    for (QWidget* w : std::initializer_list<QWidget*>{rbRecord, rbWindow, rbLabel, cbbLabels})
        spanLayout->addWidget(w);
    rbRecord->setChecked(true);

    rgFormat = new TRadioGroup(QStringLiteral("Формат"),
                               {QStringLiteral("CSV (таблица для электронных таблиц)"),
                                QStringLiteral("COMTRADE 1999 (.cfg и .dat)")},
                               this);
    rgFormat->setObjectName(QStringLiteral("rgFormat"));
    rgFormat->SetItemIndex(0);

    auto* grpOptions = new QGroupBox(QStringLiteral("Параметры"), this);
    cbbDialect = new QComboBox(grpOptions);
    cbbDialect->setObjectName(QStringLiteral("cbbDialect"));
    cbbDialect->addItems(
        {QStringLiteral("«;» и «,» (русская локаль)"), QStringLiteral("«,» и «.» (английская локаль)")});
    cbbDataType = new QComboBox(grpOptions);
    cbbDataType->setObjectName(QStringLiteral("cbbDataType"));
    cbbDataType->addItems({QStringLiteral("ASCII (текст)"), QStringLiteral("BINARY (16 бит)")});
    cbbNames = new QComboBox(grpOptions);
    cbbNames->setObjectName(QStringLiteral("cbbNames"));
    cbbNames->addItems(
        {EncodingText(TEncoding::Windows), EncodingText(TEncoding::CP866), EncodingText(TEncoding::UTF8)});
    // The index follows the item order of cbbNames and the names array in Options; any encoding
    // other than CP866 or Windows selects UTF-8.
    cbbNames->setCurrentIndex(Encoding == TEncoding::CP866 ? 1 : Encoding == TEncoding::Windows ? 0 : 2);
    auto* optionsLayout = new QFormLayout(grpOptions);
    optionsLayout->addRow(QStringLiteral("Разделитель полей и десятичный знак:"), cbbDialect);
    optionsLayout->addRow(QStringLiteral("Файл данных COMTRADE:"), cbbDataType);
    optionsLayout->addRow(QStringLiteral("Кодировка имён каналов:"), cbbNames);

    auto* right = new QVBoxLayout;
    right->addWidget(grpSpan);
    right->addWidget(rgFormat);
    right->addWidget(grpOptions);
    right->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(grpChannels, 1);
    top->addLayout(right);

    edtFile = new QLineEdit(this);
    edtFile->setObjectName(QStringLiteral("edtFile"));
    btnBrowse = new QPushButton(QStringLiteral("Обзор…"), this);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("Файл:"), this));
    fileRow->addWidget(edtFile, 1);
    fileRow->addWidget(btnBrowse);

    pb = new QProgressBar(this);
    pb->setRange(0, 1000);
    pb->setTextVisible(false);
    pb->setVisible(false);
    lblStatus = new QLabel(this);
    btnExport = new QPushButton(QStringLiteral("Экспорт"), this);
    btnExport->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblStatus, 1);
    buttons->addWidget(btnExport);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(fileRow);
    layout->addWidget(pb);
    layout->addLayout(buttons);

    FillChannels();
    FillLabels();

    connect(btnVisible, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < lstChannels->count(); ++i)
            if (QListWidgetItem* item = lstChannels->item(i); item->data(KindRole).isValid())
                item->setCheckState(item->data(VisibleRole).toBool() ? Qt::Checked : Qt::Unchecked);
    });
    // One loop wires both buttons; state = state copies the structured binding into an ordinary
    // capture for the lambda.
    for (auto [button, state] : {std::pair{btnAll, Qt::Checked}, {btnNone, Qt::Unchecked}})
        connect(button, &QPushButton::clicked, this, [this, state = state] {
            for (int i = 0; i < lstChannels->count(); ++i)
                if (QListWidgetItem* item = lstChannels->item(i); item->data(KindRole).isValid())
                    item->setCheckState(state);
        });
    connect(rgFormat, &TRadioGroup::Click, this, [this] { FormatChange(); });
    connect(btnBrowse, &QPushButton::clicked, this, [this] { btnBrowseClick(); });
    connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    fTimer->setInterval(50);
    connect(fTimer, &QTimer::timeout, this, [this] {
        // The bar runs 0..1000: 2500 of 10000 rows gives 250, capped at 1000; a total of zero
        // keeps it at 0.
        const std::uint64_t rows = fRowsDone.load();
        pb->setValue(fRowsTotal ? static_cast<int>(std::min<std::uint64_t>(1000, rows * 1000 / fRowsTotal))
                                : 0);
        lblStatus->setText(QStringLiteral("Записано отсчётов: %1 из %2").arg(rows).arg(fRowsTotal));
    });

    // Besides the window size, the dialog stores three combo indices and a Folder value. Folder is
    // saved as the folder of the file field and restored only if it is still a directory, keeping
    // the current file name.
    FrmStoreg = new TFormStorage(dm() ? &dm()->IniFile : nullptr, this, QStringLiteral("%FORM_NAME%\\"),
                                 TFormStorage::fpSize);
    FrmStoreg->AddStoredProp(QStringLiteral("rgFormat.ItemIndex"));
    FrmStoreg->AddStoredProp(QStringLiteral("cbbDialect.ItemIndex"));
    FrmStoreg->AddStoredProp(QStringLiteral("cbbDataType.ItemIndex"));
    FrmStoreg->AddStoredProp(
        QStringLiteral("Folder"), [this] { return QVariant(QFileInfo(edtFile->text()).absolutePath()); },
        [this](const QVariant& Value) {
            const QString folder = Value.toString();
            if (QFileInfo(folder).isDir())
                edtFile->setText(QDir(folder).filePath(QFileInfo(edtFile->text()).fileName()));
        });
    // The default name is the record's file name plus "_export.csv", so "/data/rec.cfg" gives
    // "/data/rec.cfg_export.csv".
    const QString base = fComTrade ? QFileInfo(fComTrade->FileName()).absoluteFilePath() : QString();
    edtFile->setText(QDir::toNativeSeparators(base + QStringLiteral("_export.csv")));
    // Restoring may set rgFormat to a stored index; any value other than 1 becomes 0, so exactly
    // one format is chosen before FormatChange matches the options and suffix to it.
    FrmStoreg->RestoreFormPlacement();
    if (rgFormat->ItemIndex() != 1) rgFormat->SetItemIndex(0);
    FormatChange();
}

// A running worker is told to stop and waited for before deletion, since its lambda writes members
// of this dialog.
TfrmExport::~TfrmExport() {
    if (fWorker) {
        fCancel = true;
        fWorker->wait();
        delete fWorker;
    }
    FrmStoreg->SaveFormPlacement();
}

// Header rows are plain enabled items without check boxes. Analog charts follow their display
// order, skipping any whose column is missing or holds a different number of samples than the
// store.
void TfrmExport::FillChannels() {
    lstChannels->clear();
    if (!fComTrade) return;
    const std::size_t rows = fComTrade->Store().Rows();
    auto header = [this](const QString& Text) {
        auto* item = new QListWidgetItem(Text, lstChannels);
        QFont f = item->font();
        f.setBold(true);
        item->setFont(f);
        item->setFlags(Qt::ItemIsEnabled);
    };
    auto add = [this](const QString& Text, int Kind, int Index, bool Visible) {
        auto* item = new QListWidgetItem(Text, lstChannels);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Visible ? Qt::Checked : Qt::Unchecked);
        item->setData(KindRole, Kind);
        item->setData(IndexRole, Index);
        item->setData(VisibleRole, Visible);
    };
    if (TAFrameList* list = fComTrade->AFrameList()) {
        header(QStringLiteral("Аналоговые"));
        for (TAFrame1* frame : list->DisplayList) {
            const TAnalogColumn* column = fComTrade->ColumnOf(frame);
            // A computed chart still being evaluated has no samples yet.
            if (!column || column->Count() != rows) continue;
            const bool computed = fComTrade->FuncOscilList.contains(frame);
            const QString text =
                frame->Info.ch_id +
                (frame->Info.uu.isEmpty() ? QString() : QStringLiteral(", ") + frame->Info.uu) +
                (computed ? QStringLiteral(" (расчётный)") : QString());
            // A channel starts checked when its chart is visible; the stored index is its place in
            // ChtList, which Source uses to find it again.
            add(text, ekAnalog, list->ChtList.indexOf(frame), !frame->isHidden());
        }
    }
    if (TDFrameList* list = fComTrade->DFrameList()) {
        header(QStringLiteral("Дискретные"));
        const std::vector<TDigital>& channels = fComTrade->CfgFile().DigitalChanal;
        QList<int> order;
        // Displayed strips come first in display order, then the remaining channels in ChtList
        // order.
        for (TDFrame1* frame : list->DisplayList) order << list->ChtList.indexOf(frame);
        // Channels without a strip come last, unchecked.
        for (int i = 0; i < list->ChtList.size(); ++i)
            if (!order.contains(i)) order << i;
        for (int i : order) {
            // Skips -1 from indexOf, and any index beyond the configured digital channels or the
            // stored digital data.
            if (i < 0 || static_cast<std::size_t>(i) >= channels.size() ||
                static_cast<std::size_t>(i) >= fComTrade->Store().Digital.size())
                continue;
            const TDFrame1* frame = list->ChtList[i];
            // A channel without a frame starts unchecked.
            add(channels[static_cast<std::size_t>(i)].ch_id, ekDigital, i, frame && !frame->isHidden());
        }
    }
}

// Labels the span choices with times in ms; the store keeps microseconds, hence the division by
// 1000. fLabelSpans runs parallel to the combo's items, so item i is span i.
void TfrmExport::FillLabels() {
    cbbLabels->clear();
    fLabelSpans.clear();
    if (fComTrade && fComTrade->TimeLine()) {
        const TTimeLine* t = fComTrade->TimeLine();
        rbWindow->setText(
            QStringLiteral("Видимое окно: от %1 до %2 мс").arg(Ms(t->AreaMin()), Ms(t->AreaMax())));
        const TSampleStore& store = fComTrade->Store();
        if (store.Rows() > 0) {
            // minmax_element instead of the first and last time keeps the text right even when the
            // times do not ascend.
            const auto [lo, hi] = std::minmax_element(store.Time.data(), store.Time.data() + store.Rows());
            rbRecord->setText(
                QStringLiteral("Вся запись: от %1 до %2 мс").arg(Ms(*lo / 1000.0), Ms(*hi / 1000.0)));
        }
    }
    if (const TTimeLableList* labels = TimeLables(fComTrade))
        for (const TTimeLable* label : labels->List) {
            // Ordering the two lines gives a from ≤ to span even for a label whose right line lies
            // left of its left line.
            const double a = std::min(label->LineLeft->Value(), label->LineRigth->Value());
            const double b = std::max(label->LineLeft->Value(), label->LineRigth->Value());
            fLabelSpans.emplace_back(a, b);
            cbbLabels->addItem(
                ColorIcon(ColorToQColor(label->LableColor)),
                QStringLiteral("Метка %1: от %2 до %3 мс").arg(cbbLabels->count() + 1).arg(Ms(a), Ms(b)));
        }
    const bool any = cbbLabels->count() > 0;
    // With no labels, the placeholder item has no span in fLabelSpans, so Source's bounds check
    // ignores it.
    if (!any) cbbLabels->addItem(QStringLiteral("(меток нет)"));
    rbLabel->setEnabled(any);
    cbbLabels->setEnabled(any);
    // Picking a label by hand selects the label span; activated fires only on a user's choice.
    connect(cbbLabels, &QComboBox::activated, rbLabel, [this] { rbLabel->setChecked(true); });
}

// Enables only the options of the chosen format and swaps the file's suffix: "rec.csv" becomes
// "rec.cfg". A name with another suffix gets one appended, so "rec.txt" becomes "rec.txt.cfg". An
// empty name stays empty. chopped(4) works because both suffixes are a dot and three letters.
void TfrmExport::FormatChange() {
    const bool csv = rgFormat->ItemIndex() != 1;
    cbbDialect->setEnabled(csv);
    cbbDataType->setEnabled(!csv);
    cbbNames->setEnabled(!csv);
    const QString wanted = csv ? QStringLiteral(".csv") : QStringLiteral(".cfg");
    QString file = edtFile->text();
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix == u"csv" || suffix == u"cfg")
        file = file.chopped(4) + wanted;
    else if (!file.isEmpty())
        file += wanted;
    edtFile->setText(file);
}

// Starts from ExportSourceOf for the whole record, then puts in only the checked channels, in list
// order. Each analog channel is checked again against the row count. Without a window or label
// span, First and Count stay as ExportSourceOf set them.
TExportSource TfrmExport::Source() const {
    TExportSource s;
    if (!fComTrade) return s;
    const TSampleStore& store = fComTrade->Store();
    const TCfgFile& cfg = fComTrade->CfgFile();
    s = ExportSourceOf(fComTrade->FileName(), cfg, store);
    // The channel lists that ExportSourceOf filled are replaced by the checked entries below.
    s.Analog.clear();
    s.Digital.clear();
    const TAFrameList* analog = fComTrade->AFrameList();
    for (int i = 0; i < lstChannels->count(); ++i) {
        const QListWidgetItem* item = lstChannels->item(i);
        if (!item->data(KindRole).isValid() || item->checkState() != Qt::Checked) continue;
        const int index = item->data(IndexRole).toInt();
        if (item->data(KindRole).toInt() == ekAnalog) {
            if (!analog || index < 0 || index >= analog->ChtList.size()) continue;
            TAFrame1* frame = analog->ChtList[index];
            const TAnalogColumn* column = fComTrade->ColumnOf(frame);
            if (column && column->Count() == store.Rows())
                s.Analog.push_back({frame->Info, column, fComTrade->FuncOscilList.contains(frame)});
        } else {
            s.Digital.push_back({cfg.DigitalChanal[static_cast<std::size_t>(index)],
                                 &store.Digital[static_cast<std::size_t>(index)]});
        }
    }
    std::optional<std::pair<double, double>> span;
    if (rbWindow->isChecked() && fComTrade->TimeLine())
        span = std::pair{fComTrade->TimeLine()->AreaMin(), fComTrade->TimeLine()->AreaMax()};
    else if (rbLabel->isChecked() && cbbLabels->currentIndex() >= 0 &&
             static_cast<std::size_t>(cbbLabels->currentIndex()) < fLabelSpans.size())
        span = fLabelSpans[static_cast<std::size_t>(cbbLabels->currentIndex())];
    if (span) {
        // RowsInSpan turns the time span in ms into a range of rows, using TimeSorted to know
        // whether the times ascend.
        const TRowSpan rows = RowsInSpan(s.Time, store.Rows(), s.TimeSorted, span->first, span->second);
        s.First = rows.First;
        s.Count = rows.Count;
    }
    return s;
}

// For CSV, the Russian dialect gives ";" between fields and "," as the decimal sign; the other
// gives "," and ".". ".csv" is added only when the name has no suffix at all. ".cfg" is added
// unless the name already ends in it, ignoring case. So "out.txt" stays as it is for CSV and
// becomes "out.txt.cfg" for COMTRADE.
TExportOptions TfrmExport::Options() const {
    TExportOptions o;
    o.OutPath = QDir::fromNativeSeparators(edtFile->text().trimmed());
    if (rgFormat->ItemIndex() != 1) {
        o.Format = TExportFormat::CSV;
        const bool russian = cbbDialect->currentIndex() != 1;
        o.Separator = russian ? u';' : u',';
        o.Decimal = russian ? u',' : u'.';
        if (!o.OutPath.isEmpty() && QFileInfo(o.OutPath).suffix().isEmpty())
            o.OutPath += QStringLiteral(".csv");
    } else {
        o.Format =
            cbbDataType->currentIndex() == 1 ? TExportFormat::ComTradeBinary : TExportFormat::ComTradeAscii;
        const TEncoding names[] = {TEncoding::Windows, TEncoding::CP866, TEncoding::UTF8};
        // The clamp maps -1, meaning no selection, to Windows.
        o.NamesEncoding = names[std::clamp(cbbNames->currentIndex(), 0, 2)];
        if (!o.OutPath.isEmpty() && !o.OutPath.endsWith(QLatin1String(".cfg"), Qt::CaseInsensitive))
            o.OutPath += QStringLiteral(".cfg");
    }
    return o;
}

// The worker pointer doubles as the running flag: btnExportClick sets it and Finished clears it.
bool TfrmExport::Running() const {
    return fWorker != nullptr;
}

void TfrmExport::btnBrowseClick() {
    const bool csv = rgFormat->ItemIndex() != 1;
    const QString filter =
        csv ? QStringLiteral("Таблицы CSV (*.csv)") : QStringLiteral("Записи COMTRADE (*.cfg)");
    const QString file = ExportFileSeam()(this, edtFile->text(), filter);
    // An empty name means the picker was cancelled; FormatChange then fits the suffix to the
    // format.
    if (file.isEmpty()) return;
    edtFile->setText(QDir::toNativeSeparators(file));
    FormatChange();
}

void TfrmExport::btnExportClick() {
    if (Running() || !fComTrade) return;
    const TExportSource source = Source();
    const TExportOptions options = Options();
    try {
        // CheckExport reports a bad choice by throwing Exception; its message is shown and nothing
        // is written.
        CheckExport(source, options);
    } catch (const Exception& e) {
        ShowError(this, e.Message());
        return;
    }
    QStringList existing;
    for (const QString& f : ExportFiles(source, options))
        if (QFileInfo::exists(f)) existing << QDir::toNativeSeparators(f);
    if (!existing.isEmpty() &&
        QuestionSeam()(this, QMessageBox::Question, QStringLiteral("Внимание"),
                       (existing.size() == 1 ? QStringLiteral("Файл уже существует:\n")
                                             : QStringLiteral("Файлы уже существуют:\n")) +
                           existing.join(u'\n') + QStringLiteral("\n\nЗаменить?"),
                       QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;

    // The shared state is reset before the thread starts, since Finished reads whatever the
    // previous run left.
    fCancel = false;
    fRowsDone = 0;
    fRowsTotal = source.Count;
    fError.clear();
    fAborted = false;
    fResult = {};
    // source and options are captured by value, so the worker never reads the widgets. The
    // progress callback stores the row count and returns false once fCancel is set, which stops
    // ExportRecord with EAbort. Each outcome lands in a member that Finished reads only after the
    // thread ends.
    fWorker = QThread::create([this, source, options] {
        try {
            fResult = ExportRecord(source, options, [this](std::uint64_t Rows) {
                fRowsDone = Rows;
                return !fCancel.load();
            });
        } catch (const EAbort&) {
            fAborted = true;
        } catch (const Exception& e) {
            fError = e.Message();
        } catch (const std::bad_alloc&) {
            fError = QStringLiteral("Недостаточно памяти для экспорта.");
        }
    });
    // finished is emitted on the worker thread but handled on the dialog's thread, because the
    // dialog is the receiver.
    connect(fWorker, &QThread::finished, this, [this] { Finished(); });
    // The widgets are disabled before the thread starts, so they cannot change during the run.
    SetRunning(true);
    fWorker->start();
}

void TfrmExport::Finished() {
    // The null check makes a second call harmless; wait makes sure the thread has fully ended
    // before it is deleted.
    if (!fWorker) return;
    fWorker->wait();
    delete fWorker;
    fWorker = nullptr;
    SetRunning(false);
    // Outcomes are checked in order: abort, error, success. ExportFinished carries "cancelled",
    // the error message, or an empty string, and is emitted before accept closes the dialog.
    if (fAborted) {
        lblStatus->setText(QStringLiteral("Экспорт прерван, файлы не записаны."));
        Q_EMIT ExportFinished(QStringLiteral("cancelled"));
        return;
    }
    if (!fError.isEmpty()) {
        lblStatus->setText(QStringLiteral("Экспорт не выполнен."));
        ShowError(this, fError);
        Q_EMIT ExportFinished(fError);
        return;
    }
    if (!fResult.Warnings.isEmpty())
        ShowWarning(this, QStringLiteral("Экспорт выполнен.\n\n") + fResult.Warnings.join(u'\n'));
    Q_EMIT ExportFinished(QString());
    accept();
}

void TfrmExport::SetRunning(bool Value) {
    for (QWidget* w : std::initializer_list<QWidget*>{lstChannels, btnVisible, btnAll, btnNone, rbRecord,
                                                      rbWindow, rgFormat, cbbDialect, cbbDataType, cbbNames,
                                                      edtFile, btnBrowse, btnExport})
        w->setEnabled(!Value);
    // The label controls return only when labels exist; FormatChange then disables again the
    // combos that belong to the other format, since the loop enabled them all.
    rbLabel->setEnabled(!Value && !fLabelSpans.empty());
    cbbLabels->setEnabled(!Value && !fLabelSpans.empty());
    if (!Value) FormatChange();
    btnCancel->setText(Value ? QStringLiteral("Прервать") : QStringLiteral("Отмена"));
    pb->setValue(0);
    pb->setVisible(Value);
    if (Value) {
        lblStatus->setText(QString());
        fTimer->start();
    } else {
        fTimer->stop();
    }
}

// While running, Cancel only asks the worker to stop and the dialog stays open; otherwise it
// closes. reject routes Esc and the window's close button through here too, so the dialog cannot
// close under a running worker.
void TfrmExport::btnCancelClick() {
    if (Running()) {
        fCancel = true;
        lblStatus->setText(QStringLiteral("Прерывание…"));
        return;
    }
    QDialog::reject();
}

void TfrmExport::reject() {
    btnCancelClick();
}

// Works only on a loaded record; the dialog lives on the stack with the oscillogram window as
// parent.
void Export(TfrmOscil& Oscil) {
    if (!Oscil.Loaded() || !Oscil.ComTrade) return;
    TfrmExport dialog(&Oscil, Oscil.ComTrade, Oscil.Encoding());
    // The dialog closes when the files are written; the main window's status bar says what was written.
    QObject::connect(&dialog, &TfrmExport::ExportFinished, &dialog, [&dialog](const QString& Error) {
        auto* main =
            qobject_cast<QMainWindow*>(dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr);
        if (!Error.isEmpty() || !main) return;
        // The path is built again through Options from the widgets, which are enabled again by
        // then; the status bar shows it for 15000 ms, that is 15 s.
        const TExportOptions options = dialog.Options();
        main->statusBar()->showMessage(
            QStringLiteral("Экспорт выполнен: %1").arg(QDir::toNativeSeparators(options.OutPath)), 15000);
    });
    ExportExecSeam()(dialog);
}

void InstallExport(TfrmMain& Main) {
    auto* actExport = new QAction(QStringLiteral("Экспорт…"), &Main);
    actExport->setObjectName(QStringLiteral("actExport"));
    actExport->setStatusTip(QStringLiteral("Записать каналы записи в файл CSV или в новую запись COMTRADE"));
    actExport->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
    // The File menu is found by its title; the action goes right after Print, or at the end when
    // Print is missing or last, since insertAction with nullptr appends.
    for (QAction* menu : Main.menuBar()->actions())
        if (menu->menu() && menu->text() == QStringLiteral("Файл")) {
            const QList<QAction*> items = menu->menu()->actions();
            const qsizetype print = items.indexOf(Main.actPrint);
            menu->menu()->insertAction(print >= 0 && print + 1 < items.size() ? items[print + 1] : nullptr,
                                       actExport);
        }
    Main.InstallCommand(actExport, [](TfrmOscil* Oscil) { Export(*Oscil); });
    InstallChartCopy(Main);
}
