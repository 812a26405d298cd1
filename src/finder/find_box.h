#pragma once

#include "viewer/overlay_panel.h"

class CharacterData;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

// The small find box over the chart view. It answers as the user types and stays out of the window's
// tab order: it exists hidden, its edit takes the focus only when opened or clicked. It opens with its
// text selected.
class FindBox : public OverlayPanel {
    Q_OBJECT
public:
    FindBox(QAbstractScrollArea *chartView, const CharacterData &characters);

    QLineEdit *edit() const { return m_edit; }

signals:
    // A match was taken: by Enter (enlarge with Ctrl+Enter) or by a click.
    void chosen(int entry, bool enlarge);
    // The pen beside the edit was clicked: the user would rather draw the character.
    void drawRequested();

protected:
    void prepareToOpen() override;
    QWidget *focusTarget() override;
    void place() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void takeCurrent(bool enlarge);
    void onClicked(QListWidgetItem *item);

    const CharacterData &m_characters;
    QLineEdit *m_edit;
    QLabel *m_note;
    QListWidget *m_matches;
};
