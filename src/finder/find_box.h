#pragma once

#include <QFrame>
#include <QPointer>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

// The small find box over the chart view. It answers as the user types and stays out of the window's
// tab order: it exists hidden, its edit takes the focus only when opened or clicked.
class FindBox : public QFrame {
    Q_OBJECT
public:
    explicit FindBox(QWidget *chartView);

    // Shows the box with its text selected; the focus goes back where it was when the box closes.
    void open();
    void dismiss();

    QLineEdit *edit() const { return m_edit; }

signals:
    // A match was taken: by Enter (enlarge with Ctrl+Enter) or by a click.
    void chosen(int entry, bool enlarge);
    // The pen beside the edit was clicked: the user would rather draw the character.
    void drawRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void takeCurrent(bool enlarge);
    void onClicked(QListWidgetItem *item);
    void fitAndPlace();

    QLineEdit *m_edit;
    QLabel *m_note;
    QListWidget *m_matches;
    QPointer<QWidget> m_returnFocus;
};
