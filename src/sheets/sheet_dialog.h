#pragma once

#include "sheets/hand.h"
#include "sheets/sheet_layout.h"

#include <QDialog>

class QComboBox;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;

// Asks what the practice sheets are to hold (the character, its chart or a text), the grid, the hand and
// how many cells to trace, then the file to save them to. The defaults make a good sheet in one click.
class SheetDialog : public QDialog {
    Q_OBJECT
public:
    // entry: the charted character offered first, or -1; chart: the chart offered, 1 to 22, or 0.
    SheetDialog(QWidget *parent, int entry, int chart);

    SheetContent content() const;
    SheetOptions options() const;
    // The file name the save dialog proposes.
    QString fileName() const;
    QString text() const;

    // Asks for the file and writes the sheets there; errors go to the error box.
    void save();
    // Writes the sheets to path. Throws AppError when there is nothing to print or the file cannot be
    // written.
    void saveTo(const QString &path) const;

private:
    QString m_character;
    int m_chart;
    QList<Hand> m_hands;
    QRadioButton *m_ofCharacter;
    QRadioButton *m_ofChart;
    QRadioButton *m_ofText;
    QPlainTextEdit *m_text;
    QComboBox *m_grid;
    QComboBox *m_hand;
    QSpinBox *m_traceCells;
};

// Opens the dialog over parent, window-modal, gone when closed.
SheetDialog *openSheetDialog(QWidget *parent, int entry, int chart);
