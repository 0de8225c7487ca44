#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

// The rounded card that frames every group of settings: a title, an optional subtitle and the
// content below them. The card adds no inset around the content; each pane insets its own.
class SettingsCard : public QWidget
{
    Q_OBJECT

public:
    SettingsCard(const QString &title, const std::optional<QString> &subtitle, QWidget *parent = nullptr);

    QString title() const;
    // None hides the subtitle line.
    void setSubtitle(const std::optional<QString> &subtitle);
    std::optional<QString> subtitle() const;

    // Where the pane puts the card's content, directly below the header.
    QVBoxLayout *contentLayout() const { return m_content; }
    void addContent(QWidget *widget);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_title;
    QLabel *m_subtitle;
    QVBoxLayout *m_content;
};
