#pragma once

#include <QString>
#include <functional>

// Hands an address to whatever opens it; tests replace the desktop's browser with a recorder. False when
// nothing could take it (no browser, say).
using UrlOpener = std::function<bool(const QString &address)>;

// Opens the address without waiting for the page. False when the desktop has nothing to open it with;
// whether the page then loads is the browser's business.
bool openUrl(const QString &address);

// Replaces the opener for the rest of the run; an empty one puts the desktop's browser back.
void setUrlOpener(UrlOpener opener);
