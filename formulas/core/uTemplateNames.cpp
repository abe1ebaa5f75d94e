/*
 * Reduces channel names to the form a visibility template stores, joins and splits a template's
 * stored value at '|', and maps the template's names back to positions in a record's channel list.
 */
#include "uTemplateNames.h"

#include <algorithm>

QString TemplateChanelName(const QString& Name) {
    const qsizetype open = Name.indexOf(QLatin1Char('('));
    if (open < 0) return Name.trimmed();
    // Searching from the start, not from open, means "x) y(z" finds close before open and loses
    // nothing: it only gets trimmed.
    const qsizetype close = Name.indexOf(QLatin1Char(')'));
    QString name = Name;
    if (close < 0)
        name.truncate(open);
    else if (close > open)
        name.remove(open, close - open + 1);
    return name.trimmed();
}

QString TemplateValue(const QStringList& Names) {
    QString value;
    for (const QString& name : Names)
        if (!name.isEmpty()) value += name + QLatin1Char('|');
    return value;
}

QStringList TemplateValueNames(const QString& Value) {
    return Value.split(QLatin1Char('|'));
}

QList<int> TemplateMatches(const QStringList& EntryNames, const QStringList& TemplateNames) {
    QStringList forms;
    forms.reserve(EntryNames.size());
    for (const QString& name : EntryNames) forms.append(TemplateChanelName(name));
    QList<int> matches;
    for (const QString& name : TemplateNames) {
        const qsizetype i = forms.indexOf(name);
        // Duplicate template names map to one position. The sort turns template order, e.g. 2 then
        // 0, into [0, 2].
        if (i >= 0 && !matches.contains(static_cast<int>(i))) matches.append(static_cast<int>(i));
    }
    std::sort(matches.begin(), matches.end());
    return matches;
}
