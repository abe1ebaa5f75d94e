#pragma once
// The INI store behind Config.ini and the record template files: Windows INI syntax ("[Section]",
// "Key=Value", lines starting with ";" are comments, a line ends at CR, LF or CR LF), 8-bit text in
// windows-1251, section and key names compared case-insensitively (the case first written is kept), sections
// and keys kept in file order.
//
// Every name and value reads back as it was written. What the file could not hold as it stands (a character
// windows-1251 lacks, a line break, blanks at either end, which reading trims, "=" in a key, ";" or an
// unclosed "[" starting a key, "]" in a section name) is written as a character reference "&#N;" with the
// decimal code point, as browsers send such characters in an 8-bit form; "&" before "#" is written as
// "&#38;" so a text that looks like a reference keeps its look. Reading takes "&#N;" back only for the
// characters this writer escapes, so a plain windows-1251 file reads as it always did. The only name
// refused is an empty key: the write returns false, stores nothing and says why in LastError().
//
// The whole file is held in memory. Writes change the memory copy and are noted; UpdateFile() reads the file
// again, lays this store's noted changes over what it holds now (so keys written meanwhile by another
// instance of the program stay) and writes the result through a temporary file and a rename, so a failed
// write leaves the old file whole. With AutoFlush every write reaches the file at once (template files need
// that). Comment lines are not kept when the file is rewritten.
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
    // Drops the memory copy and the changes not yet written, and reads the file again.
    void Reload();
    // Reads the file again and lays the changes not yet written over it, writing nothing: what another
    // instance wrote meanwhile shows. False (the memory copy unchanged) when the file cannot be read.
    bool Refresh();

    bool AutoFlush() const { return fAutoFlush; }
    void SetAutoFlush(bool Value) { fAutoFlush = Value; }
    // True when the memory copy holds changes that have not reached the file.
    bool Modified() const { return !fJournal.empty(); }
    // The Russian text of the last failed or refused write; empty after a good UpdateFile().
    const QString& LastError() const { return fLastError; }
    // Why the file, which exists, could not be read; empty when it was read or is absent.
    const QString& LoadError() const { return fLoadError; }

    static constexpr std::int64_t MaxFileSize = 16 << 20;

    // Writes the changes to FileName atomically, over the file as it is now. False with LastError() on
    // failure; the changes stay noted, so a later call can try again.
    bool UpdateFile();

    QString ReadString(const QString& Section, const QString& Ident, const QString& Default) const;
    // Decimal or "$" / "0x" hexadecimal; anything else gives Default.
    int ReadInteger(const QString& Section, const QString& Ident, int Default) const;
    // "." as the decimal separator; "," is also accepted, as files written under Russian regional
    // settings have it. Anything else gives Default.
    double ReadFloat(const QString& Section, const QString& Ident, double Default) const;
    // "TRUE", "YES", "Y" are true, "FALSE", "NO", "N" false, in any case; anything else gives Default.
    bool ReadBool(const QString& Section, const QString& Ident, bool Default) const;

    // Each write returns false when its key is empty (nothing is stored), or when AutoFlush is on and the
    // file could not be written (the value is kept in memory); LastError() says why. Writing the value a key
    // already has changes nothing, so it does not overwrite what another instance writes meanwhile.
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
    // Text as the file keeps it: the character references above, for a key, a section name or a value.
    enum TPart { ipSection, ipKey, ipValue };
    static QString Escape(const QString& Text, TPart Part);
    // The inverse: the references this store writes become their characters again.
    static QString Unescape(QStringView Text);

private:
    struct TSection {
        QString Name;
        std::vector<std::pair<QString, QString>> Items;
        QHash<QString, std::size_t> Index; // case-folded key name -> position in Items
        void Reindex();
    };

    // A change not yet written, laid again over the file's current text when it is written.
    struct TChange {
        enum TKind { ckWrite, ckDeleteKey, ckEraseSection };
        TKind Kind;
        QString Section;
        QString Ident;
        QString Value;
    };

    QString fFileName;
    bool fAutoFlush = false;
    QString fLastError;
    QString fLoadError;
    std::vector<TSection> fSections;
    QHash<QString, std::size_t> fIndex; // case-folded section name -> position in fSections
    std::vector<TChange> fJournal;

    void Load();
    // The file's sections as they are now; false with Error when it exists and cannot be read.
    bool ReadFile(QString& Error);
    // The file as it is now with the noted changes laid over it; false with Error (and the memory copy as
    // it was) when it cannot be read.
    bool Merge(QString& Error);
    void Parse(const QString& Text);
    // Applies one change to the memory copy; true when it changed something.
    bool Apply(const TChange& Change);
    void Note(TChange Change);
    void Reindex();
    const TSection* FindSection(const QString& Section) const;
    TSection& AddSection(const QString& Section);
    const QString* FindValue(const QString& Section, const QString& Ident) const;
    bool Changed();
};

// The writes of one operation reach the file together: the store first takes up what other windows wrote
// to the file, and a write refused half-way leaves the file as it was. Check raises the store's write error
// (or "Ошибка записи файла шаблона."); Commit writes the file of a store that writes at once.
class TIniBatch {
public:
    explicit TIniBatch(TIniFile* Ini);
    TIniBatch(const TIniBatch&) = delete;
    TIniBatch& operator=(const TIniBatch&) = delete;
    ~TIniBatch();
    void Check(bool Ok) const;
    void Commit();

private:
    TIniFile* fIni;
    bool fAutoFlush;
    bool fReloaded = false;
    bool fCommitted = false;
};
