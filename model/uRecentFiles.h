#pragma once
// The records opened last, kept in a section of their own of the settings file:
//   [RecentFiles]
//   File1=/path/to/record.cfg     most recent first, File1 .. File8
//   Encoding1=CP866               the encoding it was opened with, as the selector names it
// The list is written to the file at once, over what another instance of the program wrote meanwhile, so
// several instances share one list.

#include "uComTradeFile.h"

#include <QList>
#include <QString>

class TIniFile;

struct TRecentFile {
    QString FileName;
    TEncoding Encoding = TEncoding::Windows;
};

class TRecentFiles {
public:
    static constexpr int MaxCount = 8;
    static const QString Section;

    explicit TRecentFiles(TIniFile& IniFile) : fIniFile(IniFile) {}

    // Most recent first; one entry per record, at most MaxCount.
    QList<TRecentFile> Items() const;
    // A record opened successfully: it goes to the top with its encoding (replacing the entry of the same
    // record, whichever of its two files was opened), records no longer on disk are dropped, and the
    // list keeps its MaxCount most recent entries. The file gets the list at once (a failed write is left
    // to the settings module's write at the end of the run, which reports it).
    void Add(const QString& FileName, TEncoding Encoding);

    // Both files of the record are on disk, or its .cff single file.
    static bool RecordExists(const QString& FileName);

private:
    TIniFile& fIniFile;
    void Write(const QList<TRecentFile>& Items);
};
