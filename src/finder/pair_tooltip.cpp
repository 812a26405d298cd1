/*
 * Builds the notes shown for a character as translated plain text, and joins them into one
 * rich-text tooltip. pairToolTip() asks the note functions for their lines and leaves out empty
 * ones. Escaping happens there, once, so the note functions return unescaped text that can also be
 * used outside HTML.
 */
#include "pair_tooltip.h"

#include "app/fonts.h"
#include "charts/chart_catalogue.h"
#include "hands/hands.h"
#include "index/character_index.h"

#include <QCoreApplication>

QString pairToolTip(const CharacterEntry &entry, const QString &set)
{
    // The character large enough to read its strokes, the rest in the tooltip's own size.
    QString html =
        QStringLiteral("<p style='margin:0; white-space:pre'><span style='font-size:26px'>%1</span>  "
                       "<span style='font-family:\"Noto Sans CJK SC\"; font-size:%3px'>%2</span></p>")
            .arg(entry.character.toHtmlEscaped(), entry.readings.join(u'、').toHtmlEscaped())
            .arg(ReadingPixelSize);
    // The notes carry text from the entry, so they are escaped as whole lines before they go into
    // the markup.
    const QString forms = formListsNote(entry, u'、');
    if (!forms.isEmpty())
        html += QStringLiteral("<p style='margin:0'>%1</p>").arg(forms.toHtmlEscaped());
    const QString drawn = drawnFormNote(entry);
    if (!drawn.isEmpty())
        html += QStringLiteral("<p style='margin:0'>%1</p>").arg(drawn.toHtmlEscaped());
    // At most one of these two lines appears, and borrowed wins. drawnFormNote() is empty in both
    // cases, so the tooltip never also claims that the cell's own glyph shows another form.
    if (entry.borrowed)
        html += QStringLiteral("<p style='margin:0'>%1</p>").arg(borrowedFormNote(set).toHtmlEscaped());
    else if (entry.fallback)
        html += QStringLiteral("<p style='margin:0'>%1</p>").arg(standInNote(entry).toHtmlEscaped());
    return html;
}

QString standInNote(const CharacterEntry &entry)
{
    // The same words as the enlarged view's, so that the two never tell a different story.
    if (!entry.cursiveForm.isEmpty())
        return QCoreApplication::translate("Finder",
                                           "草书字库中的“%1”写作“%2”，不宜用；图表里以灰色楷体代替。")
            .arg(entry.character, entry.cursiveForm);
    return QCoreApplication::translate("Finder", "草书字库中没有“%1”的字形；图表里以灰色楷体代替。")
        .arg(entry.character);
}

QString borrowedFormNote(const QString &set)
{
    return QCoreApplication::translate("Finder", "%1无此字，蓝灰色的是%2的写法")
        .arg(handName(set), handName(defaultChartSet()));
}

QString formListsNote(const CharacterEntry &entry, QChar separator)
{
    // With 發 and 髮 as traditional forms and 、 as separator the first part is 繁体：發、髮. The semicolon
    // appears only when both lists have something.
    QStringList parts;
    if (!entry.traditional.isEmpty())
        parts << QCoreApplication::translate("Finder", "繁体：%1").arg(entry.traditional.join(separator));
    if (!entry.variants.isEmpty())
        parts << QCoreApplication::translate("Finder", "异体：%1").arg(entry.variants.join(separator));
    return parts.join(QStringLiteral("；"));
}

QString writtenAs(const CharacterEntry &entry, const QString &form)
{
    return entry.isVariant(form) ? QCoreApplication::translate("Finder", "写作异体“%1”").arg(form)
                                 : QCoreApplication::translate("Finder", "写作“%1”").arg(form);
}

QString drawnFormNote(const CharacterEntry &cell)
{
    if (cell.fallback || cell.borrowed || cell.cursiveForm.isEmpty() || cell.cursiveForm == cell.character)
        return {};
    // Tested before writtenAs(), because a substitute is another character's glyph taken on
    // purpose and gets its own wording.
    if (cell.substitute)
        return QCoreApplication::translate("Finder", "草书取“%1”字的写法").arg(cell.cursiveForm);
    return QCoreApplication::translate("Finder", "草书%1").arg(writtenAs(cell, cell.cursiveForm));
}
