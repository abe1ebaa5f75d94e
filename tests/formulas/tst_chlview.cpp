// The channel view dialog as a user drives it: the two-box choosers by double click, drag and drop, keys and
// buttons, visibility kept in the template file, display order, heights, curve colours, the visibility
// templates across records, and the analog heights dialog.

#include "uDialogFixture.h"
#include "uTLableEdit.h"
#include "uTemplateList.h"
#include "uTestRegistry.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

namespace {

// Eight analog names in record order. The tests expect the bracketed last one, "[Резерв]", to
// start hidden, so it begins in the right box and first sorts last by name.
const QStringList AnalogNames{"Ub", "Ia (ВЛ-1)", "Ib (ВЛ-1)", "Ua", "Ic", "3I0", "Uc", "[Резерв]"};
// The second name keeps blanks around its brackets. WriteRecord writes the value 2 into its
// column, and the tests expect this channel to get no strip while loading still succeeds.
const QStringList DigitalNames{"Пуск", " [Резерв 1] ", "Откл", "АПВ"};

// Gives ch_id of each frame in list order, so display order can be compared with a plain string
// list.
QStringList NamesOf(const QList<TAFrame1*>& Frames) {
    QStringList names;
    for (const TAFrame1* f : Frames) names.append(f->Info.ch_id);
    return names;
}

// Walks ChtList, which also holds hidden frames, in record order. Expected lists therefore follow
// the record, not the order the user hid them in: hiding Ub and Uc after Ua and Ic gives Ub, Ua,
// Ic, Uc, [Резерв].
QStringList HiddenOf(const TComTrade* Doc) {
    QStringList names;
    for (const TAFrame1* f : Doc->AFrameList()->ChtList)
        if (f->isHidden()) names.append(f->Info.ch_id);
    return names;
}

} // namespace

// Each slot opens its own record through the fixture; init and cleanup reset the fixture between
// slots.
class TestChlView : public QObject {
    Q_OBJECT

    TDialogFixture F;

    // A record with the given channels; the digital ones carry a value of 2 under the bracketed name.
    QString WriteRecord(const QString& Name, const QStringList& Analog, const QStringList& Digital) {
        // The fixture's path without extension; ".dat" and ".cve" are appended to it below.
        const QString base = F.Base(Name);
        std::vector<TTestChannel> channels;
        // Channel i gets Sine(100·(i+1)), so Ub gets 100, Ia (ВЛ-1) gets 200, and so on up to 800
        // for [Резерв].
        for (qsizetype i = 0; i < Analog.size(); ++i)
            channels.push_back({Analog[i], Sine(100.0 * double(i + 1))});
        // An empty string tells the caller the record could not be written.
        if (!WriteTestRecord(base, channels, Digital, 200)) return QString();
        // Only the default digital set contains this name, so only those records get their .dat
        // rewritten.
        if (Digital.contains(" [Резерв 1] ")) {
            // The column of the channel without a strip holds values other than 0 and 1.
            QFile dat(base + ".dat");
            if (!dat.open(QIODevice::ReadOnly)) return QString();
            QByteArray rows = dat.readAll();
            dat.close();
            // The ASCII .dat of a COMTRADE record holds one sample per line: sample number, time
            // stamp, the analog values, then the digital values.
            QList<QByteArray> lines = rows.split('\n');
            // Skips the two leading fields, then the analog ones. With 8 analog channels and the
            // name at digital index 1, this gives 2 + 8 + 1 = 11, the twelfth field.
            const int column = 2 + int(Analog.size()) + int(Digital.indexOf(" [Резерв 1] "));
            for (QByteArray& line : lines) {
                QList<QByteArray> fields = line.split(',');
                // Short lines, such as the empty piece after a final newline, are left as they
                // are.
                if (fields.size() > column) fields[column] = "2";
                line = fields.join(',');
            }
            // Opening WriteOnly truncates the file, so the rewritten rows replace the old ones
            // completely.
            if (!dat.open(QIODevice::WriteOnly)) return QString();
            // Joining with '\n' puts back every separator, including a trailing newline carried by
            // an empty last piece.
            dat.write(lines.join('\n'));
        }
        return base;
    }
    // Writes the default record "rec" and opens it. Base, when given, receives the path so a slot
    // can reopen the record or read its .cve. Gives null when the window did not open.
    TComTrade* OpenDefault(QString* Base = nullptr) {
        const QString base = WriteRecord("rec", AnalogNames, DigitalNames);
        if (Base) *Base = base;
        TfrmOscil* w = F.Open(base);
        return w ? w->ComTrade : nullptr;
    }
    // Uses the same menu action a user would. A second call gives the dialog that already exists,
    // which onePerRecordInsideItsWindow checks.
    TfrmChlView* ShowDialog() {
        F.Main->actChanelView->trigger();
        TfrmOscil* w = F.Main->ActiveOscil();
        return w ? FindChlView(*w->ComTrade) : nullptr;
    }
    // A double click as it comes from the mouse: the first click, then the second one.
    static void DoubleClickItem(QListWidget* List, int Row) {
        // The plain click comes first because a real double click delivers press and release
        // before the double-click event.
        const QPoint p = ItemPoint(List, Row);
        QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(List->viewport(), Qt::LeftButton, {}, p);
    }
    // Gives -1 when no row has that text.
    static int Row(QListWidget* List, const QString& Text) {
        for (int i = 0; i < List->count(); ++i)
            if (List->item(i)->text() == Text) return i;
        return -1;
    }

private Q_SLOTS:
    void init() { F.Init(); }
    // Fails the slot, listing them, when any modal dialog appeared that no queued script took.
    void cleanup() {
        QVERIFY2(F.UnexpectedDialogs.isEmpty(), qPrintable(F.UnexpectedDialogs.join(", ")));
        F.Cleanup();
    }

    // Only one channel view may exist per record, as a child of that record's window and kept
    // within its bounds.
    void onePerRecordInsideItsWindow() {
        TComTrade* doc = OpenDefault();
        QVERIFY(doc);
        TfrmOscil* oscil = F.Main->ActiveOscil();
        TfrmChlView* d = ShowDialog();
        QVERIFY(d);
        QVERIFY(d->isVisible());
        QCOMPARE(d->windowTitle(), QString("Настройка видимости каналов"));
        QCOMPARE(d->parentWidget(), oscil);
        QCOMPARE(ShowDialog(), d);
        QCOMPARE(oscil->findChildren<TfrmChlView*>().size(), 1);
        QCOMPARE(d->pgc->count(), 3);
        QCOMPARE(d->pgc->tabText(0), QString("Аналоговые"));
        QCOMPARE(d->pgc->tabText(1), QString("Дискретные"));
        QCOMPARE(d->pgc->tabText(2), QString("Цвет графиков"));
        QCOMPARE(d->lstDualA->btnShow->toolTip(), QString("Сделать видимым"));
        QCOMPARE(d->lstDualA->btnShowAll->toolTip(), QString("Сделать видемым все"));
        QCOMPARE(d->lstDualA->btnHide->toolTip(), QString("Скрыть канал"));
        QCOMPARE(d->lstDualA->btnHideAll->toolTip(), QString("Скрыть все каналы"));
        // The window's rectangle in global coordinates, the same system frameGeometry uses.
        const QRect area(oscil->mapToGlobal(QPoint(0, 0)), oscil->size());
        QVERIFY(area.contains(d->frameGeometry()));
        // Moved beyond the window's right and bottom edges, it comes back inside when shown again.
        d->hide();
        // Placed 40 px left of the right edge and 30 px above the bottom, so most of the frame
        // lies outside; showing it must pull it back until its right and bottom edges meet the
        // window's.
        d->move(area.right() - 40, area.bottom() - 30);
        d->show();
        QCOMPARE(d->frameGeometry().right(), area.right());
        QCOMPARE(d->frameGeometry().bottom(), area.bottom());
        // Closing destroys it; the next command makes a new one.
        QPointer<TfrmChlView> old(d);
        d->close();
        QTRY_VERIFY(old.isNull());
        QVERIFY(!FindChlView(*doc));
        TfrmChlView* again = ShowDialog();
        QVERIFY(again);
        // Closing stored the active tab under the dialog's section in the settings.
        QVERIFY(dm()->IniFile.ValueExists("frmChlView", "pgc.ActivePage"));
    }

    void boxesAndColourRows() {
        TComTrade* doc = OpenDefault();
        QVERIFY(doc);
        TfrmChlView* d = ShowDialog();
        // The left box lists visible channels and the right box lists hidden ones. Seven are
        // visible at first, in record order.
        QCOMPARE(Texts(d->lstDualA->lstLeft), AnalogNames.mid(0, 7));
        QCOMPARE(Texts(d->lstDualA->lstRight), QStringList({"[Резерв]"}));
        QCOMPARE(d->lstDualA->lstLeft->currentRow(), 0);
        // The channel in brackets, blanks around them, has no strip: it is in neither box, and its values
        // other than 0 and 1 did not stop the loading.
        QCOMPARE(Texts(d->lstDualD->lstLeft), QStringList({"Пуск", "Откл", "АПВ"}));
        QVERIFY(Texts(d->lstDualD->lstRight).isEmpty());
        // The list still has four slots. Index 1 is null, for the channel without a strip, so
        // later indices still match record order (2 is Откл).
        QCOMPARE(doc->DFrameList()->ChtList.size(), 4);
        QVERIFY(!doc->DFrameList()->ChtList[1]);
        // Eight rows, every second one light grey.
        const QList<TfrmSeriesColorItem*> rows = d->ColorRows();
        QCOMPARE(rows.size(), 8);
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i]->lblCaption->text(), AnalogNames[i]);
            // Odd rows (1, 3, 5, 7) are filled light grey; even rows stay transparent over the
            // white scroll area.
            const bool grey = i % 2 == 1;
            QCOMPARE(rows[i]->autoFillBackground(), grey);
            if (grey) QCOMPARE(rows[i]->palette().color(QPalette::Window), QColor(234, 234, 234));
        }
        QCOMPARE(d->sb->widget()->palette().color(QPalette::Window), QColor(Qt::white));
        // One row under the other.
        d->pgc->setCurrentIndex(2);
        QTRY_VERIFY(rows.last()->isVisible());
        for (int i = 1; i < rows.size(); ++i)
            QCOMPARE(rows[i]->y(), rows[i - 1]->y() + rows[i - 1]->height());
        // A chosen colour goes to the curve at once; a cancelled choice changes nothing.
        F.Colors = {QColor(10, 200, 30), QColor()};
        // Row 3 is Ua, following AnalogNames.
        Click(rows[3]->btnColor);
        QCOMPARE(TDialogFixture::Frame(doc, "Ua")->Series->SeriesColor(), QColor(10, 200, 30));
        Click(rows[3]->btnColor);
        QCOMPARE(TDialogFixture::Frame(doc, "Ua")->Series->SeriesColor(), QColor(10, 200, 30));
    }

    void visibilityByTheUserIsSavedAndKept() {
        QString base;
        TComTrade* doc = OpenDefault(&base);
        QVERIFY(doc);
        TfrmChlView* d = ShowDialog();
        TDualList* a = d->lstDualA;
        // Double click hides.
        DoubleClickItem(a->lstLeft, Row(a->lstLeft, "Ua"));
        // HiddenOf uses record order, so Ua comes before [Резерв].
        QCOMPARE(HiddenOf(doc), QStringList({"Ua", "[Резерв]"}));
        const QString cve = base + ".cve";
        // AView lists only visible channels, each as name=1, in record order. Hidden ones are
        // absent rather than written as 0.
        QCOMPARE(F.Section(cve, "AView"),
                 QStringList({"Ub=1", "Ia (ВЛ-1)=1", "Ib (ВЛ-1)=1", "Ic=1", "3I0=1", "Uc=1"}));
        // Enter moves the selection; a user move does not re-sort the analog boxes.
        ClickItem(a->lstLeft, Row(a->lstLeft, "Ic"));
        QTest::keyClick(a->lstLeft, Qt::Key_Return);
        // The moved entries are appended after [Резерв], not sorted into record order.
        QCOMPARE(Texts(a->lstRight), QStringList({"[Резерв]", "Ua", "Ic"}));
        // Two entries dragged onto the other box.
        ClickItem(a->lstLeft, Row(a->lstLeft, "Ub"));
        ClickItem(a->lstLeft, Row(a->lstLeft, "Uc"), Qt::ControlModifier);
        QCOMPARE(a->lstLeft->selectedItems().size(), 2);
        QWidget* from = a->lstLeft->viewport();
        const QPoint start = ItemPoint(a->lstLeft, Row(a->lstLeft, "Ub"));
        // All mouse events go to the left viewport, so the drop point (20, 60) in the right box is
        // converted into the left viewport's coordinates.
        const QPoint target = from->mapFromGlobal(a->lstRight->viewport()->mapToGlobal(QPoint(20, 60)));
        QTest::mousePress(from, Qt::LeftButton, {}, start);
        // Several small moves are needed before the list starts a drag; one jump from press to
        // target would not start it.
        QTest::mouseMove(from, start + QPoint(5, 5));
        QTest::mouseMove(from, start + QPoint(40, 20));
        QTest::mouseMove(from, target);
        QTest::mouseRelease(from, Qt::LeftButton, {}, target);
        QCOMPARE(Texts(a->lstRight), QStringList({"[Резерв]", "Ua", "Ic", "Ub", "Uc"}));
        QCOMPARE(HiddenOf(doc), QStringList({"Ub", "Ua", "Ic", "Uc", "[Резерв]"}));
        // The buttons: all shown, then the reserve channel hidden again.
        Click(a->btnShowAll);
        QVERIFY(HiddenOf(doc).isEmpty());
        // Once everything is shown, all eight channels appear as name=1.
        QCOMPARE(F.Section(cve, "AView").size(), 8);
        ClickItem(a->lstLeft, Row(a->lstLeft, "[Резерв]"));
        ClickItem(a->lstLeft, Row(a->lstLeft, "Ua"), Qt::ControlModifier);
        Click(a->btnHide);
        QCOMPARE(HiddenOf(doc), QStringList({"Ua", "[Резерв]"}));
        // Reopened, the record keeps what was chosen.
        F.CloseAll();
        // Reopening reads visibility back from the .cve next to the record.
        doc = F.Open(base)->ComTrade;
        QCOMPARE(HiddenOf(doc), QStringList({"Ua", "[Резерв]"}));
        d = ShowDialog();
        // After reloading, the right box is in record order again.
        QCOMPARE(Texts(d->lstDualA->lstRight), QStringList({"Ua", "[Резерв]"}));
        // Digital boxes are kept in display order after every move.
        TDualList* dd = d->lstDualD;
        // АПВ is hidden first and Пуск second, yet the right box lists Пуск first, because digital
        // boxes are re-sorted into display order after every move.
        DoubleClickItem(dd->lstLeft, Row(dd->lstLeft, "АПВ"));
        DoubleClickItem(dd->lstLeft, Row(dd->lstLeft, "Пуск"));
        QCOMPARE(Texts(dd->lstRight), QStringList({"Пуск", "АПВ"}));
        // Index 0 of the digital list is Пуск.
        QVERIFY(doc->DFrameList()->ChtList[0]->isHidden());
        QCOMPARE(F.Section(base + ".cve", "DView"), QStringList({"Откл=1"}));
        // Hiding every strip is kept as well: the section stays, empty.
        Click(dd->btnHideAll);
        // An empty [DView] section means no strip is visible. Without the section at all,
        // reopening would not hide the strips that the loop below checks.
        QVERIFY(F.FileLines(base + ".cve").contains("[DView]"));
        QCOMPARE(F.Section(base + ".cve", "DView"), QStringList());
        F.CloseAll();
        doc = F.Open(base)->ComTrade;
        for (TDFrame1* f : doc->DFrameList()->DisplayList) QVERIFY(f->isHidden());
    }

    void sortingAndHeights() {
        TComTrade* doc = OpenDefault();
        QVERIFY(doc);
        TfrmChlView* d = ShowDialog();
        QCOMPARE(d->rgSortA->title(), QString("Сортировка"));
        // Radio 0 sorts by name and radio 1 restores record order. The test relies on findChildren
        // giving them in that order.
        const QList<QRadioButton*> radios = d->rgSortA->findChildren<QRadioButton*>();
        QCOMPARE(radios[0]->text(), QString("По имени"));
        Click(radios[0]);
        // [Резерв] sorts last, so the first seven names are exactly the visible ones shown in the
        // left box.
        const QStringList byName{"3I0", "Ia (ВЛ-1)", "Ib (ВЛ-1)", "Ic", "Ua", "Ub", "Uc", "[Резерв]"};
        QCOMPARE(NamesOf(doc->AFrameList()->DisplayList), byName);
        QCOMPARE(Texts(d->lstDualA->lstLeft), byName.mid(0, 7));
        // The colour rows follow the new display order too.
        QCOMPARE(d->ColorRows().first()->lblCaption->text(), QString("3I0"));
        Click(radios[1]);
        QCOMPARE(Texts(d->lstDualA->lstLeft), AnalogNames.mid(0, 7));
        QCOMPARE(NamesOf(doc->AFrameList()->DisplayList), AnalogNames);
        // Only 0 and 1 are known orders; any other index throws Exception with the message checked
        // below.
        try {
            d->SortA(2);
            QFAIL("an unknown sort order was taken");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(), QString("Ошибка выбора метода сортировки"));
        }
        // Heights: every chart, hidden ones too.
        d->seA->selectAll();
        QTest::keyClicks(d->seA, "120");
        Click(d->btnAHApply);
        // The analog height reaches every frame in ChtList, hidden [Резерв] included.
        for (TAFrame1* f : doc->AFrameList()->ChtList) QCOMPARE(f->height(), 120);
        QVERIFY(TDialogFixture::Frame(doc, "[Резерв]")->isHidden());
        d->seD->selectAll();
        QTest::keyClicks(d->seD, "20");
        Click(d->btnDHApply);
        for (TDFrame1* f : doc->DFrameList()->DisplayList) QCOMPARE(f->height(), 20);
        // The analog height edit accepts at most 999.
        QCOMPARE(d->seA->maximum(), 999);
    }

    void templatesAcrossRecords() {
        // The two records share no full channel name: they differ in "(ВЛ-1)" and "(ВЛ-2)", and
        // the third channel is Uc in one and Ic in the other.
        const QString first = WriteRecord("first", {"Ia (ВЛ-1)", "Ib (ВЛ-1)", "Uc (ВЛ-1)"}, {"Пуск"});
        const QString second = WriteRecord("second", {"Ia (ВЛ-2)", "Ib (ВЛ-2)", "Ic (ВЛ-2)"}, {"Пуск"});
        QVERIFY(F.Open(first));
        TfrmChlView* d = ShowDialog();
        TDualList* a = d->lstDualA;
        TfrmTemplateList* t = d->ATemplateLst;
        QCOMPARE(t->grp->title(), QString("Шаблоны видимости:"));
        QCOMPARE(t->btnAdd->toolTip(), QString("Добавить шаблон"));
        QCOMPARE(t->btnDel->toolTip(), QString("Удалить шаблон"));
        QCOMPARE(t->btnApply->toolTip(), QString("Применить шаблон"));
        // Nothing visible: no template.
        Click(a->btnHideAll);
        Click(t->btnAdd);
        // With every channel hidden, adding is refused with an information box and nothing is
        // written to the settings.
        QCOMPARE(F.BoxTexts(), QStringList({"Невозможно создать шаблон, поскольку нет видимых каналов."}));
        QCOMPARE(F.Boxes[0].Icon, QMessageBox::Information);
        QVERIFY(dm()->IniFile.ReadSection("ATemplateLst").isEmpty());
        // Ia and Ib visible; the name asked until one is given.
        ClickItem(a->lstRight, 0);
        ClickItem(a->lstRight, 1, Qt::ControlModifier);
        Click(a->btnShow);
        // The first OK, with an empty name, must bring up the box asking for a name while keeping
        // the dialog open. Any other outcome rejects, so the checks below fail.
        F.Scripts.append([this](QDialog& D) {
            auto* q = qobject_cast<TfrmTemplateNew*>(&D);
            if (!q) return int(QDialog::Rejected);
            Click(q->btnOk);
            if (!q->isVisible() || F.BoxTexts().last() != "Введите имя шаблона")
                return int(QDialog::Rejected);
            Type(q->edt, "Токи");
            Click(q->btnOk);
            return D.result();
        });
        Click(t->btnAdd);
        // The box asking for a name is recorded with a warning icon.
        QCOMPARE(F.Boxes.last().Icon, QMessageBox::Warning);
        QCOMPARE(Texts(t->lst), QStringList({"Токи"}));
        const QString config = F.Dir->filePath("Config.ini");
        // A template keeps names without their parenthesised part, each followed by '|': Ia (ВЛ-1)
        // and Ib (ВЛ-1) give "Ia|Ib|".
        QCOMPARE(F.Section(config, "ATemplateLst"), QStringList({"Токи=Ia|Ib|"}));
        // The same name again replaces it.
        Click(a->btnShowAll);
        F.Scripts.append([](QDialog& D) {
            auto* q = qobject_cast<TfrmTemplateNew*>(&D);
            if (!q) return int(QDialog::Rejected);
            Type(q->edt, "Токи");
            Click(q->btnOk);
            return D.result();
        });
        Click(t->btnAdd);
        QCOMPARE(Texts(t->lst), QStringList({"Токи"}));
        // Reusing the name overwrites the value with all three channels visible at that moment.
        QCOMPARE(F.Section(config, "ATemplateLst"), QStringList({"Токи=Ia|Ib|Uc|"}));
        // Written directly to the settings, so the second record sees Токи as Ia and Ib, and Все
        // with Ic, which only that record has.
        dm()->IniFile.WriteString("ATemplateLst", "Токи", "Ia|Ib|");
        dm()->IniFile.WriteString("ATemplateLst", "Все", "Ia|Ib|Ic|");

        // Another record, whose names differ in the parenthesised part only.
        TComTrade* doc = F.Open(second)->ComTrade;
        d = ShowDialog();
        t = d->ATemplateLst;
        QCOMPARE(Texts(t->lst), QStringList({"Токи", "Все"}));
        // A double click applies a template. Ia and Ib match their "(ВЛ-2)" channels by the bare
        // name, and Ic (ВЛ-2) is hidden.
        DoubleClickItem(t->lst, 0);
        QCOMPARE(HiddenOf(doc), QStringList({"Ic (ВЛ-2)"}));
        QCOMPARE(Texts(d->lstDualA->lstLeft), QStringList({"Ia (ВЛ-2)", "Ib (ВЛ-2)"}));
        QCOMPARE(F.Section(second + ".cve", "AView"), QStringList({"Ia (ВЛ-2)=1", "Ib (ВЛ-2)=1"}));
        ClickItem(t->lst, 1);
        Click(t->btnApply);
        QVERIFY(HiddenOf(doc).isEmpty());
        // Deleting, answered no, then yes.
        F.Answers = {QMessageBox::No, QMessageBox::Yes};
        Click(t->btnDel);
        // The question is recorded as caption|text.
        QCOMPARE(F.Questions, QStringList({"Внимание|Вы уверены что хотите удалить шаблон видимости?"}));
        QCOMPARE(Texts(t->lst), QStringList({"Токи", "Все"}));
        Click(t->btnDel);
        // Only the second answer, Yes, removes the selected row Все.
        QCOMPARE(Texts(t->lst), QStringList({"Токи"}));
        QCOMPARE(F.Section(config, "ATemplateLst"), QStringList({"Токи=Ia|Ib|"}));
    }

    void digitalTemplateSortsBothBoxes() {
        TComTrade* doc = OpenDefault();
        QVERIFY(doc);
        TfrmChlView* d = ShowDialog();
        TfrmTemplateList* t = d->DTemplateLst;
        QCOMPARE(t->Chanels, tcDigital);
        QCOMPARE(t->SectionName, QString("DTemplateLst"));
        QStringList applied;
        // The names a template gives reach the dialog as stored, the empty last one included.
        dm()->IniFile.WriteString("DTemplateLst", "Откл", "АПВ|Пуск|");
        // LoadList rereads the section, picking up the entry just written to the settings.
        t->LoadList();
        ClickItem(t->lst, 0);
        Click(t->btnApply);
        // Both boxes follow display order even though the template names АПВ before Пуск.
        QCOMPARE(Texts(d->lstDualD->lstLeft), QStringList({"Пуск", "АПВ"}));
        QCOMPARE(Texts(d->lstDualD->lstRight), QStringList({"Откл"}));
        // Index 2 of the digital list is Откл.
        QVERIFY(doc->DFrameList()->ChtList[2]->isHidden());
        // Wraps the apply handler to record the names it receives. It still calls the original
        // handler, so the dialog behaves as before.
        const TTemplateApplyEvent apply = t->fOnApply;
        t->fOnApply = [&](TfrmTemplateList* Sender, const QStringList& Names) {
            applied = Names;
            apply(Sender, Names);
        };
        Click(t->btnApply);
        // The names reach the handler unfiltered, the empty one included.
        QCOMPARE(applied, QStringList({"АПВ", "Пуск", ""}));
    }

    void heightsDialog() {
        TComTrade* doc = OpenDefault();
        QVERIFY(doc);
        TfrmOscil* oscil = F.Main->ActiveOscil();
        // The action is looked up by object name and must also appear in the analog chart menu
        // pmAchl.
        QAction* action = F.Main->findChild<QAction*>("actAHeigth");
        QVERIFY(action);
        QVERIFY(F.Main->pmAchl->actions().contains(action));
        action->trigger();
        TfrmAHiegth* h = oscil->findChild<TfrmAHiegth*>();
        QVERIFY(h && h->isVisible());
        QCOMPARE(h->windowTitle(), QString("Настройка"));
        // This dialog accepts heights from 50 to 1000, unlike the channel view's limit of 999.
        QCOMPARE(h->se->minimum(), 50);
        QCOMPARE(h->se->maximum(), 1000);
        // It starts at the height of the first displayed analog chart.
        QCOMPARE(h->se->value(), doc->AFrameList()->DisplayList.first()->height());
        const QRect area(oscil->mapToGlobal(QPoint(0, 0)), oscil->size());
        QVERIFY(area.contains(h->frameGeometry()));
        // Enter in the edit applies to every chart.
        h->se->selectAll();
        QTest::keyClicks(h->se, "150");
        // Return alone applies the value, with no button click.
        QTest::keyClick(h->se, Qt::Key_Return);
        for (TAFrame1* f : doc->AFrameList()->ChtList) QCOMPARE(f->height(), 150);
        // Closing hides it; the next use shows the same dialog.
        h->close();
        QVERIFY(!h->isVisible());
        action->trigger();
        QCOMPARE(oscil->findChild<TfrmAHiegth*>(), h);
        QVERIFY(h->isVisible());
        QCOMPARE(h->AList(), doc->AFrameList());
    }
};

WAVELOOK_REGISTER_TEST(TestChlView)
#include "tst_chlview.moc"
