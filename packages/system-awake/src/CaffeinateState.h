#pragma once

#include "CaffeinateAssertion.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

// What the keep-awake controller is doing: holding the tool since a given time with given
// assertions, having failed to launch it (or the tool having given up), or nothing.
class CaffeinateState
{
public:
    enum class Kind { Inactive, Active, Failed };

    CaffeinateState() = default;

    static CaffeinateState inactive() { return CaffeinateState(); }
    static CaffeinateState active(const QDateTime &startedAt, const QList<CaffeinateAssertion> &assertions);
    static CaffeinateState failed(const QString &message);

    Kind kind() const { return m_kind; }
    bool isActive() const { return m_kind == Kind::Active; }
    bool isFailed() const { return m_kind == Kind::Failed; }

    // Set only when active.
    QDateTime startedAt() const { return m_startedAt; }
    QList<CaffeinateAssertion> assertions() const { return m_assertions; }

    // Set only when failed: why the tool could not be launched or gave up.
    QString message() const { return m_message; }

    friend bool operator==(const CaffeinateState &a, const CaffeinateState &b);
    friend bool operator!=(const CaffeinateState &a, const CaffeinateState &b) { return !(a == b); }

private:
    Kind m_kind = Kind::Inactive;
    QDateTime m_startedAt;
    QList<CaffeinateAssertion> m_assertions;
    QString m_message;
};

Q_DECLARE_METATYPE(CaffeinateState)
