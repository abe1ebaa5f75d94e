/*
 * A non-modal dialog, one per record window, that shows a record's configuration, its analog and
 * digital channel tables, its .hdr and .inf texts and the report of how it was read, one tab each,
 * with a search across all tabs. Refresh rebuilds the tabs from the record's configuration; it
 * runs on construction and again on every LoadFinished, so a dialog opened during loading catches
 * up. MarkMatches highlights and counts the search text, and Find walks the tabs through FindIn,
 * wrapping round. ShowRecordInfo reuses the dialog kept as a direct child of the record window,
 * and InstallRecordInfo wires the menu command, a status-bar notice and each record window's
 * system menu to it.
 */
#include "ufrmRecordInfo.h"

#include "UComTrade.h"
#include "uComTradeFile.h"
#include "uFormat.h"
#include "uMain.h"
#include "ufrmOscil.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Start of every dialog title; the record window's caption follows it.
const QString Caption = QStringLiteral("Сведения о записи");

QPlainTextEdit* TextPage(QWidget* Parent, const QString& Name) {
    auto* mm = new QPlainTextEdit(Parent);
    mm->setObjectName(Name);
    mm->setReadOnly(true);
    mm->setLineWrapMode(QPlainTextEdit::NoWrap);
    return mm;
}

// Cells are read-only and selected one at a time, which lets FindIn set a single current cell.
QTableWidget* TablePage(QWidget* Parent, const QString& Name, const QStringList& Columns) {
    auto* sg = new QTableWidget(0, static_cast<int>(Columns.size()), Parent);
    sg->setObjectName(Name);
    sg->setHorizontalHeaderLabels(Columns);
    sg->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sg->setSelectionBehavior(QAbstractItemView::SelectItems);
    sg->verticalHeader()->hide();
    // Rows as high as the text: a record may have hundreds of channels.
    sg->verticalHeader()->setDefaultSectionSize(sg->fontMetrics().height() + 6);
    sg->setWordWrap(false);
    return sg;
}

// Each cell gets a new item, and setItem replaces the one already in that cell, so refilling
// leaves no old text.
void FillRow(QTableWidget* Table, int Row, const QStringList& Cells) {
    for (int c = 0; c < Cells.size(); ++c) Table->setItem(Row, c, new QTableWidgetItem(Cells[c]));
}

QString Number(double Value) {
    return FloatToStr(Value);
}

// A NaN real limit means none was given, and the integer limit is shown instead; e.g. (32767, NaN)
// gives "32767".
QString Limit(std::int32_t Whole, double Real) {
    return std::isnan(Real) ? QString::number(Whole) : Number(Real);
}

// The general part of the configuration, one "name: value" a line.
QString RecordText(const TfrmOscil& Oscil) {
    // Requires ComTrade to be set; Refresh, the only caller here, checks that first.
    const TComTrade& record = *Oscil.ComTrade;
    const TCfgFile& cfg = record.CfgFile();
    QStringList lines;
    auto add = [&lines](const QString& Name, const QString& Value) {
        lines << Name + QStringLiteral(": ") + Value;
    };
    add(QStringLiteral("Станция"), cfg.station_name);
    add(QStringLiteral("Устройство"), cfg.rec_dev_id);
    add(QStringLiteral("Редакция стандарта"),
        cfg.rev_year == 0 ? QStringLiteral("не указана (1991)") : QString::number(cfg.rev_year));
    add(QStringLiteral("Частота сети, Гц"), Number(cfg.freq));
    // Extended reading lists every rate; standard reading shows one entry built from samp and
    // endsamp. The list is not used when nrates is 0.
    const std::vector<TRate> rates = cfg.Extended ? cfg.rates : std::vector<TRate>{{cfg.samp, cfg.endsamp}};
    if (cfg.nrates == 0) {
        add(QStringLiteral("Частота дискретизации"),
            QStringLiteral("не задана; время по меткам времени × %1").arg(Number(cfg.timemult)));
    } else {
        QStringList parts;
        for (const TRate& rate : rates)
            parts << QStringLiteral("%1 Гц до отсчёта %2").arg(Number(rate.samp)).arg(rate.endsamp);
        add(QStringLiteral("Частота дискретизации"), parts.join(QStringLiteral("; ")));
    }
    const QString pattern = QStringLiteral("dd.mm.yyyy hh:nn:ss.zzz");
    add(QStringLiteral("Первый отсчёт"), FormatDateTime(pattern, cfg.dt_First, u'.', u':'));
    add(QStringLiteral("Пуск"), FormatDateTime(pattern, cfg.dt_Trigger, u'.', u':'));
    add(QStringLiteral("Тип файла данных"), cfg.ft);
    add(QStringLiteral("Множитель меток времени"), Number(cfg.timemult));
    // The time zone and time quality lines are left out when both of their parts are empty.
    if (!cfg.time_code.isEmpty() || !cfg.local_code.isEmpty())
        add(QStringLiteral("Часовой пояс записи / местный"),
            cfg.time_code + QStringLiteral(" / ") + cfg.local_code);
    if (!cfg.tmq_code.isEmpty() || !cfg.leapsec.isEmpty())
        add(QStringLiteral("Качество времени / високосная секунда"),
            cfg.tmq_code + QStringLiteral(" / ") + cfg.leapsec);
    add(QStringLiteral("Каналов"),
        QStringLiteral("%1 (аналоговых %2, дискретных %3)").arg(cfg.TT).arg(cfg.a).arg(cfg.D));
    // While rows are still being read only the declared count is known; afterwards the rows
    // actually read are shown next to it.
    add(QStringLiteral("Отсчётов"),
        record.Loading() ? QStringLiteral("%1 (читаются)").arg(cfg.endsamp)
                         : QStringLiteral("%1, прочитано %2").arg(cfg.endsamp).arg(record.Store().Rows()));
    add(QStringLiteral("Чтение"),
        cfg.Extended ? QStringLiteral("расширенное") : QStringLiteral("стандартное"));
    add(QStringLiteral("Кодировка"), EncodingText(Oscil.Encoding()));
    // A non-empty CffPath means the whole record is one file; otherwise the .cfg and .dat files
    // are looked up beside FileName().
    if (!record.CffPath().isEmpty()) {
        add(QStringLiteral("Файл"), record.CffPath());
    } else {
        add(QStringLiteral("Файл конфигурации"), FindRecordFile(record.FileName(), QStringLiteral("cfg")));
        add(QStringLiteral("Файл данных"), FindRecordFile(record.FileName(), QStringLiteral("dat")));
    }
    return lines.join(u'\n');
}

} // namespace

// The parent is the record window, so the dialog goes when that window is deleted;
// WA_DeleteOnClose deletes it when the user closes it.
TfrmRecordInfo::TfrmRecordInfo(TfrmOscil* Oscil) : QDialog(Oscil), fOscil(Oscil) {
    setObjectName(QStringLiteral("frmRecordInfo"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(false);
    resize(960, 620);

    auto* layout = new QVBoxLayout(this);
    auto* search = new QHBoxLayout;
    auto* lblFind = new QLabel(QStringLiteral("Найти:"), this);
    edFind = new QLineEdit(this);
    edFind->setObjectName(QStringLiteral("edFind"));
    edFind->setPlaceholderText(QStringLiteral("текст в любой вкладке"));
    edFind->setClearButtonEnabled(true);
    lblFind->setBuddy(edFind);
    btnFindNext = new QPushButton(QStringLiteral("Далее"), this);
    btnFindNext->setObjectName(QStringLiteral("btnFindNext"));
    btnFindNext->setToolTip(QStringLiteral("Следующее совпадение (Enter, F3)"));
    // With autoDefault off, Enter in edFind only fires returnPressed and clicks no button, so one
    // Enter runs exactly one Find.
    btnFindNext->setAutoDefault(false);
    btnFindPrev = new QPushButton(QStringLiteral("Назад"), this);
    btnFindPrev->setObjectName(QStringLiteral("btnFindPrev"));
    btnFindPrev->setToolTip(QStringLiteral("Предыдущее совпадение (Shift+F3)"));
    btnFindPrev->setAutoDefault(false);
    lblFound = new QLabel(this);
    lblFound->setObjectName(QStringLiteral("lblFound"));
    // The label is as wide as a five-digit count from the start, so the search row does not shift
    // as counts change.
    lblFound->setMinimumWidth(lblFound->fontMetrics().horizontalAdvance(QStringLiteral("Совпадений: 00000")));
    search->addWidget(lblFind);
    search->addWidget(edFind, 1);
    search->addWidget(btnFindNext);
    search->addWidget(btnFindPrev);
    search->addWidget(lblFound);
    layout->addLayout(search);

    pcInfo = new QTabWidget(this);
    pcInfo->setObjectName(QStringLiteral("pcInfo"));
    mmRecord = TextPage(pcInfo, QStringLiteral("mmRecord"));
    sgAnalog =
        TablePage(pcInfo, QStringLiteral("sgAnalog"),
                  {QStringLiteral("№"), QStringLiteral("Имя"), QStringLiteral("Фаза"), QStringLiteral("Цепь"),
                   QStringLiteral("Единицы"), QStringLiteral("a"), QStringLiteral("b"),
                   QStringLiteral("Сдвиг, мкс"), QStringLiteral("Мин."), QStringLiteral("Макс."),
                   QStringLiteral("Первичная"), QStringLiteral("Вторичная"), QStringLiteral("P/S")});
    sgDigital = TablePage(pcInfo, QStringLiteral("sgDigital"),
                          {QStringLiteral("№"), QStringLiteral("Имя"), QStringLiteral("Фаза"),
                           QStringLiteral("Цепь"), QStringLiteral("Нормальное состояние")});
    mmHdr = TextPage(pcInfo, QStringLiteral("mmHdr"));
    mmInf = TextPage(pcInfo, QStringLiteral("mmInf"));
    mmTolerated = TextPage(pcInfo, QStringLiteral("mmTolerated"));
    mmTolerated->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    layout->addWidget(pcInfo, 1);

    auto* buttons = new QHBoxLayout;
    auto* btnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);

    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    // Enter, Next and F3 search forward, Prev and Shift+F3 backward; typing only re-marks the
    // matches and moves nothing.
    connect(edFind, &QLineEdit::returnPressed, this, [this] { Find(edFind->text()); });
    connect(edFind, &QLineEdit::textChanged, this, [this](const QString& Text) { MarkMatches(Text); });
    connect(btnFindNext, &QPushButton::clicked, this, [this] { Find(edFind->text()); });
    connect(btnFindPrev, &QPushButton::clicked, this, [this] { Find(edFind->text(), true); });
    connect(new QShortcut(QKeySequence::FindNext, this), &QShortcut::activated, this,
            [this] { Find(edFind->text()); });
    connect(new QShortcut(QKeySequence::FindPrevious, this), &QShortcut::activated, this,
            [this] { Find(edFind->text(), true); });
    connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, this, [this] {
        edFind->setFocus();
        edFind->selectAll();
    });
    // Each LoadFinished rebuilds the tabs, updating row counts and the read report.
    connect(Oscil, &TfrmOscil::LoadFinished, this, &TfrmRecordInfo::Refresh);
    // The title follows the record window's caption, which ShowRowsRead may extend after loading.
    connect(Oscil, &QWidget::windowTitleChanged, this,
            [this](const QString& Title) { setWindowTitle(Caption + QStringLiteral(" — ") + Title); });
    setWindowTitle(Caption + QStringLiteral(" — ") + Oscil->windowTitle());
    Refresh();
    edFind->setFocus();
}

TfrmOscil* TfrmRecordInfo::Oscil() const {
    return fOscil;
}

// Rebuilding removes every tab and adds them back; removeTab does not delete the page widgets, so
// they are reused. The current tab index is kept across the rebuild.
void TfrmRecordInfo::Refresh() {
    if (!fOscil || !fOscil->ComTrade) return;
    const TComTrade& record = *fOscil->ComTrade;
    const TCfgFile& cfg = record.CfgFile();
    const int current = pcInfo->currentIndex();
    while (pcInfo->count() > 0) pcInfo->removeTab(0);

    mmRecord->setPlainText(RecordText(*fOscil));
    pcInfo->addTab(mmRecord, QStringLiteral("Запись"));

    // One table row for each channel in the configuration.
    sgAnalog->setRowCount(static_cast<int>(cfg.AnalogChenel.size()));
    for (int i = 0; i < sgAnalog->rowCount(); ++i) {
        const TAnalog& ch = cfg.AnalogChenel[static_cast<std::size_t>(i)];
        FillRow(sgAnalog, i,
                {QString::number(ch.An), ch.ch_id, ch.ph, ch.ccbm, ch.uu, Number(ch.a), Number(ch.b),
                 Number(ch.skew), Limit(ch.min, ch.RealMin), Limit(ch.max, ch.RealMax), Number(ch.primary),
                 Number(ch.secondory), ch.PS == TPS::P ? QStringLiteral("P") : QStringLiteral("S")});
    }
    sgAnalog->resizeColumnsToContents();
    pcInfo->addTab(sgAnalog, QStringLiteral("Аналоговые каналы (%1)").arg(cfg.AnalogChenel.size()));

    sgDigital->setRowCount(static_cast<int>(cfg.DigitalChanal.size()));
    for (int i = 0; i < sgDigital->rowCount(); ++i) {
        const TDigital& ch = cfg.DigitalChanal[static_cast<std::size_t>(i)];
        FillRow(sgDigital, i,
                {QString::number(ch.Dn), ch.ch_id, ch.ph, ch.ccbm,
                 ch.y ? QStringLiteral("1") : QStringLiteral("0")});
    }
    sgDigital->resizeColumnsToContents();
    pcInfo->addTab(sgDigital, QStringLiteral("Дискретные каналы (%1)").arg(cfg.DigitalChanal.size()));

    // Read when shown: the texts are a record's own notes, not needed to show its charts.
    const TRecordTexts texts = ReadRecordTexts(record.FileName(), record.CffPath(), fOscil->Encoding());
    for (const auto& [mm, text, file, title] :
         {std::tuple{mmHdr, texts.Hdr, texts.HdrFile, QStringLiteral("Заголовок (.hdr)")},
          std::tuple{mmInf, texts.Inf, texts.InfFile, QStringLiteral("Дополнительные сведения (.inf)")}}) {
        // A null text gives no tab and a hidden page; an empty but non-null text still gets its
        // tab.
        mm->setVisible(!text.isNull());
        if (text.isNull()) continue;
        mm->setPlainText(text);
        mm->setToolTip(file);
        pcInfo->addTab(mm, title);
    }

    // Report text, in this order: the tolerated deviations, a still-reading note, a clean extended
    // read, or the note that standard reading allows no deviations.
    if (!cfg.Tolerated.isEmpty())
        mmTolerated->setPlainText(cfg.Tolerated.join(u'\n'));
    else if (record.Loading())
        mmTolerated->setPlainText(QStringLiteral("Запись ещё читается."));
    else if (cfg.Extended)
        mmTolerated->setPlainText(QStringLiteral("Запись прочитана без отступлений от стандарта."));
    else
        mmTolerated->setPlainText(QStringLiteral("Запись прочитана в стандартном режиме: он отступлений от "
                                                 "стандарта не допускает."));
    pcInfo->addTab(mmTolerated, cfg.Tolerated.isEmpty()
                                    ? QStringLiteral("Отчёт о чтении")
                                    : QStringLiteral("Отчёт о чтении (%1)").arg(cfg.Tolerated.size()));
    // The tab count changes with the .hdr and .inf tabs; e.g. tab 5 selected before and only 5
    // tabs now gives index 4.
    pcInfo->setCurrentIndex(std::clamp(current, 0, pcInfo->count() - 1));
    // The pages were refilled, so the highlights are built again for the current search text.
    MarkMatches(edFind->text());
}

// Text pages get a highlight on each match, found from the end of the previous one; table cells
// are only counted, case-insensitively. An empty text clears all highlights and the label.
void TfrmRecordInfo::MarkMatches(const QString& Text) {
    int count = 0;
    for (int tab = 0; tab < pcInfo->count(); ++tab) {
        QWidget* page = pcInfo->widget(tab);
        if (auto* mm = qobject_cast<QPlainTextEdit*>(page)) {
            QList<QTextEdit::ExtraSelection> marks;
            // An empty text starts from a null cursor, so the loop body never runs and marks stays
            // empty.
            for (QTextCursor c = Text.isEmpty() ? QTextCursor() : mm->document()->find(Text);
                 !c.isNull() && !Text.isEmpty(); c = mm->document()->find(Text, c)) {
                QTextEdit::ExtraSelection mark;
                mark.cursor = c;
                mark.format.setBackground(QColor(255, 235, 120));
                marks << mark;
            }
            mm->setExtraSelections(marks);
            count += static_cast<int>(marks.size());
        } else if (auto* sg = qobject_cast<QTableWidget*>(page); sg && !Text.isEmpty()) {
            for (int r = 0; r < sg->rowCount(); ++r)
                for (int c = 0; c < sg->columnCount(); ++c)
                    if (const QTableWidgetItem* item = sg->item(r, c))
                        count += static_cast<int>(item->text().count(Text, Qt::CaseInsensitive));
        }
    }
    lblFound->setText(Text.isEmpty() ? QString()
                      : count == 0   ? QStringLiteral("Не найдено")
                                     : QStringLiteral("Совпадений: %1").arg(count));
}

bool TfrmRecordInfo::FindIn(int Tab, const QString& Text, bool Backward, bool FromEdge) {
    QWidget* page = pcInfo->widget(Tab);
    if (auto* mm = qobject_cast<QPlainTextEdit*>(page)) {
        // The search starts from the page's own cursor; after a hit the found match is the
        // selection, so the next search moves past it in the chosen direction.
        QTextCursor from = mm->textCursor();
        // Moving to the start or end also drops the selection, so the whole page is searched.
        if (FromEdge) from.movePosition(Backward ? QTextCursor::End : QTextCursor::Start);
        const QTextCursor found = mm->document()->find(
            Text, from, Backward ? QTextDocument::FindBackward : QTextDocument::FindFlags());
        if (found.isNull()) return false;
        pcInfo->setCurrentIndex(Tab);
        mm->setTextCursor(found);
        mm->ensureCursorVisible();
        return true;
    }
    auto* sg = qobject_cast<QTableWidget*>(page);
    if (!sg || sg->rowCount() == 0) return false;
    const int cells = sg->rowCount() * sg->columnCount();
    // The current cell as one running index, row × columns + column; -1 when there is none.
    const int here = sg->currentRow() < 0 ? -1 : sg->currentRow() * sg->columnCount() + sg->currentColumn();
    const int step = Backward ? -1 : 1;
    // Example: 13 columns and a current cell at row 2, column 4 give here = 30, so a forward
    // search starts at 31, which is row 2, column 5.
    int k = FromEdge || here < 0 ? (Backward ? cells - 1 : 0) : here + step;
    // The scan stops at the table's first or last cell without wrapping; Find does the wrapping
    // across tabs.
    for (; k >= 0 && k < cells; k += step) {
        const QTableWidgetItem* item = sg->item(k / sg->columnCount(), k % sg->columnCount());
        if (!item || !item->text().contains(Text, Qt::CaseInsensitive)) continue;
        pcInfo->setCurrentIndex(Tab);
        sg->setCurrentCell(k / sg->columnCount(), k % sg->columnCount());
        sg->scrollToItem(item);
        return true;
    }
    return false;
}

// An empty text finds nothing and changes no marks.
bool TfrmRecordInfo::Find(const QString& Text, bool Backward) {
    if (Text.isEmpty()) return false;
    MarkMatches(Text);
    const int tabs = pcInfo->count();
    const int start = pcInfo->currentIndex();
    // From the current match on in this tab, through the other tabs, and round to this tab's other part.
    if (FindIn(start, Text, Backward, false)) return true;
    for (int i = 1; i <= tabs; ++i) {
        // The wrap keeps the index in range both ways; e.g. 4 tabs, start 0, backward, i = 1 gives
        // ((0 − 1) % 4 + 4) % 4 = 3. The last pass, i = tabs, returns to the start tab from its
        // edge to cover the part before the current match.
        const int tab = ((start + (Backward ? -i : i)) % tabs + tabs) % tabs;
        if (FindIn(tab, Text, Backward, true)) return true;
    }
    return false;
}

// Returns null when there is no record to describe; otherwise the dialog already kept as a direct
// child is reused, so each record window has at most one.
TfrmRecordInfo* ShowRecordInfo(TfrmOscil* Oscil) {
    if (!Oscil || !Oscil->ComTrade) return nullptr;
    TfrmRecordInfo* info = Oscil->findChild<TfrmRecordInfo*>(QString(), Qt::FindDirectChildrenOnly);
    if (!info) info = new TfrmRecordInfo(Oscil);
    info->show();
    info->raise();
    info->activateWindow();
    return info;
}

// The command is inserted before actPrint only when a top-level menu titled "Файл" exists;
// InstallCommand is also given the action with a handler that opens the dialog for a record
// window.
void InstallRecordInfo(TfrmMain& Main) {
    auto* actRecordInfo = new QAction(QStringLiteral("Сведения о записи…"), &Main);
    actRecordInfo->setObjectName(QStringLiteral("actRecordInfo"));
    actRecordInfo->setToolTip(
        QStringLiteral("Конфигурация записи, тексты её файлов .hdr и .inf и отчёт о чтении"));
    actRecordInfo->setStatusTip(actRecordInfo->toolTip());
    actRecordInfo->setShortcut(QKeySequence(QStringLiteral("Ctrl+I")));
    for (QAction* menu : Main.menuBar()->actions())
        if (menu->menu() && menu->text() == QStringLiteral("Файл"))
            menu->menu()->insertAction(Main.actPrint, actRecordInfo);
    Main.InstallCommand(actRecordInfo, [](TfrmOscil* Oscil) { ShowRecordInfo(Oscil); });

    // The status bar points to the window while the active record was read with tolerances.
    auto* lblReadReport = new QLabel(Main.statusBar());
    lblReadReport->setObjectName(QStringLiteral("lblReadReport"));
    lblReadReport->setTextFormat(Qt::RichText);
    lblReadReport->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    lblReadReport->hide();
    Main.statusBar()->addWidget(lblReadReport, 1);
    QObject::connect(lblReadReport, &QLabel::linkActivated, &Main,
                     [&Main] { ShowRecordInfo(Main.ActiveOscil()); });
    // The notice shows only when the active record window has finished loading and its Tolerated
    // list is not empty; the tooltip lists every deviation, one a line.
    const auto update = [&Main, lblReadReport] {
        const TfrmOscil* w = Main.ActiveOscil();
        const QStringList* report =
            w && w->Loaded() && w->ComTrade ? &w->ComTrade->CfgFile().Tolerated : nullptr;
        lblReadReport->setVisible(report && !report->isEmpty());
        if (!report || report->isEmpty()) return;
        lblReadReport->setText(QStringLiteral("Запись прочитана с отступлениями от стандарта (%1). "
                                              "<a href=\"info\">Сведения о записи</a>")
                                   .arg(report->size()));
        lblReadReport->setToolTip(report->join(u'\n'));
    };
    // The notice is refreshed when another sub-window becomes active and, through the connection
    // below, when any record window finishes loading.
    QObject::connect(Main.MdiArea(), &QMdiArea::subWindowActivated, lblReadReport, update);
    QObject::connect(
        &Main, &TfrmMain::OscilCreated, lblReadReport, [update, actRecordInfo](TfrmOscil* Oscil) {
            // The action is the context object, so this connection also goes when the action goes,
            // as well as when the record window does.
            QObject::connect(Oscil, &TfrmOscil::LoadFinished, actRecordInfo, update);
            // The record window's own menu has the item too.
            if (auto* sub = qobject_cast<QMdiSubWindow*>(Oscil->parentWidget())) {
                QMenu* menu = sub->systemMenu();
                // The sub-window may have no system menu, and then no item is added.
                if (!menu) return;
                menu->addSeparator();
                QAction* item = menu->addAction(actRecordInfo->text());
                item->setObjectName(QStringLiteral("actRecordInfoWindow"));
                // This item opens the dialog for its own record window, not the active one.
                QObject::connect(item, &QAction::triggered, Oscil, [Oscil] { ShowRecordInfo(Oscil); });
            }
        });
}
