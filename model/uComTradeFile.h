#pragma once
// Finding a record's files on disk and reading its configuration file.

#include "uGlobal.h"

#include <QString>
#include <QStringList>

// Text encodings offered for configuration files.
enum class TEncoding { Windows, CP866 };

// "Windows" / "CP866" as the encoding selector shows them, in any letter case; false for other texts.
bool EncodingFromText(const QString& Text, TEncoding& Encoding);

// The existing file BasePath + "." + Extension, whatever the letter case of the extension (records
// written on Windows often carry ".CFG"/".DAT"); empty when there is none.
QString FindRecordFile(const QString& BasePath, const QString& Extension);

// Raises "Такого файла не существует: " + FilePath for a missing file. BasePath becomes the directory and
// name of FilePath without its extension; the result tells whether both the .cfg and the .dat exist.
bool ChekFile(const QString& FilePath, QString& BasePath);

// Decoded lines of a configuration file: NUL characters dropped; CR, LF and CR LF end a line; a final line
// break adds no empty line.
QStringList SplitCfgText(const QByteArray& Bytes, TEncoding Encoding);

// Reads and parses a configuration file into Cfg, raising every failure with the message the user sees.
void LoadCfgFile(const QString& FilePath, TEncoding Encoding, TCfgFile& Cfg);
