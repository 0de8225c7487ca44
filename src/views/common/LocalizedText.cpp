#include "views/common/LocalizedText.h"

#include <QCollator>
#include <QLocale>

namespace LocalizedText {

namespace {

// A collator is costly to build and not safe to share between threads; keep one per thread and
// rebuild it only when the default locale changes.
QCollator &currentCollator()
{
    thread_local QCollator collator = [] {
        QCollator c { QLocale() };
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    const QLocale locale;
    if (collator.locale() != locale) {
        collator = QCollator(locale);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
    }
    return collator;
}

bool needsNormalization(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return true;
    }
    return false;
}

QString composed(const QString &text)
{
    return needsNormalization(text) ? text.normalized(QString::NormalizationForm_C) : text;
}

} // namespace

int compare(const QString &a, const QString &b)
{
    return currentCollator().compare(a, b);
}

// The query is composed once, so a long search does not normalise it per field.
Matcher::Matcher(const QString &query)
    : m_query(composed(query))
{ }

bool Matcher::operator()(const QString &text) const
{
    return !m_query.isEmpty() && composed(text).contains(m_query, Qt::CaseInsensitive);
}

bool Matcher::any(const QStringList &texts) const
{
    for (const QString &text : texts) {
        if ((*this)(text))
            return true;
    }
    return false;
}

} // namespace LocalizedText
