#pragma once

#include "views/card/ExpansionBinding.h"
#include "views/card/RevealAnimation.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class SubsectionCountCapsule;
class SubsectionHeader;
class QVBoxLayout;
class SymbolGlyph;

// The group every list inside a repository card lives in: a one-line header (chevron, icon,
// title, count capsule, optional accessory such as a reload button) and, while expanded, the
// group's content 4 pixels below it.
//
// The expanded state belongs to the caller and is reached through a binding. A click on the
// header (outside an accessory button) writes the negation of the bound value and then shows
// whatever the binding holds, so a constant binding keeps the group as it is. The content is
// built by the caller's factory only while expanded and dropped on collapse; a tap fades it in
// or out, a change of the bound value from elsewhere (reloadFromBinding) shows at once.
class CollapsibleSubsection : public QWidget
{
    Q_OBJECT

public:
    using ContentFactory = std::function<QWidget *()>;

    // Takes ownership of `headerAccessory` (may be null) and of every widget `content` returns.
    CollapsibleSubsection(const QString &title, const QString &icon, int count,
                          const std::optional<QString> &suffix, ExpansionBinding isExpanded,
                          QWidget *headerAccessory, ContentFactory content, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString icon() const { return m_icon; }
    int count() const { return m_count; }
    std::optional<QString> suffix() const { return m_suffix; }
    void setCount(int count, const std::optional<QString> &suffix = std::nullopt);
    // Words in place of the count and suffix (a failure has no count); none goes back to them.
    void setCountText(const std::optional<QString> &text);

    // A count that is not known; its label is "?".
    static constexpr int unknownCount = -1;

    // The count in decimal ("?" when unknown); with a suffix, the count, one blank and the suffix
    // as it is.
    static QString countLabel(int count, const std::optional<QString> &suffix);
    QString countLabel() const { return m_countText.value_or(countLabel(m_count, m_suffix)); }

    // The bound value, read now.
    bool isExpanded() const { return m_binding.value(); }
    // Whether the content is shown (follows the binding after every tap and reload).
    bool isContentShown() const { return m_content != nullptr; }
    // "chevron.down" while the content is shown, "chevron.right" otherwise.
    QString chevronSymbol() const;

    void setBinding(ExpansionBinding binding);
    // Shows the bound value without animation, after it was changed by someone else.
    void reloadFromBinding();
    // Replaces the factory; an open group rebuilds its content with it at once.
    void setContentFactory(ContentFactory content);
    // The built content; null while collapsed.
    QWidget *content() const { return m_content; }

    QWidget *header() const;
    QWidget *headerAccessory() const { return m_headerAccessory; }
    bool isHeaderHovered() const;

    // The fade of a tap; ease-in-out over 0.18 s unless changed.
    void setRevealAnimation(const RevealAnimation &animation) { m_animation = animation; }

    // What a click on the header does.
    void toggle();

Q_SIGNALS:
    // The content was shown or dropped.
    void contentShownChanged(bool shown);

private:
    void showBoundValue(bool animated);
    void fade(QWidget *widget, bool in);

    QString m_title;
    QString m_icon;
    int m_count;
    std::optional<QString> m_suffix;
    std::optional<QString> m_countText;
    ExpansionBinding m_binding;
    ContentFactory m_factory;
    RevealAnimation m_animation = RevealAnimation::easeInOut(180);
    QVBoxLayout *m_body;
    SubsectionHeader *m_header;
    SymbolGlyph *m_chevron;
    SubsectionCountCapsule *m_countCapsule;
    QPointer<QWidget> m_headerAccessory;
    QPointer<QWidget> m_content;
};
