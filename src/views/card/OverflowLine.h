#pragma once

#include <QLabel>

// The "… and N more" line under a capped list of rows, in the tertiary label colour.
class OverflowLine : public QLabel
{
    Q_OBJECT

public:
    OverflowLine(int remaining, int pointSize, int leadingPadding, QWidget *parent = nullptr);
};
