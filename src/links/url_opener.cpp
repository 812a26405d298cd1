/*
 * Sends every address through one replaceable opener, which starts out as the desktop's browser.
 */
#include "url_opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

bool openInDesktopBrowser(const QString &address)
{
    return QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}

UrlOpener &currentOpener()
{
    static UrlOpener opener = openInDesktopBrowser;
    return opener;
}

} // namespace

bool openUrl(const QString &address)
{
    return currentOpener()(address);
}

void setUrlOpener(UrlOpener opener)
{
    // Calling an empty std::function would throw, so none is ever stored.
    currentOpener() = opener ? std::move(opener) : UrlOpener(openInDesktopBrowser);
}
