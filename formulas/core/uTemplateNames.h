#pragma once
// Visibility templates kept in the settings file: a template names the channels it shows, without the
// parenthesised part of their names, so one template fits records whose names differ only there.

#include <QList>
#include <QString>
#include <QStringList>

// A channel name as a template keeps it: the text from the first '(' through the first ')' after it is
// removed (to the end when no ')' follows; nothing when the first ')' comes before it), then the
// surrounding blanks.
QString TemplateChanelName(const QString& Name);
// A template's stored value: every non-empty name followed by '|'.
QString TemplateValue(const QStringList& Names);
// The names of a stored value, split at '|' (the final '|' gives a last, empty name).
QStringList TemplateValueNames(const QString& Value);
// The channels a template shows: for each of its names the first entry whose template form equals it
// exactly (case-sensitive); names matching nothing are ignored. Positions in EntryNames, ascending, each
// once.
QList<int> TemplateMatches(const QStringList& EntryNames, const QStringList& TemplateNames);
