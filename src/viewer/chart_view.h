#pragma once

#include <QScrollArea>

// The chart view: a scroll area whose arrow buttons move 8 pixels and whose track moves one visible
// height.
class ChartView : public QScrollArea {
    Q_OBJECT
public:
    explicit ChartView(QWidget *parent = nullptr);

    int largestOffset() const;
};
