/*
 * Opens a record without any view: finds its .cfg/.dat pair or, with extended reading, a .cff
 * single file, loads the configuration, builds the time base and reads the data rows into a sample
 * store. ReadRecord chains these steps, calling MissingFilesMessage when no files are found and
 * CreateTimeBase before the rows are read. Errors leave as Exception with the user-facing texts.
 */
#include "uRecord.h"

#include <QFileInfo>

const QString NoRecordFilesMessage =
    QStringLiteral("Ошибка открытия файла. Файла с таким именем и расширение .dat или .cfg не существует.");

QString MissingFilesMessage(const QString& BasePath, bool Extended) {
    // Without extended reading the one generic message is returned and no file is looked up.
    if (!Extended) return NoRecordFilesMessage;
    // Name what is missing: the user holds one file and needs to know which one to look for.
    const QString name = QFileInfo(BasePath).fileName();
    const QString cfg = FindRecordFile(BasePath, QStringLiteral("cfg"));
    const QString dat = FindRecordFile(BasePath, QStringLiteral("dat"));
    const QString prefix = QStringLiteral("Ошибка открытия файла. ");
    // The data file is checked first, so when both files are found the message names the data file
    // and the missing configuration.
    if (!dat.isEmpty())
        return prefix +
               QStringLiteral("Для файла данных «%1» нет файла конфигурации «%2.cfg» (или «%2.cff»).")
                   .arg(QFileInfo(dat).fileName(), name);
    if (!cfg.isEmpty())
        return prefix + QStringLiteral("Для файла конфигурации «%1» нет файла данных «%2.dat».")
                            .arg(QFileInfo(cfg).fileName(), name);
    return prefix + QStringLiteral("Нет файлов записи «%1.cfg» и «%1.dat» (или «%1.cff»).").arg(name);
}

void CreateTimeBase(TRateTime& TimeBase, const TCfgFile& Cfg) {
    if (Cfg.Extended)
        TimeBase.CreateRateSegments(Cfg);
    else
        TimeBase.CreateTimeLine(Cfg.nrates, Cfg.samp, Cfg.timemult, Cfg.dt_First, Cfg.dt_Trigger);
}

void ReadRecord(const QString& FilePath, const TLoadOptions& Options, bool Data, TCfgFile& Cfg,
                TSampleStore& Store, const TOnProcess& OnProcess, TReadOptions ReadOptions) {
    QString basePath;
    const bool pair = ChekFile(FilePath, basePath);
    // Searched only with extended reading; a .cff that is found is used in place of the .cfg/.dat
    // pair.
    const QString cff = Options.Extended ? FindCffFile(FilePath, basePath) : QString();
    if (!pair && cff.isEmpty()) throw Exception(MissingFilesMessage(basePath, Options.Extended));
    QString datPath;
    if (!cff.isEmpty()) {
        TDataSection section;
        LoadCffFile(cff, Options, Cfg, section);
        // The offset, length and first line of the data section let ReadDataFile read the rows
        // from inside the .cff itself.
        ReadOptions.DataOffset = section.Offset;
        ReadOptions.DataLength = section.Length;
        ReadOptions.DataFirstLine = section.FirstLine;
        datPath = cff;
    } else {
        LoadCfgFile(basePath + QStringLiteral(".cfg"), Options, Cfg);
        datPath = FindRecordFile(basePath, QStringLiteral("dat"));
    }
    // With Data false only Cfg is filled; Store is not touched.
    if (!Data) return;
    TRateTime timeBase;
    try {
        CreateTimeBase(timeBase, Cfg);
    } catch (const Exception& e) {
        // The step is prefixed to the original message so the user sees where the failure arose.
        throw Exception(QStringLiteral("Ошибка создания оси времени. ") + e.Message());
    }
    // Added to the count Cfg already holds, so what the configuration loading tolerated is kept.
    Cfg.Tolerated += ReadDataFile(datPath, Cfg, timeBase, Store, OnProcess, ReadOptions);
}
