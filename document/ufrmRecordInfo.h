#pragma once
// "Сведения о записи": what a record says about itself (its configuration, the texts of its header and
// information files) and what extended reading tolerated in it, in one window with a search.

#include <QDialog>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class TfrmMain;
class TfrmOscil;

class TfrmRecordInfo : public QDialog {
    Q_OBJECT

public:
    // A window of its own (it goes with the record window), not modal.
    explicit TfrmRecordInfo(TfrmOscil* Oscil);

    // Fills the tabs from the record again: the rows' part of the report arrives once they are read.
    void Refresh();
    // Finds Text, in any letter case, after the current match (before it with Backward) and on through
    // the other tabs, and shows it; false when no tab holds it. The label says how many matches there are.
    bool Find(const QString& Text, bool Backward = false);
    TfrmOscil* Oscil() const;

    QLineEdit* edFind;
    QPushButton *btnFindNext, *btnFindPrev;
    QLabel* lblFound;
    QTabWidget* pcInfo;
    // The record: station, device, revision, rates, dates, data file type, counts, files.
    QPlainTextEdit* mmRecord;
    QTableWidget *sgAnalog, *sgDigital;
    // The texts of the .hdr and .inf files; their tabs are there only when the record has them.
    QPlainTextEdit *mmHdr, *mmInf;
    // The reading report.
    QPlainTextEdit* mmTolerated;

private:
    // Searches tab Tab from the current match on (or from its start with FromEdge) and shows a match.
    bool FindIn(int Tab, const QString& Text, bool Backward, bool FromEdge);
    // Marks every match in the text tabs and says how many there are in all.
    void MarkMatches(const QString& Text);

    QPointer<TfrmOscil> fOscil;
};

// Shows the information window of the record window Oscil: one per record window, raised when it is
// open already.
TfrmRecordInfo* ShowRecordInfo(TfrmOscil* Oscil);

// "Файл" → "Сведения о записи…", the same item in the menu of every record window, and the status bar's
// pointer to it after a record was read with tolerances.
void InstallRecordInfo(TfrmMain& Main);
