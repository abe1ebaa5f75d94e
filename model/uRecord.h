#pragma once
// Opening a record without its views: the steps of the oscillogram window, for the command line and for
// checks made in the background.

#include "uComTradeFile.h"
#include "uDataReader.h"
#include "uGlobal.h"
#include "uSampleStore.h"
#include "uTimeBase.h"

#include <QString>

// The message for a record whose files are not there.
extern const QString NoRecordFilesMessage;
// The message for the record BasePath whose files are not all there: NoRecordFilesMessage, or with extended
// reading one that names the file missing beside the one that is there.
QString MissingFilesMessage(const QString& BasePath, bool Extended);

// The time base of a record as its configuration was read: one rate (raising "nrates не равен одному"
// otherwise), or with extended reading the rate segments or time stamps.
void CreateTimeBase(TRateTime& TimeBase, const TCfgFile& Cfg);

// Finds the record's files (with extended reading also a .cff single file), reads its configuration and,
// when Data, every row, in the same order and with the same messages as the oscillogram window.
void ReadRecord(const QString& FilePath, const TLoadOptions& Options, bool Data, TCfgFile& Cfg,
                TSampleStore& Store, const TOnProcess& OnProcess = {}, TReadOptions ReadOptions = {});
