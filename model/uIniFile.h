#pragma once
// The INI store behind Config.ini and the record template files: Windows INI syntax ("[Section]",
// "Key=Value", lines starting with ";" are comments, a line ends at CR, LF or CR LF), 8-bit text in
// windows-1251, section and key names compared case-insensitively (the case first written is kept), sections
// and keys kept in file order.
//
// The whole file is held in memory. Writes change the memory copy; UpdateFile() writes it through a
// temporary file and a rename, so a failed write leaves the old file whole. With AutoFlush every write
// reaches the file at once (template files need that). Comment lines are not kept when the file is
// rewritten; values are trimmed of blanks, as Windows does, and line breaks in a written value become
// blanks; characters that windows-1251 lacks are written as "?".
//
// Names are written only when they read back as themselves: a write whose key is empty, starts with ";"
// (it would read as a comment), holds "=" or a line break, or starts with "[" without a "]", or whose
// section name holds "]" or a line break, is refused: it returns false, stores nothing and says why in
// LastError(). A key in brackets is fine: the line "[Reserve 1]=1" reads as a key, since text after the
// closing bracket makes it no section line.
//
// Only a regular file of at most MaxFileSize bytes is read (a link to a device or a FIFO is refused, the
// open never blocks). A file that exists but cannot be read gives an empty store with the reason in
// LoadError(), and is then never written over: UpdateFile() refuses, so the user's file is not lost.

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class TIniFile {
public:
    // Reads FileName at once; a missing or unreadable file gives an empty store (defaults everywhere).
    explicit TIniFile(const QString& FileName = QString(), bool AutoFlush = false);

    const QString& FileName() const { return fFileName; }
    // Points the store at another file and reads it; the unsaved changes of the old one are dropped.
    void SetFileName(const QString& FileName);
    // Drops the memory copy and reads the file again.
    void Reload();

    bool AutoFlush() const { return fAutoFlush; }
    void SetAutoFlush(bool Value) { fAutoFlush = Value; }
    // True when the memory copy holds changes that have not reached the file.
    bool Modified() const { return fModified; }
    // The Russian text of the last failed or refused write; empty after a good UpdateFile().
    const QString& LastError() const { return fLastError; }
    // Why the file, which exists, could not be read; empty when it was read or is absent.
    const QString& LoadError() const { return fLoadError; }

    static constexpr std::int64_t MaxFileSize = 16 << 20;

    // Writes the memory copy to FileName atomically. False with LastError() on failure; the memory copy
    // stays, so a later call can try again.
    bool UpdateFile();

    QString ReadString(const QString& Section, const QString& Ident, const QString& Default) const;
    // Decimal or "$" / "0x" hexadecimal; anything else gives Default.
    int ReadInteger(const QString& Section, const QString& Ident, int Default) const;
    // "." as the decimal separator; "," is also accepted, as files written under Russian regional
    // settings have it. Anything else gives Default.
    double ReadFloat(const QString& Section, const QString& Ident, double Default) const;
    // "TRUE", "YES", "Y" are true, "FALSE", "NO", "N" false, in any case; anything else gives Default.
    bool ReadBool(const QString& Section, const QString& Ident, bool Default) const;

    // Each write returns false when its names are refused (nothing is stored), or when AutoFlush is on and
    // the file could not be written (the value is kept in memory); LastError() says why.
    bool WriteString(const QString& Section, const QString& Ident, const QString& Value);
    bool WriteInteger(const QString& Section, const QString& Ident, int Value);
    // The shortest text that reads back to the same double, with "." whatever the locale.
    bool WriteFloat(const QString& Section, const QString& Ident, double Value);
    // "TRUE" or "FALSE".
    bool WriteBool(const QString& Section, const QString& Ident, bool Value);

    bool SectionExists(const QString& Section) const;
    bool ValueExists(const QString& Section, const QString& Ident) const;
    // Key names of Section in file order.
    QStringList ReadSection(const QString& Section) const;
    // Section names in file order.
    QStringList ReadSections() const;
    bool EraseSection(const QString& Section);
    bool DeleteKey(const QString& Section, const QString& Ident);

    // The text of the file as UpdateFile() writes it (before encoding).
    QString ToText() const;

private:
    struct TSection {
        QString Name;
        std::vector<std::pair<QString, QString>> Items;
        QHash<QString, std::size_t> Index; // case-folded key name -> position in Items
        void Reindex();
    };

    QString fFileName;
    bool fAutoFlush = false;
    bool fModified = false;
    QString fLastError;
    QString fLoadError;
    std::vector<TSection> fSections;
    QHash<QString, std::size_t> fIndex; // case-folded section name -> position in fSections

    void Load();
    void Parse(const QString& Text);
    void Reindex();
    const TSection* FindSection(const QString& Section) const;
    TSection& AddSection(const QString& Section);
    const QString* FindValue(const QString& Section, const QString& Ident) const;
    bool Changed();
    bool Refuse(const QString& Name, const QString& Problem);
};
