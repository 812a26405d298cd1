#include "url_opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

void openInDesktopBrowser(const QString &address)
{
    // Whether a browser came up is the desktop's business, not the program's.
    QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}

UrlOpener &currentOpener()
{
    static UrlOpener opener = openInDesktopBrowser;
    return opener;
}

} // namespace

void openUrl(const QString &address)
{
    currentOpener()(address);
}

void setUrlOpener(UrlOpener opener)
{
    currentOpener() = opener ? std::move(opener) : UrlOpener(openInDesktopBrowser);
}
