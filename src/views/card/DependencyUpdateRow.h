#pragma once

#include "models/DependencyUpdate.h"
#include "models/StatusColor.h"

#include <QWidget>

class ElidedLabel;
class QLabel;

// One outdated package in a project's update table: type, package name (with its origin tag
// when known), current version, the relation and the target version, in fixed columns that line
// up with the table's title row.
class DependencyUpdateRow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int leadingInset = 24;
    static constexpr int typeWidth = 50;
    static constexpr int currentWidth = 74;
    static constexpr int relationWidth = 26;
    static constexpr int targetWidth = 96;

    explicit DependencyUpdateRow(const DependencyUpdate &update, QWidget *parent = nullptr);
    // The title row: "type", "package", "current", "rel", "target".
    static QWidget *createHeader(QWidget *parent = nullptr);

    const DependencyUpdate &update() const { return m_update; }

    // "major", "minor", "patch", "limited", "blocked" or "unknown", and its colour.
    static QString typeLabel(DependencyUpdateType type);
    static StatusColor typeColor(DependencyUpdateType type);
    // "manifest", "transitive" or "venv"; empty for an unknown origin.
    static QString originTag(DependencyUpdateOrigin origin);
    // A blocked update whose expected version is below the installed one: the row shows what the
    // compatibility check expects instead of a newer release.
    static bool usesConstraintPresentation(const DependencyUpdate &update);
    // "exp" or "→", and "expected <latest>" or the plain latest version.
    static QString relationText(const DependencyUpdate &update);
    static QString targetText(const DependencyUpdate &update);

    // The parts, for tests; the origin label is null for an unknown origin.
    QLabel *typeText() const { return m_type; }
    ElidedLabel *packageLabel() const { return m_package; }
    QLabel *originText() const { return m_origin; }
    QLabel *currentText() const { return m_current; }
    QLabel *relationLabel() const { return m_relation; }
    QLabel *targetLabel() const { return m_target; }

private:
    DependencyUpdate m_update;
    QLabel *m_type;
    ElidedLabel *m_package;
    QLabel *m_origin = nullptr;
    QLabel *m_current;
    QLabel *m_relation;
    QLabel *m_target;
};
