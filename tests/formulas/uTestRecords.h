#pragma once
// Small records written for the formula and template tests: 50 Hz sampled at 1000 Hz (20 samples a
// period), the first row 100 ms before the trigger.

#include "uComTradeFile.h"
#include "uDataReader.h"
#include "uTimeBase.h"

#include <QFile>
#include <QString>
#include <QStringEncoder>
#include <QStringList>

#include <cmath>
#include <functional>
#include <vector>

struct TTestChannel {
    QString Name;
    // Raw value of a row (0-based); integers keep the values exact.
    std::function<double(int Row)> Raw;
    QString Phase = QStringLiteral("A");
    QString Units = QStringLiteral("A");
    int Min = -99999;
    int Max = 99999;
};

// Writes Base.cfg (names in windows-1251) and Base.dat.
inline bool WriteTestRecord(const QString& Base, const std::vector<TTestChannel>& Analog,
                            const QStringList& Digital, int Rows) {
    QFile cfg(Base + QStringLiteral(".cfg"));
    if (!cfg.open(QIODevice::WriteOnly)) return false;
    QStringEncoder cp1251("windows-1251");
    auto encode = [&cp1251](const QString& Text) { return QByteArray(cp1251.encode(Text)); };
    QByteArray text = "St,Dev,1999\n" + QByteArray::number(Analog.size() + Digital.size()) + "," +
                      QByteArray::number(Analog.size()) + "A," + QByteArray::number(Digital.size()) + "D\n";
    for (std::size_t i = 0; i < Analog.size(); ++i) {
        const TTestChannel& c = Analog[i];
        text += QByteArray::number(i + 1) + "," + encode(c.Name) + "," + c.Phase.toLatin1() + ",," +
                c.Units.toLatin1() + ",1,0,0," + QByteArray::number(c.Min) + "," + QByteArray::number(c.Max) +
                ",1,1,P\n";
    }
    for (qsizetype i = 0; i < Digital.size(); ++i)
        text += QByteArray::number(i + 1) + "," + encode(Digital[i]) + ",,,0\n";
    text += "50\n1\n1000," + QByteArray::number(Rows) +
            "\n15/03/2024,10:22:31.400000\n15/03/2024,10:22:31.500000\nASCII\n1\n";
    cfg.write(text);
    QFile dat(Base + QStringLiteral(".dat"));
    if (!dat.open(QIODevice::WriteOnly)) return false;
    QByteArray rows;
    for (int r = 0; r < Rows; ++r) {
        rows += QByteArray::number(r + 1) + ",0";
        for (const TTestChannel& c : Analog) rows += "," + QByteArray::number(c.Raw(r), 'g', 17);
        for (qsizetype d = 0; d < Digital.size(); ++d) rows += (r % 50 < 25) == (d % 2 == 0) ? ",1" : ",0";
        rows += "\n";
    }
    dat.write(rows);
    return true;
}

// A sine of amplitude A and phase Phi (degrees) at 50 Hz, rounded to whole raw values.
inline std::function<double(int)> Sine(double A, double Phi = 0) {
    return [A, Phi](int Row) { return std::round(A * std::sin((Row * 18.0 + Phi) * M_PI / 180.0)); };
}

// Reads a record as the program does.
inline void LoadTestRecord(const QString& Base, TCfgFile& Cfg, TSampleStore& Store,
                           TEncoding Encoding = TEncoding::Windows) {
    LoadCfgFile(Base + QStringLiteral(".cfg"), Encoding, Cfg);
    TRateTime timeBase;
    timeBase.CreateTimeLine(Cfg.nrates, Cfg.samp, Cfg.timemult, Cfg.dt_First, Cfg.dt_Trigger);
    ReadDataFile(Base + QStringLiteral(".dat"), Cfg, timeBase, Store);
}
