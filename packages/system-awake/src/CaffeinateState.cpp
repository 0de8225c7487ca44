/*
 * Builds the three kinds of state and compares two states by kind, then only by the fields that
 * kind uses.
 */
#include "CaffeinateState.h"

CaffeinateState CaffeinateState::active(const QDateTime &startedAt,
                                        const QList<CaffeinateAssertion> &assertions)
{
    CaffeinateState state;
    state.m_kind = Kind::Active;
    state.m_startedAt = startedAt;
    state.m_assertions = assertions;
    return state;
}

CaffeinateState CaffeinateState::failed(const QString &message)
{
    CaffeinateState state;
    state.m_kind = Kind::Failed;
    state.m_message = message;
    return state;
}

bool operator==(const CaffeinateState &a, const CaffeinateState &b)
{
    // Fields unused by a kind are ignored, so two failed states with equal messages compare equal.
    if (a.m_kind != b.m_kind)
        return false;
    switch (a.m_kind) {
    case CaffeinateState::Kind::Inactive:
        return true;
    case CaffeinateState::Kind::Active:
        // A restart with the same assertions has a new start time and therefore still counts as a
        // different state.
        return a.m_startedAt == b.m_startedAt && a.m_assertions == b.m_assertions;
    case CaffeinateState::Kind::Failed:
        return a.m_message == b.m_message;
    }
    return false;
}
