#include "uEncodingHint.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

const char* CodecName(TEncoding Encoding) {
    return Encoding == TEncoding::CP866 ? "IBM866" : "windows-1251";
}

struct TTextScore {
    int Cyrillic = 0; // letters of the Russian alphabet
    int Odd = 0;      // neither letters, digits nor punctuation a name is written with
};

TTextScore Score(const QString& Text) {
    TTextScore s;
    for (const QChar c : Text) {
        const char16_t u = c.unicode();
        if (u < 0x80) continue; // the same in both code pages
        if ((u >= 0x0410 && u <= 0x044F) || u == 0x0401 || u == 0x0451) {
            ++s.Cyrillic;
            continue;
        }
        switch (u) {
        // Ukrainian and Belorussian letters, which either wrong reading also makes out of Russian ones.
        case 0x0404:
        case 0x0454:
        case 0x0406:
        case 0x0456:
        case 0x0407:
        case 0x0457:
        case 0x040E:
        case 0x045E:
        case 0x0490:
        case 0x0491:
        // No-break space, №, °, quotes and dashes.
        case 0x00A0:
        case 0x2116:
        case 0x00B0:
        case 0x00AB:
        case 0x00BB:
        case 0x2013:
        case 0x2014:
        case 0x2018:
        case 0x2019:
        case 0x201C:
        case 0x201D:
            break;
        default:
            ++s.Odd;
        }
    }
    return s;
}

} // namespace

std::optional<TEncoding> SuggestEncoding(const TCfgFile& Cfg, TEncoding Used) {
    // Only the two Cyrillic code pages are told apart; UTF-8, GBK and ISO-8859-1 are chosen on purpose.
    if (Used != TEncoding::Windows && Used != TEncoding::CP866) return std::nullopt;
    QString names = Cfg.station_name;
    for (const TAnalog& a : Cfg.AnalogChenel) names += QLatin1Char('\n') + a.ch_id;
    for (const TDigital& d : Cfg.DigitalChanal) names += QLatin1Char('\n') + d.ch_id;
    const TTextScore used = Score(names);
    if (used.Odd == 0) return std::nullopt;
    const TEncoding other = Used == TEncoding::CP866 ? TEncoding::Windows : TEncoding::CP866;
    QStringEncoder encoder(CodecName(Used));
    QStringDecoder decoder(CodecName(other));
    const QByteArray bytes = encoder.encode(names);
    const TTextScore alternative = Score(decoder.decode(bytes));
    // Clearly more: at least two letters and a quarter more, with fewer odd symbols.
    const bool clearly = alternative.Cyrillic >= used.Cyrillic + 2 &&
                         alternative.Cyrillic * 4 >= used.Cyrillic * 5 && alternative.Odd < used.Odd;
    if (!clearly) return std::nullopt;
    return other;
}

QString EncodingHint(TEncoding Suggested) {
    return QStringLiteral(
               "Похоже, названия записаны в кодировке %1: выберите её в поле «Кодировка» и откройте "
               "запись снова.")
        .arg(Suggested == TEncoding::CP866 ? QStringLiteral("CP866") : QStringLiteral("Windows"));
}
