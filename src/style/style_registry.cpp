/*
 * Keeps the loaded styles, puts one of them onto the application and shows two error boxes.
 * registerResources fills the list, find searches it without regard to case, and apply installs
 * the match as style, palette and style sheet. The shared registry hangs on the application
 * object, so applicationStyles needs one to exist.
 */
#include "style_registry.h"

#include "core/app_error.h"
#include "style/definition_style.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

void StyleRegistry::registerResources(const QString &dir)
{
    const QDir folder(dir);
    // Sorted by name so that it is settled which of two files with the same style name wins: the
    // first. A folder that is missing or empty registers nothing and raises no error.
    const QStringList files = folder.entryList(QDir::Files, QDir::Name);
    for (const QString &fileName : files) {
        QFile file(folder.filePath(fileName));
        std::optional<StyleDefinition> style;
        if (file.open(QIODevice::ReadOnly))
            style = parseStyleFile(file.readAll());
        // Reached both when the file cannot be opened and when parsing fails. Styles registered
        // before the throw remain.
        if (!style)
            throw AppError(QStringLiteral("Unable to load style '%1'").arg(fileName));
        if (!find(style->name))
            m_styles.append(std::move(*style));
    }
}

// The pointer leads into m_styles, so a later registerResources may invalidate it; use it at once
// and do not store it.
const StyleDefinition *StyleRegistry::find(const QString &name) const
{
    for (const StyleDefinition &style : m_styles) {
        if (style.name.compare(name, Qt::CaseInsensitive) == 0)
            return &style;
    }
    return nullptr;
}

QStringList StyleRegistry::names() const
{
    QStringList list;
    for (const StyleDefinition &style : m_styles)
        list.append(style.name);
    return list;
}

bool StyleRegistry::apply(const QString &name)
{
    const StyleDefinition *style = find(name);
    if (!style)
        return false;
    // The application owns the style from here on; the sheet goes last so it wraps this style.
    QApplication::setStyle(new DefinitionStyle(*style));
    QApplication::setPalette(style->palette);
    qApp->setStyleSheet(style->styleSheet);
    // Stores the registered spelling, which may differ in case from the name asked for.
    m_active = style->name;
    return true;
}

namespace {
// Gives the registry the application object's lifetime.
class RegistryHolder : public QObject {
public:
    explicit RegistryHolder(QObject *parent) : QObject(parent) { setObjectName(objectNameOfHolder()); }
    static QString objectNameOfHolder() { return QStringLiteral("quillory_style_registry"); }
    StyleRegistry registry;
};
} // namespace

StyleRegistry &applicationStyles()
{
    QCoreApplication *app = QCoreApplication::instance();
    Q_ASSERT(app);
    // RegistryHolder has no Q_OBJECT, so it is found by object name and cast unchecked: no other
    // direct child of the application may bear that name.
    auto *holder = static_cast<RegistryHolder *>(
        app->findChild<QObject *>(RegistryHolder::objectNameOfHolder(), Qt::FindDirectChildrenOnly));
    if (!holder)
        holder = new RegistryHolder(app);
    return holder->registry;
}

// Looks at the style actually installed, whereas StyleRegistry::isActive goes by the name apply
// remembered.
bool isStyleActive()
{
    if (!qApp)
        return false;
    // With a style sheet set, the application's style is the sheet's wrapper and ours is its child.
    QStyle *style = QApplication::style();
    return qobject_cast<DefinitionStyle *>(style) ||
           style->findChild<DefinitionStyle *>(QString(), Qt::FindDirectChildrenOnly);
}

namespace {

// Dialogs normally centre on the screen under the mouse; these boxes belong on the primary screen.
class ScreenCentredBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *event) override
    {
        // The base class goes first, since its own placement would otherwise override the move
        // below.
        QMessageBox::showEvent(event);
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->geometry().center());
            // move takes the frame's corner, matching frameGeometry. On a 1920x1080 screen at the
            // origin, a 400x200 frame lands at 760,440.
            move(frame.topLeft());
        }
    }
};

} // namespace

void showStyleNotFound(const QString &name)
{
    // NoButton leaves the box empty, so the button added next is the only one; the box owns it.
    ScreenCentredBox box(QMessageBox::Critical, QStringLiteral("Error"),
                         QStringLiteral("Style '%1' not found").arg(name), QMessageBox::NoButton);
    QPushButton *close = box.addButton(QStringLiteral("&Close"), QMessageBox::RejectRole);
    box.setDefaultButton(close);
    box.setEscapeButton(close);
    box.exec();
}

void showApplicationError(const QString &message)
{
    ScreenCentredBox box(QMessageBox::Critical, QStringLiteral("Application Error"), message,
                         QMessageBox::Ok);
    box.exec();
}
