#pragma once

#include "style/style_file.h"

#include <QList>
#include <QString>

// The application's styles: every embedded style file, known by the name stored inside it.
class StyleRegistry {
public:
    // Reads every file in dir and registers it under its own name; a second style of the same name is
    // ignored. Throws AppError("Unable to load style 'FILE'") for a file that cannot be read.
    void registerResources(const QString &dir = QStringLiteral(":/VCLSTYLE"));

    // Looks the name up without regard to case. On success the style draws every widget of the
    // application from then on; without a match nothing changes.
    bool apply(const QString &name);

    bool isActive() const { return !m_active.isEmpty(); }
    QString activeName() const { return m_active; }

    const StyleDefinition *find(const QString &name) const;
    QStringList names() const;

private:
    QList<StyleDefinition> m_styles;
    QString m_active;
};

// The registry of the running application, made on first use; it lives as long as the application object.
StyleRegistry &applicationStyles();

// Whether a registered style currently draws the application (false when it runs in the system look).
bool isStyleActive();

// The box for a style that is not registered: "Error", error icon, one "&Close" button, centred on the
// primary screen, modal.
void showStyleNotFound(const QString &name);

// The last-chance box for a failure before any window exists.
void showApplicationError(const QString &message);
