#pragma once

#include "views/main/MasonryPlacement.h"

#include <QHash>
#include <QLayout>
#include <QList>

// A layout that packs its widgets, in order, into at most maxColumns equal-width columns,
// each widget at the bottom of the currently shortest column (MasonryPlacement). Widgets get
// the column width and exactly the height they ask for at that width, so the layout has a
// height for every width. The contents margins surround the columns.
//
// Measurements are cached per width until the layout is invalidated (a child's size hint
// changing does that), and every child item caches its own height-for-width, so a change of
// one card re-measures only that card.
class MasonryLayout : public QLayout
{
    Q_OBJECT

public:
    explicit MasonryLayout(QWidget *parent = nullptr);
    explicit MasonryLayout(const MasonryPlacement::Configuration &configuration, QWidget *parent = nullptr);
    ~MasonryLayout() override;

    const MasonryPlacement::Configuration &configuration() const { return m_configuration; }
    void setConfiguration(const MasonryPlacement::Configuration &configuration);

    // Makes the layout hold exactly `widgets`, in this order: widgets not yet in the layout are
    // added (and reparented to the layout's widget), items of widgets not listed are dropped
    // (the widgets themselves stay alive and are not hidden). One pass, no per-widget search.
    void setWidgets(const QList<QWidget *> &widgets);
    QList<QWidget *> widgets() const;

    // The column width the last placement used (0 before the first one).
    int placedColumnWidth() const { return m_placedColumnWidth; }

    // QLayout
    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int indexOf(const QWidget *widget) const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;
    void invalidate() override;

private:
    struct PixelPlacement
    {
        QLayoutItem *item;
        QRect rect;
    };

    // The placement of every non-empty item for a content width (margins excluded), cached
    // for the last width asked.
    const QList<PixelPlacement> &placementsForWidth(int contentWidth, int *totalHeight) const;
    int horizontalMargins() const;
    int verticalMargins() const;

    MasonryPlacement::Configuration m_configuration;
    QList<QLayoutItem *> m_items;
    int m_placedColumnWidth = 0;

    mutable int m_cachedWidth = -1;
    mutable int m_cachedHeight = 0;
    mutable int m_cachedColumnWidth = 0;
    mutable QList<PixelPlacement> m_cachedPlacements;
};
