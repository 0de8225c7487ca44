#pragma once

#include <QString>
#include <QStringList>

// The text operations the user can see the effect of: the list's sort, filter and search and the
// cards' search highlight all go through here, so they agree. Both follow the current locale,
// ignore letter case and respect diacritics.
namespace LocalizedText {

// QCollator for QLocale() with case-insensitive strength; negative, 0 or positive.
int compare(const QString &a, const QString &b);

// A case-folded substring search (Qt::CaseInsensitive) over both texts brought to Unicode
// normalization form C, so that canonically equivalent spellings match while a plain e never
// finds an e with an accent. An empty query is contained in no text.
class Matcher
{
public:
    explicit Matcher(const QString &query);

    bool operator()(const QString &text) const;
    bool any(const QStringList &texts) const;

private:
    QString m_query;
};

} // namespace LocalizedText
