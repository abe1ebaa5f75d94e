#pragma once
// Finding a record's files on disk and reading its configuration file.

#include "uGlobal.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// Text encodings offered for configuration files; the last three only with extended reading.
enum class TEncoding { Windows, CP866, UTF8, GBK, Latin1 };

// How a record is read: the text encoding of its configuration and whether extended reading is on. Made
// once where the user chooses (the main window, the command line) and handed down to every step.
struct TLoadOptions {
    TLoadOptions(TEncoding AEncoding = TEncoding::Windows, bool AExtended = false)
        : Encoding(AEncoding), Extended(AExtended) {}
    TEncoding Encoding;
    // Reads the revisions 1991 to 2013, binary data, several rates, .cff files and files that depart a
    // little from the standard; off, every refusal of the standard reading stays as it is.
    bool Extended;
};

// "Windows" / "CP866" as the encoding selector shows them, in any letter case; false for other texts.
// Extended: also "UTF-8"/"utf8", "GBK" and "ISO-8859-1"/"latin1".
bool EncodingFromText(const QString& Text, TEncoding& Encoding, bool Extended = false);

// The existing file BasePath + "." + Extension, whatever the letter case of the extension (records
// written on Windows often carry ".CFG"/".DAT"); empty when there is none.
QString FindRecordFile(const QString& BasePath, const QString& Extension);

// Raises "Такого файла не существует: " + FilePath for a missing file. BasePath becomes the directory and
// name of FilePath without its extension; the result tells whether both the .cfg and the .dat exist.
bool ChekFile(const QString& FilePath, QString& BasePath);

// Extended reading: the .cff single file that holds the record FilePath names, or empty for a .cfg/.dat
// pair. FilePath itself when it is a .cff; BasePath + ".cff" when the pair is incomplete and that exists.
QString FindCffFile(const QString& FilePath, const QString& BasePath);

// Where a record's data bytes lie in their file: all of a .dat file, or the data section of a .cff.
struct TDataSection {
    std::uint64_t Offset = 0;
    std::uint64_t Length = UINT64_MAX; // to the end of the file
    std::uint64_t FirstLine = 1;       // the number of the section's first line in the file
};

// Decoded lines of a configuration file: NUL characters dropped; CR, LF and CR LF end a line; a final line
// break adds no empty line.
QStringList SplitCfgText(const QByteArray& Bytes, TEncoding Encoding);
// The decoder's name of an encoding.
const char* EncodingName(TEncoding Encoding);
// The encoding as the selector names it: "Windows", "CP866", "UTF-8", "GBK", "ISO-8859-1".
QString EncodingText(TEncoding Encoding);

// Reads and parses a configuration file into Cfg, raising every failure with the message the user sees.
void LoadCfgFile(const QString& FilePath, const TLoadOptions& Options, TCfgFile& Cfg);

// Extended reading of a .cff file: its configuration section into Cfg, and where its data section lies.
// Failures are raised with the messages of LoadCfgFile.
void LoadCffFile(const QString& FilePath, const TLoadOptions& Options, TCfgFile& Cfg, TDataSection& Data);

// The texts a record carries beside its configuration: the header (.hdr, free text, often XML) and the
// information file (.inf, an INI text), read from the files beside BasePath's configuration (any letter
// case of the extension) or from the sections of the .cff file CffPath, in the record's encoding. A text
// that is not there is null; one that cannot be read says why instead; one too long to show is cut.
struct TRecordTexts {
    QString Hdr, Inf;
    QString HdrFile, InfFile; // the files they come from
};
TRecordTexts ReadRecordTexts(const QString& BasePath, const QString& CffPath, TEncoding Encoding);
