#include "uRecord.h"

const QString NoRecordFilesMessage =
    QStringLiteral("Ошибка открытия файла. Файла с таким именем и расширение .dat или .cfg не существует.");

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
    const QString cff = Options.Extended ? FindCffFile(FilePath, basePath) : QString();
    if (!pair && cff.isEmpty()) throw Exception(NoRecordFilesMessage);
    QString datPath;
    if (!cff.isEmpty()) {
        TDataSection section;
        LoadCffFile(cff, Options, Cfg, section);
        ReadOptions.DataOffset = section.Offset;
        ReadOptions.DataLength = section.Length;
        datPath = cff;
    } else {
        LoadCfgFile(basePath + QStringLiteral(".cfg"), Options, Cfg);
        datPath = FindRecordFile(basePath, QStringLiteral("dat"));
    }
    if (!Data) return;
    TRateTime timeBase;
    try {
        CreateTimeBase(timeBase, Cfg);
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Ошибка создания оси времени. ") + e.Message());
    }
    ReadDataFile(datPath, Cfg, timeBase, Store, OnProcess, ReadOptions);
}
