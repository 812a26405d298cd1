#pragma once

#include "viewer/type_ahead.h"

#include <QListWidget>

// The letter list: a plain list box whose typed-letter search follows the program's own rule (a fixed
// 500 ms pause, Backspace, a repeat reloads) instead of Qt's keyboard search.
class LetterList : public QListWidget {
    Q_OBJECT
public:
    explicit LetterList(QWidget *parent = nullptr);

    // Tests drive the type-ahead pause with their own clock.
    void setClock(TypeAhead::Clock clock);

signals:
    // A row was chosen by mouse, keys or type-ahead; emitted once per user action, also when the
    // type-ahead chooses the row that was already selected.
    void rowChosen(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void onSelectionChanged();
    QStringList entries() const;

    TypeAhead m_typeAhead;
    bool m_choosing = false;
};
