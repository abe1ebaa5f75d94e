/*
 * Small helpers shared by the record readers: the exception that carries the user's message, the
 * tests that tell reserve and strip-less channels by their bracketed names, and the
 * first-separator splitting of text fields.
 */
#include "uGlobal.h"

// fUtf8 is built from fMessage, so fMessage must stay declared before fUtf8 in the class.
Exception::Exception(QString Message) : fMessage(std::move(Message)), fUtf8(fMessage.toUtf8()) {
}

bool IsReserveName(const QString& ch_id) {
    return !ch_id.isEmpty() && ch_id.startsWith(QLatin1Char('[')) && ch_id.endsWith(QLatin1Char(']'));
}

bool HasDigitalStrip(const QString& ch_id) {
    const QString name = ch_id.trimmed();
    // Unlike IsReserveName, blanks around the name are dropped first, so " [x] " has no strip.
    return !(name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')));
}

bool StrContains(const QString& Text, QChar Sep) {
    return Text.contains(Sep);
}

QString TextBefore(const QString& Text, QChar Sep) {
    const qsizetype p = Text.indexOf(Sep);
    return p < 0 ? QString() : Text.left(p);
}

QString TextAfter(const QString& Text, QChar Sep) {
    const qsizetype p = Text.indexOf(Sep);
    return p < 0 ? Text : Text.mid(p + 1);
}

void CutFirstToken(QString& Text, QChar Sep, QString& Token) {
    Token = TextBefore(Text, Sep);
    Text = TextAfter(Text, Sep);
}
