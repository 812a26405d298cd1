#include "chart_view.h"

#include <QScrollBar>

ChartView::ChartView(QWidget *parent) : QScrollArea(parent)
{
    verticalScrollBar()->setSingleStep(8);
    horizontalScrollBar()->setSingleStep(8);
}

int ChartView::largestOffset() const
{
    return verticalScrollBar()->maximum();
}
