#include "app/application.h"
#include "app/fonts.h"
#include "app/translations.h"
#include "core/app_error.h"
#include "core/product.h"
#include "style/style_registry.h"
#include "ui/main_window.h"

int main(int argc, char *argv[])
{
    Application app(argc, argv);
    app.setTitle(productTitle());
    app.setWindowIcon(applicationIcon());
    installFonts();

    // The style is registered by the name stored inside its file; an unreadable one is fatal before any
    // window exists, a missing one only costs the look.
    const QString styleName = QStringLiteral("Ruby Graphite");
    try {
        applicationStyles().registerResources();
    } catch (const AppError &e) {
        showApplicationError(e.message());
        return 1;
    }
    if (!applicationStyles().apply(styleName))
        showStyleNotFound(styleName);
    // Only now: the style's two boxes above are wholly in English, their OK button included.
    installQtTranslations();

    MainWindow window;
    window.show();
    app.exec();
    return 0;
}
